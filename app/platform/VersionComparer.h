// Dotted version numbers ("1.0.4") compared by precedence, over QVersionNumber. Only a text
// that is a version as a whole counts: "1.0.5-beta", "abc" or "" do not parse. Trailing zero
// segments do not make a version newer ("1.0.4.0" equals "1.0.4").
#pragma once

#include <QString>
#include <QVersionNumber>
#include <optional>

namespace VersionComparer {

// The normalised version of text, or none when text is not a whole dotted version.
std::optional<QVersionNumber> parse(const QString &text);

// True when candidate parses and is strictly newer than installed (which must parse too).
bool isNewer(const QString &candidate, const QString &installed);

}  // namespace VersionComparer
