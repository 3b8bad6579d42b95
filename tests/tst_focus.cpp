// Remote-key mapping, directional focus movement on real QML scenes, and the reveal of a
// focused tile in its scroll areas.
#include "FocusScene.h"
#include "FocusWalk.h"
#include "QuickItems.h"
#include "components/CustomFocusWidget.h"
#include "platform/FocusHandle.h"
#include "platform/FocusSystem.h"
#include "platform/ScrollReveal.h"

#include <QKeyEvent>
#include <QtTest>

#include <algorithm>
#include <functional>

using focusscene::Scene;

namespace {

// A grid of `count` posters "p0".. in a GridView, 7 to a row, cells 100 x 150.
QByteArray posterGridScene(const char *direction, int count = 21)
{
    // The direction argument is spliced into the QML as raw text, so callers pass a QML expression
    // such as "Qt.LeftToRight". Cells 100 wide in a 700-wide view give 7 columns, so poster i sits
    // in row i / 7 and column i % 7 (mirrored for RightToLeft). For example, p10 is in row 1,
    // column 3. Delegates of 90 x 140 leave 10 px gaps between cells.
    return QByteArray(R"(
Item {
    width: 800; height: 600
    GridView {
        objectName: "grid"
        width: 700; height: 600
        cellWidth: 100; cellHeight: 150
        layoutDirection: )") + direction + R"(
        model: )" + QByteArray::number(count) + R"(
        delegate: CustomFocusWidget { objectName: "p" + index; width: 90; height: 140 }
    }
}
)";
}

// Reads the scroll offset of the named Flickable or view; the name must exist in the scene.
qreal contentY(Scene &scene, const char *name) { return scene.item(name)->property("contentY").toReal(); }

// Waits until every reveal the focus set off has run to its end.
bool waitRevealsOver(Scene &scene) { return focuswalk::waitAtRest(scene.window.contentItem()); }

// Waits for a frame drawn from now on and the calls it set off: what the focus system does
// after a change of focus is done by then.
bool oneFrameLater(Scene &scene)
{
    // The spy is made before update() so that a frame swapped soon afterwards is still counted;
    // the wait gives up after 30 s and then returns false.
    QSignalSpy frames(&scene.window, &QQuickWindow::frameSwapped);
    scene.window.update();
    if (!QTest::qWaitFor([&] { return frames.count() >= 1; }, 30000))
        return false;
    // Delivers the events posted while that frame was drawn, so queued focus work has run by the
    // time this returns.
    QCoreApplication::sendPostedEvents();
    return true;
}

}  // namespace

// Each test builds a Scene from QML text, sets a starting focus, presses keys and checks which
// object name holds the focus; init and cleanup frame every test with a warnings log that must
// stay empty.
class TestFocus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void remoteKeys_data();
    void remoteKeys();
    void keyPhases();
    void keyMapperComesFirst();

    void posterGrid_data();
    void posterGrid();
    void buttonsAboveGrid_data();
    void buttonsAboveGrid();
    void listInScrollArea();
    void rowsOfHorizontalLists();
    void sidewaysStaysInItsRow_data();
    void sidewaysStaysInItsRow();
    void listViewLeavesArrowsToFocus();
    void firstArrowWithNothingFocused_data();
    void firstArrowWithNothingFocused();
    void scopeKeepsFocusInside();
    void arrowNeverClimbsToAnEnclosingItem();
    void dialogLayerHoldsTheFocus_data();
    void dialogLayerHoldsTheFocus();
    void focusRequestBeneathWaits_data();
    void focusRequestBeneathWaits();
    void layerOverLayer();
    void pageOpenedAsADialogCloses();
    void focusableMarker();

    void revealAtSixTenths();
    void startToleranceRule_data();
    void startToleranceRule();
    void noScrollAreaNoChange();
    void laterFocusWins();
    void revealRow_data();
    void revealRow();
    void returnToNearestWhenGone();
    void upAndDownToTheNearestRow();
    void comingBackRevealsTheItem();
    void comingBackStaysInTheRegion();
    void regionsAndTheirBeams_data();
    void regionsAndTheirBeams();
    void leavingTheBarTakesTheBeam();
    void revealInNestedAreas();
};

// One-time setup of the scene helpers, before any Scene is built.
void TestFocus::initTestCase() { focusscene::setUpOnce(); }

void TestFocus::init() { focusscene::warnings().clear(); }

void TestFocus::cleanup()
{
    // Any QML or focus warning gathered during the test fails it, and all the warnings are listed
    // one per line.
    QVERIFY2(focusscene::warnings().isEmpty(), qPrintable(focusscene::warnings().join(QLatin1Char('\n'))));
}

// Several Qt keys can map to one remote key: Return and keypad Enter both give Enter; Escape,
// Backspace and Back all give Back. Keys outside the remote's set, such as Space or A, map to
// None.
void TestFocus::remoteKeys_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<RemoteKey>("remote");
    const QList<std::tuple<const char *, int, RemoteKey>> table = {
        {"Left", Qt::Key_Left, RemoteKey::Left},
        {"Up", Qt::Key_Up, RemoteKey::Up},
        {"Right", Qt::Key_Right, RemoteKey::Right},
        {"Down", Qt::Key_Down, RemoteKey::Down},
        {"Select", Qt::Key_Select, RemoteKey::Select},
        {"Return", Qt::Key_Return, RemoteKey::Enter},
        {"keypad Enter", Qt::Key_Enter, RemoteKey::Enter},
        {"game pad A", FocusSystem::GamepadButtonAKey, RemoteKey::GameA},
        {"Escape", Qt::Key_Escape, RemoteKey::Back},
        {"Backspace", Qt::Key_Backspace, RemoteKey::Back},
        {"Back", Qt::Key_Back, RemoteKey::Back},
        {"MediaPlay", Qt::Key_MediaPlay, RemoteKey::Play},
        {"Play", Qt::Key_Play, RemoteKey::Play},
        {"MediaPause", Qt::Key_MediaPause, RemoteKey::Pause},
        {"MediaTogglePlayPause", Qt::Key_MediaTogglePlayPause, RemoteKey::PlayPause},
        {"MediaStop", Qt::Key_MediaStop, RemoteKey::Stop},
        {"AudioForward", Qt::Key_AudioForward, RemoteKey::FastForward},
        {"AudioRewind", Qt::Key_AudioRewind, RemoteKey::Rewind},
        {"MediaNext", Qt::Key_MediaNext, RemoteKey::Next},
        {"MediaPrevious", Qt::Key_MediaPrevious, RemoteKey::Previous},
        {"VolumeUp", Qt::Key_VolumeUp, RemoteKey::VolumeUp},
        {"VolumeDown", Qt::Key_VolumeDown, RemoteKey::VolumeDown},
        {"VolumeMute", Qt::Key_VolumeMute, RemoteKey::Mute},
        {"Menu", Qt::Key_Menu, RemoteKey::Menu},
        {"Info", Qt::Key_Info, RemoteKey::Info},
        {"ChannelUp", Qt::Key_ChannelUp, RemoteKey::ChannelUp},
        {"ChannelDown", Qt::Key_ChannelDown, RemoteKey::ChannelDown},
        {"0", Qt::Key_0, RemoteKey::Digit0},
        {"7", Qt::Key_7, RemoteKey::Digit7},
        {"9", Qt::Key_9, RemoteKey::Digit9},
        {"Space", Qt::Key_Space, RemoteKey::None},
        {"A", Qt::Key_A, RemoteKey::None},
    };
    // Each tuple gives the row's name, its Qt key and the expected remote key.
    for (const auto &[name, key, remote] : table)
        QTest::newRow(name) << key << remote;
}

