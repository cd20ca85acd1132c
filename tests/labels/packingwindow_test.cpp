/*
 * Drives the packing window through its widgets as a clerk would, against one tea lot inserted for
 * each test. Label settings are written to config.ini, and labels go to a loopback printer peer
 * whose received TSPL bitmaps are read back as barcodes. The fixture's constructor stores and
 * journals the lot and writes the label settings before any test body runs. open() must come
 * before any widget is touched. TearDown, which gtest runs before the destructor, checks that the
 * stock journal balances; the destructor then waits for pending sends, drains events, deletes the
 * window and resets the shared scale.
 */
#include "datalayer/inifile.h"
#include "datalayer/programfolder.h"
#include "inventory/inventoryscreen.h"
#include "labels/labeloptions.h"
#include "labels/labelsend.h"
#include "labels/labelsettings.h"
#include "labels/packingwindow.h"
#include "scale/scalereader.h"
#include "tests/printing/printerpeer.h"
#include "tests/support/barcodes.h"
#include "tests/support/scalerig.h"
#include "tests/support/screentest.h"
#include "tests/support/stockcheck.h"
#include "widgets/dbgrid.h"
#include "widgets/labelededit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// 分装标签 on a lot of 1 kg at 400 a kg, its labels going to a label printer on loopback.
class Packing : public ScreenTest {
protected:
    // Stores one lot with 1 kg remaining out of 1 kg, priced 400 a kg, then writes the label
    // settings. The printer member is built before this body runs, so its port is already known
    // when it is written.
    Packing()
    {
        Run("insert into 库存管理(编号,品种,产地,毛净茶,剩余重量,总重量,销售单价,入库日期) "
            "values('L0001','铁观音','安溪','净茶',1,1,400,'2026-03-01')");
        // The lot's ID is read back here and used by every later query and by the Lot() checks.
        lotId = NewestLot();
        // Records the stored lot in the stock journal, which TearDown later checks for balance.
        JournalStoredLots(conn());
        set(LabelKey::Mode, QStringLiteral("标签打印机"));
        set(LabelKey::Host, QStringLiteral("127.0.0.1"));
        set(LabelKey::Port, QString::number(printer.Port()));
        set(LabelKey::JinLiang, QStringLiteral("1"));
    }
    // Pending sends are awaited before the window is deleted, so none finishes against a deleted
    // window. The QPointer may already be null when the window went with the inventory screen;
    // deleting null does nothing. The scale is reset last so a rig's port does not carry into the
    // next test.
    ~Packing() override
    {
        WaitForReceiptSends();
        QCoreApplication::processEvents();
        delete window.data();
        SharedScale().Configure(ScaleSettings{});
    }
    // Runs after the test body and before the destructor, while the window still exists.
    void TearDown() override { ExpectStockJournalBalanced(conn()); }

