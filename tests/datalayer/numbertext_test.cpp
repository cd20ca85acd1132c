/*
 * Tests the routines that turn numbers and dates into text and back. FormatGeneral writes 15
 * significant digits, switching to E notation at exponents of 15 and above or below −5. It is
 * checked against a table and against generalByPrintf over random values and bit patterns.
 * FormatFloat applies grid and field patterns, with rounding done on the decimal text. StrToFloat
 * and TryStrToFloat read numbers; underflow reads as zero, while overflow and malformed text are
 * rejected with a ConvertError that quotes the text as typed. The date routines write yyyy-MM-dd
 * and read only that shape.
 */
#include "datalayer/numbertext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

namespace {

struct GeneralCase {
    double value;
    const char *expected;
};

// 10.5 − 0.3 and 0.1 + 0.2 are not exactly 10.2 and 0.3 in binary; rounding to 15 digits hides the
// error.
const GeneralCase kGeneralCases[] = {
    {375, "375"},
    {12.5, "12.5"},
    {10.5 - 0.3, "10.2"},
    {0.1 + 0.2, "0.3"},
    {-3, "-3"},
    {0, "0"},
    {-0.0, "0"},
    {1234.5, "1234.5"},
    {-1234.5, "-1234.5"},
    {100, "100"},
    {0.5, "0.5"},
    {1.0 / 3, "0.333333333333333"},
    {2.0 / 3, "0.666666666666667"},
    {12.5 * 3.3, "41.25"},
    {123456789012345, "123456789012345"},
    // The 16th digit rounds up through every nine.
    {99999999999999.99, "100000000000000"},
    {999999999999999.9, "1E15"},
    {1e15, "1E15"},
    {1e20, "1E20"},
    {-1.5e20, "-1.5E20"},
    {0.00001, "0.00001"},
    {0.000001, "1E-6"},
    {1.5e-7, "1.5E-7"},
    // Below the normal range the shortest text that reads back is not the 15-digit rounding.
    {5e-324, "4.94065645841247E-324"},
    {-2.5e-320, "-2.49997216795671E-320"},
    {std::numeric_limits<double>::min(), "2.2250738585072E-308"},
    {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    {std::numeric_limits<double>::infinity(), "INF"},
    {-std::numeric_limits<double>::infinity(), "-INF"},
};

TEST(FormatGeneralTest, Table)
{
    for (const GeneralCase &c : kGeneralCases)
        EXPECT_EQ(FormatGeneral(c.value).toStdString(), c.expected) << "value " << c.value;
}

// The general text as the C library's exactly rounded 15 digits ("%.14e") give it.
QString generalByPrintf(double v)
{
    // -0.0 equals 0 too, so a negative zero is written without a sign.
    if (v == 0)
        return QStringLiteral("0");
    char buffer[64];
    // One digit before the point and 14 after make 15 significant digits, rounded by the C
    // library; for 1234.5 this gives 1.23450000000000e+03, and the sign is added separately.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(v)); // d.dddddddddddddde+XX
    // Joins the first digit and the 14 after the point, skipping the point: 123450000000000.
    QString digits = QString::fromLatin1(buffer, 1) + QString::fromLatin1(buffer + 2, 14);
    // Trailing zeros go, keeping at least one digit: 12345.
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    // The exponent is read after the e, so "+03" gives 3.
    const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
    QString out = v < 0 ? QStringLiteral("-") : QString();
    // E form: digits 15 with exponent 20 and a minus give -1.5E20, and a lone digit 1 gives 1E20
    // with no point.
    if (exponent >= 15 || exponent < -5)
        return out + digits.left(1) + (digits.size() > 1 ? '.' + digits.mid(1) : QString()) + 'E' +
               QString::number(exponent);
    // Exponents −1 to −5: 0.00001 has exponent −5, giving "0." followed by four zeros and 1.
    if (exponent < 0)
        return out + "0." + QString(-exponent - 1, '0') + digits;
    // Whole numbers are padded with zeros: 100 has digits 1 and exponent 2, giving 1 and then 00.
    if (digits.size() <= exponent + 1)
        return out + digits + QString(exponent + 1 - digits.size(), '0');
    // The point goes after exponent + 1 digits: 12345 with exponent 3 gives 1234.5.
    return out + digits.left(exponent + 1) + '.' + digits.mid(exponent + 1);
}

// However the digits are found, they are the value rounded to 15 digits: money and weights
// with a few decimals, sums of them, values of every size, and values below the normal range.
TEST(FormatGeneralTest, FifteenDigitsOfAnyValue)
{
    // A fixed seed makes every run draw the same 100000 values.
    std::mt19937_64 rng(25);
    std::uniform_int_distribution<long long> cents(-10000000000LL, 10000000000LL);
    for (int i = 0; i < 100000; ++i) {
        double v = 0;
        switch (i % 5) {
        // Amounts with two decimals, up to 100 million either way.
        case 0: v = double(cents(rng)) / 100; break;
        // Three decimals scaled by 0.1, which adds another binary rounding.
        case 1: v = double(cents(rng)) / 1000 * 0.1; break;
        // Sums of a value with two decimals below 1000 and one with three below 1, each inexact on
        // its own.
        case 2: v = double(cents(rng) % 100000) / 100 + double(cents(rng) % 1000) / 1000; break;
        case 3: {
            // The exponent field (bits 52 to 62) is cleared and set to 1 to 2046, so every draw is
            // a normal finite double with random sign and mantissa, never a zero, a subnormal, an
            // infinity or a NaN.
            const quint64 bits = (rng() & ~(quint64(0x7ff) << 52)) | (quint64(rng() % 2046 + 1) << 52);
            std::memcpy(&v, &bits, sizeof v);
            break;
        }
        default: {
            // With exponent and sign bits zero the value is a positive subnormal, or zero when all
            // 52 bits are 0.
            const quint64 bits = rng() & ((quint64(1) << 52) - 1); // subnormal
            std::memcpy(&v, &bits, sizeof v);
        }
        }
        // ASSERT stops at the first mismatch; hexfloat prints the value's exact bits.
        ASSERT_EQ(FormatGeneral(v), generalByPrintf(v)) << "value bits " << std::hexfloat << v;
    }
}

// Every value of a general text reads back as the same text.
TEST(FormatGeneralTest, ReadsBack)
{
    for (const GeneralCase &c : kGeneralCases) {
        // INF and NAN are skipped because StrToFloat rejects "inf" and "nan" (see kNotNumbers).
        if (!std::isfinite(c.value))
            continue;
        const QString text = FormatGeneral(c.value);
        // 0.333333333333333 reads back as a different double than 1/3, but one that is written as
        // the same text.
        EXPECT_EQ(FormatGeneral(StrToFloat(text)), text);
    }
}

struct PatternCase {
    const char *pattern;
    double value;
    const char *expected;
};

// As these rows expect, a comma anywhere turns on thousands groups and is not printed, the 0s
// after the first point set the decimals, the 0s before it set the least number of integer digits,
// other characters are kept where they stand (as in 00-00), and an empty pattern writes the
// general text.
const PatternCase kPatternCases[] = {
    // The grid and field patterns over ordinary values.
    {"0.00", 375, "375.00"},
    {"0.00, Kg", 375, "375.00 Kg"},
    {"0.00,Kg", 375, "375.00Kg"},
    {"￥,0.00", 375, "￥375.00"},
    {"000", 375, "375"},
    {"0", 375, "375"},

    {"0.00", 12.5, "12.50"},
    {"0.00, Kg", 12.5, "12.50 Kg"},
    {"0.00,Kg", 12.5, "12.50Kg"},
    {"￥,0.00", 12.5, "￥12.50"},
    {"000", 12.5, "013"},
    {"0", 12.5, "13"},

    {"0.00", 10.5 - 0.3, "10.20"},
    {"0.00, Kg", 10.5 - 0.3, "10.20 Kg"},
    {"￥,0.00", 10.5 - 0.3, "￥10.20"},
    {"000", 10.5 - 0.3, "010"},

    {"0.00", 1234.5, "1234.50"},
    {"0.00, Kg", 1234.5, "1,234.50 Kg"},
    {"0.00,Kg", 1234.5, "1,234.50Kg"},
    {"￥,0.00", 1234.5, "￥1,234.50"},
    {"000", 1234.5, "1235"},
    {"0", 1234.5, "1235"},

    // The minus goes before everything, the currency sign too.
    {"0.00", -1234.5, "-1234.50"},
    {"0.00, Kg", -1234.5, "-1,234.50 Kg"},
    {"0.00,Kg", -1234.5, "-1,234.50Kg"},
    {"￥,0.00", -1234.5, "-￥1,234.50"},
    {"000", -1234.5, "-1235"},
    {"000", -12.5, "-013"},
    {"0.00", -3, "-3.00"},

    // Footers of an empty list.
    {"0.00", 0, "0.00"},
    {"0.00, Kg", 0, "0.00 Kg"},
    {"0.00,Kg", 0, "0.00Kg"},
    {"￥,0.00", 0, "￥0.00"},
    {"000", 0, "000"},
    {"0", 0, "0"},
    {"0.00", -0.0, "0.00"},

    // Half away from zero on the decimal text, not on the binary value.
    {"0.00", 2.675, "2.68"},
    {"0.00", -2.675, "-2.68"},
    {"0.00", 0.005, "0.01"},
    {"0.00", 1.005, "1.01"},
    {"0.00", 1.115, "1.12"},
    {"0.00", 0.125, "0.13"},
    {"0.00", -0.125, "-0.13"},
    {"0.00", 0.375, "0.38"},
    {"0.00", 0.1 + 0.2, "0.30"},
    {"0.00", 0.004999, "0.00"},
    {"0", 2.5, "3"},
    {"0", 3.5, "4"},
    {"0", -2.5, "-3"},
    {"0", 0.4, "0"},
    {"000", 0.5, "001"},
    {"000", 45.6, "046"},
    {"0.00", 999999.995, "1000000.00"},
    {"￥,0.00", 999999.995, "￥1,000,000.00"},
    {"0.00, Kg", 999.995, "1,000.00 Kg"},

    // A value that rounds to zero has no sign.
    {"0.00", -0.004, "0.00"},
    {"￥,0.00", -0.004, "￥0.00"},
    {"0.00", -0.005, "-0.01"},

    // Thousands groups.
    {",0.00", 123, "123.00"},
    {",0.00", 123456, "123,456.00"},
    {",0.00", 1000, "1,000.00"},
    {"￥,0.00", 1234567.891, "￥1,234,567.89"},
    {"0,", 1234567, "1,234,567"},
    {"0.00", 1e20, "100000000000000000000.00"},

    // Other layouts of the notation.
    {".00", 0.5, ".50"},
    {".00", 12.5, "12.50"},
    {"0.0", 0.05, "0.1"},
    {"0.0.0", 1.5, "1.50"},
    {"00-00", 1234, "12-34"},
    {"00000", 12.5, "00013"},
    {"Kg", 12.5, "Kg13"},
    {"", 12.5, "12.5"},
    {"", 10.5 - 0.3, "10.2"},
    {"0.00", 1e-310, "0.00"},
    {"0.00", 0.1 + 0.7, "0.80"},
    {"0.00", std::numeric_limits<double>::quiet_NaN(), "NAN"},
    {"0.00", -std::numeric_limits<double>::infinity(), "-INF"},
};

TEST(FormatFloatTest, Table)
{
    for (const PatternCase &c : kPatternCases) {
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.value), QString::fromUtf8(c.expected))
            << "pattern \"" << c.pattern << "\" value " << c.value;
    }
}

