/*
 * Holds the buffer helpers the parsers share and picks the parser for a protocol; Continuous falls
 * through to the continuous parser.
 */
#include "scale/scaleparser.h"

void ScaleParser::Bound(qsizetype limit)
{
    if (m_pending.size() > limit)
        m_pending = m_pending.right(limit / 2);
}

bool ScaleParser::SkipTo(char start)
{
    const qsizetype at = m_pending.indexOf(start);
    if (at < 0) {
        m_pending.clear();
        return false;
    }
    m_pending.remove(0, at);
    return true;
}

std::unique_ptr<ScaleParser> MakeScaleParser(ScaleProtocol protocol)
{
    switch (protocol) {
    case ScaleProtocol::Poll8217:
        return std::make_unique<Poll8217Parser>();
    case ScaleProtocol::Indicator:
        return std::make_unique<IndicatorParser>();
    case ScaleProtocol::Continuous:
        break;
    }
    return std::make_unique<ContinuousParser>();
}
