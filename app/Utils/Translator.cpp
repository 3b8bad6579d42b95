/*
 * Keeps the interface locale and emits localeChanged only on a real change, which also refreshes
 * languageCode and rightToLeft. tr passes keys to Lang with the current locale.
 */
#include "Translator.h"

#include "Lang.h"

Translator::Translator(QObject *parent) : QObject(parent) {}

Translator *Translator::instance()
{
    // Lives until the process ends; views may hold it past the application object.
    static Translator *translator = new Translator;
    return translator;
}

void Translator::setLocale(const QString &locale)
{
    if (locale == m_locale)
        return;
    m_locale = locale;
    emit localeChanged();
}

QString Translator::languageCode() const
{
    // "ug-CN" becomes "ug_CN", then "ug"; a locale without a separator is returned whole.
    return QString(m_locale).replace(QLatin1Char('-'), QLatin1Char('_')).section(QLatin1Char('_'), 0, 0);
}

bool Translator::rightToLeft() const
{
    return languageCode() == QLatin1String("ug");
}

QString Translator::tr(const QString &key) const
{
    return Lang::translate(m_locale, key);
}

QString Translator::tr(const QString &key, const QVariantList &args) const
{
    return Lang::translate(m_locale, key, args);
}
