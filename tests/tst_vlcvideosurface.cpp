// The video surface draws frames under the renderer the process runs with: Qt Quick's software
// renderer (the default here) or OpenGL (SARVEK_TEST_RENDERER=opengl, under xvfb-run). The
// pictures it grabs are kept in the build folder (video-surface-<renderer>-*.png).
#include "ApiServer.h"
#include "DemoLive.h"
#include "FakeEngine.h"
#include "MediaClips.h"
#include "QuickItems.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "PluginRegistry.h"
#include "VlcBindingInterface.h"
#include "VlcBindingLibrary.h"
#include "playback/engines/VlcPlayer.h"
#include "playback/engines/VideoView.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

bool openGl() { return qEnvironmentVariable("SARVEK_TEST_RENDERER") == QLatin1String("opengl"); }

QString rendererName() { return openGl() ? QStringLiteral("opengl") : QStringLiteral("software"); }

bool near(const QColor &a, const QColor &b, int tolerance = 24)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Whether row y of the picture holds a strongly coloured pixel (grey pictures hold none).
bool colourful(const QImage &shot, int y)
{
    for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 150)
            return true;
    }
    return false;
}

}  // namespace

class TestVideoView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testenv::isolateXdg();
    }

    void rendererIsTheOneAskedFor()
    {
        auto view = makeView(1);
        const auto api = view->rendererInterface()->graphicsApi();
        QCOMPARE(api == QSGRendererInterface::Software, !openGl());
        // Engines made from now on ask for what this renderer draws best.
        QCOMPARE(VlcPlayer::softwareRendering(), !openGl());
    }

    // Black before the first frame; "contain" letterboxes a square frame in a wide box, "fill"
    // stretches it over the whole box, "cover" scales it until it covers the box and cuts the
    // overflow off. The engine is told the size the whole picture is shown at.
    void fit_data()
    {
        QTest::addColumn<QString>("fit");
        QTest::addColumn<bool>("edgesCovered");
        QTest::addColumn<QRectF>("picture");
        QTest::addColumn<QString>("told");
        QTest::newRow("contain") << QStringLiteral("contain") << false << QRectF(50, 0, 300, 300)
                                 << QStringLiteral("view 400x300");
        QTest::newRow("fill") << QStringLiteral("fill") << true << QRectF(0, 0, 400, 300)
                              << QStringLiteral("view 400x400");
        QTest::newRow("cover") << QStringLiteral("cover") << true << QRectF(0, -50, 400, 400)
                               << QStringLiteral("view 400x400");
    }
    void fit()
    {
        QFETCH(QString, fit);
        QFETCH(bool, edgesCovered);
        QFETCH(QRectF, picture);
        QFETCH(QString, told);
        auto view = makeView(1);
        VideoView *surface = surfaceAt(*view, 0);
        surface->setFit(fit);
        FakeEngine engine(1);
        surface->setEngine(&engine);
        QCOMPARE(engine.videoSink(), surface->videoSink());

        QImage shot = grab(*view, QStringLiteral("%1-before").arg(fit));
        QVERIFY(near(shot.pixelColor(200, 150), Qt::black, 4));
        QVERIFY(!surface->hasFrame());

        engine.emitFrame(QSize(160, 160), qRgb(230, 30, 30));
        QTRY_VERIFY(surface->hasFrame());
        QTRY_VERIFY(near(grab(*view).pixelColor(200, 150), QColor(230, 30, 30)));
        shot = grab(*view, fit);
        QVERIFY(near(shot.pixelColor(200, 150), QColor(230, 30, 30)));
        QCOMPARE(near(shot.pixelColor(20, 150), QColor(230, 30, 30)), edgesCovered);
        QCOMPARE(near(shot.pixelColor(380, 150), QColor(230, 30, 30)), edgesCovered);
        if (!edgesCovered)
            QVERIFY(near(shot.pixelColor(20, 150), Qt::black, 4));
        QCOMPARE(surface->pictureRect(), picture);
        QCOMPARE(engine.calls.last(), told);
    }

    // One surface re-bound to successive engines (the live page), and a surface per engine
    // (the long-form player): each shows its own engine's frames and black before them.
    void reboundAndPerEngineSurfaces()
    {
        auto view = makeView(2);
        VideoView *left = surfaceAt(*view, 0);
        VideoView *right = surfaceAt(*view, 1);
        FakeEngine first(1), second(2), third(3);
        left->setEngine(&first);
        first.emitFrame(QSize(64, 64), qRgb(30, 30, 230));
        QTRY_VERIFY(near(grab(*view).pixelColor(100, 150), QColor(30, 30, 230)));

        left->setEngine(&second);
        QCOMPARE(first.videoSink(), nullptr);
        QTRY_VERIFY(near(grab(*view).pixelColor(100, 150), Qt::black, 4));
        first.emitFrame(QSize(64, 64), qRgb(30, 30, 230));   // goes nowhere now
        second.emitFrame(QSize(64, 64), qRgb(30, 200, 30));
        right->setEngine(&third);
        third.emitFrame(QSize(64, 64), qRgb(230, 200, 30));
        QTRY_VERIFY(near(grab(*view).pixelColor(100, 150), QColor(30, 200, 30)));
        QTRY_VERIFY(near(grab(*view).pixelColor(300, 150), QColor(230, 200, 30)));
        grab(*view, QStringLiteral("two-surfaces"));

        // An engine that goes away leaves its last picture; the surface stays usable.
        left->setEngine(nullptr);
        QCOMPARE(second.videoSink(), nullptr);
    }

    // The real engine's frames, in the format this renderer asks for, drawn by the surface.
    void libvlcFramesAreDrawn()
    {
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg is needed to make the clip");
        auto server = testenv::startServer();
        QVERIFY(server);
        const QString clip = testenv::colourClip(QSize(320, 180), QColor(0x30, 0xa0, 0x40), 3);
        QVERIFY(!clip.isEmpty());
        apiserver::ScriptedReply body = testenv::reply(testenv::readAll(clip));
        body.contentType = "video/mp4";
        server->script(QStringLiteral("/media/clip.mp4"), body);
        PluginRegistrar registrar(QStringLiteral("VlcBindingLibrary"), nullptr, nullptr);
        VlcBindingLibraryRegisterWithRegistrar(&registrar);

        auto view = makeView(1);
        VideoView *surface = surfaceAt(*view, 0);
        {
            VlcPlayer player(1);
            surface->setEngine(&player);
            QVERIFY(player.open(QStringLiteral("https://%1/media/clip.mp4").arg(server->hostAndPort())));
            QTRY_VERIFY_WITH_TIMEOUT(surface->hasFrame(), 10000);
            QCOMPARE(surface->frameSize(), QSize(320, 180));
            QTRY_VERIFY(near(grab(*view).pixelColor(200, 150), QColor(0x30, 0xa0, 0x40)));
            const QImage shot = grab(*view, QStringLiteral("libvlc"));
            // 320 x 180 in a 400 x 300 box: black above and below the picture.
            QVERIFY(near(shot.pixelColor(200, 10), Qt::black, 4));
            player.release();
        }
        // The test pattern, to look at: its circle stays round and its edges are all there.
        const QString pattern = testenv::patternClip(QSize(320, 240), 3);
        body.body = testenv::readAll(pattern);
        server->script(QStringLiteral("/media/pattern.mp4"), body);
        {
            VlcPlayer player(2);
            surface->setEngine(&player);
            QVERIFY(!surface->hasFrame());
            int shown = 0;
            connect(surface, &VideoView::frameShown, surface, [&shown] { ++shown; });
            QVERIFY(player.open(QStringLiteral("https://%1/media/pattern.mp4").arg(server->hostAndPort())));
            QTRY_VERIFY_WITH_TIMEOUT(surface->hasFrame(), 10000);
            QCOMPARE(surface->frameSize(), QSize(320, 240));
            // A picture from the clip under way, not the first one it gave.
            QTRY_VERIFY_WITH_TIMEOUT(shown >= 5, 30000);
            grab(*view, QStringLiteral("pattern"));
            player.release();
        }
        PluginRegistry::instance().clear();
    }

    // libVLC draws the frames at the size they are shown (never above the video's own), and
    // again at the new size once the item's size changes while the clip plays; the video size
    // the engine reports stays the video's own.
    void libvlcFramesFollowTheViewSize()
    {
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg is needed to make the clip");
        const QString clip = testenv::patternClip(QSize(640, 360), 12);
        auto server = testenv::startServer();
        QVERIFY(server && !clip.isEmpty());
        server->serveFile(QStringLiteral("/media/wide.mp4"), clip, "video/mp4");
        PluginRegistrar registrar(QStringLiteral("VlcBindingLibrary"), nullptr, nullptr);
        VlcBindingLibraryRegisterWithRegistrar(&registrar);
        auto view = makeView(1);
        VideoView *surface = surfaceAt(*view, 0);
        {
            VlcPlayer player(4);
            surface->setEngine(&player);
            QVERIFY(player.open(QStringLiteral("https://%1/media/wide.mp4").arg(server->hostAndPort())));
            // On a busy machine the first pictures may still carry the decoder's padding.
            QTRY_COMPARE_WITH_TIMEOUT(surface->frameSize(), QSize(400, 224), 30000);
            QCOMPARE(player.videoSize(), QSize(640, 360));
            QCOMPARE(surface->pictureRect(), QRectF(0, 37.5, 400, 225));

            surface->setSize(QSizeF(200, 150));
            QTRY_COMPARE_WITH_TIMEOUT(surface->frameSize(), QSize(200, 112), 30000);
            QCOMPARE(player.videoSize(), QSize(640, 360));
            // The clip goes on playing at the new size.
            const qint64 at = player.position();
            QTRY_VERIFY_WITH_TIMEOUT(player.position() > at, 20000);
            QCOMPARE(surface->frameSize(), QSize(200, 112));
            // The new decoder's first pictures are whole ones, not grey ones decoded without a
            // key frame: the colour bars are there.
            QTRY_VERIFY_WITH_TIMEOUT(colourful(grab(*view), 60), 20000);
            grab(*view, QStringLiteral("resized"));
            player.release();
        }
        PluginRegistry::instance().clear();
    }

    // A live stream (the live page says so when it opens it) keeps the frame size it started
    // with when the item's size changes (the view scales it), and its pictures keep coming. libVLC calls a live HLS window seekable,
    // and making its decoder again there (with the seek back) left the picture standing still
    // for good while the segments went on being fetched.
    void liveFramesKeepComingWhenTheViewChanges()
    {
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg is needed to make the live stream");
        QTemporaryDir dir;
        auto server = testenv::startServer();
        QVERIFY(server);
        server->enableDemoCatalogue(true);  // serves the live streams' folder
        apiserver::live::LiveStreams live(dir.filePath(QStringLiteral("live")));
        QVERIFY(live.start() && live.waitReady(30000));
        PluginRegistrar registrar(QStringLiteral("VlcBindingLibrary"), nullptr, nullptr);
        VlcBindingLibraryRegisterWithRegistrar(&registrar);
        auto view = makeView(1);
        VideoView *surface = surfaceAt(*view, 0);
        {
            VlcPlayer player(5);
            surface->setEngine(&player);
            int reached = 0;
            connect(surface, &VideoView::frameShown, surface, [&reached] { ++reached; });
            QVERIFY(player.open(QStringLiteral("https://%1/live/live1/index.m3u8").arg(server->hostAndPort()),
                                {QString::fromLatin1(VlcBindingInterface::kLiveSource)}));
            QTRY_VERIFY_WITH_TIMEOUT(reached > 10, 30000);
            const QSize started = surface->frameSize();
            surface->setSize(QSizeF(200, 150));
            // Well past the moment a seekable source's decoder is made again at the new size. Three
            // seconds of pictures; the deadline is for a sanitizer build on a machine busy with
            // other builds, where 60 s were once not enough for them.
            const int before = reached;
            QTRY_VERIFY2_WITH_TIMEOUT(reached > before + 75,
                                      qPrintable(QStringLiteral("%1 pictures after the resize").arg(reached - before)),
                                      150000);
            QCOMPARE(surface->frameSize(), started);
            player.release();
        }
        live.stop();
        PluginRegistry::instance().clear();
    }

    // A clip whose picture changes all the time keeps changing on the screen: frames keep
    // reaching the surface's sink while it plays (the decoder gets its buffers back once the
    // renderer has taken them), and the window keeps drawing new pictures from them.
    void movingPictureKeepsMoving()
    {
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg is needed to make the clip");
        auto server = testenv::startServer();
        QVERIFY(server);
        // The test pattern scrolls a gradient: every frame differs from the one before.
        const QString clip = testenv::patternClip(QSize(320, 240), 4);
        QVERIFY(!clip.isEmpty());
        apiserver::ScriptedReply body = testenv::reply(testenv::readAll(clip));
        body.contentType = "video/mp4";
        server->script(QStringLiteral("/media/moving.mp4"), body);
        PluginRegistrar registrar(QStringLiteral("VlcBindingLibrary"), nullptr, nullptr);
        VlcBindingLibraryRegisterWithRegistrar(&registrar);

        auto view = makeView(1);
        VideoView *surface = surfaceAt(*view, 0);
        {
            VlcPlayer player(3);
            surface->setEngine(&player);
            int reached = 0;
            connect(surface, &VideoView::frameShown, surface, [&reached] { ++reached; });
            QVERIFY(player.open(QStringLiteral("https://%1/media/moving.mp4").arg(server->hostAndPort())));
            QTRY_VERIFY_WITH_TIMEOUT(surface->hasFrame(), 10000);

            // Pictures drawn while the 100 frames play: each grab that differs from the one
            // before is a new picture on the screen.
            constexpr int kDrawnWanted = 8;
            constexpr int kReachedWanted = 25;
            // Until enough pictures were drawn and enough frames reached the sink.
            const int drawn = testenv::countNewPictures([&] { return grab(*view); },
                                                        [&](int n) { return n >= kDrawnWanted && reached >= kReachedWanted; });
            qInfo("%s: %d frames reached the sink, %d different pictures drawn", qPrintable(rendererName()),
                  reached, drawn);
            grab(*view, QStringLiteral("moving"));
            QVERIFY2(reached >= kReachedWanted, qPrintable(QStringLiteral("%1 frames reached the sink").arg(reached)));
            QVERIFY2(drawn >= kDrawnWanted, qPrintable(QStringLiteral("%1 different pictures drawn").arg(drawn)));
            player.release();
        }
        PluginRegistry::instance().clear();
    }

