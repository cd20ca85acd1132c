/*
 * Creates the installation database: the schema file, one admin account and starter rows for three
 * reference lists. All inserts go to RunSQLTogether in one list. On failure the connection is
 * closed, the new file is removed and DbError carries the engine's message.
 */
#include "app/installdb.h"

#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/dialect.h"
#include "datalayer/runsql.h"
#include "users/passwordcipher.h"

#include <QFile>
#include <QRandomGenerator>

void CreateInstallationDatabase(const QString &path)
{
    // bounded(256) gives a seed from 0 to 255, so each new installation stores admin's password
    // differently.
    CreateInstallationDatabase(path, quint8(QRandomGenerator::global()->bounded(256)));
}

void CreateInstallationDatabase(const QString &path, quint8 passwordSeed)
{
    CreateDatabaseFile(path);
    Connection conn(QStringLiteral("install"));
    conn.SetDatabase(path);
    QStringList statements;
    statements << "insert into 用户管理(用户名,密码,权限,备注) values('admin',"
                          + QuotedStr(EncipherHexWithSeed(QStringLiteral("admin"), passwordSeed)) + ",'高级用户','')";
    const struct {
        const char *table, *column;
        QStringList values;
    } lists[] = {
        {"品种管理", "品种", {"铁观音", "本山", "黄金桂", "毛蟹", "大红袍"}},
        {"产地管理", "产地", {"安溪", "感德", "祥华", "西坪"}},
        {"包装管理", "包装", {"散装", "贷装", "罐装", "礼盒"}},
    };
    // Produces one insert per value, such as insert into 品种管理(品种) values('铁观音'); thirteen rows in
    // all.
    for (const auto &l : lists)
        for (const QString &v : l.values)
            statements << QStringLiteral("insert into ") + QString::fromUtf8(l.table) + u'(' +
                              QString::fromUtf8(l.column) + QStringLiteral(") values(") + QuotedStr(v) + u')';
    if (!RunSQLTogether(statements, conn)) {
        const QString reason = conn.LastError();
        // Closed before the file is removed, so that the connection does not still hold it.
        conn.Close();
        QFile::remove(path);
        throw DbError(reason);
    }
}
