// The page background on the CPU: under the software renderer a new picture replaces the old
// one at once (a fade would repaint the whole window every frame), and the blurred pictures
// shown last are kept, so going back to one decodes and blurs nothing.
#include "ApiServer.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "platform/BlurredImageProvider.h"
#include "platform/PictureCache.h"
#include "platform/PictureImageProvider.h"
#include "platform/ScreenScaler.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageResponse>
#include <QQuickItem>
#include <QQuickTextureFactory>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class BackgroundTest : public QObject {
    Q_OBJECT

    std::unique_ptr<apiserver::ApiServer> m_server;
    int m_next = 0;

    // A poster of the demo catalogue no test here asked for yet; its path in *path.
    QString picture(QString *path = nullptr) {
        const QString p = QStringLiteral("/posters/%1.png").arg(++m_next);
        if (path)
            *path = p;
        return QStringLiteral("https://") + m_server->hostAndPort() + p;
    }

private slots:
    void initTestCase() {
        testenv::isolateXdg();
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        m_server = testenv::startServer();
        QVERIFY(m_server);
        m_server->enableDemoCatalogue();
    }

    void switchesOrFades_data() {
        QTest::addColumn<QVariant>("crossFade");
        QTest::addColumn<bool>("fades");
        QTest::newRow("software renderer: switched") << QVariant() << false;
        QTest::newRow("fade asked for") << QVariant(true) << true;
    }

    void switchesOrFades() {
        QFETCH(QVariant, crossFade);
        QFETCH(bool, fades);
        QQmlEngine engine;
        engine.addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        ScreenScaler::instance()->setWindowSize(QSize(640, 360));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Sarvek 1.0\nPageBackground { width: 640; height: 360 }\n", QUrl());
        std::unique_ptr<QQuickItem> background(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(background, qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(640, 360);
        background->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(background->property("crossFade").toBool(), false);
        if (crossFade.isValid())
            background->setProperty("crossFade", crossFade);
        const auto front = [&] { return qvariant_cast<QQuickItem *>(background->property("front")); };

        background->setProperty("address", picture());
        QTRY_COMPARE_WITH_TIMEOUT(front()->property("status").toInt(), 1 /* Image.Ready */, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(front()->opacity(), 1.0, 30000);
        QQuickItem *old = front();

        QSignalSpy fadingOut(old, &QQuickItem::opacityChanged);
        background->setProperty("address", picture());
        QQuickItem *incoming = front();
        QVERIFY(incoming != old);
        QTRY_COMPARE_WITH_TIMEOUT(incoming->opacity(), 1.0, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(old->opacity(), 0.0, 30000);
        if (fades)
            QVERIFY2(fadingOut.size() > 2, "switched, not faded");
        else
            QCOMPARE(fadingOut.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(old->property("source").toUrl(), QUrl(), 30000);
        background.reset();
    }

    // A background whose picture cannot be had (no server answers) leaves the page's own ground
    // showing, without a QML warning: offline, every page drawn would log one.
    void unreachablePictureLeavesNothing() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QML|qml")));
        QQmlEngine engine;
        engine.addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Sarvek 1.0\nPageBackground { width: 64; height: 36 }\n", QUrl());
        std::unique_ptr<QQuickItem> background(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(background, qPrintable(component.errorString()));
        background->setProperty("address", QStringLiteral("https://127.0.0.1:1/none.jpg"));
        const auto front = [&] { return qvariant_cast<QQuickItem *>(background->property("front")); };
        QTRY_COMPARE_WITH_TIMEOUT(front()->property("status").toInt(), 1 /* Image.Ready */, 30000);
        QVERIFY(front()->property("implicitWidth").toReal() <= 1);
    }

    // A blurred picture asked for again comes from the provider's own keep, not a new decode:
    // with the picture cache closed (nothing kept on disk), a second decode would fetch again.
    void blurredPictureKept() {
        PictureCache::instance()->close();
        BlurredImageProvider provider;
        QString path;
        const QString address = picture(&path);
        const QByteArray id =
            BlurredImageProvider::sourceFor(address, 10).toEncoded().mid(qstrlen("image://blurred/"));
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(QString::fromUtf8(id), QSize()));
            QSignalSpy done(response.get(), &QQuickImageResponse::finished);
            QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 30000);
            QVERIFY2(response->errorString().isEmpty(), qPrintable(response->errorString()));
            std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
            QVERIFY(factory && !factory->image().isNull());
        }
        QCOMPARE(m_server->requestsFor(path).size(), 1);
        PictureCache::instance()->open();
    }
};

QTEST_MAIN(BackgroundTest)
#include "tst_background.moc"
