/*
 * Writes a version 3 compound document that holds a single stream under the root entry. Begin
 * reserves one 512-byte sector for the header. Append streams the data straight to the device, and
 * Patch rewrites bytes already appended. Finish pads the stream, appends one directory sector, the
 * FAT and any DIFAT sectors, then seeks back to fill in the header. Sector numbers count from just
 * after the header, so the stream starts at sector 0. The calls must come in the order Begin, then
 * Append and Patch, then Finish. CompoundDocument runs this sequence on an in-memory buffer.
 */
#include "reporting/compounddocument.h"

#include <QBuffer>
#include <QtEndian>

namespace {

constexpr int kSector = 512;
// Each sector holds 128 sector ids of four bytes each.
constexpr int kIdsPerSector = kSector / 4;
constexpr int kHeaderDifat = 109;
constexpr int kMiniStreamCutoff = 4096;
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Builds one 128-byte directory entry. The name is stored as UTF-16, cut to 31 characters plus a
// zero, and padded to 64 bytes. Type 0 gives an unused entry with a zero name and zero length.
QByteArray directoryEntry(const QString &name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e;
    if (type != 0) {
        const QString n = name.left(31);
        for (QChar c : n)
            put16(e, c.unicode());
        put16(e, 0);
    }
    e.append(64 - e.size(), '\0');
    // The length counts bytes including the terminator: "Root Entry" gives (10 + 1) * 2 = 22.
    put16(e, type ? quint16((name.left(31).size() + 1) * 2) : 0);
    e.append(char(type));
    e.append(char(type ? 1 : 0)); // black
    put32(e, kNoStream);          // left sibling
    put32(e, kNoStream);          // right sibling
    put32(e, child);
    e.append(16 + 4 + 8 + 8, '\0'); // class id, state bits, creation and modification times
    put32(e, start);
    put32(e, size);
    put32(e, 0); // high half of the size: version 3 files keep it zero
    return e;
}

} // namespace

CompoundDocumentWriter::CompoundDocumentWriter(QIODevice &out, const QString &streamName)
    : m_out(out), m_name(streamName)
{
}

bool CompoundDocumentWriter::Begin()
{
    // Records where the header goes; Patch and Finish seek relative to this position.
    m_start = m_out.pos();
    m_size = 0;
    // This placeholder sector is overwritten with the real header by Finish.
    return m_out.write(QByteArray(kSector, '\0')) == kSector;
}

bool CompoundDocumentWriter::Append(const QByteArray &bytes)
{
    m_size += bytes.size();
    return m_out.write(bytes) == bytes.size();
}

bool CompoundDocumentWriter::Patch(qint64 offset, const QByteArray &bytes)
{
    const qint64 end = m_out.pos();
    // The offset counts from the stream's first byte, just after the header sector. The write
    // position is then restored so that Append continues at the end.
    return m_out.seek(m_start + kSector + offset) && m_out.write(bytes) == bytes.size() && m_out.seek(end);
}

