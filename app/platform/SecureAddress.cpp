/*
 * Applies the rule that nothing is fetched over plain http. The QUrl form of upgrade makes the
 * decision, and the text form trims and parses strictly before handing over to it. allowsRedirect
 * resolves a Location against the current address before checking it.
 */
#include "platform/SecureAddress.h"

namespace SecureAddress {

QUrl upgrade(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return url;
    if (scheme != QLatin1String("http"))
        return {};
    QUrl secure(url);
    secure.setScheme(QStringLiteral("https"));
    return secure;
}

QString upgrade(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return {};
    // StrictMode makes malformed text an invalid QUrl, which the QUrl overload turns into an empty
    // result.
    const QUrl secure = upgrade(QUrl(trimmed, QUrl::StrictMode));
    return secure.isEmpty() ? QString() : secure.toString(QUrl::FullyEncoded);
}

bool allowsRedirect(const QUrl &from, const QUrl &location, QUrl *resolved)
{
    const QUrl target = from.resolved(location);
    if (resolved)
        *resolved = target;
    return target.isValid() && target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
           && !target.host().isEmpty();
}

} // namespace SecureAddress