struct ReadCase {
    const char *text;
    double expected;
};

// Spaces and tabs around the number, a leading plus, a bare leading or trailing point and either
// case of E are all accepted.
const ReadCase kReadCases[] = {
    {"375", 375},
    {"12.5", 12.5},
    {" 12.5 ", 12.5},
    {"\t7\t", 7},
    {"-3", -3},
    {"+4", 4},
    {".5", 0.5},
    {"5.", 5},
    {"0", 0},
    {"007", 7},
    {"1E3", 1000},
    {"1.5e-2", 0.015},
    {"-2.5E+1", -25},
    // Too small for a double, however far: zero.
    {"1e-400", 0},
    {"1e-5000", 0},
    {"9e-9998", 0},
    {"-2.5e-99999999999999999999", 0},
    {"0.000001e-330", 0},
    {"123456e-340", 0},
    {"0e99999", 0},
};

TEST(StrToFloatTest, ReadsNumbers)
{
    for (const ReadCase &c : kReadCases) {
        // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place; both readers must
        // accept each text.
        EXPECT_DOUBLE_EQ(StrToFloat(QString::fromUtf8(c.text)), c.expected) << c.text;
        double value = -1;
        EXPECT_TRUE(TryStrToFloat(QString::fromUtf8(c.text), value)) << c.text;
        EXPECT_DOUBLE_EQ(value, c.expected) << c.text;
    }
}

