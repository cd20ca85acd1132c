/*
 * Computes a day's takings and cash position, and stores, reads, reopens and prints day closes
 * (日结). ReadDayTakings gathers the figures from the sales, debt, expense, supplier and
 * stored-value tables. MakeDayClose adds the opening float, the count and the float left to give a
 * DayCloseRecord. StoreDayClose writes it only if no live close exists for that day, and ReopenDay
 * marks a close as revoked (已撤销) so the day can be closed again. Money is rounded to fen
 * (hundredths) with ToFen at each step, so sums of doubles do not drift.
 */
#include "finance/dayclose.h"

#include "datalayer/changelog.h"
#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/transaction.h"
#include "members/memberledger.h"
#include "printing/receiptsettings.h"

#include <cmath>

namespace {

QString isoDay(const QDate &day)
{
    // Gives a quoted yyyy-MM-dd literal; onDay and the date(日期) comparisons rely on this form.
    return QuotedStr(day.toString(QStringLiteral("yyyy-MM-dd")));
}

// Rows of one day: a stored date may carry a time of day.
QString onDay(const QDate &day)
{
    // A half-open range covers any time of day: for 2 March the range is 日期 >= 2 March and 日期 < 3
    // March.
    return QStringLiteral(" 日期 >= ") + isoDay(day) + QStringLiteral(" and 日期 < ") + isoDay(day.addDays(1));
}

double sumOf(Connection &conn, const QString &sql)
{
    Query q(&conn, QStringLiteral("day close sum"));
    q.Reopen(sql);
    // The first column of the first row, or 0 when the query returns no row.
    return q.IsEmpty() ? 0 : q.Number(0, 0);
}

QString money(double v)
{
    return FormatGeneral(ToFen(v));
}

// The methods in the order of kCounterMethods (credit, then stored value last), in SQL both engines read.
QString methodOrder(const QString &method)
{
    // For a list a, b, c this builds CASE x WHEN 'a' THEN 0 WHEN 'b' THEN 1 WHEN 'c' THEN 2 END; a
    // value not in the list has no WHEN and gives NULL.
    QString order = QStringLiteral("CASE ") + method;
    for (int m = 0; m < kCounterMethods.size(); ++m)
        order +=
            QStringLiteral(" WHEN ") + QuotedStr(kCounterMethods[m]) + QStringLiteral(" THEN ") + QString::number(m);
    return order + QStringLiteral(" END");
}

} // namespace

double ToFen(double yuan)
{
    // std::round rounds halves away from zero: 3.456 gives 345.6, then 346, then 3.46.
    return std::round(yuan * 100) / 100;
}

double DayTakings::Total() const
{
    // Stored-value takings count toward the total along with every method.
    double total = storedValue;
    for (double v : byMethod)
        total += v;
    return ToFen(total);
}

double DayTakings::TopUpTotal() const
{
    double total = 0;
    for (double v : topUps)
        total += v;
    return ToFen(total);
}

QString TakingsByMethodStatement(const QDate &day)
{
    // The statistics count the sales of 毛茶 and 净茶; the takings count the same rows.
    // A sale's part paid from stored value is takings of its own line (储值), not of its method.
    const QString method = PaymentMethodSql();
    // A NULL amount paid from the balance counts as 0, so a sale without stored value keeps its
    // full 实收款 under its method.
    const QString fromBalance = QStringLiteral("coalesce(") + columns::SaleFromBalance + QStringLiteral(", 0)");
    const QString counted =
        QStringLiteral(" From 销售记录 where") + onDay(day) + QStringLiteral(" and 毛净茶 IN ('毛茶','净茶')");
    // A sale of 100 paid by cash with 30 from the balance adds 70 to the 现金 row and 30 to the 储值
    // row. The 储值 branch has no GROUP BY, so it always gives one row, with count 0 on a day
    // without such sales; the outer 笔数 > 0 filter drops that row.
    return QStringLiteral("Select 付款方式, 笔数, 实收款 From (Select ") + method +
           QStringLiteral(" AS 付款方式, count(*) AS 笔数, round(sum(实收款 - ") + fromBalance +
           QStringLiteral("), 2) AS 实收款") + counted + QStringLiteral(" and ") + method +
           QStringLiteral(" <> '储值' Group By ") + method +
           QStringLiteral(" UNION ALL Select '储值' AS 付款方式, count(*) AS 笔数, round(sum(") + fromBalance +
           QStringLiteral("), 2) AS 实收款") + counted + QStringLiteral(" and ") + fromBalance +
           QStringLiteral(" <> 0) AS t Where 笔数 > 0 Order By ") + methodOrder(QStringLiteral("付款方式"));
}

