/*
 * Registers the icon fonts packaged as Qt resources and answers which families exist and where
 * each one's file lives. All three functions walk the same kFonts table.
 */
#include "platform/IconFonts.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>

namespace IconFonts {

namespace {

struct Packaged {
    const char *family;
    const char *path;
};

constexpr Packaged kFonts[] = {
    {"tovrim", ":/fonts/tovrim.ttf"},
    {"iconfont", ":/fonts/iconfont.ttf"},
    {"IconFont", ":/fonts/iconfont-menu.ttf"},
};

}  // namespace

QStringList families()
{
    QStringList list;
    for (const Packaged &f : kFonts)
        list << QString::fromLatin1(f.family);
    return list;
}

QString resourcePath(const QString &family)
{
    for (const Packaged &f : kFonts) {
        if (family == QLatin1String(f.family))
            return QString::fromLatin1(f.path);
    }
    return {};
}

bool load()
{
    // -1 means not tried yet, 0 means some font failed, 1 means all loaded; a failed attempt is
    // not retried.
    static int loaded = -1;
    if (loaded >= 0)
        return loaded == 1;
    bool all = true;
    for (const Packaged &f : kFonts) {
        QFile file(QString::fromLatin1(f.path));
        // An unreadable resource and data the font database rejects both come out as -1.
        const int id = file.open(QIODevice::ReadOnly) ? QFontDatabase::addApplicationFontFromData(file.readAll()) : -1;
        if (id < 0) {
            qWarning().noquote() << "icon font" << f.family << "could not be loaded from" << f.path;
            all = false;
        }
    }
    loaded = all ? 1 : 0;
    return all;
}

}  // namespace IconFonts
