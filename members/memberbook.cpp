/*
 * Checks and writes member rows and member levels, and reports each refusal as a WriteRefused that
 * carries the notice shown to the user. AddMember and ChangeMember follow the same chain:
 * MemberProblem on the fields, then refuseNoCustomer and refuseTaken against the database, then a
 * change-logged insert or update. DeleteMember locks the member row on a server before hasHistory
 * decides whether the delete may go ahead. SaveLevel writes the level and then replaces all of its
 * member prices. Every statement is built as text, with strings wrapped in QuotedStr.
 */
#include "members/memberbook.h"

#include "datalayer/changelog.h"
#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/transaction.h"

namespace {
QString num(qint64 n)
{
    return QString::number(n);
}

// An invalid QDate, which is what a default MemberFields birthday holds, is stored as NULL rather
// than as a date string.
QString dateOrNull(const QDate &d)
{
    return d.isValid() ? QuotedStr(DateToStr(d)) : QStringLiteral("NULL");
}

QString yesNo(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// One query finds any other member that holds the trimmed card code or the same customer. The self
// argument excludes the member being changed, and AddMember passes -1. Only the first row returned
// is examined: if its customer matches, the "already a member" notice naming that member's card
// wins; otherwise the card is reported as taken.
void refuseTaken(Connection &conn, const MemberFields &f, qint64 self)
{
    Query q(&conn, QStringLiteral("member taken"));
    q.Reopen(QStringLiteral("Select ID, 卡号, 客户ID From 会员 where (卡号 = ") + QuotedStr(f.cardCode.trimmed()) +
             QStringLiteral(" or 客户ID = ") + num(f.customerId) + QStringLiteral(") and ID <> ") + num(self));
    if (q.IsEmpty())
        return;
    if (qint64(q.Number(0, 2)) == f.customerId)
        throw WriteRefused(QStringLiteral("此客户已经是会员（卡号 ") + q.Text(0, 1) + QStringLiteral("）!"));
    throw WriteRefused(QStringLiteral("卡号 ") + f.cardCode.trimmed() + QStringLiteral(" 已被其他会员使用!"));
}

void refuseNoCustomer(Connection &conn, qint64 customerId)
{
    Query q(&conn, QStringLiteral("member's customer"));
    q.Reopen(QStringLiteral("Select ID From 通讯管理 where ID = ") + num(customerId));
    if (q.IsEmpty())
        throw WriteRefused(QStringLiteral("所选客户已不存在!"));
}

// Counts rows in both ledgers in one statement, so any stored-value or points row counts as
// history, whatever its sign.
bool hasHistory(Connection &conn, qint64 memberId)
{
    Query q(&conn, QStringLiteral("member history"));
    q.Reopen(QStringLiteral("Select (select count(*) from 储值流水 where 会员ID = ") + num(memberId) +
             QStringLiteral(") + (select count(*) from 积分流水 where 会员ID = ") + num(memberId) + u')');
    return q.Number(0, 0) > 0;
}
} // namespace

// Returns the first failing check, in order, or an empty string. The card code is trimmed before
// the length and blank checks. So " 1380000 " passes, but "138 0000" is refused for its inner
// space.
QString MemberProblem(const MemberFields &f)
{
    if (f.customerId < 0)
        return QStringLiteral("请选择客户!");
    const QString code = f.cardCode.trimmed();
    if (code.isEmpty())
        return QStringLiteral("请填写卡号（会员卡条码或手机号）!");
    if (code.size() > 32 || code.contains(u' '))
        return QStringLiteral("卡号最多 32 个字符，不能含空格!");
    if (f.levelId < 0)
        return QStringLiteral("请选择会员等级!");
    return {};
}

// The field check runs first, then the two database checks. The new row starts enabled, with today
// as its opening date, and WriterValues fills the last two columns, 用户 and 时间.
qint64 AddMember(Connection &conn, const MemberFields &f)
{
    if (const QString problem = MemberProblem(f); !problem.isEmpty())
        throw WriteRefused(problem);
    refuseNoCustomer(conn, f.customerId);
    refuseTaken(conn, f, -1);
    return LoggedRowInsert(
        conn, tables::Members,
        QStringLiteral("insert into 会员(客户ID,卡号,等级ID,生日,实名,停用,开卡日期,备注,用户,时间) values(") +
            QStringList{num(f.customerId), QuotedStr(f.cardCode.trimmed()), num(f.levelId), dateOrNull(f.birthday),
                        yesNo(f.registered), yesNo(false), QuotedStr(DateToStr(QDate::currentDate())),
                        QuotedStr(f.remark), WriterValues()}
                .join(u',') +
            u')');
}

// Leaves 停用 and 开卡日期 untouched; disabling a member is done only through SetMemberDisabled.
void ChangeMember(Connection &conn, qint64 memberId, const MemberFields &f)
{
    if (const QString problem = MemberProblem(f); !problem.isEmpty())
        throw WriteRefused(problem);
    refuseNoCustomer(conn, f.customerId);
    refuseTaken(conn, f, memberId);
    const int rows = LoggedRowWrite(
        conn, tables::Members, memberId, changeop::Change,
        QStringLiteral("update 会员 set 客户ID = ") + num(f.customerId) + QStringLiteral(", 卡号 = ") +
            QuotedStr(f.cardCode.trimmed()) + QStringLiteral(", 等级ID = ") + num(f.levelId) +
            QStringLiteral(", 生日 = ") + dateOrNull(f.birthday) + QStringLiteral(", 实名 = ") + yesNo(f.registered) +
            QStringLiteral(", 备注 = ") + QuotedStr(f.remark) + QStringLiteral(" where ID = ") + num(memberId));
    // Zero rows can mean the member was deleted meanwhile, so the key is looked up. The change is
    // refused only when the row is truly gone.
    if (rows == 0) {
        Query q(&conn, QStringLiteral("member there"));
        q.Reopen(QStringLiteral("Select ID From 会员 where ID = ") + num(memberId));
        if (q.IsEmpty())
            throw WriteRefused(QStringLiteral("此会员已不存在!"));
    }
}

// Has no existence check and no row-count test, so a missing key writes nothing and raises
// nothing.
void SetMemberDisabled(Connection &conn, qint64 memberId, bool disabled)
{
    LoggedRowWrite(conn, tables::Members, memberId, changeop::Change,
                   QStringLiteral("update 会员 set 停用 = ") + yesNo(disabled) + QStringLiteral(" where ID = ") +
                       num(memberId));
}

void DeleteMember(Connection &conn, qint64 memberId)
{
    // On a server the member row is locked first. The ledger writers lock the same row before
    // inserting, so no history can appear between the check below and the delete.
    if (conn.OnServer())
        conn.Execute(QStringLiteral("Select ID From 会员 where ID = ") + num(memberId) + QStringLiteral(" FOR UPDATE"));
    if (hasHistory(conn, memberId))
        throw WriteRefused(kMemberHasHistory);
    LoggedRowWrite(conn, tables::Members, memberId, changeop::Delete,
                   QStringLiteral("delete from 会员 where ID = ") + num(memberId));
}

// The discount must lie in (0, 100] and the rate in [0, 1000]. A discount of "0" or one that
// cannot be parsed is refused, while "100" means full price. Only the first problem is returned.
QString LevelProblem(const QString &name, const QString &discount, const QString &rate)
{
    double d = 0, r = 0;
    if (name.trimmed().isEmpty())
        return QStringLiteral("请填写等级名称!");
    if (!TryStrToFloat(discount.trimmed(), d) || d <= 0 || d > 100)
        return QStringLiteral("折扣须在 0 到 100 之间（95 表示按九五折付款）!");
    if (!TryStrToFloat(rate.trimmed(), r) || r < 0 || r > 1000)
        return QStringLiteral("积分比例须为 0 到 1000 之间的数（每元实付获得的积分）!");
    return {};
}

// A negative levelId inserts a new level. Otherwise the level is updated, and when no row changed
// the key is looked up so that a vanished level is refused. The fields are not passed through
// LevelProblem here.
qint64 SaveLevel(Connection &conn, qint64 levelId, const LevelFields &f)
{
    const QString values = QStringLiteral("名称 = ") + QuotedStr(f.name.trimmed()) + QStringLiteral(", 折扣 = ") +
                           FormatGeneral(f.discountPercent) + QStringLiteral(", 积分比例 = ") +
                           FormatGeneral(f.pointsPerYuan) + QStringLiteral(", 备注 = ") + QuotedStr(f.remark);
    qint64 id = levelId;
    if (id < 0)
        id = LoggedRowInsert(conn, tables::MemberLevels,
                             QStringLiteral("insert into 会员等级(名称,折扣,积分比例,备注) values(") +
                                 QuotedStr(f.name.trimmed()) + u',' + FormatGeneral(f.discountPercent) + u',' +
                                 FormatGeneral(f.pointsPerYuan) + u',' + QuotedStr(f.remark) + u')');
    else if (LoggedRowWrite(conn, tables::MemberLevels, id, changeop::Change,
                            QStringLiteral("update 会员等级 set ") + values + QStringLiteral(" where ID = ") +
                                num(id)) == 0) {
        Query q(&conn, QStringLiteral("level there"));
        q.Reopen(QStringLiteral("Select ID From 会员等级 where ID = ") + num(id));
        if (q.IsEmpty())
            throw WriteRefused(QStringLiteral("此会员等级已不存在!"));
    }
    // All existing prices for the level are deleted before the new ones are written, so a variety
    // left out of memberPrices loses its member price. A refusal inside the loop comes after this
    // delete, so the whole save relies on the caller's transaction being abandoned.
    conn.Execute(QStringLiteral("delete from 会员价 where 等级ID = ") + num(id));
    // QMap walks the varieties in key order. Each variety is checked against 品种管理, then its price
    // is inserted with plain Execute rather than the logged helpers.
    for (auto it = f.memberPrices.constBegin(); it != f.memberPrices.constEnd(); ++it) {
        // A price for a name no variety has would never apply, and nobody would know why.
        Query variety(&conn, QStringLiteral("variety there"));
        variety.Reopen(QStringLiteral("Select 品种 From 品种管理 where 品种 = ") + QuotedStr(it.key()));
        if (variety.IsEmpty())
            throw WriteRefused(QStringLiteral("会员价中的品种“") + it.key() +
                               QStringLiteral("”不在品种管理中，请检查品种名称（或先在茶叶参数中添加）!"));
        conn.Execute(QStringLiteral("insert into 会员价(等级ID,品种,会员价) values(") + num(id) + u',' +
                     QuotedStr(it.key()) + u',' + FormatGeneral(it.value()) + u')');
    }
    return id;
}
