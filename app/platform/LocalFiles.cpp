#include "platform/LocalFiles.h"

#include <QFileInfo>

namespace LocalFiles {

bool exists(const QString &path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

}  // namespace LocalFiles
