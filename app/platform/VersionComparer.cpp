#include "platform/VersionComparer.h"

namespace VersionComparer {

std::optional<QVersionNumber> parse(const QString &text) {
    qsizetype suffixIndex = -1;
    const QVersionNumber version = QVersionNumber::fromString(text, &suffixIndex);
    // fromString stops at the first character it cannot take; anything left over means the
    // text is something else that merely starts with digits.
    if (version.isNull() || suffixIndex != text.size())
        return std::nullopt;
    return version.normalized();
}

bool isNewer(const QString &candidate, const QString &installed) {
    const std::optional<QVersionNumber> a = parse(candidate);
    const std::optional<QVersionNumber> b = parse(installed);
    return a && b && QVersionNumber::compare(*a, *b) > 0;
}

}  // namespace VersionComparer