void TestFocus::remoteKeys()
{
    QFETCH(int, qtKey);
    QFETCH(RemoteKey, remote);
    QCOMPARE(FocusSystem::remoteKey(qtKey), remote);
}

// A press gives Down, an auto-repeated press gives Repeat, and a plain release gives Up. A release
// flagged as auto-repeat gives an empty result, so a held key yields one Down, some Repeats and
// one Up.
void TestFocus::keyPhases()
{
    const QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    const QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
    const QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QCOMPARE(FocusSystem::translate(&down)->phase, KeyPhase::Down);
    QCOMPARE(FocusSystem::translate(&repeat)->phase, KeyPhase::Repeat);
    QVERIFY(!FocusSystem::translate(&repeatRelease));
    QCOMPARE(FocusSystem::translate(&up)->phase, KeyPhase::Up);
    // The release keeps the key's mapping as well as its phase.
    QCOMPARE(FocusSystem::translate(&up)->key, RemoteKey::Down);
}

// An installed mapper is asked before the built-in table. Only the mapper turns the unknown key
// with native code 96 into GameA, while the arrow, for which the mapper answers None, still maps
// through the table.
void TestFocus::keyMapperComesFirst()
{
    // A game-pad bridge that reports button A by its native code.
    FocusSystem::setKeyMapper([](const QKeyEvent &e) {
        return e.nativeVirtualKey() == 96 ? RemoteKey::GameA : RemoteKey::None;
    });
    // The trailing arguments are native scan code 0, native virtual key 96 and native modifiers 0;
    // this is the only place the mapper sees the value.
    const QKeyEvent button(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, 0, 96, 0);
    const QKeyEvent arrow(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QCOMPARE(FocusSystem::remoteKey(button), RemoteKey::GameA);
    QCOMPARE(FocusSystem::remoteKey(arrow), RemoteKey::Left);
    // An empty function removes the mapper, and the same event then maps to None.
    FocusSystem::setKeyMapper({});
    QCOMPARE(FocusSystem::remoteKey(button), RemoteKey::None);
}

// Traced with 7 columns: Down adds 7 (p3 goes to p10, p13 goes to p20), and Up subtracts 7 (p8
// goes to p1). There is no wrapping, so Left from column 0 and Right from column 6 keep the focus
// where it is, and Up from row 0 does too.
void TestFocus::posterGrid_data()
{
    QTest::addColumn<QByteArray>("direction");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");

    // Left to right: p0 is the top-left poster.
    QTest::newRow("ltr right") << QByteArray("Qt.LeftToRight") << "p0" << int(Qt::Key_Right) << "p1";
    QTest::newRow("ltr left") << QByteArray("Qt.LeftToRight") << "p1" << int(Qt::Key_Left) << "p0";
    QTest::newRow("ltr left at the edge") << QByteArray("Qt.LeftToRight") << "p0" << int(Qt::Key_Left) << "p0";
    QTest::newRow("ltr right at the edge") << QByteArray("Qt.LeftToRight") << "p6" << int(Qt::Key_Right) << "p6";
    QTest::newRow("ltr down") << QByteArray("Qt.LeftToRight") << "p3" << int(Qt::Key_Down) << "p10";
    QTest::newRow("ltr up") << QByteArray("Qt.LeftToRight") << "p8" << int(Qt::Key_Up) << "p1";
    QTest::newRow("ltr up at the top") << QByteArray("Qt.LeftToRight") << "p2" << int(Qt::Key_Up) << "p2";
    QTest::newRow("ltr down into a short row") << QByteArray("Qt.LeftToRight") << "p13" << int(Qt::Key_Down) << "p20";
    // Right to left: p0 is the top-right poster; the keys still mean screen directions.
    QTest::newRow("rtl left") << QByteArray("Qt.RightToLeft") << "p0" << int(Qt::Key_Left) << "p1";
    QTest::newRow("rtl right") << QByteArray("Qt.RightToLeft") << "p1" << int(Qt::Key_Right) << "p0";
    QTest::newRow("rtl right at the edge") << QByteArray("Qt.RightToLeft") << "p0" << int(Qt::Key_Right) << "p0";
    QTest::newRow("rtl left at the edge") << QByteArray("Qt.RightToLeft") << "p6" << int(Qt::Key_Left) << "p6";
    QTest::newRow("rtl down") << QByteArray("Qt.RightToLeft") << "p2" << int(Qt::Key_Down) << "p9";
    QTest::newRow("rtl up") << QByteArray("Qt.RightToLeft") << "p12" << int(Qt::Key_Up) << "p5";
}

// Every row builds a fresh scene, so no focus or scroll state carries over from the row before.
void TestFocus::posterGrid()
{
    QFETCH(QByteArray, direction);
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    Scene scene(posterGridScene(direction.constData()));
    QVERIFY(scene.ready);
    scene.item(from)->forceActiveFocus();
    scene.press(key);
    QCOMPARE(scene.focusedName(), to);
}

// The buttons stand at x 0, 200 and 400, each 100 wide, and poster i of the first row starts at x
// 100 * i. So b1 lies over p2 (x 200 to 290) and b2 over p4. Going up, p3 (x 300 to 390) touches
// b1's right edge and is 10 px from b2, so it picks b1. p6 picks b2, the closest button. p9 is in
// row 1, column 2, so Up goes to p2 in the grid and not to a button.
void TestFocus::buttonsAboveGrid_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    QTest::newRow("first button down") << "b0" << int(Qt::Key_Down) << "p0";
    QTest::newRow("middle button down") << "b1" << int(Qt::Key_Down) << "p2";
    QTest::newRow("last button down") << "b2" << int(Qt::Key_Down) << "p4";
    QTest::newRow("poster under a button up") << "p2" << int(Qt::Key_Up) << "b1";
    QTest::newRow("poster between buttons up") << "p3" << int(Qt::Key_Up) << "b1";
    QTest::newRow("poster right of the buttons up") << "p6" << int(Qt::Key_Up) << "b2";
    QTest::newRow("second row up stays in the grid") << "p9" << int(Qt::Key_Up) << "p2";
    QTest::newRow("along the buttons") << "b1" << int(Qt::Key_Right) << "b2";
}

void TestFocus::buttonsAboveGrid()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    Scene scene(R"(
Item {
    width: 800; height: 600
    Row {
        spacing: 100
        Repeater { model: 3; CustomFocusWidget { objectName: "b" + index; width: 100; height: 50 } }
    }
    GridView {
        y: 80; width: 700; height: 500
        cellWidth: 100; cellHeight: 150
        model: 21
        delegate: CustomFocusWidget { objectName: "p" + index; width: 90; height: 140 }
    }
}
)");
    QVERIFY(scene.ready);
    scene.item(from)->forceActiveFocus();
    scene.press(key);
    QCOMPARE(scene.focusedName(), to);
}

