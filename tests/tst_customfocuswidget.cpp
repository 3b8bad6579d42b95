// The focus tile on real QML scenes: its key table, the activation guard, taps, looks,
// hover, focus scaling, handles and autofocus.
#include <QJSValue>
#include "FocusScene.h"
#include "Utils/Translator.h"
#include "components/CustomFocusWidget.h"
#include "platform/FocusHandle.h"
#include "platform/TimeService.h"

#include <QFont>
#include <QtTest>

#include <algorithm>
#include <cmath>

using focusscene::Scene;

namespace {

// A tile "t" in the middle of four neighbours; "probe" around "t" records every key that
// "t" leaves unhandled; root.fired records the callbacks of "t".
QByteArray crossScene(const QByteArray &handlers)
{
    // The handlers text is spliced inside the braces of tile "t", so it must be valid QML member
    // lines. Only "t" sits inside "probe", so only keys that "t" leaves unaccepted reach probe,
    // which records them as "down N", "repeat N" or "up N" with N the numeric key code and sets
    // accepted to false so they keep bubbling. The four neighbours sit 150 px from "t" on each
    // axis, giving arrow-key focus moves a single obvious target.
    return R"(
Item {
    id: root
    width: 600; height: 600
    property var fired: []
    property var bubbled: []
    Item {
        objectName: "probe"
        anchors.fill: parent
        Keys.onPressed: (e) => { root.bubbled.push((e.isAutoRepeat ? "repeat " : "down ") + e.key); e.accepted = false }
        Keys.onReleased: (e) => { root.bubbled.push("up " + e.key); e.accepted = false }
        CustomFocusWidget { objectName: "t"; x: 250; y: 250; width: 100; height: 100; )"
        + handlers + R"( }
    }
    CustomFocusWidget { objectName: "l"; x: 100; y: 250; width: 100; height: 100 }
    CustomFocusWidget { objectName: "r"; x: 400; y: 250; width: 100; height: 100 }
    CustomFocusWidget { objectName: "u"; x: 250; y: 100; width: 100; height: 100 }
    CustomFocusWidget { objectName: "d"; x: 250; y: 400; width: 100; height: 100 }
}
)";
}

// All five callbacks, each pushing its own name; keyTable uses this for keys that map to no arrow
// or activation, so a non-empty fired list would show a stray callback.
const char *allHandlers = R"(
    onSelect: root.fired.push("select")
    onLeftKey: root.fired.push("left")
    onUpKey: root.fired.push("up")
    onDownKey: root.fired.push("down")
    onRightKey: root.fired.push("right")
)";

// A QML array read back through a QVariant converts to a QStringList; an empty array gives an
// empty list.
QStringList stringList(const QVariant &v) { return v.toStringList(); }

// Gives null when the item is not a CustomFocusWidget.
CustomFocusWidget *tileOf(QQuickItem *item) { return qobject_cast<CustomFocusWidget *>(item); }

