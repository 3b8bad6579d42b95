// The desktop host's rules as plain functions: window geometry for a monitor's DPI, keeping the
// window at 16:9 while the user drags its border, and turning the command line into the texts
// the application's entry receives.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <string>
#include <vector>

namespace host {

// The ratio the host keeps: the double nearest to 16/9.
inline constexpr double kAspect16x9 = 16.0 / 9.0;

// Position and size designed for 96 DPI, scaled to `dpi`; each value truncated toward zero.
QRect scaleWindowGeometry(QPoint origin, QSize size, double dpi);

// The aspect sizing rule the plug-ins share (WindowSizingRule.h), at the host's own 16:9.
std::optional<QRect> sizing16x9(int edge, const QRect &proposed,
                                const std::optional<QRect> &monitor, bool maximised);

// Which edge or corner a drag moved to get from `before` to `after`: 0 when nothing moved or
// when opposite edges moved together (a move, a maximise, a restore).
int sizingEdgeBetween(const QRect &before, const QRect &after);

// `text` (zero-terminated, in the encoding named by `codeset`) as UTF-8; an empty text when it
// is missing or not valid in that encoding. The C locale's ASCII counts as UTF-8, as it does
// for Qt.
std::string toUtf8(const char *text, const char *codeset);
// The same in the encoding of the current LC_CTYPE locale.
std::string toUtf8(const char *text);

// The arguments after the program name, each through toUtf8, in order; an argument that does
// not convert is an empty text in its place.
std::vector<std::string> entryArgumentsFromCommandLine(int argc, const char *const *argv);

}  // namespace host
