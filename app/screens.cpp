/*
 * Registers every screen the main window can open. Each call ties a trigger name to an OpenWay and
 * a factory that builds the window and stores it in its global pointer, so the rest of the program
 * reaches open screens through those globals. A few factories also build companion windows that
 * stay hidden until their list screen shows them. OpenScreen opens what is registered here, so
 * these registrations need to be in place before any trigger is used.
 */
#include "app/screens.h"

#include "app/aboutwindow.h"
#include "app/helpwindow.h"
#include "app/screenregistry.h"
#include "audit/stockhistorywindow.h"
#include "charts/chartswindow.h"
#include "contacts/supplierbook.h"
#include "contacts/customerbook.h"
#include "finance/salessummaryscreen.h"
#include "finance/expenseswindow.h"
#include "finance/debtswindow.h"
#include "finance/dayclosewindow.h"
#include "feedback/feedbackwindow.h"
#include "directory/dealerdirectoryscreen.h"
#include "inventory/inventoryscreen.h"
#include "inventory/blendportiondialog.h"
#include "maintenance/teaparameterswindow.h"
#include "maintenance/compactionwindow.h"
#include "maintenance/backupwindow.h"
#include "importing/importwindow.h"
#include "maintenance/systemoptionswindow.h"
#include "members/memberwindow.h"
#include "payables/supplierledgerwindow.h"
#include "purchasing/intakescreen.h"
#include "returns/returnsscreen.h"
#include "sales/frontdeskscreen.h"
#include "users/usermanagementwindow.h"
#include "users/passwordchangewindow.h"
#include "users/userswitchwindow.h"
#include "tools/netteacalculatorwindow.h"
#include "tools/notepadwindow.h"
#include "sales/salesrecordsscreen.h"
#include "stocktaking/stocktakingwindow.h"

