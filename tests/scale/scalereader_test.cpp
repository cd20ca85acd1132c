/*
 * Drives ScaleReader against a ScaleRig emulator on a pseudo-terminal and uses WaitFor until the
 * reader's state and last reading match. Most tests get their rig through the ScaleOnLine fixture.
 * The rig sets the weight and motion it sends, can go quiet, send raw bytes, or be killed and
 * started again. Meanwhile the tests check State, StatusText, WeighProblem and WeightText as the
 * line changes, including reconfiguring to another port or to none.
 */
#include "scale/scaleparser.h"
#include "scale/scalereader.h"
#include "tests/support/scalerig.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// A reader on the pseudo-terminal of a running emulator.
class ScaleOnLine : public ::testing::Test {
protected:
    // protocol names the emulator's mode and p the parser the reader uses; all other settings keep
    // their defaults.
    void open(const QString &protocol, ScaleProtocol p)
    {
        rig = std::make_unique<ScaleRig>(protocol);
        ASSERT_TRUE(rig->Start());
        ScaleSettings s;
        s.port = rig->Port();
        s.protocol = p;
        reader.Configure(s);
    }

    // Polls until the reader is Live with kg within 1e-9 and the given stable flag, failing after
    // ms milliseconds.
    bool reads(double kg, bool stable, int ms = 2000)
    {
        return WaitFor(
            [&] {
                return reader.state() == ScaleReader::State::Live && qAbs(reader.Reading().kg - kg) < 1e-9 &&
                       reader.Reading().stable == stable;
            },
            ms);
    }

    ScaleReader reader;
    std::unique_ptr<ScaleRig> rig;
};

TEST_F(ScaleOnLine, ContinuousFramesOnlyAStableWeightCanBeSold)
{
    open("continuous", ScaleProtocol::Continuous);
    rig->Weigh(1.2, "moving");
    ASSERT_TRUE(reads(1.2, false));
    // Figures show three decimals, so 1.2 appears as 1.200.
    EXPECT_EQ(reader.StatusText(), "未稳定 1.200 kg");
    EXPECT_EQ(reader.WeighProblem(), "电子秤读数未稳定，请稍候再称!");
    rig->Weigh(1.234, "stable");
    ASSERT_TRUE(reads(1.234, true));
    EXPECT_EQ(reader.StatusText(), "1.234 kg");
    EXPECT_EQ(reader.WeighProblem(), "");
    EXPECT_EQ(reader.WeightText(), "1.234");
    rig->Weigh(30, "overload");
    // Overload is waited for by its flag alone, without a figure.
    ASSERT_TRUE(WaitFor([&] { return reader.Reading().overload; }));
    EXPECT_EQ(reader.StatusText(), "超出量程");
    EXPECT_EQ(reader.WeighProblem(), "电子秤超出量程!");
    rig->Weigh(-0.01, "stable");
    ASSERT_TRUE(reads(-0.01, true));
    // A stable weight can still be refused: negative and zero weights each have their own problem
    // text.
    EXPECT_EQ(reader.WeighProblem(), "电子秤读数为负，请先将电子秤清零!");
    rig->Weigh(0, "stable");
    ASSERT_TRUE(reads(0, true));
    EXPECT_EQ(reader.WeighProblem(), "电子秤上没有重量，请放上茶叶再称!");
}

TEST_F(ScaleOnLine, PollAndAnswer)
{
    open("poll", ScaleProtocol::Poll8217);
    rig->Weigh(2.5, "stable");
    ASSERT_TRUE(reads(2.5, true));
    rig->Weigh(2.75, "moving");
    ASSERT_TRUE(reads(2.75, false));
    rig->Weigh(40, "overload");
    ASSERT_TRUE(WaitFor([&] { return reader.Reading().overload; }));
    EXPECT_FALSE(reader.WeighProblem().isEmpty());
}

