// The rule that keeps a window at one aspect ratio while the user drags an edge or a corner.
// It lives with the plug-in interface so that the host (at 16:9) and the window-control plug-in
// (at the ratio the application asks for) apply one and the same rule, and no plug-in needs the
// host's own code.
#pragma once

#include "SarvekPluginApi.h"

#include <QRect>

#include <optional>

// The correction for a drag of `edge` (WindowSizingEvent::Edge numbering, 0 = none) that
// proposes the outer rectangle `proposed`. Empty when the drag is left as it is: no edge, a
// maximised window, or a rectangle covering at least 95 % of `monitor` in both directions.
// Otherwise the corrected rectangle (unchanged for edges above 8): the width leads for sides
// and corners, the height for the top and bottom edges; the left edge never moves. An absent
// or empty `monitor` (it could not be read) never exempts a drag.
SARVEK_PLUGIN_API std::optional<QRect> sizingToAspect(int edge, const QRect &proposed,
                                                      const std::optional<QRect> &monitor,
                                                      bool maximised, double ratio);
