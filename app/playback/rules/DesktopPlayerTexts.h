// The desktop players' words follow the stored "lang" ("zh": Chinese, anything else: Uyghur),
// not the interface language; and the player dialog says the same reminder, Back and broken
// address on both of them.
#pragma once

#include <QString>
#include <QVariantMap>

namespace desktopplayer {

bool isZh();
// The text of the stored language.
QString pick(const char *ug, const char *zh);
// The dialog's "remind", "back" and "brokenMessage"; each player adds its membership offer.
QVariantMap commonDialogTexts();

}  // namespace desktopplayer
