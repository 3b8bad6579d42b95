// What every request to the catalogue API carries: its base address and the fixed headers.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace Config {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// The application version sent in the "version" header and compared by the version check.
inline constexpr const char *version = "1.0.4";

// "https://" + API host setting + "/api.php/"; a request address is this followed by the path.
QString host();

// The fixed header set in the order it is sent. Holds the API token: never log it.
HeaderList headers();

}  // namespace Config
