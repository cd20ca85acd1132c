#include "datalayer/numbertext.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int kPrecision = 15;

// |v| as its 15 significant decimal digits (trailing zeros dropped) and the power of ten
// of the first digit: digits "125", exponent 1 is 12.5.
struct Significant {
    char digits[kPrecision];
    int count = 0;
    int exponent = 0;
};

Significant SignificantDigits(double magnitude)
{
    Significant result;
    if (magnitude == 0) {
        result.digits[0] = '0';
        result.count = 1;
        return result;
    }
    // Money and weights have a few decimals. When the value times a small power of ten comes out
    // a whole number below 10^15, that number's digits are the value rounded to 15 digits: the
    // product is off by at most half a unit of its last binary place, far below half a unit of
    // the 15th digit. Found so, they cost a few multiplications instead of a decimal conversion.
    static constexpr double kScales[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    for (int places = 0; places < int(std::size(kScales)); ++places) {
        const double scaled = magnitude * kScales[places];
        if (scaled >= 1e15)
            break;
        if (scaled != std::floor(scaled))
            continue;
        const auto end = std::to_chars(result.digits, result.digits + kPrecision, quint64(scaled)).ptr;
        result.count = int(end - result.digits);
        result.exponent = result.count - 1 - places;
        while (result.count > 1 && result.digits[result.count - 1] == '0')
            --result.count;
        return result;
    }
    char buffer[64];
    // The shortest text that reads back as the value is found quicker than a rounding to 15
    // digits, and when it has at most 15 digits it is that rounding: a normal double lies within
    // half a unit of its last binary place of it, less than half a unit of the 15th digit.
    auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    std::string_view text(buffer, written.ptr - buffer); // "d[.ddd]e+XX"
    auto e = text.find('e');
    if (magnitude < std::numeric_limits<double>::min() || (e > 2 ? int(e) - 1 : 1) > kPrecision) {
        written = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, kPrecision - 1);
        text = std::string_view(buffer, written.ptr - buffer);
        e = text.find('e');
    }
    result.digits[result.count++] = text[0];
    for (size_t i = 2; i < e; ++i)
        result.digits[result.count++] = text[i];
    std::string_view exponent = text.substr(e + 1);
    if (!exponent.empty() && exponent.front() == '+')
        exponent.remove_prefix(1);
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), result.exponent);
    while (result.count > 1 && result.digits[result.count - 1] == '0')
        --result.count;
    return result;
}

// Digit texts short enough to stay off the heap.
using Digits = QVarLengthArray<char, 48>;

// The 15-digit text of |v| rounded half away from zero to `decimals` places, as the integer
// digits (no leading zeros, empty for zero) and exactly `decimals` fraction digits.
void RoundedParts(double magnitude, int decimals, Digits &integer, Digits &fraction)
{
    const Significant s = SignificantDigits(magnitude);
    integer.clear();
    fraction.clear();
    if (s.exponent >= 0) {
        const int places = s.exponent + 1;
        integer.append(s.digits, std::min(s.count, places));
        while (integer.size() < places)
            integer.append('0');
        if (s.count > places)
            fraction.append(s.digits + places, s.count - places);
    } else {
        for (int i = 0; i < -s.exponent - 1; ++i)
            fraction.append('0');
        fraction.append(s.digits, s.count);
    }

    if (fraction.size() > decimals) {
        const bool up = fraction[decimals] >= '5';
        fraction.resize(decimals);
        if (up) {
            // The carry runs through the fraction into the integer digits.
            qsizetype i = fraction.size() - 1;
            for (; i >= 0 && fraction[i] == '9'; --i)
                fraction[i] = '0';
            if (i >= 0) {
                ++fraction[i];
            } else {
                qsizetype j = integer.size() - 1;
                for (; j >= 0 && integer[j] == '9'; --j)
                    integer[j] = '0';
                if (j >= 0)
                    ++integer[j];
                else
                    integer.insert(integer.begin(), '1');
            }
        }
    } else {
        while (fraction.size() < decimals)
            fraction.append('0');
    }

    qsizetype leading = 0;
    while (leading < integer.size() && integer[leading] == '0')
        ++leading;
    integer.remove(0, leading);
}

