/*
 * Builds sizing notices unaccepted, so only a receiver's accept marks a new rectangle; the type
 * registers once.
 */
#include "WindowSizingEvent.h"

WindowSizingEvent::WindowSizingEvent(int edge, const QRect &rect)
    : QEvent(eventType()), m_edge(edge), m_rect(rect)
{
    setAccepted(false);
}

QEvent::Type WindowSizingEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
