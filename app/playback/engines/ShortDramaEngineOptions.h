// The options every short-drama episode's engine opens with: the main player's list, with a
// shorter position interval, one reconnect, and a smaller cache and buffer, since episodes are
// short and changed often.
#pragma once

#include <QList>
#include <QStringList>

namespace playback {

// One engine option: category ("player", "format", "codec"), name, value.
struct EngineOption {
    const char *category;
    const char *name;
    const char *value;
};

// In the order they are set.
const QList<EngineOption> &shortDramaEngineOptions();
// The same as the engine's option texts ("4:mediacodec=1": category number, name, value).
QStringList shortDramaEngineOptionTexts();

}  // namespace playback