TEST_F(ScaleOnLine, IndicatorFramesWithGoodAndBadChecks)
{
    open("indicator", ScaleProtocol::Indicator);
    rig->Weigh(0.8, "stable");
    ASSERT_TRUE(reads(0.8, true));
    // Quiet stops the emulator's own frames, leaving only the Raw bytes below on the line.
    rig->Quiet();
    // A frame whose check fails changes nothing; a good one comes through.
    QByteArray bad = IndicatorParser::MakeFrame(5.0);
    // Byte 10 is the second check character (after 0x02, sign, six digits, the decimals digit and
    // the first check character), so the figure is untouched and only the check fails.
    bad[10] = bad[10] == '0' ? '1' : '0';
    for (int i = 0; i < 5; ++i)
        rig->Raw(bad);
    // A predicate that never holds makes WaitFor a plain 300 ms wait for the bad frames to arrive.
    WaitFor([] { return false; }, 300);
    EXPECT_DOUBLE_EQ(reader.Reading().kg, 0.8);
    // Three equal frames, as the indicator needs before a reading is stable.
    rig->Raw(IndicatorParser::MakeFrame(0.3).repeated(3));
    EXPECT_TRUE(reads(0.3, true));
}

TEST_F(ScaleOnLine, GarbageAndAFrameSplitOverTwoWrites)
{
    open("continuous", ScaleProtocol::Continuous);
    rig->Weigh(0.1, "stable");
    ASSERT_TRUE(reads(0.1, true));
    rig->Quiet();
    WaitFor([] { return false; }, 200);
    // Neither line gives a reading: one is garbage, and the other has XX where GS or NT would be.
    rig->Raw("\xff\xfe\x02garbage\r\nUS,XX,+1kg\r\n");
    // The frame stops mid-figure, so the reading must stay at 0.1 until the rest arrives.
    rig->Raw("ST,GS,+  0.");
    WaitFor([] { return false; }, 200);
    EXPECT_DOUBLE_EQ(reader.Reading().kg, 0.1);
    rig->Raw("777kg\r\n");
    EXPECT_TRUE(reads(0.777, true, 1000));
}

TEST_F(ScaleOnLine, APulledCableIsSeenAndTheScaleComesBackByItself)
{
    open("continuous", ScaleProtocol::Continuous);
    rig->Weigh(1, "stable");
    ASSERT_TRUE(reads(1, true));
    QElapsedTimer t;
    t.start();
    // The reader must notice the dead line within two seconds, then reconnect by itself once the
    // rig starts again, with no further Configure call.
    rig->Kill();
    ASSERT_TRUE(WaitFor([&] { return reader.state() == ScaleReader::State::Lost; }, 2000));
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(reader.StatusText(), "电子秤未连接");
    EXPECT_EQ(reader.WeighProblem(), "电子秤未连接!");
    ASSERT_TRUE(rig->Start());
    rig->Weigh(2, "stable");
    EXPECT_TRUE(reads(2, true, 2000));
}

TEST_F(ScaleOnLine, SilenceCountsAsLost)
{
    open("continuous", ScaleProtocol::Continuous);
    rig->Weigh(1, "stable");
    ASSERT_TRUE(reads(1, true));
    // With no bytes arriving, silence alone turns the state to Lost, and Live returns once Talk
    // resumes.
    rig->Quiet();
    ASSERT_TRUE(WaitFor([&] { return reader.state() == ScaleReader::State::Lost; }, 2000));
    rig->Talk();
    EXPECT_TRUE(reads(1, true, 2000));
}

TEST_F(ScaleOnLine, ANewPortTakesEffectAndAnEmptyOneSwitchesOff)
{
    open("continuous", ScaleProtocol::Continuous);
    rig->Weigh(1, "stable");
    ASSERT_TRUE(reads(1, true));
    ScaleRig other(QStringLiteral("indicator"));
    ASSERT_TRUE(other.Start());
    other.Weigh(3, "stable");
    ScaleSettings s;
    s.port = other.Port();
    s.protocol = ScaleProtocol::Indicator;
    // Configure with a new port and protocol switches the running reader over.
    reader.Configure(s);
    EXPECT_TRUE(reads(3, true));
    // Default settings have an empty port, which switches the reader Off at once with an empty
    // status; it stays Off afterwards.
    reader.Configure(ScaleSettings{});
    EXPECT_EQ(reader.state(), ScaleReader::State::Off);
    EXPECT_EQ(reader.StatusText(), "");
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(reader.state(), ScaleReader::State::Off);
}

TEST(ScaleReaderOff, ANonexistentPortIsLostNotAnError)
{
    ScaleReader reader;
    ScaleSettings s;
    s.port = QStringLiteral("/nonexistent/ttyUSB9");
    reader.Configure(s);
    // A port that cannot be opened reports Lost straight after Configure and stays Lost.
    EXPECT_EQ(reader.state(), ScaleReader::State::Lost);
    WaitFor([] { return false; }, 700);
    EXPECT_EQ(reader.state(), ScaleReader::State::Lost);
}

} // namespace
