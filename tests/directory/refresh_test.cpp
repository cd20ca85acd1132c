/*
 * Tests the dealer refresh, which brings cards from a configured server into the local TeaGG
 * table. PlanRefresh compares the local cards with the server's list and yields replacements and
 * prunes. ApplyRefresh writes them and reports how far it got. The screen runs the refresh through
 * a download worker when it opens and shows the outcome in refreshStatusLabel. The Refresh fixture
 * adds helpers that snapshot the local table, write the source into config.ini and build
 * PostgreSQL statements in the local layout, and RefreshFromServer adds a running PostgreSQL
 * server that each test fills before it opens the screen.
 */
#include "widgets/dbgrid.h"
#include "datalayer/inifile.h"
#include "datalayer/settings.h"
#include "directory/dealercards.h"
#include "directory/dealerrefresh.h"
#include "tests/directory/directoryfixture.h"
#include "tests/support/postgresserver.h"

#include <QLabel>
#include <QTableWidget>

namespace {

// Builds a server card with fourteen values in local column order: index 0 is the company, 11 the
// slot and 12 the update time. The other values stay empty and the logo is empty, so only the
// fields that planning compares are set.
RemoteCard remote(const QString &slot, const QString &updated, const QString &company = "甲")
{
    QStringList values;
    for (int i = 0; i < 14; ++i)
        values << QString();
    values[0] = company;
    values[11] = slot;
    values[12] = updated;
    return RemoteCard{values, {}};
}

// Reduces a plan to comparable text. A replacement becomes its slot, then '+' when it has no old
// local rows or '~' when it has, then the count of those rows. A pruned card becomes its slot
// followed by '-'. For example, slot 5 held by two local rows gives "5~2", and a local card with
// an empty slot gives "-".
QStringList plannedSlots(const RefreshPlan &plan)
{
    QStringList slotsOut;
    for (const CardReplacement &r : plan.replace)
        slotsOut << r.card.Slot() + (r.oldIds.isEmpty() ? "+" : "~") + QString::number(r.oldIds.size());
    for (const LocalCard &c : plan.prune)
        slotsOut << c.slot + "-";
    return slotsOut;
}

TEST(RefreshPlan, NewChangedUnchangedRemovedAndDoubledSlots)
{
    // The local slots are 1, 2, 3, 5 twice and one empty slot, all at time t1. Slot 1 keeps its
    // time, so it is left out. Slots 4 and 7 are new, slot 5 replaces both of its rows, and slots
    // 3 and the empty one are not on the server, so they are pruned.
    const QList<LocalCard> local = {{1, "1", "t1"}, {2, "2", "t1"}, {3, "3", "t1"}, {4, "5", "t1"}, {5, "5", "t1"}, {6, "", "t1"}};
    const QList<RemoteCard> server = {remote("1", "t1"),        // the same time: left alone
                                      remote("2", "t2"),        // changed
                                      remote("4", "t1"),        // new
                                      remote("5", "t1"),        // held twice locally: replaced as a whole
                                      remote("7", "t1", "先"),  // listed twice: the last one counts
                                      remote("7", "t2", "后")};
    const RefreshPlan plan = PlanRefresh(local, server);
    EXPECT_EQ(plannedSlots(plan), QStringList({"2~1", "4+0", "5~2", "7+0", "3-", "-"}));
    // The fourth replacement is slot 7, and its values come from the later of its two server rows.
    EXPECT_EQ(plan.replace.at(3).card.values.first(), "后");
    // An empty server list gives no replacements and prunes all six local cards.
    EXPECT_TRUE(PlanRefresh(local, {}).replace.isEmpty());
    EXPECT_EQ(PlanRefresh(local, {}).prune.size(), local.size());
}

class Refresh : public DirectoryTest {
protected:
    // The local table as text: key, company, slot, time and logo of every card.
    static QString localCards()
    {
        // A snapshot for comparing the table before and after a refresh. hex(logoimg) puts the
        // logo bytes into the text, so a changed logo also changes the snapshot.
        return Scalar("select group_concat(ID||'|'||coalesce(公司名称,'')||'|'||coalesce(栏位,'')||'|'||"
                      "coalesce(更新时间,'')||'|'||coalesce(hex(logoimg),''), ';') from TeaGG order by ID");
    }

