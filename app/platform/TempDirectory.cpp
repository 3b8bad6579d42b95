/*
 * Returns the cleaned system temporary path, or empty text when it names no existing directory.
 */
#include "platform/TempDirectory.h"

#include <QDir>
#include <QFileInfo>

namespace TempDirectory {

QString path() {
    const QString dir = QDir::cleanPath(QDir::tempPath());
    return QFileInfo(dir).isDir() ? dir : QString();
}

}  // namespace TempDirectory