// Overflow such as 1e400 is rejected, while underflow in kReadCases reads as zero; full-width
// digits, units, currency signs, commas and hexadecimal are rejected too.
const char *const kNotNumbers[] = {
    "", " ", "abc", "1.2.3", "1,5", "12a", "1 2", "-", "+", ".", "+-1", "--1",
    "e5", "1e", "1e+", "inf", "nan", "0x10", "1e400", "1e5000", "-9e9998", "0.001e99999999999999999999", "１２", "1.5 Kg", "￥12",
};

TEST(StrToFloatTest, LongDigitRunsBeyondTheRangeOfADouble)
{
    const QString zeros(400, QLatin1Char('0'));
    // A 1 after a point and 400 zeros is 1e-401, below the smallest double, so it reads as zero.
    EXPECT_EQ(StrToFloat("0." + zeros + "1"), 0);
    EXPECT_EQ(StrToFloat("1" + zeros + "e-800"), 0);
    // 1e-401 times 1e700 is 1e299, so a long run of zeros is weighed together with the exponent.
    EXPECT_DOUBLE_EQ(StrToFloat("0." + zeros + "1e700"), 1e299);
    EXPECT_EQ(StrToFloat("4.9e-324"), 4.9e-324); // the smallest double is still itself
    EXPECT_FALSE(IsNumberText("1" + zeros));
    // 1e-401 times 1e800 is 1e399, beyond the largest double, so the text is not a number.
    EXPECT_FALSE(IsNumberText("0." + zeros + "1e800"));
}

