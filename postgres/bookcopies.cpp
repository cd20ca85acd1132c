/*
 * Installs the server-book copy hooks: a backup writes the live server book into a file through
 * WriteServerBook, and a restore runs RestoreFileToServer on a fresh server connection opened by
 * RunOnServer.
 */
#include "postgres/bookcopies.h"

#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/databasecopy.h"
#include "postgres/bookmove.h"
#include "postgres/pgconnection.h"
#include "postgres/pgengine.h"

QString RunOnServer(const QString &conninfo, const std::function<QString(PgConnection &)> &work)
{
    PgConnection server(conninfo);
    try {
        server.Open();
    } catch (const DbError &e) {
        // A server that cannot be opened yields its error text, and work is not run.
        return e.text();
    }
    return work(server);
}

void InstallServerBookCopies()
{
    ServerBookCopies copies;
    copies.write = [](Connection &live, const QString &path, const std::function<void()> &made,
                      const std::function<bool(int)> &progress) {
        try {
            live.EnsureOpen();
        } catch (const DbError &e) {
            return e.text();
        }
        PgConnection *server = ServerConnectionOf(live);
        // A live connection that has no server connection gives a message instead of a copy.
        return server ? WriteServerBook(*server, path, made, progress) : QStringLiteral("数据库不在服务器上");
    };
    copies.replace = [](const QString &conninfo, const QString &source) {
        // The counter's own connection is closed meanwhile, so that it is not counted.
        return RunOnServer(conninfo, [&source](PgConnection &server) { return RestoreFileToServer(source, server); });
    };
    SetServerBookCopies(std::move(copies));
}
