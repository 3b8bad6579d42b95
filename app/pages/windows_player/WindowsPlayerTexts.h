// What the long-form desktop player says, in the stored language: its fixed texts (those of its
// dialog among them), the title line, the episode cells, the information popup's lines made from
// the title's record, the free-time line, the quality button and the bar's times.
#pragma once

#include <QString>
#include <QVariantMap>

namespace windowsplayer {

// By key: "back", "stuckHint", "episodes", "quality" and the dialog's texts.
QVariantMap texts();
// "name", followed by the episode number for titles of two or more episodes.
QString titleLine(const QVariantMap &detail, int episodeCount, int index);
QString episodeLabel(int index);
// The record's own title, else its name.
QString infoTitle(const QVariantMap &detail);
// "category / region".
QString infoCategory(const QVariantMap &detail);
QString infoNotes(const QVariantMap &detail);
// Empty when no countdown runs (secondsLeft < 0).
QString freeTimeText(int secondsLeft);
// The quality's name, else a plain label.
QString qualityButtonText(const QString &qualityName);
// 05:07, 1:00:00.
QString formatDuration(qint64 ms);

}  // namespace windowsplayer
