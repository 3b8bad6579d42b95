// The start-up against the loopback HTTPS server: what is sent (settings always, the user
// refresh only for a usable stored user), what the replies leave in the preference store and
// the global store, and the frame's locale, font and direction from the first frame.
#include "ApiServer.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "PluginRegistry.h"
#include "Startup.h"
#include "VlcBindingInterface.h"
#include "WindowControlInterface.h"
#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Translator.h"
#include "pages/splash/SplashState.h"
#include "platform/FontMap.h"
#include "platform/HttpClientFactory.h"
#include "platform/Navigator.h"
#include "platform/PreferenceStore.h"
#include "platform/ScreenScaler.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

using namespace apiserver;

Q_DECLARE_METATYPE(apiserver::ScriptedReply)

namespace {

QVariantMap parse(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).toVariant().toMap(); }

// Whether the controller's ready step has run since readyLogged() was last cleared: the step
// logs "加载完成". Everything logged still goes on to the test library's own handler.
bool &readyLogged() {
    static bool logged = false;
    return logged;
}
QtMessageHandler &testLibraryHandler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}
void noteReadyStep(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (message == QStringLiteral("加载完成"))
        readyLogged() = true;
    testLibraryHandler()(type, context, message);
}

// Pages deleted before their window: a shown window frees their pictures' textures at the
// next frame it draws; a window never shown holds none, and the pages' objects go at once.
bool nextFrameDrawn(QQuickWindow &window) {
    if (!window.isExposed()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    }
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    window.update();
    return QTest::qWaitFor([&] { return !frames.isEmpty(); }, 30000);
}

// Stand-ins for the host's plug-ins that note what the start-up asked of them.
QStringList &pluginCalls() {
    static QStringList calls;
    return calls;
}

class NotingVlc : public QObject, public VlcBindingInterface {
    Q_OBJECT
    Q_INTERFACES(VlcBindingInterface)
public:
    bool initialize() override {
        pluginCalls() << QStringLiteral("vlc");
        return true;
    }
    bool isInitialized() const override { return true; }
    void setTrustedCaFile(const QString &) override {}
    void setFrameFormat(FrameFormat) override {}
    Handle createPlayer(EventHandler) override {
        pluginCalls() << QStringLiteral("vlc player");
        return 0;
    }
    bool open(Handle, const QString &, const QStringList &) override { return false; }
    void play(Handle) override {}
    void pause(Handle) override {}
    void stop(Handle) override {}
    void seek(Handle, qint64) override {}
    void setRate(Handle, double) override {}
    void setVolume(Handle, double) override {}
    double rate(Handle) const override { return -1; }
    double volume(Handle) const override { return -1; }
    QList<Track> audioTracks(Handle) const override { return {}; }
    QList<Track> subtitleTracks(Handle) const override { return {}; }
    void setAudioTrack(Handle, int) override {}
    void setSubtitleTrack(Handle, int) override {}
    void setVideoSink(Handle, QVideoSink *) override {}
    void release(Handle) override {}
    int pendingReleases() const override { return 0; }
};

class NotingWindow : public QObject, public WindowControlInterface {
    Q_OBJECT
    Q_INTERFACES(WindowControlInterface)
public:
    explicit NotingWindow(bool hasWindow) : m_hasWindow(hasWindow) {}
    bool ensureInitialized() override {
        pluginCalls() << QStringLiteral("window");
        return m_hasWindow;
    }
    void setAspectRatio(double ratio) override { pluginCalls() << QStringLiteral("ratio %1").arg(ratio, 0, 'f', 6); }
    double aspectRatio() const override { return 0; }
    void setMinimumSize(const QSize &size) override {
        pluginCalls() << QStringLiteral("minimum %1x%2").arg(size.width()).arg(size.height());
    }
    QSize minimumSize() const override { return {}; }
    void setFullScreen(bool) override { pluginCalls() << QStringLiteral("full screen"); }
    bool isFullScreen() const override { return false; }

private:
    bool m_hasWindow;
};

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ApiServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QObject> m_owner;
    PreferenceStore *m_store = nullptr;
    Controller *m_controller = nullptr;

    // A fresh "installation": an empty store, or one holding `stored`.
    void install(const QMap<QString, QString> &stored = {}) {
        m_owner = std::make_unique<QObject>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = PreferenceStore::open(m_dir->filePath(QStringLiteral("preferences.json")), m_owner.get());
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            m_store->set(it.key(), it.value());
        Utils::resetUserinfoSnapshot();
    }

    void start() {
        Startup::Options options;
        options.store = m_store;
        options.owner = m_owner.get();
        m_controller = Startup::prepare(options);
    }

