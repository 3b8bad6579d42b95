// The top bars: the clock and its timer, what each button opens, the membership button's
// binding check, and the drawn row: Down only through the screen's callback, the title, the
// user part.
#include "FocusScene.h"
#include "TestEnv.h"
#include "Utils/Controller.h"
#include "Utils/Helpers.h"
#include "Utils/Local.h"
#include "Utils/ObservableValue.h"
#include "Utils/Routes.h"
#include "Utils/Translator.h"
#include "components/AppbarClock.h"
#include "components/TopBarActions.h"
#include "platform/IconFonts.h"
#include "platform/Navigator.h"
#include "platform/PreferenceStore.h"
#include "platform/TimeService.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using focusscene::Scene;

namespace {

// Minimal page that the navigator creates for every route these tests define; it only declares a
// routeArguments property, and its content does not matter.
const char *kPageQml = "import QtQuick\nItem { property var routeArguments }\n";

// A bar with the standard row over a tile below it; root.downs counts the Down callback.
QByteArray barScene(bool withCallback)
{
    // The QML is spliced around the callback: with withCallback the row gets a bottomfocusnode
    // that increments root.downs, otherwise the property is left unset. The tile named below sits
    // under the bar so that a Down not taken by a callback has a place to move the focus to.
    return QByteArray(R"(
Item {
    id: root
    width: 1280; height: 400
    property int downs: 0
    Appbars {
        id: bar
        objectName: "bar"
        width: parent.width
        content: Commonbarcontent { objectName: "row"; title: "fenlei"; )")
        + (withCallback ? "bottomfocusnode: () => root.downs++" : "") + R"( }
    }
    CustomFocusWidget { objectName: "below"; x: 540; y: 250; width: 200; height: 100 }
})";
}

// A null item gives an empty string, so a wrong object name ends as a failed compare instead of a
// crash.
QString textOf(QQuickItem *item) { return item ? item->property("text").toString() : QString(); }

}  // namespace

class TestAppbars : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // File URL of the page written in initTestCase; every definePage call reuses it.
    QUrl m_pageUrl;
    // Parented to the test object and also installed as the shared controller, so userInfo set
    // here is what the bar and TopBar see.
    Controller *m_controller = nullptr;

    // Returns an empty path when the file cannot be opened; initTestCase turns that into an empty
    // URL and fails its check.
    QString writePage()
    {
        QFile page(m_dir.filePath(QStringLiteral("Page.qml")));
        if (!page.open(QIODevice::WriteOnly))
            return {};
        page.write(kPageQml);
        return page.fileName();
    }

