#include "platform/LocalFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace LocalFiles {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

}  // namespace

bool exists(const QString &path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool makePrivateFolder(const QString &path, const QString &ownFrom) {
    if (path.isEmpty())
        return false;
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    QString own = ownFrom.isEmpty() ? target : QDir::cleanPath(QDir(ownFrom).absolutePath());
    if (target != own && !target.startsWith(own + QLatin1Char('/')))
        own = target;   // not above path: only path itself is ours

    // The missing folders, nearest the root first: each is made with its final permissions, so
    // none is open to others even for a moment.
    QStringList missing;
    for (QString folder = target; !QFileInfo::exists(folder);) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString &folder : std::as_const(missing)) {
        // Made by another process meanwhile: taken as it is, and judged below as ours or not.
        if (!QDir().mkdir(folder, kOwnerOnly) && !QFileInfo(folder).isDir())
            return false;
    }
    if (!QFileInfo(target).isDir())
        return false;

    for (QString folder = target;; folder = QFileInfo(folder).path()) {
        const QFileInfo info(folder);
        if (info.isDir() && !info.isSymLink() && (info.permissions() & kOthers))
            QFile::setPermissions(folder, info.permissions() & ~kOthers);
        if (folder == own || QFileInfo(folder).path() == folder)
            break;
    }
    return true;
}

}  // namespace LocalFiles