// The contrast ratio of two opaque colours (relative luminance, as for text on a ground).
double contrast(QColor a, QColor b)
{
    // Relative luminance: each channel in 0..1 is linearised (small values divided by 12.92, the
    // rest raised to 2.4), then weighted with green counting most.
    const auto luminance = [](QColor c) {
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter luminance goes on top, so the ratio is at least 1 whatever the argument order;
    // black against white gives (1 + 0.05) / (0 + 0.05) = 21, identical colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// Each private slot is run by QtTest; init and cleanup wrap every test function and every data
// row.
class TestCustomFocusWidget : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Each _data slot fills the table that its namesake reads with QFETCH, and QtTest runs the
    // test once per row.
    void keyTable_data();
    void keyTable();
    void activationGuard_data();
    void activationGuard();
    void guardBelongsToEachTile();
    void tapFocusesThenActivatesUnderTheGuard_data();
    void tapFocusesThenActivatesUnderTheGuard();
    void fills_data();
    void fills();
    void focusMarkStandsOut_data();
    void focusMarkStandsOut();
    void borderOnlyWithColour_data();
    void borderOnlyWithColour();
    void looksFollowChangedColours();
    void hoverRingAndHandCursor();
    void scaleOnFocus();
    void focusedChildReplacesChild();
    void focusChangeIsReported();
    void firstHandleKeptForLife();
    void handleDeclaredInQml();
    void autofocus_data();
    void autofocus();
    void defaultTextStyle_data();
    void defaultTextStyle();

private:
    // Recreated in init and dropped in cleanup, so each test function starts with its own clock
    // and no earlier test's advanced time carries over.
    std::unique_ptr<ManualClock> m_clock;
};

// Runs once per test run, before any scene is built.
void TestCustomFocusWidget::initTestCase() { focusscene::setUpOnce(); }

void TestCustomFocusWidget::init()
{
    // Warnings gathered by an earlier test are dropped so that the check in cleanup sees only this
    // test's.
    focusscene::warnings().clear();
    m_clock = std::make_unique<ManualClock>();
}

void TestCustomFocusWidget::cleanup()
{
    m_clock.reset();
    // Any warning collected during the test fails it, with all warnings printed one per line.
    QVERIFY2(focusscene::warnings().isEmpty(), qPrintable(focusscene::warnings().join(QLatin1Char('\n'))));
}

void TestCustomFocusWidget::keyTable_data()
{
    // Columns: the key, its KeyPhase as an int, whether the matching callback is declared, the
    // callback name expected to fire (empty for none), whether the tile accepts the key so that
    // probe never sees it, and the tile holding focus afterwards.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("callback");
    QTest::addColumn<QString>("fired");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QString>("focusAfter");

    const int down = int(KeyPhase::Down);
    const int repeat = int(KeyPhase::Repeat);
    const int up = int(KeyPhase::Up);

    // Activation keys: a first press is always accepted and fires onSelect if declared; repeats
    // and releases fire nothing and bubble on to probe.
    const QList<std::pair<const char *, int>> activations = {
        {"Select", Qt::Key_Select}, {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter},
        {"GameA", FocusSystem::GamepadButtonAKey}};
    for (const auto &[name, key] : activations) {
        QTest::addRow("%s down, onSelect", name) << key << down << true << "select" << true << "t";
        QTest::addRow("%s down, no onSelect", name) << key << down << false << "" << true << "t";
        QTest::addRow("%s repeat", name) << key << repeat << true << "" << false << "t";
        QTest::addRow("%s up", name) << key << up << true << "" << false << "t";
    }

    // Arrow keys: a first press with a callback fires it, is accepted and keeps focus on "t";
    // without a callback it bubbles and focus moves to the neighbour on that side. A repeat moves
    // focus and bubbles even when a callback exists, and a release fires nothing and leaves focus
    // alone.
    const QList<std::tuple<const char *, int, const char *>> arrows = {
        {"Left", Qt::Key_Left, "l"}, {"Right", Qt::Key_Right, "r"}, {"Up", Qt::Key_Up, "u"}, {"Down", Qt::Key_Down, "d"}};
    for (const auto &[name, key, neighbour] : arrows) {
        // Lowercasing the row name, e.g. "Left" to "left", gives exactly the text the matching
        // handler pushes.
        const QString callback = QString::fromLatin1(name).toLower();
        QTest::addRow("%s down, callback", name) << key << down << true << callback << true << "t";
        QTest::addRow("%s down, no callback", name) << key << down << false << "" << false << neighbour;
        QTest::addRow("%s repeat, callback", name) << key << repeat << true << "" << false << neighbour;
        QTest::addRow("%s repeat, no callback", name) << key << repeat << false << "" << false << neighbour;
        QTest::addRow("%s up, callback", name) << key << up << true << "" << false << "t";
    }

    // Keys outside the table get all five callbacks declared through the default branch; none
    // fires, the key bubbles and focus stays.
    QTest::newRow("Back down") << int(Qt::Key_Escape) << down << true << "" << false << "t";
    QTest::newRow("Menu down") << int(Qt::Key_Menu) << down << true << "" << false << "t";
    QTest::newRow("letter down") << int(Qt::Key_A) << down << true << "" << false << "t";
    QTest::newRow("digit down") << int(Qt::Key_5) << down << true << "" << false << "t";
}

void TestCustomFocusWidget::keyTable()
{
    QFETCH(int, key);
    QFETCH(int, phase);
    QFETCH(bool, callback);
    QFETCH(QString, fired);
    QFETCH(bool, handled);
    QFETCH(QString, focusAfter);

    // Only the callback for the key's own remote key is declared, so the fired list can hold at
    // most that one name; with callback false the tile has no handlers at all.
    QByteArray handlers;
    if (callback) {
        switch (FocusSystem::remoteKey(key)) {
        case RemoteKey::Left: handlers = "onLeftKey: root.fired.push(\"left\")"; break;
        case RemoteKey::Right: handlers = "onRightKey: root.fired.push(\"right\")"; break;
        case RemoteKey::Up: handlers = "onUpKey: root.fired.push(\"up\")"; break;
        case RemoteKey::Down: handlers = "onDownKey: root.fired.push(\"down\")"; break;
        case RemoteKey::Select:
        case RemoteKey::Enter:
        case RemoteKey::GameA: handlers = "onSelect: root.fired.push(\"select\")"; break;
        default: handlers = allHandlers;
        }
    }
    Scene scene(crossScene(handlers));
    QVERIFY(scene.ready);
    // Keys go to the focused item, so "t" must hold focus before the event is sent.
    scene.item("t")->forceActiveFocus();
    QCOMPARE(scene.focusedName(), QStringLiteral("t"));

    scene.key(key, KeyPhase(phase));

    const QStringList firedList = stringList(scene.root->property("fired"));
    // An empty expected name means an empty list, not a list holding one empty string.
    QCOMPARE(firedList, fired.isEmpty() ? QStringList() : QStringList{fired});
    // Builds the text probe would have recorded, e.g. a Left key-down gives "down 16777234", the
    // numeric value of Qt::Key_Left.
    const QString seen = QStringLiteral("%1 %2")
                             .arg(phase == int(KeyPhase::Up) ? "up" : phase == int(KeyPhase::Repeat) ? "repeat" : "down")
                             .arg(key);
    const bool bubbled = stringList(scene.root->property("bubbled")).contains(seen);
    // Probe sees the key exactly when the tile did not accept it.
    QCOMPARE(bubbled, !handled);
    QCOMPARE(scene.focusedName(), focusAfter);
}

void TestCustomFocusWidget::activationGuard_data()
{
    // Press times are absolute milliseconds on the manual clock. The rows show a 500 ms guard
    // counted from the last press that fired: 0 and 499 fire once, 0 and 500 fire twice. In {0,
    // 300, 500} the suppressed press at 300 does not restart the window, so 500 fires. In {0, 500,
    // 999} the press at 999 is only 499 ms after the firing at 500, so it is suppressed.
    QTest::addColumn<QList<int>>("pressTimes");
    QTest::addColumn<int>("fired");
    QTest::newRow("499 ms apart") << QList<int>{0, 499} << 1;
    QTest::newRow("500 ms apart") << QList<int>{0, 500} << 2;
    QTest::newRow("same moment") << QList<int>{0, 0} << 1;
    QTest::newRow("suppressed press keeps the time") << QList<int>{0, 300, 500} << 2;
    QTest::newRow("guard restarts at each firing") << QList<int>{0, 500, 999} << 2;
    QTest::newRow("three firings") << QList<int>{0, 500, 1000} << 3;
}

void TestCustomFocusWidget::activationGuard()
{
    QFETCH(QList<int>, pressTimes);
    QFETCH(int, fired);
    Scene scene(crossScene("onSelect: root.fired.push(\"select\")"));
    QVERIFY(scene.ready);
    scene.item("t")->forceActiveFocus();
    int now = 0;
    // The clock advances by the gap since the previous press, e.g. {0, 300, 500} advances 0, 300
    // and then 200.
    for (int t : pressTimes) {
        m_clock->advance(t - now);
        now = t;
        scene.press(Qt::Key_Select);
    }
    QCOMPARE(stringList(scene.root->property("fired")).size(), fired);
}

void TestCustomFocusWidget::guardBelongsToEachTile()
{
    Scene scene(R"(
Item {
    id: root
    width: 400; height: 200
    property int a: 0
    property int b: 0
    CustomFocusWidget { objectName: "a"; width: 100; height: 100; onSelect: root.a++ }
    CustomFocusWidget { objectName: "b"; x: 200; width: 100; height: 100; onSelect: root.b++ }
}
)");
    QVERIFY(scene.ready);
    scene.item("a")->forceActiveFocus();
    scene.press(Qt::Key_Return);
    // Only 10 ms pass, well inside a 500 ms guard, so "b" firing below shows that each tile keeps
    // its own last-firing time.
    m_clock->advance(10);
    scene.press(Qt::Key_Right);
    QCOMPARE(scene.focusedName(), QStringLiteral("b"));
    scene.press(Qt::Key_Return);
    QCOMPARE(scene.root->property("a").toInt(), 1);
    QCOMPARE(scene.root->property("b").toInt(), 1);
}

void TestCustomFocusWidget::tapFocusesThenActivatesUnderTheGuard_data()
{
    // The tile sits at (10, 10), so the click lands at (10, 10) plus this offset. (3, 3) is inside
    // the 20 px padding, clear of the label, while (50, 50) is over the label.
    QTest::addColumn<QPoint>("where");  // within the tile
    QTest::newRow("transparent corner") << QPoint(3, 3);
    QTest::newRow("over the content") << QPoint(50, 50);
}

void TestCustomFocusWidget::tapFocusesThenActivatesUnderTheGuard()
{
    QFETCH(QPoint, where);
    Scene scene(R"(
import QtQuick.Templates as T
Item {
    id: root
    width: 400; height: 200
    property int fired: 0
    CustomFocusWidget {
        objectName: "t"; x: 10; y: 10; width: 100; height: 100; padding: 20
        onSelect: root.fired++
        T.Label { anchors.fill: parent; text: "x" }
    }
    CustomFocusWidget { objectName: "n"; x: 200; y: 10; width: 100; height: 100 }
}
)");
    QVERIFY(scene.ready);
    scene.item("t")->forceActiveFocus();
    // This keyboard activation at clock time 0 starts the tile's guard.
    scene.press(Qt::Key_Select);
    QCOMPARE(scene.root->property("fired").toInt(), 1);

    // 200 ms later, with focus moved away, a tap on the unfocused tile brings focus back and
    // leaves the count at 1.
    m_clock->advance(200);
    scene.item("n")->forceActiveFocus();
    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, QPoint(10, 10) + where);
    QCOMPARE(scene.focusedName(), QStringLiteral("t"));
    QCOMPARE(scene.root->property("fired").toInt(), 1);

    // Now 500 ms after the keyboard firing, the boundary at which activationGuard's "500 ms apart"
    // row fires again; a tap on the now focused tile raises the count to 2.
    m_clock->advance(300);
    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, QPoint(10, 10) + where);
    QCOMPARE(scene.root->property("fired").toInt(), 2);
}

