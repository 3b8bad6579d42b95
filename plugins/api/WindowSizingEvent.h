// The host's notice that the user changed the size of its top-level window by dragging one
// edge or corner. The rectangle is the outer window rectangle (frame included) in logical
// pixels; a receiver that wants another rectangle sets it and accepts the event.
#pragma once

#include "SarvekPluginApi.h"

#include <QEvent>
#include <QRect>

class SARVEK_PLUGIN_API WindowSizingEvent : public QEvent {
public:
    // The dragged edge, numbered as the sizing rule's table numbers them.
    enum Edge {
        NoEdge = 0,
        LeftEdge = 1,
        RightEdge = 2,
        TopEdge = 3,
        TopLeftCorner = 4,
        TopRightCorner = 5,
        BottomEdge = 6,
        BottomLeftCorner = 7,
        BottomRightCorner = 8,
    };

    WindowSizingEvent(int edge, const QRect &rect);

    static QEvent::Type eventType();

    int edge() const { return m_edge; }
    QRect rect() const { return m_rect; }
    void setRect(const QRect &rect) { m_rect = rect; }

private:
    int m_edge;
    QRect m_rect;
};
