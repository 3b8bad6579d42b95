// Shared set-up of the live-channel page suites: live HLS streams that ffmpeg makes while the
// suite runs, "tv/kanal" replies whose channels are of named kinds, every toast as it shows, and
// a manual clock for each test. A suite inherits it next to QObject, calls startLive() from its
// initTestCase after initSuite(), and initLiveTest() and cleanupLiveTest() from init and
// cleanup.
#pragma once

#include "PageFixture.h"

#include "DemoLive.h"
#include "platform/TimeService.h"
#include "playback/session/LivePageState.h"

#include <QMetaObject>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

class LivePageFixture : public PageFixture {
protected:
    std::unique_ptr<apiserver::live::LiveStreams> m_live;
    std::unique_ptr<ManualClock> m_clock;
    // Each toast as it showed: "message|duration in ms".
    QStringList m_toasts;

    QString origin() const;
    // The address of a channel of kind on the test server: "live", "live2", "ending" (plays, then
    // ends), "404", "never" (never answers), "refused" (nothing listens), "localsegments" (a live
    // playlist over good https naming its segments by file:// addresses); empty otherwise.
    QString channelAddress(const QString &kind) const;
    // "tv/kanal" answers one channel per kind, channel i titled "C<i>"; "nourls" has no address.
    void useChannels(const QStringList &kinds);
    // The streams made and ready, the toasts heard; false when the streams did not come up.
    bool startLive();
    // A fresh test: no toasts heard, a new manual clock.
    void initLiveTest();
    void cleanupLiveTest();
    // The toasts a skip rule's names stand for: "C<i>" a broken channel, "all" every channel.
    static QStringList toastsFor(const QStringList &names);
    // Runs a skip-rule scenario on state, step by step: "started" (until started() holds),
    // "retry" (a skip is armed; the clock passes it), "pending" (a skip is armed, the clock
    // stands still), "check" (the clock passes the start check of checkMs), "advance:<ms>",
    // "wait:<ms>" (real time passes), "select:<i>". False, with the step in the log, at the
    // first step whose state never came.
    bool runSkipSteps(LivePageState *state, const QStringList &steps, const std::function<bool()> &started,
                      int retryMs, int checkMs = 0);

    ~LivePageFixture();

    // A page whose state is a new State, once it has asked for its channels and handled the reply.
    template <typename State>
    State *openKanal()
    {
        auto *state = openPage<State>();
        if (state) {
            (void)QTest::qWaitFor([this] {
                return !m_server->requestsFor(QStringLiteral("tv/kanal")).isEmpty() && repliesHandled();
            }, 60000);
        }
        return state;
    }

    // The live page as a person sees it: opened through its route in a window of its own, over
    // a placeholder page when overBase (so that Back has somewhere to go), once it has asked for
    // its channels and handled the reply. Its pages close before its window goes. state is null
    // when the window never became active or the route opened no State.
    template <typename State>
    class ShownPage {
    public:
        explicit ShownPage(LivePageFixture &fixture, bool overBase = true) : m_fixture(fixture)
        {
            if (!fixture.showPages(window, QSize(1280, 720)))
                return;
            if (overBase && !fixture.m_nav->pushPage(PageSpec{fixture.m_pageUrl, {}}))
                return;
            if (!fixture.m_nav->push(QStringLiteral("/kanal")))
                return;
            state = qobject_cast<State *>(fixture.m_nav->stateAt(fixture.m_nav->depth() - 1));
            page = fixture.m_nav->currentPage();
            (void)QTest::qWaitFor([&fixture] {
                return !fixture.m_server->requestsFor(QStringLiteral("tv/kanal")).isEmpty() && repliesHandled();
            }, 60000);
        }
        ~ShownPage() { m_fixture.closePagesBefore(window); }
        ShownPage(const ShownPage &) = delete;
        ShownPage &operator=(const ShownPage &) = delete;

        QQuickWindow window;
        State *state = nullptr;
        QQuickItem *page = nullptr;

    private:
        LivePageFixture &m_fixture;
    };

private:
    int m_toastSeen = 0;
    QMetaObject::Connection m_toastListener;
};
