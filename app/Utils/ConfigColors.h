// Colours shared by many views.
#pragma once

#include <QColor>
#include <QRgb>

namespace Config {

// Unfocused background of top-bar buttons and of many tiles: grey 0x25 at alpha 0x38.
inline constexpr QRgb bg_tomig = 0x38252525;

// The focus accent of buttons and tiles.
inline constexpr QRgb focus_orange = 0xFFFF6E40;

inline QColor bgTomigColor() { return QColor::fromRgba(bg_tomig); }

}  // namespace Config