    void configure(const QString &source)
    {
        // The screen reads its source from this key in the program folder's config.ini. When the
        // key is missing, nothing is refreshed, as the first test checks.
        IniFile ini(folder.Path("config.ini"));
        ASSERT_TRUE(ini.WriteString(ConfigKey::DealerSection, ConfigKey::DealerSource, source));
    }

    // The remote table with the local layout: key, eleven texts, logo, slot, time, number.
    static QString remoteTable(const QString &name)
    {
        return "create table " + name +
               " (\"ID\" serial primary key, \"公司名称\" text, \"联系人\" text, \"商农\" text, \"电话\" text, \"传真\" text,"
               " \"手机\" text, \"在线QQ\" text, \"Email\" text, \"网站\" text, \"地址\" text, \"简介\" text, logoimg bytea,"
               " \"栏位\" text, \"更新时间\" timestamp, \"编号\" text);\n";
    }
    // A value of the local card of a slot.
    static QString cardValue(const QString &slot, const QString &expression)
    {
        return Scalar("select " + expression + " from TeaGG where 栏位 = " + QuotedStr(slot));
    }
    // Quotes a PostgreSQL literal by doubling its single quotes, so "乙茶行's 新店" becomes '乙茶行''s
    // 新店'.
    static QString pgText(const QString &text) { return "'" + QString(text).replace("'", "''") + "'"; }
    static QString remoteInsert(const QString &table, const QString &slot, const QString &company, const QString &updated,
                                const QByteArray &logo)
    {
        // The fax column is always NULL, and the logo goes in as hex through decode(), or as NULL
        // when it is empty. A later test expects the NULL fax to arrive locally as an empty
        // string.
        return "insert into " + table +
               " (\"公司名称\",\"联系人\",\"商农\",\"电话\",\"传真\",\"手机\",\"在线QQ\",\"Email\",\"网站\",\"地址\",\"简介\","
               "logoimg,\"栏位\",\"更新时间\",\"编号\") values (" +
               QStringList{pgText(company), pgText("远程联系人" + slot), pgText("农"), pgText("0595-" + slot), "NULL",
                           pgText("138" + slot), pgText("2000" + slot), pgText("r" + slot + "@example.com"),
                           pgText("www.r" + slot + ".com"), pgText("感德" + slot), pgText("远程简介 " + company),
                           logo.isEmpty() ? QString("NULL") : "decode('" + QString::fromLatin1(logo.toHex()) + "','hex')",
                           pgText(slot), pgText(updated), pgText("R" + slot)}
                   .join(',') +
               ");\n";
    }