    // Each call opens the ini file afresh and writes one key in the label section. A failing
    // ASSERT here returns only from this helper, though the test is still marked failed.
    void set(const QString &key, const QString &value)
    {
        IniFile ini(DataPath(QStringLiteral("config.ini")));
        ASSERT_TRUE(ini.WriteString(LabelKey::Section, key, value));
    }
    void open()
    {
        // Kept both in the fixture's QPointer, which clears itself if the window is destroyed
        // elsewhere, and in the global that other screens use.
        window = g_packingWindow = new PackingWindow();
        window->show();
        // The window must be active for key clicks and focus checks to reach its fields.
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // Types into a field as a person or a scanner does, Enter last.
    static void type(LabeledEdit *field, const QString &text)
    {
        field->Edit()->setFocus();
        // Selecting everything first makes the typed text replace what the field held, not add to
        // it.
        field->Edit()->selectAll();
        QTest::keyClicks(field->Edit(), text);
        QTest::keyClick(field->Edit(), Qt::Key_Return);
    }
    // The codes on the labels the printer received so far, each label read on its own (zbar
    // tells one code once in an image, however many labels carry it).
    QStringList printed(int labels)
    {
        // The printer's received bytes build up over the whole test, so the count is the total
        // since the test started. After two bags, a reprint is waited for as printed(3).
        EXPECT_TRUE(QTest::qWaitFor([&] { return TsplBitmapImages(printer.Received()).size() == size_t(labels); }, 8000));
        WaitForReceiptSends();
        BarcodeReader reader;
        int n = 0;
        for (const QImage &label : TsplBitmapImages(printer.Received())) {
            // Numbering restarts at 1 on each call, so a later call overwrites the files of an
            // earlier one in the temporary folder.
            const QString path = dir.filePath(QStringLiteral("printed%1.pbm").arg(++n));
            label.save(path);
            reader.Read(path);
        }
        return reader.Codes();
    }

    PrinterPeer printer{PrinterPeer::Behaviour::Answers, kTsplStatusQuery, '\0'};
    QTemporaryDir dir;
    QPointer<PackingWindow> window;
    // Stays -1 until the constructor reads the new lot; Lot() also reports -1 when no lot is
    // loaded.
    qint64 lotId = -1;
};

// Scanning the lot number fills variety and price and moves focus to the net weight. 0.25 kg at
// 400 a kg gives the amount 100.00. Each Enter on the net weight prints and records one bag.
TEST_F(Packing, AScannedLotAndOneKeyPrintAndCountTheBag)
{
    open();
    type(window->lotNumberEdit, QStringLiteral("L0001"));
    EXPECT_EQ(window->Lot(), lotId);
    EXPECT_EQ(window->varietyEdit->text(), QStringLiteral("铁观音"));
    EXPECT_EQ(window->priceEdit->text(), QStringLiteral("400.00"));
    EXPECT_TRUE(window->netWeightEdit->Edit()->hasFocus());
    type(window->shelfLifeEdit, QStringLiteral("18"));
    type(window->netWeightEdit, QStringLiteral("0.25"));
    EXPECT_EQ(window->amountEdit->text(), QStringLiteral("100.00"));
    // the next bag of the same weight is one more Enter
    QTest::keyClick(window->netWeightEdit->Edit(), Qt::Key_Return);
    EXPECT_TRUE(dialogs.Requests().empty()) << dialogs.Texts().join('\n').toStdString();
    // Both labels carry the same code because the lot and the weight are the same.
    EXPECT_EQ(printed(2), QStringList({"2000001002506", "2000001002506"}));
    EXPECT_EQ(Scalar("Select count(*) From 分装标签 where 库存ID = " + QString::number(lotId)), "2");
    EXPECT_EQ(window->packedLabel->text(), QStringLiteral("已分装未售：2 袋，共 0.5 Kg"));
    // Packing leaves the lot's remaining weight at 1; the bags are only counted as packed and
    // unsold in the line above.
    EXPECT_EQ(Scalar("Select 剩余重量 From 库存管理 where ID = " + QString::number(lotId)), "1");
    // The shelf life typed for this bag is stored on the variety row, not only on the label.
    EXPECT_EQ(Scalar("Select 保质期 From 品种管理 where 品种 = '铁观音'"), "18"); // kept for the variety
    const LabelContent last = *window->LastLabel();
    EXPECT_EQ(last.shelfLifeMonths, 18);
    EXPECT_TRUE(last.jinLiang);
    // 10000 is the 100.00 amount counted in hundredths; jinLiang is true because the constructor
    // set it to "1".
    EXPECT_EQ(last.fen, 10000);

    // 重印 sends the last label again and counts nothing more.
    window->reprintButton->click();
    // The total of three includes the two earlier bags; the count of 2 rows below shows that a
    // reprint adds none.
    EXPECT_EQ(printed(3).size(), 3);
    EXPECT_EQ(Scalar("Select count(*) From 分装标签"), "2");
}

TEST_F(Packing, BadInputIsToldAndWritesNothing)
{
    // Printing before any lot is loaded only asks for a row; Offer then loads the lot directly,
    // without a scan.
    open();
    window->printButton->click();
    EXPECT_EQ(dialogs.Texts().value(0), Dialogs::kChooseRow);
    window->Offer(lotId);
    struct Case {
        QString net, shelfLife, notice;
    };
    // Covers zero and non-numeric weights, a shelf life outside 0 to 240 months, and 1.001 kg,
    // just over the lot's 1 kg remaining with no bags packed yet. Dialogs are cleared each time so
    // only that case's notice is compared.
    const Case cases[] = {
        {QStringLiteral("0"), QString(), QStringLiteral("请输入正确的净重!")},
        {QStringLiteral("abc"), QString(), QStringLiteral("请输入正确的净重!")},
        {QStringLiteral("0.25"), QStringLiteral("999"), QStringLiteral("请输入正确的保质期（月，0 到 240）!")},
        {QStringLiteral("1.001"), QString(), QStringLiteral("此批茶叶剩余 1 Kg，其中已分装未售 0 袋共 0 Kg，不够再分装这一袋!")},
    };
    for (const Case &c : cases) {
        dialogs.Clear();
        window->netWeightEdit->setText(c.net);
        window->shelfLifeEdit->setText(c.shelfLife);
        window->printButton->click();
        EXPECT_EQ(dialogs.Texts(), QStringList{c.notice}) << c.net.toStdString();
    }
    set(LabelKey::Mode, QStringLiteral("关闭"));
    dialogs.Clear();
    window->netWeightEdit->setText(QStringLiteral("0.25"));
    window->printButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("标签打印未开启，请在“系统选项”的“标签”页选择打印方式!")});
    // An unknown number shows a notice and unloads the lot that Offer had loaded, so Lot() is back
    // to -1.
    type(window->lotNumberEdit, QStringLiteral("X9"));
    EXPECT_EQ(dialogs.Texts().last(), QStringLiteral("没有编号为“X9”的茶叶，请确认编号是否正确!"));
    EXPECT_EQ(window->Lot(), -1);
    // None of the refusals wrote a bag row or sent a byte to the printer.
    EXPECT_EQ(Scalar("Select count(*) From 分装标签"), "0");
    EXPECT_TRUE(printer.Received().isEmpty());
}

