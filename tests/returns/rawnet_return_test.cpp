// A return keeps the kind of tea of its lot: a typed other kind is refused before the question.

#include "widgets/dbgrid.h"
#include "widgets/labelededit.h"
#include "returns/returnsscreen.h"
#include "tests/support/screentest.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The screen is held by a QPointer, so the destructor deletes it only if it still exists; data()
// is null after it has been destroyed.
class ReturnKind : public ScreenTest {
protected:
    ~ReturnKind() override { delete screen.data(); }
    QPointer<ReturnsScreen> screen;
};

TEST_F(ReturnKind, AKindOtherThanRawOrNetTeaIsRefusedBeforeTheQuestion)
{
    // One 毛茶 lot, R1, with 12 kg left.
    Run("insert into 库存管理(编号,品种,供应商,毛净茶,毛茶价,剩余重量,总重量,入库日期) "
        "values('R1','龙井','甲茶厂','毛茶',20,12,12,'2026-03-01')");
    screen = g_returnsScreen = new ReturnsScreen();
    screen->show();
    QCoreApplication::processEvents();
    ClickRow(screen->lotsGrid, 0);
    screen->returnWeightEdit->setText("2");
    screen->computeAmountButton->click(); // =
    screen->handlerEdit->setText("张三");
    for (const char *kind : {"毛", "净茶 ", ""}) {
        // The dialogs are cleared each round, so every check sees only the dialogs of that one
        // click.
        dialogs.Clear();
        // Each typed kind is refused with the same message: a part of the name, the name with a
        // trailing space, and nothing.
        screen->teaKindCombo->setEditText(QString::fromUtf8(kind));
        screen->returnButton->click(); // 退货
        EXPECT_EQ(dialogs.Texts(), QStringList({"毛/净茶只能选择毛茶或净茶!"})) << kind;
    }
    EXPECT_EQ(Scalar("Select count(*) From 退货管理"), "0");
    EXPECT_EQ(Scalar("Select 剩余重量 From 库存管理"), "12");

    dialogs.Clear();
    // The exact kind passes, the confirmation is asked, one return is written and the lot drops
    // from 12 to 10.
    screen->teaKindCombo->setEditText("毛茶");
    screen->returnButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定退回此商品!"}));
    EXPECT_EQ(Scalar("Select count(*) From 退货管理"), "1");
    EXPECT_EQ(Scalar("Select 剩余重量 From 库存管理"), "10");
}

} // namespace
