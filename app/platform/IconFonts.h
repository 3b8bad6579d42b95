// The icon fonts "tovrim", "iconfont" and "IconFont" that the screens draw their symbols with.
// They are made at build time from an open icon set (tools/iconfonts) and travel inside the
// application library; load() makes them known to the font database.
//
// In QML:  Text { font.family: "iconfont"; text: "\ue606" }   // the search symbol
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace IconFonts {

// Registers the three fonts with QFontDatabase; later calls do nothing. Needs a
// QGuiApplication. Returns whether all three are available.
bool load();

// The families the screens ask for.
QStringList families();

// The packaged font of a family (a qrc path); empty for an unknown family. Qt matches family
// names without regard to case, so "iconfont" and "IconFont" carry each other's glyphs too.
QString resourcePath(const QString &family);

}  // namespace IconFonts
