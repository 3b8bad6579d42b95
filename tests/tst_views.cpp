// The shared views on real scenes: every view's samples load in both languages without a
// single QML warning; the page scaffold's no-network view, layers, padding and fill; the
// blurred background's cross-fade and its failure path against the loopback server; the
// loading grid's wave; the dialog shells; the toast overlay; the Lottie player.
#include "../tools/gallery/ViewScenes.h"

#include "ApiServer.h"
#include "QuickItems.h"
#include "TestEnv.h"
#include "Utils/Assets.h"
#include "Utils/BgImageManager.h"
#include "Utils/Lang.h"
#include "platform/Navigator.h"
#include "platform/PreferenceStore.h"

#include <QBuffer>
#include <QDateTime>
#include <QVariantAnimation>
#include <QTemporaryDir>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace apiserver;

namespace {

// Draws a solid picture of the given size and colour and encodes it as PNG bytes in memory, so the
// loopback server can serve a real, decodable image body.
QByteArray png(const QSize &size, const QColor &color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Every pixel of the picture has the same colour.
bool flat(const QImage &image) {
    // Converting to ARGB32 first gives every pixel as one 32-bit QRgb word whatever the source
    // format, so two pixels are equal exactly when their words match; the top-left pixel is the
    // reference.
    const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = rgb.pixel(0, 0);
    for (int y = 0; y < rgb.height(); ++y) {
        // The scan line can be read as a QRgb array only because the image was converted to ARGB32
        // above; any pixel that differs from the first ends the scan early with false.
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (line[x] != first)
                return false;
        }
    }
    return true;
}

// Status defaults to 200, so callers pass it only for failure rows such as 404; the content type
// is passed in, and callers use it unchanged even when the body is HTML.
ScriptedReply reply(const QByteArray &body, const QByteArray &type, int status = 200) {
    ScriptedReply r;
    r.status = status;
    r.body = body;
    r.contentType = type;
    return r;
}

// A scene in an offscreen window, laid out in the reading direction of the current language
// as the application frame lays out every page, with the picture providers registered.
class ViewScene {
public:
    // The providers are registered before the component is created, so image sources built by the
    // picture and blur providers resolve. The scaler gets the window size before any binding is
    // evaluated, which is why the tests' expected sizes are design units times 1280/1920 across
    // and 720/1080 down. The given QML becomes the body of a wrapper Item, so a snippet may
    // declare properties, an id and several children. If creation fails, the error is logged and
    // ready stays false.
    explicit ViewScene(const QByteArray &qml, QSize size = QSize(1280, 720)) {
        engine.addImageProvider(QString::fromLatin1(PictureImageProvider::kId), new PictureImageProvider);
        engine.addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        ScreenScaler::instance()->setWindowSize(size);
        window.resize(size);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Sarvek 1.0\n"
                          "Item { LayoutMirroring.enabled: Translator.rightToLeft; LayoutMirroring.childrenInherit: true\n"
                          + qml + "\n}\n",
                          QUrl(QStringLiteral("qrc:/tests/ViewScene.qml")));
        // qobject_cast returns null when the snippet's root is not a QQuickItem, which is handled
        // as a failed creation just below.
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root) {
            qWarning().noquote() << component.errorString();
            return;
        }
        root->setSize(size);
        // Only the visual parent is set; ownership of the item stays with the unique_ptr, not with
        // the window.
        root->setParentItem(window.contentItem());
        window.show();
        window.requestActivate();
        // Clicks and window grabs need a window that is both active and exposed, so every test
        // checks ready before it touches the scene.
        ready = QTest::qWaitForWindowActive(&window) && QTest::qWaitForWindowExposed(&window);
    }
    // Deletes the scene's items explicitly in the destructor body, which runs before any member is
    // destroyed, so the window and engine still exist while the items go.
    ~ViewScene() { root.reset(); }

    // Looks up an item by objectName anywhere under the window's content item; when two items
    // share a name, the first one met in a depth-first, parent-before-children walk is returned.
    QQuickItem *item(const QString &name) const { return find(window.contentItem(), name); }
    // Walks visual children (childItems), not QObject children, so an item only counts once it is
    // parented into the item tree.
    static QQuickItem *find(QQuickItem *from, const QString &name) {
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = find(child, name))
                return found;
        }
        return nullptr;
    }
    // The root sits at the origin of the content item, so scene coordinates are window
    // coordinates, which is what QTest::mouseClick expects.
    QPointF centreOf(QQuickItem *item) const { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); }
    // The centre point is rounded to whole pixels for the click; on a 1-pixel-wide item this can
    // land on its edge.
    void click(QQuickItem *item) { QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(item).toPoint()); }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    bool ready = false;
};

// Shorthand for the shared controller whose Network_Status key the page views follow.
Controller *controller() { return Utils::Commoncontroller(); }

// Waits until the animation clock every animation of this thread runs on has ticked n times:
// an animation left running would have moved meanwhile, however long a busy machine took.
bool animationTicks(int n) {
    // The animation lasts an hour, so it never finishes during the wait; each valueChanged is one
    // advance of the clock that drives every animation on this thread.
    QVariantAnimation clock;
    clock.setStartValue(0.0);
    clock.setEndValue(1.0);
    clock.setDuration(3600000);
    int ticks = 0;
    QObject::connect(&clock, &QVariantAnimation::valueChanged, [&ticks] { ++ticks; });
    clock.start();
    // qWaitFor keeps processing events while it waits; false means fewer than n ticks came within
    // 30 seconds.
    return QTest::qWaitFor([&] { return ticks >= n; }, 30000);
}

// The toast overlay under root: the item that says how long a toast counts as raised with a
// change of the page stack.
QQuickItem *findToastOverlay(QQuickItem *root) {
    // The overlay is recognised by the sameStepMs property it declares, not by its name or type;
    // the search is depth-first from root, and a null root yields null.
    if (!root)
        return nullptr;
    if (root->property("sameStepMs").isValid())
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findToastOverlay(child))
            return found;
    }
    return nullptr;
}

// Variance of the blur of one bright pixel, along x: the square of the blur's sigma.
qreal horizontalVariance(const QImage &image, int cy) {
    // Treats the red channel of row cy as a weight: the first pass finds the weighted mean
    // position, the second the mean squared distance from it. For example, red values 1, 2, 1 at x
    // = 149, 150, 151 give a centre of 150 and a variance of (1 + 1) / 4 = 0.5. The row must hold
    // some red, since the sum is a divisor.
    qreal sum = 0, weighted = 0, centre = 0;
    for (int x = 0; x < image.width(); ++x) {
        sum += qRed(image.pixel(x, cy));
        weighted += x * qreal(qRed(image.pixel(x, cy)));
    }
    centre = weighted / sum;
    qreal variance = 0;
    for (int x = 0; x < image.width(); ++x)
        variance += (x - centre) * (x - centre) * qRed(image.pixel(x, cy));
    return variance / sum;
}

}  // namespace