DayTakings ReadDayTakings(Connection &conn, const QDate &day)
{
    DayTakings t;
    t.day = day;
    Query q(&conn, QStringLiteral("day takings"));
    // Each row is matched by its method text against kPaymentMethods; a row that matches neither a
    // method nor 储值 leaves every figure unchanged.
    q.Reopen(TakingsByMethodStatement(day));
    // Credit sales receive nothing: their row (实收款 0) is listed but is no money in hand.
    for (int r = 0; r < q.RecordCount(); ++r)
        if (const int m = kPaymentMethods.indexOf(q.Text(r, 0)); m >= 0)
            t.byMethod[size_t(m)] = ToFen(q.Number(r, 2));
        else if (q.Text(r, 0) == QStringLiteral("储值"))
            t.storedValue = ToFen(q.Number(r, 2));
    // Only cash movements change the drawer, so repayments, expenses and supplier payments are
    // filtered to 现金.
    const QString cash = PaymentMethodSql() + QStringLiteral(" = '现金'");
    t.cashRepayments = ToFen(sumOf(conn, QStringLiteral("Select sum(金额) From 欠款管理 where") + onDay(day) +
                                             QStringLiteral(" and 项目 = '还款' and ") + cash));
    t.cashExpenses =
        ToFen(sumOf(conn, QStringLiteral("Select sum(金额) From 支出管理 where") + onDay(day) + QStringLiteral(" and ") + cash));
    // The sum is negated, as DrawerOutStatement negates 金额, and only rows marked 从钱箱 are counted,
    // so ExpectedCash can subtract the result.
    t.cashToSuppliers = ToFen(sumOf(conn, QStringLiteral("Select -sum(金额) From 供应商往来 where") + onDay(day) +
                                              QStringLiteral(" and 从钱箱 <> 0 and ") + cash));
    // top-ups less their refunds, by method: money in and out, not takings
    for (const MethodTopUps &m : TopUpsByMethod(conn, day))
        if (const int i = kPaymentMethods.indexOf(m.method); i >= 0)
            t.topUps[size_t(i)] = double(m.NetFen()) / 100;
    // the day's last second, as the member window's list: a row at next midnight is the next day's
    t.outstanding = double(StoredValueLiabilityAt(conn, day.addDays(1).startOfDay().addSecs(-1))) / 100;
    return t;
}

QString DrawerOutStatement(const QDate &day)
{
    const QString cash = PaymentMethodSql() + QStringLiteral(" = '现金'");
    return QStringLiteral("Select '支出' AS 项目, 事项 AS 摘要, 金额, 用户, 时间 From 支出管理 where") + onDay(day) +
           QStringLiteral(" and ") + cash + QStringLiteral(" UNION ALL Select '付供应商' AS 项目, 供应商 AS 摘要, -金额 AS 金额, 用户, 时间 "
                                                           "From 供应商往来 where") +
           onDay(day) + QStringLiteral(" and 从钱箱 <> 0 and ") + cash + QStringLiteral(" Order By 时间");
}

double ExpectedCash(double openingFloat, const DayTakings &t)
{
    // Index 0 is the cash slot; StoreDayClose writes byMethod[0] to 现金 and topUps[0] to 现金充值. For
    // example, float 200 plus cash takings 500, repayments 50 and top-ups 100, less expenses 30
    // and supplier payments 120, gives 700.
    return ToFen(openingFloat + t.byMethod[0] + t.cashRepayments + t.topUps[0] - t.cashExpenses - t.cashToSuppliers);
}

double CountedCash(const std::array<int, 8> &counts)
{
    // Summed in whole fen, so each denomination's value is rounded once: three 100 notes and two
    // 0.5 coins give 30000 + 100 = 30100 fen, or 301.00.
    qint64 fen = 0;
    for (size_t i = 0; i < counts.size(); ++i)
        fen += qint64(counts[i]) * qRound64(kDenominations[i] * 100);
    return fen / 100.0;
}

DayCloseRecord MakeDayClose(const DayTakings &t, double openingFloat, double counted, double floatLeft,
                            const QString &user, const QDateTime &time)
{
    DayCloseRecord c;
    c.takings = t;
    c.openingFloat = ToFen(openingFloat);
    c.expected = ExpectedCash(openingFloat, t);
    c.counted = ToFen(counted);
    // The difference is positive when the count is over the expected cash and negative when it is
    // short.
    c.difference = ToFen(c.counted - c.expected);
    c.floatLeft = ToFen(floatLeft);
    c.user = user;
    c.time = time;
    return c;
}

