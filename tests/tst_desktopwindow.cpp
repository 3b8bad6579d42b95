// The desktop window as the screens reach it: shape and full screen through the real
// window-control plug-in when the host registered it with its window, and the screen's own
// window when there is no such plug-in or it has no window (a bare view).
#include "PluginRegistry.h"
#include "WindowControlInterface.h"
#include "WindowControlLibrary.h"
#include "WindowSizingEvent.h"
#include "platform/DesktopWindow.h"

#include <QQuickView>
#include <QTest>

#include <memory>

namespace {

// The three ways a host can leave the plug-in for DesktopWindow: registered with its window,
// registered with no window, or not registered at all.
enum class Host { PluginWithWindow, PluginWithoutWindow, NoPlugin };

}  // namespace

// Lets the QTest data columns carry Host values through addColumn and QFETCH.
Q_DECLARE_METATYPE(Host)

class TestDesktopWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QQuickView> m_hostView;
    // m_hostView is the window the plug-in receives in the PluginWithWindow case; m_pageView is
    // passed as the screen's own window. init recreates both for every row, so no full-screen
    // state carries over.
    std::unique_ptr<QQuickView> m_pageView;

    // The plug-in registered as the host registers it; its window is m_hostView or none.
    void registerHost(Host host)
    {
        // Nothing is registered, so DesktopWindow finds no window-control plug-in.
        if (host == Host::NoPlugin)
            return;
        // Only PluginWithWindow hands the plug-in m_hostView; PluginWithoutWindow registers it
        // with a null window.
        PluginRegistrar registrar(QStringLiteral("WindowControlLibrary"),
                                  host == Host::PluginWithWindow ? m_hostView.get() : nullptr,
                                  nullptr);
        WindowControlLibraryRegisterWithRegistrar(&registrar);
    }

    static bool fullScreen(const QWindow &window)
    {
        // windowStates is a flag set, so this is true whenever full screen is among the states,
        // even combined with others.
        return window.windowStates() & Qt::WindowFullScreen;
    }

private slots:
    void init()
    {
        m_hostView = std::make_unique<QQuickView>();
        // Different sizes for the two views keep them apart in the size checks of shape().
        m_hostView->resize(1280, 720);
        m_pageView = std::make_unique<QQuickView>();
        m_pageView->resize(640, 360);
    }

    void cleanup()
    {
        // The registry is cleared first, while the host view it may refer to still exists.
        PluginRegistry::instance().clear();
        m_pageView.reset();
        m_hostView.reset();
    }

    void fullScreen_data()
    {
        QTest::addColumn<Host>("host");
        QTest::addColumn<bool>("withFallback");
        QTest::addColumn<bool>("hostSwitches");
        QTest::addColumn<bool>("pageSwitches");
        // In each row at most one window switches: the host view when the plug-in has it,
        // otherwise the fallback page view, and neither when there is no plug-in and no fallback.
        QTest::newRow("plug-in with its window") << Host::PluginWithWindow << true << true << false;
        QTest::newRow("plug-in without a window") << Host::PluginWithoutWindow << true << false << true;
        QTest::newRow("no plug-in") << Host::NoPlugin << true << false << true;
        QTest::newRow("no plug-in, no window at all") << Host::NoPlugin << false << false << false;
    }

    void fullScreen()
    {
        QFETCH(Host, host);
        QFETCH(bool, withFallback);
        QFETCH(bool, hostSwitches);
        QFETCH(bool, pageSwitches);
        registerHost(host);
        QWindow *fallback = withFallback ? m_pageView.get() : nullptr;
        const DesktopWindow window;

        QVERIFY(!window.isFullScreen(fallback));
        window.setFullScreen(true, fallback);
        // Window states can change asynchronously, so both views are polled for up to 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(fullScreen(*m_hostView), hostSwitches, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(fullScreen(*m_pageView), pageSwitches, 20000);
        // isFullScreen is true if either window switched; for "plug-in without a window" that is
        // false || true.
        QCOMPARE(window.isFullScreen(fallback), hostSwitches || pageSwitches);

        window.setFullScreen(false, fallback);
        QTRY_VERIFY_WITH_TIMEOUT(!fullScreen(*m_hostView), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!fullScreen(*m_pageView), 20000);
        QVERIFY(!window.isFullScreen(fallback));
    }

    void shape_data()
    {
        QTest::addColumn<Host>("host");
        QTest::addColumn<bool>("shaped");
        QTest::newRow("plug-in with its window") << Host::PluginWithWindow << true;
        QTest::newRow("plug-in without a window") << Host::PluginWithoutWindow << false;
        QTest::newRow("no plug-in") << Host::NoPlugin << false;
    }

    void shape()
    {
        QFETCH(Host, host);
        QFETCH(bool, shaped);
        registerHost(host);

        QCOMPARE(DesktopWindow().shape(16.0 / 9.0, QSize(800, 450)), shaped);
        // A shaped window gets the 800x450 minimum; otherwise the view keeps its 0x0 default.
        QCOMPARE(m_hostView->minimumSize(), shaped ? QSize(800, 450) : QSize(0, 0));
        // A drag of the right edge keeps 16:9 only when the window was shaped.
        WindowSizingEvent drag(WindowSizingEvent::RightEdge, QRect(0, 0, 1000, 700));
        QCOMPARE(PluginRegistry::instance().offerWindowEvent(&drag), shaped);
        // At 16:9 a width of 1000 gives 1000 * 9 / 16 = 562.5, which the plug-in stores as height
        // 562.
        QCOMPARE(drag.rect(), shaped ? QRect(0, 0, 1000, 562) : QRect(0, 0, 1000, 700));
    }
};

// QTEST_MAIN creates the application object that QQuickView needs, then runs each private slot in
// turn.
QTEST_MAIN(TestDesktopWindow)
#include "tst_desktopwindow.moc"
