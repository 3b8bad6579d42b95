/*
 * Builds the other player's arguments and clears the dialogs above a player's page before its
 * route changes.
 */
#include "playback/session/TvPlayerSwitch.h"

#include "Utils/Routes.h"
#include "platform/Navigator.h"
#include "platform/PageState.h"
#include "playback/session/TvTitleStart.h"

namespace tvplay {

QVariantMap handOverArgs(const QVariantMap &detail, int episodeIndex, qint64 startSeconds, const QString &qualityName)
{
    QVariantMap args = PlayArgs::make(detail, startSeconds);
    args.insert(kEpisodeArg, episodeIndex);
    args.insert(kQualityArg, qualityName);
    return args;
}

void closeDialogsOver(PageState *host)
{
    Navigator *nav = host->navigator();
    if (!nav)
        return;
    // Stops when the host closes or is on top, the stack empties, or the top route is no dialog,
    // so a page that is not a dialog is never popped.
    while (host->isOpen() && !host->isOnTop() && nav->depth() > 0 && nav->currentRoute() && nav->currentRoute()->isDialog)
        nav->back();
}

}  // namespace tvplay
