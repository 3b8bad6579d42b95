#include "platform/FontMap.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

namespace FontMap {

const QList<Entry> &entries() {
    // Uyghur faces come from fonts-ukij-uyghur, Chinese from fonts-wqy-microhei (Noto CJK when
    // that is what the machine has). "Qaruvel" labels short Latin and digit texts (the splash
    // countdown), so it gets a heavy UKIJ face with Latin glyphs.
    static const QList<Entry> map = {
        {QStringLiteral("UKIJEkran"), {QStringLiteral("UKIJ Ekran"), QStringLiteral("UKIJ_Mac Ekran")}},
        {QStringLiteral("UKIJSlsTom"), {QStringLiteral("UKIJ Sulus Tom"), QStringLiteral("UKIJ Sulus")}},
        {QStringLiteral("Qaruvel"), {QStringLiteral("UKIJ Tuz Tom"), QStringLiteral("UKIJ Ekran")}},
        {QStringLiteral("Microsoft"),
         {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("UKIJ CJK")}},
    };
    return map;
}

void install() {
    const QStringList present = QFontDatabase::families();
    for (const Entry &entry : entries()) {
        // Only installed families go in, in the map's order, so Qt never stops at a missing one;
        // with none installed the name falls through to the system's default matching.
        QStringList substitutes;
        for (const QString &family : entry.installed) {
            if (present.contains(family, Qt::CaseInsensitive))
                substitutes << family;
        }
        QFont::removeSubstitutions(entry.family);
        if (!substitutes.isEmpty())
            QFont::insertSubstitutions(entry.family, substitutes);
    }
}

QString themeFamily(const QString &locale) {
    const QString language =
        QString(locale).replace(QLatin1Char('-'), QLatin1Char('_')).section(QLatin1Char('_'), 0, 0);
    return language == QLatin1String("ug") ? QStringLiteral("UKIJEkran") : QStringLiteral("Microsoft");
}

void applyThemeFont(const QString &locale) {
    if (QFont::substitutes(QStringLiteral("UKIJEkran")).isEmpty())
        install();
    QFont font = QGuiApplication::font();
    font.setFamilies({themeFamily(locale)});
    QGuiApplication::setFont(font);
}

QString resolvedFamily(const QString &family) {
    return QFontInfo(QFont(family)).family();
}

}  // namespace FontMap
