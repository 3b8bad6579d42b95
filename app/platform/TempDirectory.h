// The system's temporary directory ($TMPDIR, else /tmp), as an absolute path without a
// trailing "/"; empty when it does not exist or is no directory.
#pragma once

#include <QString>

namespace TempDirectory {

QString path();

}  // namespace TempDirectory
