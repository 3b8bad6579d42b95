// The fixed lists the long-form desktop player's bar offers: the picture ratios its ratio button
// cycles through (the picture's own, filling the window, 16:9), with the box a ratio takes in a
// window, and the speeds of its speed menu. Labels are in the stored language.
#pragma once

#include <QSizeF>
#include <QString>
#include <QVariantList>

namespace windowsplayer {

inline constexpr int kAspectModeCount = 3;
// The ratio the video layer shows in a mode (-1: fill the window); videoRatio is the picture's own.
qreal aspectRatio(int mode, qreal videoRatio);
QString aspectLabel(int mode);
// The size of the picture's box in a window for a target ratio (-1 fills the window; any other
// ratio is fitted inside it, letterboxed).
QSizeF aspectBox(qreal targetRatio, qreal windowWidth, qreal windowHeight);

// The speed menu's entries, slowest first: rate, label, checked (the one playing at currentRate).
QVariantList speedEntries(qreal currentRate);

}  // namespace windowsplayer
