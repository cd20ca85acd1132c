// The scale's frame parsers on any bytes: whatever came before, a good frame after it is read;
// and a short stream cut anywhere gives the readings it gives whole.
#include "fuzz/fuzzcheck.h"
#include "scale/scaleparser.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

QString shown(const std::vector<ScaleReading> &readings)
{
    QStringList out;
    for (const ScaleReading &r : readings)
        out << QString::number(r.kg) + (r.stable ? "s" : "") + (r.overload ? "o" : "") + (r.net ? "n" : "");
    return out.join(u' ');
}

bool same(const std::vector<ScaleReading> &a, const std::vector<ScaleReading> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kg != b[i].kg || a[i].stable != b[i].stable || a[i].overload != b[i].overload || a[i].net != b[i].net)
            return false;
    return true;
}

// A frame that must be read as a stable 2.5 kg after anything.
QByteArray goodFrames(ScaleProtocol p)
{
    switch (p) {
    case ScaleProtocol::Poll8217:
        return QByteArray("\x02" "02.500\r\x02?0\r");
    case ScaleProtocol::Indicator:
        return IndicatorParser::MakeFrame(2.5).repeated(IndicatorParser::kStableFrames);
    case ScaleProtocol::Continuous:
        break;
    }
    return QByteArray("\r\nST,GS,+  2.500kg\r\n");
}

} // namespace

// The first byte is where the stream is cut; the rest is the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const QByteArray bytes = QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const qsizetype cut = qsizetype(data[0]) % (bytes.size() + 1);
    for (ScaleProtocol p : {ScaleProtocol::Continuous, ScaleProtocol::Poll8217, ScaleProtocol::Indicator}) {
        const auto whole = MakeScaleParser(p);
        const std::vector<ScaleReading> all = whole->Feed(bytes);
        for (const ScaleReading &r : all)
            FUZZ_CHECK(std::isfinite(r.kg), "not a number from: " + QString::fromLatin1(bytes.toHex()));
        const std::vector<ScaleReading> after = whole->Feed(goodFrames(p));
        FUZZ_CHECK(!after.empty() && after.back().kg == 2.5 && after.back().stable && !after.back().overload,
                   "good frame lost after: " + QString::fromLatin1(bytes.toHex()) + " gave " + shown(after));
        // Below every buffer's bound, where a stream is cut makes no difference.
        if (bytes.size() <= 64) {
            const auto pieces = MakeScaleParser(p);
            std::vector<ScaleReading> split = pieces->Feed(bytes.left(cut));
            const std::vector<ScaleReading> rest = pieces->Feed(bytes.mid(cut));
            split.insert(split.end(), rest.begin(), rest.end());
            FUZZ_CHECK(same(split, all), shown(split) + " instead of " + shown(all) + " cut at " +
                                             QString::number(cut) + " of " + QString::fromLatin1(bytes.toHex()));
        }
    }
    return 0;
}
