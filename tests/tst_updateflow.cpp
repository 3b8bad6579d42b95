// The update offer in the application's own frame against the demo server: the start-up
// stores the server's settings (1.0.5), the check opens the dialog, "يېڭىلاش" downloads the
// demo package with its progress bar, and the checked file's place shows in the toast.
// With SARVEK_SHOT_DIR set, the three moments are photographed there (run it under xvfb-run
// with QT_QPA_PLATFORM=xcb to see them as a screen would).
#include "ApiServer.h"
#include "DemoUpdate.h"
#include "QuickItems.h"
#include "TestEnv.h"

#include "Startup.h"
#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/VersionCheck.h"
#include "components/VersionModalState.h"
#include "pages/splash/SplashState.h"
#include "platform/Navigator.h"
#include "platform/PreferenceStore.h"

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace apiserver;

// Where a piece of a line stands when the line is laid out in its own direction.
qreal pieceAt(const QString &text, const QFont &font, int from, int length) {
    return testenv::glyphsCentre(text, font, from, length);
}

// The whole application frame in a 1280 x 720 window over the home screen, in a language.
struct App {
    QObject owner;
    QTemporaryDir prefsDir;
    QQmlEngine engine;
    QQuickView view{&engine, nullptr};

    void start(const QString &lang) {
        PreferenceStore *store = PreferenceStore::open(prefsDir.filePath(QStringLiteral("preferences.json")), &owner);
        store->set(QStringLiteral("lang"), lang);
        Utils::resetUserinfoSnapshot();
        Startup::Options options;
        options.store = store;
        options.owner = &owner;
        Controller *controller = Startup::prepare(options);
        QTRY_VERIFY(Utils::local(QStringLiteral("Setting")).has_value());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 720);
        QVERIFY(Startup::startFrame(&engine, &view, controller));
        view.show();
        view.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        Navigator *navigator = Startup::navigator();
        QVERIFY(navigator);
        // Over the home screen: the splash replaces the top route when its countdown ends.
        QTRY_VERIFY_WITH_TIMEOUT(!qobject_cast<SplashState *>(navigator->stateAt(navigator->depth() - 1)), 20000);
    }
    // The pages go while the window and the engine are still there: what they let go later
    // is let go now, and the scene graph frees their textures at one more frame.
    void closePages() {
        delete Startup::navigator();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        view.releaseResources();
        view.grabWindow();
    }
    void shoot(const QString &name) {
        const QString dir = qEnvironmentVariable("SARVEK_SHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        view.grabWindow().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
};

class TestUpdateFlow : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiServer> m_server;

private slots:
    void initTestCase() {
        testenv::isolateXdg();
        m_server = testenv::startServer();
        QVERIFY(m_server);
        m_server->enableDemoCatalogue();
    }

    void offerDownloadHandOver_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("ug") << "ug";
        QTest::newRow("zh") << "zh";
    }
    void offerDownloadHandOver() {
        QFETCH(QString, lang);
        qunsetenv("TMPDIR");
        QTemporaryDir tmp;
        qputenv("TMPDIR", tmp.path().toUtf8());
        auto restore = qScopeGuard([] { qunsetenv("TMPDIR"); });
        App app;
        app.start(lang);
        if (QTest::currentTestFailed())
            return;
        QQuickView &view = app.view;
        Navigator *navigator = Startup::navigator();
        const int below = navigator->depth();

        Utils::showSimpleVersionModal();
        QCOMPARE(navigator->depth(), below + 1);
        auto *state = qobject_cast<VersionModalState *>(navigator->stateAt(navigator->depth() - 1));
        QVERIFY(state);
        QCOMPARE(state->version(), QStringLiteral("1.0.5"));
        QCOMPARE(state->lines().size(), 3);
        QTRY_COMPARE(testenv::focusedName(view), QStringLiteral("versionModalUpdate"));
        QTRY_VERIFY(testenv::animationsSettled(view.contentItem()));
        app.shoot(QStringLiteral("flow-%1-1-dialog").arg(lang));

        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(state->showsBar() && state->percent() >= 30, 60000);
        QQuickItem *bar = testenv::findItem(navigator->currentPage(), QStringLiteral("versionModalBar"));
        QVERIFY(bar && bar->isVisible());
        app.shoot(QStringLiteral("flow-%1-2-progress").arg(lang));

        // The label, then the path as one isolated piece.
        const QString lead = Utils::pathLine(Utils::kApkPathPrefix, {}) + QChar(0x2068);
        const QString expected = lead + tmp.path() + QStringLiteral("/TOVRIM_update-");
        QTRY_VERIFY_WITH_TIMEOUT(LoadingService::instance()->isVisible()
                                     && LoadingService::instance()->message().startsWith(expected), 60000);
        const QString message = LoadingService::instance()->message();
        QVERIFY(message.endsWith(QChar(0x2069)));
        const QString path = message.mid(lead.size()).chopped(1);
        // The place stays readable after the toast: a plain line inside the dialog's box, which
        // stays open until the user goes Back.
        QCOMPARE(navigator->depth(), below + 1);
        QCOMPARE(state->savedPath(), path);
        QQuickItem *line = testenv::findItem(navigator->currentPage(), QStringLiteral("versionModalPath"));
        QVERIFY(line);
        QTRY_VERIFY(line->isVisible());
        QCOMPARE(line->property("text").toString(), Utils::pathLine(Utils::kApkPathPrefix, path));
        // Read right to left as written: the label, its colon, then the path, whose own
        // slashes and dashes keep their places (left to right) in both languages.
        const QString text = line->property("text").toString();
        const QFont font = line->property("font").value<QFont>();
        const qreal label = pieceAt(text, font, int(text.indexOf(QStringLiteral("يولى"))), 4);
        const qreal colon = pieceAt(text, font, int(text.indexOf(QLatin1Char(':'))), 1);
        const int start = int(text.indexOf(QChar(0x2068))) + 1;
        const qreal slash = pieceAt(text, font, start, 1);
        const qreal tmpName = pieceAt(text, font, start + 1, 3);
        const int dash = int(text.lastIndexOf(QLatin1Char('-')));
        const qreal beforeDash = pieceAt(text, font, dash - 6, 6);   // "update"
        const qreal afterDash = pieceAt(text, font, dash + 1, 6);
        QVERIFY2(label > colon && colon > slash && colon > tmpName,
                 qPrintable(QStringLiteral("label %1, colon %2, path %3").arg(label).arg(colon).arg(slash)));
        QVERIFY2(slash < tmpName && beforeDash < pieceAt(text, font, dash, 1) && pieceAt(text, font, dash, 1) < afterDash,
                 qPrintable(QStringLiteral("path pieces out of order")));
        QCOMPARE(line->property("textFormat").toInt(), 0);   // Text.PlainText
        QQuickItem *box = testenv::findItem(navigator->currentPage(), QStringLiteral("versionModalBox"));
        QVERIFY(box);
        const QRectF inBox = line->mapRectToItem(box, QRectF(0, 0, line->width(), line->height()));
        QVERIFY2(QRectF(0, 0, box->width(), box->height()).contains(inBox), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(inBox.x()).arg(inBox.y()).arg(inBox.width()).arg(inBox.height())));
        const qreal drawn = line->property("contentWidth").toReal();
        QVERIFY(drawn > 0 && drawn <= line->width() + 1);
        QVERIFY(path.startsWith(tmp.path() + QStringLiteral("/TOVRIM_update-")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), update::package());
        QCOMPARE(file.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther), QFile::Permissions());
        QTRY_VERIFY(testenv::animationsSettled(view.contentItem()));
        app.shoot(QStringLiteral("flow-%1-3-toast").arg(lang));
        LoadingService::instance()->hide();
        QTRY_VERIFY(testenv::animationsSettled(view.contentItem()));
        app.shoot(QStringLiteral("flow-%1-4-path").arg(lang));
        QTest::keyClick(&view, Qt::Key_Escape);
        QTRY_COMPARE(navigator->depth(), below);

        LoadingService::instance()->hide();
        app.closePages();
    }

    // A toast over the sign-in page stands clear of the panel's border (inside it, below its
    // controls), in both languages and on both form factors.
    void toastClearOfTheSignInPanel_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("television");
        QTest::newRow("ug, desktop") << "ug" << false;
        QTest::newRow("zh, desktop") << "zh" << false;
        QTest::newRow("ug, television") << "ug" << true;
        QTest::newRow("zh, television") << "zh" << true;
    }
    void toastClearOfTheSignInPanel() {
        QFETCH(QString, lang);
        QFETCH(bool, television);
        if (television)
            qputenv("SARVEK_FORM_FACTOR", "tv");
        auto restore = qScopeGuard([] { qunsetenv("SARVEK_FORM_FACTOR"); });
        App app;
        app.start(lang);
        if (QTest::currentTestFailed())
            return;
        Navigator *navigator = Startup::navigator();
        QVERIFY(navigator->push(QStringLiteral("/login")));
        QQuickItem *panel = nullptr;
        QTRY_VERIFY((panel = testenv::findItem(navigator->currentPage(), QStringLiteral("loginPanel"))));
        // As the phone sign-in says a number is wrong.
        LoadingService::toast(QStringLiteral("تېلېفون نومۇرىنى توغرا كىرگۈزۈڭ"));
        QQuickItem *box = testenv::findItem(app.view.contentItem(), QStringLiteral("toastBox"));
        QVERIFY(box);
        QTRY_COMPARE(box->opacity(), 1.0);
        const QRectF toast = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        const QRectF frame = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        app.shoot(QStringLiteral("toast-%1-%2").arg(lang, television ? QStringLiteral("tv") : QStringLiteral("desktop")));
        const QString where = QStringLiteral("toast %1..%2, panel bottom %3")
                                  .arg(toast.top()).arg(toast.bottom()).arg(frame.bottom());
        QVERIFY2(toast.bottom() < frame.bottom() - 2 || toast.top() > frame.bottom() + 2, qPrintable(where));
        LoadingService::instance()->hide();
        app.closePages();
    }
};

QTEST_MAIN(TestUpdateFlow)
#include "tst_updateflow.moc"
