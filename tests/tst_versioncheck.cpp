// The version check and the update dialog: which stored settings open the dialog, and how the
// dialog looks and behaves (progress, focus, barrier, long change logs, fonts, directions).
// With SARVEK_SHOT_DIR set, the dialog's pictures are written there.
#include "PageFixture.h"
#include "QuickItems.h"

#include "Utils/EventBus.h"
#include "Utils/Local.h"
#include "Utils/VersionCheck.h"
#include "components/VersionModalState.h"
#include "platform/Navigator.h"
#include "platform/ScreenScaler.h"
#include "platform/VersionComparer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {

// Frame for every dialog test, written to disk by initTestCase and loaded once per dialog; rtl is
// set before creation by showDialog, and LayoutMirroring hands it down to every child, so the
// navigator's pages and the dialog mirror with it; focusBarrierBack looks the barrier up among the
// children of the item named "navigatorView".
const char *kFrameQml = R"(import QtQuick
import Sarvek 1.0
Item {
    property bool rtl: true
    LayoutMirroring.enabled: rtl
    LayoutMirroring.childrenInherit: true
    Rectangle { anchors.fill: parent; color: "#203040" }
    NavigatorView { objectName: "navigatorView"; anchors.fill: parent; focus: true }
}
)";

// Stored "Setting" text with %1 as the offered version, filled by check_data through QString::arg;
// it carries a two-line change log and a download address, the shape the check accepts when the
// version is newer.
const char *kSettingTemplate = R"({"tv_virsion":"%1","tv_dowtext":["a","b"],"tv_dowurl":"https://x.test/a.apk"})";

}  // namespace

// Test slots on QObject over PageFixture, whose navigator m_nav, engine, temporary directory
// m_dir, page URL and findItem the methods below use; init and cleanup run around every slot, so
// each row starts from an empty navigator.
class TestVersionCheck : public QObject, public PageFixture {
    Q_OBJECT

    QUrl m_frameUrl;

    // A value is written as the "Setting" text; nullopt removes the key instead, so the check then
    // finds nothing stored rather than an empty text.
    void store(const std::optional<QString> &setting) {
        if (setting)
            Utils::prefs()->set(QStringLiteral("Setting"), *setting);
        else
            Utils::local(QStringLiteral("Setting"), QStringLiteral("remove"));
    }

    // Null when the stack is empty, and also when the top route is not the version dialog, since
    // qobject_cast gives null for any other state.
    VersionModalState *topOffer() const {
        return m_nav->depth() > 0 ? qobject_cast<VersionModalState *>(m_nav->stateAt(m_nav->depth() - 1)) : nullptr;
    }

    // The frame in a window of size, in the language lang, with the dialog opened over it.
    struct Shown {
        // Owns the window; state and dialog below point into objects the navigator holds, and live
        // only while the dialog stays open.
        std::unique_ptr<QQuickView> view;
        VersionModalState *state = nullptr;
        QQuickItem *dialog = nullptr;
        // Counters the two callbacks raise, so a test can tell which button ran without the
        // buttons closing anything.
        int laters = 0;
        int updates = 0;
    };
    // Returns nullptr at the first failing step (no root object, window not active, page not
    // pushed, no handle, animations not settled in 30 s), so every caller starts with
    // QVERIFY(shown). The language is stored and the scaler told the size before the frame loads,
    // so fonts and sizes are chosen for them.
    std::unique_ptr<Shown> showDialog(const QString &lang, const QStringList &lines, QSize size = QSize(1280, 720)) {
        auto shown = std::make_unique<Shown>();
        Utils::prefs()->set(QStringLiteral("lang"), lang);
        ScreenScaler::instance()->setWindowSize(size.width(), size.height());
        shown->view = std::make_unique<QQuickView>(m_engine.get(), nullptr);
        // Set before setSource so rtl holds from creation; only "zh" lays out left to right.
        shown->view->setInitialProperties({{"rtl", lang != QLatin1String("zh")}});
        shown->view->setSource(m_frameUrl);
        if (!shown->view->rootObject())
            return nullptr;
        shown->view->setResizeMode(QQuickView::SizeRootObjectToView);
        shown->view->resize(size);
        shown->view->show();
        shown->view->requestActivate();
        if (!QTest::qWaitForWindowActive(shown->view.get()))
            return nullptr;
        // A page under the dialog, as in the application.
        if (!m_nav->pushPage(PageSpec{m_pageUrl, {}}))
            return nullptr;
        // The callbacks keep this raw pointer: the Shown lives on the heap, so its address
        // survives the unique_ptr being moved out on return.
        Shown *raw = shown.get();
        DialogHandle *handle = ModalHelper::showVersionModal(
            m_nav.get(), lines, [raw] { ++raw->laters; }, [raw] { ++raw->updates; }, Utils::kUpdateTitle,
            QStringLiteral("1.0.5"));
        if (!handle)
            return nullptr;
        shown->dialog = handle->item();
        // Read after opening, so topOffer finds the dialog pushed above the page.
        shown->state = topOffer();
        // The entry animation and the navigator's fade, over.
        QQuickItem *root = shown->view->rootObject();
        if (!QTest::qWaitFor([root] { return testenv::animationsSettled(root); }, 30000))
            return nullptr;
        return shown;
    }

