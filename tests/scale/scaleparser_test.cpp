/*
 * Checks the parsers made by MakeScaleParser for three scale protocols by feeding them raw bytes
 * and inspecting the readings each Feed call returns. A table of single-feed cases covers signs,
 * units, status flags, checks and garbage. Further tests feed frames cut at every byte or buried
 * under long garbage, and check the bytes kept with each reading via FrameText. The last tests
 * cover the Poll8217 request order and the mapping between protocol names and values. Parsers keep
 * state between Feed calls, so most cases build a new one.
 */
#include "scale/scaleparser.h"

#include <gtest/gtest.h>

namespace {

// One table row: the bytes go to a new parser in a single Feed, and only the count of readings and
// the last reading are compared.
struct FrameCase {
    ScaleProtocol protocol;
    const char *name;
    QByteArray bytes; // fed in one piece
    int readings;     // how many it gives
    double kg;        // of the last one
    // Expected flags of the last reading; like kg, they go unchecked when readings is 0.
    bool stable, overload, net;
};

// gtest calls this to print a parameter, so a failing row shows its name instead of a dump of the
// struct's bytes.
void PrintTo(const FrameCase &c, std::ostream *os)
{
    *os << c.name;
}

// Wraps a body as a Poll8217 answer, with 0x02 before it and a carriage return after, so stx("?0")
// is the four bytes 02 3F 30 0D.
QByteArray stx(const char *body)
{
    return QByteArray("\x02") + body + '\r';
}

// Gives times copies of one encoded indicator frame back to back; three equal copies are what the
// table needs for a stable reading.
QByteArray indicator(double kg, int times = 1, int decimals = 3)
{
    return IndicatorParser::MakeFrame(kg, decimals).repeated(times);
}

class Frames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(Frames, GiveTheirReading)
{
    const FrameCase c = GetParam();
    const auto parser = MakeScaleParser(c.protocol);
    const std::vector<ScaleReading> got = parser->Feed(c.bytes);
    // A row's flags describe only the last reading, so a wrong count stops the row before they are
    // compared.
    ASSERT_EQ(int(got.size()), c.readings);
    if (got.empty())
        return;
    const ScaleReading &r = got.back();
    // A tolerance rather than equality, since figures come from parsed decimals and unit
    // conversion, e.g. 2 lb × 0.45359237 = 0.90718474 kg.
    EXPECT_NEAR(r.kg, c.kg, 1e-9);
    EXPECT_EQ(r.stable, c.stable);
    EXPECT_EQ(r.overload, c.overload);
    EXPECT_EQ(r.net, c.net);
}

using P = ScaleProtocol;
// Notable rows: for Poll8217, both ?2 and ?4 set overload, a status after an unreadable weight
// gives 0 kg and not stable, and a second 0x02 drops the unfinished frame before it. For
// Indicator, a changed figure clears stability, and a frame with a wrong check or letters for
// digits gives no reading.
INSTANTIATE_TEST_SUITE_P(
    Table, Frames,
    ::testing::Values(
        // Continuous lines: state × gross/net × unit, signs, garbage.
        FrameCase{P::Continuous, "stable gross kg", "ST,GS,+  1.234kg\r\n", 1, 1.234, true, false, false},
        FrameCase{P::Continuous, "unstable gross kg", "US,GS,+  1.230kg\r\n", 1, 1.23, false, false, false},
        FrameCase{P::Continuous, "overload line", "OL,GS,+ 99.999kg\r\n", 1, 99.999, false, true, false},
        FrameCase{P::Continuous, "overload without figure", "OL,NT,+    OL\r\n", 1, 0, false, true, true},
        FrameCase{P::Continuous, "stable net kg", "ST,NT,+  0.500kg\r\n", 1, 0.5, true, false, true},
        FrameCase{P::Continuous, "grams", "ST,GS,+  1234g\r\n", 1, 1.234, true, false, false},
        FrameCase{P::Continuous, "pounds", "US,NT,+  2.000lb\r\n", 1, 0.90718474, false, false, true},
        FrameCase{P::Continuous, "negative line", "ST,GS,-  0.010kg\r\n", 1, -0.01, true, false, false},
        FrameCase{P::Continuous, "CR only, lower case", "st,gs,+1.5KG\r", 1, 1.5, true, false, false},
        FrameCase{P::Continuous, "garbage line", "\xff\xfe@@ hello\r\n", 0, 0, false, false, false},
        FrameCase{P::Continuous, "garbage before a frame", "x\x01zzST,GS,+  2.000kg\r\n", 1, 2, true, false, false},
        FrameCase{P::Continuous, "unknown unit", "ST,GS,+  2.000oz\r\n", 0, 0, false, false, false},
        FrameCase{P::Continuous, "no line end yet", "ST,GS,+  2.000kg", 0, 0, false, false, false},
        FrameCase{P::Continuous, "two frames, last counts", "US,GS,+ 1.0kg\r\nST,GS,+ 1.1kg\r\n", 2, 1.1, true, false,
                  false},
        // Poll and answer: a reading at each status answer.
        FrameCase{P::Poll8217, "weight then steady status", stx("01.234") + stx("?0"), 1, 1.234, true, false, false},
        FrameCase{P::Poll8217, "weight then motion", stx("01.234") + stx("?1"), 1, 1.234, false, false, false},
        FrameCase{P::Poll8217, "over capacity", stx("?2"), 1, 0, false, true, false},
        FrameCase{P::Poll8217, "under zero", stx("?4"), 1, 0, false, true, false},
        FrameCase{P::Poll8217, "status without weight", stx("?0"), 1, 0, false, false, false},
        FrameCase{P::Poll8217, "negative weight", stx("-0.020") + stx("?0"), 1, -0.02, true, false, false},
        FrameCase{P::Poll8217, "garbage weight is skipped", stx("1x.2") + stx("?0"), 1, 0, false, false, false},
        FrameCase{P::Poll8217, "garbage between", "zz" + stx("02.500") + "\x7f" + stx("?0"), 1, 2.5, true, false,
                  false},
        FrameCase{P::Poll8217, "cut frame, newer start counts", QByteArray("\x02" "01.") + stx("03.000") + stx("?0"),
                  1, 3, true, false, false},
        // Indicator frames: stable after three equal frames.
        FrameCase{P::Indicator, "one frame is moving", indicator(1.234), 1, 1.234, false, false, false},
        FrameCase{P::Indicator, "three equal frames are stable", indicator(1.234, 3), 3, 1.234, true, false, false},
        FrameCase{P::Indicator, "a changed figure moves again", indicator(1.234, 3) + indicator(1.3), 4, 1.3, false,
                  false, false},
        FrameCase{P::Indicator, "negative frame", indicator(-0.05, 3), 3, -0.05, true, false, false},
        FrameCase{P::Indicator, "two decimals", indicator(12.5, 3, 2), 3, 12.5, true, false, false},
        FrameCase{P::Indicator, "good check", QByteArray("\x02+0012343" "1C\x03"), 1, 1.234, false, false, false},
        FrameCase{P::Indicator, "bad check", QByteArray("\x02+0012343" "1D\x03"), 0, 0, false, false, false},
        FrameCase{P::Indicator, "garbage then a frame", QByteArray("\x02\x02zz\x03") + indicator(0.75), 1, 0.75, false,
                  false, false},
        FrameCase{P::Indicator, "letters for digits", QByteArray("\x02+00A2343" "07\x03"), 0, 0, false, false,
                  false}),
    [](const ::testing::TestParamInfo<FrameCase> &info) {
        // gtest names may hold only letters, digits and underscores, so every other character
        // becomes '_': "two frames, last counts" becomes two_frames__last_counts.
        std::string n;
        // The cast keeps std::isalnum defined for bytes above 0x7F, which would be negative as
        // plain char where char is signed.
        for (const char ch : std::string(info.param.name))
            n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return n;
    });

// A reading keeps the bytes it came from, so that a weight written down can name its frame.
TEST(ScaleFrames, AReadingKeepsTheBytesItWasReadFrom)
{
    // frame is what FrameText writes for the last reading's kept bytes, with non-printing bytes
    // shown as <hex>.
    struct Case {
        ScaleProtocol protocol;
        QByteArray bytes;
        const char *frame; // of the last reading, as FrameText writes it
    } cases[] = {
        {P::Continuous, "US,GS,+ 1.0kg\r\nx\x01zzST,GS,+  2.000kg\r\n", "x<01>zzST,GS,+  2.000kg"},
        {P::Poll8217, stx("01.234") + stx("?0"), "<02>01.234<0D><02>?0<0D>"},
        {P::Poll8217, stx("01.234") + stx("?0") + stx("?1"), "<02>?1<0D>"}, // the weight answer was used up
        {P::Indicator, indicator(1.234), "<02>+00123431C<03>"},
    };
    for (const Case &c : cases) {
        const std::vector<ScaleReading> got = MakeScaleParser(c.protocol)->Feed(c.bytes);
        ASSERT_FALSE(got.empty()) << c.frame;
        // The Continuous row shows that the kept bytes run from the end of the previous line,
        // garbage included, and leave out CR LF; a Poll8217 reading keeps its weight answer and
        // its status answer together.
        EXPECT_EQ(FrameText(got.back().frame), QString::fromLatin1(c.frame));
    }
    // '<' is itself written as <3C>, so a '<' in the text always opens an escape, while '>' and
    // letters pass unchanged.
    EXPECT_EQ(FrameText("<a>\x7f"), "<3C>a><7F>");
}

// The expected frame is 12 bytes: 0x02, sign, six digits, one decimals digit, two upper-case hex
// check characters and 0x03.
TEST(IndicatorFrame, ChecksumIsTheXorOfSignDigitsAndDecimals)
{
    // 0x2B ^ 0x30 ^ 0x30 ^ 0x31 ^ 0x32 ^ 0x33 ^ 0x34 ^ 0x33 = 0x1C
    EXPECT_EQ(IndicatorParser::MakeFrame(1.234), QByteArray("\x02+0012343" "1C\x03"));
}

// Every protocol joins a frame split at any byte and picks up again after garbage.
class SplitFrames : public ::testing::TestWithParam<ScaleProtocol> {};

TEST_P(SplitFrames, AreJoinedAtAnyCut)
{
    QByteArray good;
    // In each protocol, good ends in a stable 1.234 kg reading: a steady line, a weight then a ?0
    // status, or three equal indicator frames.
    switch (GetParam()) {
    case P::Continuous:
        good = "ST,GS,+  1.234kg\r\n";
        break;
    case P::Poll8217:
        good = stx("01.234") + stx("?0");
        break;
    case P::Indicator:
        good = indicator(1.234, 3);
        break;
    }
    // The garbage holds the start, end and line-end bytes the protocols use, a status-like ?1 and
    // an unfinished ST, prefix, so the good bytes always follow a false start.
    const QByteArray garbage("\x02\x03\r\n\xff garbage ?1 ST,");
    // cut runs from 1 to size − 1, so each feed gets at least one good byte; for three 12-byte
    // indicator frames, that is cuts 1 to 35.
    for (qsizetype cut = 1; cut < good.size(); ++cut) {
        // A new parser per cut keeps bytes buffered by an earlier cut out of this one.
        const auto parser = MakeScaleParser(GetParam());
        std::vector<ScaleReading> got = parser->Feed(garbage + good.left(cut));
        const std::vector<ScaleReading> rest = parser->Feed(good.mid(cut));
        // The feeds are joined because a reading can finish in the first one: a Continuous line is
        // read at its CR, so a cut before the final LF leaves the second feed nothing to add.
        got.insert(got.end(), rest.begin(), rest.end());
        ASSERT_FALSE(got.empty()) << "cut at " << cut;
        EXPECT_NEAR(got.back().kg, 1.234, 1e-9) << "cut at " << cut;
        EXPECT_TRUE(got.back().stable) << "cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, SplitFrames, ::testing::Values(P::Continuous, P::Poll8217, P::Indicator));

TEST(ScaleParser, EndlessGarbageIsNotHoarded)
{
    for (ScaleProtocol p : {P::Continuous, P::Poll8217, P::Indicator}) {
        const auto parser = MakeScaleParser(p);
        // 1000 feeds of 100 'x' bytes, 100,000 in all, none of which may give a reading.
        for (int i = 0; i < 1000; ++i)
            EXPECT_TRUE(parser->Feed(QByteArray(100, 'x')).empty());
        // The leading CR LF closes the long x line before the Continuous frame.
        const QByteArray good = p == P::Continuous  ? QByteArray("\r\nST,GS,+ 0.5kg\r\n")
                                : p == P::Poll8217 ? stx("00.500") + stx("?0")
                                                   : indicator(0.5, 3);
        // After all that garbage, the parser must still read the good frame.
        const std::vector<ScaleReading> got = parser->Feed(good);
        ASSERT_FALSE(got.empty());
        EXPECT_NEAR(got.back().kg, 0.5, 1e-9);
    }
}

TEST(Poll8217, AsksForWeightThenStatus)
{
    Poll8217Parser p;
    // Poll8217 asks for weight and status in turn, starting with W; a Continuous scale sends
    // unasked, so its poll is empty.
    EXPECT_EQ(p.NextPoll(), "W");
    EXPECT_EQ(p.NextPoll(), "S");
    EXPECT_EQ(p.NextPoll(), "W");
    EXPECT_TRUE(ContinuousParser().NextPoll().isEmpty());
}

TEST(Poll8217, AStaleWeightIsNeverCalledStable)
{
    // The same parser takes both feeds, so the second status follows a weight already used by the
    // first reading.
    Poll8217Parser p;
    ASSERT_TRUE(p.Feed(stx("01.000") + stx("?0")).back().stable);
    // A status without a fresh weight before it says nothing stable about the old figure.
    EXPECT_FALSE(p.Feed(stx("?0")).back().stable);
}

TEST(ScaleProtocolNames, RoundTrip)
{
    // Each protocol's name maps back to the same protocol.
    for (ScaleProtocol p : {P::Continuous, P::Poll8217, P::Indicator})
        EXPECT_EQ(ScaleProtocolFromName(ScaleProtocolName(p)), p);
    // A second name is also accepted for Poll8217.
    EXPECT_EQ(ScaleProtocolFromName(QStringLiteral("托利多8217")), P::Poll8217);
    // An empty or unknown name falls back to Continuous rather than failing.
    EXPECT_EQ(ScaleProtocolFromName(QString()), P::Continuous);
    EXPECT_EQ(ScaleProtocolFromName(QStringLiteral("别的")), P::Continuous);
}

} // namespace
