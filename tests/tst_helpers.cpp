// Scaling, picture decode size, wrap-anywhere text (drawn: joined and inside its box) and link
// parsing.
#include "Utils/Helpers.h"
#include "Utils/ObservableValue.h"
#include "platform/FontMap.h"
#include "platform/ScreenScaler.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

using OptReal = std::optional<qreal>;
using OptInt = std::optional<int>;
// Qt Test columns and QFETCH work only with types known to the meta-type system, so both optional
// types are declared here before the data functions use them as column types.
Q_DECLARE_METATYPE(OptReal)
Q_DECLARE_METATYPE(OptInt)

namespace {
// The zero-width space that every expected fixText result puts between two pieces where a line may
// break; it takes no width of its own when drawn.
const QChar ZWSP(0x200B);
// Builds an expected fixText result by putting one zero-width space between neighbouring clusters:
// {"a","b","c"} gives "a", ZWSP, "b", ZWSP, "c"; one cluster comes back unchanged and an empty
// list gives an empty string.
QString joined(const QStringList &clusters) { return clusters.join(ZWSP); }
}  // namespace

class TestHelpers : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function and puts the shared scaler back to 1920x1080, so a window
    // size set by one test does not change the factors the next test computes with.
    void cleanup() { ScreenScaler::instance()->setWindowSize(1920, 1080); }

    void rpx_data();
    void rpx();
    void height_data();
    void height();
    void scalerFactors();
    void decodeSize_data();
    void decodeSize();
    void fixText_data();
    void fixText();
    void fixTextKeepsJoining_data();
    void fixTextKeepsJoining();
    void fixTextWrapsInsideItsBox_data();
    void fixTextWrapsInsideItsBox();
    void pagesFn_data();
    void pagesFn();
    void sharedValues();
};

void TestHelpers::rpx_data()
{
    QTest::addColumn<qreal>("windowWidth");
    QTest::addColumn<qreal>("x");
    QTest::addColumn<qreal>("expected");
    // The rows pin rpx(x) = x * width / 1920 * 0.85: at 1920 wide, 100 gives 85; at 3840 the
    // factor is 2, so 10 gives 10 * 2 * 0.85 = 17; at 1280, 100 gives about 56.67.
    QTest::newRow("1920 wide") << 1920.0 << 100.0 << 85.0;
    QTest::newRow("1280 wide") << 1280.0 << 100.0 << 100.0 * 1280 / 1920 * 0.85;
    QTest::newRow("3840 wide") << 3840.0 << 10.0 << 17.0;
}

void TestHelpers::rpx()
{
    QFETCH(qreal, windowWidth);
    QFETCH(qreal, x);
    QFETCH(qreal, expected);
    ScreenScaler::instance()->setWindowSize(windowWidth, 1080);
    QCOMPARE(Utils::rpx(x), expected);
    // A second check with a tolerance ties the computed 1280 row to its worked value of 56.67.
    if (windowWidth == 1280)
        QVERIFY(qAbs(Utils::rpx(x) - 56.67) < 0.01);
}

void TestHelpers::height_data()
{
    QTest::addColumn<qreal>("windowHeight");
    QTest::addColumn<qreal>("n");
    QTest::addColumn<qreal>("expected");
    // height(n) scales n by window height / 1080, but a height below 700 counts as 700: 600 high
    // gives 80 * 700 / 1080, about 51.85, the same as 700 high, and 2160 high doubles 80 to 160.
    QTest::newRow("1080 high") << 1080.0 << 80.0 << 80.0;
    QTest::newRow("600 high counts as 700") << 600.0 << 80.0 << 80.0 * 700 / 1080;
    QTest::newRow("700 high") << 700.0 << 80.0 << 80.0 * 700 / 1080;
    QTest::newRow("2160 high") << 2160.0 << 80.0 << 160.0;
}

void TestHelpers::height()
{
    QFETCH(qreal, windowHeight);
    QFETCH(qreal, n);
    QFETCH(qreal, expected);
    ScreenScaler::instance()->setWindowSize(1920, windowHeight);
    QCOMPARE(Utils::height(n), expected);
}

