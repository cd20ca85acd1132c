/*
 * A test fixture that opens a connection on either engine, signs in a user and saves one level
 * named 金卡 (90% discount, one point per yuan, 铁观音 at 380). Its helpers add contacts, make them
 * members, record top-ups, count rows and turn a write's outcome into text. conn and level are
 * shared by every helper, so SetUp must finish before any of them is called.
 */
#pragma once
#include "datalayer/clientstate.h"
#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "datalayer/query.h"
#include "datalayer/transaction.h"
#include "members/memberbook.h"
#include "members/memberledger.h"
#include "tests/support/enginebook.h"

#include <functional>

// A book on either engine with one level and customers to make members of.
class MemberBook : public OnBothEngines {
protected:
    void SetUp() override
    {
        OnBothEngines::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Attach(conn);
        // Exclusive on the file engine; the kill test closes conn so its worker can hold the file
        // alone.
        conn.SetExclusive(!OnServer());
        conn.Open();
        Client().currentUser = QStringLiteral("张三");
        LevelFields gold;
        gold.name = QStringLiteral("金卡");
        gold.discountPercent = 90;
        gold.pointsPerYuan = 1;
        gold.memberPrices.insert(QStringLiteral("铁观音"), 380);
        // SetUp asserts here, so a test never starts when the level failed to save.
        ASSERT_EQ(RunTogether(conn, [&] { level = SaveLevel(conn, -1, gold); }), Together::Done)
            << conn.LastError().toStdString();
    }

    qint64 customer(const QString &name, const QString &mobile)
    {
        conn.Execute(QStringLiteral("insert into 通讯管理(名称,手机,类型) values(") + QuotedStr(name) + u',' +
                     QuotedStr(mobile) + QStringLiteral(",'客户')"));
        // The new contact's id, passed on as the member's customerId.
        return conn.LastInsertId();
    }

    qint64 member(const QString &name, const QString &card, const QString &mobile, bool registered = true)
    {
        MemberFields f;
        f.customerId = customer(name, mobile);
        f.cardCode = card;
        f.levelId = level;
        f.registered = registered;
        qint64 id = -1;
        // EXPECT rather than ASSERT, so the helper can still return a value; after a failed write
        // it returns -1.
        EXPECT_EQ(RunTogether(conn, [&] { id = AddMember(conn, f); }), Together::Done)
            << conn.LastError().toStdString();
        return id;
    }

    // The refusal's text, or "(written)".
    QString refusal(const std::function<void()> &work)
    {
        const Together t = RunTogether(conn, work);
        // The "(failed) " prefix keeps an unexpected failure from matching an expected refusal
        // text.
        if (t == Together::Failed)
            return QStringLiteral("(failed) ") + conn.LastError();
        return t == Together::Refused ? conn.LastError() : QStringLiteral("(written)");
    }

    qint64 rows(const QString &table)
    {
        Query q(&conn, QStringLiteral("count"));
        q.Reopen(QStringLiteral("Select count(*) From ") + table);
        // Row 0, column 0: the single count.
        return qint64(q.Number(0, 0));
    }

    qint64 topUp(qint64 memberId, qint64 principal, qint64 bonus, const QString &method = QStringLiteral("现金"))
    {
        TopUp t;
        t.memberId = memberId;
        t.principalFen = principal;
        t.bonusFen = bonus;
        t.method = method;
        qint64 id = -1;
        EXPECT_EQ(RunTogether(conn, [&] { id = RecordTopUp(conn, t, MemberSettings()); }), Together::Done)
            << conn.LastError().toStdString();
        return id;
    }

    Connection conn{QStringLiteral("members")};
    // Stays -1 until SetUp saves the level.
    qint64 level = -1;
};