qint64 StoreDayClose(Connection &conn, const DayCloseRecord &c)
{
    // The order of values must follow the insert's column list: the day, the four method columns
    // 现金, 微信, 支付宝 and 银行卡 from byMethod, then the rest in order.
    QStringList values{QuotedStr(DateToStr(c.takings.day))};
    for (double v : c.takings.byMethod)
        values << money(v);
    values << money(c.openingFloat) << money(c.expected) << money(c.counted) << money(c.difference)
           << money(c.floatLeft) << QuotedStr(c.user) << QuotedStr(DateTimeToStr(c.time)) << QStringLiteral("false")
           << money(c.takings.storedValue) << money(c.takings.topUps[0]) << money(c.takings.TopUpTotal())
           << money(c.takings.outstanding);
    // One statement that looks and writes: two counters closing the same day at once store one
    // close. The file's write transaction holds other writers off from its start; on the server
    // the table lock (readers pass) makes the second wait and then see the first's close.
    if (conn.OnServer())
        conn.ExecuteNative(QStringLiteral("LOCK TABLE 日结 IN SHARE ROW EXCLUSIVE MODE"));
    // INSERT … SELECT … WHERE NOT EXISTS writes nothing when a live close already exists for the
    // day, whatever its time of day.
    conn.Execute(
        QStringLiteral(
            "insert into 日结(日期,现金,微信,支付宝,银行卡,备用金,应有现金,实点现金,差额,留底,用户,时间,已撤销,"
            "储值,现金充值,充值合计,储值余额)"
            " select ") +
        values.join(u',') + QStringLiteral(" where not exists (select 1 from 日结 where 已撤销 = 0 and date(日期) = ") +
        isoDay(c.takings.day) + u')');
    // Zero rows means another live close got there first; the caller gets WriteRefused with
    // kDayAlreadyClosed.
    if (conn.RowsAffected() != 1)
        throw WriteRefused(kDayAlreadyClosed);
    return conn.LastInsertId();
}

qint64 DayCloseOf(Connection &conn, const QDate &day)
{
    Query q(&conn, QStringLiteral("day closed"));
    q.Reopen(QStringLiteral("Select ID From 日结 where 已撤销 = 0 and date(日期) = ") + isoDay(day));
    // Returns -1 when the day has no live close.
    return q.IsEmpty() ? -1 : q.Fields(0).AsInteger();
}

double FloatLeftBefore(Connection &conn, const QDate &day)
{
    Query q(&conn, QStringLiteral("float left"));
    // Takes the latest live close before the day, and the higher ID of two on the same date;
    // returns 0 when there is none.
    q.Reopen(QStringLiteral("Select 留底 From 日结 where 已撤销 = 0 and date(日期) < ") + isoDay(day) +
             QStringLiteral(" Order By 日期 DESC, ID DESC"));
    return q.IsEmpty() ? 0 : q.Number(0, 0);
}

DayCloseRecord ReadDayClose(Connection &conn, qint64 id)
{
    Query q(&conn, QStringLiteral("day close"));
    q.Reopen(QStringLiteral("Select * From 日结 where ID = ") + QString::number(id));
    DayCloseRecord c;
    // An unknown ID gives a default record whose id is not set.
    if (q.IsEmpty())
        return c;
    auto number = [&q](const QString &name) { return q.FieldByName(name).AsFloat(); };
    // The takings are first recomputed from the day's rows; then the figures the close stored
    // replace them. Repayments, expenses and supplier payments, plus top-ups other than cash, keep
    // their recomputed values.
    c.takings = ReadDayTakings(conn, q.FieldByName(QStringLiteral("日期")).AsDateTime().date());
    for (int m = 0; m < kPaymentMethods.size(); ++m)
        c.takings.byMethod[size_t(m)] = number(kPaymentMethods[m]);
    // what the close counted; a close from before stored value kept none of it
    const auto stored = [&q](const QString &name, double &into) {
        // A missing column or a NULL value gives 0, except 储值余额, which keeps the recomputed
        // balance.
        const int i = q.FieldIndex(name);
        if (i >= 0 && !q.Fields(i).IsNull())
            into = q.Fields(i).AsFloat();
        else if (name != QStringLiteral("储值余额")) // the balance outstanding is read again
            into = 0;
    };
    stored(QStringLiteral("储值"), c.takings.storedValue);
    stored(QStringLiteral("现金充值"), c.takings.topUps[0]);
    stored(QStringLiteral("储值余额"), c.takings.outstanding);
    c.id = id;
    c.openingFloat = number(QStringLiteral("备用金"));
    c.expected = number(QStringLiteral("应有现金"));
    c.counted = number(QStringLiteral("实点现金"));
    c.difference = number(QStringLiteral("差额"));
    c.floatLeft = number(QStringLiteral("留底"));
    c.user = q.FieldByName(QStringLiteral("用户")).AsString();
    c.time = q.FieldByName(QStringLiteral("时间")).AsDateTime();
    return c;
}

