/*
 * Turns an engine's readings and the screen's size into what a player draws. EngineReport collects
 * the latest state of the current source, clockText and shareOf feed the bar, and secondAt maps a
 * seek preview's share back to a second. modeRatio picks the ratio that pictureBox then fits into
 * the screen.
 */
#include "playback/rules/TvMeasures.h"

#include "playback/engines/PlayerEngine.h"

#include <algorithm>
#include <cmath>

namespace tvplay {

namespace {

constexpr qreal kWide = 16.0 / 9.0;

}  // namespace

void EngineReport::clear()
{
    initialized = false;
    playing = false;
    positionMs = 0;
    durationMs = 0;
    error.clear();
}

// initialized is never set here. A zero-sized frame leaves the earlier ratio in place, and an
// empty failure leaves the earlier error in place.
void EngineReport::read(const PlayerEngine &engine, const QString &failure)
{
    playing = engine.isPlaying();
    positionMs = engine.position();
    durationMs = engine.length();
    const QSize size = engine.videoSize();
    if (size.width() > 0 && size.height() > 0)
        videoRatio = double(size.width()) / double(size.height());
    if (!failure.isEmpty())
        error = failure;
}

// For 3727 s: 3727/3600 gives 1 hour, 3727/60 % 60 gives 2 and 3727 % 60 gives 7, so the text is
// "1:02:07".
QString clockText(qint64 seconds)
{
    const qint64 total = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600)
        .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

qreal shareOf(qint64 positionMs, qint64 durationMs)
{
    return durationMs >= 1000 ? std::clamp(double(positionMs) / double(durationMs), 0.0, 1.0) : 0.0;
}

qint64 secondAt(qreal share, qint64 durationSeconds)
{
    return std::llround(std::clamp(share, 0.0, 1.0) * double(durationSeconds));
}

QSizeF pictureBox(qreal ratio, qreal screenWidth, qreal screenHeight)
{
    if (ratio <= 0 || screenWidth <= 0 || screenHeight <= 0)
        return QSizeF(std::max<qreal>(0, screenWidth), std::max<qreal>(0, screenHeight));
    // A screen wider than the picture keeps the full height: 1920x800 (2.4) with 16:9 gives about
    // 1422x800. Otherwise the width is kept and the height shrinks.
    if (screenWidth / screenHeight > ratio)
        return QSizeF(screenHeight * ratio, screenHeight);
    return QSizeF(screenWidth, screenWidth / ratio);
}

qreal modeRatio(int index, qreal videoRatio, qreal screenWidth, qreal screenHeight)
{
    switch (index) {
    // Any index other than 1 or 2, negative ones included, falls to the video's own ratio.
    case 1: return screenHeight > 0 ? screenWidth / screenHeight : kWide;
    case 2: return kWide;
    default: return videoRatio;
    }
}

}  // namespace tvplay