private slots:
    void initTestCase() {
        testenv::isolateXdg();
        m_server = testenv::startServer();
        QVERIFY(m_server);
        m_server->enableDemoCatalogue();
    }

    void init() {
        m_server->clearScripts();
        m_server->clearRequests();
    }

    void cleanup() {
        Utils::setCommoncontroller(nullptr);
        m_controller = nullptr;
        m_owner.reset();
        m_store = nullptr;
    }

    // The folder Qt keeps compiled QML in, and the folders above it named after the program,
    // are the user's alone whatever the umask; Qt keeps using it: a QML file an engine loads
    // from disk leaves its compiled form there.
    void qmlCacheFolderIsPrivate_data() {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 002") << 002;
    }
    void qmlCacheFolderIsPrivate() {
        QFETCH(int, mask);
        QTemporaryDir cacheHome;
        QVERIFY(cacheHome.isValid());
        const QByteArray cacheHomeBefore = qgetenv("XDG_CACHE_HOME");
        const QString organisation = QCoreApplication::organizationName();
        const QString application = QCoreApplication::applicationName();
        const mode_t maskBefore = ::umask(mode_t(mask));
        const auto restore = qScopeGuard([&] {
            ::umask(maskBefore);
            qputenv("XDG_CACHE_HOME", cacheHomeBefore);
            QCoreApplication::setOrganizationName(organisation);
            QCoreApplication::setApplicationName(application);
        });
        qputenv("XDG_CACHE_HOME", cacheHome.path().toUtf8());
        // Named as the host names the program.
        QCoreApplication::setOrganizationName(QStringLiteral("com.dorvexna"));
        QCoreApplication::setApplicationName(QStringLiteral("sarvek_tv"));
        install();
        start();
        const QString folder = cacheHome.filePath(QStringLiteral("com.dorvexna/sarvek_tv/qmlcache"));
        const auto modeOf = [](const QString &path) {
            struct stat info {};
            return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
        };
        for (const QString &path : {cacheHome.filePath(QStringLiteral("com.dorvexna")),
                                    cacheHome.filePath(QStringLiteral("com.dorvexna/sarvek_tv")), folder})
            QVERIFY2(modeOf(path) == 0700, qPrintable(QStringLiteral("%1: %2").arg(path).arg(modeOf(path), 0, 8)));

        QTemporaryDir sources;
        QFile probe(sources.filePath(QStringLiteral("Probe.qml")));
        QVERIFY(probe.open(QIODevice::WriteOnly));
        probe.write("import QtQml\nQtObject { property int answer: 6 * 7 }\n");
        probe.close();
        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl::fromLocalFile(probe.fileName()));
        std::unique_ptr<QObject> made(component.create());
        QVERIFY2(made, qPrintable(component.errorString()));
        QCOMPARE(made->property("answer").toInt(), 42);
        QTRY_VERIFY(!QDir(folder).entryList({QStringLiteral("*.qmlc")}, QDir::Files).isEmpty());
        QCOMPARE(modeOf(folder), 0700);
        // What the start-up sent is answered and handled before the next case counts requests.
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/settings")));
    }

    void freshInstall() {
        install();
        start();
        QVERIFY(m_controller);
        QCOMPARE(Utils::Commoncontroller(), m_controller);
        QCOMPARE(m_controller->focusNodes().size(), 50);
        // Stored at once, before any reply.
        QCOMPARE(Utils::local(QStringLiteral("bofag")), std::optional<QString>(QStringLiteral("1")));

        QTRY_VERIFY(!(*m_controller)[QStringLiteral("SettingInfo")].isNull());
        const QList<ReceivedRequest> settings = m_server->requestsFor(QStringLiteral("tv/settings"));
        QCOMPARE(settings.size(), 1);
        QCOMPARE(settings.first().method, QByteArray("GET"));
        QVERIFY(!settings.first().body.contains("uid"));
        QVERIFY(!settings.first().target.contains("uid"));
        QVERIFY(m_server->requestsFor(QStringLiteral("tv/userUpdate")).isEmpty());

        const QVariantMap info = (*m_controller)[QStringLiteral("SettingInfo")].toMap();
        QCOMPARE(info.value(QStringLiteral("tv_virsion")).toString(), QStringLiteral("1.0.5"));
        QCOMPARE(parse(*Utils::local(QStringLiteral("Setting"))), info);
        QCOMPARE(Utils::local(QStringLiteral("tv_bg")).value_or(QString()), info.value(QStringLiteral("tv_bgimg")).toString());
        QVERIFY(!Utils::local(QStringLiteral("Userinfo")));
        QVERIFY(!Utils::local(QStringLiteral("Tokens")));
    }

    void playerChoice_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << QString() << "1";
        QTest::newRow("automatic") << "0" << "0";
        QTest::newRow("second player") << "2" << "2";
    }
    void playerChoice() {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        install(stored.isNull() ? QMap<QString, QString>{} : QMap<QString, QString>{{QStringLiteral("bofag"), stored}});
        start();
        QCOMPARE(Utils::local(QStringLiteral("bofag")).value_or(QString()), expected);
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/settings")));
    }

    // The window's shape on the desktop, nothing on a television; libVLC is never started here
    // (the first player starts it).
    void plugins_data() {
        QTest::addColumn<QString>("formFactor");
        QTest::addColumn<bool>("hasWindow");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("desktop") << "desktop" << true
                                 << QStringList{"window", "ratio 1.777778", "minimum 800x450"};
        QTest::newRow("desktop without a window") << "desktop" << false << QStringList{"window"};
        QTest::newRow("television") << "tv" << true << QStringList();
    }
    void plugins() {
        QFETCH(QString, formFactor);
        QFETCH(bool, hasWindow);
        QFETCH(QStringList, calls);
        pluginCalls().clear();
        PluginRegistrar(QStringLiteral("VlcBindingLibrary"), nullptr, nullptr).publish(new NotingVlc);
        PluginRegistrar(QStringLiteral("WindowControlLibrary"), nullptr, nullptr).publish(new NotingWindow(hasWindow));
        qputenv("SARVEK_FORM_FACTOR", formFactor.toUtf8());
        install();
        Startup::Options options;
        options.store = m_store;
        options.owner = m_owner.get();
        options.plugins = &PluginRegistry::instance();
        m_controller = Startup::prepare(options);
        qunsetenv("SARVEK_FORM_FACTOR");
        PluginRegistry::instance().clear();
        QCOMPARE(pluginCalls(), calls);
        // The start-up goes on either way.
        QVERIFY(m_controller);
        QCOMPARE(Utils::local(QStringLiteral("bofag")), std::optional<QString>(QStringLiteral("1")));
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/settings")));
    }

    // Which stored user records are refreshed, and with what body.
    void storedUser_data() {
        QTest::addColumn<QString>("userinfo");
        QTest::addColumn<QByteArray>("body");   // empty: no refresh is sent
        QTest::newRow("id 42") << R"({"id":42,"nickName":"a","end_time":0})" << QByteArray("uid=42&device=web");
        QTest::newRow("id as text") << R"({"id":"42","nickName":"a"})" << QByteArray("uid=42&device=web");
        QTest::newRow("no id") << R"({"nickName":"a"})" << QByteArray();
        QTest::newRow("null id") << R"({"id":null,"nickName":"a"})" << QByteArray();
        QTest::newRow("id 0") << R"({"id":0,"nickName":"a"})" << QByteArray();
        QTest::newRow("negative id") << R"({"id":-42,"nickName":"a"})" << QByteArray();
        QTest::newRow("id not a number") << R"({"id":"abc","nickName":"a"})" << QByteArray();
        QTest::newRow("null record") << "null" << QByteArray();
        QTest::newRow("not JSON") << "{id:42" << QByteArray();
    }
    void storedUser() {
        QFETCH(QString, userinfo);
        QFETCH(QByteArray, body);
        install({{QStringLiteral("Userinfo"), userinfo}});
        start();
        if (body.isEmpty()) {
            QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/settings")));
            QVERIFY(m_server->requestsFor(QStringLiteral("tv/userUpdate")).isEmpty());
            QCOMPARE(Utils::local(QStringLiteral("Userinfo")), std::optional<QString>(userinfo));
            return;
        }
        QTRY_COMPARE(m_server->requestsFor(QStringLiteral("tv/userUpdate")).size(), 1);
        const ReceivedRequest request = m_server->requestsFor(QStringLiteral("tv/userUpdate")).first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.body, body);

        // The demo server answers with its own record of user 42: stored whole, id as token.
        QTRY_COMPARE((*m_controller)[QStringLiteral("userInfo")].toMap().value(QStringLiteral("end_time")).toInt(), 30);
        const QVariantMap stored = parse(*Utils::local(QStringLiteral("Userinfo")));
        QCOMPARE(stored.value(QStringLiteral("id")).toInt(), 42);
        QCOMPARE(stored.value(QStringLiteral("end_time")).toInt(), 30);
        QCOMPARE(stored, (*m_controller)[QStringLiteral("userInfo")].toMap());
        QCOMPARE(Utils::local(QStringLiteral("Tokens")), std::optional<QString>(QStringLiteral("42")));
        // The snapshot stays the record of the start.
        QCOMPARE(Utils::userinfo(), std::optional<QString>(userinfo));
    }

    // The controller's ready step (after the first frame) sets the stored user; a refresh that
    // comes later replaces it.
    void readyThenRefresh() {
        install({{QStringLiteral("Userinfo"), QStringLiteral(R"({"id":42,"nickName":"a"})")}});
        ScriptedReply late = testenv::reply(R"({"code":200,"msg":"ok","data":{"id":42,"nickName":"b"}})");
        late.delayMs = 1500;
        m_server->script(QStringLiteral("tv/userUpdate"), late);
        start();
        QQmlEngine engine;
        QQuickView view(&engine, nullptr);
        view.resize(640, 360);
        QVERIFY(Startup::startFrame(&engine, &view, m_controller));
        QVERIFY(!m_controller->store().contains(QStringLiteral("userInfo")));
        view.show();
        const auto nickName = [this] {
            return (*m_controller)[QStringLiteral("userInfo")].toMap().value(QStringLiteral("nickName")).toString();
        };
        QTRY_COMPARE(nickName(), QStringLiteral("a"));
        QTRY_COMPARE_WITH_TIMEOUT(nickName(), QStringLiteral("b"), 5000);
        // Pages go before their window, or their pictures' textures are never freed.
        delete Startup::navigator();
    }

    // A refresh that lands before the first frame stands: the controller's ready step does not
    // put the older record of the start back.
    void refreshThenReady() {
        install({{QStringLiteral("Userinfo"), QStringLiteral(R"({"id":42,"nickName":"a"})")}});
        m_server->script(QStringLiteral("tv/userUpdate"),
                         testenv::reply(R"({"code":200,"msg":"ok","data":{"id":42,"nickName":"b"}})"));
        start();
        const auto nickName = [this] {
            return (*m_controller)[QStringLiteral("userInfo")].toMap().value(QStringLiteral("nickName")).toString();
        };
        QTRY_COMPARE(nickName(), QStringLiteral("b"));
        QQmlEngine engine;
        QQuickView view(&engine, nullptr);
        view.resize(640, 360);
        QVERIFY(Startup::startFrame(&engine, &view, m_controller));
        QTest::ignoreMessage(QtDebugMsg, "加载完成");   // the ready step must run in this test
        readyLogged() = false;
        testLibraryHandler() = qInstallMessageHandler(noteReadyStep);
        const auto restoreHandler = qScopeGuard([] { qInstallMessageHandler(testLibraryHandler()); });
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy swapped(&view, &QQuickWindow::frameSwapped);
        QTRY_VERIFY(swapped.count() >= 2);
        QTRY_VERIFY(readyLogged());   // the ready step, queued after the first frame, has run
        QCOMPARE(nickName(), QStringLiteral("b"));
        QCOMPARE(parse(*Utils::local(QStringLiteral("Userinfo"))).value(QStringLiteral("nickName")).toString(),
                 QStringLiteral("b"));
        delete Startup::navigator();
    }

    // The trust store's build, and with it every request, waits for the window's first frame;
    // a window that never shows one holds them only for a while.
    void networkWaitsForTheFirstFrame_data() {
        QTest::addColumn<bool>("shown");
        QTest::newRow("window shown") << true;
        QTest::newRow("window never shown") << false;
    }
    void networkWaitsForTheFirstFrame() {
        QFETCH(bool, shown);
        install();
        MyHttpOverrides::reset();   // as at a real start: no trust store yet
        QQmlEngine engine;
        QQuickView view(&engine, nullptr);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(640, 360);
        Startup::Options options;
        options.store = m_store;
        options.owner = m_owner.get();
        options.firstFrameOf = &view;
        m_controller = Startup::prepare(options);
        QVERIFY(Startup::startFrame(&engine, &view, m_controller));

        // Nothing goes out before the frame, and the splash asks for no picture (a slower
        // machine only makes this check weaker).
        QTest::qWait(300);   // a window for what must not happen: no state marks its end
        QVERIFY(!MyHttpOverrides::isReady());
        QVERIFY(m_server->requestsFor(QStringLiteral("tv/settings")).isEmpty());
        // The splash hands over at its sixth second; a late frame must not leave this pointing
        // at a deleted picture.
        QPointer<QQuickItem> mountains = Startup::navigator()->currentPage()->findChild<QQuickItem *>(QStringLiteral("mountains"));
        QVERIFY(mountains);
        QVERIFY(mountains->property("source").toUrl().isEmpty());

        if (shown) {
            view.show();
            QTRY_VERIFY_WITH_TIMEOUT(!mountains || !mountains->property("source").toUrl().isEmpty(), 30000);
            QVERIFY2(mountains, "the splash handed over before it asked for its pictures");
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_server->requestsFor(QStringLiteral("tv/settings")).isEmpty(), 30000);
        QTRY_VERIFY(!(*m_controller)[QStringLiteral("SettingInfo")].isNull());
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/gethome")));
        delete Startup::navigator();
        QVERIFY(nextFrameDrawn(view));
    }

    // What the user refresh's reply leaves behind.
    void userReply_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("stored");
        QTest::newRow("200 with a user") << QByteArray(R"({"code":200,"msg":"ok","data":{"id":42,"nickName":"b","end_time":7}})")
                                         << true;
        QTest::newRow("500") << QByteArray(R"({"code":500,"msg":"no","data":null})") << false;
        QTest::newRow("200 with null data") << QByteArray(R"({"code":200,"msg":"ok","data":null})") << false;
        QTest::newRow("200 without id") << QByteArray(R"({"code":200,"msg":"ok","data":{"nickName":"b"}})") << false;
    }
    void userReply() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, stored);
        const QString before = QStringLiteral(R"({"id":42,"nickName":"a"})");
        install({{QStringLiteral("Userinfo"), before}});
        m_server->script(QStringLiteral("tv/userUpdate"), testenv::reply(reply));
        start();
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/userUpdate")));
        if (stored) {
            // The server has answered; the reply may still be on its way on a slow machine.
            QTRY_COMPARE(parse(*Utils::local(QStringLiteral("Userinfo"))).value(QStringLiteral("nickName")).toString(), QStringLiteral("b"));
            QCOMPARE(Utils::local(QStringLiteral("Tokens")), std::optional<QString>(QStringLiteral("42")));
            QCOMPARE((*m_controller)[QStringLiteral("userInfo")].toMap().value(QStringLiteral("end_time")).toInt(), 7);
        } else {
            QCOMPARE(Utils::local(QStringLiteral("Userinfo")), std::optional<QString>(before));
            QVERIFY(!Utils::local(QStringLiteral("Tokens")));
            QVERIFY(!m_controller->store().contains(QStringLiteral("userInfo")));
        }
    }

    // What the settings reply leaves behind; an earlier run stored "Setting" and "tv_bg".
    void settingsReply_data() {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QString>("setting");        // null: the earlier text stays
        QTest::addColumn<bool>("settingInfoSet");
        QTest::addColumn<QVariant>("settingInfo");
        QTest::addColumn<QString>("background");
        const QByteArray withData =
            R"({"code":200,"msg":"ok","data":{"tv_bgimg":"https://pictures.test/bg.png","tv_virsion":"1.0.5"}})";
        QTest::newRow("200 with data")
            << testenv::reply(withData) << R"({"tv_bgimg":"https://pictures.test/bg.png","tv_virsion":"1.0.5"})" << true
            << QVariant(QVariantMap{{"tv_bgimg", "https://pictures.test/bg.png"}, {"tv_virsion", "1.0.5"}})
            << "https://pictures.test/bg.png";
        QTest::newRow("200 without tv_bgimg")
            << testenv::reply(R"({"code":200,"data":{"tv_virsion":"1.0.5","tv_bgimg":null}})")
            << R"({"tv_bgimg":null,"tv_virsion":"1.0.5"})" << true
            << QVariant(QVariantMap{{"tv_bgimg", QVariant::fromValue(nullptr)}, {"tv_virsion", "1.0.5"}}) << "earlier-bg";
        // A success without a settings record keeps what an earlier run stored, like a failure.
        QTest::newRow("200 with null data") << testenv::reply(R"({"code":200,"msg":"ok","data":null})") << QString()
                                            << false << QVariant() << "earlier-bg";
        QTest::newRow("200 without data") << testenv::reply(R"({"code":200,"msg":"ok"})") << QString() << false
                                          << QVariant() << "earlier-bg";
        QTest::newRow("200 with a list") << testenv::reply(R"({"code":200,"data":[{"tv_bgimg":"x"}]})") << QString()
                                         << false << QVariant() << "earlier-bg";
        QTest::newRow("200 with a text") << testenv::reply(R"({"code":200,"data":"tv_bgimg"})") << QString() << false
                                         << QVariant() << "earlier-bg";
        QTest::newRow("code 500") << testenv::reply(R"({"code":500,"msg":"down","data":{"tv_bgimg":"x"}})") << QString() << false
                                  << QVariant() << "earlier-bg";
        ScriptedReply failure;
        failure.status = 503;
        failure.body = "busy";
        QTest::newRow("HTTP failure") << failure << QString() << false << QVariant() << "earlier-bg";
    }
    void settingsReply() {
        QFETCH(ScriptedReply, reply);
        QFETCH(QString, setting);
        QFETCH(bool, settingInfoSet);
        QFETCH(QVariant, settingInfo);
        QFETCH(QString, background);
        install({{QStringLiteral("Setting"), QStringLiteral(R"({"tv_virsion":"1.0.3"})")},
                 {QStringLiteral("tv_bg"), QStringLiteral("earlier-bg")}});
        m_server->script(QStringLiteral("tv/settings"), reply);
        start();
        if (reply.status != 200) {
            // A failed GET is asked once more after a second.
            QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(QStringLiteral("tv/settings")).size(), 2, 5000);
            QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/settings")));
        } else {
            QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/settings")));
        }
        QCOMPARE(Utils::local(QStringLiteral("Setting")).value_or(QString()),
                 setting.isNull() ? QStringLiteral(R"({"tv_virsion":"1.0.3"})") : setting);
        QCOMPARE(m_controller->store().contains(QStringLiteral("SettingInfo")), settingInfoSet);
        if (settingInfoSet) {
            const QVariant actual = (*m_controller)[QStringLiteral("SettingInfo")];
            QCOMPARE(actual.isNull(), settingInfo.isNull());
            if (!settingInfo.isNull())
                QCOMPARE(QJsonDocument::fromVariant(actual), QJsonDocument::fromVariant(settingInfo));
        }
        QCOMPARE(Utils::local(QStringLiteral("tv_bg")).value_or(QString()), background);
    }

    void jsonText_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << QVariant() << "null";
        QTest::newRow("map") << QVariant(QVariantMap{{"a", 1}, {"b", "x"}}) << R"({"a":1,"b":"x"})";
        QTest::newRow("list") << QVariant(QVariantList{1, "two"}) << R"([1,"two"])";
        QTest::newRow("text") << QVariant(QStringLiteral("ab\"c")) << "\"ab\\\"c\"";
        QTest::newRow("number") << QVariant(42) << "42";
    }
    void jsonText() {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(Startup::jsonText(value), text);
    }

    // The font map points every family the screens name at an installed face.
    void fontMap_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("installed");
        QTest::newRow("UKIJEkran") << "UKIJEkran" << "UKIJ Ekran";
        QTest::newRow("UKIJSlsTom") << "UKIJSlsTom" << "UKIJ Sulus Tom";
        QTest::newRow("Qaruvel") << "Qaruvel" << "UKIJ Tuz Tom";
        QTest::newRow("Microsoft") << "Microsoft" << "WenQuanYi Micro Hei";
    }
    void fontMap() {
        QFETCH(QString, family);
        QFETCH(QString, installed);
        FontMap::install();
        QCOMPARE(FontMap::resolvedFamily(family), installed);
    }

    // The first frame: locale, direction and theme font follow the stored "lang"; the splash is
    // the first page, named "/".
    void frame_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QString>("font");
        QTest::newRow("nothing stored") << QString() << "ug" << true << "UKIJ Ekran";
        QTest::newRow("ug") << "ug" << "ug" << true << "UKIJ Ekran";
        QTest::newRow("zh") << "zh" << "zh" << false << "WenQuanYi Micro Hei";
    }
    void frame() {
        QFETCH(QString, lang);
        QFETCH(QString, locale);
        QFETCH(bool, rightToLeft);
        QFETCH(QString, font);
        install(lang.isNull() ? QMap<QString, QString>{} : QMap<QString, QString>{{QStringLiteral("lang"), lang}});
        start();

        QQmlEngine engine;
        QQuickView view(&engine, nullptr);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 720);
        QVERIFY(Startup::startFrame(&engine, &view, m_controller));
        view.show();

        QCOMPARE(Translator::instance()->locale(), locale);
        QCOMPARE(QQmlProperty::read(view.rootObject(), QStringLiteral("LayoutMirroring.enabled"), qmlContext(view.rootObject())).toBool(),
                 rightToLeft);
        QCOMPARE(QFontInfo(QGuiApplication::font()).family(), font);

        Navigator *navigator = Startup::navigator();
        QVERIFY(navigator);
        QCOMPARE(navigator->depth(), 1);
        QCOMPARE(navigator->currentRoute()->settingsName, std::optional<QString>(QStringLiteral("/")));
        QVERIFY(!navigator->currentRoute()->name);
        QVERIFY(qobject_cast<SplashState *>(navigator->stateAt(0)));
        QVERIFY(navigator->currentPage()->isVisible());

        // The scaler follows the window.
        view.resize(960, 540);
        QTRY_COMPARE(ScreenScaler::instance()->windowWidth(), 960.0);
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/gethome")));
        delete Startup::navigator();   // pages go before their window,
        QVERIFY(nextFrameDrawn(view));   // which frees their textures at its next frame
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
