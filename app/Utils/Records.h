// Reading fields of server records. Records are string-keyed maps decoded from JSON whose
// fields may arrive with any type; numbers are read through their text so that 42, "42" and
// " 42 " all count as 42, and anything unreadable counts as 0.
#pragma once

#include <QString>
#include <QVariant>

namespace Utils {

// The value's text (see toText) parsed as a decimal integer; missing, null, fractional,
// out-of-range or otherwise unparsable values give 0.
qint64 toInt(const QVariant &value);

// The value as text: strings unchanged, integers in decimal, doubles in their shortest form
// ("5" for 5.0, "2.5"), bools "true"/"false", null or missing "", maps and lists as compact JSON.
QString toText(const QVariant &value);

// The records (maps) of a list field; a field of another shape gives none, and entries that
// are not records are left out.
QVariantList recordList(const QVariant &value);

}  // namespace Utils
