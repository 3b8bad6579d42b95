// The numbers a television player's bar and picture are drawn from: what its engine last
// reported, clock texts, the share of the media a position or a seek preview stands at, and the
// box the picture takes on the screen for a picture mode.
#pragma once

#include <QSizeF>
#include <QString>
#include <QtGlobal>

class PlayerEngine;

namespace tvplay {

// What the engine of the current source last reported.
struct EngineReport {
    // The source has opened (it takes seeks and starts).
    bool initialized = false;
    bool playing = false;
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    // The picture's width to its height; 16:9 until the frames tell.
    qreal videoRatio = 16.0 / 9.0;
    // The failure of the source, once one was reported.
    QString error;

    // A new source: nothing reported yet; the picture's ratio stays until its frames tell.
    void clear();
    // What the engine says now, with the failure it reported (if any).
    void read(const PlayerEngine &engine, const QString &failure);
};

// Hours unpadded, minutes and seconds two digits: 0:05:07 (below 0: 0:00:00).
QString clockText(qint64 seconds);
// Where positionMs stands in durationMs, 0..1; 0 for a media shorter than a second.
qreal shareOf(qint64 positionMs, qint64 durationMs);
// The whole second a share of a media of durationSeconds stands at (halves away from zero).
qint64 secondAt(qreal share, qint64 durationSeconds);
// The box of a picture of ratio (width to height) fitted inside the screen; the whole screen
// for no ratio.
QSizeF pictureBox(qreal ratio, qreal screenWidth, qreal screenHeight);
// The ratio the box takes for picture mode index: 0 the video's own, 1 the screen's, 2 16:9.
qreal modeRatio(int index, qreal videoRatio, qreal screenWidth, qreal screenHeight);

}  // namespace tvplay