void TestCustomFocusWidget::fills_data()
{
    // Which fields of the two colour sets are given, and which fill each look shows.
    QTest::addColumn<QByteArray>("unfocused");
    QTest::addColumn<QByteArray>("focused");
    QTest::addColumn<QString>("unfocusedFill");
    QTest::addColumn<QString>("focusedFill");
    // Field names: "color", "gradient", "both", or "empty" for a set with no fields; an empty
    // value means no set at all. The rows show that a gradient beats a colour, and that a focused
    // set that is null or has no fields falls back to the unfocused look.
    QTest::newRow("nothing") << QByteArray() << QByteArray() << "none" << "none";
    QTest::newRow("only unfocused colour") << QByteArray("color") << QByteArray() << "u.color" << "u.color";
    QTest::newRow("only unfocused gradient") << QByteArray("gradient") << QByteArray() << "u.gradient" << "u.gradient";
    QTest::newRow("unfocused gradient beats colour") << QByteArray("both") << QByteArray() << "u.gradient" << "u.gradient";
    QTest::newRow("only focused gradient") << QByteArray() << QByteArray("gradient") << "none" << "f.gradient";
    QTest::newRow("only focused colour") << QByteArray() << QByteArray("color") << "none" << "f.color";
    QTest::newRow("focused colour over unfocused gradient") << QByteArray("gradient") << QByteArray("color") << "u.gradient" << "f.color";
    QTest::newRow("focused gradient beats colour") << QByteArray("color") << QByteArray("both") << "u.color" << "f.gradient";
    QTest::newRow("empty focused set falls back") << QByteArray("color") << QByteArray("empty") << "u.color" << "u.color";
}

