/*
 * Builds the help window: the screens and their keys, where the books, settings and backups are,
 * and the steps to restore from a backup. These are shown in a tool window that Escape closes. The
 * book path and data folder come from DataPath and DataFolder. The backup folder is read from
 * config.ini each time a window is made, so a changed backup setting shows in the next help
 * window. g_helpWindow names the open window.
 */
#include "app/helpwindow.h"
#include "app/textwindow.h"

#include "widgets/formparts.h"
#include "datalayer/inifile.h"
#include "datalayer/programfolder.h"
#include "datalayer/settings.h"

#include <QDir>

HelpWindow *g_helpWindow = nullptr;

QString HelpText(const QString &backupFolder)
{
    // The three paths are spliced in between fixed texts and shown with the platform's separators.
    return QStringLiteral(
               "各窗口的用途\n"
               "  F2 前台销售：按公斤卖茶，称重、收款、记欠款。\n"
               "  F3 进贷管理：毛茶、净茶进货入库，管理进货渠道。\n"
               "  F4 库存管理：查看各批库存的剩余重量；在“配茶”页选中列表中的库存，按“加入配茶”（或右键）组成配茶。\n"
               "  F5 销售记录：查询、修改、导出以往的销售。\n"
               "  F6 退货管理：把库存退回供应商。\n"
               "  F7 欠款管理：客户欠款与还款。\n"
               "  F8 支出管理：日常支出。\n"
               "  F9 系统统计：按日、按月统计与结算。\n"
               "  菜单“维护选项”：客户、进货渠道、茶叶参数和系统选项；“工具”：净茶率计算与记事本。\n"
               "  菜单“系统统计 → 日结”：每天营业结束时按付款方式核对收款，点钱箱里的现金并日结；"
               "日结后当天及以前的账目不能再改，高级用户可撤销日结。\n"
               "  菜单“系统统计 → 盘点”（或库存管理的“盘点”按钮）：高级用户开盘点单，逐个批次输入编号按回车、"
               "放上电子秤按 F2 称重（自动扣除容器皮重），盘点时前台可以照常销售；过账后按盘点调整库存，差异报表可打印和导出。\n\n"
               "  菜单“系统统计 → 供应商往来”：各供应商的应付余额与账龄、付款（可从钱箱付现金，计入日结）、"
               "对账单的打印与导出。\n"
               "  菜单“数据库 → 数据导入”（需要高级用户）：从 xlsx、xls 或 csv 文件导入库存、客户或供应商，"
               "先预览，全部无误才写入。\n\n"
               "键盘\n"
               "  F2–F9 打开上面的窗口，再按一次关闭列表窗口；Tab / Shift+Tab 在输入框之间移动；"
               "Enter 按下窗口的主要按钮；Esc 关闭小窗口；Alt+带下划线的字母按下对应的按钮。\n"
               "  前台销售：F2 称重，F12 切换付款方式（每笔销售从现金开始）。盘点：编号后回车，F2 取稳定读数。\n"
               "  日期框：点一下年、月或日，直接输入数字即可修改。\n\n"
               "数据放在哪里\n"
               "  账本（加密的数据库文件）：") +
           QDir::toNativeSeparators(DataPath(QStringLiteral("data/datas.mdb"))) +
           QStringLiteral("\n  设置文件 config.ini 在数据目录：") + QDir::toNativeSeparators(DataFolder()) +
           QStringLiteral("\n  备份目录：") + QDir::toNativeSeparators(backupFolder) +
           QStringLiteral("\n  每天第一次启动后在后台自动备份到备份目录下的“自动备份”文件夹，文件名是日期，"
                          "进度显示在状态栏，备份时可以照常销售；"
                          "退出程序时也可以备份。\n\n"
                          "如何从备份恢复\n"
                          "  1. 打开菜单“数据库 → 备份与还原”（需要高级用户）。\n"
                          "  2. 先关闭其他窗口；在“还原数据库”一栏的“已备份数据库”中选择要恢复的备份"
                          "（例如“自动备份”中某一天的文件）。\n"
                          "  3. 勾选“还原前先备份”，按“还原”并确认。程序先检查备份文件是否完好，再替换当前账本；"
                          "替换失败时原来的账本保持不变。\n"
                          "  还原后，备份之后录入的数据将不再存在。");
}

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, "Form_help", QStringLiteral("帮助"), {640, 520}, {.closedByEscape = true});
    // A fresh IniFile on config.ini is read only for BackupFolder and dropped when the constructor
    // call ends.
    LayOutTextWindow(this, HelpText(BackupFolder(IniFile(DataPath(QStringLiteral("config.ini"))))),
                     QStringLiteral("帮助"), QStringLiteral("关闭"), helpBodyText, closeButton);
}

HelpWindow::~HelpWindow()
{
    // Reset only while it still names this window, so a newer window stays recorded.
    if (g_helpWindow == this)
        g_helpWindow = nullptr;
}
