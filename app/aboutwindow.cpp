/*
 * Builds the about box as a tool window with no title bar and a fixed size. LayOutTextWindow puts
 * the about text and an exit button into it, filling aboutBodyText and exitButton. g_aboutWindow
 * names the open box.
 */
#include "app/aboutwindow.h"
#include "app/textwindow.h"

#include "widgets/formparts.h"
#include "datalayer/programfolder.h"

#include <QDir>

AboutWindow *g_aboutWindow = nullptr;

QString AboutText()
{
    return QStringLiteral("Tessaly 2.10 beta\n\n"
                          "茶行进销存管理：进货、库存、配茶、前台销售、退货、欠款、支出与统计结算。\n\n"
                          "全部数据保存在一个加密的数据库文件中：\n") +
           QDir::toNativeSeparators(DataPath(QStringLiteral("data/datas.mdb"))) +
           QStringLiteral("\n设置文件 config.ini 与默认备份目录 bakdata 在数据目录：\n") +
           QDir::toNativeSeparators(DataFolder()) +
           QStringLiteral("\n\n每天第一次启动时，程序自动备份到备份目录下的“自动备份”文件夹；"
                          "也请经常使用“数据库 → 备份与还原”备份数据。");
}

AboutWindow::AboutWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, "Form_about", QString(), {450, 306},
                   {.titleBar = ToolWindowLook::TitleBar::None, .fixedSize = true});
    LayOutTextWindow(this, AboutText(), QStringLiteral("关于"), QStringLiteral("退出"), aboutBodyText, exitButton);
}

AboutWindow::~AboutWindow()
{
    // Reset only while it still names this window, so a newer window stays recorded.
    if (g_aboutWindow == this)
        g_aboutWindow = nullptr;
}