void TestCustomFocusWidget::fills()
{
    QFETCH(QByteArray, unfocused);
    QFETCH(QByteArray, focused);
    QFETCH(QString, unfocusedFill);
    QFETCH(QString, focusedFill);

    // Turns a row's field name into QML: empty gives null, "empty" matches neither branch and
    // gives a SetColors with no body. The gradient's first stop uses the set's own colour, and its
    // second stop is black.
    auto colours = [](const QByteArray &what, const QByteArray &colour) -> QByteArray {
        if (what.isEmpty())
            return "null";
        QByteArray body;
        if (what == "color" || what == "both")
            body += "color: \"" + colour + "\"\n";
        if (what == "gradient" || what == "both")
            body += "gradient: Gradient { GradientStop { position: 0; color: \"" + colour
                + "\" } GradientStop { position: 1; color: \"black\" } }";
        return "SetColors { " + body + " }";
    };
    Scene scene("Item { width: 300; height: 200\n CustomFocusWidget { objectName: \"t\"; width: 100; height: 100; unfocusedColors: "
                + colours(unfocused, "#112233") + "\n focusedColors: " + colours(focused, "#445566") + "\n } }");
    QVERIFY(scene.ready);
    auto *tile = tileOf(scene.item("t"));
    // "box" is the Rectangle inside the tile that actually draws the fill.
    QQuickItem *box = scene.item("box");

    // Names the current fill by identity: the gradient object is matched against each set's own
    // gradient, otherwise the colour is matched against the two row colours, and a fully
    // transparent colour counts as no fill.
    auto fillOf = [&] {
        if (QObject *g = tile->boxGradient()) {
            if (tile->unfocusedColors() && g == tile->unfocusedColors()->gradient())
                return QStringLiteral("u.gradient");
            if (tile->focusedColors() && g == tile->focusedColors()->gradient())
                return QStringLiteral("f.gradient");
            return QStringLiteral("other gradient");
        }
        if (tile->boxColor().alpha() == 0)
            return QStringLiteral("none");
        if (tile->boxColor() == QColor("#112233"))
            return QStringLiteral("u.color");
        if (tile->boxColor() == QColor("#445566"))
            return QStringLiteral("f.color");
        return QStringLiteral("other colour");
    };
    // The drawn box must show the look: a gradient needs an opaque base colour, since Qt
    // Quick skips a Rectangle whose colour is transparent even when it has a gradient.
    const auto boxShowsLook = [&] {
        const bool hasGradient = tile->boxGradient() != nullptr;
        // The box's gradient arrives as a QJSValue and is unwrapped to its QObject, so it can be
        // compared with the tile's; both are null when there is no gradient.
        QCOMPARE(box->property("gradient").value<QJSValue>().toQObject(), tile->boxGradient());
        if (hasGradient)
            QCOMPARE(box->property("color").value<QColor>().alpha(), 255);
        else
            QCOMPARE(box->property("color").value<QColor>(), tile->boxColor());
    };
    QCOMPARE(fillOf(), unfocusedFill);
    boxShowsLook();
    tile->forceActiveFocus();
    QCOMPARE(fillOf(), focusedFill);
    boxShowsLook();
}

