#pragma once
#include "scale/scalereading.h"

#include <QByteArray>
#include <memory>
#include <vector>

// Turns the bytes a scale sends into readings. Bytes arrive in pieces of any size: a frame
// split over two reads is joined, and garbage or a frame that fails its checks is skipped up
// to the next frame start, so reading resynchronises by itself.
class ScaleParser {
public:
    virtual ~ScaleParser() = default;
    // Takes the bytes just read; the readings of every frame they complete, oldest first.
    virtual std::vector<ScaleReading> Feed(const QByteArray &bytes) = 0;
    // For a scale that answers only when asked: the next request to send, else empty.
    virtual QByteArray NextPoll() { return {}; }

protected:
    QByteArray m_pending; // bytes of a frame not yet complete
    // Drops what was buffered once it can no longer hold a frame, so garbage never piles up.
    void Bound(qsizetype limit);
    // Drops the bytes before the next frame start; false, with nothing kept, when there is none.
    bool SkipTo(char start);
};

std::unique_ptr<ScaleParser> MakeScaleParser(ScaleProtocol protocol);

// "ST,GS,+  1.234kg" lines: ST stable, US unstable, OL overload; GS gross, NT net; kg, g, lb.
class ContinuousParser : public ScaleParser {
public:
    std::vector<ScaleReading> Feed(const QByteArray &bytes) override;
    // One line without its line end; false when it is not a frame.
    static bool ParseLine(const QByteArray &line, ScaleReading *reading);
};

// Poll and answer: "W" asks for the weight (STX, the weight in kg, CR, or STX "?" status CR
// when there is no valid weight), "S" for the status byte (STX "?" status CR; bit 0 motion,
// bit 1 over capacity, bit 2 under zero). A reading is made at each status answer from the
// weight answered just before it, so a weight is never called stable on an older status.
class Poll8217Parser : public ScaleParser {
public:
    std::vector<ScaleReading> Feed(const QByteArray &bytes) override;
    QByteArray NextPoll() override;

private:
    bool m_askWeight = true;
    bool m_haveWeight = false; // a weight answer came since the last status
    double m_kg = 0;
    QByteArray m_weightAnswer; // the answer m_kg came from, part of the reading's frame
};

// The checksummed frame of common weighing indicators: STX, sign, six digits, the count of
// decimals, the XOR of those eight bytes as two hex characters (high nibble first), ETX. The
// frame carries no motion flag: a weight is stable once kStableFrames frames in a row agree.
class IndicatorParser : public ScaleParser {
public:
    static constexpr int kStableFrames = 3;
    std::vector<ScaleReading> Feed(const QByteArray &bytes) override;
    // A whole frame from STX to ETX; false when it is malformed or its check fails.
    static bool ParseFrame(const QByteArray &frame, double *kg);
    // A frame for a weight with the given decimals (for the emulator and tests).
    static QByteArray MakeFrame(double kg, int decimals = 3);

private:
    double m_last = 0;
    int m_repeats = 0;
};
