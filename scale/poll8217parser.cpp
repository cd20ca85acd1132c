/*
 * Drives a scale that answers only when polled. NextPoll alternates W and S requests. Feed reads
 * each STX…CR answer and keeps a weight answer in member state until the status answer after it
 * turns that weight into a reading.
 */
#include "scale/scaleparser.h"

#include <QRegularExpression>

namespace {

constexpr char kStx = 0x02;
constexpr char kCr = 0x0d;

} // namespace

QByteArray Poll8217Parser::NextPoll()
{
    // Weight, then status: the status answer closes each reading.
    const QByteArray poll = m_askWeight ? QByteArrayLiteral("W") : QByteArrayLiteral("S");
    m_askWeight = !m_askWeight;
    return poll;
}

std::vector<ScaleReading> Poll8217Parser::Feed(const QByteArray &bytes)
{
    static const QRegularExpression weight(QStringLiteral("^ *(-?) *([0-9]*\\.?[0-9]+) *$"));
    m_pending += bytes;
    std::vector<ScaleReading> out;
    while (SkipTo(kStx)) {
        const qsizetype cr = m_pending.indexOf(kCr);
        if (cr < 0)
            break;
        const QByteArray answer = m_pending.left(cr + 1);
        // The body lies between the STX and the CR, neither included.
        QByteArray body = m_pending.mid(1, cr - 1);
        m_pending.remove(0, cr + 1);
        // A frame cut short by a newer start: the newer one counts.
        if (const qsizetype again = body.lastIndexOf(kStx); again >= 0)
            body = body.mid(again + 1);
        if (body.size() == 2 && body[0] == '?') {
            const auto status = quint8(body[1]);
            ScaleReading r;
            r.kg = m_kg;
            // Bits 1 and 2 both count as overload; the reading is stable only with bit 0 clear, no
            // overload, and a weight answered since the last status.
            r.overload = status & 0x06;
            r.stable = !(status & 0x01) && !r.overload && m_haveWeight;
            r.frame = (m_haveWeight ? m_weightAnswer : QByteArray()) + answer;
            // A second status with no new weight in between gives the old m_kg as an unstable
            // reading.
            m_haveWeight = false;
            out.push_back(r);
            continue;
        }
        const QRegularExpressionMatch m = weight.match(QString::fromLatin1(body));
        // An answer that is neither a status nor a weight is dropped.
        if (!m.hasMatch())
            continue;
        m_kg = m.captured(2).toDouble() * (m.captured(1).isEmpty() ? 1 : -1);
        m_haveWeight = true;
        m_weightAnswer = answer;
    }
    Bound(64);
    return out;
}
