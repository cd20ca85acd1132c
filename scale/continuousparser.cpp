/*
 * Reads the line-by-line output of a continuous scale. Feed cuts the buffered bytes at each CR or
 * LF and hands each non-empty line to ParseLine, which finds the frame at the line's end and fills
 * in the weight in kg, stability, overload and net or gross. Bytes after the last line end stay
 * buffered for the next Feed.
 */
#include "scale/scaleparser.h"

#include <QRegularExpression>

bool ContinuousParser::ParseLine(const QByteArray &line, ScaleReading *reading)
{
    // Garbage before a frame on the same line is skipped: the frame starts at its last status.
    static const QRegularExpression frame(
        QStringLiteral("(ST|US|OL),(GS|NT),([+-]?) *([0-9]*\\.?[0-9]+) *(kg|g|lb) *$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression overload(QStringLiteral("OL,(GS|NT),"), QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromLatin1(line);
    QRegularExpressionMatch m;
    // Each start offset is tried from the end back to 0, anchored there, so the first match is the
    // frame beginning latest on the line: in "xxST,GS,+1.0kg" the leading garbage is passed over.
    for (qsizetype from = text.size(); from >= 0; --from) {
        m = frame.match(text, from, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch())
            break;
    }
    if (!m.hasMatch()) {
        // An overloaded scale may send no figure at all ("OL,GS,+  OL"); the state still counts.
        const QRegularExpressionMatch o = overload.match(text);
        if (!o.hasMatch())
            return false;
        *reading = ScaleReading{0, false, true, o.captured(1).compare(QLatin1String("NT"), Qt::CaseInsensitive) == 0};
        return true;
    }
    double kg = 0;
    // When ToKilograms refuses the figure and unit, the line counts as no frame.
    if (!ToKilograms(m.captured(4).toDouble(), m.captured(5), &kg))
        return false;
    if (m.captured(3) == QLatin1String("-"))
        kg = -kg;
    const QString status = m.captured(1).toUpper();
    reading->kg = kg;
    reading->stable = status == QLatin1String("ST");
    reading->overload = status == QLatin1String("OL");
    reading->net = m.captured(2).toUpper() == QLatin1String("NT");
    return true;
}

std::vector<ScaleReading> ContinuousParser::Feed(const QByteArray &bytes)
{
    m_pending += bytes;
    std::vector<ScaleReading> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        const char c = m_pending[i];
        if (c != '\r' && c != '\n')
            continue;
        ScaleReading r;
        // A CR directly followed by LF leaves an empty line between them, which is skipped.
        if (i > start && ParseLine(m_pending.mid(start, i - start), &r)) {
            r.frame = m_pending.mid(start, i - start);
            out.push_back(r);
        }
        start = i + 1;
    }
    // Only the bytes after the last line end remain: the start of a line still arriving.
    m_pending.remove(0, start);
    Bound(256); // a line never gets this long
    return out;
}
