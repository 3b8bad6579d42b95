// The television engine's picture: IjkVideoView drawing real libmpv frames under the renderer
// the process runs with (Qt Quick's software renderer here, OpenGL with
// SARVEK_TEST_RENDERER=opengl under xvfb-run), in its three fits, with its overlay above. The
// pictures it grabs are kept in the build folder (ijk-view-<renderer>-*.png).
#include "ApiServer.h"
#include "MediaClips.h"
#include "QuickItems.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "playback/engines/IjkMediaPlayer.h"
#include "playback/engines/VideoView.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTest>

#include <memory>

namespace {

// The renderer is read from the environment both in main, before the application exists, and in
// rendererName when pictures are named, so the two agree.
bool openGl() { return qEnvironmentVariable("SARVEK_TEST_RENDERER") == QLatin1String("opengl"); }

QString rendererName() { return openGl() ? QStringLiteral("opengl") : QStringLiteral("software"); }

// Only red, green and blue are compared, each within the tolerance, and alpha is ignored; the
// default 24 is used against decoded video colours, while plain black and the overlay are checked
// with a tighter 4.
bool near(const QColor &a, const QColor &b, int tolerance = 24)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// kGreen is the colour the square clip is made with, and kOverlay matches the '#ff00ff' rectangle
// declared in makeView.
const QColor kGreen(0x30, 0xa0, 0x40);
const QColor kOverlay(0xff, 0x00, 0xff);

}  // namespace

class TestIjkVideoView : public QObject {
    Q_OBJECT

private slots:
    // The clips are generated at run time, so without ffmpeg the whole case is skipped; the served
    // paths are later turned into full URLs by address.
    void initTestCase()
    {
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg is needed to make the clips");
        testenv::isolateXdg();
        m_server = testenv::startServer();
        QVERIFY(m_server);
        const QString square = testenv::colourClip(QSize(160, 160), kGreen, 4);
        const QString pattern = testenv::patternClip(QSize(320, 240), 6);
        QVERIFY(!square.isEmpty() && !pattern.isEmpty());
        m_server->serveFile(QStringLiteral("/media/square.mp4"), square, "video/mp4");
        m_server->serveFile(QStringLiteral("/media/pattern.mp4"), pattern, "video/mp4");
    }

    void cleanupTestCase() { IjkMediaPlayer::waitForReleasedEngines(); }

    // A square picture in a 400 × 300 view: "contain" leaves black bars at the sides, "fill"
    // stretches it over the view, "cover" scales it until it covers the view and cuts the
    // overflow off (the whole picture is taller than the view, centred). The overlay is drawn
    // above.
    void fits_data()
    {
        QTest::addColumn<QString>("fit");
        QTest::addColumn<bool>("sidesCovered");
        QTest::addColumn<QRectF>("picture");
        // For the 160 × 160 clip in a 400 × 300 view, contain scales by min(400/160, 300/160) =
        // 1.875 to 300 × 300, centred at x = (400 − 300) / 2 = 50. Cover scales by max(2.5, 1.875)
        // = 2.5 to 400 × 400, centred at y = (300 − 400) / 2 = −50.
        QTest::newRow("contain") << QStringLiteral("contain") << false << QRectF(50, 0, 300, 300);
        QTest::newRow("fill") << QStringLiteral("fill") << true << QRectF(0, 0, 400, 300);
        QTest::newRow("cover") << QStringLiteral("cover") << true << QRectF(0, -50, 400, 400);
    }
    void fits()
    {
        QFETCH(QString, fit);
        QFETCH(bool, sidesCovered);
        QFETCH(QRectF, picture);
        auto view = makeView();
        QQuickItem *ijkView = m_root->findChild<QQuickItem *>(QStringLiteral("view"));
        QVERIFY(ijkView);
        ijkView->setProperty("fit", fit);
        IjkMediaPlayer player(1);
        ijkView->setProperty("player", QVariant::fromValue(&player));
        QVERIFY(player.videoSink());

        // Before any media is set the centre is black, and the overlay already occupies the
        // bottom-right 20 × 20 corner (x 380–399, y 280–299), which contains the point (390, 290).
        QImage shot = grab(*view);
        QVERIFY(near(shot.pixelColor(200, 150), Qt::black, 4));
        QVERIFY(near(shot.pixelColor(390, 290), kOverlay, 4));

        QVERIFY(player.setDataSource(address("/media/square.mp4"), true));
        // First waits up to ten seconds for the view to report a frame, then keeps grabbing until
        // the centre actually shows green in the window.
        QTRY_VERIFY_WITH_TIMEOUT(ijkView->property("hasFrame").toBool(), 10000);
        QTRY_VERIFY(near(grab(*view).pixelColor(200, 150), kGreen));
        shot = grab(*view, fit);
        // x = 20 and x = 380 lie outside the contain picture (50–350) but inside fill and cover,
        // so they are green exactly when sidesCovered is true; (200, 5) lies inside all three.
        QCOMPARE(near(shot.pixelColor(20, 150), kGreen), sidesCovered);
        QCOMPARE(near(shot.pixelColor(380, 150), kGreen), sidesCovered);
        QVERIFY(near(shot.pixelColor(200, 5), kGreen));
        if (!sidesCovered)
            QVERIFY(near(shot.pixelColor(20, 150), Qt::black, 4));
        // The overlay stays above the picture.
        QVERIFY(near(shot.pixelColor(390, 290), kOverlay, 4));
        // pictureRect is given in view coordinates, which is why cover expects a negative top of
        // −50.
        auto *surface = qobject_cast<VideoView *>(ijkView);
        QVERIFY(surface);
        QCOMPARE(surface->pictureRect(), picture);
        player.release();
    }

