#include "scale/scaleparser.h"

void ScaleParser::Bound(qsizetype limit)
{
    if (m_pending.size() > limit)
        m_pending = m_pending.right(limit / 2);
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
