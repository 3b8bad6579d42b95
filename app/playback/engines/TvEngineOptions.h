// The options every source of the main television player opens with: the short-drama player's
// list, in its order, with the main player's longer buffers and position interval, since its
// episodes are long and watched through.
#pragma once

#include <QString>
#include <QStringList>

namespace tvplay {

// As the engine's option texts ("4:framedrop=1"; category 1 format, 2 codec, 4 player).
QStringList mainEngineOptions();
// The start's own option after the list: a source with a start position waits paused for its
// seek; without one it plays by itself.
QString startOnPreparedOption(qint64 startSeconds);

}  // namespace tvplay
