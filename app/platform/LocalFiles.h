// What the program asks of the file system about files it did not open itself, and the private
// folders it keeps its own files in.
#pragma once

#include <QString>

namespace LocalFiles {

// True when a regular file is at path (a link counts only when it leads to one).
bool exists(const QString &path);

// Makes the folder at path with every missing folder above it, each open to its owner only
// (0700, whatever the umask says: the folders hold the signed-in user's record and the
// pictures they saw). Folders that were there keep their permissions, except path itself and
// those between ownFrom and path (both included, ownFrom being path or a folder above it):
// they are the program's own, so what an older run left open to others is closed. True when
// the folder is there at the end.
bool makePrivateFolder(const QString &path, const QString &ownFrom = {});

}  // namespace LocalFiles