// Shares one loopback ApiServer across all test functions; it is started once in initTestCase, and
// every picture path it serves is made unique through m_nextPicture.
class TestViews : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiServer> m_server;
    // Increases with every fresh or broken picture, so no path is served twice during a run; the
    // first fresh picture is /fresh/100.png.
    int m_nextPicture = 100;

    // Builds an https address on the loopback server's host and port, the form the image and
    // Lottie loaders are given.
    QString address(const QString &path) const { return QStringLiteral("https://") + m_server->hostAndPort() + path; }
    // A picture nobody has shown yet, so that no cache can answer for it.
    QString freshPicture(const QColor &color) {
        // Scripts a 320x180 PNG of the colour under a new path; because the path was never
        // requested before, no image cache already holds an answer for it.
        const QString path = QStringLiteral("/fresh/%1.png").arg(m_nextPicture++);
        m_server->script(path, reply(png(QSize(320, 180), color), "image/png"));
        return address(path);
    }

private slots:
    // The environment is isolated before the preference store is opened, so the store opens inside
    // what isolateXdg set up; the server starts last, and a failed start stops the whole run.
    void initTestCase() {
        testenv::isolateXdg();
        viewscenes::setUpProcess();
        Utils::setPrefs(PreferenceStore::open(this));
        m_server = testenv::startServer();
        QVERIFY(m_server);
        // Lets the server also answer the demo catalogue, which the gallery samples rendered in
        // smoke() request.
        m_server->enableDemoCatalogue();
    }

    // Runs before every test function: Uyghur, a WiFi network status and no toast or loading
    // shown, so state left by one test never reaches the next.
    void init() {
        viewscenes::setLanguage(QStringLiteral("ug"));
        controller()->set(QStringLiteral("Network_Status"), QStringLiteral("WiFi"));
        LoadingService::instance()->hide();
    }

    // Every view, with every sample in tests/gallery/, in both languages: no QML warning.
    void smoke_data() {
        // Each row holds a language and an index into the sample list rather than the sample
        // itself; smoke() reloads the list and relies on it coming back in the same order.
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("index");
        const QList<viewscenes::Sample> all = viewscenes::samples(QFINDTESTDATA("gallery"));
        for (const QString &language : viewscenes::kLanguages) {
            for (int i = 0; i < all.size(); ++i)
                QTest::addRow("%s %s", qPrintable(all[i].name), qPrintable(language)) << language << i;
        }
    }
    void smoke() {
        QFETCH(QString, language);
        QFETCH(int, index);
        viewscenes::setLanguage(language);
        // Reloads the sample list from the same gallery folder as the _data function, so the index
        // picks the same sample.
        const viewscenes::Sample sample = viewscenes::samples(QFINDTESTDATA("gallery")).at(index);
        // The last argument is false for a shot taken at the moment the sample asks for; warnings
        // gathered while rendering fail the row.
        const viewscenes::Shot shot =
            viewscenes::render(sample, QStringLiteral("https://") + m_server->hostAndPort(), 8000, false);
        QVERIFY2(shot.warnings.isEmpty(), qPrintable(shot.warnings.join(QLatin1Char('\n'))));
        QVERIFY(shot.complete);
        QVERIFY(!shot.image.isNull());
        // A sample shows its view: the picture is not one flat colour (taken at the moment the
        // sample asks for, once its entry animation has run).
        if (flat(shot.image)) {
            const viewscenes::Shot settled =
                viewscenes::render(sample, QStringLiteral("https://") + m_server->hostAndPort(), 8000, true);
            QVERIFY2(!flat(settled.image), "the sample is drawn blank");
        }
    }

    // Every view has a sample of its own (a bare view draws nothing to look at), except the
    // two that only a player's state can fill, which the player suites draw with a real one.
    void samplesCoverEveryView() {
        // Each of these six shared views must be among the names the gallery knows.
        const QStringList views = viewscenes::viewNames();
        for (const char *name : {"BasePage", "Loading", "CustomDialog", "CustomDialogs", "ToastOverlay", "PageBackground"})
            QVERIFY2(views.contains(QLatin1String(name)), name);
        // These two views are exempt from needing a sample file, because they need a player's
        // state to show anything.
        const QStringList needPlayer{QStringLiteral("PlayerDialog"), QStringLiteral("RuvikPanel2")};
        for (const viewscenes::Sample &sample : viewscenes::samples(QFINDTESTDATA("gallery"))) {
            if (!needPlayer.contains(sample.view))
                QVERIFY2(!sample.file.isEmpty(), qPrintable(sample.view + QStringLiteral(" has no sample")));
        }
    }

    // The no-network view replaces background and content while the store says so.
    void noNetworkAndBack_data() {
        // The same run in a right-to-left and a left-to-right language.
        QTest::addColumn<QString>("language");
        QTest::newRow("ug") << QStringLiteral("ug");
        QTest::newRow("zh") << QStringLiteral("zh");
    }
    void noNetworkAndBack() {
        QFETCH(QString, language);
        viewscenes::setLanguage(language);
        // The page's refresh handler increments a counter on the wrapper item, which the test
        // reads back through scene.root.
        ViewScene scene(R"(
            property int refreshed: 0
            BasePage {
                objectName: "page"
                anchors.fill: parent
                onRefresh: parent.refreshed++
                Text { objectName: "content"; text: "content"; color: "white" }
            })");
        QVERIFY(scene.ready);
        // A missing item counts as not shown, so the same helper checks both hidden and absent
        // items.
        auto shown = [&](const char *name) {
            QQuickItem *item = scene.item(QLatin1String(name));
            return item && item->isVisible();
        };
        QVERIFY(shown("content"));
        QVERIFY(shown("packagedBackground") && shown("pageBackground") && shown("veil"));
        // While there is a network, the animation item does not exist at all, not merely hidden.
        QVERIFY(!scene.item(QStringLiteral("noNetworkAnimation")));

        // The switch is checked right after the write without waiting, so the page must react
        // within the same call.
        controller()->set(QStringLiteral("Network_Status"), QStringLiteral("No_Network"));
        QVERIFY(!shown("content"));
        QVERIFY(!shown("packagedBackground") && !shown("pageBackground") && !shown("veil"));
        QVERIFY(shown("noNetworkAnimation"));
        auto *animation = qobject_cast<LottiePlayer *>(scene.item(QStringLiteral("noNetworkAnimation")));
        QCOMPARE(animation->source(), QUrl(QStringLiteral("qrc:/assets/Lottie/no_network.json")));
        QCOMPARE(animation->fillMode(), LottiePlayer::Stretch);
        // Half the 1280 width and 60% of the 720 height: 640 by 432 pixels.
        QCOMPARE(animation->width(), 0.5 * 1280);
        QCOMPARE(animation->height(), 0.6 * 720);
        // Loading the animation finishes later, so its status is polled.
        QTRY_COMPARE(animation->status(), LottiePlayer::Ready);
        // The message must be the current language's entry for the no_network key.
        QCOMPARE(scene.item(QStringLiteral("noNetworkText"))->property("text").toString(),
                 Lang::keys().value(language).value(QStringLiteral("no_network")));

        // The Refresh button calls the page's refresh, once per 500 ms like every tile.
        QQuickItem *refresh = scene.item(QStringLiteral("refreshButton"));
        QVERIFY(refresh);
        scene.click(refresh);
        // Exactly one call for one click.
        QCOMPARE(scene.root->property("refreshed").toInt(), 1);

        // Any other status brings background and content back; a repeated write changes nothing.
        controller()->set(QStringLiteral("Network_Status"), QStringLiteral("WiFi"));
        QVERIFY(shown("content"));
        QVERIFY(shown("packagedBackground") && shown("pageBackground") && shown("veil"));
        // Content and background come back at once, but the animation item may be removed later,
        // so its absence is polled.
        QTRY_VERIFY(!scene.item(QStringLiteral("noNetworkAnimation")));
        controller()->set(QStringLiteral("Network_Status"), QStringLiteral("WiFi"));
        QVERIFY(shown("content"));
    }

    void noNetworkRefreshWithoutHandler() {
        // No onRefresh handler is attached; the click must still work and leave the button in
        // place.
        ViewScene scene(R"(BasePage { anchors.fill: parent })");
        QVERIFY(scene.ready);
        controller()->set(QStringLiteral("Network_Status"), QStringLiteral("No_Network"));
        QQuickItem *refresh = scene.item(QStringLiteral("refreshButton"));
        QVERIFY(refresh);
        scene.click(refresh);   // nothing to call, nothing fails
        QVERIFY(refresh->isVisible());
    }

    // The content's padding clears the top bar only when there is one and padding is wanted.
    void contentPadding_data() {
        // One row per combination that matters: padding is expected only when there is both a bar
        // and ispaddig is true; scroll only decides whether the content flicks.
        QTest::addColumn<bool>("withBar");
        QTest::addColumn<bool>("ispaddig");
        QTest::addColumn<bool>("scroll");
        QTest::addColumn<bool>("padded");
        QTest::newRow("bar, padding") << true << true << true << true;
        QTest::newRow("bar, padding, no scroll") << true << true << false << true;
        QTest::newRow("bar, no padding") << true << false << true << false;
        QTest::newRow("no bar") << false << true << true << false;
        QTest::newRow("no bar, no scroll") << false << true << false << false;
    }
    void contentPadding() {
        QFETCH(bool, withBar);
        QFETCH(bool, ispaddig);
        QFETCH(bool, scroll);
        QFETCH(bool, padded);
        // The bar, when wanted, is an 80-pixel-high see-through rectangle; the content is 2000
        // pixels high, taller than the 720-pixel window.
        ViewScene scene(QByteArray("BasePage { objectName: \"page\"; anchors.fill: parent; ispaddig: ")
                        + (ispaddig ? "true" : "false") + "; scroll: " + (scroll ? "true" : "false")
                        + (withBar ? "; appBar: Rectangle { objectName: \"bar\"; height: 80; color: \"#40FFFFFF\" }" : "")
                        + "\n Item { objectName: \"content\"; width: 100; height: 2000 } }");
        QVERIFY(scene.ready);
        QQuickItem *content = scene.item(QStringLiteral("content"));
        QQuickItem *box = content->parentItem();
        const QPointF boxAt = box->mapToScene(QPointF(0, 0));
        // The padding is 100 design units down and 50 across: 100 * 720 / 1080 = 66.67 pixels from
        // the top and 50 * 1280 / 1920 = 33.33 from the side, leaving a box 1280 - 66.67 = 1213.33
        // wide.
        QCOMPARE(boxAt.y(), padded ? 100.0 * 720 / 1080 : 0.0);
        QCOMPARE(boxAt.x(), padded ? 50.0 * 1280 / 1920 : 0.0);
        QCOMPARE(box->width(), padded ? 1280 - 2 * 50.0 * 1280 / 1920 : 1280.0);
        if (withBar) {
            QQuickItem *bar = scene.item(QStringLiteral("bar"));
            // The bar sits at the top-left corner at full width and is parented into the page's
            // appBarSlot, whether or not padding is used.
            QCOMPARE(bar->mapToScene(QPointF(0, 0)), QPointF(0, 0));
            QCOMPARE(bar->width(), 1280.0);
            QCOMPARE(bar->parentItem()->objectName(), QStringLiteral("appBarSlot"));
        }
        auto *flick = scene.item(QStringLiteral("pageContent"));
        // The flickable exists in both cases; scroll only switches whether it takes drags.
        QCOMPARE(flick->property("interactive").toBool(), scroll);
        // A padded page's content is cut off at the bar's lower edge (the padding, when that is
        // less): nothing scrolls under the see-through bar.
        const qreal flickTop = flick->mapToScene(QPointF(0, 0)).y();
        // With the 80-pixel bar and 66.67 pixels of padding, the smaller value wins, so the
        // clipped area starts at 66.67.
        QCOMPARE(flickTop, padded ? std::min(80.0, 100.0 * 720 / 1080) : 0.0);
        QVERIFY(flick->clip());
        // The flickable always reaches the bottom of the window.
        QCOMPARE(flickTop + flick->height(), 720.0);
        if (scroll)
            QCOMPARE(flick->property("contentHeight").toReal(), boxAt.y() - flickTop + 2000);
        else
            QCOMPARE(box->height(), 720 - boxAt.y());
    }

    // Only the bar the page names is in its place.
    void appBarReplaced() {
        // Both rectangles start as children of the wrapper item; the page takes the first as its
        // bar.
        ViewScene scene(R"(
            Rectangle { id: first; objectName: "first"; height: 80 }
            Rectangle { id: second; objectName: "second"; height: 60 }
            BasePage { objectName: "page"; anchors.fill: parent; appBar: first })");
        QVERIFY(scene.ready);
        QQuickItem *page = scene.item(QStringLiteral("page"));
        QQuickItem *slot = scene.item(QStringLiteral("appBarSlot"));
        QQuickItem *first = scene.item(QStringLiteral("first"));
        QCOMPARE(first->parentItem(), slot);
        QCOMPARE(slot->height(), 80.0);
        QQuickItem *second = scene.item(QStringLiteral("second"));
        // Assigning a new bar reparents it into the slot and unparents the old one; the slot's
        // height follows the bar, 80 then 60, and the new bar gets the full 1280 width.
        page->setProperty("appBar", QVariant::fromValue(second));
        QCOMPARE(second->parentItem(), slot);
        QCOMPARE(first->parentItem(), nullptr);
        QCOMPARE(slot->height(), 60.0);
        QCOMPARE(second->width(), 1280.0);
        // A null bar empties the slot and collapses it to zero height.
        page->setProperty("appBar", QVariant::fromValue<QQuickItem *>(nullptr));
        QVERIFY(slot->childItems().isEmpty());
        QCOMPARE(slot->height(), 0.0);
    }

    // The fill of the background box: the gradient over the colour, none when filtered.
    void backgroundFill_data() {
        // The expected fill is "none" when the box is hidden, a colour name such as "#336699", or
        // "gradient".
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QString>("fill");
        const QByteArray gradient = "gradient: Gradient { GradientStop { position: 0; color: \"red\" } }";
        QTest::newRow("none") << QByteArray() << "none";
        QTest::newRow("colour") << QByteArray("color: SetColors { color: \"#336699\" }") << "#336699";
        // const char* + QByteArray yields a QByteArray, so this row's text is joined without an
        // explicit constructor.
        QTest::newRow("gradient and colour") << "color: SetColors { color: \"#336699\"; " + gradient + " }" << "gradient";
        // Either kind of filter hides the fill even though a colour is set.
        QTest::newRow("filter") << QByteArray("filter: true; color: SetColors { color: \"#336699\" }") << "none";
        QTest::newRow("backdrop filter") << QByteArray("backdropFilter: Item {}\n color: SetColors { color: \"#336699\" }")
                                         << "none";
    }
    void backgroundFill() {
        QFETCH(QByteArray, properties);
        QFETCH(QString, fill);
        ViewScene scene("BasePage { anchors.fill: parent\n" + properties + " }");
        QVERIFY(scene.ready);
        QQuickItem *box = scene.item(QStringLiteral("backgroundFill"));
        QVERIFY(box);
        // A hidden box reports none; a visible one reports "gradient" only when its gradient
        // property holds a QObject, and otherwise the colour's #rrggbb name.
        QString shown = QStringLiteral("none");
        if (box->isVisible()) {
            shown = box->property("gradient").isNull() || !box->property("gradient").value<QJSValue>().isQObject()
                        ? box->property("color").value<QColor>().name()
                        : QStringLiteral("gradient");
        }
        QCOMPARE(shown, fill);
    }

    // The blurred background: keyed by address, cross-faded, dropped at once for no address.
    void backgroundCrossFade() {
        // Both pictures are fresh, so neither can be answered from a cache; the first is set
        // before the scene exists, so the page opens with it.
        const QString first = freshPicture(Qt::darkRed);
        const QString second = freshPicture(Qt::darkBlue);
        BgImageManager::instance()->updateBgImage(first);
        ViewScene scene("BasePage { anchors.fill: parent }");
        QVERIFY(scene.ready);
        QQuickItem *background = scene.item(QStringLiteral("pageBackground"));
        background->setProperty("crossFade", true);   // the fade as drawn on a GPU
        auto *layerA = scene.item(QStringLiteral("backgroundLayerA"));
        auto *layerB = scene.item(QStringLiteral("backgroundLayerB"));
        // The layer's source carries the address percent-encoded, so it is decoded before the
        // address is searched for in it.
        auto holding = [](QQuickItem *layer, const QString &a) {
            return QUrl::fromPercentEncoding(layer->property("source").toUrl().toEncoded()).contains(a);
        };
        // Read anew on each call, because front moves to the other layer on every change.
        auto front = [&] { return qvariant_cast<QQuickItem *>(background->property("front")); };

        // The first picture is there at once, without a fade.
        QTRY_COMPARE(front()->property("status").toInt(), 1 /* Image.Ready */);
        QCOMPARE(front()->opacity(), 1.0);
        QVERIFY(holding(front(), first));
        // The layer that is not in front holds no source at all.
        QCOMPARE((front() == layerA ? layerB : layerA)->property("source").toUrl(), QUrl());
        QQuickItem *old = front();

        // A new address goes to the other layer, and the two cross-fade.
        QSignalSpy fadingOut(old, &QQuickItem::opacityChanged);
        BgImageManager::instance()->updateBgImage(second);
        QQuickItem *incoming = front();
        QVERIFY(incoming != old);
        QVERIFY(holding(incoming, second));
        QTRY_COMPARE(incoming->opacity(), 1.0);
        QTRY_COMPARE(old->opacity(), 0.0);
        QVERIFY2(fadingOut.size() > 2, "faded, not switched");
        // Once it has faded out, the old layer lets go of its picture.
        QTRY_COMPARE(old->property("source").toUrl(), QUrl());
        QCOMPARE(background->property("fadeDuration").toInt(), 800);

        // The same address again changes nothing.
        QSignalSpy still(incoming, &QQuickItem::opacityChanged);
        // Neither the address already shown nor an empty address starts anything: after the
        // animations settle and six clock ticks pass, the front layer has not changed opacity.
        BgImageManager::instance()->updateBgImage(second);
        BgImageManager::instance()->updateBgImage(QString());
        QVERIFY(testenv::animationsSettled(background));
        QVERIFY(animationTicks(6));
        QCOMPARE(still.size(), 0);
        QCOMPARE(front(), incoming);

        // Three quick changes end on the last picture.
        const QString third = freshPicture(Qt::darkGreen);
        const QString fourth = freshPicture(Qt::darkMagenta);
        // No waiting between the two changes; the front layer must hold the last address right
        // away.
        BgImageManager::instance()->updateBgImage(third);
        BgImageManager::instance()->updateBgImage(fourth);
        QVERIFY(holding(front(), fourth));
        QTRY_COMPARE(front()->opacity(), 1.0);
        QQuickItem *other = front() == layerA ? layerB : layerA;
        QTRY_COMPARE(other->opacity(), 0.0);

        // No address: the picture goes at once.
        background->setProperty("address", QString());
        QCOMPARE(layerA->opacity(), 0.0);
        QCOMPARE(layerB->opacity(), 0.0);
    }

    // A picture that cannot be had leaves the packaged picture under the veil, as if there
    // were no picture at all.
    void failedBackgroundLeavesPackagedPicture_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404") << 404 << QByteArray("gone");
        QTest::newRow("not a picture") << 200 << QByteArray("<html>no</html>");
    }
    void failedBackgroundLeavesPackagedPicture() {
        // Any warning matching "QML Image" fails this test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QML Image")));
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // The broken picture is served as image/png whatever its body, so the HTML row reaches the
        // decoder as if it were a picture.
        const QString path = QStringLiteral("/broken/%1.png").arg(m_nextPicture++);
        m_server->script(path, reply(body, "image/png", status));
        // A good picture is shown first, so the broken one has a showing picture to replace.
        BgImageManager::instance()->updateBgImage(freshPicture(Qt::yellow));
        ViewScene scene("BasePage { anchors.fill: parent }");
        QVERIFY(scene.ready);
        QQuickItem *background = scene.item(QStringLiteral("pageBackground"));
        auto front = [&] { return qvariant_cast<QQuickItem *>(background->property("front")); };
        QTRY_COMPARE(front()->property("status").toInt(), 1 /* Image.Ready */);
        QQuickItem *packaged = scene.item(QStringLiteral("packagedBackground"));
        QTRY_COMPARE(packaged->property("status").toInt(), 1);

        // The failure is answered as a clear picture (no QML warning for it), so the layer
        // holding it shows nothing.
        BgImageManager::instance()->updateBgImage(address(path));
        // The failed load still ends as Image.Ready, but with a picture at most 1 pixel wide, the
        // clear picture that stands for the failure.
        QTRY_VERIFY(front()->property("status").toInt() == 1 /* Image.Ready */
                    && front()->property("implicitWidth").toReal() <= 1);
        QQuickItem *other = front() == scene.item(QStringLiteral("backgroundLayerA"))
                                ? scene.item(QStringLiteral("backgroundLayerB"))
                                : scene.item(QStringLiteral("backgroundLayerA"));
        // The layer holding the earlier picture fades out, leaving only the clear picture over the
        // packaged one.
        QTRY_COMPARE(other->opacity(), 0.0);
        QVERIFY(packaged->isVisible());
        QVERIFY(scene.item(QStringLiteral("veil"))->isVisible());

        // The window with the failed picture must match pixel for pixel the window with no picture
        // at all.
        const QImage failed = scene.window.grabWindow();
        background->setProperty("address", QString());
        // Both layers let go of their pictures.
        QTRY_VERIFY(scene.item(QStringLiteral("backgroundLayerA"))->property("source").toUrl().isEmpty()
                    && scene.item(QStringLiteral("backgroundLayerB"))->property("source").toUrl().isEmpty()
                    && testenv::animationsSettled(background));
        const QImage none = scene.window.grabWindow();
        QCOMPARE(failed, none);
    }

    // Blurred once at 640 pixels wide, in C++, before the view sees the picture.
    void blurredPictureIsDecoded640Wide() {
        // A 1920x1080 picture scaled to 640 wide keeps its 16:9 shape, giving 640 by 360.
        m_server->script(QStringLiteral("/wide.png"), reply(png(QSize(1920, 1080), Qt::darkCyan), "image/png"));
        // A bare engine with no window: only the provider's decoding is checked, and the Image
        // loads asynchronously.
        QQmlEngine engine;
        engine.addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nImage { asynchronous: true; source: \""
                              + BlurredImageProvider::sourceFor(address(QStringLiteral("/wide.png")), 10).toEncoded() + "\" }",
                          QUrl());
        std::unique_ptr<QObject> image(component.create());
        QVERIFY(image);
        QTRY_COMPARE(image->property("status").toInt(), 1);
        QCOMPARE(image->property("implicitWidth").toReal(), 640.0);
        QCOMPARE(image->property("implicitHeight").toReal(), 360.0);
    }

    void blurIds_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<qreal>("sigma");
        QTest::addColumn<qreal>("parsed");
        // Each row turns an address and sigma into a source URL and parses them back; out-of-range
        // sigmas come back clamped, 1e9 to kMaxSigma and -3 to 0.
        QTest::newRow("plain") << "https://a.example/p/1.png" << 10.0 << 10.0;
        QTest::newRow("query and hash") << "https://a.example/p.png?x=1&y=%2F#t" << 12.5 << 12.5;
        QTest::newRow("too large") << "https://a.example/p.png" << 1e9 << BlurredImageProvider::kMaxSigma;
        QTest::newRow("negative") << "https://a.example/p.png" << -3.0 << 0.0;
    }
    void blurIds() {
        QFETCH(QString, address);
        QFETCH(qreal, sigma);
        QFETCH(qreal, parsed);
        const QUrl source = BlurredImageProvider::sourceFor(address, sigma);
        QCOMPARE(source.scheme(), QStringLiteral("image"));
        QCOMPARE(source.host(), QStringLiteral("blurred"));
        // Qt hands the provider the part after the host, as it does for an Image's source.
        const QString id = source.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::PrettyDecoded).mid(1);
        QString back;
        qreal backSigma = -1;
        BlurredImageProvider::parseId(id, &back, &backSigma);
        QCOMPARE(back, address);
        QCOMPARE(backSigma, parsed);
    }

    void blurIsGaussian_data() {
        QTest::addColumn<qreal>("sigma");
        QTest::newRow("5") << 5.0;
        QTest::newRow("10") << 10.0;
        QTest::newRow("20") << 20.0;
    }
    void blurIsGaussian() {
        QFETCH(qreal, sigma);
        // A vertical white line at column 150 makes every row the horizontal blur of one bright
        // pixel, with 150 columns of black on each side for the tails; row 20 is the middle row.
        QImage dot(301, 41, QImage::Format_ARGB32_Premultiplied);
        dot.fill(Qt::black);
        for (int y = 0; y < dot.height(); ++y)
            dot.setPixel(150, y, qRgb(255, 255, 255));
        const QImage out = BlurredImageProvider::blurred(dot, sigma);
        QCOMPARE(out.size(), dot.size());
        const qreal spread = std::sqrt(horizontalVariance(out, 20));
        // Passes when the measured spread is within 10% of sigma: for sigma 10, between 9 and 11.
        QVERIFY2(std::abs(spread - sigma) < 0.1 * sigma, qPrintable(QString::number(spread)));
    }

    // Clamped edges: a plain picture stays plain up to its borders; no blur leaves it alone.
    void blurKeepsEdges() {
        // With clamped edges, a border pixel averages only copies of the same colour, so corners,
        // edges and the middle all keep their value.
        QImage plain(64, 48, QImage::Format_ARGB32_Premultiplied);
        plain.fill(QColor(200, 120, 40));
        const QImage out = BlurredImageProvider::blurred(plain, 15);
        for (const QPoint p : {QPoint(0, 0), QPoint(63, 47), QPoint(0, 47), QPoint(32, 24)})
            QCOMPARE(out.pixel(p), plain.pixel(p));
        // A sigma of 0 must return the picture unchanged.
        QCOMPARE(BlurredImageProvider::blurred(plain, 0), plain);
    }

    // The loading grid's wave, in reading order.
    void loadingWave_data() {
        // progress is the fraction of a 1500 ms cycle, so 0.35 is 525 ms. In every row the squares
        // on one diagonal share a scale: 0, 4 and 8, then 1 and 5, then 3 and 7.
        QTest::addColumn<qreal>("progress");
        QTest::addColumn<QList<qreal>>("scales");   // squares 0..8, rows from the top, reading order
        QTest::newRow("0 ms") << 0.0 << QList<qreal>{1, 1, 1, 1, 1, 1, 1, 1, 1};
        QTest::newRow("525 ms") << 0.35 << QList<qreal>{0.8, 1, 1, 0.4, 0.8, 1, 0, 0.4, 0.8};
        QTest::newRow("750 ms") << 0.5 << QList<qreal>{0.2, 0.6, 1, 0.2, 0.2, 0.6, 0.6, 0.2, 0.2};
        QTest::newRow("1125 ms") << 0.75 << QList<qreal>{0.8, 0.4, 0, 1, 0.8, 0.4, 1, 1, 0.8};
        QTest::newRow("1500 ms") << 1.0 << QList<qreal>{1, 1, 1, 1, 1, 1, 1, 1, 1};
    }
    void loadingWave() {
        QFETCH(qreal, progress);
        QFETCH(QList<qreal>, scales);
        // The clock is stopped and the progress fixed, so each square's scale is fully determined
        // by the row.
        ViewScene scene(QByteArray("Loading { objectName: \"grid\"; size: 90; running: false; progress: ")
                        + QByteArray::number(progress) + " }");
        QVERIFY(scene.ready);
        for (int i = 0; i < 9; ++i) {
            QQuickItem *square = scene.item(QStringLiteral("square%1").arg(i));
            QVERIFY(square);
            // A grid of size 90 has three squares of 30 across.
            QCOMPARE(square->width(), 30.0);
            // The scale is read from the square's first child, not from the square, whose width
            // stays 30.
            const qreal scale = square->childItems().first()->scale();
            QVERIFY2(std::abs(scale - scales[i]) < 1e-9, qPrintable(QStringLiteral("square %1: %2").arg(i).arg(scale)));
        }
    }

    void loadingReadingOrder_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("firstOnTheRight");
        QTest::newRow("ug") << QStringLiteral("ug") << true;
        QTest::newRow("zh") << QStringLiteral("zh") << false;
    }
    // Squares 6 and 8 are the bottom row's first and last; in Uyghur, read right to left, the
    // first square lies to the right.
    void loadingReadingOrder() {
        QFETCH(QString, language);
        QFETCH(bool, firstOnTheRight);
        viewscenes::setLanguage(language);
        ViewScene scene("Loading { size: 90 }");
        QVERIFY(scene.ready);
        const qreal first = scene.item(QStringLiteral("square6"))->mapToScene(QPointF()).x();
        const qreal last = scene.item(QStringLiteral("square8"))->mapToScene(QPointF()).x();
        QCOMPARE(first > last, firstOnTheRight);
        // Square 0 lies above square 6 in both languages: rows run from the top whatever the
        // direction.
        QVERIFY(scene.item(QStringLiteral("square0"))->mapToScene(QPointF()).y()
                < scene.item(QStringLiteral("square6"))->mapToScene(QPointF()).y());
    }

    void loadingRunsWhileShown() {
        ViewScene scene("Loading { objectName: \"grid\"; size: 90 }");
        QVERIFY(scene.ready);
        QQuickItem *grid = scene.item(QStringLiteral("grid"));
        // Connected by signal name, so any progressChanged the grid declares is counted.
        QSignalSpy moving(grid, SIGNAL(progressChanged()));
        QTRY_VERIFY(moving.size() > 2);
        // Once hidden, the grid must stop: no progress change over six further clock ticks.
        grid->setVisible(false);
        moving.clear();
        QVERIFY(animationTicks(6));
        QCOMPARE(moving.size(), 0);
    }

    void customDialogLook_data() {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<bool>("shadow");
        // The default corner radius is 20 design units down: 20 * 720 / 1080 = 13.33 pixels; the
        // default has a shadow.
        QTest::newRow("default") << QByteArray() << QColor(Qt::white) << 20.0 * 720 / 1080 << true;
        QTest::newRow("transparent, square") << QByteArray("decoration: ({ color: \"transparent\" }); borderRadius: 0")
                                             << QColor(Qt::transparent) << 0.0 << false;
        QTest::newRow("dark, no elevation") << QByteArray("decoration: ({ color: \"#202028\", radius: 8 }); elevation: 0")
                                            << QColor(QStringLiteral("#202028")) << 8.0 << false;
    }
    void customDialogLook() {
        QFETCH(QByteArray, properties);
        QFETCH(QColor, color);
        QFETCH(qreal, radius);
        QFETCH(bool, shadow);
        ViewScene scene("CustomDialog { objectName: \"dialog\"; width: 600; height: 300\n" + properties
                        + "\n Text { objectName: \"inside\"; text: \"x\" } }");
        QVERIFY(scene.ready);
        QQuickItem *dialog = scene.item(QStringLiteral("dialog"));
        QQuickItem *box = scene.item(QStringLiteral("dialogBox"));
        QCOMPARE(box->property("color").value<QColor>().rgba(), color.rgba());
        QCOMPARE(box->property("radius").toReal(), radius);
        QCOMPARE(box->size(), QSizeF(600, 300));
        // A shadow is taken to be any child of the dialog, other than the box, that is wider than
        // the 600-pixel dialog.
        bool hasShadow = false;
        for (QQuickItem *child : dialog->childItems())
            hasShadow = hasShadow || (child != box && child->width() > 600);
        QCOMPARE(hasShadow, shadow);
        // 30 w of space on every side of the content.
        const QPointF inside = scene.item(QStringLiteral("inside"))->mapToItem(dialog, QPointF());
        // 30 design units across is 30 * 1280 / 1920 = 20 pixels, so the content is 600 - 40 = 560
        // wide.
        const qreal inset = 30.0 * 1280 / 1920;
        QCOMPARE(inside.y(), inset);
        QCOMPARE(scene.item(QStringLiteral("dialogContent"))->width(), 600 - 2 * inset);
    }

    void customDialogGradient() {
        // Both stops are the same green, so any pixel inside the box must be pure green whatever
        // the gradient's direction; elevation 0 keeps a shadow off it.
        ViewScene scene("CustomDialog { objectName: \"dialog\"; width: 200; height: 100; elevation: 0\n"
                        " decoration: ({ gradient: fill })\n"
                        " Gradient { id: fill; GradientStop { position: 0; color: \"#00FF00\" } GradientStop { position: 1; color: \"#00FF00\" } } }");
        QVERIFY(scene.ready);
        QQuickItem *dialog = scene.item(QStringLiteral("dialog"));
        const QImage shot = scene.window.grabWindow();
        const QPointF inside = dialog->mapToScene(QPointF(100, 50));
        QCOMPARE(QColor(shot.pixel(inside.toPoint())), QColor(0, 255, 0));
    }

    // Taps on a dialog stay in it; taps beside it reach what is under it (the barrier).
    void dialogsKeepTheirTaps_data() {
        QTest::addColumn<QByteArray>("dialog");
        // The action inside the dialog counts selections on the wrapper item, which the scene
        // names root.
        QTest::newRow("CustomDialogs")
            << QByteArray("CustomDialogs { objectName: \"dialog\"; anchors.centerIn: parent; width: 600; height: 300; title: \"t\"; content: 42\n"
                          "  CustomFocusWidget { objectName: \"action\"; width: 100; height: 40; onSelect: root.selected++ } }");
        QTest::newRow("CustomDialog")
            << QByteArray("CustomDialog { objectName: \"dialog\"; anchors.centerIn: parent; width: 600; height: 300\n"
                          "  CustomFocusWidget { objectName: \"action\"; width: 100; height: 40; onSelect: root.selected++ } }");
    }
    void dialogsKeepTheirTaps() {
        QFETCH(QByteArray, dialog);
        // A MouseArea over the whole scene, under the dialog, counts every tap that gets past the
        // dialog.
        ViewScene scene("id: root\n property int barrier: 0\n property int selected: 0\n"
                        "MouseArea { anchors.fill: parent; onClicked: root.barrier++ }\n"
                        + dialog);
        QVERIFY(scene.ready);
        QQuickItem *box = scene.item(QStringLiteral("dialog"));
        // A tap 10 pixels above the dialog's lower edge, in the middle: on the dialog but not on
        // the action.
        const QPointF lowMiddle = box->mapToScene(QPointF(box->width() / 2, box->height() - 10));
        QTest::mouseClick(&scene.window, Qt::LeftButton, {}, lowMiddle.toPoint());
        // Only CustomDialogs has a message item; when it is there, a tap on it must not leak
        // either.
        if (QQuickItem *message = scene.item(QStringLiteral("dialogMessage")))
            scene.click(message);
        QCOMPARE(scene.root->property("barrier").toInt(), 0);
        QCOMPARE(scene.root->property("selected").toInt(), 0);
        scene.click(scene.item(QStringLiteral("action")));
        QCOMPARE(scene.root->property("selected").toInt(), 1);
        // The centred 600x300 dialog spans x 340 to 940 and y 210 to 510, so (5, 5) is beside it
        // and reaches the barrier.
        QTest::mouseClick(&scene.window, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(scene.root->property("barrier").toInt(), 1);
    }

    void customDialogsTexts_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("shown");
        // A number and a fraction show as written, text passes through unchanged and undefined
        // shows as an empty string.
        QTest::newRow("number") << QByteArray("42") << "42";
        QTest::newRow("fraction") << QByteArray("2.5") << "2.5";
        QTest::newRow("text") << QByteArray("\"ھەقسىز ۋاقىت توشتى\"") << QStringLiteral("ھەقسىز ۋاقىت توشتى");
        QTest::newRow("none") << QByteArray("undefined") << "";
    }
    void customDialogsTexts() {
        QFETCH(QByteArray, content);
        QFETCH(QString, shown);
        ViewScene scene("CustomDialogs { width: 600; height: 300; title: \"تىما\"; content: " + content + " }");
        QVERIFY(scene.ready);
        QCOMPARE(scene.item(QStringLiteral("dialogMessage"))->property("text").toString(), shown);
        QCOMPARE(scene.item(QStringLiteral("dialogTitle"))->property("text").toString(), QStringLiteral("تىما"));
        QCOMPARE(scene.item(QStringLiteral("dialogBox"))->property("color").value<QColor>().rgba(), 0xD2131B25u);
    }

    // The toast: a second one replaces the first at once; input passes through it. Its text is
    // 45 text-scaled units: 45 pixels only in the 1920x1080 frame.
    void toastOverlay_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("textPixels");
        // The text size follows the window height: 45 * 720 / 1080 = 30, and a 540-high window
        // counts as 700, giving 45 * 700 / 1080 = 29.17, shown as 29.
        QTest::newRow("1920x1080") << QSize(1920, 1080) << 45;
        QTest::newRow("1280x720") << QSize(1280, 720) << 30;
        QTest::newRow("short window counts as 700 high") << QSize(1920, 540) << 29;
    }
    void toastOverlay() {
        QFETCH(QSize, window);
        QFETCH(int, textPixels);
        ViewScene scene("property int clicks: 0\n"
                        "MouseArea { anchors.fill: parent; onClicked: parent.clicks++ }\n"
                        "ToastOverlay { anchors.fill: parent }", window);
        QVERIFY(scene.ready);
        QQuickItem *box = scene.item(QStringLiteral("toastBox"));
        QQuickItem *text = scene.item(QStringLiteral("toastText"));
        QVERIFY(!box->isVisible());
        // The first toast fades in; the second then replaces its text at once while the box stays
        // fully opaque.
        LoadingService::toast(QStringLiteral("بىرىنچى"));
        QTRY_COMPARE(box->opacity(), 1.0);
        LoadingService::toast(QStringLiteral("第二"), 5000);
        QCOMPARE(text->property("text").toString(), QStringLiteral("第二"));
        QCOMPARE(box->opacity(), 1.0);
        QCOMPARE(text->property("font").value<QFont>().pixelSize(), textPixels);
        QCOMPARE(box->property("radius").toInt(), LoadingService::kCornerRadius);

        // The tap lands on the toast but is counted by the MouseArea under it, and the toast stays
        // up.
        scene.click(box);   // reaches the page under it and dismisses nothing
        QCOMPARE(scene.root->property("clicks").toInt(), 1);
        QVERIFY(LoadingService::instance()->isVisible());
        // Near the bottom edge, clear of the middle where the screens show their QR codes
        // (a 400 design-pixel code centred on the screen) and their dialogs.
        const QRectF boxRect = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        // The QR code's side is 400 design pixels times the smaller of the two scales; in a
        // 1280x720 window both are 2/3, so it is 266.67 pixels, centred from (506.67, 226.67).
        const qreal side = 400 * std::min(ScreenScaler::instance()->w(1), ScreenScaler::instance()->h(1));
        const QRectF centredCode(window.width() / 2.0 - side / 2, window.height() / 2.0 - side / 2, side, side);
        QVERIFY2(!boxRect.intersects(centredCode), "the toast covers the middle of the screen");
        QVERIFY(boxRect.bottom() <= window.height());
        // The toast's top must lie below 70% of the window height, 504 pixels in a 720-high
        // window.
        QVERIFY(boxRect.top() > window.height() * 0.7);
        LoadingService::instance()->hide();
        // Hiding may fade out, so the box's disappearance is polled.
        QTRY_VERIFY(!box->isVisible());
    }

    // A toast goes with the screen it was raised on ("press again to go back" does not stay on
    // the next screen); one raised as the stack changes (a result announced as its page
    // closes) stays for its time.
    void toastGoesWithItsScreen() {
        // A minimal page file on disk with the two properties the navigator's pages carry, pushed
        // twice so that Back has a page to return to.
        QTemporaryDir dir;
        QFile pageFile(dir.filePath(QStringLiteral("Page.qml")));
        QVERIFY(pageFile.open(QIODevice::WriteOnly));
        pageFile.write("import QtQuick\nItem { property var pageState; property var routeArguments }\n");
        pageFile.close();
        const QUrl page = QUrl::fromLocalFile(pageFile.fileName());
        ViewScene scene("ToastOverlay { anchors.fill: parent }");
        QVERIFY(scene.ready);
        Navigator *navigator = Navigator::forEngine(&scene.engine);
        QVERIFY(navigator);
        QVERIFY(navigator->pushPage(page));
        QVERIFY(navigator->pushPage(page));
        QCOMPARE(navigator->depth(), 2);
        LoadingService::toast(QStringLiteral("يەنە بىر قېتىم بېسىپ چېكىنىڭ"), 5000);
        // The user reads it and presses Back again, once the toast no longer counts as raised
        // with a change of the stack.
        QQuickItem *overlay = findToastOverlay(scene.root.get());
        QVERIFY(overlay);
        // True once more time has passed since the toast was raised than the overlay's sameStepMs,
        // after which a change of the stack takes the toast away.
        const auto raisedEarlier = [overlay] {
            return QDateTime::currentMSecsSinceEpoch() - overlay->property("raisedAt").toDouble()
                   > overlay->property("sameStepMs").toInt();
        };
        QTRY_VERIFY(raisedEarlier());
        QVERIFY(LoadingService::instance()->isVisible());
        // Going back after that moment closes the toast along with the screen it was raised on.
        QVERIFY(navigator->back());
        QTRY_VERIFY(!LoadingService::instance()->isVisible());

        // The push follows the toast at once, within sameStepMs of it, so the toast counts as
        // raised with the change and stays.
        LoadingService::toast(QStringLiteral("支付成功"), 5000);
        QVERIFY(navigator->pushPage(page));
        // Still there once the moment it counted as raised with the change has passed.
        QTRY_VERIFY(raisedEarlier());
        QVERIFY(LoadingService::instance()->isVisible());
        LoadingService::instance()->hide();
    }

    void isHttp_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("http");
        QTest::newRow("http") << "http://a.example/x.json" << true;
        QTest::newRow("https") << "https://a.example/x.json" << true;
        QTest::newRow("bare name") << "no_network.json" << false;
        QTest::newRow("capitals") << "HTTPS://a.example/x.json" << false;
        QTest::newRow("leading space") << " https://a.example" << false;
        QTest::newRow("other scheme") << "ftp://a.example/x.json" << false;
        QTest::newRow("no slashes") << "https:a.example" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isHttp() {
        QFETCH(QString, text);
        QFETCH(bool, http);
        QCOMPARE(Utils::isHttp(text), http);
        QCOMPARE(Utils::lottieUrl(text),
                 http ? QUrl(text) : QUrl(QStringLiteral("qrc:/assets/Lottie/") + text));
    }

    // The packaged animation plays: frames are drawn at the item's size, the cross shows.
    void lottiePlaysPackagedFile() {
        // The packaged file is resolved through the same lottieUrl helper the views use, and
        // stretched over 300 by 200.
        ViewScene scene("LottiePlayer { objectName: \"lottie\"; width: 300; height: 200; fillMode: LottiePlayer.Stretch\n"
                        " source: Utils.lottieUrl(\"no_network.json\") }");
        QVERIFY(scene.ready);
        auto *lottie = qobject_cast<LottiePlayer *>(scene.item(QStringLiteral("lottie")));
        QTRY_COMPARE(lottie->status(), LottiePlayer::Ready);
        // 90 frames at 30 frames a second: a three-second animation.
        QCOMPARE(lottie->frameCount(), 90);
        QCOMPARE(lottie->frameRate(), 30.0);
        QTRY_VERIFY(lottie->frame() >= 0);
        const int first = lottie->frame();
        // A changing frame number shows that playback runs by itself.
        QTRY_VERIFY(lottie->frame() != first);   // it plays

        lottie->setPlaying(false);
        // Paused first, so the frame set stays put and currentImage shows exactly frame 50 at the
        // item's size.
        lottie->setFrame(50);
        QTRY_COMPARE(lottie->frame(), 50);
        const QImage image = lottie->currentImage();
        QCOMPARE(image.size(), QSize(300, 200));
        int orange = 0, light = 0;
        // Every second pixel in both directions, 150 by 100 samples: opaque pixels with red above
        // 230, green between 90 and 130 and blue below 90 count as orange; opaque pixels with
        // every channel above 200 count as light.
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2) {
                const QColor c = QColor::fromRgba(image.pixel(x, y));
                orange += c.alpha() == 255 && c.red() > 230 && c.green() > 90 && c.green() < 130 && c.blue() < 90;
                light += c.alpha() == 255 && c.red() > 200 && c.green() > 200 && c.blue() > 200;
            }
        }
        QVERIFY2(orange > 50, "the cross");
        QVERIFY2(light > 200, "the arcs");
    }

    void lottieSources_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("expected");
        // The packaged animation is read once here so the "network" row can serve the same bytes
        // from the server.
        QFile file(QStringLiteral(":/assets/Lottie/no_network.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray animation = file.readAll();
        QTest::newRow("network") << "/anim/good.json" << animation << 200 << int(LottiePlayer::Ready);
        QTest::newRow("not found") << "/anim/missing.json" << QByteArray("{}") << 404 << int(LottiePlayer::Error);
        QTest::newRow("not an animation") << "/anim/bad.json" << QByteArray("{\"v\":") << 200 << int(LottiePlayer::Error);
        QTest::newRow("missing packaged file") << "" << QByteArray() << 0 << int(LottiePlayer::Error);
    }
    void lottieSources() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, expected);
        // The row with an empty path keeps this packaged name, which has no file, and expects an
        // Error.
        QUrl source = Utils::lottieUrl(QStringLiteral("absent.json"));
        if (!path.isEmpty()) {
            m_server->script(path, reply(body, "application/json", status));
            source = QUrl(address(path));
        }
        LottiePlayer player;
        QSignalSpy changed(&player, &LottiePlayer::statusChanged);
        player.setSource(source);
        QTRY_COMPARE(int(player.status()), expected);
        // Clearing the source returns the player to Null with no frames, whatever the previous
        // load ended in.
        player.setSource(QUrl());
        QCOMPARE(player.status(), LottiePlayer::Null);
        QCOMPARE(player.frameCount(), 0);
    }
};

// QTEST_MAIN creates the application object and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestViews)
#include "tst_views.moc"
