// Helpers every screen uses: design-length scaling, the decode size of network pictures,
// text that may wrap anywhere, the parser of the server's link texts, and a few values
// shared by several views.
#pragma once

#include <QSize>
#include <QString>
#include <QVariant>
#include <optional>

class ObservableValue;

namespace Utils {

// x x (window width / 1920) x 0.85.
qreal rpx(qreal x);
// n scaled by the height factor (window height, at least 700, / 1080).
qreal height(qreal n);

// Size a network picture is decoded at: memCacheWidth when given, else 1.5 x a finite
// width, else 500 wide; 1.5 x a finite height, else height 0, meaning "keep the aspect
// ratio" (as Image.sourceSize reads it). Non-positive values count as not given.
QSize cachedImageDecodeSize(std::optional<qreal> width, std::optional<qreal> height,
                            std::optional<int> memCacheWidth = std::nullopt);

// The value's text with U+200B between its user-perceived characters, so a line may break
// anywhere, except next to a letter of a cursive script (Arabic, Uyghur...), where a break
// character would cut the letters' joining; an empty text for a null value or an empty text
// form.
QString fixText(const QVariant &value);

// The text between U+2068 (first strong isolate) and U+2069 (pop directional isolate): joined
// to texts of another script, its direction is its own and neither reorders the other. Empty
// stays empty.
QString isolated(const QString &text);

// Splits a link "path?key=value&key2=value2". kind 1: the route name (a QString) with "/"
// put in front when the path has none; any other kind: a QVariantMap of the text arguments,
// without percent-decoding.
QVariant PagesFn(const QString &link, int kind);

// The clock the top bars show (a local QDateTime; the top bar's tick writes it).
ObservableValue *currentTime();
// Text of the programmes bar's status line, "Loading...".
ObservableValue *networkStatus();
// The slide index shared by every content row of the carousel kind (an int, initially 0).
ObservableValue *homesannatbg();

}  // namespace Utils
