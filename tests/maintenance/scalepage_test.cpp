/*
 * Checks the scale tab of the system options window: what it shows by default and from stored
 * settings, and that a chosen value is written to config.ini and reconfigures the shared scale
 * reader at once. open() builds the options window into the global pointer and brings the scale
 * tab forward. The destructor closes and deletes that window and resets the shared reader, so a
 * port chosen in one test stays closed in the next. A ScaleRig supplies a port and the weights it
 * reports.
 */
#include "datalayer/inifile.h"
#include "maintenance/scalepage.h"
#include "maintenance/systemoptionswindow.h"
#include "scale/scalereader.h"
#include "tests/support/scalerig.h"
#include "tests/support/screentest.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace {

class ScaleOptions : public ScreenTest {
protected:
    ~ScaleOptions() override
    {
        // A test may end without opening the window, hence the check; deleting a null pointer does
        // nothing.
        if (g_systemOptionsWindow)
            g_systemOptionsWindow->close();
        delete g_systemOptionsWindow;
        // Puts the shared reader back on default settings so the next test starts unconfigured.
        SharedScale().Configure(ScaleSettings{});
    }
    ScalePage *open()
    {
        g_systemOptionsWindow = new SystemOptionsWindow();
        g_systemOptionsWindow->show();
        g_systemOptionsWindow->optionTabs->setCurrentWidget(g_systemOptionsWindow->TabSheet_scale);
        return g_systemOptionsWindow->TabSheet_scale;
    }
    IniFile ini() const { return IniFile(folder.Path("config.ini")); }
    // setCurrentIndex emits no activated signal, and the page reacts to that user-choice signal,
    // so it is emitted by hand. The ASSERT only returns from this helper and the test goes on.
    static void choose(QComboBox *box, const QString &text)
    {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
};

TEST_F(ScaleOptions, ThePageShowsTheSettingsAndNoScaleByDefault)
{
    ScalePage *page = open();
    EXPECT_EQ(g_systemOptionsWindow->optionTabs->tabText(g_systemOptionsWindow->optionTabs->indexOf(page)), "电子秤");
    EXPECT_EQ(page->ComboBox_port->currentText(), "");
    EXPECT_EQ(page->ComboBox_baud->currentText(), "9600");
    EXPECT_EQ(page->ComboBox_databits->currentText(), "8");
    EXPECT_EQ(page->ComboBox_parity->currentText(), "无");
    EXPECT_EQ(page->ComboBox_stopbits->currentText(), "1");
    EXPECT_EQ(page->ComboBox_protocol->currentText(), "连续");
    EXPECT_EQ(page->Label_reading->text(), "未设置电子秤");
    // Showing the page writes nothing.
    EXPECT_EQ(ini().ReadString("电子秤", "端口", "absent"), "absent");
    for (QComboBox *box : {page->ComboBox_port, page->ComboBox_baud, page->ComboBox_databits, page->ComboBox_parity,
                           page->ComboBox_stopbits, page->ComboBox_protocol})
        EXPECT_FALSE(box->accessibleName().isEmpty()) << box->objectName().toStdString();
}

TEST_F(ScaleOptions, AChosenPortTakesEffectAtOnceAndTheReadingIsLive)
{
    ScaleRig rig("indicator");
    ASSERT_TRUE(rig.Start());
    rig.Weigh(0.456, "stable");
    ScalePage *page = open();
    choose(page->ComboBox_protocol, "称重仪表");
    choose(page->ComboBox_baud, "19200");
    EXPECT_EQ(ini().ReadString("电子秤", "协议"), "称重仪表");
    EXPECT_EQ(ini().ReadString("电子秤", "波特率"), "19200");
    // setEditText does not end editing, so editingFinished is emitted by hand to make the page
    // take the typed port.
    page->ComboBox_port->setEditText(rig.Port());
    emit page->ComboBox_port->lineEdit()->editingFinished();
    EXPECT_EQ(ini().ReadString("电子秤", "端口"), rig.Port());
    // Readings reach the label only as the reader delivers them, so the label is polled rather
    // than read once.
    EXPECT_TRUE(WaitFor([&] { return page->Label_reading->text() == "0.456 kg"; }));
    rig.Weigh(0.5, "moving");
    EXPECT_TRUE(WaitFor([&] { return page->Label_reading->text().startsWith("未稳定"); }));
    // The empty choice: no scale, at once.
    choose(page->ComboBox_port, "");
    // The empty entry turns the reader off at once and stores an empty port, which differs from
    // the key being absent.
    EXPECT_EQ(SharedScale().state(), ScaleReader::State::Off);
    EXPECT_EQ(page->Label_reading->text(), "未设置电子秤");
    EXPECT_EQ(ini().ReadString("电子秤", "端口", "absent"), "");
    EXPECT_TRUE(dialogs.Requests().empty());
}

TEST_F(ScaleOptions, StoredSettingsAreShownWhenThePageOpens)
{
    ScaleSettings s;
    s.port = "/dev/ttyUSB7";
    s.baudRate = 2400;
    s.dataBits = 7;
    s.parity = "奇";
    s.stopBits = 2;
    s.protocol = ScaleProtocol::Poll8217;
    IniFile file = ini();
    // The settings are written before the page is built, so its combos must be filled from
    // config.ini.
    ASSERT_TRUE(WriteScaleSettings(file, s));
    ScalePage *page = open();
    EXPECT_EQ(page->ComboBox_port->currentText(), "/dev/ttyUSB7");
    EXPECT_EQ(page->ComboBox_baud->currentText(), "2400");
    EXPECT_EQ(page->ComboBox_databits->currentText(), "7");
    EXPECT_EQ(page->ComboBox_parity->currentText(), "奇");
    EXPECT_EQ(page->ComboBox_stopbits->currentText(), "2");
    EXPECT_EQ(page->ComboBox_protocol->currentText(), "托利多8217");
    EXPECT_EQ(page->Label_reading->text(), "电子秤未连接"); // no such device here
}

} // namespace