void TestCustomFocusWidget::focusMarkStandsOut_data()
{
    // The page behind the tile, the tile's fills and its own border, as the screens give them.
    QTest::addColumn<QByteArray>("ground");
    QTest::addColumn<QByteArray>("look");
    // The unfocused fill uses QML's #AARRGGBB form, so it is partly transparent over the page.
    const QByteArray orange = "unfocusedColors: SetColors { color: \"#38252525\" }\n"
                              "focusedColors: SetColors { color: \"#FF6E40\" }\nfocusBorderColor: \"#FF6E40\"; borderWidth: 2";
    QTest::newRow("orange fill, orange border") << QByteArray("#101010") << orange;
    QTest::newRow("dark fill, orange border")
        << QByteArray("#101010")
        << QByteArray("unfocusedColors: SetColors { color: \"#38252525\" }\nfocusBorderColor: \"#FF6E40\"; borderWidth: 2");
    QTest::newRow("white fill, no border")
        << QByteArray("#101010") << QByteArray("unfocusedColors: SetColors { color: \"white\" }\nborderRadius: 12");
    // With no fill, the focus mark can stand out only against whatever lies behind the tile.
    QTest::newRow("no fill on an orange page") << QByteArray("#FF6E40") << QByteArray("focusBorderColor: \"#FF6E40\"");
    QTest::newRow("no fill on a white page") << QByteArray("white") << QByteArray("focusBorderColor: \"transparent\"");
    // A content Rectangle in the same colour as the fill, scaled by 1.1 on focus, spreads past the
    // tile's edges, so the mark must still show with it on top.
    QTest::newRow("orange fill, scaled content")
        << QByteArray("#101010")
        << orange + "\nscaleOnFocus: true; focusScale: 1.1\nRectangle { anchors.fill: parent; color: \"#FF6E40\" }";
    // The home screen's exit question: light grey buttons on a white dialog, orange while focused.
    QTest::newRow("exit question on a white dialog")
        << QByteArray("white")
        << QByteArray("unfocusedColors: SetColors { color: \"#EEEEEE\" }\nfocusedColors: SetColors { color: \"#FF6E40\" }\n"
                      "focusBorderColor: \"#CFAFF3\"; borderWidth: 2; borderRadius: 8");
    QTest::newRow("white fill on a light page")
        << QByteArray("#F5F5F5") << QByteArray("unfocusedColors: SetColors { color: \"white\" }");
}

