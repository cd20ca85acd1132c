/*
 * Checks that the net tea calculator offers a yield taken from the cleaning records. The fixture
 * stores two cleanings for one supplier and variety, then opens the window. The test picks that
 * pair and expects the averaged yield at the top of the ratio list, selected. It then calculates
 * with that yield and switches to a variety that has no records.
 */
#include "widgets/labelededit.h"
#include "tests/support/screentest.h"
#include "tools/netteacalculatorwindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace {

class CalculatorYield : public ScreenTest {
protected:
    CalculatorYield()
    {
        Run("insert into 通讯管理(名称, 类型) values('甲茶厂', '供应商')");
        Run("insert into 毛茶加工(日期, 供应商, 品种, 毛茶重量, 净茶重量, 出成率) values('2026-05-01', '甲茶厂', '本山', 10, 8, 0.8)");
        Run("insert into 毛茶加工(日期, 供应商, 品种, 毛茶重量, 净茶重量, 出成率) values('2026-05-02', '甲茶厂', '本山', 30, 25, 0.8333)");
        window = g_netTeaCalculatorWindow = new NetTeaCalculatorWindow();
        window->show();
        QCoreApplication::processEvents();
    }
    ~CalculatorYield() override { delete window.data(); }

    QPointer<NetTeaCalculatorWindow> window;
};

TEST_F(CalculatorYield, TheChosenSuppliersVarietyOffersItsAverageYieldFirst)
{
    EXPECT_EQ(window->netRatioCombo->currentText(), "80%"); // nothing chosen: the fixed list
    EXPECT_GE(window->supplierCombo->findText("甲茶厂"), 0);
    window->supplierCombo->setCurrentText("甲茶厂");
    window->varietyCombo->setCurrentText("本山");
    // The average is total net weight over total raw weight, not the mean of the stored yields: (8
    // + 25) / (10 + 30) = 33 / 40 = 82.5%. Averaging 0.8 and 0.8333 would give about 81.7%.
    EXPECT_EQ(window->netRatioCombo->itemText(0), "82.5%"); // 33 kg of net tea from 40 kg of raw
    EXPECT_EQ(window->netRatioCombo->currentIndex(), 0);
    EXPECT_EQ(window->averageYieldLabel->text(), "平均出成率 82.5%（2次加工）");
    window->totalWeightEdit->setText("100");
    window->rawPriceEdit->setText("165");
    window->calculateButton->click();
    // With 82.5%, 100 kg gives 82.5 kg of net tea, and the net price is 165 / 0.825 = 200.
    EXPECT_EQ(window->netWeightEdit->text(), "82.5");
    EXPECT_EQ(window->netPriceEdit->text(), "200");
    // Another variety has no cleanings: its average leaves the list.
    window->varietyCombo->setCurrentText("铁观音");
    EXPECT_EQ(window->netRatioCombo->itemText(0), "100%");
    EXPECT_EQ(window->averageYieldLabel->text(), "尚无加工记录");
}

} // namespace
