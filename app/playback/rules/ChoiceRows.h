// The rows a player's quality and speed dialogs list: each with its label, what choosing it
// gives, and whether it is the one in use.
#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace playback {

// One row per entry of the episode's "UrlHDRlist": label ("HDRtitle", else the name), name,
// current (the name is currentName).
QVariantList qualityRows(const QVariantMap &episode, const QString &currentName);

struct SpeedChoice {
    const char *label;
    double value;
};
// One row per speed: label, value, current (the value is currentRate).
QVariantList speedRows(const QList<SpeedChoice> &speeds, double currentRate);

}  // namespace playback
