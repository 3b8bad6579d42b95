// The rows of the television players' setting dialogs, shaped for each player's QML: the
// playing episode's qualities with the one in use marked, the picture fits, the player choice,
// and a long episode list's pages. The texts and the rates they list come from TvSettingRows.
#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace tvplay {

// The episode's qualities ("UrlHDRlist"), as records.
QVariantList qualities(const QVariantMap &episode);
// Whether the episode has qualities to choose from; a toast says so when it has none.
bool offersQualities(const QVariantMap &episode);
// The main player's quality rows: label ("HDRtitle"), focused (every row named inUse; with no
// name in use, the first).
QVariantList qualityEntries(const QVariantMap &episode, const QString &inUse);
// The second player's: label, name, first (the first row named inUse, else the first row).
QVariantList qualityChoices(const QVariantMap &episode, const QString &inUse);

// The three fits: label and, under markKey, whether it is the one at index.
QVariantList fitRows(const QString &markKey, int index);

// The main player's choice of engine, by the stored "bofag" ("0" automatic, "1" the first,
// "2" the second player): key, label, focused.
QVariantList playerRows();
// The choice is kept for the players that open next.
void storePlayer(const QString &key);

// The second player's episode tiles of one page (all of them while one page holds them):
// index, number, current.
QVariantList episodeRows(int episodeCount, int page, int perPage, int current);
// Its page tabs: page, label.
QVariantList episodeTabRows(int episodeCount, int perPage);

}  // namespace tvplay
