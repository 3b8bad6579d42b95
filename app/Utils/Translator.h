// The current interface locale and key translation for views and screens. The frame sets
// the locale at start ("ug" unless a language is stored) and the language chooser changes it.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

class Translator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString locale READ locale WRITE setLocale NOTIFY localeChanged)
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY localeChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY localeChanged)
public:
    static Translator *instance();
    // QML shares the process-wide instance.
    static Translator *create(QQmlEngine *, QJSEngine *);

    QString locale() const { return m_locale; }
    void setLocale(const QString &locale);

    // Text before the first "_" (or "-") of the locale.
    QString languageCode() const;
    // Uyghur is written right to left.
    bool rightToLeft() const;

    // For QML. C++ code should call Lang::tr: a string literal passed to Translator::tr
    // selects QObject's own tr instead.
    Q_INVOKABLE QString tr(const QString &key) const;
    Q_INVOKABLE QString tr(const QString &key, const QVariantList &args) const;

signals:
    void localeChanged();

private:
    explicit Translator(QObject *parent = nullptr);
    QString m_locale = QStringLiteral("ug");
};