TEST_F(Packing, TheScaleWeighsTheBagLessItsTare)
{
    // The rig stands in for the serial scale in continuous mode; its port is written in a block of
    // its own, so that IniFile is gone before the window opens.
    ScaleRig rig(QStringLiteral("continuous"));
    ASSERT_TRUE(rig.Start());
    {
        IniFile ini(DataPath(QStringLiteral("config.ini")));
        ScaleSettings s;
        s.port = rig.Port();
        ASSERT_TRUE(WriteScaleSettings(ini, s));
    }
    open();
    window->Offer(lotId);
    // A tare of 8 is taken away from the pan: 0.258 kg less 0.008 kg is 0.250, shown as "0.25".
    type(window->tareEdit, QStringLiteral("8"));
    rig.Weigh(0.258, QStringLiteral("moving"));
    ASSERT_TRUE(WaitFor([&] { return window->Label_scale->text() == QStringLiteral("未稳定 0.258 kg"); }));
    // F2 takes the scale reading into the net weight, but only when it is stable; a moving reading
    // is refused and leaves the field empty.
    QTest::keyClick(window, Qt::Key_F2);
    EXPECT_EQ(dialogs.Texts(), QStringList({QStringLiteral("电子秤读数未稳定，请稍候再称!")}));
    EXPECT_TRUE(window->netWeightEdit->text().isEmpty());
    rig.Weigh(0.258, QStringLiteral("stable"));
    ASSERT_TRUE(WaitFor([&] { return window->Label_scale->text() == QStringLiteral("0.258 kg"); }));
    QTest::keyClick(window, Qt::Key_F2);
    EXPECT_EQ(window->netWeightEdit->text(), QStringLiteral("0.25"));
    QTest::keyClick(window->netWeightEdit->Edit(), Qt::Key_Return);
    EXPECT_EQ(printed(1), QStringList({"2000001002506"}));
    // an empty bag on the pan is no bag of tea
    dialogs.Clear();
    // 0.008 kg equals the tare, which leaves nothing above the bag, so F2 refuses with a notice.
    rig.Weigh(0.008, QStringLiteral("stable"));
    ASSERT_TRUE(WaitFor([&] { return window->Label_scale->text() == QStringLiteral("0.008 kg"); }));
    QTest::keyClick(window, Qt::Key_F2);
    EXPECT_EQ(dialogs.Texts(), QStringList({QStringLiteral("电子秤上的重量不超过袋重，请放上茶叶后再称重!")}));
}

TEST_F(Packing, InventoryOpensItOnTheLoadedLot)
{
    // The inventory screen's pack button creates the packing window through the global, so the
    // fixture's pointer is taken from there.
    auto *inventory = g_inventoryScreen = new InventoryScreen();
    inventory->show();
    QCoreApplication::processEvents();
    inventory->packButton->click();
    ASSERT_TRUE(g_packingWindow);
    window = g_packingWindow;
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Lot(), -1); // no lot loaded there: the window's own list
    // Clicking the first row of the window's own lot grid loads the only lot.
    ClickRow(window->lotsGrid, 0);
    EXPECT_EQ(window->Lot(), lotId);
    delete inventory;
    // The QPointer reading null shows the window was destroyed with the inventory screen.
    EXPECT_FALSE(window); // goes with the inventory, as the cleaning does
}

