// How a television player gives its screen up: to the other television player, which takes the
// title on at the position and in the quality shown here, or back to the screen beneath. Either
// way the dialogs over the player go first, so that the step acts on the player's page.
#pragma once

#include <QString>
#include <QVariantMap>
#include <QtGlobal>

class PageState;

namespace tvplay {

// The routes of the two players.
inline const QString kMainPlayerRoute = QStringLiteral("/ruvikplayer");
inline const QString kSecondPlayerRoute = QStringLiteral("/videoplay");

// The other player's arguments: the title, the episode playing, where it starts (whole
// seconds) and the quality.
QVariantMap handOverArgs(const QVariantMap &detail, int episodeIndex, qint64 startSeconds, const QString &qualityName);
// Closes the dialogs that lie over host's page while it is open.
void closeDialogsOver(PageState *host);

}  // namespace tvplay
