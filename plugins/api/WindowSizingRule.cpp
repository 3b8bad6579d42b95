/*
 * Corrects a proposed drag rectangle to the ratio by recomputing whichever dimension the dragged
 * edge does not lead; the top-left stays put, except that top corners move the top instead.
 */
#include "WindowSizingRule.h"

#include "WindowSizingEvent.h"

std::optional<QRect> sizingToAspect(int edge, const QRect &proposed,
                                    const std::optional<QRect> &monitor, bool maximised,
                                    double ratio)
{
    if (edge == WindowSizingEvent::NoEdge || maximised)
        return std::nullopt;

    const int width = proposed.width();
    const int height = proposed.height();
    // With a 1920x1080 monitor, the exemption needs width at least 1824 and height at least 1026,
    // using integer division.
    if (monitor && !monitor->isEmpty() && width >= monitor->width() * 95 / 100
        && height >= monitor->height() * 95 / 100)
        return std::nullopt;

    // Both values truncate toward zero; width 1200 at ratio 1.5 gives 800.
    const int heightForWidth = static_cast<int>(width / ratio);
    const int widthForHeight = static_cast<int>(height * ratio);
    QRect corrected = proposed;
    switch (edge) {
    case WindowSizingEvent::LeftEdge:
    case WindowSizingEvent::RightEdge:
    case WindowSizingEvent::BottomLeftCorner:
    case WindowSizingEvent::BottomRightCorner:
        corrected.setHeight(heightForWidth);
        break;
    case WindowSizingEvent::TopEdge:
    case WindowSizingEvent::BottomEdge:
        corrected.setWidth(widthForHeight);
        break;
    case WindowSizingEvent::TopLeftCorner:
    case WindowSizingEvent::TopRightCorner:
        // The bottom edge stays where it is.
        corrected.setTop(proposed.top() + height - heightForWidth);
        corrected.setHeight(heightForWidth);
        break;
    default:
        break;
    }
    return corrected;
}
