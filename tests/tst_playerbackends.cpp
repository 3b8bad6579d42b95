// Which backends a player maps into the process: the desktop long-form player page, shown in a
// window on real libVLC, draws its first picture without Qt Multimedia's GStreamer backend
// ever being started (the libVLC binding hands its frames to the video item itself). Run alone
// in its process, so that nothing else has started that backend before.
#include "MediaClips.h"
#include "PageFixture.h"
#include "TestEnv.h"

#include "PluginRegistry.h"
#include "VlcBindingLibrary.h"
#include "pages/windows_player/WindowsPlayerState.h"
#include "playback/engines/EngineFactory.h"
#include "playback/engines/VlcPlayer.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

namespace {

// The shared objects mapped into this process whose path matches pattern.
QStringList mappedLibraries(const QRegularExpression &pattern)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(/proc/self/maps unreadable)")};
    QStringList found;
    for (const QString &line : QString::fromLocal8Bit(maps.readAll()).split(QLatin1Char('\n'))) {
        const int slash = line.indexOf(QLatin1Char('/'));
        if (slash < 0)
            continue;
        const QString path = line.mid(slash);
        if (pattern.match(path).hasMatch() && !found.contains(path))
            found << path;
    }
    return found;
}

}  // namespace

class TestPlayerBackends : public QObject, public PageFixture {
    Q_OBJECT

private slots:
    void initTestCase() { initSuite(); }
    void init() { initTest(); }
    void cleanup() { cleanupTest(); }
    void cleanupTestCase()
    {
        PluginRegistry::instance().clear();
        cleanupSuite();
    }

    void vlcPageStartsNoOtherBackend()
    {
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg is needed to make the clip");
        const QRegularExpression gstreamer(QStringLiteral("/(libgst[^/]*|libgstreamermediaplugin|libffmpegmediaplugin)\\.so"));
        QCOMPARE(mappedLibraries(gstreamer), QStringList());

        const QString clip = testenv::patternClip(QSize(320, 240), 6);
        QVERIFY(!clip.isEmpty());
        m_server->serveFile(QStringLiteral("/media/maps.mp4"), clip, "video/mp4");
        const QString url = QStringLiteral("https://") + m_server->hostAndPort() + QStringLiteral("/media/maps.mp4");
        PluginRegistrar registrar(QStringLiteral("VlcBindingLibrary"), nullptr, nullptr);
        VlcBindingLibraryRegisterWithRegistrar(&registrar);
        EngineFactory::clearOverride();

        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1280, 720)));
        const QVariantMap detail{{"id", 1}, {"name", "Clip"},
                                 {"qisim", QVariantList{QVariantMap{{"id", 801}, {"url", url}, {"coin", 0}}}}};
        QVERIFY(m_nav->push(QStringLiteral("/windowsplayer"), QVariantMap{{"detail", detail}}));
        auto *player = qobject_cast<WindowsPlayerState *>(m_nav->stateAt(0));
        QVERIFY(player);
        QVERIFY(qobject_cast<VlcPlayer *>(player->engine()));
        QQuickItem *surface = findItem(m_nav->currentPage(), QStringLiteral("videoSurface"));
        QVERIFY(surface);
        QTRY_VERIFY_WITH_TIMEOUT(surface->property("hasFrame").toBool(), 60000);
        QVERIFY(surface->property("frameSize").toSize().width() > 0);

        QCOMPARE(mappedLibraries(gstreamer), QStringList());
        m_nav->closeAll();
    }
};

QTEST_MAIN(TestPlayerBackends)
#include "tst_playerbackends.moc"
