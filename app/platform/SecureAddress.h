// The one rule for every address the program fetches from a server's reply (pictures, media,
// redirects): no request ever leaves in plain http. As browsers do with mixed content, an http://
// address is upgraded to https:// on the same host, port and path; anything that is not http(s)
// with a host is refused. A redirect is followed only to an https address.
#pragma once

#include <QString>
#include <QUrl>

namespace SecureAddress {

// The https form of an http(s) address with a host; an empty QUrl for anything else (file:,
// data:, a relative or malformed address, no host). An explicit port is kept as it stands.
QUrl upgrade(const QUrl &url);
// The same for text as it comes in a reply (trimmed); empty text when refused.
QString upgrade(const QString &address);
// Whether a redirect from `from` may be followed to `location` (resolved against `from`): only
// to https with a host. `resolved` receives the absolute target when given.
bool allowsRedirect(const QUrl &from, const QUrl &location, QUrl *resolved = nullptr);

} // namespace SecureAddress
