#pragma once
#include <QByteArray>
#include <QStringEncoder>
#include <QStringView>
#include <vector>

// Texts encoded in GBK into a byte buffer, byte for byte as Qt's encoder gives them for the
// texts one after another. GBK keeps ASCII as it is and gives any other character of the basic
// plane the same bytes wherever it stands, so each such character goes through the encoder
// once and is remembered: an export of a long list repeats a few hundred characters and spent
// much of its time in the encoder. Surrogates (and the character after one) still go through
// the encoder, which pairs them.
class GbkBytes {
public:
    void Append(QStringView text) { append(text, false); }
    // The text with every double quote doubled.
    void AppendDoublingQuotes(QStringView text) { append(text, true); }
    // The bytes made since the last Clear.
    QByteArrayView Bytes() const { return QByteArrayView(m_buffer.constData(), m_used); }
    void Clear() { m_used = 0; }

private:
    void append(QStringView text, bool doublingQuotes);
    char *room(qsizetype bytes);
    quint32 known(char16_t c);
    void throughEncoder(QStringView piece);

    QByteArray m_buffer; // its first m_used bytes are made
    qsizetype m_used = 0;
    QStringEncoder m_encoder{"GBK"};
    QStringEncoder m_alone{"GBK", QStringEncoder::Flag::Stateless};
    std::vector<quint32> m_known; // per character: its length << 24 | its bytes; 0 not yet seen
    bool m_afterSurrogate = false; // the encoder may hold half a pair
};
