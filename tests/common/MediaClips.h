// Small video clips made with ffmpeg while the tests run (no media is kept in git).
#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

namespace testenv {

// True when ffmpeg can be run.
bool haveFfmpeg();
// An MP4 (H.264 + AAC, moov first) of the test pattern with a sine tone; empty on failure.
// Clips are made once per process and reused.
QString patternClip(const QSize &size, int seconds);
// An MP4 of one colour with a sine tone; empty on failure.
QString colourClip(const QSize &size, const QColor &colour, int seconds);
QByteArray readAll(const QString &path);

// A VOD HLS title of the test pattern (its frame number drawn on every picture) with a sine
// tone, encoded straight into segments: a key frame opens each segment.
struct HlsTitle {
    QString folder;        // index.m3u8 and seg0.ts, seg1.ts ... ; empty on failure
    QStringList segments;  // file names, in play order
};
// Made once per process for each set of arguments and reused.
HlsTitle hlsPatternTitle(const QSize &size, int fps, int seconds, int segmentSeconds);

}  // namespace testenv