bool CompoundDocumentWriter::Finish()
{
    // Short streams are padded to 4096 bytes so they live in ordinary sectors. streamSize below
    // records the padded length.
    if (m_size < kMiniStreamCutoff && !Append(QByteArray(kMiniStreamCutoff - m_size, '\0')))
        return false;
    const quint32 streamSize = quint32(m_size);
    // The last sector is then filled out: a 5000-byte stream leaves 5000 % 512 = 392 bytes and
    // gets 120 zeros.
    if (m_size % kSector && m_out.write(QByteArray(kSector - m_size % kSector, '\0')) != kSector - m_size % kSector)
        return false;

    // Sectors: the stream, one directory sector, the FAT, then DIFAT sectors when the FAT
    // outgrows the header's 109 slots.
    const int streamSectors = int((m_size + kSector - 1) / kSector);
    const int dirSector = streamSectors;
    int fatSectors = 1;
    int difatSectors = 0;
    // Grows the FAT until it holds an id for every sector, including its own sectors and the
    // DIFAT's. With 10 stream sectors, 10 + 1 + 1 = 12 ≤ 128, so one FAT sector is enough. Past
    // 109 FAT sectors, each DIFAT sector lists 127 of them.
    for (;;) {
        difatSectors = fatSectors > kHeaderDifat ? (fatSectors - kHeaderDifat + kIdsPerSector - 2) / (kIdsPerSector - 1) : 0;
        if (streamSectors + 1 + fatSectors + difatSectors <= fatSectors * kIdsPerSector)
            break;
        ++fatSectors;
    }
    const int firstFat = dirSector + 1;
    const int firstDifat = firstFat + fatSectors;

    QByteArray tail;
    // The root's child is entry 1 and the root has no stream; the stream entry starts at sector 0.
    // Two empty entries fill the rest of the 512-byte directory sector.
    tail.append(directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0));
    tail.append(directoryEntry(m_name, 2, kNoStream, 0, streamSize));
    tail.append(directoryEntry(QString(), 0, kNoStream, 0, 0));
    tail.append(directoryEntry(QString(), 0, kNoStream, 0, 0));
    // The stream sectors chain in order, and the directory sector ends its own one-sector chain.
    // FAT and DIFAT sectors are marked as such, and every other slot is free.
    for (int i = 0; i < fatSectors * kIdsPerSector; ++i) {
        quint32 id = kFree;
        if (i < streamSectors)
            id = i + 1 < streamSectors ? quint32(i + 1) : kEndOfChain;
        else if (i == dirSector)
            id = kEndOfChain;
        else if (i >= firstFat && i < firstDifat)
            id = kFatSector;
        else if (i >= firstDifat && i < firstDifat + difatSectors)
            id = kDifatSector;
        put32(tail, id);
    }
    // The header lists the first 109 FAT sectors, so DIFAT slots continue from index 109. Each
    // DIFAT sector's last slot links to the next one.
    int fatIndex = kHeaderDifat;
    for (int d = 0; d < difatSectors; ++d) {
        for (int i = 0; i < kIdsPerSector - 1; ++i, ++fatIndex)
            put32(tail, fatIndex < fatSectors ? quint32(firstFat + fatIndex) : kFree);
        put32(tail, d + 1 < difatSectors ? quint32(firstDifat + d + 1) : kEndOfChain);
    }
    if (m_out.write(tail) != tail.size())
        return false;

    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(16, '\0');        // class id
    put16(header, 0x003E);          // minor version
    put16(header, 0x0003);          // major version: 512-byte sectors
    put16(header, 0xFFFE);          // byte order mark
    put16(header, 9);               // sector shift
    put16(header, 6);               // mini sector shift
    header.append(6, '\0');
    put32(header, 0);               // directory sectors (always 0 in version 3)
    put32(header, quint32(fatSectors));
    put32(header, quint32(dirSector));
    put32(header, 0);               // transaction signature
    put32(header, kMiniStreamCutoff);
    put32(header, kEndOfChain);     // no mini FAT
    put32(header, 0);
    // Points to the first DIFAT sector only when there is one.
    put32(header, difatSectors ? quint32(firstDifat) : kEndOfChain);
    put32(header, quint32(difatSectors));
    for (int i = 0; i < kHeaderDifat; ++i)
        put32(header, i < fatSectors ? quint32(firstFat + i) : kFree);
    const qint64 end = m_out.pos();
    // The header is written last, over the placeholder, and then the position returns to the end
    // of the file.
    return m_out.seek(m_start) && m_out.write(header) == header.size() && m_out.seek(end);
}

QByteArray CompoundDocument(const QString &streamName, QByteArray stream)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CompoundDocumentWriter writer(buffer, streamName);
    writer.Begin();
    writer.Append(stream);
    writer.Finish();
    return buffer.data();
}
