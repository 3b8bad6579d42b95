// The two-language text table that screens look texts up in by key, and the rules for
// choosing a table for a locale and filling in "%s" placeholders.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Lang {
public:
    using Table = QMap<QString, QString>;

    // {"ug": {...}, "zh": {...}}; both tables hold the same keys.
    static const QMap<QString, Table> &keys();
    // The keys in the order the table lists them.
    static const QStringList &keyOrder();

    // The table a locale such as "ug", "zh" or "zh_CN" uses; null when none fits.
    static const Table *tableFor(const QString &locale);

    // The key's text under locale; the key itself when no table or no entry fits.
    static QString translate(const QString &locale, const QString &key);
    // As above, then each value fills the next remaining "%s" in turn. Extra values are
    // dropped; placeholders left without a value stay as "%s".
    static QString translate(const QString &locale, const QString &key, const QVariantList &args);

    // Fills placeholders of an already translated text.
    static QString substitute(const QString &text, const QVariantList &args);

    // Shorthands for C++ callers: translate under the current locale of the Translator.
    static QString tr(const QString &key);
    static QString tr(const QString &key, const QVariantList &args);
};