private slots:
    void initTestCase()
    {
        testenv::isolateXdg();
        focusscene::setUpOnce();
        IconFonts::load();
        // The preference store is opened only after isolateXdg and the scene setup have run.
        Utils::setPrefs(PreferenceStore::open(this));
        m_controller = new Controller(this);
        Utils::setCommoncontroller(m_controller);
        m_pageUrl = QUrl::fromLocalFile(writePage());
        QVERIFY(!m_pageUrl.isEmpty());
    }

    // Per-test reset: the warning list is cleared, ug is the baseline locale that titleAndLanguage
    // and userPart expect, no user is stored in the controller or in local storage, and no dialog
    // opener is set, so a case that installs one does not leak into the next.
    void init()
    {
        focusscene::warnings().clear();
        Translator::instance()->setLocale(QStringLiteral("ug"));
        m_controller->set(QStringLiteral("userInfo"), QVariant());
        Utils::local(QStringLiteral("Userinfo"), QStringLiteral("remove"));
        Utils::setBindWechatDialogOpener({});
    }

    void clockText_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        // Seconds are dropped and hours and minutes are zero-padded to two digits, so 9:05:30
        // shows as 09:05.
        QTest::newRow("9:05") << QTime(9, 5, 30) << "09:05";
        QTest::newRow("23:59") << QTime(23, 59, 59) << "23:59";
        QTest::newRow("midnight") << QTime(0, 0) << "00:00";
    }
    void clockText()
    {
        QFETCH(QTime, time);
        // The manual clock fixes the time the AppbarClock reads for as long as it lives; tick() is
        // called directly instead of waiting for the timer.
        ManualClock clock(1000, QDateTime(QDate(2025, 3, 1), time));
        AppbarClock barClock;
        barClock.tick();
        QTEST(barClock.text(), "text");
    }

    void tickWritesTheStoreAndTheTime()
    {
        ManualClock clock(1000, QDateTime(QDate(2025, 3, 1), QTime(21, 7)));
        // Set to another value first, so the compare below proves that tick wrote WiFi into the
        // store.
        m_controller->set(QStringLiteral("Network_Status"), QStringLiteral("No_Network"));
        AppbarClock barClock;
        // Counts changes of the shared currentTime value: exactly one per tick.
        QSignalSpy time(Utils::currentTime(), &ObservableValue::valueChanged);
        barClock.tick();
        QCOMPARE(m_controller->get(QStringLiteral("Network_Status")).toString(), QStringLiteral("WiFi"));
        QCOMPARE(Utils::currentTime()->value().toDateTime(), QDateTime(QDate(2025, 3, 1), QTime(21, 7)));
        QCOMPARE(time.count(), 1);
        QVERIFY(barClock.isRunning());
    }

    // Each bar runs its own clock; a bar that goes away takes its timer with it.
    void eachBarOwnsItsTimer()
    {
        auto lower = std::make_unique<AppbarClock>();
        // lastStartedTimer gives the timer of the clock built most recently; right after
        // construction it is already active at kPeriodMs.
        QTimer *lowerTimer = AppbarClock::lastStartedTimer();
        QVERIFY(lowerTimer && lowerTimer->isActive());
        QCOMPARE(lowerTimer->interval(), AppbarClock::kPeriodMs);
        auto upper = std::make_unique<AppbarClock>();
        QTimer *upperTimer = AppbarClock::lastStartedTimer();
        QVERIFY(upperTimer != lowerTimer);
        // Destroying the upper clock leaves lastStartedTimer null instead of pointing back at the
        // lower timer, and the lower clock keeps running.
        upper.reset();
        QVERIFY(!AppbarClock::lastStartedTimer());
        QVERIFY(lower->isRunning());
    }

    void barOnScreenRunsAndStopsItsClock()
    {
        // The QPointer turns null once the clock is deleted, so the check after the scope shows
        // that destroying the scene destroyed the bar's clock.
        QPointer<AppbarClock> clock;
        {
            Scene scene(barScene(false));
            QVERIFY(scene.ready);
            QQuickItem *bar = scene.item(QStringLiteral("bar"));
            clock = bar->property("clock").value<AppbarClock *>();
            QVERIFY(clock && clock->isRunning());
        }
        QVERIFY(!clock);
    }

    void actions_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("arguments");
        using K = TopBar::Action::Kind;
        QTest::newRow("back") << "back" << int(K::Back) << "" << QVariantMap{};
        QTest::newRow("home") << "home" << int(K::ClearAndPush) << "/home" << QVariantMap{};
        // Both list buttons open /common and differ only in the type argument, which equals the
        // button name.
        QTest::newRow("watched") << "korgan" << int(K::Push) << "/common" << QVariantMap{{"type", "korgan"}};
        QTest::newRow("favourites") << "saklanma" << int(K::Push) << "/common" << QVariantMap{{"type", "saklanma"}};
        QTest::newRow("search") << "search" << int(K::Push) << "/search" << QVariantMap{};
        QTest::newRow("vip") << "vip" << int(K::Membership) << "/vip" << QVariantMap{};
        QTest::newRow("member") << "member" << int(K::Push) << "/member" << QVariantMap{};
    }
    void actions()
    {
        QFETCH(QString, button);
        const std::optional<TopBar::Action> action = TopBar::actionFor(button);
        QVERIFY(action);
        QTEST(int(action->kind), "kind");
        QTEST(action->route, "route");
        QTEST(action->arguments, "arguments");
        // A name without an action, such as clock, gives an empty optional.
        QVERIFY(!TopBar::actionFor(QStringLiteral("clock")));
    }

    void buttonsNavigate()
    {
        QQmlEngine engine;
        // Each test has its own engine and navigator. Only defined pages can be opened, so /search
        // is defined just before it is used.
        Navigator nav(&engine);
        nav.setRoutes(Routes::routes());
        for (const char *name : {"/home", "/common", "/login"})
            nav.definePage(QString::fromLatin1(name), PageSpec{m_pageUrl, {}});

        // home leaves depth 1 with /home; korgan pushes /common on top of it, giving depth 2.
        QVERIFY(TopBar::run(QStringLiteral("home"), nav));
        QVERIFY(TopBar::run(QStringLiteral("korgan"), nav));
        QCOMPARE(nav.currentRoute()->arguments, (QVariantMap{{"type", "korgan"}}));
        QCOMPARE(nav.depth(), 2);
        // Search opens without arguments.
        nav.definePage(QStringLiteral("/search"), PageSpec{m_pageUrl, {}});
        QVERIFY(TopBar::run(QStringLiteral("search"), nav));
        QCOMPARE(nav.currentRouteName(), QStringLiteral("/search"));
        QCOMPARE(nav.currentRoute()->arguments, QVariantMap{});
        // back from /search returns to depth 2.
        QVERIFY(TopBar::run(QStringLiteral("back"), nav));
        QCOMPARE(nav.depth(), 2);
        // The member centre is guarded: without a stored user the sign-in page opens.
        QVERIFY(TopBar::run(QStringLiteral("member"), nav));
        QCOMPARE(nav.currentRouteName(), QStringLiteral("/login"));
        QVERIFY(TopBar::run(QStringLiteral("back"), nav));
        QVERIFY(TopBar::run(QStringLiteral("home"), nav));
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(nav.currentRouteName(), QStringLiteral("/home"));
    }

    void membershipButton_data()
    {
        QTest::addColumn<QVariant>("user");
        QTest::addColumn<bool>("binding");
        // binding is expected exactly when a user has a non-empty phone equal to web_openid. The
        // compare works on text, so a numeric phone matches too, while an empty phone with an
        // empty openid does not count.
        QTest::newRow("no user") << QVariant() << false;
        QTest::newRow("openid is the phone") << QVariant(QVariantMap{{"id", 5}, {"phone", "13800000000"}, {"web_openid", "13800000000"}})
                                             << true;
        QTest::newRow("phone as number") << QVariant(QVariantMap{{"id", 5}, {"phone", 13800000000LL}, {"web_openid", "13800000000"}})
                                         << true;
        QTest::newRow("wechat user") << QVariant(QVariantMap{{"id", 5}, {"phone", "13800000000"}, {"web_openid", "o-abc"}}) << false;
        QTest::newRow("no phone") << QVariant(QVariantMap{{"id", 5}, {"phone", ""}, {"web_openid", ""}}) << false;
    }
    void membershipButton()
    {
        QFETCH(QVariant, user);
        QFETCH(bool, binding);
        QQmlEngine engine;
        Navigator nav(&engine);
        nav.setRoutes(Routes::routes());
        nav.definePage(QStringLiteral("/vip"), PageSpec{m_pageUrl, {}});
        nav.definePage(QStringLiteral("/login"), PageSpec{m_pageUrl, {}});
        // The user goes to the controller and is mirrored through Utils::local as compact JSON;
        // the no user row leaves both empty.
        m_controller->set(QStringLiteral("userInfo"), user);
        if (user.isValid())
            Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"),
                         QString::fromUtf8(QJsonDocument::fromVariant(user).toJson(QJsonDocument::Compact)));
        int dialogs = 0;
        // The fake opener counts calls and reports success.
        Utils::setBindWechatDialogOpener([&dialogs](Navigator &) { return ++dialogs > 0; });

        QVERIFY(TopBar::run(QStringLiteral("vip"), nav));
        QCOMPARE(dialogs, binding ? 1 : 0);
        // With a binding the dialog opens and nothing is pushed, so the route name stays empty. A
        // user without a binding reaches /vip, and no user ends on /login.
        QCOMPARE(nav.currentRouteName(), binding ? QString() : user.isValid() ? QStringLiteral("/vip") : QStringLiteral("/login"));
    }

    // Down on a button runs the screen's callback when it gave one, and otherwise moves the
    // focus down as usual; the user's button never runs it.
    void downKey_data()
    {
        QTest::addColumn<bool>("withCallback");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("downs");
        QTest::newRow("back, callback") << true << "back" << 1;
        QTest::newRow("vip, callback") << true << "vip" << 1;
        QTest::newRow("member, callback") << true << "member" << 0;
        QTest::newRow("back, none") << false << "back" << 0;
    }
    void downKey()
    {
        QFETCH(bool, withCallback);
        QFETCH(QString, button);
        // The window matches the root's size, so the below tile at y 250 lies inside it.
        Scene scene(barScene(withCallback), QSize(1280, 400));
        QVERIFY(scene.ready);
        QQuickItem *tile = scene.item(button);
        QVERIFY(tile);
        // The button is found by its object name; QTRY_COMPARE waits until the active focus has
        // actually moved there.
        tile->forceActiveFocus();
        QTRY_COMPARE(scene.focusedName(), button);
        QTest::keyClick(&scene.window, Qt::Key_Down);
        QTEST(scene.root->property("downs").toInt(), "downs");
        // When the callback ran, the focus stays on the button. Otherwise the usual Down moves it
        // to below, and that includes member, whose callback is never run.
        if (scene.root->property("downs").toInt() == 0)
            QTRY_COMPARE(scene.focusedName(), QStringLiteral("below"));
        else
            QCOMPARE(scene.focusedName(), button);
        // Any QML warning raised during the key handling fails the case, with the messages joined
        // as the failure text.
        QVERIFY2(focusscene::warnings().isEmpty(), qPrintable(focusscene::warnings().join('\n')));
    }

    void titleAndLanguage()
    {
        Scene scene(barScene(false), QSize(1280, 400));
        QVERIFY(scene.ready);
        // In the ug locale from init the title shows the translation of the row's title key, and
        // the clock label uses AppbarClock::format on the shared current time.
        QCOMPARE(textOf(scene.item(QStringLiteral("title"))), QStringLiteral("تۈرلەر"));
        QCOMPARE(textOf(scene.item(QStringLiteral("clock"))), AppbarClock::format(Utils::currentTime()->value().toDateTime()));
        // Changing the locale retranslates the title in the live scene without rebuilding it.
        Translator::instance()->setLocale(QStringLiteral("zh"));
        QCOMPARE(textOf(scene.item(QStringLiteral("title"))), QStringLiteral("分类"));
        // A title with no translation is shown as given.
        scene.item(QStringLiteral("row"))->setProperty("title", QStringLiteral("Sarvek TV"));
        QCOMPARE(textOf(scene.item(QStringLiteral("title"))), QStringLiteral("Sarvek TV"));
    }

    // The Back arrow points against the reading direction: left in Chinese, right in Uyghur.
    // Drawn: the half of the glyph with the arrow's head holds more ink.
    void backArrowPointsBack_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("pointsRight");
        QTest::newRow("ug") << "ug" << true;
        QTest::newRow("zh") << "zh" << false;
    }
    void backArrowPointsBack()
    {
        QFETCH(QString, lang);
        QFETCH(bool, pointsRight);
        Translator::instance()->setLocale(lang);
        Scene scene(barScene(false), QSize(1280, 400));
        QVERIFY(scene.ready);
        QQuickItem *back = scene.item(QStringLiteral("back"));
        QVERIFY(back);
        // Starts from the scene-wide icon lookup; an item named icon inside the Back button, if
        // present, replaces it.
        QQuickItem *icon = scene.item(QStringLiteral("icon"));
        for (QQuickItem *child : back->findChildren<QQuickItem *>())
            if (child->objectName() == QLatin1String("icon"))
                icon = child;
        QVERIFY(icon && icon->isVisible());
        // The icon's bounds are mapped into window coordinates so they can index the grabbed
        // image.
        const QRectF box = icon->mapRectToScene(QRectF(0, 0, icon->width(), icon->height()));
        const QImage picture = scene.window.grabWindow();
        // When the variable is set, the grab is saved per language into that directory for
        // inspection.
        if (qEnvironmentVariableIsSet("SARVEK_SHOT_DIR"))
            picture.save(qEnvironmentVariable("SARVEK_SHOT_DIR") + QStringLiteral("/appbars-back-") + lang + QStringLiteral(".png"));
        // The background colour is sampled one pixel left of the glyph box, at its vertical
        // centre.
        const QColor ground = picture.pixelColor(int(box.left()) - 1, int(box.center().y()));
        // Ink height of each column of the glyph's box.
        QList<int> heights;
        for (int x = int(box.left()); x < int(box.right()); ++x) {
            int top = -1, bottom = -1;
            for (int y = int(box.top()); y < int(box.bottom()); ++y) {
                const QColor c = picture.pixelColor(x, y);
                // Ink means more than 30 lighter than the ground: with a ground of 100, a pixel of
                // 140 counts and one of 125 does not.
                if (c.lightness() - ground.lightness() > 30) {   // white on the grey fill
                    if (top < 0)
                        top = y;
                    bottom = y;
                }
            }
            // The height runs from the first to the last ink pixel inclusive, gaps included: ink
            // at y 10 and y 14 gives 5.
            heights.append(top < 0 ? 0 : bottom - top + 1);
        }
        // Empty columns at both ends are trimmed, so the halves split the glyph and not the box's
        // padding.
        qsizetype first = 0, last = heights.size() - 1;
        while (first < last && heights.at(first) == 0)
            ++first;
        while (last > first && heights.at(last) == 0)
            --last;
        // last - first > 4 needs at least six columns between the first and the last inked one.
        QVERIFY2(last - first > 4, "the arrow is drawn");
        // The head half holds more ink than the shaft half.
        const qsizetype middle = (first + last + 1) / 2;
        int leftInk = 0, rightInk = 0;
        for (qsizetype x = first; x <= last; ++x)
            (x < middle ? leftInk : rightInk) += heights.at(x);
        // A tie counts as pointing left, because the right half must hold strictly more ink.
        QVERIFY2((rightInk > leftInk) == pointsRight, qPrintable(QStringLiteral("ink left %1, right %2").arg(leftInk).arg(rightInk)));
    }

    void userPart()
    {
        Scene scene(barScene(false), QSize(1280, 400));
        QVERIFY(scene.ready);
        // With no user, the guest icon and guest text are shown and the name label is hidden.
        QQuickItem *guestIcon = scene.item(QStringLiteral("guestIcon"));
        QQuickItem *guestText = scene.item(QStringLiteral("guestText"));
        QQuickItem *name = scene.item(QStringLiteral("userName"));
        QVERIFY(guestIcon && guestText && name);
        QVERIFY(guestIcon->isVisible() && guestText->isVisible() && !name->isVisible());
        QCOMPARE(guestText->property("color").value<QColor>(), QColor(0xFF, 0x6E, 0x40));
        QCOMPARE(textOf(guestText), QStringLiteral("مىھمان"));

        // A user without a name: the picture and the guest text in white.
        m_controller->set(QStringLiteral("userInfo"), QVariantMap{{"id", 9}, {"nickName", ""}});
        QVERIFY(!guestIcon->isVisible() && name->isVisible());
        QCOMPARE(textOf(name), QStringLiteral("مىھمان"));
        QCOMPARE(name->property("color").value<QColor>(), QColor(Qt::white));
        QQuickItem *avatar = scene.item(QStringLiteral("avatarPicture"));
        QVERIFY(avatar && avatar->property("address").toString().startsWith(QLatin1String("qrc:")));

        // Replacing the user map updates the name and the avatar address in the live scene.
        m_controller->set(QStringLiteral("userInfo"),
                          QVariantMap{{"id", 9}, {"nickName", "Dilnur"}, {"avatarUrl", "https://127.0.0.1:9/a.png"}});
        QCOMPARE(textOf(name), QStringLiteral("Dilnur"));
        QCOMPARE(avatar->property("address").toString(), QStringLiteral("https://127.0.0.1:9/a.png"));
        // The picture cannot be had: the default picture takes its place.
        QTRY_VERIFY(scene.item(QStringLiteral("defaultAvatar")));
        // The failed picture load and the fallback must not raise any QML warning.
        QVERIFY2(focusscene::warnings().isEmpty(), qPrintable(focusscene::warnings().join('\n')));
    }
};

// QTEST_MAIN creates the application that the scene windows need and runs each private slot, with
// each _data slot feeding its rows to the slot of the same name.
QTEST_MAIN(TestAppbars)
#include "tst_appbars.moc"