    // A moving picture keeps changing on the screen; a new player takes the view over, and
    // its picture replaces the old one.
    void movingPictureAndANewPlayer()
    {
        auto view = makeView();
        QQuickItem *ijkView = m_root->findChild<QQuickItem *>(QStringLiteral("view"));
        QVERIFY(ijkView);
        // The first player is kept on the heap and counted through frameRendered, so the log line
        // can compare frames handed over with pictures actually drawn.
        auto first = std::make_unique<IjkMediaPlayer>(2);
        ijkView->setProperty("player", QVariant::fromValue(first.get()));
        int frames = 0;
        connect(first.get(), &IjkMediaPlayer::frameRendered, this, [&frames] { ++frames; });
        QVERIFY(first->setDataSource(address("/media/pattern.mp4"), true));
        QTRY_VERIFY_WITH_TIMEOUT(ijkView->property("hasFrame").toBool(), 10000);
        // Until eight different pictures were drawn.
        const int drawn = testenv::countNewPictures([&] { return grab(*view); }, [](int n) { return n >= 8; });
        grab(*view, QStringLiteral("pattern"));
        qInfo("%s: %d frames handed over, %d different pictures drawn", qPrintable(rendererName()), frames, drawn);
        QVERIFY2(drawn >= 8, qPrintable(QString::number(drawn)));

        IjkMediaPlayer second(3);
        // Handing the view a new player detaches the old one, whose video sink must be null right
        // after the property changes.
        ijkView->setProperty("player", QVariant::fromValue(&second));
        QCOMPARE(first->videoSink(), nullptr);
        QVERIFY(second.setDataSource(address("/media/square.mp4"), true));
        QTRY_VERIFY_WITH_TIMEOUT(near(grab(*view).pixelColor(200, 150), kGreen), 10000);
        first->release();
        second.release();
    }

private:
    // Builds a 400 × 300 scene whose IjkVideoView fills the window and holds the overlay rectangle
    // as its child, so the overlay is drawn above the picture. On a QML error the empty view is
    // returned and m_root is left as it was.
    std::unique_ptr<QQuickView> makeView()
    {
        auto view = std::make_unique<QQuickView>();
        const QByteArray qml = "import QtQuick\nimport Sarvek\n"
                               "Item {\n"
                               "  width: 400; height: 300\n"
                               "  IjkVideoView {\n"
                               "    objectName: 'view'\n"
                               "    anchors.fill: parent\n"
                               "    Rectangle { objectName: 'overlay'; color: '#ff00ff'; width: 20; height: 20;"
                               " anchors.right: parent.right; anchors.bottom: parent.bottom }\n"
                               "  }\n"
                               "}\n";
        QQmlComponent component(view->engine());
        component.setData(qml, QUrl());
        auto *root = qobject_cast<QQuickItem *>(component.create());
        if (!root) {
            qWarning() << component.errorString();
            return view;
        }
        root->setParentItem(view->contentItem());
        // Making the view the QObject parent ties the root's lifetime to the returned view; m_root
        // is a QPointer, so it becomes null once the view is destroyed at the end of a test.
        root->setParent(view.get());
        view->resize(400, 300);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            qWarning("window not exposed");
        m_root = root;
        return view;
    }
    // A picture is saved only when a name is given and SARVEK_TEST_BIN is set; for example, fit
    // "cover" under the software renderer is saved as ijk-view-software-cover.png.
    QImage grab(QQuickView &view, const QString &name = {})
    {
        QImage shot = view.grabWindow();
        if (!name.isEmpty()) {
            const QString dir = qEnvironmentVariable("SARVEK_TEST_BIN");
            if (!dir.isEmpty())
                shot.save(QStringLiteral("%1/ijk-view-%2-%3.png").arg(dir, rendererName(), name));
        }
        return shot;
    }
    QString address(const char *path) const
    {
        return QStringLiteral("https://") + m_server->hostAndPort() + QLatin1String(path);
    }

    std::unique_ptr<apiserver::ApiServer> m_server;
    QPointer<QQuickItem> m_root;
};

int main(int argc, char **argv)
{
    // The graphics API has to be chosen before QGuiApplication is constructed, so it is set first.
    QQuickWindow::setGraphicsApi(openGl() ? QSGRendererInterface::OpenGL : QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    TestIjkVideoView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ijkvideoview.moc"
