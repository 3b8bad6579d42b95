#include "pages/windows_player/WindowsPlayerBars.h"

#include "platform/FocusHandle.h"
#include "platform/PageState.h"
#include "platform/TimeService.h"
#include "playback/session/PlayerSession.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>

WindowsPlayerBars::WindowsPlayerBars(PageState *host, PlayerSession *session, FocusHandle *screenFocus,
                                     FocusHandle *playPauseFocus, Timings timings)
    : QObject(host),
      m_host(host),
      m_session(session),
      m_screenFocus(screenFocus),
      m_playPauseFocus(playPauseFocus),
      m_timings(timings),
      m_clickTimer(host->makeTimer(true))
{
    connect(m_session, &PlayerSession::playingChanged, this, [this] {
        if (m_session->isPlaying() && m_hideCheckPending) {
            m_hideCheckPending = false;
            resetAutoHide();
        }
    });
    connect(m_clickTimer, &ServiceTimer::timeout, this, [this] {
        if (m_popupShown[VolumePopup])
            setPopupShown(VolumePopup, false);
        else if (m_controlsShown)
            setControlsShown(false);
        else
            showBar();
    });
    for (Popup popup : {EpisodePopup, InfoPopup, HdPopup, VolumePopup}) {
        m_popupTimers[popup] = host->makeTimer(true);
        connect(m_popupTimers[popup], &ServiceTimer::timeout, this, [this, popup] { setPopupShown(popup, false); });
    }
}

void WindowsPlayerBars::setControlsShown(bool on)
{
    if (m_controlsShown == on)
        return;
    m_controlsShown = on;
    m_heldShut = {};
    emit controlsChanged();
    // Hidden bars give the keys back to the picture, so the next OK or Up shows them again
    // instead of acting on a control nobody sees.
    if (!on)
        m_screenFocus->requestFocus();
}

void WindowsPlayerBars::showBar()
{
    setControlsShown(true);
    resetAutoHide();
    // Now, not after the next frame: a key sent right after the one that showed the bar (Up,
    // then Right at once) must already move along it, not seek or act beside it.
    m_playPauseFocus->requestFocus();
}

void WindowsPlayerBars::resetAutoHide()
{
    m_autoHideDeadline = TimeService::monotonicMs() + m_timings.autoHideDeadlineMs;
    if (!m_session->isPlaying())
        return;
    m_host->singleShot(m_timings.autoHideMs, [this] {
        if (!m_session->isPlaying() || m_autoHideDeadline >= TimeService::monotonicMs())
            return;
        setControlsShown(false);
        for (Popup popup : {VolumePopup, HdPopup, InfoPopup, EpisodePopup})
            setPopupShown(popup, false);
    });
}

void WindowsPlayerBars::setPopupShown(Popup popup, bool on)
{
    if (!on)
        m_openedByHover[popup] = false;
    if (m_popupShown[popup] == on)
        return;
    m_popupShown[popup] = on;
    emit popupsChanged();
}

void WindowsPlayerBars::startPopupTimer(Popup popup, int ms)
{
    ServiceTimer *timer = m_popupTimers[popup];
    timer->stop();
    timer->start(ms);
}

int WindowsPlayerBars::leaveCloseMs(Popup popup) const
{
    return popup == VolumePopup ? m_timings.volumePopupCloseMs : m_timings.popupCloseMs;
}

void WindowsPlayerBars::selectButton(Popup popup)
{
    const bool pin = m_popupShown[popup] && m_openedByHover[popup];
    m_openedByHover[popup] = false;
    const bool on = pin || !m_popupShown[popup];
    setPopupShown(popup, on);
    if (popup == VolumePopup && on && !pin)
        startPopupTimer(VolumePopup, m_timings.volumePopupOpenMs);
    resetAutoHide();
}

void WindowsPlayerBars::hoverButton(Popup popup, bool entered)
{
    m_overButton[popup] = entered;
    if (!entered)
        m_heldShut[popup] = false;
    if (entered && !m_heldShut[popup]) {
        if (!m_popupShown[popup])
            m_openedByHover[popup] = true;
        setPopupShown(popup, true);
    }
    pointerMoved(popup);
}

void WindowsPlayerBars::hoverPopup(Popup popup, bool entered)
{
    m_overPopup[popup] = entered;
    pointerMoved(popup);
}

void WindowsPlayerBars::pointerMoved(Popup popup)
{
    // A popup that slides in over its own button is entered before the button is left: the
    // pointer is still on one of the two, and the popup stays.
    m_popupTimers[popup]->stop();
    if (!m_overButton[popup] && !m_overPopup[popup])
        startPopupTimer(popup, leaveCloseMs(popup));
}

void WindowsPlayerBars::closeByBack(Popup popup)
{
    m_heldShut[popup] = m_overButton[popup] || m_overPopup[popup];
    setPopupShown(popup, false);
    resetAutoHide();
}

int WindowsPlayerBars::openPopup() const
{
    if (!m_controlsShown)
        return -1;
    // The one on top first, as they are stacked.
    for (Popup popup : {EpisodePopup, HdPopup, InfoPopup, VolumePopup}) {
        if (m_popupShown[popup])
            return popup;
    }
    return -1;
}

void WindowsPlayerBars::pointerClicked()
{
    // A click counts once the double-click interval has passed without a second one.
    m_clickTimer->start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void WindowsPlayerBars::pointerDoubleClicked() { m_clickTimer->stop(); }

void WindowsPlayerBars::watchInputOf(QQuickItem *item)
{
    if (!item)
        return;
    const auto follow = [this](QQuickWindow *window) {
        if (m_keyWindow == window)
            return;
        if (m_keyWindow)
            m_keyWindow->removeEventFilter(this);
        m_keyWindow = window;
        if (window)
            window->installEventFilter(this);
    };
    follow(item->window());
    connect(item, &QQuickItem::windowChanged, this, follow);
}

bool WindowsPlayerBars::eventFilter(QObject *watched, QEvent *event)
{
    // Seen before any control takes the key: one rule for the bar's controls, the lists and
    // panels they open and the keys nothing takes. Not while a dialog or a page lies on top.
    if (watched != m_keyWindow)
        return false;
    if (event->type() == QEvent::KeyPress && m_controlsShown && m_host->isOnTop())
        resetAutoHide();
    // A real move of the pointer, not a popup sliding away beneath it (its hover changes come
    // from the window's frames, not as events of the window).
    if (event->type() == QEvent::MouseMove)
        m_heldShut = {};
    return false;
}
