// What the collection list and the collection page share: the request for one collection, the
// texts of its header, and the star rule of the list's badges.
#pragma once

#include "Utils/Request.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace Collections {

inline const QString kInfoPath = QStringLiteral("index/toplaminfo");
// The kind that asks for stars; any other asks for compilations.
inline const QString kStars = QStringLiteral("qolpan");

// The body of "index/toplaminfo": {"id", "type"}, a kind "qolpan2" sent as "qolpan".
Utils::FormBody infoBody(const QVariant &id, const QVariant &kind);

// The header of a collection in the current locale: "name", "countText" (the film count),
// "description" (breakable anywhere), "image" and "hasImage".
QVariantMap header(const QVariantMap &collection);

// Stars for a known film count: 1 for 0, else ceil(n / 3) kept within 1 to 5.
int starCount(qint64 films);
// The badge's text: the count followed by " كىنو بار", in either language.
QString badgeText(qint64 films);

}  // namespace Collections
