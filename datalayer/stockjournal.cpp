/*
 * Keeps each lot's 剩余重量 and its 库存变动 journal in step. A change is a relative UPDATE, guarded when
 * it takes stock, followed by one journal line. That line copies 变动后 from the lot just updated.
 * Amounts are rounded to the gram both here and inside the SQL, so lines that should cancel sum to
 * exactly 0. remainingIfAny is the shared read, and its empty result is how every path tells that
 * a lot is gone. Each function runs on the caller's connection and in the caller's transaction.
 */
#include "datalayer/stockjournal.h"

#include "datalayer/changelog.h"
#include "datalayer/clientstate.h"
#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "datalayer/dialogtexts.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/rowasloaded.h"
#include "datalayer/schema.h"
#include "datalayer/transaction.h"

#include <QDateTime>
#include <cmath>
#include <optional>

namespace {

QString lotCondition(qint64 lotId)
{
    return QStringLiteral(" WHERE ID = ") + QString::number(lotId);
}

std::optional<double> remainingIfAny(Connection &conn, qint64 lotId)
{
    Query q(&conn, QStringLiteral("remaining weight"));
    q.SetSQL(QStringLiteral("Select 剩余重量 From 库存管理") + lotCondition(lotId));
    q.Open();
    // No row means the lot no longer exists. Callers turn that into a return of 0 or into
    // kRowGone.
    if (q.IsEmpty())
        return std::nullopt;
    return q.Fields(0).AsFloat();
}

void writeLine(Connection &conn, qint64 lotId, double delta, const QString &kind, const StockSource &source)
{
    // The journal line is signed with the client's current user.
    conn.Execute(StockLineStatement(lotId, delta, kind, source, Client().currentUser));
}

} // namespace

double RoundToGram(double kilograms)
{
    // Dividing the whole number of grams gives the double nearest the three-decimal value, the
    // same one the engine's round(x, 3) gives.
    return std::round(kilograms * 1000) / 1000;
}

double RemainingWeight(Connection &conn, qint64 lotId)
{
    const std::optional<double> weight = remainingIfAny(conn, lotId);
    if (!weight)
        throw WriteRefused(Dialogs::kRowGone);
    return *weight;
}

QString NoStockText(double remaining)
{
    return kNoStock + QStringLiteral(" 剩余 ") + FormatFloat(QString::fromLatin1(kWeightPattern), remaining);
}

bool IsNoStock(const QString &refusal)
{
    return refusal.startsWith(kNoStock);
}

QString RemainingMovedBy(double delta)
{
    // coalesce makes a NULL weight count as 0, so the move still changes the value instead of
    // leaving it NULL.
    return QStringLiteral("剩余重量 = round(coalesce(剩余重量,0) + ") + FormatGeneral(RoundToGram(delta)) +
           QStringLiteral(", 3)");
}

QString StockMoveStatement(qint64 lotId, double delta)
{
    const double d = RoundToGram(delta);
    QString sql = QStringLiteral("UPDATE 库存管理 SET ") + RemainingMovedBy(d) + lotCondition(lotId);
    // Only takes are guarded. With d = -2.5 on a lot holding 2, the condition 2 >= 2.5 fails, no
    // row changes and RowsAffected is 0. Additions are never refused.
    if (d < 0)
        sql += QStringLiteral(" AND round(coalesce(剩余重量,0), 3) >= ") + FormatGeneral(-d);
    return sql;
}

QString StockLineStatement(qint64 lotId, double delta, const QString &kind, const StockSource &source,
                           const QString &user)
{
    return StockLineStatement(lotId, delta, kind, source.table, QString::number(source.id), user);
}

QString StockLineStatement(qint64 lotId, double delta, const QString &kind, const QString &sourceTable,
                           const QString &sourceKey, const QString &user)
{
    // 变动后 is read from the lot in the same statement.
    return QStringLiteral("insert into 库存变动(库存ID,编号,时间,用户,类型,变动量,变动后,来源表,来源ID) select ID,编号,") +
           QuotedStr(DateTimeToStr(QDateTime::currentDateTime())) + u',' + QuotedStr(user) + u',' + QuotedStr(kind) +
           u',' + FormatGeneral(delta) + QStringLiteral(",剩余重量,") + QuotedStr(sourceTable) + u',' + sourceKey +
           QStringLiteral(" From 库存管理") + lotCondition(lotId);
}

void MoveStock(Connection &conn, qint64 lotId, double delta, const QString &kind, const StockSource &source)
{
    // Rounding comes before the zero test, so a delta of 0.0004 kg rounds to 0 and writes neither
    // statement.
    const double d = RoundToGram(delta);
    if (d == 0)
        return;
    conn.Execute(StockMoveStatement(lotId, d));
    // No changed row means either the guard failed or the lot is gone. The second read tells the
    // two apart.
    if (conn.RowsAffected() == 0) {
        // Said with what the lot holds now: the screen may have shown more.
        const std::optional<double> left = remainingIfAny(conn, lotId);
        throw WriteRefused(left ? NoStockText(*left) : Dialogs::kRowGone);
    }
    // The line records the same rounded d that the UPDATE applied, so the journal total matches
    // 剩余重量.
    writeLine(conn, lotId, d, kind, source);
}

void JournalNewLot(Connection &conn, qint64 lotId, const QString &kind, const StockSource &source)
{
    // The lot's whole starting weight becomes its first line. A lot inserted with 0 gets no line.
    const double weight = RemainingWeight(conn, lotId);
    if (weight != 0)
        writeLine(conn, lotId, weight, kind, source);
}

int LoggedLotChange(Connection &conn, qint64 lotId, const QString &sql, const QString &kind)
{
    // The before value is needed to compute the delta. A gone lot returns 0 without running sql.
    const std::optional<double> before = remainingIfAny(conn, lotId);
    if (!before)
        return 0;
    const int rows = LoggedRowWrite(conn, tables::Stock, lotId, changeop::Change, sql);
    // Here the lot exists, so no changed row means the statement's own condition failed.
    if (rows == 0)
        throw WriteRefused(kLotChanged);
    // The change is measured rather than taken from sql: before 5.000 and after 4.750 journal
    // -0.25.
    const double delta = RoundToGram(RemainingWeight(conn, lotId) - *before);
    if (delta != 0)
        writeLine(conn, lotId, delta, kind, {tables::Stock, lotId});
    return rows;
}

int CorrectLoadedLot(Connection &conn, const RowAsLoaded &lot, const std::function<QString(double stored)> &statement)
{
    // When HoldAsLoaded returns false, nothing runs and 0 is returned.
    if (!HoldAsLoaded(conn, lot, kLotChanged))
        return 0;
    // Held, the lot holds what the screen showed.
    return LoggedLotChange(conn, lot.Id(), statement(RemainingWeight(conn, lot.Id())), stockkind::HandCorrection);
}

int DeleteLot(Connection &conn, qint64 lotId, const QString &kind)
{
    const std::optional<double> before = remainingIfAny(conn, lotId);
    if (!before)
        return 0;
    // Taking out exactly what the lot holds passes the guard and brings its lines to 0. A lot
    // already at 0 writes no line. The row is deleted only after that.
    MoveStock(conn, lotId, -*before, kind, {tables::Stock, lotId});
    return LoggedRowWrite(conn, tables::Stock, lotId, changeop::Delete,
                          QStringLiteral("DELETE FROM 库存管理") + lotCondition(lotId));
}