// The focused tile's edge differs from its fill by at least the contrast asked of large text,
// whatever colours the screen chose; unfocused, the edge is the fill. On a light page the
// focused box's outermost line also stands out from the page, so that the white frame inside
// it reads as a frame and not as page that shrank the box.
void TestCustomFocusWidget::focusMarkStandsOut()
{
    // The tile spans x 100..199 and y 50..149, so row 100 runs through its middle.
    QFETCH(QByteArray, ground);
    QFETCH(QByteArray, look);
    Scene scene("Rectangle { width: 300; height: 200; color: \"" + ground
                + "\"\n CustomFocusWidget { objectName: \"t\"; x: 100; y: 50; width: 100; height: 100\n" + look
                + "\n } }");
    QVERIFY(scene.ready);
    auto *tile = tileOf(scene.item("t"));
    const int mid = 100;
    // The strongest contrast with the tile's centre along the first 10 pixels of its left edge.
    const auto edgeContrast = [&] {
        // The tile's centre pixel stands for the fill. The search starts at 1.0, the lowest
        // possible ratio, so an edge identical to the fill gives exactly 1.0.
        const QImage picture = scene.window.grabWindow();
        const QColor fill = picture.pixelColor(150, mid);
        double best = 1.0;
        for (int x = 100; x < 110; ++x)
            best = std::max(best, contrast(picture.pixelColor(x, mid), fill));
        return best;
    };
    // Unfocused, the edge must stay close to the fill, below 1.5.
    QVERIFY2(edgeContrast() < 1.5, "unfocused tiles carry no mark");
    tile->forceActiveFocus();
    // Retries until the tile reports focus before the focused picture is grabbed.
    QTRY_VERIFY(tile->isFocused());
    const double focusedContrast = edgeContrast();
    QVERIFY2(focusedContrast >= 3.0, qPrintable(QString::number(focusedContrast)));
    const QImage picture = scene.window.grabWindow();
    // x 90 is 10 px left of the tile, so it samples the page. Above 0.8 lightness, the tile's
    // outermost column at x 100 must also reach 3:1 against the page.
    const QColor page = picture.pixelColor(90, mid);
    if (page.lightnessF() > 0.8) {
        const double outline = contrast(picture.pixelColor(100, mid), page);
        QVERIFY2(outline >= 3.0, qPrintable(QString::number(outline)));
    }
}

void TestCustomFocusWidget::borderOnlyWithColour_data()
{
    // The rows show that a border width takes effect only when focusBorderColor is also set: width
    // 3 without a colour shows as 0.
    QTest::addColumn<QByteArray>("border");
    QTest::addColumn<qreal>("focusedWidth");
    QTest::newRow("colour and width") << QByteArray("focusBorderColor: \"#FF6E40\"; borderWidth: 3") << 3.0;
    QTest::newRow("width without colour") << QByteArray("borderWidth: 3") << 0.0;
}

void TestCustomFocusWidget::borderOnlyWithColour()
{
    QFETCH(QByteArray, border);
    QFETCH(qreal, focusedWidth);
    Scene scene("Item { width: 300; height: 200\n CustomFocusWidget { objectName: \"t\"; width: 100; height: 100; padding: 5; "
                + border + " } }");
    QVERIFY(scene.ready);
    auto *tile = tileOf(scene.item("t"));
    QQuickItem *box = scene.item("box");
    QQuickItem *content = scene.item("content");
    // Unfocused there is no border, and the content starts at the 5 px padding.
    QCOMPARE(box->property("border").value<QObject *>()->property("width").toReal(), 0.0);
    QCOMPARE(content->x(), 5.0);
    tile->forceActiveFocus();
    QCOMPARE(tile->boxBorderWidth(), focusedWidth);
    QCOMPARE(box->property("border").value<QObject *>()->property("width").toReal(), focusedWidth);
    if (focusedWidth > 0)
        QCOMPARE(tile->boxBorderColor(), QColor("#FF6E40"));
    // While the border shows the content moves inside it; the box keeps its size.
    QCOMPARE(content->x(), 5.0 + focusedWidth);
    QCOMPARE(box->width(), 100.0);
}

void TestCustomFocusWidget::looksFollowChangedColours()
{
    // The unfocused colour is bound to root.shade, and focusedColors switches between two separate
    // SetColors objects, so the tile must follow both a changed field and a replaced set.
    Scene scene(R"(
Item {
    id: root
    width: 300; height: 200
    property color shade: "#112233"
    property bool other: false
    SetColors { id: first; color: "#aa0000" }
    SetColors { id: second; color: "#00aa00" }
    CustomFocusWidget {
        objectName: "t"; width: 100; height: 100
        unfocusedColors: SetColors { color: root.shade }
        focusedColors: root.other ? second : first
    }
}
)");
    QVERIFY(scene.ready);
    auto *tile = tileOf(scene.item("t"));
    QCOMPARE(tile->boxColor(), QColor("#112233"));
    scene.root->setProperty("shade", QColor("#334455"));
    QCOMPARE(tile->boxColor(), QColor("#334455"));
    tile->forceActiveFocus();
    QCOMPARE(tile->boxColor(), QColor("#aa0000"));
    scene.root->setProperty("other", true);
    QCOMPARE(tile->boxColor(), QColor("#00aa00"));
}