void TestHelpers::scalerFactors()
{
    ScreenScaler *s = ScreenScaler::instance();
    // The spy is made before the first resize so the single change signal from 1920x1080 to
    // 1280x720 is counted.
    QSignalSpy spy(s, &ScreenScaler::changed);
    s->setWindowSize(1280, 720);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(s->widthFactor(), 1280.0 / 1920);
    QCOMPARE(s->heightFactor(), 720.0 / 1080);
    // At 1280x720 both factors agree, so text and radius scale alike here.
    QCOMPARE(s->textFactor(), s->radiusFactor());

    // A wide, short window: text follows the (clamped) height factor, not the width.
    s->setWindowSize(1920, 400);
    // The height factor is clamped to 700 / 1080 for the 400 high window, and the text factor
    // follows it; sp(45) is 45 * 700 / 1080, about 29.17.
    QCOMPARE(s->heightFactor(), 700.0 / 1080);
    QCOMPARE(s->textFactor(), 700.0 / 1080);
    QCOMPARE(s->sp(45), 45 * 700.0 / 1080);
    // sh takes a share of the real window height, not the clamped one: 0.8 * 400 = 320.
    QCOMPARE(s->sh(0.8), 320.0);

    // The spy is emptied so that only what the next two calls emit is counted.
    spy.clear();
    // Setting the size the scaler already holds emits no change signal.
    s->setWindowSize(1920, 400);
    // A zero size is refused: no signal, and the width stays the 1920 set before.
    s->setWindowSize(0, 0);  // a minimised window keeps the last factors
    QCOMPARE(spy.count(), 0);
    QCOMPARE(s->windowWidth(), 1920.0);
}

void TestHelpers::decodeSize_data()
{
    // Infinity stands for a size that must not be used for decoding, as the rows below with
    // infinite sides expect.
    const qreal inf = std::numeric_limits<qreal>::infinity();
    QTest::addColumn<OptReal>("width");
    QTest::addColumn<OptReal>("height");
    QTest::addColumn<OptInt>("memCacheWidth");
    QTest::addColumn<QSize>("expected");
    // The rows pin a factor of 1.5 with rounding up: 180x320 gives 270x480, and 101x33.1 gives
    // 151.5 and 49.65, rounded up to 152x50; a given memCacheWidth replaces the computed width, a
    // missing or infinite width falls back to 500, and a missing or infinite height gives 0.
    QTest::newRow("180x320") << OptReal(180) << OptReal(320) << OptInt() << QSize(270, 480);
    QTest::newRow("memCacheWidth wins") << OptReal(180) << OptReal() << OptInt(300) << QSize(300, 0);
    QTest::newRow("neither") << OptReal() << OptReal() << OptInt() << QSize(500, 0);
    QTest::newRow("infinite width ignored") << OptReal(inf) << OptReal(100) << OptInt() << QSize(500, 150);
    QTest::newRow("infinite height ignored") << OptReal(100) << OptReal(inf) << OptInt() << QSize(150, 0);
    QTest::newRow("rounds up") << OptReal(101) << OptReal(33.1) << OptInt() << QSize(152, 50);
}

void TestHelpers::decodeSize()
{
    QFETCH(OptReal, width);
    QFETCH(OptReal, height);
    QFETCH(OptInt, memCacheWidth);
    QFETCH(QSize, expected);
    QCOMPARE(Utils::cachedImageDecodeSize(width, height, memCacheWidth), expected);
}

