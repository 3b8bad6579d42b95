/*
 * Builds the request body and the display data for a movie collection. infoBody renames one kind
 * before it is sent. header picks the Uyghur or the Chinese fields by the current language and
 * counts the films for the translated count text. starCount and badgeText turn a film count into a
 * rating from 1 to 5 and a badge label.
 */
#include "components/Collections.h"

#include "Utils/Helpers.h"
#include "Utils/Lang.h"
#include "Utils/Records.h"
#include "Utils/Translator.h"

#include <algorithm>

namespace Collections {

Utils::FormBody infoBody(const QVariant &id, const QVariant &kind) {
    // Only the exact string "qolpan2" becomes kStars; every other kind, including non-string
    // values, is sent unchanged.
    const QVariant sent = kind.typeId() == QMetaType::QString && kind.toString() == QLatin1String("qolpan2")
        ? QVariant(kStars)
        : kind;
    return {{QStringLiteral("id"), id}, {QStringLiteral("type"), sent}};
}

QVariantMap header(const QVariantMap &collection) {
    // Any language other than "ug" reads the "_zh" fields.
    const bool uyghur = Translator::instance()->languageCode() == QLatin1String("ug");
    const QVariant movies = collection.value(QStringLiteral("movie"));
    // A "movie" value that is not a list counts as 0 films.
    const qsizetype films = movies.typeId() == QMetaType::QVariantList ? movies.toList().size() : 0;
    const QString image = Utils::toText(collection.value(QStringLiteral("image")));
    return {
        {QStringLiteral("name"), Utils::toText(collection.value(uyghur ? QStringLiteral("title") : QStringLiteral("title_zh")))},
        {QStringLiteral("countText"), Lang::tr(QStringLiteral("munasiwatlikkinoliri"), {QString::number(films)})},
        {QStringLiteral("description"),
         Utils::fixText(collection.value(uyghur ? QStringLiteral("desc") : QStringLiteral("desc_zh")))},
        {QStringLiteral("image"), image},
        {QStringLiteral("hasImage"), !image.isEmpty()},
    };
}

int starCount(qint64 films) {
    if (films <= 0)
        return 1;
    // (films + 2) / 3 is films / 3 rounded up, clamped to 1..5. For example, 1 film gives 1, 7
    // films give 3, and 20 films give 7, clamped to 5.
    return int(std::clamp<qint64>((films + 2) / 3, 1, 5));
}

// The number is followed by a fixed suffix with no plural form; a negative count is printed as it
// is.
QString badgeText(qint64 films) { return QString::number(films) + QStringLiteral(" كىنو بار"); }

}  // namespace Collections