// The tiles repeat every 100 px (90 high with 10 spacing), so t6 spans y 600 to 690, below the
// 400-high viewport; stepping down to it must scroll the area. Right from t5 then leaves the
// Flickable for "side" at x 300.
void TestFocus::listInScrollArea()
{
    Scene scene(R"(
Item {
    width: 400; height: 400
    CustomFocusWidget { objectName: "side"; x: 300; y: 0; width: 100; height: 100 }
    Flickable {
        objectName: "area"
        width: 200; height: 400
        contentHeight: column.height
        Column {
            id: column
            spacing: 10
            Repeater { model: 20; CustomFocusWidget { objectName: "t" + index; width: 200; height: 90 } }
        }
    }
}
)");
    QVERIFY(scene.ready);
    scene.item("t0")->forceActiveFocus();
    for (int i = 1; i <= 6; ++i) {
        scene.press(Qt::Key_Down);
        QCOMPARE(scene.focusedName(), QStringLiteral("t%1").arg(i));
    }
    // The tile that was below the viewport is now inside it.
    QQuickItem *area = scene.item("area");
    // Maps t6's own rect into the area's coordinates, so the check measures what is shown rather
    // than the content position.
    const QRectF shown = scene.item("t6")->mapRectToItem(area, QRectF(0, 0, 200, 90));
    QVERIFY(shown.top() >= 0 && shown.bottom() <= area->height());
    scene.press(Qt::Key_Up);
    QCOMPARE(scene.focusedName(), QStringLiteral("t5"));
    scene.press(Qt::Key_Right);
    QCOMPARE(scene.focusedName(), QStringLiteral("side"));
}

// Four horizontal lists 150 high, 20 apart, stand at y 0, 170, 340 and 510 in a 400-high page.
// Tiles repeat every 110 px, so r0c6 starts at x 660, beyond the 500-wide row, and reaching it
// scrolls row0. Row 3 lies below the page's viewport, so reaching it scrolls the page.
void TestFocus::rowsOfHorizontalLists()
{
    Scene scene(R"(
Item {
    width: 500; height: 400
    Flickable {
        objectName: "page"
        anchors.fill: parent
        contentHeight: rows.height
        Column {
            id: rows
            spacing: 20
            Repeater {
                model: 4
                ListView {
                    id: row
                    property int rowIndex: index
                    objectName: "row" + index
                    width: 500; height: 150
                    orientation: ListView.Horizontal
                    spacing: 10
                    model: 12
                    delegate: CustomFocusWidget { objectName: "r" + row.rowIndex + "c" + index; width: 100; height: 150 }
                }
            }
        }
    }
}
)");
    QVERIFY(scene.ready);
    scene.item("r0c0")->forceActiveFocus();
    for (int i = 1; i <= 6; ++i) {
        scene.press(Qt::Key_Right);
        QCOMPARE(scene.focusedName(), QStringLiteral("r0c%1").arg(i));
    }
    QVERIFY(scene.item("row0")->property("contentX").toReal() > 0);
    // Down goes to the poster below on the screen, whatever the lower row's scroll position.
    scene.press(Qt::Key_Down);
    // Both rects are taken after the press, so any page scroll the press caused moves them both
    // alike.
    const QRectF from = scene.item("r0c6")->mapRectToScene(QRectF(0, 0, 100, 150));
    const QString below = scene.focusedName();
    QVERIFY2(below.startsWith(QLatin1String("r1c")), qPrintable(below));
    const QRectF to = scene.item(below)->mapRectToScene(QRectF(0, 0, 100, 150));
    // The horizontal spans overlap on screen, which is what "below" means here whatever row1's own
    // contentX is.
    QVERIFY(to.left() < from.right() && to.right() > from.left());
    scene.press(Qt::Key_Down);
    scene.press(Qt::Key_Down);
    QVERIFY(scene.focusedName().startsWith(QLatin1String("r3c")));
    QVERIFY(contentY(scene, "page") > 0);
}

// Filter chips: rows of different lengths in a list going down, laid out from the reading
// side. Left and Right at a row's end stay there, though the longer row below has chips further
// out that way.
void TestFocus::sidewaysStaysInItsRow_data()
{
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("left to right") << false;
    QTest::newRow("right to left") << true;
}

// Row 0 holds 2 chips 100 wide and row 1 holds 4 chips 120 wide. childrenInherit carries the
// mirroring into the nested lists, so the key toward a row's end depends on reading direction.
// From the last chip of either row, the key toward the end keeps the focus there, though row 1
// reaches further that way.
void TestFocus::sidewaysStaysInItsRow()
{
    QFETCH(bool, rightToLeft);
    Scene scene(QByteArray(R"(
Item {
    width: 700; height: 400
    LayoutMirroring.enabled: )") + (rightToLeft ? "true" : "false") + R"(
    LayoutMirroring.childrenInherit: true
    GridView {
        objectName: "grid"
        width: 560; height: 400
        model: 0
        header: Column {
            spacing: 10
            Repeater {
                model: [2, 4]
                ListView {
                    id: row
                    property int rowIndex: index
                    objectName: "row" + index
                    width: 560; height: 50
                    orientation: ListView.Horizontal
                    spacing: 10
                    model: modelData
                    delegate: CustomFocusWidget { objectName: "r" + row.rowIndex + "c" + index; width: 100 + 20 * row.rowIndex; height: 50 }
                }
            }
        }
    }
}
)");
    QVERIFY(scene.ready);
    // These map reading direction to screen keys: the end of a row is to the left when the layout
    // is mirrored.
    const int towardsEnd = rightToLeft ? Qt::Key_Left : Qt::Key_Right;
    const int towardsStart = rightToLeft ? Qt::Key_Right : Qt::Key_Left;
    scene.item("r0c0")->forceActiveFocus();
    scene.press(towardsEnd);
    QCOMPARE(scene.focusedName(), QStringLiteral("r0c1"));
    scene.press(towardsEnd);
    QCOMPARE(scene.focusedName(), QStringLiteral("r0c1"));
    scene.press(towardsStart);
    scene.press(towardsStart);
    QCOMPARE(scene.focusedName(), QStringLiteral("r0c0"));
    scene.item("r1c3")->forceActiveFocus();
    scene.press(towardsEnd);
    QCOMPARE(scene.focusedName(), QStringLiteral("r1c3"));
    scene.press(Qt::Key_Up);
    QVERIFY2(scene.focusedName().startsWith(QLatin1String("r0c")), qPrintable(scene.focusedName()));
}

// The focus system moves the focus t0 to t1 to t2, while currentIndex staying 0 shows that the
// ListView's own key handling did not act on the arrows.
void TestFocus::listViewLeavesArrowsToFocus()
{
    Scene scene(R"(
Item {
    width: 400; height: 400
    ListView {
        objectName: "list"
        width: 200; height: 400
        model: 10
        delegate: CustomFocusWidget { objectName: "t" + index; width: 200; height: 90 }
    }
}
)");
    QVERIFY(scene.ready);
    scene.item("t0")->forceActiveFocus();
    scene.press(Qt::Key_Down);
    scene.press(Qt::Key_Down);
    QCOMPARE(scene.focusedName(), QStringLiteral("t2"));
    QCOMPARE(scene.item("list")->property("currentIndex").toInt(), 0);
}

// With nothing focused, the first arrow picks a starting poster by direction. Down and Right start
// at the reading start of the top row: p0, or p6 when the application is right to left, even
// though the grid itself stays left to right. Up starts at p14, column 0 of the bottom row (14 = 2
// * 7). Left starts at p6, the top row's right end.
void TestFocus::firstArrowWithNothingFocused_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<QString>("to");
    QTest::newRow("down, ltr") << int(Qt::Key_Down) << false << "p0";
    QTest::newRow("down, rtl") << int(Qt::Key_Down) << true << "p6";
    QTest::newRow("up") << int(Qt::Key_Up) << false << "p14";
    QTest::newRow("right") << int(Qt::Key_Right) << false << "p0";
    QTest::newRow("left") << int(Qt::Key_Left) << false << "p6";
}

