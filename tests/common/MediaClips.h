// Small video clips made with ffmpeg while the tests run (no media is kept in git).
#pragma once

#include <QColor>
#include <QSize>
#include <QString>

namespace testenv {

// True when ffmpeg can be run.
bool haveFfmpeg();
// An MP4 (H.264 + AAC, moov first) of the test pattern with a sine tone; empty on failure.
// Clips are made once per process and reused.
QString patternClip(const QSize &size, int seconds);
// An MP4 of one colour with a sine tone; empty on failure.
QString colourClip(const QSize &size, const QColor &colour, int seconds);
QByteArray readAll(const QString &path);

}  // namespace testenv