QString DayCloseListStatement()
{
    return QStringLiteral("Select * From 日结 Order By 日期 DESC, ID DESC");
}

int ReopenDay(Connection &conn, qint64 closeId, const QString &reason)
{
    // Guarded by its state, so that of two counters reopening the close one changes it.
    const int rows = LoggedRowWrite(conn, tables::DayClose, closeId, changeop::Reopen,
                                    QStringLiteral("UPDATE 日结 SET 已撤销 = true WHERE ID = ") +
                                        QString::number(closeId) + QStringLiteral(" AND 已撤销 = false"),
                                    reason);
    // Zero rows with the close still present means it was already reopened, and WriteRefused is
    // thrown. Zero rows with no such close returns 0 without an error.
    if (rows == 0) {
        Query q(&conn, QStringLiteral("reopened"));
        q.Reopen(QStringLiteral("Select ID From 日结 where ID = ") + QString::number(closeId));
        if (!q.IsEmpty())
            throw WriteRefused(kDayAlreadyReopened);
    }
    return rows;
}

ReceiptDoc DayCloseDoc(const DayCloseRecord &c, const ReceiptSettings &settings, const QDateTime &printed)
{
    ReceiptDoc doc;
    doc.columns = settings.Columns();
    if (!settings.shopName.isEmpty())
        doc.Add(settings.shopName, ReceiptLine::Align::Centre, true, true);
    doc.Add(QStringLiteral("日结报表"), ReceiptLine::Align::Centre, true);
    doc.Rule();
    doc.Pair(QStringLiteral("日期："), DateToStr(c.takings.day));
    for (int m = 0; m < kPaymentMethods.size(); ++m)
        doc.Pair(kPaymentMethods[m] + QStringLiteral("收款："), ReceiptMoney(c.takings.byMethod[size_t(m)]));
    doc.Pair(QStringLiteral("储值消费："), ReceiptMoney(c.takings.storedValue));
    doc.Pair(QStringLiteral("收款合计："), ReceiptMoney(c.takings.Total()), true);
    doc.Rule();
    doc.Pair(QStringLiteral("备用金："), ReceiptMoney(c.openingFloat));
    doc.Pair(QStringLiteral("现金还款："), ReceiptMoney(c.takings.cashRepayments));
    doc.Pair(QStringLiteral("现金充值："), ReceiptMoney(c.takings.topUps[0]));
    doc.Pair(QStringLiteral("现金支出："), ReceiptMoney(c.takings.cashExpenses));
    doc.Pair(QStringLiteral("付供应商："), ReceiptMoney(c.takings.cashToSuppliers));
    doc.Pair(QStringLiteral("应有现金："), ReceiptMoney(c.expected), true);
    doc.Pair(QStringLiteral("实点现金："), ReceiptMoney(c.counted), true);
    // A surplus gets an explicit plus sign.
    doc.Pair(QStringLiteral("差额："), (c.difference > 0 ? QStringLiteral("+") : QString()) + ReceiptMoney(c.difference),
             true);
    doc.Pair(QStringLiteral("留底："), ReceiptMoney(c.floatLeft));
    doc.Rule();
    // top-ups are money received for stored value, not takings
    for (int m = 0; m < kPaymentMethods.size(); ++m)
        if (c.takings.topUps[size_t(m)] != 0)
            doc.Pair(kPaymentMethods[m] + QStringLiteral("充值："), ReceiptMoney(c.takings.topUps[size_t(m)]));
    doc.Pair(QStringLiteral("充值合计："), ReceiptMoney(c.takings.TopUpTotal()));
    doc.Pair(QStringLiteral("储值余额："), ReceiptMoney(c.takings.outstanding), true);
    doc.Rule();
    doc.Pair(QStringLiteral("日结人："), c.user);
    doc.Pair(QStringLiteral("日结时间："), DateTimeToStr(c.time));
    doc.Pair(QStringLiteral("打印时间："), DateTimeToStr(printed));
    return doc;
}