// A display pattern read once: exports format every number cell by its column's pattern.
struct Layout {
    QString text; // the pattern, with a digit place added when it has none
    int integerPlaces = 0;
    int fractionPlaces = 0;
    bool thousands = false;
};

const Layout &LayoutOf(const QString &pattern)
{
    // A list has a handful of patterns; the few seen last are kept.
    constexpr size_t kKept = 8;
    thread_local std::vector<std::pair<QString, Layout>> kept;
    thread_local size_t next = 0;
    for (const auto &[known, layout] : kept)
        if (known == pattern)
            return layout;
    Layout layout;
    // A pattern without digit places still shows the number, after its text.
    layout.text = pattern.contains(QLatin1Char('0')) ? pattern : pattern + QLatin1Char('0');
    bool afterPoint = false;
    for (const QChar c : layout.text) {
        if (c == QLatin1Char('0'))
            ++(afterPoint ? layout.fractionPlaces : layout.integerPlaces);
        else if (c == QLatin1Char('.'))
            afterPoint = true;
        else if (c == QLatin1Char(','))
            layout.thousands = true;
    }
    if (kept.size() < kKept) {
        kept.reserve(kKept); // entries never move: a reference given out stays good
        kept.emplace_back(pattern, std::move(layout));
        return kept.back().second;
    }
    auto &slot = kept[next];
    next = (next + 1) % kKept;
    slot = {pattern, std::move(layout)};
    return slot.second;
}

// Whether a number text of the form [-]digits[.digits][e[+-]digits] is below 1 in size,
// however long its exponent; only asked of texts a double cannot hold, so never of zero.
bool BelowOne(std::string_view text)
{
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    const size_t e = text.find_first_of("eE");
    std::string_view mantissa = text.substr(0, e);
    // The power of ten of the first non-zero digit, as written in the mantissa.
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos)
        return true;
    const long long lead = first < point ? (long long)(point - first) - 1 : -(long long)(first - point);
    if (e == std::string_view::npos)
        return lead < 0;
    std::string_view exponent = text.substr(e + 1);
    const bool negative = !exponent.empty() && exponent.front() == '-';
    if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+'))
        exponent.remove_prefix(1);
    while (exponent.size() > 1 && exponent.front() == '0')
        exponent.remove_prefix(1);
    // An exponent of more than 18 digits dwarfs any mantissa a text can hold.
    if (exponent.size() > 18)
        return negative;
    long long power = 0;
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), power);
    return lead + (negative ? -power : power) < 0;
}

QString NonFinite(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

} // namespace

ConvertError::ConvertError(const QString &message)
    : std::runtime_error(message.toUtf8().toStdString())
    , m_text(message)
{
}

ConvertError ConvertError::invalidFloat(const QString &text)
{
    return ConvertError(u'\'' + text + QStringLiteral("' is not a valid floating point value"));
}

ConvertError ConvertError::invalidInteger(const QString &text)
{
    return ConvertError(u'\'' + text + QStringLiteral("' is not a valid integer value"));
}

QString ConvertError::text() const
{
    return m_text;
}

QString FormatGeneral(double v)
{
    if (!std::isfinite(v))
        return NonFinite(v);
    if (v == 0)
        return QStringLiteral("0");

    const Significant s = SignificantDigits(std::fabs(v));
    QString result = v < 0 ? QStringLiteral("-") : QString();
    const QString digits = QString::fromLatin1(s.digits, s.count);

    if (s.exponent >= kPrecision || s.exponent < -5) {
        result += digits.at(0);
        if (digits.size() > 1)
            result += QLatin1Char('.') + digits.mid(1);
        result += QLatin1Char('E') + QString::number(s.exponent);
        return result;
    }

    if (s.exponent < 0) {
        result += QStringLiteral("0.") + QString(-s.exponent - 1, QLatin1Char('0')) + digits;
    } else if (digits.size() <= s.exponent + 1) {
        result += digits + QString(s.exponent + 1 - digits.size(), QLatin1Char('0'));
    } else {
        result += digits.left(s.exponent + 1) + QLatin1Char('.') + digits.mid(s.exponent + 1);
    }
    return result;
}

