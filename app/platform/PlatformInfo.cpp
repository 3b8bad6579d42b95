/*
 * Picks the form factor from SARVEK_FORM_FACTOR, read anew at each call, falling back to the build
 * platform when it is unset or unrecognised.
 */
#include "platform/PlatformInfo.h"

#include <QQmlEngine>

PlatformInfo::FormFactor PlatformInfo::formFactor() {
    // Trimmed and lowercased, so " TV " selects television.
    const QString setting = qEnvironmentVariable("SARVEK_FORM_FACTOR").trimmed().toLower();
    if (setting == QLatin1String("tv") || setting == QLatin1String("television"))
        return FormFactor::Television;
    if (setting == QLatin1String("desktop"))
        return FormFactor::Desktop;
#ifdef Q_OS_ANDROID
    return FormFactor::Television;
#else
    return FormFactor::Desktop;
#endif
}