void TestCustomFocusWidget::hoverRingAndHandCursor()
{
    // The point (70, 70) used below falls inside "t", which spans x 20..120.
    Scene scene(R"(
Item {
    width: 400; height: 200
    CustomFocusWidget { objectName: "t"; x: 20; y: 20; width: 100; height: 100; margin: 4; borderRadius: 8 }
    CustomFocusWidget { objectName: "n"; x: 200; y: 20; width: 100; height: 100 }
}
)");
    QVERIFY(scene.ready);
    auto *tile = tileOf(scene.item("t"));
    QQuickItem *ring = scene.item("hoverRing");
    // The hand cursor is set even before any hover.
    QCOMPARE(tile->cursor().shape(), Qt::PointingHandCursor);
    // Focus goes to "n" first, so the hover below is over an unfocused tile.
    scene.item("n")->forceActiveFocus();

    QTest::mouseMove(&scene.window, QPoint(70, 70));
    QTRY_VERIFY(tile->isHovered());
    QVERIFY(ring->isVisible());
    // The ring is centred on the tile and reaches 1.5 px beyond each side: x -1.5 and width 100 +
    // 2 × 1.5 = 103.
    QCOMPARE(ring->x(), -1.5);
    QCOMPARE(ring->width(), 103.0);
    QCOMPARE(scene.focusedName(), QStringLiteral("n"));  // hovering never moves focus

    tile->forceActiveFocus();
    // Focusing the tile hides the ring although the pointer is still over it.
    QVERIFY(!ring->isVisible());

    // (350, 180) lies outside both tiles, since "n" spans x 200..300 and y 20..120.
    QTest::mouseMove(&scene.window, QPoint(350, 180));
    QTRY_VERIFY(!tile->isHovered());
}

void TestCustomFocusWidget::scaleOnFocus()
{
    // "plain" sets focusScale without scaleOnFocus, so its content must never scale.
    Scene scene(R"(
Item {
    width: 400; height: 200
    CustomFocusWidget { objectName: "t"; width: 100; height: 100; scaleOnFocus: true; focusScale: 1.1; Rectangle { anchors.fill: parent } }
    CustomFocusWidget { objectName: "plain"; x: 200; width: 100; height: 100; focusScale: 1.1 }
}
)");
    QVERIFY(scene.ready);
    // Each tile has its own "content" and "box", so the search is limited to the children of "t".
    QQuickItem *content = scene.item("t")->findChild<QQuickItem *>("content");
    QQuickItem *box = scene.item("t")->findChild<QQuickItem *>("box");
    QCOMPARE(content->scale(), 1.0);
    scene.item("t")->forceActiveFocus();
    // Only the content grows; the box keeps its 100 px width.
    QCOMPARE(content->scale(), 1.1);
    QCOMPARE(box->width(), 100.0);
    scene.item("plain")->forceActiveFocus();
    // Scale goes back to 1.0 once focus leaves.
    QCOMPARE(content->scale(), 1.0);
    QCOMPARE(scene.item("plain")->findChild<QQuickItem *>("content")->scale(), 1.0);
}

void TestCustomFocusWidget::focusedChildReplacesChild()
{
    // The plain child shows while unfocused, and focusedChild takes its place while focused.
    Scene scene(R"(
Item {
    width: 400; height: 200
    CustomFocusWidget {
        objectName: "t"; width: 100; height: 100
        Text { objectName: "plain"; text: "a" }
        focusedChild: Text { objectName: "alt"; text: "b" }
    }
}
)");
    QVERIFY(scene.ready);
    QVERIFY(scene.item("plain")->isVisible());
    QVERIFY(!scene.item("alt")->isVisible());
    scene.item("t")->forceActiveFocus();
    QVERIFY(!scene.item("plain")->isVisible());
    QVERIFY(scene.item("alt")->isVisible());
}

void TestCustomFocusWidget::focusChangeIsReported()
{
    Scene scene(R"(
Item {
    id: root
    width: 400; height: 200
    property var changes: []
    CustomFocusWidget { objectName: "t"; width: 100; height: 100; onFocusChange: (hasFocus) => root.changes.push(hasFocus) }
    CustomFocusWidget { objectName: "n"; x: 200; width: 100; height: 100 }
}
)");
    QVERIFY(scene.ready);
    scene.item("t")->forceActiveFocus();
    QVERIFY(tileOf(scene.item("t"))->isFocused());
    scene.item("n")->forceActiveFocus();
    QVERIFY(!tileOf(scene.item("t"))->isFocused());
    // Exactly one report per change, in order: true when focus arrives, then false when it leaves.
    QCOMPARE(scene.root->property("changes").toList(), (QVariantList{true, false}));
}