void TestFocus::firstArrowWithNothingFocused()
{
    QFETCH(int, key);
    QFETCH(bool, rightToLeft);
    QFETCH(QString, to);
    // Only the application's direction changes here, and the QML grid keeps Qt.LeftToRight.
    QGuiApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    Scene scene(posterGridScene("Qt.LeftToRight"));
    QVERIFY(scene.ready);
    scene.press(key);
    // The direction is restored before the compare, so a failing row does not leave right to left
    // set for later tests.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    QCOMPARE(scene.focusedName(), to);
}

// FocusSystem.scope holds the focus inside: Right from b stays on b though "outside" lies to its
// right. The scope still lets the focus in, though: Left from "outside" enters at b, the nearer of
// a and b.
void TestFocus::scopeKeepsFocusInside()
{
    Scene scene(R"(
Item {
    width: 600; height: 200
    Item {
        width: 300; height: 200
        FocusSystem.scope: true
        CustomFocusWidget { objectName: "a"; width: 100; height: 100 }
        CustomFocusWidget { objectName: "b"; x: 150; width: 100; height: 100 }
    }
    CustomFocusWidget { objectName: "outside"; x: 400; width: 100; height: 100 }
}
)");
    QVERIFY(scene.ready);
    scene.item("a")->forceActiveFocus();
    scene.press(Qt::Key_Right);
    QCOMPARE(scene.focusedName(), QStringLiteral("b"));
    scene.press(Qt::Key_Right);
    QCOMPARE(scene.focusedName(), QStringLiteral("b"));
    scene.item("outside")->forceActiveFocus();
    scene.press(Qt::Key_Left);
    QCOMPARE(scene.focusedName(), QStringLiteral("b"));
}

// A player page takes the focus itself to hear its keys, and its control bar's buttons lie
// inside it: Right from the last button stays on the bar instead of handing the focus to the
// page that encloses it (the next OK would then reach no button).
void TestFocus::arrowNeverClimbsToAnEnclosingItem()
{
    // The focusable page encloses the buttons; neither Right nor Up from the last button may move
    // the focus out to it.
    Scene scene(R"(
Item {
    width: 800; height: 600
    Item {
        objectName: "page"
        anchors.fill: parent
        FocusSystem.focusable: true
        Row {
            y: 500
            CustomFocusWidget { objectName: "first"; width: 100; height: 50 }
            CustomFocusWidget { objectName: "last"; width: 100; height: 50 }
        }
    }
}
)");
    QVERIFY(scene.ready);
    scene.item("first")->forceActiveFocus();
    scene.press(Qt::Key_Right);
    QCOMPARE(scene.focusedName(), QStringLiteral("last"));
    scene.press(Qt::Key_Right);
    QCOMPARE(scene.focusedName(), QStringLiteral("last"));
    scene.press(Qt::Key_Up);
    QCOMPARE(scene.focusedName(), QStringLiteral("last"));
}

// A page of tiles with a dialog over its middle (shown by the test). Every tile's activation
// is written to `log`.
QByteArray layerScene(const QByteArray &dialogContent)
{
    // Tile i stands at x = 20 + (i % 3) * 270 and y = 20 + floor(i / 3) * 200. For example, tile4
    // spans x 290 to 510 and y 220 to 370, entirely under the dialog at x 200 to 600 and y 150 to
    // 450. The dialog content is spliced in as the dialog item's children, and each tile's OK
    // appends its objectName to the root's log.
    return R"(
Item {
    width: 800; height: 600
    property var log: []
    Item {
        objectName: "page"
        anchors.fill: parent
        Repeater {
            model: 9
            CustomFocusWidget {
                required property int index
                objectName: "tile" + index
                x: 20 + (index % 3) * 270; y: 20 + Math.floor(index / 3) * 200
                width: 220; height: 150
                onSelect: log = log.concat([objectName])
            }
        }
    }
    Item {
        objectName: "dialog"
        x: 200; y: 150; width: 400; height: 300
        visible: false
)" + dialogContent + R"(
    }
}
)";
}

// "no" carries autofocus, so it takes the focus when the dialog opens, though "yes" comes first;
// each button logs its own name.
const char *twoButtons = R"(
        CustomFocusWidget { objectName: "yes"; x: 40; y: 120; width: 120; height: 60; onSelect: log = log.concat(["yes"]) }
        CustomFocusWidget { objectName: "no"; x: 240; y: 120; width: 120; height: 60; autofocus: true
                            onSelect: log = log.concat(["no"]) }
)";

// The expected entry follows a fallback: an autofocus item first, else the first focusable
// ("first", above "second"), else the dialog item itself when it holds nothing focusable.
void TestFocus::dialogLayerHoldsTheFocus_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("entered");
    QTest::newRow("autofocus tile") << QByteArray(twoButtons) << "no";
    QTest::newRow("first focusable") << QByteArray(R"(
        CustomFocusWidget { objectName: "first"; x: 40; y: 40; width: 120; height: 60 }
        CustomFocusWidget { objectName: "second"; x: 240; y: 200; width: 120; height: 60 }
)") << "first";
    QTest::newRow("nothing focusable") << QByteArray(R"(Text { text: "busy" })") << "dialog";
}

// The dialog takes the focus when it opens; no arrow leaves it and no key reaches a tile
// beneath it; when it closes the focus is back on the tile that had it.
void TestFocus::dialogLayerHoldsTheFocus()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, entered);
    Scene scene(layerScene(content));
    QVERIFY(scene.ready);
    QQuickItem *page = scene.item("page");
    QQuickItem *dialog = scene.item("dialog");
    FocusSystem::install(&scene.window);
    // The page layer has no item to return to; tile4 is focused after it opens, and it is what the
    // dialog records as its return place.
    FocusSystem::openLayer(page, FocusSystem::Entry::Page, nullptr);
    scene.item("tile4")->forceActiveFocus();

    QQuickItem *before = scene.window.activeFocusItem();
    dialog->setVisible(true);
    FocusSystem::openLayer(dialog, FocusSystem::Entry::Dialog, before);
    QCOMPARE(FocusSystem::topLayer(&scene.window), dialog);
    QCOMPARE(scene.focusedName(), entered);

    // The names allowed to hold the focus, or to appear in the log, while the dialog is open.
    const QStringList inside = entered == QLatin1String("dialog") ? QStringList{"dialog"}
        : entered == QLatin1String("no") ? QStringList{"yes", "no"} : QStringList{"first", "second"};
    // A mixed walk of arrows that tries every direction from each reachable item; after each press
    // the focus must still be inside the dialog.
    for (int key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Left, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right, Qt::Key_Up,
                    Qt::Key_Down, Qt::Key_Down, Qt::Key_Left}) {
        scene.press(key);
        QVERIFY2(inside.contains(scene.focusedName()), qPrintable(scene.focusedName()));
    }
    // Each key that activates an item; any activation logged from a tile beneath would fail the
    // check below.
    for (int key : {int(Qt::Key_Select), int(Qt::Key_Return), int(Qt::Key_Enter), int(FocusSystem::GamepadButtonAKey)}) {
        scene.press(key);
    }
    const QStringList log = scene.root->property("log").toStringList();
    for (const QString &name : log)
        QVERIFY2(inside.contains(name), qPrintable(log.join(u',')));

    dialog->setVisible(false);
    // Closing the top layer reports true, makes the page the top again, and returns the focus to
    // the item recorded when the dialog opened.
    QVERIFY(FocusSystem::closeLayer(&scene.window, dialog));
    QCOMPARE(FocusSystem::topLayer(&scene.window), page);
    QCOMPARE(scene.focusedName(), QStringLiteral("tile4"));
    QVERIFY(focusscene::warnings().isEmpty());
}

