// What the program asks of the file system about files it did not open itself.
#pragma once

#include <QString>

namespace LocalFiles {

// True when a regular file is at path (a link counts only when it leads to one).
bool exists(const QString &path);

}  // namespace LocalFiles