TEST(StrToFloatTest, RejectsOtherTexts)
{
    for (const char *text : kNotNumbers) {
        const QString input = QString::fromUtf8(text);
        // 42 is a marker: a failed TryStrToFloat must leave value as it was.
        double value = 42;
        EXPECT_FALSE(TryStrToFloat(input, value)) << text;
        EXPECT_EQ(value, 42) << "value changed by \"" << text << "\"";
        try {
            StrToFloat(input);
            ADD_FAILURE() << "no error for \"" << text << "\"";
        } catch (const ConvertError &error) {
            // The message quotes the input unchanged, spaces and all, so an empty input shows as
            // ''.
            EXPECT_EQ(error.text(), QStringLiteral("'%1' is not a valid floating point value").arg(input));
        }
    }
}

TEST(ConvertErrorTest, MessageNamesTextAsTyped)
{
    try {
        StrToFloat(QStringLiteral(" 重量 "));
        FAIL() << "no error";
    } catch (const std::runtime_error &error) {
        // ConvertError is caught here as std::runtime_error; what() holds the message in the UTF-8
        // bytes of this literal, with the spaces kept.
        EXPECT_STREQ(error.what(), "' 重量 ' is not a valid floating point value");
    }
    // Integers get a message of the same shape, and the plain constructor uses its text whole.
    EXPECT_EQ(ConvertError::invalidInteger(QStringLiteral("G1")).text(),
              QStringLiteral("'G1' is not a valid integer value"));
    EXPECT_EQ(ConvertError(QStringLiteral("整个消息")).text(), QStringLiteral("整个消息"));
    // A pasted NUL does not cut the message short.
    const QString withNul = QStringLiteral("12") + QChar(0) + QStringLiteral("5");
    EXPECT_EQ(ConvertError::invalidFloat(withNul).text(), "'" + withNul + "' is not a valid floating point value");
}

