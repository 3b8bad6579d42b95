#include "playback/engines/TvEngineOptions.h"

#include "playback/engines/ShortDramaEngineOptions.h"

namespace tvplay {

namespace {

// Where the main player differs from the short-drama list, as option texts.
constexpr const char *kLonger[] = {
    "4:pos-update-interval=500",
    "4:reconnect=5",
    "4:max_cached_duration=30000",
    "4:max-buffer-size=83886080",
};

}  // namespace

QStringList mainEngineOptions()
{
    QStringList texts = playback::shortDramaEngineOptionTexts();
    for (const char *longer : kLonger) {
        const QString option = QLatin1String(longer);
        // "category:name=" names the option it takes the place of.
        const QString key = option.left(option.indexOf(QLatin1Char('=')) + 1);
        for (QString &text : texts)
            if (text.startsWith(key))
                text = option;
    }
    return texts;
}

QString startOnPreparedOption(qint64 startSeconds)
{
    return QStringLiteral("4:start-on-prepared=%1").arg(startSeconds < 1 ? 1 : 0);
}

}  // namespace tvplay