    bool refreshed()
    {
        // Uses the same condition as WaitForWall but allows 60 seconds, which leaves room for the
        // remote read.
        return QTest::qWaitFor([this] { return screen && screen->WallReady() && !screen->Refreshing(); }, 60000);
    }
};

TEST_F(Refresh, WithoutASourceNothingIsRefreshed)
{
    AddCard("1", "甲");
    const QString before = localCards();
    Open();
    ASSERT_TRUE(refreshed());
    // With no source configured, the status label stays hidden and the table text does not change.
    EXPECT_FALSE(screen->refreshStatusLabel->isVisible());
    EXPECT_EQ(localCards(), before);
}

TEST_F(Refresh, ARefusedWriteLeavesThatCardAsItWas)
{
    AddCard("1", "甲", MakeLogo(SlotColour(1)), "t1");
    AddCard("2", "乙", MakeLogo(SlotColour(2)), "t1");
    AddCard("3", "丙", {}, "t1");
    // The engine refuses one new card, as a full disk or a broken file would.
    conn().ExecuteNative("CREATE TRIGGER refuse BEFORE INSERT ON TeaGG WHEN NEW.公司名称 = '坏' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    RemoteCard good = remote("1", "t2", "甲二");
    good.logo = MakeLogo(SlotColour(11), QSize(80, 40));
    const QList<RemoteCard> server = {good, remote("2", "t2", "坏"), remote("3", "t2", "丙二")};
    // Plans against the real local rows and applies the plan directly, without the screen. Card 1
    // succeeds and card 2 hits the trigger. The run stops there, so out.changed is 1, only tile 1
    // is reported, and card 3 is not touched.
    const RefreshOutcome out = ApplyRefresh(PlanRefresh(ReadLocalCards(conn()), server), conn());
    EXPECT_EQ(out.error, "refused");
    EXPECT_EQ(out.changed, 1);
    EXPECT_EQ(out.tiles, QList<int>({1}));
    EXPECT_EQ(cardValue("1", "公司名称"), "甲二");
    // A count of 1 shows that the old row of slot 1 was replaced rather than kept beside the new
    // one.
    EXPECT_EQ(cardValue("1", "count(*)"), "1");
    // The refused card is still there, with its logo; the one after it waits for the next refresh.
    EXPECT_EQ(cardValue("2", "公司名称"), "乙");
    EXPECT_EQ(cardValue("2", "length(logoimg) > 0"), "1");
    EXPECT_EQ(cardValue("2", "更新时间"), "t1");
    EXPECT_EQ(cardValue("3", "公司名称"), "丙");
    Query logo(&conn(), "logo");
    logo.SetSQL("select logoimg from TeaGG where 栏位 = '1'");
    logo.Open();
    // Pixel (40,10) of the 80x40 logo lies above the white band, which starts at row 30 (40*3/4),
    // so it shows the logo's colour.
    EXPECT_TRUE(CloseColour(DecodeJpeg(logo.ReadBlob("logoimg")).pixelColor(40, 10), SlotColour(11)));
}

TEST_F(Refresh, AnUnreachableSourceLeavesTheCardsAndSaysSo)
{
    AddCard("1", "甲", MakeLogo(SlotColour(1)));
    AddCard("2", "乙");
    const QString before = localCards();
    // The source points at a free local port, so the read fails. The screen must still show the
    // local cards: tile 1 is clickable, the grid has two rows, and the failure appears only in the
    // status label, never in a dialog.
    configure(QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=postgres;Uid=postgres;")
                  .arg(PostgresServer::FreePort()));
    Open();
    ASSERT_TRUE(refreshed());
    EXPECT_TRUE(screen->refreshStatusLabel->isVisible());
    EXPECT_TRUE(screen->refreshStatusLabel->text().startsWith("未能从服务器更新经销商信息，显示的是本机保存的信息："))
        << screen->refreshStatusLabel->text().toStdString();
    EXPECT_EQ(localCards(), before);
    EXPECT_TRUE(screen->Tile(1)->Clickable());
    EXPECT_EQ(screen->dealerGrid->model()->rowCount(), 2);
    EXPECT_TRUE(dialogs.Requests().empty());
}

class RefreshFromServer : public Refresh {
protected:
    // A server that failed to start fails each test of this fixture at setup, rather than showing
    // up as a refresh error.
    void SetUp() override { ASSERT_TRUE(server.Error().isEmpty()) << server.Error().toStdString(); }
    PostgresServer server;
};

TEST_F(RefreshFromServer, NewChangedAndRemovedCardsArrive)
{
    // The local slots are 1, 2, 3 and x. The server holds slot 1 with the same time, slot 2 newer,
    // and new slots 4 and 5. That gives two new cards, one changed card (2) and two removed cards
    // (3 and x).
    const qint64 kept = AddCard("1", "甲茶行", MakeLogo(SlotColour(1)), "2026-01-01 08:00:00");
    AddCard("2", "乙茶行", MakeLogo(SlotColour(2)), "2026-01-01 08:00:00");
    AddCard("3", "丙茶行", MakeLogo(SlotColour(3)), "2026-01-01 08:00:00");
    AddCard("x", "没有栏位的茶行", {}, "2026-01-01 08:00:00");
    QString sql = remoteTable("TeaGG");
    // The same time: the card is left alone, even where the server's text differs.
    sql += remoteInsert("TeaGG", "1", "甲茶行（服务器）", "2026-01-01 08:00:00", MakeLogo(SlotColour(21)));
    sql += remoteInsert("TeaGG", "2", "乙茶行's 新店", "2026-02-01 09:30:00", MakeLogo(SlotColour(22)));
    sql += remoteInsert("TeaGG", "4", "丁茶行", "2026-02-02 10:00:00", MakeLogo(SlotColour(24)));
    // Slot 5's logo is not a JPEG. The card still arrives, but with logoimg NULL and a clickable
    // tile that has no picture.
    sql += remoteInsert("TeaGG", "5", "戊茶行", "2026-02-03 11:00:00", "not a picture");
    ASSERT_TRUE(server.Run(sql)) << server.Error().toStdString();
    configure(server.ConnectionString());

    Open(610);
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(screen->refreshStatusLabel->text(), "经销商信息已更新：新增 2 条，更改 1 条，删除 2 条。");
    EXPECT_TRUE(dialogs.Requests().empty()) << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(Scalar("select group_concat(栏位, ',') from (select 栏位 from TeaGG order by 栏位)"), "1,2,4,5");
    // Slot 1 keeps its ID and its local text, because its time matches the server's.
    EXPECT_EQ(cardValue("1", "ID"), QString::number(kept));
    EXPECT_EQ(cardValue("1", "公司名称"), "甲茶行");
    EXPECT_EQ(cardValue("2", "公司名称"), "乙茶行's 新店");
    EXPECT_EQ(cardValue("2", "更新时间"), "2026-02-01 09:30:00");
    EXPECT_EQ(cardValue("2", "传真"), "");
    EXPECT_EQ(cardValue("4", "编号||'/'||简介||'/'||地址"), "R4/远程简介 丁茶行/感德4");
    EXPECT_EQ(cardValue("5", "logoimg is null"), "1");

    // The tiles and the list follow.
    ASSERT_TRUE(QTest::qWaitFor([this] { return CloseColour(TileColour(screen->Tile(4)), SlotColour(24)); }, 20000));
    EXPECT_TRUE(screen->Tile(4)->Clickable());
    EXPECT_TRUE(CloseColour(TileColour(screen->Tile(2)), SlotColour(22)));
    EXPECT_TRUE(CloseColour(TileColour(screen->Tile(1)), SlotColour(1)));
    // Slot 3 was pruned, so its tile is not clickable and shows the empty-tile picture that the
    // fixture wrote to img/vt_gg.jpg.
    EXPECT_FALSE(screen->Tile(3)->Clickable());
    EXPECT_TRUE(CloseColour(TileColour(screen->Tile(3)), EmptyColour()));
    EXPECT_TRUE(screen->Tile(5)->Clickable());
    EXPECT_TRUE(screen->Tile(5)->pixmap().isNull());
    QStringList listed = Listed(screen->dealerGrid, "公司名称");
    listed.sort();
    EXPECT_EQ(listed, QStringList({"丁茶行", "乙茶行's 新店", "戊茶行", "甲茶行"}));
    // Pressing a tile opens the card window with that card's values: the company in the first row,
    // then the contact.
    QTest::mousePress(screen->Tile(4), Qt::LeftButton);
    ASSERT_TRUE(g_dealerCardWindow->isVisible());
    EXPECT_EQ(g_dealerCardWindow->cardTable->item(0, 1)->text(), "丁茶行");
    EXPECT_EQ(g_dealerCardWindow->cardTable->item(1, 1)->text(), "远程联系人4");

    // Nothing new on the server: the next opening changes nothing.
    const QString after = localCards();
    // Reopening runs a second refresh against the same server. Every time now matches, so the
    // screen reports that the data is up to date and writes nothing.
    delete screen.data();
    Open(610);
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(screen->refreshStatusLabel->text(), "经销商信息已是最新。");
    EXPECT_EQ(localCards(), after);
}

TEST_F(RefreshFromServer, AReadThatFailsHalfWayLeavesTheCards)
{
    AddCard("1", "甲", MakeLogo(SlotColour(1)), "2026-01-01 08:00:00");
    AddCard("9", "己", {}, "2026-01-01 08:00:00");
    const QString before = localCards();
    // The third row cannot be computed; the driver hands the rows over one at a time, so the
    // first two are read before the server fails.
    QString sql = remoteTable("dealer_rows");
    for (int n = 1; n <= 5; ++n)
        sql += remoteInsert("dealer_rows", QString::number(n), "远程" + QString::number(n), "2026-03-01 08:00:00",
                            MakeLogo(SlotColour(n + 10), QSize(64, 32)));
    // Row 3's slot is computed as ID/0, so PostgreSQL fails only when it reaches that row.
    sql += "create view TeaGG as select \"ID\",\"公司名称\",\"联系人\",\"商农\",\"电话\",\"传真\",\"手机\",\"在线QQ\","
           "\"Email\",\"网站\",\"地址\",\"简介\",logoimg,"
           "case when \"ID\" = 3 then (\"ID\" / 0)::text else \"栏位\" end as \"栏位\",\"更新时间\",\"编号\" "
           "from dealer_rows order by \"ID\";\n";
    ASSERT_TRUE(server.Run(sql)) << server.Error().toStdString();
    // These connection options make the driver fetch one row at a time. The local table must still
    // be unchanged after the partial read, and the status must carry the server's message.
    configure(server.ConnectionString("UseDeclareFetch=1;Fetch=1;"));

    Open();
    ASSERT_TRUE(refreshed());
    EXPECT_TRUE(screen->refreshStatusLabel->text().startsWith("未能从服务器更新经销商信息，显示的是本机保存的信息："));
    EXPECT_TRUE(screen->refreshStatusLabel->text().contains("division by zero")) << screen->refreshStatusLabel->text().toStdString();
    EXPECT_EQ(localCards(), before);
    // Slot 2 was read before the failure but not stored, so its tile stays empty.
    EXPECT_FALSE(screen->Tile(2)->Clickable());
    EXPECT_TRUE(dialogs.Requests().empty());
}

TEST_F(RefreshFromServer, ClosingDuringTheRemoteReadCancelsIt)
{
    AddCard("1", "甲", {}, "2026-01-01 08:00:00");
    const QString before = localCards();
    QString sql = remoteTable("dealer_rows");
    sql += remoteInsert("dealer_rows", "1", "远程", "2026-03-01 08:00:00", {});
    // Each row of the view waits 600 seconds, so the read stays active until it is cancelled.
    sql += "create view TeaGG as select * from dealer_rows where pg_sleep(600) is not null;\n";
    ASSERT_TRUE(server.Run(sql)) << server.Error().toStdString();
    configure(server.ConnectionString());

    Open();
    // True while the server shows exactly one active statement whose text begins with the select
    // from TeaGG.
    const auto reading = [this] {
        QString out;
        server.Run("select count(*) from pg_stat_activity where state = 'active' and query like 'select * from TeaGG%';", &out);
        return out.trimmed() == "1";
    };
    ASSERT_TRUE(QTest::qWaitFor(reading, 30000)) << server.Log().toStdString();
    ASSERT_TRUE(screen->Refreshing());
    // Kept in a QPointer, so the test can see the worker delete itself after the cancel.
    const QPointer<DealerDownloadThread> worker = screen->findChild<DealerDownloadThread *>();
    screen->close();
    // Closing ends the refresh state at once, before the server has stopped the statement.
    EXPECT_FALSE(screen->Refreshing());
    // The server was told to stop the statement, not left to run it out; the worker, not
    // waited for, ends on its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.Log().contains("canceling statement due to user request"); }, 20000))
        << server.Log().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reading(); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return worker.isNull(); }, 20000));
    EXPECT_EQ(localCards(), before);
}

} // namespace