void TestCustomFocusWidget::firstHandleKeptForLife()
{
    // Both handles are declared outside the scene's block so they outlive the tile; they reach QML
    // as the context properties "first" and "second".
    FocusHandle first;
    FocusHandle second;
    {
        Scene scene(R"(
Item {
    width: 400; height: 200
    property bool useFirst: true
    CustomFocusWidget { objectName: "t"; width: 100; height: 100; focusNode: parent.useFirst ? first : second }
    CustomFocusWidget { objectName: "n"; x: 200; width: 100; height: 100 }
}
)",
                    QSize(400, 200), {{"first", QVariant::fromValue(&first)}, {"second", QVariant::fromValue(&second)}});
        QVERIFY(scene.ready);
        auto *tile = tileOf(scene.item("t"));
        // The tile adopts the handle it was given when created.
        QCOMPARE(tile->focusHandle(), &first);
        scene.root->setProperty("useFirst", false);
        QCOMPARE(tile->focusNode(), &second);
        // Rebinding focusNode changes the property, but the tile keeps the first handle and never
        // attaches the second.
        QCOMPARE(tile->focusHandle(), &first);
        QVERIFY(!second.isAttached());
        // The kept handle still moves focus to the tile, even though focusNode now names the other
        // handle.
        QVERIFY(first.requestFocus());
        QCOMPARE(scene.focusedName(), QStringLiteral("t"));
        QVERIFY(first.hasFocus());
    }
    // The screen's handle outlives the tile, detached but usable.
    QVERIFY(!first.isAttached());
    QVERIFY(!first.isDisposed());
}

void TestCustomFocusWidget::handleDeclaredInQml()
{
    // Pressing Right on "a" fires onRightKey, and keyTable shows an arrow with a callback does not
    // move focus by itself, so reaching "b" at x 300 proves that the handle declared in QML moved
    // it.
    Scene scene(R"(
Item {
    width: 400; height: 200
    FocusHandle { id: second }
    CustomFocusWidget { objectName: "a"; width: 100; height: 100; onRightKey: second.requestFocus() }
    CustomFocusWidget { objectName: "b"; x: 300; width: 100; height: 100; focusNode: second }
}
)");
    QVERIFY(scene.ready);
    scene.item("a")->forceActiveFocus();
    scene.press(Qt::Key_Right);
    QCOMPARE(scene.focusedName(), QStringLiteral("b"));
}

void TestCustomFocusWidget::autofocus_data()
{
    // The tile "a" starts hidden with autofocus on. When it becomes visible it takes focus only if
    // nothing has focus yet; if "n" already holds focus, focus stays there.
    QTest::addColumn<bool>("otherFocused");
    QTest::addColumn<QString>("focusAfter");
    QTest::newRow("nothing focused yet") << false << "a";
    QTest::newRow("another tile focused") << true << "n";
}

void TestCustomFocusWidget::autofocus()
{
    QFETCH(bool, otherFocused);
    QFETCH(QString, focusAfter);
    Scene scene(R"(
Item {
    width: 400; height: 200
    CustomFocusWidget { objectName: "n"; width: 100; height: 100 }
    CustomFocusWidget { objectName: "a"; x: 200; width: 100; height: 100; autofocus: true; visible: false }
}
)");
    QVERIFY(scene.ready);
    if (otherFocused)
        scene.item("n")->forceActiveFocus();
    scene.item("a")->setVisible(true);
    QCOMPARE(scene.focusedName(), focusAfter);
}

void TestCustomFocusWidget::defaultTextStyle_data()
{
    // Each row gives a locale and the font family expected for it.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("family");
    QTest::newRow("ug") << "ug" << "UKIJEkran";
    QTest::newRow("zh") << "zh" << "Microsoft";
}

void TestCustomFocusWidget::defaultTextStyle()
{
    QFETCH(QString, locale);
    QFETCH(QString, family);
    // The earlier locale is saved and put back at the end, so later tests see it again.
    const QString before = Translator::instance()->locale();
    Translator::instance()->setLocale(locale);
    Scene scene(R"(
import QtQuick.Templates as T
Item {
    width: 400; height: 200
    CustomFocusWidget { objectName: "t"; width: 100; height: 100; T.Label { objectName: "label"; text: "x" } }
}
)");
    QVERIFY(scene.ready);
    auto *tile = tileOf(scene.item("t"));
    QCOMPARE(tile->fontFamily(), family);
    // A label inside the tile takes the tile's family without setting a font itself.
    QCOMPARE(scene.item("label")->property("font").value<QFont>().family(), family);
    QVERIFY(tile->lineHeight() > 0);
    Translator::instance()->setLocale(before);
}

// Creates the application object and runs every private slot. The moc include below is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestCustomFocusWidget)
#include "tst_customfocuswidget.moc"
