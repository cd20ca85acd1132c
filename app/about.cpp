/*
 * Builds the about box: a read-only text naming the program, the encrypted data file and the data
 * folder, and a "退出" button that closes the window. Form_about points at the open box, if any.
 */
#include "app/about.h"

#include "datalayer/formparts.h"
#include "datalayer/programfolder.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TForm_about *Form_about = nullptr;

QString AboutText()
{
    // The two paths are worked out at each call and shown with the platform's own separators.
    return QStringLiteral("Tessaly 2.10 beta\n\n"
                          "茶行进销存管理：进货、库存、配茶、前台销售、退货、欠款、支出与统计结算。\n\n"
                          "全部数据保存在一个加密的数据库文件中：\n") +
           QDir::toNativeSeparators(DataPath(QStringLiteral("data/datas.mdb"))) +
           QStringLiteral("\n设置文件 config.ini 与默认备份目录 bakdata 在数据目录：\n") +
           QDir::toNativeSeparators(DataFolder()) +
           QStringLiteral("\n\n每天第一次启动时，程序自动备份到备份目录下的“自动备份”文件夹；"
                          "也请经常使用“数据库 → 备份与还原”备份数据。");
}

TForm_about::TForm_about(QWidget *parent) : QWidget(parent)
{
    // No title bar and a fixed 450×306 size, so the button is the window's own way out.
    MakeToolWindow(this, "Form_about", QString(), {450, 306},
                   {.titleBar = ToolWindowLook::TitleBar::None, .fixedSize = true});
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(AboutText());
    Memo1->setAccessibleName(QStringLiteral("关于"));
    Button1 = new QPushButton(QStringLiteral("退出"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(Button1->text());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addWidget(Button1, 0, Qt::AlignRight);
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
}

TForm_about::~TForm_about()
{
    // Cleared only while it still names this box, so a newer box stays recorded.
    if (Form_about == this)
        Form_about = nullptr;
}