void TestFocus::focusRequestBeneathWaits_data()
{
    QTest::addColumn<bool>("throughHandle");
    QTest::newRow("focus handle") << true;
    QTest::newRow("forced by a view") << false;
}

// A screen beneath an open dialog asks for the focus: the dialog keeps it, and the focus goes
// to what the screen asked for once the dialog closes.
void TestFocus::focusRequestBeneathWaits()
{
    QFETCH(bool, throughHandle);
    Scene scene(layerScene(twoButtons));
    QVERIFY(scene.ready);
    QQuickItem *page = scene.item("page");
    QQuickItem *dialog = scene.item("dialog");
    FocusSystem::openLayer(page, FocusSystem::Entry::Page, nullptr);
    scene.item("tile0")->forceActiveFocus();
    dialog->setVisible(true);
    FocusSystem::openLayer(dialog, FocusSystem::Entry::Dialog, scene.window.activeFocusItem());
    QCOMPARE(scene.focusedName(), QStringLiteral("no"));

    FocusHandle handle;
    handle.attach(scene.item("tile8"));
    if (throughHandle) {
        QVERIFY(handle.requestFocus());
    } else {
        scene.item("tile8")->forceActiveFocus();
        // OK before the focus is turned back only brings it back.
        scene.press(Qt::Key_Select);
    }
    QCOMPARE(scene.focusedName(), QStringLiteral("no"));
    scene.press(Qt::Key_Left);
    QCOMPARE(scene.focusedName(), QStringLiteral("yes"));
    // These waits give a deferred focus change its chance to show before the focus is checked
    // again.
    QVERIFY(oneFrameLater(scene));
    QVERIFY(waitRevealsOver(scene));
    QCOMPARE(scene.focusedName(), QStringLiteral("yes"));
    // Neither OK press nor the focus moves activated any tile or button.
    QCOMPARE(scene.root->property("log").toStringList(), QStringList());

    dialog->setVisible(false);
    FocusSystem::closeLayer(&scene.window, dialog);
    QCOMPARE(scene.focusedName(), QStringLiteral("tile8"));
}

// A dialog over a dialog: the upper one holds the focus; closing it gives the focus back to
// the lower one's button, closing that one to the page. A dialog closed beneath another hands
// its return place to it.
void TestFocus::layerOverLayer()
{
    // "lower" has no autofocus, so it enters at l1, while "upper" enters at its autofocus u1. In
    // order, closing upper returns to l2, where the focus stood when upper opened, and closing
    // lower returns to tile.
    Scene scene(R"(
Item {
    width: 800; height: 600
    Item {
        objectName: "page"; anchors.fill: parent
        CustomFocusWidget { objectName: "tile"; width: 100; height: 100 }
        CustomFocusWidget { objectName: "other"; x: 600; y: 400; width: 100; height: 100 }
    }
    Item {
        objectName: "lower"; x: 100; y: 100; width: 600; height: 400
        CustomFocusWidget { objectName: "l1"; x: 20; y: 20; width: 100; height: 60 }
        CustomFocusWidget { objectName: "l2"; x: 480; y: 20; width: 100; height: 60 }
    }
    Item {
        objectName: "upper"; x: 250; y: 250; width: 300; height: 100
        CustomFocusWidget { objectName: "u1"; x: 20; y: 20; width: 100; height: 60; autofocus: true }
        CustomFocusWidget { objectName: "u2"; x: 180; y: 20; width: 100; height: 60 }
    }
}
)");
    QVERIFY(scene.ready);
    QQuickItem *page = scene.item("page");
    QQuickItem *lower = scene.item("lower");
    QQuickItem *upper = scene.item("upper");
    FocusSystem::openLayer(page, FocusSystem::Entry::Page, nullptr);
    scene.item("tile")->forceActiveFocus();
    FocusSystem::openLayer(lower, FocusSystem::Entry::Dialog, scene.window.activeFocusItem());
    QCOMPARE(scene.focusedName(), QStringLiteral("l1"));
    scene.press(Qt::Key_Right);
    QCOMPARE(scene.focusedName(), QStringLiteral("l2"));
    FocusSystem::openLayer(upper, FocusSystem::Entry::Dialog, scene.window.activeFocusItem());
    QCOMPARE(scene.focusedName(), QStringLiteral("u1"));
    for (int key : {Qt::Key_Up, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Left, Qt::Key_Up}) {
        scene.press(key);
        QVERIFY2(scene.focusedName().startsWith(u'u'), qPrintable(scene.focusedName()));
    }
    upper->setVisible(false);
    QVERIFY(FocusSystem::closeLayer(&scene.window, upper));
    QCOMPARE(scene.focusedName(), QStringLiteral("l2"));
    lower->setVisible(false);
    QVERIFY(FocusSystem::closeLayer(&scene.window, lower));
    QCOMPARE(scene.focusedName(), QStringLiteral("tile"));

    // The lower dialog closes first, while the upper one is open.
    upper->setVisible(true);
    lower->setVisible(true);
    FocusSystem::openLayer(lower, FocusSystem::Entry::Dialog, scene.window.activeFocusItem());
    FocusSystem::openLayer(upper, FocusSystem::Entry::Dialog, scene.window.activeFocusItem());
    lower->setVisible(false);
    // Closing a layer that is not on top reports false and leaves the focus on the top layer. The
    // return place, tile, passes to upper, so closing upper goes straight to the page.
    QVERIFY(!FocusSystem::closeLayer(&scene.window, lower));
    QCOMPARE(scene.focusedName(), QStringLiteral("u1"));
    upper->setVisible(false);
    QVERIFY(FocusSystem::closeLayer(&scene.window, upper));
    QCOMPARE(scene.focusedName(), QStringLiteral("tile"));
}

// A dialog's button that closes the dialog and opens a page (membership, from a player's
// dialog): the focus goes back beneath as the dialog closes, and the button is gone. The page
// opened on top takes its own first focus (a tile made once its data came), not the item
// standing nearest to where the button stood.
void TestFocus::pageOpenedAsADialogCloses()
{
    // The dialog's button stood at scene x 350 and y 210, and barButton on the new page stands at
    // x 350 and y 150, the nearest item to that spot. The page must not take the focus by
    // nearness: it waits for its autofocus "plan", which is invisible until shown.
    Scene scene(R"(
Item {
    width: 800; height: 600
    Item {
        objectName: "player"; anchors.fill: parent
        Item { objectName: "stage"; anchors.fill: parent; focus: true }
    }
    Item {
        objectName: "dialog"; x: 200; y: 200; width: 400; height: 200
        CustomFocusWidget { objectName: "member"; x: 150; y: 10; width: 100; height: 40 }
    }
    Item {
        objectName: "vip"; anchors.fill: parent; visible: false
        CustomFocusWidget { objectName: "barButton"; x: 350; y: 150; width: 100; height: 40 }
        CustomFocusWidget { objectName: "plan"; x: 300; y: 500; width: 200; height: 60; autofocus: true; visible: false }
    }
}
)");
    QVERIFY(scene.ready);
    QQuickItem *player = scene.item("player");
    QQuickItem *dialog = scene.item("dialog");
    QQuickItem *vip = scene.item("vip");
    FocusSystem::install(&scene.window);
    FocusSystem::openLayer(player, FocusSystem::Entry::Page, nullptr);
    scene.item("stage")->forceActiveFocus();
    FocusSystem::openLayer(dialog, FocusSystem::Entry::Dialog, scene.window.activeFocusItem());
    QCOMPARE(scene.focusedName(), QStringLiteral("member"));
    // OK on the button: the dialog goes, the page comes.
    dialog->setVisible(false);
    FocusSystem::closeLayer(&scene.window, dialog);
    // The button no longer exists when the page opens, as when a dialog is destroyed on close.
    delete dialog;
    vip->setVisible(true);
    FocusSystem::openLayer(vip, FocusSystem::Entry::Page, scene.window.activeFocusItem());
    player->setVisible(false);
    QSignalSpy frames(&scene.window, &QQuickWindow::frameSwapped);
    // Three swapped frames, each waited for up to 5 s, let deferred focus work run before the
    // check.
    for (int i = 0; i < 3; ++i) {
        scene.window.update();
        QVERIFY(frames.wait(5000));
    }
    QCoreApplication::processEvents();
    QVERIFY2(scene.focusedName() != QLatin1String("barButton"), qPrintable(scene.focusedName()));
    scene.item("plan")->setVisible(true);
    // QTRY keeps polling, because the focus reaches "plan" only after it becomes visible.
    QTRY_COMPARE(scene.focusedName(), QStringLiteral("plan"));
}