TEST_F(Packing, ThePriceListIsWrittenWhereTheClerkSays)
{
    open();
    const QString path = dir.filePath(QStringLiteral("价目表.csv"));
    // The save dialog is answered in advance with this path, so clicking the button writes there
    // without a person choosing.
    dialogs.SaveAs(path, 1);
    window->priceListButton->click();
    QFile csv(path);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Compared byte for byte: a header row and one row for the lot, each ended by CR LF.
    EXPECT_EQ(csv.readAll(), QByteArray("\xbb\xf5\xba\xc5,\xb1\xe0\xba\xc5,\xc6\xb7\xd6\xd6,\xb5\xa5\xbc\xdb(\xd4\xaa/\xc7\xa7\xbf\xcb)\r\n"
                                        "1,L0001,\xcc\xfa\xb9\xdb\xd2\xf4,400.00\r\n")); // GBK, as the scales' software reads it
    EXPECT_EQ(dialogs.Texts().last(), QStringLiteral("价目表已导出: ") + path);
}

// The options page 标签 writes each choice at once and keeps a prefix or rule that cannot stand out.
TEST_F(Packing, OptionsPageKeepsWhatStandsAndSaysWhyNot)
{
    // setCurrentText does not emit activated, which Qt sends only on user choice, so the signal is
    // emitted by hand; editingFinished below is emitted for the same reason.
    LabelOptionsPage page;
    page.ComboBox_symbology->setCurrentText(QStringLiteral("Code 128"));
    emit page.ComboBox_symbology->activated(1);
    EXPECT_FALSE(page.ComboBox_content->isEnabled()); // a Code 128 carries the weight
    page.Edit_prefix->setText(QStringLiteral("69"));
    emit page.Edit_prefix->editingFinished();
    // A prefix of 69 is refused with a notice and the field goes back to 2; 29 is then kept.
    // CurrentLabelSettings reads both choices back from the saved settings.
    EXPECT_TRUE(dialogs.Texts().last().contains(QStringLiteral("以 2 开头")));
    EXPECT_EQ(page.Edit_prefix->text(), QStringLiteral("2"));
    page.Edit_prefix->setText(QStringLiteral("29"));
    emit page.Edit_prefix->editingFinished();
    LabelSettings s = CurrentLabelSettings();
    EXPECT_EQ(s.symbology, LabelSymbology::Code128);
    EXPECT_EQ(s.prefix, QStringLiteral("29"));

    // A rule's prefix edited in its cell: taken when it stands, else told and shown as before.
    dialogs.Clear();
    // Changing the item's text is enough to trigger the rule check, so no editor is needed; 23 is
    // valid and saved with no dialog.
    page.Table_rules->item(0, 1)->setText(QStringLiteral("23"));
    EXPECT_TRUE(dialogs.Requests().empty());
    EXPECT_EQ(CurrentScanRules().front().prefixes, QStringLiteral("23"));
    // A layout whose last letter is not C is refused. The notice shows the entry in upper case,
    // and both the cell and the saved rule keep the previous layout.
    page.Table_rules->item(0, 2)->setText(QStringLiteral("ppiiiiiwwwwww"));
    EXPECT_EQ(dialogs.Texts(), QStringList({QStringLiteral("13 位条码（EAN-13）的最后一位是校验位 C：PPIIIIIWWWWWW")}));
    EXPECT_EQ(page.Table_rules->item(0, 2)->text(), QStringLiteral("PPIIIIIWWWWWC"));
    EXPECT_EQ(CurrentScanRules().front().layout, QStringLiteral("PPIIIIIWWWWWC"));
    // the order is the order they are tried in
    page.Table_rules->setCurrentCell(0, 0);
    // Moving row 0 down puts the rule with prefix 23 second, since the saved order is the order
    // the rules are tried in.
    page.Button_ruleDown->click();
    EXPECT_EQ(CurrentScanRules().at(1).prefixes, QStringLiteral("23"));
    // Column 5 is the rule's enabled checkbox; unchecking it saves the rule as disabled.
    page.Table_rules->item(0, 5)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(CurrentScanRules().front().enabled);
    // Presets replace the edited rules; the first preset has prefix 21.
    page.Button_presets->click();
    EXPECT_EQ(CurrentScanRules().front().prefixes, QStringLiteral("21"));
}

} // namespace
