// What the two television players say, in the stored interface language: the fixed texts of
// each one's screen and dialogs, by the keys its QML reads, and the toasts both show. The
// membership offer reads the same in both players, and so does every toast they share.
#pragma once

#include <QVariantMap>

namespace tvplay {

// The main player's reminders, stall hint and setting dialogs' headers.
QVariantMap mainPlayerTexts();
// The second player's bar buttons, setting dialogs, reminders and countdown.
QVariantMap secondPlayerTexts();

// A setting took effect.
void toastSettingDone();
// The other player is about to take the title.
void toastSwitchingPlayer();

}  // namespace tvplay
