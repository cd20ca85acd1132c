#pragma once
#include <QByteArray>
#include <QString>

class QIODevice;

// The compound document file (the container of Excel 97 workbooks) holding one stream
// under the root storage. Streams shorter than 4096 bytes are padded with zeros, so they
// live in normal sectors and no mini stream is needed.
QByteArray CompoundDocument(const QString &streamName, QByteArray stream);

// The same file written to a seekable device as its stream is made: the stream's bytes go
// straight out, the header and the allocation tables follow at the end, so a long stream is
// never held in memory. Each call gives false when the device refuses.
class CompoundDocumentWriter {
public:
    CompoundDocumentWriter(QIODevice &out, const QString &streamName);
    bool Begin();                                     // the header's place
    bool Append(const QByteArray &bytes);             // the stream's next bytes
    qint64 StreamSize() const { return m_size; }
    bool Patch(qint64 offset, const QByteArray &bytes); // overwrites bytes already appended
    bool Finish();                                    // the tables, then the header

private:
    QIODevice &m_out;
    QString m_name;
    qint64 m_start = 0;
    qint64 m_size = 0;
};
