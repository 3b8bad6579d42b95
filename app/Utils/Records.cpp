/*
 * Turns loosely typed record fields into text by their runtime type, and reads numbers only
 * through that text. toInt() of 4.5 sees "4.5" and gives 0.
 */
#include "Utils/Records.h"

#include <QJsonDocument>
#include <QLocale>

namespace Utils {

QString toText(const QVariant &value) {
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        // 5.0 becomes "5", so toInt() reads it as 5.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        // Nested values become JSON text, which toInt() never parses, so they give 0.
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    default:
        return value.toString();
    }
}

qint64 toInt(const QVariant &value) {
    bool ok = false;
    // Trimming lets " 42 " parse as 42. Text beyond qint64 fails the parse and gives 0.
    const qint64 n = toText(value).trimmed().toLongLong(&ok, 10);
    return ok ? n : 0;
}

QVariantList recordList(const QVariant &value) {
    QVariantList result;
    // A QStringList has another type id, so it yields no records.
    if (value.typeId() != QMetaType::QVariantList)
        return result;
    const QVariantList list = value.toList();
    for (const QVariant &entry : list) {
        if (entry.typeId() == QMetaType::QVariantMap)
            result.append(entry);
    }
    return result;
}

}  // namespace Utils
