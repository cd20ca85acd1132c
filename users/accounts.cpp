/*
 * Reads and writes the user accounts table. readAccounts runs a filtered select in key order and
 * turns the rows into Account values, and the lookups by name and the refusal checks are built on
 * it. Each refusal function gives an empty string when the action is allowed, or a refusal text
 * that keeps at least one senior account and stops users from deleting themselves. The statement
 * builders encipher passwords with EncipherHex, and CheckAccount deciphers them to compare.
 * TakeOverAccount makes an account the current user.
 */
#include "users/accounts.h"

#include "datalayer/clientstate.h"
#include "datalayer/dialect.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "users/passwordcipher.h"

namespace {

std::vector<Account> readAccounts(Connection &conn, const QString &where)
{
    Query q(&conn, QStringLiteral("accounts"));
    // The condition is inserted verbatim, so callers quote any values in it with QuotedStr.
    q.SetSQL(QStringLiteral("select * from ") + tables::Users + QStringLiteral(" where ") + where +
             QStringLiteral(" Order By ID"));
    q.Open();
    std::vector<Account> out;
    for (q.First(); !q.Eof(); q.Next())
        out.push_back({q.CurrentKey(), q.FieldByName(QStringLiteral("用户名")).AsString(),
                       q.FieldByName(QStringLiteral("密码")).AsString(), q.FieldByName(QStringLiteral("权限")).AsString()});
    return out;
}

// Whether some account besides this one keeps a senior's rights: any permission but the
// ordinary one, blanks around it aside, as the menu rule reads it.
bool otherSeniorExists(Connection &conn, qint64 id)
{
    // Leaving out the account's own key asks only about the others: when the one senior is demoted
    // or deleted, the result is empty and the refusal applies.
    return !readAccounts(conn, QStringLiteral("trim(coalesce(权限, '')) <> ") + QuotedStr(kOrdinaryUser) +
                                   QStringLiteral(" and ID <> ") + QString::number(id))
                .empty();
}

QString byId(qint64 id)
{
    return QStringLiteral(" WHERE ID = ") + QString::number(id);
}

} // namespace

QStringList AccountNames(Connection &conn)
{
    Query q(&conn, QStringLiteral("accounts"));
    q.SetSQL(QStringLiteral("select 用户名 from ") + tables::Users);
    q.Open();
    QStringList names;
    // The rows are read by index with no order clause, so the names come in whatever order the
    // database returns.
    for (int r = 0; r < q.RecordCount(); ++r)
        names << q.Text(r, 0);
    return names;
}

std::vector<Account> AccountsNamed(Connection &conn, const QString &name)
{
    return readAccounts(conn, QStringLiteral("用户名 = ") + QuotedStr(name));
}

std::optional<Account> TargetAccount(Connection &conn, const QString &name, qint64 loadedId)
{
    const std::vector<Account> named = AccountsNamed(conn, name);
    // A unique name wins whatever loadedId is; when the name repeats, only the row whose key
    // matches loadedId is taken, otherwise none.
    if (named.size() == 1)
        return named.front();
    for (const Account &a : named)
        if (a.id == loadedId)
            return a;
    return std::nullopt;
}

QString AddRefusal(Connection &conn, const QString &name)
{
    return AccountsNamed(conn, name).empty() ? QString() : kNameTaken;
}

QString ChangeRefusal(Connection &conn, const Account &account, const QString &newPermission)
{
    // A change can be refused only when it moves a senior to the ordinary permission.
    if (!IsOrdinaryUser(account.permission) && IsOrdinaryUser(newPermission) && !otherSeniorExists(conn, account.id))
        return kCannotDemoteLastSenior;
    return {};
}

QString DeleteRefusal(Connection &conn, const Account &account, const QString &currentUser)
{
    // The self check compares names without regard to case, not keys.
    if (account.name.compare(currentUser, Qt::CaseInsensitive) == 0)
        return kCannotDeleteSelf;
    if (!IsOrdinaryUser(account.permission) && !otherSeniorExists(conn, account.id))
        return kCannotDeleteLastSenior;
    return {};
}

QString AddAccountStatement(const QString &name, const QString &password, const QString &permission,
                            const QString &remark)
{
    return QStringLiteral("insert into ") + tables::Users + QStringLiteral("(用户名,密码,权限,备注) values(") +
           QuotedStr(name) + u',' + QuotedStr(EncipherHex(password)) + u',' + QuotedStr(permission) + u',' +
           QuotedStr(remark) + u')';
}

QString ChangeAccountStatement(qint64 id, const QString &password, const QString &permission)
{
    QString sets;
    // An empty password leaves the stored cipher as it is; the trailing comma joins the permission
    // assignment that follows.
    if (!password.isEmpty())
        sets = QStringLiteral("密码 = ") + QuotedStr(EncipherHex(password)) + u',';
    return QStringLiteral("UPDATE ") + tables::Users + QStringLiteral(" SET ") + sets + QStringLiteral("权限=") +
           QuotedStr(permission) + byId(id);
}

QString DeleteAccountStatement(qint64 id)
{
    return QStringLiteral("DELETE FROM ") + tables::Users + byId(id);
}

QString SetPasswordStatement(qint64 id, const QString &password)
{
    return QStringLiteral("UPDATE ") + tables::Users + QStringLiteral(" SET 密码 = ") +
           QuotedStr(EncipherHex(password)) + byId(id);
}

std::optional<Account> CheckAccount(Connection &conn, const QString &name, const QString &password)
{
    // An empty password always fails, whatever is stored.
    if (password.isEmpty())
        return std::nullopt;
    const std::vector<Account> named = AccountsNamed(conn, name);
    // When the name repeats, only the first account in key order is checked, and the comparison
    // ignores case.
    if (named.empty() || password.compare(DecipherHex(named.front().cipher), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return named.front();
}

QString UserPanelText(const QString &name, const QString &permission)
{
    return QStringLiteral("当前用户：") + name + QStringLiteral("  ") + permission;
}

void TakeOverAccount(const Account &account)
{
    ClientState &state = Client();
    state.currentUser = account.name;
    state.currentPermission = account.permission;
    // Each callback is called only when it has been set.
    if (state.applyPermission)
        state.applyPermission();
    if (state.setUserPanel)
        state.setUserPanel(UserPanelText(account.name, account.permission));
}
