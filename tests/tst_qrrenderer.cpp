// The QR renderer: what it encodes reads back with zbar (web addresses, Uyghur and Chinese
// texts), at level M with a four-module quiet zone, scaled without smoothing; texts that cannot
// be a code give a white square. The view item shows the code it was given.
#include "QrDecode.h"

#include "platform/QrRenderer.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QtTest>

namespace {

bool onlyBlackAndWhite(const QImage &image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (line[x] != 0 && line[x] != 255)
                return false;
        }
    }
    return true;
}

bool allWhite(const QImage &image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (line[x] != 255)
                return false;
        }
    }
    return true;
}

// Whether the band of `zone` pixels along every edge is white.
bool whiteBorder(const QImage &image, int zone) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        for (int x = 0; x < grey.width(); ++x) {
            const bool edge = x < zone || y < zone || x >= grey.width() - zone || y >= grey.height() - zone;
            if (edge && grey.constScanLine(y)[x] != 255)
                return false;
        }
    }
    return true;
}

}  // namespace

class TestQrRenderer : public QObject {
    Q_OBJECT
private slots:
    void readsBack_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("payment address") << QStringLiteral("weixin://wxpay/bizpayurl?pr=Ab12Cd3");
        QTest::newRow("download link") << QStringLiteral("https://example.com/app/sarvek-1.0.5.apk");
        QTest::newRow("uyghur") << QStringLiteral("ئىككىلىك كود ئەمەلدىن قالدى");
        QTest::newRow("chinese") << QStringLiteral("微信也浏览器扫码下载");
        QTest::newRow("one character") << QStringLiteral("x");
        QTest::newRow("near the largest code") << QString(2000, QLatin1Char('a'));
    }

    void readsBack() {
        QFETCH(QString, text);
        const QImage modules = QrRenderer::modules(text);
        QVERIFY(!modules.isNull());
        QCOMPARE(modules.width(), modules.height());
        // Versions 1 to 40: 21 to 177 modules, plus the quiet zone on both sides.
        QVERIFY((modules.width() - 2 * QrRenderer::kQuietZone - 17) % 4 == 0);
        QVERIFY(whiteBorder(modules, QrRenderer::kQuietZone));
        QVERIFY(!whiteBorder(modules, QrRenderer::kQuietZone + 1));
        // Enlarged by any factor, the modules stay black and white.
        const QImage drawn = QrRenderer::render(text, 700);
        QCOMPARE(drawn.size(), QSize(700, 700));
        QVERIFY(onlyBlackAndWhite(drawn));
        const QImage even = QrRenderer::render(text, modules.width() * 4);
        QCOMPARE(testenv::decodeQr(even), QStringList{text});
    }

    // The version a text needs tells the error-correction level: 15 bytes fit version 1 only at
    // level L, 21 bytes fit version 2 at L and M but not at Q or H.
    void levelM_data() {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("side");
        QTest::newRow("15 bytes: version 2") << 15 << 25 + 8;
        QTest::newRow("21 bytes: version 2") << 21 << 25 + 8;
        QTest::newRow("27 bytes: version 3") << 27 << 29 + 8;
    }

    void levelM() {
        QFETCH(int, bytes);
        QFETCH(int, side);
        QCOMPARE(QrRenderer::modules(QString(bytes, QLatin1Char('k'))).width(), side);
    }

    void impossibleTextsGiveWhite_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("too long") << QString(3000, QLatin1Char('z'));
        QTest::newRow("too long in uyghur") << QString(1200, QChar(0x0626));
    }

    void impossibleTextsGiveWhite() {
        QFETCH(QString, text);
        QVERIFY(QrRenderer::modules(text).isNull());
        const QImage drawn = QrRenderer::render(text, 120);
        QCOMPARE(drawn.size(), QSize(120, 120));
        QVERIFY(allWhite(drawn));
        QVERIFY(QrRenderer::render(text, 0).isNull());
    }

    // The view item: white without a code, the code of its text otherwise, in both renderers'
    // common path (the software scene graph here).
    void itemShowsItsText() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Sarvek 1.0\nRectangle { color: 'grey'; width: 400; height: 400\n"
                          "  QrCode { objectName: 'code'; x: 50; y: 50; width: 300; height: 300 } }",
                          QUrl());
        QQuickWindow window;
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(root, qPrintable(component.errorString()));
        const auto itemFirst = qScopeGuard([&] { root.reset(); });
        root->setParentItem(window.contentItem());
        window.resize(400, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *code = root->findChild<QrCodeItem *>(QStringLiteral("code"));
        QVERIFY(code);
        QVERIFY(!code->hasCode());
        QImage shot = window.grabWindow();
        const QRect box(QPoint(50, 50) * shot.devicePixelRatio(), QSize(300, 300) * shot.devicePixelRatio());
        QVERIFY(allWhite(shot.copy(box)));

        const QString text = QStringLiteral("https://pay.example/o/77?sign=ئۇيغۇر");
        code->setText(text);
        QVERIFY(code->hasCode());
        shot = window.grabWindow();
        QCOMPARE(testenv::decodeQr(shot), QStringList{text});
        code->setText(QString(5000, QLatin1Char('q')));
        QVERIFY(!code->hasCode());
        shot = window.grabWindow();
        QVERIFY(allWhite(shot.copy(box)));
    }
};

QTEST_MAIN(TestQrRenderer)
#include "tst_qrrenderer.moc"