void TestHelpers::fixText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    // A null value and an empty string both give an empty string; a number is turned into its text
    // before it is split, so 12 gives "1", ZWSP, "2".
    QTest::newRow("none") << QVariant() << QString();
    QTest::newRow("empty") << QVariant(QString()) << QString();
    QTest::newRow("word") << QVariant(QStringLiteral("abc")) << joined({"a", "b", "c"});
    QTest::newRow("number") << QVariant(12) << joined({"1", "2"});
    // Each grapheme cluster stays one piece: a letter with its combining accent, a family joined
    // by zero-width joiners, and an emoji with its skin tone modifier are never split by a break
    // character.
    QTest::newRow("combining mark stays")
        << QVariant(QStringLiteral("e\u0301x")) << joined({QStringLiteral("e\u0301"), "x"});
    QTest::newRow("zwj family stays whole")
        << QVariant(QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467a"))
        << joined({QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), "a"});
    QTest::newRow("skin tone stays whole")
        << QVariant(QStringLiteral("\U0001F44D\U0001F3FDb"))
        << joined({QStringLiteral("\U0001F44D\U0001F3FD"), "b"});
    // A break character between two Uyghur letters would cut their joining: the word stays
    // whole and only the Latin and Chinese neighbours get break chances.
    QTest::newRow("uyghur stays whole")
        << QVariant(QStringLiteral("قايتىش")) << QStringLiteral("قايتىش");
    // The Latin letters each get a break chance, while the space stays with the Arabic-script run
    // that follows it and that run gets no break inside.
    QTest::newRow("uyghur beside latin")
        << QVariant(QStringLiteral("ab قا"))
        << joined({"a", "b", QStringLiteral(" قا")});
    // Each Chinese character gets a break chance of its own; the Uyghur word keeps its leading
    // space and stays whole.
    QTest::newRow("chinese beside uyghur")
        << QVariant(QStringLiteral("中文 ئۇيغۇرچە"))
        << joined({QStringLiteral("中"), QStringLiteral("文"), QStringLiteral(" ئۇيغۇرچە")});
}

namespace {
// The text laid out as a Text with wrapMode Text.Wrap lays it out, at the given width: the
// layout's height and its widest line.
struct Laid {
    // QTextLayout cannot be copied, so it is held by pointer to let Laid be returned by value and
    // still be drawn after layOut returns.
    std::unique_ptr<QTextLayout> layout;
    // The sum of the line heights, so the lines stack without overlap; widest is the largest
    // natural width of any line.
    qreal height = 0;
    qreal widest = 0;
};

Laid layOut(const QString &text, qreal width)
{
    // One fixed family at a fixed pixel size, so the text alone and the helper's text are shaped
    // with the same glyphs; the tests that call this run FontMap::install first.
    QFont font(QStringLiteral("UKIJEkran"));
    font.setPixelSize(40);
    Laid laid{std::make_unique<QTextLayout>(text, font)};
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    laid.layout->setTextOption(option);
    laid.layout->beginLayout();
    // Lines are made until the layout has no text left; each line is set to the box width and
    // placed under the previous one at the running height.
    for (QTextLine line = laid.layout->createLine(); line.isValid(); line = laid.layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, laid.height));
        laid.height += line.height();
        // naturalTextWidth is the width the glyphs take, not the width the line was given, so a
        // line that cannot break inside the box shows up as widest greater than the box.
        laid.widest = std::max(laid.widest, line.naturalTextWidth());
    }
    laid.layout->endLayout();
    return laid;
}

QImage drawn(const QString &text, qreal width)
{
    const Laid laid = layOut(text, width);
    // The height is rounded up and one pixel added so a fractional last line is not cut off; the
    // width is truncated to whole pixels.
    QImage image(int(width), int(std::ceil(laid.height)) + 1, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is filled first; two drawings of the same text
    // then compare equal pixel by pixel.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    laid.layout->draw(&painter, QPointF(0, 0));
    return image;
}
}  // namespace

void TestHelpers::fixTextKeepsJoining_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("word") << QStringLiteral("قايتىش");
    QTest::newRow("sentence") << QStringLiteral("ئەپ دىتالىمىزنى ئىشلىتىش جەريانىدا");
    QTest::newRow("lam alef") << QStringLiteral("قالغان ئالما");
}

// The same Uyghur text drawn alone and drawn through the helper gives the same pixels: the
// letters keep their joined forms.
void TestHelpers::fixTextKeepsJoining()
{
    FontMap::install();
    QFETCH(QString, text);
    const QImage alone = drawn(text, 1600);
    // Both texts are drawn at 1600 wide; a break character put between two joining letters would
    // give them their unjoined forms and other pixels.
    const QImage helped = drawn(Utils::fixText(text), 1600);
    // The sizes are compared first, so a different number of lines is reported as a size mismatch
    // before the pixel comparison.
    QCOMPARE(helped.size(), alone.size());
    QVERIFY2(helped == alone, "the helper's text is drawn with other glyphs than the text alone");
}

