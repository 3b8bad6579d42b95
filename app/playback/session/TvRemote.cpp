/*
 * Turns remote keys and drags into seeks for a television player. Arrow presses add to a pending
 * offset and show a preview at once; a debounce timer then applies the summed offset as one seek,
 * and a preview timer hides the preview afterwards. A source token taken at each step lets apply
 * drop the offset when the source changed in between.
 */
#include "playback/session/TvRemote.h"

#include "Utils/LoadingService.h"
#include "platform/FocusSystem.h"
#include "platform/PageState.h"
#include "platform/TimeService.h"

#include <algorithm>
#include <cmath>

TvRemote::TvRemote(PageState *host, Player player)
    : QObject(host),
      m_host(host),
      m_player(std::move(player)),
      m_debounceTimer(host->makeTimer(true)),
      m_previewTimer(host->makeTimer(true))
{
    connect(m_debounceTimer, &ServiceTimer::timeout, this, &TvRemote::apply);
    connect(m_previewTimer, &ServiceTimer::timeout, this, [this] { setPreview(false, -1.0); });
}

bool TvRemote::handleKey(int qtKey, bool autoRepeat, int seekStep, const std::function<void()> &togglePlay,
                         const std::function<void()> &showPanel)
{
    const RemoteKey key = FocusSystem::remoteKey(qtKey);
    // The arrows repeat; the other keys act once a press.
    const int direction = key == RemoteKey::Right ? 1 : key == RemoteKey::Left ? -1 : 0;
    if (direction != 0) {
        step(direction * seekStep);
        return true;
    }
    const bool ok = key == RemoteKey::Select || key == RemoteKey::Enter || key == RemoteKey::GameA;
    // Held select, menu or up keys and every other key return false so the caller may handle them;
    // true means the key was used here.
    if (autoRepeat || !(ok || key == RemoteKey::Menu || key == RemoteKey::Up))
        return false;
    if (ok)
        togglePlay();
    showPanel();
    return true;
}

void TvRemote::step(int seconds)
{
    const qint64 d = durationSeconds();
    if (d <= 0)
        return;
    // The offset first: a preview reads it when the target changes.
    setPendingOffset(m_pendingOffset + seconds);
    // Example: at 100 s with offset -30 and a 2400 s length the target is 70 s and the preview
    // share 70/2400, about 0.029; offsets past either end clamp to 0 or the length.
    const qint64 target = std::clamp<qint64>(m_player.positionMs() / 1000 + m_pendingOffset, 0, d);
    setPreview(true, double(target) / double(d));
    m_previewTimer->stop();
    m_debounceTimer->stop();
    // Each step replaces the token, so only the source current at the last press decides.
    m_stillCurrent = m_player.sourceToken ? m_player.sourceToken() : std::function<bool()>();
    m_debounceTimer->start(kSeekDebounceMs);
}

void TvRemote::apply()
{
    if (!m_host->isOpen())
        return;
    if (m_stillCurrent && !m_stillCurrent()) {
        // Gathered for a source that has gone.
        setPreview(false, -1.0);
        setPendingOffset(0);
        return;
    }
    const qint64 d = durationSeconds();
    if (d <= 0) {
        setPendingOffset(0);
        return;
    }
    // Worked out again from the position now, since playback moved on during the debounce.
    const qint64 target = std::clamp<qint64>(m_player.positionMs() / 1000 + m_pendingOffset, 0, d);
    setPreview(true, double(target) / double(d));
    m_player.seek(target * 1000);
    setPendingOffset(0);
    m_previewTimer->start(kSeekPreviewMs);
}

void TvRemote::dragStart(qreal x)
{
    m_dragStartX = x;
    m_dragStartPosition = m_player.positionMs() / 1000;
    m_dragging = true;
}

void TvRemote::dragUpdate(qreal x)
{
    const qint64 d = durationSeconds();
    if (!m_dragging || d <= 0)
        return;
    // Half a second per unit of drag from where it began, e.g. 40 units right of the start seeks
    // 20 s on; every update seeks.
    m_player.seek(std::clamp<qint64>(m_dragStartPosition + std::llround((x - m_dragStartX) * 0.5), 0, d) * 1000);
}

void TvRemote::dragEnd()
{
    m_dragging = false;
    emit dragEnded();
}

bool TvRemote::firstBack()
{
    // A second press inside the window returns false so the caller leaves; the flag clears
    // kBackWindowMs after the first.
    if (m_backPressedOnce)
        return false;
    LoadingService::toast(QStringLiteral("يەنە بىر قېتىم بېسىپ چېكىنىڭ"));
    m_backPressedOnce = true;
    m_host->singleShot(kBackWindowMs, [this] { m_backPressedOnce = false; });
    return true;
}

void TvRemote::setPreview(bool visible, qreal share)
{
    m_previewVisible = visible;
    m_preview = share;
    emit previewChanged();
}

void TvRemote::setPendingOffset(int offset)
{
    if (m_pendingOffset == offset)
        return;
    m_pendingOffset = offset;
    emit pendingOffsetChanged();
}