void RegisterScreens()
{
    // Each factory returns the assignment itself, so the same new pointer is both kept in the
    // global and handed back to the registry.
    RegisterScreen(QStringLiteral("N14"), OpenWay::Tool, [] { return g_aboutWindow = new AboutWindow(); });
    RegisterScreen(QStringLiteral("N13"), OpenWay::Tool, [] { return g_helpWindow = new HelpWindow(); });
    RegisterScreen(QStringLiteral("N26"), OpenWay::Tool, [] { return g_feedbackWindow = new FeedbackWindow(); });
    // The supplier book has its own trigger here and is also built by the intake factory below;
    // both store into g_supplierBook.
    RegisterScreen(QStringLiteral("N19"), OpenWay::DisablingTool, [] { return g_supplierBook = new SupplierBook(); });
    RegisterScreen(QStringLiteral("N15"), OpenWay::DisablingTool, [] { return g_customerBook = new CustomerBook(); });
    RegisterScreen(QStringLiteral("N4"), OpenWay::DisablingTool, [] { return g_userManagementWindow = new UserManagementWindow(); });
    RegisterScreen(QStringLiteral("N5"), OpenWay::Tool, [] { return g_passwordChangeWindow = new PasswordChangeWindow(); });
    RegisterScreen(QStringLiteral("N6"), OpenWay::Tool, [] { return g_userSwitchWindow = new UserSwitchWindow(); });
    RegisterScreen(QStringLiteral("N16"), OpenWay::DisablingTool,
                   [] { return g_teaParametersWindow = new TeaParametersWindow(); });
    RegisterScreen(QStringLiteral("N18"), OpenWay::DisablingTool, [] { return g_systemOptionsWindow = new SystemOptionsWindow(); });
    RegisterScreen(QStringLiteral("N9"), OpenWay::DisablingTool,
                   [] { return g_compactionWindow = new CompactionWindow(); });
    RegisterScreen(QStringLiteral("N10"), OpenWay::DisablingTool, [] { return g_backupWindow = new BackupWindow(); });
    RegisterScreen(QStringLiteral("N_dataimport"), OpenWay::Tool, [] { return g_importWindow = new ImportWindow(); });
    // Most toolbar buttons register as ListScreen, but ToolButton8 and ToolButton3 register as
    // DisablingTool.
    RegisterScreen(QStringLiteral("ToolButton7"), OpenWay::ListScreen, [] { return g_frontDeskScreen = new FrontDeskScreen(); });
    // The supplier book is built only when none exists yet, so one already opened from its own
    // trigger is kept and reused.
    RegisterScreen(QStringLiteral("ToolButton2"), OpenWay::ListScreen, [] {
        // The supplier book comes with stock intake, hidden until its "+" shows it.
        if (!g_supplierBook)
            g_supplierBook = new SupplierBook();
        return g_intakeScreen = new IntakeScreen();
    });
    // The dialog is built first, so g_blendPortionDialog already points at it while
    // InventoryScreen is being constructed.
    RegisterScreen(QStringLiteral("ToolButton6"), OpenWay::ListScreen, [] {
        // The blend component dialog comes with the inventory screen, hidden until a lot is offered.
        g_blendPortionDialog = new BlendPortionDialog();
        return g_inventoryScreen = new InventoryScreen();
    });
    RegisterScreen(QStringLiteral("ToolButton5"), OpenWay::ListScreen, [] { return g_returnsScreen = new ReturnsScreen(); });
    RegisterScreen(QStringLiteral("ToolButton8"), OpenWay::DisablingTool, [] { return g_expensesWindow = new ExpensesWindow(); });
    RegisterScreen(QStringLiteral("ToolButton4"), OpenWay::ListScreen, [] { return g_salesSummaryScreen = new SalesSummaryScreen(); });
    RegisterScreen(QStringLiteral("N24"), OpenWay::DisablingTool, [] { return g_netTeaCalculatorWindow = new NetTeaCalculatorWindow(); });
    RegisterScreen(QStringLiteral("N25"), OpenWay::Tool, [] { return g_notepadWindow = new NotepadWindow(); });
    RegisterScreen(QStringLiteral("N27"), OpenWay::Tool, [] { return g_stockHistoryWindow = new StockHistoryWindow(); });
    RegisterScreen(QStringLiteral("N_rj"), OpenWay::Tool, [] { return g_dayCloseWindow = new DayCloseWindow(); });
    RegisterScreen(QStringLiteral("N_pd"), OpenWay::Tool, [] { return g_stocktakingWindow = new StocktakingWindow(); });
    RegisterScreen(QStringLiteral("N_hygl"), OpenWay::Tool, [] { return g_memberWindow = new MemberWindow(); });
    RegisterScreen(QStringLiteral("N_gyswl"), OpenWay::Tool,
                   [] { return g_supplierLedgerWindow = new SupplierLedgerWindow(); });
    RegisterScreen(QStringLiteral("N29"), OpenWay::Tool, [] { return g_chartsWindow = new ChartsWindow(); });
    // The records screen is built first, then the debts window, and the records screen is
    // returned. g_debtsWindow is set both by this factory and by ToolButton3's, and it names
    // whichever window was built last.
    RegisterScreen(QStringLiteral("ToolButton1"), OpenWay::ListScreen, [] {
        // The debts window comes with the sales records, hidden until "欠款" shows it.
        auto *records = new SalesRecordsScreen();
        g_debtsWindow = new DebtsWindow();
        return g_salesRecordsScreen = records;
    });
    // This builds a debts window of its own as DisablingTool, a separate object from the hidden
    // one that comes with the sales records.
    RegisterScreen(QStringLiteral("ToolButton3"), OpenWay::DisablingTool, [] { return g_debtsWindow = new DebtsWindow(); });
    // The directory brings its hidden card window along.
    RegisterScreen(QStringLiteral("ToolButton17"), OpenWay::ListScreen, [] { return g_dealerDirectoryScreen = new DealerDirectoryScreen(); });
}