// The marker overrides the item type: focusable: false drops a CustomFocusWidget, and focusable:
// true adds a plain Rectangle. Right from a skips "skipped" at x 150 and lands on "plain" at x
// 300. The next Right stays, because "hidden" at x 450 is invisible.
void TestFocus::focusableMarker()
{
    Scene scene(R"(
Item {
    width: 600; height: 200
    CustomFocusWidget { objectName: "a"; width: 100; height: 100 }
    CustomFocusWidget { objectName: "skipped"; x: 150; width: 100; height: 100; FocusSystem.focusable: false }
    Rectangle { objectName: "plain"; x: 300; width: 100; height: 100; FocusSystem.focusable: true }
    CustomFocusWidget { objectName: "hidden"; x: 450; width: 100; height: 100; visible: false }
}
)");
    QVERIFY(scene.ready);
    scene.item("a")->forceActiveFocus();
    scene.press(Qt::Key_Right);
    QCOMPARE(scene.focusedName(), QStringLiteral("plain"));
    scene.press(Qt::Key_Right);
    QCOMPARE(scene.focusedName(), QStringLiteral("plain"));
}

// A long list: 30 tiles 90 high, 10 apart, in a 400 high Flickable.
static const char *longList = R"(
Item {
    width: 300; height: 400
    Flickable {
        objectName: "area"
        width: 200; height: 400
        contentHeight: column.height
        Column {
            id: column
            spacing: 10
            Repeater { model: 30; CustomFocusWidget { objectName: "t" + index; width: 200; height: 90 } }
        }
    }
}
)";

// t10 starts at y 1000 and is 90 high; the free space is 400 - 90 = 310, so the tile's top ends
// 0.6 * 310 = 186 px into the viewport. QTRY waits because the reveal does not happen within
// forceActiveFocus.
void TestFocus::revealAtSixTenths()
{
    Scene scene(longList);
    QVERIFY(scene.ready);
    scene.item("t10")->forceActiveFocus();
    // Leading edge at 0.6 of the free space: 1000 - 0.6 * (400 - 90).
    QTRY_COMPARE(contentY(scene, "area"), 814.0);
}

// Traced: a tile at 155 centres at 5 and one at 141 centres at -9, both near the start, so the
// list stays at 50. A tile at 165 centres at 15, and the 0.6 position 165 - 180 = -15 clamps to 0.
// The rows bracket the tolerance between 9 and 15 px; the first tile always leads to 0.
void TestFocus::startToleranceRule_data()
{
    // The viewport is 400 high; the tile is 100 high. Its centred position is y - 150; at 0.6
    // it would be y - 180, clamped to 0.
    QTest::addColumn<int>("startY");
    QTest::addColumn<int>("tileY");
    QTest::addColumn<qreal>("contentYAfter");
    QTest::newRow("centred 5 px from the start") << 50 << 155 << 50.0;
    QTest::newRow("centred 9 px before the start") << 50 << 141 << 50.0;
    QTest::newRow("centred 15 px from the start") << 50 << 165 << 0.0;
    QTest::newRow("first tile, list scrolled") << 50 << 0 << 0.0;
    QTest::newRow("first tile, list at its start") << 0 << 0 << 0.0;
    QTest::newRow("tile near the start") << 0 << 120 << 0.0;
}

void TestFocus::startToleranceRule()
{
    QFETCH(int, startY);
    QFETCH(int, tileY);
    QFETCH(qreal, contentYAfter);
    Scene scene("Item { width: 300; height: 400\n Flickable { objectName: \"area\"; width: 200; height: 400; contentHeight: 2000; contentY: "
                + QByteArray::number(startY) + "\n"
                " CustomFocusWidget { objectName: \"t\"; y: " + QByteArray::number(tileY) + "; width: 200; height: 100 }\n"
                " CustomFocusWidget { objectName: \"late\"; y: 1500; width: 200; height: 100 } } }");
    QVERIFY(scene.ready);
    QQuickItem *area = scene.item("area");
    QSignalSpy frames(&scene.window, &QQuickWindow::frameSwapped);
    scene.item("t")->forceActiveFocus();
    // The reveal runs after the first frame that follows its 50 ms delay.
    QTRY_VERIFY(frames.count() >= 2);
    QTRY_COMPARE(area->property("contentY").toReal(), contentYAfter);
    // The value is checked again once all reveals have ended, so no later step moves the list away
    // from it.
    QVERIFY(waitRevealsOver(scene));
    QCOMPARE(area->property("contentY").toReal(), contentYAfter);
}

// With no scroll ancestor, offsetToReveal gives an empty result, and focusing moves neither the
// tile nor the root.
void TestFocus::noScrollAreaNoChange()
{
    Scene scene(R"(
Item {
    width: 300; height: 300
    CustomFocusWidget { objectName: "t"; x: 10; y: 200; width: 100; height: 90 }
}
)");
    QVERIFY(scene.ready);
    QQuickItem *tile = scene.item("t");
    QVERIFY(!ScrollReveal::offsetToReveal(tile, 0.5));
    QSignalSpy frames(&scene.window, &QQuickWindow::frameSwapped);
    tile->forceActiveFocus();
    QTRY_VERIFY(frames.count() >= 2);
    QVERIFY(waitRevealsOver(scene));
    QCOMPARE(tile->position(), QPointF(10, 200));
    QCOMPARE(scene.root->position(), QPointF(0, 0));
}

// Two focus changes follow back to back; only the later one's reveal may stand. t20 is at y 2000,
// and the list must stay at that position after all reveals end, so t10's pending reveal must not
// land afterwards.
void TestFocus::laterFocusWins()
{
    Scene scene(longList);
    QVERIFY(scene.ready);
    scene.item("t10")->forceActiveFocus();
    scene.item("t20")->forceActiveFocus();
    // 2000 - 0.6 * 310
    QTRY_COMPARE(contentY(scene, "area"), 1814.0);
    QVERIFY(waitRevealsOver(scene));
    QCOMPARE(contentY(scene, "area"), 1814.0);
}

