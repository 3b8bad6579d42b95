// The splash screen's behaviour: a six-second countdown, a fan of the newest posters and the
// hand-over to the language chooser (no language stored yet) or the home screen. The view
// (SplashPage.qml) runs the animations; this object says when each may start.
//
// The countdown's timer calls tick() once a second; tests call it directly. The timers run on
// the time service's clock and end when the page leaves the stack.
#pragma once

#include "platform/Navigator.h"
#include "platform/PageState.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class SplashState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the first page")
    // 6, 5, ..., 1; the badge shows it.
    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)
    // Up to nine MovieItem maps, in the order the server listed them.
    Q_PROPERTY(QVariantList posters READ posters NOTIFY postersChanged)
    // The logo animation may start (300 ms after the page opened).
    Q_PROPERTY(bool logoStarted READ logoStarted NOTIFY logoStartedChanged)
    // The posters may fan out (800 ms after they arrived).
    Q_PROPERTY(bool fanStarted READ fanStarted NOTIFY fanStartedChanged)
    // False once the page handed over to the next one.
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
    // True once the window has shown its first frame, and for a page that, once placed, is in no
    // window (no frame is coming to wait for). What that frame does not show (the pictures, and
    // the veil over them) waits for it, so that decoding and drawing them does not compete with
    // it. It turns true after the window's own handlers of that frame (the host reveals the
    // window then). The page is made before it is placed, so this is decided once it is.
    Q_PROPERTY(bool afterFirstFrame READ isAfterFirstFrame NOTIFY afterFirstFrameChanged)
public:
    static constexpr int kCountdownStart = 6;
    static constexpr int kTickMs = 1000;
    static constexpr int kLogoDelayMs = 300;
    static constexpr int kFanDelayMs = 800;
    static constexpr int kHandOverFadeMs = 1000;
    static constexpr int kMaxPosters = 9;

    // navigator: where the hand-over happens; without one the splash stays.
    explicit SplashState(Navigator *navigator, QObject *parent = nullptr);
    ~SplashState() override;

    // The splash page with its state, for the frame's first page.
    static PageSpec page(Navigator *navigator);

    int countdown() const { return m_countdown; }
    QVariantList posters() const { return m_posters; }
    bool logoStarted() const { return m_logoStarted; }
    bool fanStarted() const { return m_fanStarted; }
    bool isShown() const { return isOpen() && !m_leaving; }
    bool isAfterFirstFrame() const { return m_afterFirstFrame; }

    // The route of the page that follows: "/langguage" while no language is stored, else "/home".
    static QString nextRoute();

    // The posters a "tv/gethome" reply offers: the first non-empty list of "jin_yigi",
    // "tawsiya", "kino" in its "data", cut to nine entries; empty when there is none.
    static QVariantList selectPosters(const QVariant &reply);

    // The fan: poster i of n sits d = i - floor(n / 2) places from the middle. With spread s
    // (0 to 1) it is moved d x s card steps sideways, scaled by 1 - |d| x 0.04 x s (0.7 to 1)
    // and drawn at 1 - |d| x 0.05 x s (0.6 to 1).
    Q_INVOKABLE static int fanOffset(int index, int count);
    Q_INVOKABLE static qreal fanShift(int index, int count, qreal spread);
    Q_INVOKABLE static qreal fanScale(int index, int count, qreal spread);
    Q_INVOKABLE static qreal fanOpacity(int index, int count, qreal spread);

    // A poster's picture: "image", else "img", else the empty address.
    Q_INVOKABLE static QString posterImage(const QVariant &entry);
    // A poster's caption: "Video_Name", else "title", else nothing.
    Q_INVOKABLE static QString posterCaption(const QVariant &entry);

public slots:
    // One second of the countdown: down by one, and at the sixth tick the hand-over.
    void tick();

signals:
    void countdownChanged();
    void postersChanged();
    void logoStartedChanged();
    void fanStartedChanged();
    void shownChanged();
    void afterFirstFrameChanged();

private:
    void loadNewMovies();
    void onHomeReply(const QVariant &reply);
    void handOver();

    QPointer<Navigator> m_navigator;
    ServiceTimer *m_countdownTimer;
    int m_countdown = kCountdownStart;
    QVariantList m_posters;
    bool m_logoStarted = false;
    bool m_fanStarted = false;
    bool m_afterFirstFrame = false;
    // Set while the hand-over replaces the page.
    bool m_leaving = false;
};