void TestHelpers::fixTextWrapsInsideItsBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("latin without spaces") << QString(200, QLatin1Char('w'));
    // 120 letters of two Arabic-script kinds with no space between them, so the layout can only
    // break where fixText put a break chance.
    QTest::newRow("uyghur without spaces") << QString(60, QChar(0x0628)) + QString(60, QChar(0x0633));
    QTest::newRow("chinese") << QString(120, QChar(0x4E2D));
    QTest::newRow("mixed") << QStringLiteral("ئەپ") + QString(80, QLatin1Char('x')) + QStringLiteral(" 中文中文中文中文");
}

// Whatever the script, no line of the helper's text is wider than the box it wraps in.
void TestHelpers::fixTextWrapsInsideItsBox()
{
    FontMap::install();
    QFETCH(QString, text);
    // A 300 pixel box at 40 pixel text holds only a few glyphs, so every row here must wrap many
    // times.
    const qreal box = 300;
    QVERIFY2(layOut(Utils::fixText(text), box).widest <= box, "a line overflows its box");
}

void TestHelpers::fixText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(Utils::fixText(value), expected);
}

void TestHelpers::pagesFn_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QVariantMap>("args");
    // PagesFn splits the link at "?": the part before it becomes the route with a "/" put in
    // front, and the query is split on "&" and then "=", each value kept as text.
    QTest::newRow("category") << "category?qogtur=54&tur=3" << "/category"
                              << QVariantMap{{"qogtur", "54"}, {"tur", "3"}};
    QTest::newRow("no query") << "shortfilms" << "/shortfilms" << QVariantMap{};
    // A route that already holds a slash is kept as it stands, and a query piece without "=" is
    // skipped.
    QTest::newRow("slash kept, one-part piece skipped") << "a/b?x" << "a/b" << QVariantMap{};
    QTest::newRow("empty value") << "k?k=" << "/k" << QVariantMap{{"k", ""}};
    // Only the text between the first and the second "?" is read as the query, and a repeated key
    // keeps its last value.
    QTest::newRow("later equal key replaces") << "p?a=1&a=2" << "/p" << QVariantMap{{"a", "2"}};
    QTest::newRow("between first and second ?") << "p?a=1?b=2" << "/p" << QVariantMap{{"a", "1"}};
    QTest::newRow("no percent-decoding, three parts skipped")
        << "p?q=%E4%B8%AD&x=1=2" << "/p" << QVariantMap{{"q", "%E4%B8%AD"}};
}

void TestHelpers::pagesFn()
{
    QFETCH(QString, link);
    QFETCH(QString, route);
    QFETCH(QVariantMap, args);
    // The type checks make sure the second argument chooses what is returned: 1 a QString route, 2
    // a QVariantMap of arguments, not values that merely convert.
    const QVariant routeValue = Utils::PagesFn(link, 1);
    QCOMPARE(routeValue.typeId(), QMetaType::QString);
    QCOMPARE(routeValue.toString(), route);
    const QVariant argsValue = Utils::PagesFn(link, 2);
    QCOMPARE(argsValue.typeId(), QMetaType::QVariantMap);
    QCOMPARE(argsValue.toMap(), args);
}

void TestHelpers::sharedValues()
{
    // The shared values start as the test expects: the status text "Loading...", a background
    // number of 0 and a valid local time.
    QCOMPARE(Utils::networkStatus()->value().toString(), QStringLiteral("Loading..."));
    QCOMPARE(Utils::homesannatbg()->value(), QVariant(0));
    const QDateTime t = Utils::currentTime()->value().toDateTime();
    QVERIFY(t.isValid());
    QCOMPARE(t.timeSpec(), Qt::LocalTime);
    // Each call hands out the same object, so every user of currentTime shares one value.
    QCOMPARE(Utils::currentTime(), Utils::currentTime());
}

QTEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
