#include "app/client.h"

#include "app/mainwindow.h"
#include "app/logindialog.h"
#include "app/screens.h"
#include "app/serverwatch.h"
#include "datalayer/dberror.h"
#include "widgets/dialogs.h"
#include "datalayer/inifile.h"
#include "datalayer/programfolder.h"
#include "datalayer/settings.h"
#include "datalayer/datamodule.h"
#include "maintenance/autobackup.h"
#include "maintenance/damagerepair.h"
#include "datalayer/dailycheck.h"
#include "datalayer/databasecheck.h"
#include "maintenance/recoverwindow.h"
#include "postgres/bookcopies.h"
#include "postgres/serversettings.h"
#include "printing/listprint.h"
#include "printing/receiptsend.h"

#include <QApplication>
#include <QStatusBar>
#include <QDate>
#include <memory>

bool PrepareBooks(Connection &conn, const QString &folderProblem, const QString &backupFolder)
{
    // Said before the recovery window, which would only find the books missing.
    if (!folderProblem.isEmpty() && !conn.OnServer()) {
        Dialogs::ShowError(nullptr, folderProblem);
        return false;
    }
    return RecoverAtStartup(conn, backupFolder);
}

int RunClient(QApplication &app)
{
    app.setApplicationName(QStringLiteral("Tessaly"));
    RegisterScreens();
    InstallListPrinting();

    const IniFile config(DataPath(QStringLiteral("config.ini")));
    // A server named wrongly is said at once, and nothing is opened.
    QString serverProblem;
    const std::optional<ServerSettings> server = ReadServerSettings(config, &serverProblem);
    if (!serverProblem.isEmpty()) {
        Dialogs::ShowError(nullptr, serverProblem);
        return 1;
    }
    InstallServerBookCopies();
    InstallServerWaitNotice();

    g_loginDialog = new LoginDialog();
    if (server)
        g_loginDialog->UseServer(*server);
    // Before anyone logs in: leftovers of killed copies go, and a database that cannot be used
    // is put right from a backup, or the program ends with every file as it was.
    const QString backupFolder = BackupFolder(config);
    if (!PrepareBooks(g_loginDialog->connection, g_loginDialog->FolderProblem(), backupFolder)) {
        delete g_loginDialog;
        return 0;
    }
    // The day's first start checks the file at rest while the login waits; its read lock goes
    // before the login's exclusive probe.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    std::unique_ptr<DailyCheck> dailyCheck;
    if (!g_loginDialog->connection.OnServer() && DailyCheckDay(config) != today) {
        dailyCheck = std::make_unique<DailyCheck>(g_loginDialog->connection.Database());
        g_loginDialog->beforeExclusiveProbe = [&dailyCheck] { dailyCheck->Stop(); };
        dailyCheck->start();
    }
    const int result = g_loginDialog->exec();
    const QString serverConninfo = g_loginDialog->ServerConninfo();
    delete g_loginDialog;
    const DailyCheck::Result checked =
        dailyCheck ? (dailyCheck->Stop(), dailyCheck->result()) : DailyCheck::Result::Stopped;
    if (result != QDialog::Accepted)
        return 0; // neither the main window nor the data module comes into being

    // The main window's creation does not touch the data module; its first showing does,
    // and that comes only when the message loop runs.
    g_mainWindow = new MainWindow();
    g_mainWindow->setAttribute(Qt::WA_DeleteOnClose);
    g_dataModule = new DataModule(&app);
    if (!serverConninfo.isEmpty())
        g_dataModule->connection.SetServer(serverConninfo);
    const QString database = g_dataModule->connection.Database();
    AutoBackupPlan dailyBackup;
    bool running = false;
    bool damageLeft = false; // the user ended the program at the recovery window: the next start checks
    Dialogs::SetDamageHandler([&](QWidget *owner, const QString &engineText) {
        Connection &live = g_dataModule->connection;
        if (live.OnServer()) {
            Dialogs::ShowError(owner, DamageText(engineText));
            return;
        }
        if (RepairDamage(live, backupFolder, engineText, owner) == DamageRepair::Ended) {
            damageLeft = true;
            app.exit(0);
        }
    });
    try {
        g_dataModule->FormCreate();
        // Until the end below: a kill leaves it, and the next start checks the file. A server
        // recovers from a crash by itself.
        if (!g_dataModule->connection.OnServer()) {
            MarkRunning(database);
            running = true;
        }
        IniFile settings(DataPath(QStringLiteral("config.ini")));
        if (checked == DailyCheck::Result::Sound)
            SetDailyCheckDay(settings, today);
        // Damage found at rest is dealt with before the day's copy, which would only refuse it.
        if (checked == DailyCheck::Result::Damaged && running &&
            RepairDamage(g_dataModule->connection, backupFolder, QStringLiteral("quick_check"), nullptr) ==
                DamageRepair::Ended) {
            Dialogs::SetDamageHandler(nullptr);
            delete g_mainWindow;
            delete g_dataModule;
            return 0; // the mark stays: the next start checks the file again
        }
        dailyBackup = PlanDailyBackup(settings, nullptr);
    } catch (const DbError &e) {
        Dialogs::ShowError(nullptr, e.text());
    }
    g_mainWindow->showMaximized();
    // The day's copy is made while the clerk works: copying a large book first kept the window
    // away for seconds. It holds the books as they are when it is done.
    if (!dailyBackup.target.isEmpty())
        (new AutoBackupRun(g_dataModule->connection, dailyBackup, g_mainWindow->statusBar(), g_mainWindow))->Start();
    const int code = app.exec();
    WaitForReceiptSends(); // each ends within a few seconds
    Dialogs::SetDamageHandler(nullptr);
    delete g_dataModule; // the connections close with their owner
    if (running && !damageLeft)
        MarkEnded(database);
    return code;
}
