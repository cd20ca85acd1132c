/*
 * Moves a book between a file and the database server named in config.ini, for the 数据库 menu. Both
 * entry points first pass mayMove, which checks senior rights and the server settings and gives
 * the connection string and the server's place. They then ask for a file and run the copy through
 * RunOnServer with a callback that gets the server connection. An empty text back means success.
 * Import closes and holds the live connection around the copy and reopens it after; export leaves
 * it as it is.
 */
#include "app/bookmovemenu.h"

#include "datalayer/clientstate.h"
#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "widgets/dialogs.h"
#include "datalayer/inifile.h"
#include "datalayer/programfolder.h"
#include "postgres/bookcopies.h"
#include "postgres/bookmove.h"
#include "postgres/pgconnection.h"
#include "postgres/serversettings.h"
#include "widgets/reportedwrites.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace {
// Whether the user may move books and to or from which server (with its place for messages);
// false with the reason shown. A counter working on the server goes on with its own connection
// string, which holds the password the login was given.
bool mayMove(QWidget *owner, Connection &live, const IniFile &settings, QString &conninfo, QString &where)
{
    if (!SeniorMay(owner, kNoMoveRights))
        return false;
    QString problem;
    const std::optional<ServerSettings> server = ReadServerSettings(settings, &problem);
    // A server section that cannot be read is an error; no section at all is only a notice below.
    if (!problem.isEmpty()) {
        Dialogs::ShowError(owner, problem);
        return false;
    }
    if (!server) {
        Dialogs::Notice(owner, kNoServerConfigured);
        return false;
    }
    // A program already working on the server keeps its own connection string; a file-based one
    // uses the string built from config.ini.
    conninfo = live.OnServer() ? live.Server() : server->Conninfo();
    where = server->Where();
    return true;
}

} // namespace

void ImportBookToServer(QWidget *owner, Connection &live, const IniFile &settings)
{
    QString conninfo, where;
    if (!mayMove(owner, live, settings, conninfo, where))
        return;
    const Dialogs::Answer file =
        Dialogs::OpenFile(owner, QStringLiteral("选择要导入到服务器的账套文件"), DataPath(QStringLiteral("data")));
    if (!file.ok || file.path.isEmpty())
        return;
    const QString path = QFileInfo(file.path).absoluteFilePath();
    if (!Dialogs::Confirm(owner, QStringLiteral("是否确定把账套文件 ") + QDir::toNativeSeparators(path) +
                                     QStringLiteral(" 导入到数据库服务器 ") + where + QStringLiteral("?")))
        return;
    // live is closed before it is held, and released before the message so that the notice can
    // still read OnServer(). A file user is told a restart is needed to use the server.
    live.Close();
    live.SetHeld(true);
    const QString problem =
        RunOnServer(conninfo, [&path](PgConnection &server) { return ImportFileToServer(path, server); });
    live.SetHeld(false);
    if (problem.isEmpty())
        Dialogs::Notice(owner, QStringLiteral("账套已导入到数据库服务器 ") + where +
                                   (live.OnServer() ? QStringLiteral("。")
                                                    : QStringLiteral("。重新启动程序后即使用服务器上的账套。")));
    else
        Dialogs::ShowError(owner, QStringLiteral("导入到服务器失败：") + problem);
    // Reopened whatever the import's outcome; a failure here is shown and the function still
    // returns normally.
    try {
        live.Open();
    } catch (const DbError &e) {
        Dialogs::ShowError(owner, QStringLiteral("数据库无法重新打开：") + e.text());
    }
}

void ExportBookToFile(QWidget *owner, Connection &live, const IniFile &settings)
{
    QString conninfo, where;
    if (!mayMove(owner, live, settings, conninfo, where))
        return;
    // Proposes a name such as 服务器账套- followed by today's date in yyyy-MM-dd form and .mdb, in
    // bakdata/.
    const QString proposed = QStringLiteral("服务器账套-") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                             QStringLiteral(".mdb");
    const Dialogs::Answer file = Dialogs::SaveFile(
        owner, {Dialogs::Kind::SaveFile, Dialogs::kCaption, QStringLiteral("导出到文件"),
                DataPath(QStringLiteral("bakdata/")) + proposed, {QStringLiteral("数据库文件 (*.mdb)")}, 1});
    if (!file.ok || file.path.isEmpty())
        return;
    QString path = QFileInfo(file.path).absoluteFilePath();
    // A name typed without an extension gets .mdb ("backup" becomes "backup.mdb"); "backup.bak" is
    // kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".mdb");
    // live is not closed here.
    const QString problem =
        RunOnServer(conninfo, [&path](PgConnection &server) { return ExportServerToFile(server, path); });
    if (!problem.isEmpty()) {
        Dialogs::ShowError(owner, QStringLiteral("导出到文件失败：") + problem);
        return;
    }
    Dialogs::Notice(owner, QStringLiteral("服务器 ") + where + QStringLiteral(" 上的账套已导出到文件：") +
                               QDir::toNativeSeparators(path));
}
