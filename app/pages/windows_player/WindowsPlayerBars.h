// When the long-form desktop player's control bar and its four popups show: the bar comes with
// activity and hides a while after the last of it once the picture plays (taking the popups with
// it); a popup opens from its bar button and closes a little after the pointer left both; a single
// click on the picture counts only once the double-click interval has passed. Hidden bars give the
// keys back to the picture; a bar that shows takes them on play/pause at once, so that keys sent
// right after the one that showed it go along the bar. Every key pressed while the bar shows,
// in a popup too, counts as activity.
#pragma once

#include <QObject>

#include <QPointer>

#include <array>

class FocusHandle;
class QQuickItem;
class QQuickWindow;
class PageState;
class PlayerSession;
class ServiceTimer;

class WindowsPlayerBars : public QObject {
    Q_OBJECT
public:
    enum Popup { EpisodePopup, InfoPopup, HdPopup, VolumePopup };

    struct Timings {
        int autoHideMs = 6000;          // the hide check runs this long after activity
        int autoHideDeadlineMs = 5500;  // ... and hides only when the last activity is older
        int popupCloseMs = 300;         // a popup left by the pointer closes after this
        int volumePopupCloseMs = 2000;  // the volume popup, which is fiddlier to reach
        int volumePopupOpenMs = 4000;   // the volume popup opened by its button closes after this
    };

    // screenFocus takes the keys when the bar hides, playPauseFocus when it shows.
    WindowsPlayerBars(PageState *host, PlayerSession *session, FocusHandle *screenFocus,
                      FocusHandle *playPauseFocus, Timings timings);

    bool controlsShown() const { return m_controlsShown; }
    bool popupShown(Popup popup) const { return m_popupShown[popup]; }

    // Shows the bar and moves the keys onto it.
    void showBar();
    void setControlsShown(bool on);
    void setPopupShown(Popup popup, bool on);
    // Activity: the bar stays until the auto-hide time after this.
    void resetAutoHide();
    // Play was asked for: the hide check waits for the engine to report that it plays.
    void playRequested() { m_hideCheckPending = true; }

    // A popup that the pointer's entry just opened stays open at its button's click: the user
    // clicks to open what they see; the next click closes it.
    void selectButton(Popup popup);
    void hoverButton(Popup popup, bool entered);
    // The open popup drawn with the bar, if any (-1): the one Back closes first.
    int openPopup() const;
    // Back closed popup: it stays closed under a resting pointer (the panel sliding away leaves
    // the pointer on its button, which would open it again) until the pointer moves.
    void closeByBack(Popup popup);
    void hoverPopup(Popup popup, bool entered);

    void pointerClicked();
    void pointerDoubleClicked();

    // The keys of the window that shows item (it may come to one later) restart the auto-hide;
    // its pointer moves let a popup closed by Back open again.
    void watchInputOf(QQuickItem *item);

signals:
    void controlsChanged();
    void popupsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startPopupTimer(Popup popup, int ms);
    // The pointer entered or left a popup or its button: its close timer runs only while the
    // pointer is on neither.
    void pointerMoved(Popup popup);
    int leaveCloseMs(Popup popup) const;

    PageState *m_host;
    PlayerSession *m_session;
    FocusHandle *m_screenFocus;
    FocusHandle *m_playPauseFocus;
    Timings m_timings;
    bool m_controlsShown = false;
    bool m_hideCheckPending = false;
    qint64 m_autoHideDeadline = 0;
    std::array<bool, 4> m_popupShown{};
    // Opened by the pointer's entry and not yet clicked since.
    std::array<bool, 4> m_openedByHover{};
    std::array<bool, 4> m_overButton{};
    std::array<bool, 4> m_overPopup{};
    // Closed by Back, and the pointer has not moved on since.
    std::array<bool, 4> m_heldShut{};
    std::array<ServiceTimer *, 4> m_popupTimers{};
    ServiceTimer *m_clickTimer;
    QPointer<QQuickWindow> m_keyWindow;
};
