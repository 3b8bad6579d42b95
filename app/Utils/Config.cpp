/*
 * Builds the base address and the header list each catalogue request carries, from the current
 * application settings.
 */
#include "Utils/Config.h"

#include "Utils/Settings.h"

namespace Config {

QString host() {
    return QStringLiteral("https://") + AppSettings::current().apiHost + QStringLiteral("/api.php/");
}

// The settings are read on every call, so a changed host or token applies to the next request
// built.
HeaderList headers() {
    return {
        {"Authorization", "Bearer" + AppSettings::current().apiToken.toLatin1()},
        {"lang", "ug"},
        {"platform", "tv"},
        {"device_id", "TOVRIM"},
        {"version", version},
        {"device", "web"},
        {"content-type", "application/x-www-form-urlencoded"},
        {"accept-language", "tv"},
    };
}

}  // namespace Config