QString FormatFloat(const QString &pattern, double v)
{
    if (pattern.isEmpty())
        return FormatGeneral(v);
    if (!std::isfinite(v))
        return NonFinite(v);

    const Layout &layout = LayoutOf(pattern);
    Digits integer;
    Digits fraction;
    RoundedParts(std::fabs(v), layout.fractionPlaces, integer, fraction);
    // A value that rounds to zero shows no sign.
    const bool negative =
        v < 0 && (!integer.isEmpty() || std::any_of(fraction.begin(), fraction.end(), [](char c) { return c != '0'; }));
    if (integer.size() < layout.integerPlaces)
        integer.insert(integer.begin(), layout.integerPlaces - integer.size(), '0');

    // Built in place and made a text once: cells of a long list are formatted one after another.
    QVarLengthArray<char16_t, 64> result;
    if (negative)
        result.append(u'-');
    qsizetype nextInteger = 0;
    qsizetype nextFraction = 0;
    auto putIntegerDigits = [&](qsizetype upTo) {
        for (; nextInteger < upTo; ++nextInteger) {
            result.append(char16_t(integer[nextInteger]));
            const qsizetype remaining = integer.size() - nextInteger - 1;
            if (layout.thousands && remaining > 0 && remaining % 3 == 0)
                result.append(u',');
        }
    };

    int integerPlaceSeen = 0;
    bool pointSeen = false;
    for (const QChar c : layout.text) {
        if (c == QLatin1Char('0') && !pointSeen) {
            ++integerPlaceSeen;
            // Digits beyond the places all go out at the first place.
            putIntegerDigits(integer.size() - layout.integerPlaces + integerPlaceSeen);
        } else if (c == QLatin1Char('0')) {
            result.append(char16_t(fraction[nextFraction++]));
        } else if (c == QLatin1Char('.')) {
            if (pointSeen)
                continue; // only the first point counts
            pointSeen = true;
            putIntegerDigits(integer.size());
            if (layout.fractionPlaces > 0)
                result.append(u'.');
        } else if (c != QLatin1Char(',')) {
            result.append(c.unicode());
        }
    }
    return QString(reinterpret_cast<const QChar *>(result.constData()), result.size());
}

bool TryStrToFloat(const QString &text, double &value)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
        return false;

    QByteArray latin = trimmed.toLatin1();
    if (latin.startsWith('+'))
        latin.remove(0, 1);
    const char *begin = latin.constData();
    const char *end = begin + latin.size();
    double parsed = 0;
    const auto result = std::from_chars(begin, end, parsed);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small for a double reads as zero; too large is not a value.
        if (!BelowOne(std::string_view(begin, size_t(end - begin))))
            return false;
        parsed = 0;
    } else if (result.ec != std::errc() || result.ptr != end) {
        return false;
    }
    value = parsed;
    return true;
}

double StrToFloat(const QString &text)
{
    double value = 0;
    if (!TryStrToFloat(text, value))
        throw ConvertError::invalidFloat(text);
    return value;
}

QString DateToStr(const QDate &date)
{
    return date.toString(QLatin1String(kShortDateFormat));
}

QString TimeToStr(const QTime &time)
{
    return time.toString(QLatin1String(kLongTimeFormat));
}

QString DateTimeToStr(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    return DateToStr(dateTime.date()) + QLatin1Char(' ') + TimeToStr(dateTime.time());
}

QDate StrToDate(const QString &text)
{
    static const QRegularExpression date(
        QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"));
    const QRegularExpressionMatch match = date.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

QString FormatMMDD(const QDate &date)
{
    return date.toString(QStringLiteral("MMdd"));
}

bool IsNumberText(const QString &text)
{
    double v = 0;
    return TryStrToFloat(text, v);
}

bool IsWeightText(const QString &text)
{
    double v = 0;
    return TryStrToFloat(text, v) && v > 0;
}

QString NumberFieldProblem(const QString &fieldName, const QString &text)
{
    return IsNumberText(text) ? QString() : QStringLiteral("请输入正确的") + fieldName + QStringLiteral("!");
}
