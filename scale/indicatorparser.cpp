/*
 * Reads and builds the twelve-byte checksummed indicator frame. ParseFrame checks the framing
 * bytes, sign, six digits, decimal count and XOR check before giving the weight, and MakeFrame
 * writes the same layout. Feed slides through the buffer from one STX to the next and counts equal
 * weights in a row to call a reading stable.
 */
#include "scale/scaleparser.h"

#include <cmath>

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr qsizetype kFrameSize = 12;

// The check as it travels: two upper-case hex characters, high nibble first.
QByteArray checkText(quint8 x)
{
    return QByteArray::number(x, 16).toUpper().rightJustified(2, '0');
}

quint8 check(const QByteArray &frame)
{
    quint8 x = 0;
    // Bytes 1 to 8 are the sign, the six digits and the decimal count; the STX at 0 is left out.
    for (qsizetype i = 1; i <= 8; ++i)
        x ^= quint8(frame[i]);
    return x;
}

} // namespace

bool IndicatorParser::ParseFrame(const QByteArray &frame, double *kg)
{
    if (frame.size() != kFrameSize || frame[0] != kStx || frame[kFrameSize - 1] != kEtx)
        return false;
    const char sign = frame[1];
    if (sign != '+' && sign != '-')
        return false;
    qint64 digits = 0;
    for (qsizetype i = 2; i <= 7; ++i) {
        if (frame[i] < '0' || frame[i] > '9')
            return false;
        digits = digits * 10 + (frame[i] - '0');
    }
    const char decimals = frame[8];
    if (decimals < '0' || decimals > '5')
        return false;
    // Compared upper-cased, so a check sent in lower-case hex still passes.
    if (frame.mid(9, 2).toUpper() != checkText(check(frame)))
        return false;
    *kg = double(digits) / std::pow(10.0, decimals - '0') * (sign == '-' ? -1 : 1);
    return true;
}

QByteArray IndicatorParser::MakeFrame(double kg, int decimals)
{
    const auto digits = qint64(std::llround(std::fabs(kg) * std::pow(10.0, decimals)));
    QByteArray f;
    f += kStx;
    f += kg < 0 ? '-' : '+';
    // Only the six lowest digits fit: 1234.5678 kg at 3 decimals rounds to 1234568 and is sent as
    // 234568.
    f += QByteArray::number(digits).rightJustified(6, '0').right(6);
    f += char('0' + decimals);
    f += checkText(check(f));
    f += kEtx;
    return f;
}

std::vector<ScaleReading> IndicatorParser::Feed(const QByteArray &bytes)
{
    m_pending += bytes;
    std::vector<ScaleReading> out;
    while (SkipTo(kStx)) {
        // A frame not yet complete waits at the buffer's start for the next Feed.
        if (m_pending.size() < kFrameSize)
            break;
        double kg = 0;
        if (!ParseFrame(m_pending.left(kFrameSize), &kg)) {
            m_pending.remove(0, 1); // not a frame after all: look for the next start
            continue;
        }
        ScaleReading r;
        r.frame = m_pending.left(kFrameSize);
        m_pending.remove(0, kFrameSize);
        // Weights are compared exactly: three frames of 1.234 in a row make the third stable, and
        // a different weight restarts the count at 1.
        m_repeats = kg == m_last ? m_repeats + 1 : 1;
        m_last = kg;
        r.kg = kg;
        r.stable = m_repeats >= kStableFrames;
        out.push_back(r);
    }
    return out;
}
