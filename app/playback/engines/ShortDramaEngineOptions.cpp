/*
 * Holds the short-drama engine options and turns them into option texts of the form
 * "number:name=value". Category "format" becomes 1, "codec" becomes 2, and anything else, "player"
 * included, becomes 4. For example, {"format", "probesize", "1048576"} becomes
 * "1:probesize=1048576". The list is a function-local static built on the first call and returned
 * by reference, so the texts follow its order.
 */
#include "playback/engines/ShortDramaEngineOptions.h"

namespace playback {

namespace {

int categoryNumber(const char *category)
{
    const QLatin1String name(category);
    if (name == QLatin1String("format"))
        return 1;
    if (name == QLatin1String("codec"))
        return 2;
    // Any unrecognised category also falls to 4, the same as "player".
    return 4;
}

}  // namespace

const QList<EngineOption> &shortDramaEngineOptions()
{
    // C++ initialises a function-local static once, on the first call, even when several threads
    // call at the same time.
    static const QList<EngineOption> options{
        {"player", "mediacodec", "1"},
        {"player", "mediacodec-hevc", "1"},
        {"player", "mediacodec-auto-rotate", "1"},
        {"player", "mediacodec-handle-resolution-change", "1"},
        {"player", "framedrop", "1"},
        {"player", "packet-buffering", "1"},
        {"player", "opensles", "0"},
        {"player", "soundtouch", "1"},
        {"player", "sync", "1"},
        {"player", "pos-update-interval", "300"},
        {"player", "start-on-prepared", "1"},
        {"player", "enable-accurate-seek", "0"},
        {"player", "reconnect", "1"},
        {"player", "max_cached_duration", "15000"},
        {"player", "max-buffer-size", "52428800"},
        {"player", "min-frames", "10"},
        {"player", "infbuf", "0"},
        {"format", "analyzemaxduration", "1000000"},
        {"format", "probesize", "1048576"},
        {"format", "http-detect-range-support", "0"},
        {"format", "flush_packets", "1"},
        {"format", "fflags", "fastseek"},
        {"codec", "skip_loop_filter", "48"},
        {"codec", "skip_frame", "0"},
    };
    return options;
}

QStringList shortDramaEngineOptionTexts()
{
    QStringList texts;
    for (const EngineOption &option : shortDramaEngineOptions())
        texts << QStringLiteral("%1:%2=%3").arg(categoryNumber(option.category)).arg(QLatin1String(option.name),
                                                                                     QLatin1String(option.value));
    return texts;
}

}  // namespace playback