// Tile i of a 500-wide row starts at 100 * i when left to right, or at 400 - 100 * i when right to
// left. A tile already in sight keeps its place. t6 is moved only until it touches the near edge:
// its left edge at 0 when right to left, or at 400 when left to right, so its right edge meets
// 500.
void TestFocus::revealRow_data()
{
    // Five tiles of 100 fit the row; the tile's left edge in the row after the focus came.
    QTest::addColumn<QByteArray>("direction");
    QTest::addColumn<int>("tile");
    QTest::addColumn<qreal>("left");
    QTest::newRow("right to left, in sight: stays") << QByteArray("Qt.RightToLeft") << 2 << 200.0;
    QTest::newRow("right to left, beyond: comes just in") << QByteArray("Qt.RightToLeft") << 6 << 0.0;
    QTest::newRow("left to right, in sight: stays") << QByteArray("Qt.LeftToRight") << 3 << 300.0;
    QTest::newRow("left to right, beyond: comes just in") << QByteArray("Qt.LeftToRight") << 6 << 400.0;
}

// A row across the screen moves only as far as its focused tile needs, in either direction.
void TestFocus::revealRow()
{
    QFETCH(QByteArray, direction);
    QFETCH(int, tile);
    QFETCH(qreal, left);
    Scene scene(R"(
Item {
    width: 600; height: 200
    ListView {
        objectName: "row"
        width: 500; height: 100
        orientation: ListView.Horizontal
        layoutDirection: )" + direction + R"(
        model: 20
        delegate: CustomFocusWidget { objectName: "t" + index; width: 100; height: 100 }
    }
}
)");
    QVERIFY(scene.ready);
    QQuickItem *row = scene.item("row");
    const QString name = QStringLiteral("t%1").arg(tile);
    // The view creates delegates only near its viewport, so the tile must exist before it can be
    // focused.
    QVERIFY(scene.item(name));
    QSignalSpy frames(&scene.window, &QQuickWindow::frameSwapped);
    scene.item(name)->forceActiveFocus();
    QTRY_VERIFY(frames.count() >= 2);
    QTRY_COMPARE(scene.item(name)->mapToItem(row, QPointF(0, 0)).x(), left);
    QVERIFY(waitRevealsOver(scene));
    QCOMPARE(scene.item(name)->mapToItem(row, QPointF(0, 0)).x(), left);
}

// A dialog closes after the tile it opened from has gone (its list let it go): the focus goes
// to the tile nearest to where that one stood, not to nothing.
void TestFocus::returnToNearestWhenGone()
{
    Scene scene(layerScene(twoButtons));
    QVERIFY(scene.ready);
    QQuickItem *page = scene.item("page");
    QQuickItem *dialog = scene.item("dialog");
    FocusSystem::install(&scene.window);
    FocusSystem::openLayer(page, FocusSystem::Entry::Page, nullptr);
    scene.item("tile4")->forceActiveFocus();
    dialog->setVisible(true);
    FocusSystem::openLayer(dialog, FocusSystem::Entry::Dialog, scene.window.activeFocusItem());
    // The return item is hidden while the dialog is open, so closing the dialog must choose a
    // replacement.
    scene.item("tile4")->setVisible(false);
    dialog->setVisible(false);
    QVERIFY(FocusSystem::closeLayer(&scene.window, dialog));
    // tile4's direct neighbours in the 3 x 3 grid are 1 above, 3 left, 5 right and 7 below;
    // diagonal tiles are not accepted.
    const QStringList neighbours{"tile1", "tile3", "tile5", "tile7"};
    QVERIFY2(neighbours.contains(scene.focusedName()), qPrintable(scene.focusedName()));
}

void TestFocus::revealInNestedAreas()
{
    // cacheBuffer 2000 keeps t9, at x 900, created though it lies outside the 500-wide row. The
    // row stands at y 1200, far below the page's 400-high viewport, so both areas must move.
    Scene scene(R"(
Item {
    width: 500; height: 400
    Flickable {
        objectName: "page"
        width: 500; height: 400
        contentHeight: 2000
        ListView {
            objectName: "row"
            y: 1200; width: 500; height: 100
            orientation: ListView.Horizontal
            model: 20
            cacheBuffer: 2000
            delegate: CustomFocusWidget { objectName: "t" + index; width: 100; height: 100 }
        }
    }
}
)");
    QVERIFY(scene.ready);
    QQuickItem *tile = scene.item("t9");
    QVERIFY(tile);
    // reveal returns 2 here, one for each of the two scroll areas it moved.
    QCOMPARE(ScrollReveal::reveal(tile, 0.6, 0), 2);
    // The row's free width is 500 - 100 = 400, so the tile's left edge lands at 240.
    QCOMPARE(tile->mapToItem(scene.item("row"), QPointF(0, 0)).x(), 0.6 * 400);
    // The page's free height is 400 - 100 = 300, so the tile's top lands at 180.
    QCOMPARE(tile->mapToItem(scene.item("page"), QPointF(0, 0)).y(), 0.6 * 300);
}

// Rows of chips of different lengths: Down and Up go to the next row, never past it to a row
// whose chips stand better aligned with the focused one; within the row, the chip in sight
// nearest across.
void TestFocus::upAndDownToTheNearestRow()
{
    // The rows stand at y 60 (a, from x 500), 120 (b, x 0 to 430) and 180 (c, from x 700). Down
    // from the bar goes to a0, the next row, though b0 lies straight below. From a0 it goes to b3
    // (x 330 to 430), the nearest b chip, then to c0. Up retraces the same items: b3, a0, bar.
    Scene scene(R"(
Item {
    width: 900; height: 400
    CustomFocusWidget { objectName: "bar"; x: 0; y: 0; width: 100; height: 40 }
    Repeater { model: 3; CustomFocusWidget { objectName: "a" + index; x: 500 + index * 110; y: 60; width: 100; height: 40 } }
    Repeater { model: 4; CustomFocusWidget { objectName: "b" + index; x: index * 110; y: 120; width: 100; height: 40 } }
    Repeater { model: 2; CustomFocusWidget { objectName: "c" + index; x: 700 + index * 110; y: 180; width: 100; height: 40 } }
}
)");
    QVERIFY(scene.ready);
    scene.item("bar")->forceActiveFocus();
    const QStringList down{"a0", "b3", "c0"};
    for (const QString &expected : down) {
        scene.press(Qt::Key_Down);
        QCOMPARE(scene.focusedName(), expected);
    }
    const QStringList up{"b3", "a0", "bar"};
    for (const QString &expected : up) {
        scene.press(Qt::Key_Up);
        QCOMPARE(scene.focusedName(), expected);
    }
}

// A page coming back on top gives the focus back to its item, scrolled into view though the
// page moved meanwhile.
void TestFocus::comingBackRevealsTheItem()
{
    Scene scene(R"(
Item {
    width: 400; height: 400
    Flickable {
        objectName: "page"
        anchors.fill: parent
        contentHeight: column.height
        Column { id: column; Repeater { model: 20; CustomFocusWidget { objectName: "t" + index; width: 400; height: 100 } } }
    }
    CustomFocusWidget { objectName: "dialog"; visible: false; width: 100; height: 100 }
}
)");
    QVERIFY(scene.ready);
    QQuickItem *page = scene.item("page");
    QQuickItem *dialog = scene.item("dialog");
    FocusSystem::install(&scene.window);
    FocusSystem::openLayer(page, FocusSystem::Entry::Page, nullptr);
    scene.item("t12")->forceActiveFocus();
    // t12 spans y 1200 to 1300, so it is scrolled into view before the dialog opens.
    ScrollReveal::ensureVisible(scene.item("t12"));
    dialog->setVisible(true);
    FocusSystem::openLayer(dialog, FocusSystem::Entry::Dialog, scene.window.activeFocusItem());
    // The page is scrolled back to its top while the dialog covers it, so t12 is out of view when
    // the focus returns.
    page->setProperty("contentY", 0);
    dialog->setVisible(false);
    QVERIFY(FocusSystem::closeLayer(&scene.window, dialog));
    QCOMPARE(scene.focusedName(), QStringLiteral("t12"));
    const QRectF shown = scene.item("t12")->mapRectToItem(page, QRectF(0, 0, 400, 100));
    // The tile must lie wholly inside the page's viewport after the close.
    QVERIFY2(shown.top() >= 0 && shown.bottom() <= page->height(), qPrintable(QString::number(shown.top())));
}

