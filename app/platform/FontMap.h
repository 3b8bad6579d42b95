// The font families the screens ask for by name ("UKIJEkran", "UKIJSlsTom", "Qaruvel",
// "Microsoft") are not installed under those names. One map, installed once at start-up,
// points each of them at installed families (fonts-ukij-uyghur, fonts-wqy-microhei), so a
// view simply writes `font.family: "UKIJEkran"`.
//
// The theme font follows the interface language: "UKIJEkran" for Uyghur, "Microsoft" for
// everything else. It becomes the application's default font, which every Text made after
// the change starts with.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace FontMap {

struct Entry {
    QString family;          // the name the screens use
    QStringList installed;   // installed families, the first one present wins
};

// The map, in a fixed order.
const QList<Entry> &entries();

// Registers the map with Qt's font matching; safe to call again.
void install();

// "UKIJEkran" when the language code of locale is "ug", "Microsoft" otherwise.
QString themeFamily(const QString &locale);

// Makes themeFamily(locale) the application's default font (install() runs first if needed).
void applyThemeFont(const QString &locale);

// The installed family Qt draws `family` with (for checks and diagnostics).
QString resolvedFamily(const QString &family);

}  // namespace FontMap
