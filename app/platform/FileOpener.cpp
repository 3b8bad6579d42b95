/*
 * open() checks isDeclined() first, then requires a regular file, and hands its absolute path as a
 * file URL to the desktop's default handler. isDeclined() judges by the lower-cased suffix, then
 * by the executable bit.
 */
#include "platform/FileOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace FileOpener {

namespace {

// Packages and scripts: opening one with "the default program" means installing or running it.
constexpr const char *kDeclinedSuffixes[] = {"apk",  "apks", "xapk", "aab",     "deb", "rpm", "snap",
                                             "flatpak", "appimage", "run", "bin", "sh",  "bash", "py",
                                             "pl",   "desktop", "jar", "exe",  "msi", "bat", "cmd"};

}  // namespace

bool isDeclined(const QString &path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    for (const char *declined : kDeclinedSuffixes) {
        if (suffix == QLatin1String(declined))
            return true;
    }
    // Only an existing file can count as executable here, so a path that does not exist is
    // declined by its suffix alone.
    return info.exists() && info.isExecutable();
}

Outcome open(const QString &path) {
    if (isDeclined(path))
        return Outcome::Declined;
    const QFileInfo info(path);
    if (!info.isFile())
        return Outcome::Failed;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? Outcome::Opened
                                                                                    : Outcome::Failed;
}

}  // namespace FileOpener
