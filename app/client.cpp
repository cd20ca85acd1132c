#include "app/client.h"

#include "app/main_client.h"
#include "app/main_login.h"
#include "app/screens.h"
#include "datalayer/dberror.h"
#include "datalayer/dialogs.h"
#include "datalayer/inifile.h"
#include "datalayer/programfolder.h"
#include "datalayer/settings.h"
#include "datalayer/sql_ado_conn.h"
#include "maintenance/autobackup.h"
#include "maintenance/recoverwindow.h"
#include "postgres/bookcopies.h"
#include "postgres/serversettings.h"
#include "printing/listprint.h"
#include "printing/receiptsend.h"

#include <QApplication>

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

    Form_login = new TForm_login();
    if (server)
        Form_login->UseServer(*server);
    // Before anyone logs in: leftovers of killed copies go, and a database that cannot be used
    // is put right from a backup, or the program ends with every file as it was.
    const QString backupFolder = BackupFolder(config);
    if (!RecoverAtStartup(Form_login->ADOConnection1, backupFolder)) {
        delete Form_login;
        return 0;
    }
    const int result = Form_login->exec();
    const QString serverConninfo = Form_login->ServerConninfo();
    delete Form_login;
    if (result != QDialog::Accepted)
        return 0; // neither the main window nor the data module comes into being

    // The main window's creation does not touch the data module; its first showing does,
    // and that comes only when the message loop runs.
    Form_Client = new TForm_Client();
    Form_Client->setAttribute(Qt::WA_DeleteOnClose);
    Form_sql = new TForm_sql(&app);
    if (!serverConninfo.isEmpty())
        Form_sql->ADOConnection1.SetServer(serverConninfo);
    const QString database = Form_sql->ADOConnection1.Database();
    bool running = false;
    try {
        Form_sql->FormCreate();
        // Until the end below: a kill leaves it, and the next start checks the file. A server
        // recovers from a crash by itself.
        if (!Form_sql->ADOConnection1.OnServer()) {
            MarkRunning(database);
            running = true;
        }
        IniFile settings(DataPath(QStringLiteral("config.ini")));
        DailyBackup(Form_sql->ADOConnection1, settings, nullptr); // the books as they were, before the day's work
    } catch (const DbError &e) {
        Dialogs::ShowError(nullptr, e.text());
    }
    Form_Client->showMaximized();
    const int code = app.exec();
    WaitForReceiptSends(); // each ends within a few seconds
    delete Form_sql; // the connections close with their owner
    if (running)
        MarkEnded(database);
    return code;
}
