// What the television players' setting dialogs list, in the stored interface language: the four
// speeds, the three picture fits, the tabs of a long episode list, and the free-time countdown's
// line. Each player shapes the rows for its own dialog.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tvplay {

// A leave asked for by a dialog waits this long, so that the dialog has gone first.
inline constexpr int kLeaveDelayMs = 70;
// A picture fit chosen applies once its dialog has gone; the picture plays again a little later.
inline constexpr int kFitApplyMs = 100;
inline constexpr int kFitRestartMs = 300;

// The stored interface language is Chinese.
bool isZh();
// The text of the stored language.
QString pick(const char *ug, const char *zh);

// The speeds, slowest first: {valueKey: rate, "label", "marked", "focused"} (marked: the chosen
// rate, 0 for none chosen; focused: the entry the dialog opens on, the chosen rate or, before
// any choice, normal speed).
QVariantList speedRows(const QString &valueKey, double chosen);
// The picture fits' labels (the same in both languages): the video's own, filling, 16:9.
QStringList fitLabels();
// The fit of the picture item for each label, in the same order.
QString fitName(int index);
// "1-40  قىسىملىرى", "41-80  قىسىملىرى", ...; none while one page holds them all.
QStringList episodeTabLabels(int episodeCount, int perPage);
// "سىناق كۆرۈش ۋاقتىڭىز: 4:59", empty for none (-1).
QString countdownText(int secondsLeft);

}  // namespace tvplay
