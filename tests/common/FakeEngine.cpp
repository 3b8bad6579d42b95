/*
 * Records instead of playing: each command does nothing once the engine is released. Otherwise it
 * appends a text entry to calls and keeps the value it was given. Frames are painted straight into
 * the sink the test set.
 */
#include "FakeEngine.h"

#include <QVideoFrame>

FakeEngine::FakeEngine(int engineId, QObject *parent) : PlayerEngine(engineId, parent) {}

bool FakeEngine::open(const QString &address, const QStringList &openOptions)
{
    if (isReleased())
        return false;
    // beginSource is called before the address check, so a rejected open still goes through it and
    // is still recorded.
    beginSource();
    calls << QStringLiteral("open ") + address;
    if (!isPlayableAddress(address)) {
        // Queued, so the error reaches listeners only after open has already returned false.
        QMetaObject::invokeMethod(this, [this] { reportPlayback(Playback::Error); }, Qt::QueuedConnection);
        return false;
    }
    url = address;
    options = openOptions;
    return true;
}

void FakeEngine::play()
{
    if (!isReleased())
        calls << QStringLiteral("play");
}

void FakeEngine::pause()
{
    if (!isReleased())
        calls << QStringLiteral("pause");
}

void FakeEngine::stop()
{
    if (!isReleased())
        calls << QStringLiteral("stop");
}

void FakeEngine::setViewSize(const QSize &size)
{
    if (isReleased())
        return;
    PlayerEngine::setViewSize(size);
    calls << QStringLiteral("view %1x%2").arg(size.width()).arg(size.height());
}

void FakeEngine::seek(qint64 ms)
{
    if (isReleased())
        return;
    markSeeking(false);
    // Negative positions clamp to zero: seek(-500) records "seek 0".
    lastSeekMs = std::max<qint64>(0, ms);
    calls << QStringLiteral("seek %1").arg(lastSeekMs);
}

void FakeEngine::setRate(double r)
{
    // Rates of zero or below are ignored and left unrecorded.
    if (isReleased() || r <= 0)
        return;
    rate = r;
    calls << QStringLiteral("rate %1").arg(r);
}

void FakeEngine::setVolume(double v)
{
    if (isReleased())
        return;
    // setVolume(1.5) stores and records 1, as "volume 1".
    volume = std::clamp(v, 0.0, 1.0);
    calls << QStringLiteral("volume %1").arg(volume);
}

void FakeEngine::setAudioTrack(int id)
{
    if (!isReleased())
        calls << QStringLiteral("audio %1").arg(id);
}

void FakeEngine::setSubtitleTrack(int id)
{
    if (!isReleased())
        calls << QStringLiteral("subtitle %1").arg(id);
}

void FakeEngine::emitFrame(const QSize &size, QRgb colour)
{
    if (isReleased() || !m_sink)
        return;
    // BGRX uses four bytes per pixel. Rows are reached through bytesPerLine since they may be
    // padded, and the top byte is forced to 0xff.
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRX8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return;
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(frame.bits(0) + y * frame.bytesPerLine(0));
        std::fill(line, line + size.width(), quint32(0xff000000u | colour));
    }
    frame.unmap();
    m_sink->setVideoFrame(frame);
}

void FakeEngine::releaseEngine()
{
    // Runs whatever the release state, and dropping the sink makes later emitFrame calls do
    // nothing.
    calls << QStringLiteral("release");
    m_sink = nullptr;
}
