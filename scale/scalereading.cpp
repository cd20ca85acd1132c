/*
 * Maps the protocol names chosen in settings to the enum and back by their position in one list.
 * It also converts a scale's figure in its own unit to kilograms, and turns a raw frame into text
 * that can be stored and read. The list's order is what ties each name to its enum value, so the
 * list and the enum must change together.
 */
#include "scale/scalereading.h"

const QStringList &ScaleProtocolNames()
{
    static const QStringList names{QStringLiteral("连续"), QStringLiteral("托利多8217"), QStringLiteral("称重仪表")};
    return names;
}

ScaleProtocol ScaleProtocolFromName(const QString &name)
{
    const qsizetype i = ScaleProtocolNames().indexOf(name.trimmed());
    return i < 0 ? ScaleProtocol::Continuous : ScaleProtocol(i);
}

QString ScaleProtocolName(ScaleProtocol protocol)
{
    // QStringList::value returns an empty string for an index outside the list, so a value past
    // the last name gives "" rather than failing.
    return ScaleProtocolNames().value(int(protocol));
}

bool ToKilograms(double value, const QString &unit, double *kg)
{
    const QString u = unit.trimmed().toLower();
    if (u == QLatin1String("kg"))
        *kg = value;
    else if (u == QLatin1String("g"))
        *kg = value / 1000;
    else if (u == QLatin1String("lb"))
        *kg = value * 0.45359237; // the international pound
    else
        return false;
    return true;
}

QString FrameText(const QByteArray &frame)
{
    QString text;
    for (const char c : frame) {
        const auto b = quint8(c);
        // The escape character itself is escaped, so the text reads back without ambiguity: the
        // bytes 31 3C 32 0D come out as 1<3C>2<0D>.
        if (b >= 0x20 && b < 0x7f && b != '<')
            text += QLatin1Char(c);
        else
            text += QLatin1Char('<') + QString::number(b, 16).toUpper().rightJustified(2, u'0') + QLatin1Char('>');
    }
    return text;
}