    // Searches only the dialog's own subtree, so names elsewhere in the frame cannot match.
    QQuickItem *item(Shown &shown, const char *name) { return findItem(shown.dialog, QString::fromLatin1(name)); }

    // Does nothing when SARVEK_SHOT_DIR is unset or empty; otherwise makes the folder and saves
    // the window as name.png.
    void shoot(Shown &shown, const QString &name) {
        const QString dir = qEnvironmentVariable("SARVEK_SHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        shown.view->grabWindow().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

private slots:
    // The frame file is written once per run; each showDialog builds a fresh view from its URL.
    void initTestCase() {
        initSuite();
        QFile frame(m_dir.filePath(QStringLiteral("Frame.qml")));
        QVERIFY(frame.open(QIODevice::WriteOnly));
        frame.write(kFrameQml);
        frame.close();
        m_frameUrl = QUrl::fromLocalFile(frame.fileName());
    }
    void init() { initTest(); }
    // m_nav can already be gone (checkReadsEachTime resets it), hence the test before closing the
    // routes.
    void cleanup() {
        if (m_nav)
            m_nav->closeAll();
        cleanupTest();
    }
    void cleanupTestCase() { cleanupSuite(); }

    void versionComparer_data() {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<bool>("parses");
        QTest::newRow("1.0.3") << "1.0.3" << false << true;
        QTest::newRow("1.0.4") << "1.0.4" << false << true;
        QTest::newRow("1.0.4.0") << "1.0.4.0" << false << true;
        QTest::newRow("1.0.5") << "1.0.5" << true << true;
        QTest::newRow("1.0.10") << "1.0.10" << true << true;
        QTest::newRow("1.1.0") << "1.1.0" << true << true;
        QTest::newRow("2.0.0") << "2.0.0" << true << true;
        QTest::newRow("2") << "2" << true << true;
        QTest::newRow("1.0.5-beta") << "1.0.5-beta" << false << false;
        QTest::newRow("1.0.5 with a space") << "1.0.5 " << false << false;
        QTest::newRow("abc") << "abc" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void versionComparer() {
        QFETCH(QString, candidate);
        QFETCH(bool, newer);
        QFETCH(bool, parses);
        QCOMPARE(VersionComparer::isNewer(candidate, QStringLiteral("1.0.4")), newer);
        QCOMPARE(VersionComparer::parse(candidate).has_value(), parses);
    }

    // What is stored under "Setting" decides: the dialog with the stored version, or nothing.
    void check_data() {
        // A null QVariant stands for no "Setting" at all; check turns it into nullopt.
        QTest::addColumn<QVariant>("setting");   // text, or null for none stored
        QTest::addColumn<bool>("opens");
        const auto with = [](const QString &version) {
            return QVariant(QString::fromUtf8(kSettingTemplate).arg(version));
        };
        QTest::newRow("1.0.3") << with("1.0.3") << false;
        QTest::newRow("1.0.4") << with("1.0.4") << false;
        QTest::newRow("1.0.4.0") << with("1.0.4.0") << false;
        QTest::newRow("1.0.5") << with("1.0.5") << true;
        QTest::newRow("1.1.0") << with("1.1.0") << true;
        QTest::newRow("2.0.0") << with("2.0.0") << true;
        QTest::newRow("1.0.5-beta") << with("1.0.5-beta") << false;
        QTest::newRow("abc") << with("abc") << false;
        // A number where text is expected, as here, gives no dialog even though 1.05 would read as
        // newer.
        QTest::newRow("the number 1.05") << QVariant(R"({"tv_virsion":1.05,"tv_dowtext":["a"]})") << false;
        QTest::newRow("no version") << QVariant(R"({"tv_dowtext":["a"]})") << false;
        QTest::newRow("nothing stored") << QVariant() << false;
        QTest::newRow("not JSON") << QVariant("{tv_virsion:") << false;
        QTest::newRow("a JSON list") << QVariant(R"(["1.0.5"])") << false;
        // The change log must be a JSON list: missing, a text or a record all give no dialog,
        // while an empty list still opens one.
        QTest::newRow("change log missing") << QVariant(R"({"tv_virsion":"1.0.5"})") << false;
        QTest::newRow("change log a text") << QVariant(R"({"tv_virsion":"1.0.5","tv_dowtext":"a"})") << false;
        QTest::newRow("change log a record") << QVariant(R"({"tv_virsion":"1.0.5","tv_dowtext":{"a":1}})") << false;
        QTest::newRow("empty change log") << QVariant(R"({"tv_virsion":"1.0.5","tv_dowtext":[]})") << true;
    }
    void check() {
        QFETCH(QVariant, setting);
        QFETCH(bool, opens);
        store(setting.isNull() ? std::nullopt : std::optional<QString>(setting.toString()));
        Utils::showSimpleVersionModal();
        // The dialog goes straight onto the empty navigator, so it opening means a depth of
        // exactly 1.
        QCOMPARE(m_nav->depth(), opens ? 1 : 0);
        if (!opens)
            return;
        QVERIFY(m_nav->routeAt(0)->isDialog);
        VersionModalState *state = topOffer();
        QVERIFY(state);
        QCOMPARE(state->title(), QStringLiteral("مۇھىم يېڭىلاش!"));
        // The expected version is read back from the stored JSON, so each row checks its own
        // value.
        const QString version = QJsonDocument::fromJson(setting.toString().toUtf8()).object().value("tv_virsion").toString();
        QCOMPARE(state->version(), version);
        // A fresh dialog shows "0" and the buttons, not the bar.
        QCOMPARE(state->progress(), QStringLiteral("0"));
        QVERIFY(!state->showsBar());
    }

    // Each call reads the settings again; without a navigator nothing shows and nothing fails.
    void checkReadsEachTime() {
        // 1.0.4 is not newer than the running version, so nothing opens; the next store shows the
        // same call reading the settings again.
        store(QStringLiteral(R"({"tv_virsion":"1.0.4","tv_dowtext":["a"]})"));
        Utils::showSimpleVersionModal();
        QCOMPARE(m_nav->depth(), 0);
        store(QStringLiteral(R"({"tv_virsion":"1.0.6","tv_dowtext":["x","y","z"]})"));
        Utils::showSimpleVersionModal();
        QCOMPARE(m_nav->depth(), 1);
        QCOMPARE(topOffer()->lines(), (QStringList{"x", "y", "z"}));
        QCOMPARE(topOffer()->version(), QStringLiteral("1.0.6"));
        // later() on the dialog this check opens pops it, back to depth 0.
        topOffer()->later();
        QCOMPARE(m_nav->depth(), 0);

        // The navigator goes, and the deferred deletes run now, so the two calls below really meet
        // no navigator; the first gives a null handle, the second must simply not crash.
        m_nav.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Utils::showVersionUpdateModal({QStringLiteral("a")}, {}, {}, QStringLiteral("1.0.5")));
        Utils::showSimpleVersionModal();
    }

    // The action area by progress: 0 < p < 100 shows the bar with floor(p) %, else the buttons.
    void progress_data() {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("white");
        QTest::newRow("0.004") << 0.004 << "0" << false << 0 << false;
        QTest::newRow("0.42") << 0.42 << "42" << true << 42 << false;
        QTest::newRow("0.55") << 0.55 << "55" << true << 55 << false;
        QTest::newRow("0.56") << 0.56 << "56" << true << 56 << true;
        QTest::newRow("0.996") << 0.996 << "100" << false << 100 << true;
    }
    void progress() {
        QFETCH(double, fraction);
        QFETCH(QString, text);
        QFETCH(bool, bar);
        QFETCH(int, percent);
        QFETCH(bool, white);
        auto shown = showDialog(QStringLiteral("ug"), {QStringLiteral("بىر"), QStringLiteral("ئىككى")});
        QVERIFY(shown);
        auto guard = qScopeGuard([&] { closePagesBefore(*shown->view); });
        // Kept to show that each progress event brings new badge colours.
        const QVariantList before = shown->state->badgeColors();
        EventBus::emitEvent(QStringLiteral("updateProgress"), fraction);
        QCOMPARE(shown->state->progress(), text);
        QCOMPARE(shown->state->percent(), percent);
        QVERIFY(shown->state->badgeColors() != before);   // new colours at every step
        QQuickItem *barItem = item(*shown, "versionModalBar");
        QQuickItem *buttons = item(*shown, "versionModalButtons");
        QCOMPARE(barItem->isVisible(), bar);
        QCOMPARE(buttons->isVisible(), !bar);
        if (bar) {
            QQuickItem *fill = item(*shown, "versionModalFill");
            // Fill width follows the percent, e.g. 42 % of a 400 px bar is 168 px.
            QCOMPARE(qRound(fill->width()), qRound(barItem->width() * percent / 100));
            // Right to left: the fill starts at the right edge.
            QCOMPARE(qRound(fill->x() + fill->width()), qRound(barItem->width()));
            QQuickItem *label = item(*shown, "versionModalPercent");
            QCOMPARE(label->property("text").toString(), QString::number(percent) + "%");
            QCOMPARE(label->property("color").value<QColor>(), white ? QColor(Qt::white) : QColor(Qt::black));
            shoot(*shown, QStringLiteral("progress-%1").arg(percent));
        }
    }

    // Opening: "يېڭىلاش" holds the focus; Enter runs update, the other button runs later; a tap
    // on the barrier leaves the dialog open; Back closes it.
    void focusBarrierBack() {
        auto shown = showDialog(QStringLiteral("ug"), {QStringLiteral("بىر")});
        QVERIFY(shown);
        auto guard = qScopeGuard([&] { closePagesBefore(*shown->view); });
        QTRY_COMPARE(testenv::focusedName(*shown->view), QStringLiteral("versionModalUpdate"));
        QQuickItem *update = item(*shown, "versionModalUpdate");
        QTRY_COMPARE(update->property("focused").toBool(), true);
        QTest::keyClick(shown->view.get(), Qt::Key_Return);
        QCOMPARE(shown->updates, 1);
        QCOMPARE(shown->laters, 0);
        // The page plus the dialog: running update leaves the dialog on the stack.
        QCOMPARE(m_nav->depth(), 2);   // neither button closes the dialog by itself

        // The barrier: black at 70 %, and a tap on it changes nothing.
        QQuickItem *view = findItem(shown->view->rootObject(), QStringLiteral("navigatorView"));
        // Any child of the navigator view with a colour, other than the dialog, counts as the
        // barrier; an alpha of 0.70 rounds to 70.
        bool barrierFound = false;
        for (QQuickItem *child : view->childItems()) {
            if (child != shown->dialog && child->property("color").isValid()) {
                QCOMPARE(qRound(child->property("color").value<QColor>().alphaF() * 100), 70);
                barrierFound = true;
            }
        }
        QVERIFY(barrierFound);
        // The corner point lies outside the dialog box, on the barrier.
        QTest::mouseClick(shown->view.get(), Qt::LeftButton, {}, QPoint(8, 8));
        // The tap handled through to a drawn frame, and whatever it might have set moving at rest.
        QSignalSpy frames(shown->view.get(), &QQuickWindow::frameSwapped);
        shown->view->update();
        QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty() && testenv::animationsSettled(shown->view->rootObject()), 30000);
        QCOMPARE(m_nav->depth(), 2);
        QCOMPARE(testenv::focusedName(*shown->view), QStringLiteral("versionModalUpdate"));
        // The other button runs later.
        QTest::keyClick(shown->view.get(), Qt::Key_Right);
        QTest::keyClick(shown->view.get(), Qt::Key_Left);
        // Clicked 20 px inside the button's own corner, mapped to window coordinates.
        QTest::mouseClick(shown->view.get(), Qt::LeftButton, {},
                          item(*shown, "versionModalLater")->mapToScene(QPointF(20, 20)).toPoint());
        QTRY_COMPARE(shown->laters, 1);
        QCOMPARE(m_nav->depth(), 2);
        shoot(*shown, QStringLiteral("dialog-ug"));

        // Escape acts as Back and pops the dialog, leaving the page at depth 1.
        QTest::keyClick(shown->view.get(), Qt::Key_Escape);
        QTRY_COMPARE(m_nav->depth(), 1);
        // Closing the dialog must also drop its "updateProgress" listener.
        QTRY_VERIFY(!EventBus::hasListener(QStringLiteral("updateProgress")));
    }

    // A long change log is cut at 300 h and cannot be scrolled.
    void longChangeLog() {
        // Twenty lines overflow the list's fixed height.
        QStringList lines;
        for (int i = 1; i <= 20; ++i)
            lines << QStringLiteral("%1-قۇر: ئۆزگىرىش ھەققىدە بىر قانچە سۆز").arg(i);
        auto shown = showDialog(QStringLiteral("ug"), lines);
        QVERIFY(shown);
        auto guard = qScopeGuard([&] { closePagesBefore(*shown->view); });
        QQuickItem *list = item(*shown, "versionModalLines");
        // 300 design units on a 1080-high design scale to 300 × 720 / 1080 = 200 px in a 720-high
        // window.
        QCOMPARE(list->height(), 300 * 720.0 / 1080);
        QCOMPARE(list->property("interactive").toBool(), false);
        QVERIFY(list->property("clip").toBool());
        QVERIFY(list->property("contentHeight").toReal() > list->height());
        // At most 70 % of the window height, 504 px, with half a pixel of slack.
        QVERIFY(item(*shown, "versionModalBox")->height() <= 0.7 * 720 + 0.5);
        // A drag over the list moves nothing.
        QTest::mousePress(shown->view.get(), Qt::LeftButton, {}, QPoint(640, 420));
        for (int y = 400; y >= 200; y -= 20)
            QTest::mouseMove(shown->view.get(), QPoint(640, y), 5);
        QTest::mouseRelease(shown->view.get(), Qt::LeftButton, {}, QPoint(640, 200));
        QCOMPARE(list->property("contentY").toReal(), 0.0);
        shoot(*shown, QStringLiteral("long-ug"));
    }

    // Fonts follow the stored "lang"; the texts keep their wording; the layout its direction.
    void languages_data() {
        // header and body are the expected font family names of the title and of a change-log
        // line.
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QSize>("size");
        QTest::newRow("ug") << "ug" << "Qaruvel" << "UKIJEkran" << QSize(1280, 720);
        QTest::newRow("zh") << "zh" << "Microsoft" << "Microsoft" << QSize(1280, 720);
        QTest::newRow("ug 1920") << "ug" << "Qaruvel" << "UKIJEkran" << QSize(1920, 1080);
        QTest::newRow("zh 1920") << "zh" << "Microsoft" << "Microsoft" << QSize(1920, 1080);
    }
    void languages() {
        QFETCH(QString, lang);
        QFETCH(QString, header);
        QFETCH(QString, body);
        QFETCH(QSize, size);
        auto shown = showDialog(lang, {QStringLiteral("قىسقا تىياتىرلار تېخىمۇ تېز ئېچىلىدۇ"),
                                       QStringLiteral("ئەزالار مەركىزىگە يېڭىلاش كۇنۇپكىسى قوشۇلدى"),
                                       QStringLiteral("قويغۇچتىكى بەزى خاتالىقلار تۈزىتىلدى")}, size);
        QVERIFY(shown);
        auto guard = qScopeGuard([&] { closePagesBefore(*shown->view); });
        QCOMPARE(item(*shown, "versionModalTitle")->property("font").value<QFont>().family(), header);
        QCOMPARE(item(*shown, "versionModalTitle")->property("text").toString(), QStringLiteral("مۇھىم يېڭىلاش!"));
        QCOMPARE(item(*shown, "versionModalVersion")->property("text").toString(), QStringLiteral("Version_1.0.5"));
        QCOMPARE(item(*shown, "versionModalLine")->property("font").value<QFont>().family(), body);
        // The box is 800 units of a 1920 design width: 1280 gives 533.3, rounded to 533; 1920
        // gives 800.
        QCOMPARE(qRound(item(*shown, "versionModalBox")->width()), qRound(800 * size.width() / 1920.0));
        // "كېيىن" then "يېڭىلاش" in reading order.
        const QQuickItem *later = item(*shown, "versionModalLater");
        const QQuickItem *update = item(*shown, "versionModalUpdate");
        const qreal laterX = later->mapToScene(QPointF()).x();
        const qreal updateX = update->mapToScene(QPointF()).x();
        // For "ug" the later button sits right of update, reading right to left; "zh" reverses
        // this.
        QCOMPARE(laterX > updateX, lang != QLatin1String("zh"));
        // A "-tv" suffix keeps pictures taken under SARVEK_FORM_FACTOR=tv apart from desktop ones.
        const QString form = qEnvironmentVariable("SARVEK_FORM_FACTOR") == QLatin1String("tv") ? QStringLiteral("-tv") : QString();
        shoot(*shown, QStringLiteral("dialog-%1-%2%3").arg(lang).arg(size.width()).arg(form));
        // An event at 0.42 swaps the buttons for the bar, so the second picture shows the bar at
        // 42 %.
        EventBus::emitEvent(QStringLiteral("updateProgress"), 0.42);
        shoot(*shown, QStringLiteral("bar-%1-%2%3").arg(lang).arg(size.width()).arg(form));
    }
};

QTEST_MAIN(TestVersionCheck)
#include "tst_versioncheck.moc"