// The item to come back to is gone (a sign-in button of a side menu, after signing in): the
// focus goes to the nearest item of the region it stood in, though one of another region
// stands nearer.
void TestFocus::comingBackStaysInTheRegion()
{
    // signIn is hidden before the close. "tile" in the content region stands at the same height
    // only 20 px to its left, while "channel" lies 300 px lower, yet the focus stays in the menu's
    // group and lands on "channel".
    Scene scene(R"(
Item {
    width: 800; height: 600
    Item {
        objectName: "page"
        anchors.fill: parent
        Item {
            objectName: "menu"
            x: 600; width: 200; height: 600
            FocusSystem.group: true
            CustomFocusWidget { objectName: "signIn"; y: 100; width: 200; height: 50 }
            CustomFocusWidget { objectName: "channel"; y: 400; width: 200; height: 50 }
        }
        Item {
            objectName: "content"
            width: 580; height: 600
            FocusSystem.group: true
            CustomFocusWidget { objectName: "tile"; x: 400; y: 100; width: 180; height: 50 }
        }
    }
    CustomFocusWidget { objectName: "dialog"; visible: false; width: 100; height: 100 }
}
)");
    QVERIFY(scene.ready);
    QQuickItem *page = scene.item("page");
    QQuickItem *dialog = scene.item("dialog");
    FocusSystem::install(&scene.window);
    FocusSystem::openLayer(page, FocusSystem::Entry::Page, nullptr);
    scene.item("signIn")->forceActiveFocus();
    dialog->setVisible(true);
    FocusSystem::openLayer(dialog, FocusSystem::Entry::Dialog, scene.window.activeFocusItem());
    scene.item("signIn")->setVisible(false);
    dialog->setVisible(false);
    QVERIFY(FocusSystem::closeLayer(&scene.window, dialog));
    QCOMPARE(scene.focusedName(), QStringLiteral("channel"));
}

// A top bar, a side menu and the content as regions: Up and Down stay in the side menu, Up
// from the content's top goes to the bar above it (never to the menu beside it), entering the
// content lands in the beam, and the first arrow goes to the marked start.
void TestFocus::regionsAndTheirBeams_data()
{
    // Traced: tile0 spans x 400 to 500 and scene y 100 to 160. Down from it passes "more" (y 200,
    // x 0 to 60), which is nearer but outside that span, for tile1 (y 330), which is inside it.
    // Left from channel1 (scene y 350 to 400) reaches tile1 (y 330 to 390), which overlaps it
    // vertically. Down from history (x 100 to 200) meets strip (x 50 to 350).
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    // An empty "from" leaves nothing focused, so the first arrow in any direction goes to the
    // FocusSystem.start item.
    QTest::newRow("first arrow to the start") << "" << int(Qt::Key_Down) << "strip";
    QTest::newRow("first arrow up to the start too") << "" << int(Qt::Key_Up) << "strip";
    QTest::newRow("up from the content to the bar") << "strip" << int(Qt::Key_Up) << "history";
    QTest::newRow("down the menu stays in it") << "signIn" << int(Qt::Key_Down) << "channel0";
    QTest::newRow("up the menu stays in it") << "channel0" << int(Qt::Key_Up) << "signIn";
    QTest::newRow("up from the menu's top to the bar") << "signIn" << int(Qt::Key_Up) << "history";
    QTest::newRow("into the content in the beam") << "channel1" << int(Qt::Key_Left) << "tile1";
    QTest::newRow("down from the bar in the beam") << "history" << int(Qt::Key_Down) << "strip";
    QTest::newRow("down at the content's foot stays") << "tile1" << int(Qt::Key_Down) << "tile1";
    QTest::newRow("beam before a nearer row outside it") << "tile0" << int(Qt::Key_Down) << "tile1";
}

void TestFocus::regionsAndTheirBeams()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    Scene scene(R"(
Item {
    width: 800; height: 600
    Item {
        FocusSystem.group: true
        CustomFocusWidget { objectName: "history"; x: 100; y: 10; width: 100; height: 40 }
    }
    Item {
        objectName: "menu"
        x: 600; width: 200; height: 600
        FocusSystem.group: true
        CustomFocusWidget { objectName: "signIn"; y: 100; width: 200; height: 50 }
        Column {
            y: 300
            FocusSystem.group: true
            Repeater { model: 2; CustomFocusWidget { objectName: "channel" + index; width: 200; height: 50 } }
        }
    }
    Item {
        y: 80; width: 580; height: 520
        FocusSystem.group: true
        CustomFocusWidget { objectName: "strip"; x: 50; y: 20; width: 300; height: 60; FocusSystem.start: true }
        CustomFocusWidget { objectName: "more"; x: 0; y: 120; width: 60; height: 30 }
        // A row of its own list: the pill of the next row, nearer but out of its beam, loses.
        Flickable {
            x: 400; y: 20; width: 100; height: 60
            CustomFocusWidget { objectName: "tile0"; width: 100; height: 60 }
        }
        CustomFocusWidget { objectName: "tile1"; x: 400; y: 250; width: 100; height: 60 }
    }
}
)");
    QVERIFY(scene.ready);
    // Only rows with a starting item focus it; the others press their key with nothing focused.
    if (!from.isEmpty())
        scene.item(from)->forceActiveFocus();
    scene.press(key);
    QCOMPARE(scene.focusedName(), to);
}

// Home's shape: the side menu's first button stands just under the top bar, beside the button
// Down is pressed on; the carousel strip stands far below it, in its column. Leaving the bar,
// the beam wins: the menu's button is no nearer row of the content.
void TestFocus::leavingTheBarTakesTheBeam()
{
    // search spans x 300 to 380. signIn, at y 80, is only 30 px lower but spans x 0 to 150,
    // outside search's column. strip, at scene x 200 to 600 and y 400, overlaps that column and
    // wins Down; Up from strip returns to search.
    Scene scene(R"(
Item {
    width: 800; height: 600
    Item {
        FocusSystem.group: true
        CustomFocusWidget { objectName: "search"; x: 300; y: 10; width: 80; height: 40 }
    }
    Item {
        width: 150; height: 600
        FocusSystem.group: true
        CustomFocusWidget { objectName: "signIn"; y: 80; width: 150; height: 40 }
    }
    Item {
        x: 160; width: 640; height: 600
        FocusSystem.group: true
        CustomFocusWidget { objectName: "strip"; x: 40; y: 400; width: 400; height: 60 }
    }
}
)");
    QVERIFY(scene.ready);
    scene.item("search")->forceActiveFocus();
    scene.press(Qt::Key_Down);
    QCOMPARE(scene.focusedName(), QStringLiteral("strip"));
    scene.press(Qt::Key_Up);
    QCOMPARE(scene.focusedName(), QStringLiteral("search"));
}

// The scenes open QQuickWindows, so this test uses the full application main, not the guiless one.
QTEST_MAIN(TestFocus)
#include "tst_focus.moc"