private:
    std::unique_ptr<QQuickView> makeView(int surfaces)
    {
        auto view = std::make_unique<QQuickView>();
        QByteArray qml = "import QtQuick\nimport Sarvek\nRow {\n";
        for (int i = 0; i < surfaces; ++i)
            qml += "  VideoView { width: " + QByteArray::number(400 / surfaces) + "; height: 300 }\n";
        qml += "}\n";
        QQmlComponent component(view->engine());
        component.setData(qml, QUrl());
        auto *root = qobject_cast<QQuickItem *>(component.create());
        if (!root) {
            qWarning() << component.errorString();
            return view;
        }
        root->setParentItem(view->contentItem());
        root->setParent(view.get());
        view->resize(400, 300);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            qWarning("window not exposed");
        m_root = root;
        return view;
    }
    VideoView *surfaceAt(QQuickView &, int index)
    {
        return qobject_cast<VideoView *>(m_root->childItems().value(index));
    }
    QImage grab(QQuickView &view, const QString &name = {})
    {
        QImage shot = view.grabWindow();
        if (!name.isEmpty()) {
            const QString dir = qEnvironmentVariable("SARVEK_TEST_BIN");
            if (!dir.isEmpty())
                shot.save(QStringLiteral("%1/video-surface-%2-%3.png").arg(dir, rendererName(), name));
        }
        return shot;
    }

    QPointer<QQuickItem> m_root;
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(openGl() ? QSGRendererInterface::OpenGL : QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    TestVideoView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vlcvideosurface.moc"
