// A blend is stored only as 毛茶 or 净茶: its sales would otherwise miss the statistics.

#include "tests/inventory/inventoryfixture.h"

namespace {

// Uses the InventoryTest fixture's lot, open, addPortion, dialogs and scalar helpers.
class BlendKind : public InventoryTest {};

// The kind is checked when 添加 is clicked, before the confirmation question. A partial entry such
// as 净 shows only its message and stores no 配茶 row, while 净茶 reaches the question and is stored as
// typed.
TEST_F(BlendKind, AKindOtherThanRawOrNetTeaIsRefusedBeforeTheQuestion)
{
    LotRow a;
    a.number = "A";
    lot(a);
    open();
    screen->screenTabs->setCurrentWidget(screen->blendPage);
    QCoreApplication::processEvents();
    addPortion("A", "2");
    screen->blendNumberEdit->setText("BL-1");
    screen->blendSalePriceEdit->setText("120");
    // Cleared so that the expected list holds only this click's messages.
    dialogs.Clear();
    screen->blendTeaKindCombo->setEditText("净");
    screen->addBlendButton->click(); // 添加
    EXPECT_EQ(dialogs.Texts(), QStringList({"毛/净茶只能选择毛茶或净茶!"}));
    EXPECT_EQ(scalar("Select count(*) From 库存管理 where 配茶 = 1"), "0");

    dialogs.Clear();
    screen->blendTeaKindCombo->setEditText("净茶");
    screen->addBlendButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定添加此商品!"}));
    EXPECT_EQ(scalar("Select 毛净茶 From 库存管理 where 配茶 = 1"), "净茶");
}

} // namespace