TEST(DateTextTest, WritesShortDateAndLongTime)
{
    const QDate date(2009, 4, 26);
    EXPECT_EQ(DateToStr(date), QStringLiteral("2009-04-26"));
    EXPECT_EQ(TimeToStr(QTime(9, 5, 7)), QStringLiteral("09:05:07"));
    EXPECT_EQ(DateTimeToStr(QDateTime(date, QTime(9, 5, 7))), QStringLiteral("2009-04-26 09:05:07"));
    EXPECT_EQ(DateTimeToStr(QDateTime(date, QTime(0, 0))), QStringLiteral("2009-04-26 00:00:00"));
    EXPECT_EQ(FormatMMDD(date), QStringLiteral("0426"));
    EXPECT_EQ(FormatMMDD(QDate(2009, 12, 5)), QStringLiteral("1205"));
    // An invalid date writes as empty text, not as a placeholder date.
    EXPECT_EQ(DateToStr(QDate()), QString());
    EXPECT_EQ(FormatMMDD(QDate()), QString());
}

struct DateCase {
    const char *text;
    QDate expected; // invalid: the text does not read
};

// One- and two-digit months and days and surrounding spaces are read; slashes, a two-digit year, a
// three-digit month, days the month lacks (2009 is not a leap year, 2008 is) and a trailing time
// are not.
const DateCase kDateCases[] = {
    {"2009-04-26", QDate(2009, 4, 26)},
    {"2009-4-26", QDate(2009, 4, 26)},
    {"2009-4-6", QDate(2009, 4, 6)},
    {"2008-5-12", QDate(2008, 5, 12)},
    {" 2009-04-26 ", QDate(2009, 4, 26)},
    {"2008-02-29", QDate(2008, 2, 29)},
    {"", QDate()},
    {"abc", QDate()},
    {"2009/04/26", QDate()},
    {"2009-13-01", QDate()},
    {"2009-02-29", QDate()},
    {"2009-04-31", QDate()},
    {"2009-0-10", QDate()},
    {"09-4-26", QDate()},
    {"2009-004-26", QDate()},
    {"2009-04", QDate()},
    {"2009-04-26 10:00:00", QDate()},
};

TEST(DateTextTest, ReadsDates)
{
    for (const DateCase &c : kDateCases)
        EXPECT_EQ(StrToDate(QString::fromUtf8(c.text)), c.expected) << "\"" << c.text << "\"";
}

TEST(DateTextTest, ShortDateReadsBack)
{
    // A year boundary and a year's last day both read back to the same date.
    for (const QDate &date : {QDate(2009, 4, 26), QDate(2000, 1, 1), QDate(1999, 12, 31)})
        EXPECT_EQ(StrToDate(DateToStr(date)), date);
}

} // namespace
