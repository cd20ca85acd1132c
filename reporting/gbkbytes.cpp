#include "reporting/gbkbytes.h"

#include <QChar>
#include <algorithm>

namespace {
// What a character the memo cannot hold is marked with.
constexpr quint32 kUnkept = 0xffffffffu;
// The most bytes a remembered character takes.
constexpr qsizetype kMostBytes = 3;
} // namespace

char *GbkBytes::room(qsizetype bytes)
{
    if (m_used + bytes > m_buffer.size())
        m_buffer.resize(std::max(2 * m_buffer.size(), m_used + bytes));
    return m_buffer.data() + m_used;
}

void GbkBytes::throughEncoder(QStringView piece)
{
    char *start = room(m_encoder.requiredSpace(piece.size()));
    m_used += m_encoder.appendToBuffer(start, piece) - start;
}

quint32 GbkBytes::known(char16_t c)
{
    if (m_known.empty())
        m_known.assign(0x10000, 0);
    quint32 &known = m_known[c];
    if (!known) {
        const QByteArray bytes = m_alone.encode(QStringView(&c, 1));
        known = kUnkept;
        if (!bytes.isEmpty() && bytes.size() <= kMostBytes) {
            known = quint32(bytes.size()) << 24;
            for (qsizetype i = 0; i < bytes.size(); ++i)
                known |= quint32(quint8(bytes[i])) << (8 * i);
        }
    }
    return known;
}

void GbkBytes::append(QStringView text, bool doublingQuotes)
{
    // Room for the longest outcome of what is left, so the bytes go straight in.
    const qsizetype most = 2 * kMostBytes * text.size();
    char *out = room(most);
    // Read into locals: the bytes written could alias the members, which would be read again
    // for every character.
    const char16_t *in = text.utf16();
    const quint32 *known = nullptr;
    bool afterSurrogate = m_afterSurrogate;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = in[i];
        if (c < 0x80 && !afterSurrogate) {
            *out++ = char(c);
            if (c == u'"' && doublingQuotes)
                *out++ = '"';
            continue;
        }
        if (!afterSurrogate && !QChar::isSurrogate(c)) {
            if (!known) {
                if (m_known.empty())
                    m_known.assign(0x10000, 0);
                known = m_known.data();
            }
            const quint32 bytes = known[c] ? known[c] : this->known(c);
            if (bytes != kUnkept) {
                for (quint32 b = 0; b < bytes >> 24; ++b)
                    *out++ = char(bytes >> (8 * b));
                continue;
            }
        }
        // Through the encoder itself, which holds the first half of a pair until the second.
        m_used = out - m_buffer.constData();
        throughEncoder(QStringView(&c, 1));
        if (c == u'"' && doublingQuotes)
            throughEncoder(u"\"");
        m_afterSurrogate = afterSurrogate = QChar::isHighSurrogate(c);
        out = room(most);
    }
    m_used = out - m_buffer.constData();
}
