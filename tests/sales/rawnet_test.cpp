// The front desk sells only 毛茶 or 净茶: any other kind would lower the stock and be listed in
// the sales records, yet never reach the statistics.

#include "widgets/labelededit.h"
#include "datalayer/teakinds.h"
#include "sales/frontdeskscreen.h"
#include "tests/support/screentest.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

struct KindCase {
    const char *kind;
    bool sold;
};

class FrontDeskKind : public ScreenTest, public ::testing::WithParamInterface<KindCase> {
protected:
    ~FrontDeskKind() override { delete screen.data(); }
    QPointer<FrontDeskScreen> screen;
};

TEST_P(FrontDeskKind, OnlyRawOrNetTeaIsSoldAndTheRefusalComesBeforeAnyQuestion)
{
    const KindCase c = GetParam();
    Run("insert into 库存管理(编号,品种,产地,毛净茶,剩余重量,总重量,销售单价,入库日期) "
        "values('A1','龙井','杭州','净茶',10,10,38,'2026-03-01')");
    screen = g_frontDeskScreen = new FrontDeskScreen();
    screen->show();
    QCoreApplication::processEvents();
    screen->lotNumberEdit->setText("A1");
    screen->lookUpButton->click(); // 查
    screen->weightEdit->setText("2");
    screen->computeTotalButton->click(); // =
    screen->teaKindCombo->setEditText(QString::fromUtf8(c.kind));
    dialogs.Clear();
    screen->sellButton->click(); // 出售

    const QString sold = Scalar("Select count(*) From 销售记录");
    if (c.sold) {
        EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定出售此商品!"}));
        EXPECT_EQ(sold, "1");
        EXPECT_EQ(Scalar("Select 剩余重量 From 库存管理"), "8");
    } else {
        EXPECT_EQ(dialogs.Texts(), QStringList({"毛/净茶只能选择毛茶或净茶!"}));
        EXPECT_EQ(sold, "0");
        EXPECT_EQ(Scalar("Select 剩余重量 From 库存管理"), "10");
        EXPECT_EQ(screen->weightEdit->text(), "2"); // what was typed stays
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrontDeskKind,
                         ::testing::Values(KindCase{"毛茶", true}, KindCase{"净茶", true}, KindCase{"毛", false},
                                           KindCase{"净茶 ", false}, KindCase{"", false}, KindCase{"红茶", false}));

TEST(RawNetKinds, AnyOtherTextIsRefusedWithTheSalesRecordsNotice)
{
    EXPECT_EQ(RawNetProblem("毛茶"), "");
    EXPECT_EQ(RawNetProblem("净茶"), "");
    for (const char *bad : {"毛", "净", " 毛茶", "毛茶'", ""})
        EXPECT_EQ(RawNetProblem(QString::fromUtf8(bad)), "毛/净茶只能选择毛茶或净茶!") << bad;
}

} // namespace
