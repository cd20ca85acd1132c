#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// One weight as a scale reported it, already in kilograms.
struct ScaleReading {
    double kg = 0;
    bool stable = false;
    bool overload = false; // over capacity or under zero: the figure means nothing
    bool net = false;      // net (tared) rather than gross
    QByteArray frame;      // the bytes it was read from, kept by whatever records the weight
};

// The frame formats a scale may speak, as chosen in settings.
enum class ScaleProtocol { Continuous, Poll8217, Indicator };

// The settings texts of the protocols, in the order of the enum: "连续", "托利多8217", "称重仪表".
const QStringList &ScaleProtocolNames();
// The protocol a settings text names; Continuous for an unknown or empty text.
ScaleProtocol ScaleProtocolFromName(const QString &name);
QString ScaleProtocolName(ScaleProtocol protocol);

// Kilograms from a figure in a scale's unit ("kg", "g", "lb", any case); false for another unit.
bool ToKilograms(double value, const QString &unit, double *kg);

// A frame as a person reads it: printable ASCII as it stands, other bytes as <hex>.
QString FrameText(const QByteArray &frame);
