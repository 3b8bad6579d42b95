// The desktop host: its rules (16:9 sizing, DPI scaling, argument conversion), the boundary to
// the application library, the plug-ins it registers, and its light/dark preference reading.
#include "ColorSchemePreference.h"
#include "EngineEmbedding.h"
#include "HostRules.h"
#include "HostWindow.h"
#include "PluginRegistry.h"
#include "RendererChoice.h"
#include "ScreenInfoInterface.h"
#include "VlcBindingInterface.h"
#include "WindowControlInterface.h"
#include "WindowSizingEvent.h"

#include <QCloseEvent>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QGuiApplication>
#include <QLibrary>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <optional>

// Registers std::optional<QRect> with the meta-type system so the sizing rows can carry an
// optional monitor and an optional result as QTest columns.
Q_DECLARE_METATYPE(std::optional<QRect>)

namespace {

// What host/tests/EchoEntry.cpp keeps of its entry's call.
struct EntryRecord {
    // Number of times the entry ran; a single open must call it exactly once.
    int calls = 0;
    // ABI version the host passed to the entry, compared with SARVEK_HOST_ABI_VERSION.
    int abiVersion = 0;
    bool hadEngine = false;
    bool hadView = false;
    // Arguments as the entry received them, after the host's UTF-8 conversion.
    QList<QByteArray> arguments;
    // Plug-in names the registry held when the entry ran, in registration order.
    QStringList pluginsAtEntry;
};

// SARVEK_TEST_BIN must name the build's binary folder; if it is unset the path starts at
// "/host-tests" and initTestCase fails on the missing file.
QString echoLibraryPath()
{
    return qEnvironmentVariable("SARVEK_TEST_BIN") + QStringLiteral("/host-tests/echo_app_entry.so");
}

// QLibrary opens the same shared object the host loaded, so the resolved function reads that
// instance's record; destroying a QLibrary does not unload the library, so the pointer stays
// usable after return.
const EntryRecord *echoRecord()
{
    using Record = const EntryRecord *(*)();
    QLibrary library(echoLibraryPath());
    auto record = reinterpret_cast<Record>(library.resolve("sarvek_test_entry_record"));
    // Returns null when the symbol cannot be resolved, and each caller checks for that before
    // reading.
    return record ? record() : nullptr;
}

// Starts from the project a "data" folder would give, then points its application library at the
// echo library and sets the arguments its entry should receive.
EngineProject echoProject(const std::vector<std::string> &arguments = {})
{
    EngineProject project = EngineProject::fromDataFolder(QStringLiteral("data"));
    project.applicationLibraryPath = echoLibraryPath();
    project.entryArguments = arguments;
    return project;
}

// The title and the 1280 x 720 size are what windowShowsOnlyAfterFirstFrame expects to find on the
// top-level window.
bool openHost(HostWindow &window)
{
    return window.open(QStringLiteral("Sarvek TV"), QPoint(10, 10), QSize(1280, 720));
}

// The settings portal as the desktop would offer it, on a private bus.
class PortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // What the next calls of Read return, in order; an invalid one answers with an error.
    QList<QVariant> answers;

public slots:
    // Each call consumes one queued answer, even when the namespace or key is wrong; with no
    // answers left the answer is invalid and the call gets the error.
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        const QVariant answer = answers.isEmpty() ? QVariant() : answers.takeFirst();
        // Only the appearance namespace's color-scheme key is served; anything else answers
        // NotFound, as a portal does for an unknown setting.
        if (!answer.isValid() || nameSpace != QLatin1String("org.freedesktop.appearance")
            || key != QLatin1String("color-scheme")) {
            // sendErrorReply comes from QDBusContext and makes the error the caller's reply, so
            // the empty value returned below is never seen.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        // The answer is wrapped once more, so a QDBusVariant answer reaches the client wrapped
        // twice.
        return QDBusVariant(answer);
    }
};

// A portal-side and a client-side connection to the private bus, closed again at scope end.
struct PrivateBus {
    // serviceName and clientName are declared before the connections, so they are built first and
    // can be used to name them; reordering the members would connect under empty names.
    PrivateBus(const QString &address, const QString &name)
        : serviceName("portal " + name), clientName("client " + name),
          service(QDBusConnection::connectToBus(address, serviceName)),
          client(QDBusConnection::connectToBus(address, clientName))
    {
    }
    // Dropping both named connections at scope end lets the next data row connect under a fresh
    // name instead of reusing a connection left over from the previous row.
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(serviceName);
        QDBusConnection::disconnectFromBus(clientName);
    }
    QString serviceName;
    QString clientName;
    QDBusConnection service;
    QDBusConnection client;
};

}  // namespace

class TestHost : public QObject {
    Q_OBJECT

public:
    // QTest calls initMain before it constructs the application, so the variable is in place
    // before Qt Quick chooses its scene graph backend.
    static void initMain()
    {
        // The virtual screen has no GPU; the software scene graph still presents frames.
        qputenv("QT_QUICK_BACKEND", "software");
    }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void sizing16x9_data();
    void sizing16x9();
    void sizingEdgeBetween_data();
    void sizingEdgeBetween();
    void scaleWindowGeometry_data();
    void scaleWindowGeometry();
    void entryArgumentsFromCommandLine_data();
    void entryArgumentsFromCommandLine();
    void toUtf8InCodeset_data();
    void toUtf8InCodeset();
    void dataFolderResolvesAgainstExecutable();

    void entryGetsArgumentsAfterPluginsAreRegistered_data();
    void entryGetsArgumentsAfterPluginsAreRegistered();
    void windowShowsOnlyAfterFirstFrame_data();
    void windowShowsOnlyAfterFirstFrame();
    void failedStartShowsNothing_data();
    void failedStartShowsNothing();
    void closingEndsEngineAndPlugins();
    void userResizeKeeps16x9();
    void pluginsServeTheApplication();

    void colourSchemeFromPortal_data();
    void colourSchemeFromPortal();
    void colourSchemeChangeIsReported();
    void colourSchemeWithoutBusDoesNothing();
    void sessionBusReachable_data();
    void sessionBusReachable();

    void rendererChoice_data();
    void rendererChoice();

private:
    // The private dbus-daemon started in initTestCase, kept running until cleanupTestCase.
    QProcess m_bus;
    // Address printed by that daemon; empty when no daemon was found or it did not answer, and the
    // portal tests then skip.
    QString m_busAddress;
};

void TestHost::initTestCase()
{
    // Every window test loads the echo library, so a missing build output stops the whole run and
    // shows the path it looked for.
    QVERIFY2(QFile::exists(echoLibraryPath()), qPrintable(echoLibraryPath()));
    // A leftover value would make the echo entry fail in tests that expect it to succeed.
    qunsetenv("SARVEK_TEST_ENTRY_RESULT");

    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return;
    // --print-address=1 makes the daemon write its address to standard output, and --nofork keeps
    // it as the child QProcess can terminate.
    m_bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                         QStringLiteral("--print-address=1")});
    // Waits up to five seconds for the first line; on a timeout the address stays empty and the
    // bus tests skip instead of failing.
    if (m_bus.waitForStarted() && m_bus.waitForReadyRead(5000))
        m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
}

void TestHost::cleanupTestCase()
{
    // Only a daemon that was actually started is stopped, so a run without dbus-daemon ends
    // cleanly.
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        m_bus.waitForFinished();
    }
}

// ---- the sizing rule -------------------------------------------------------------------------

void TestHost::sizing16x9_data()
{
    // Edge codes as the rows use them: 1 left, 2 right, 3 top, 4 top-left, 5 top-right, 6 bottom,
    // 7 bottom-left, 8 bottom-right, 0 no edge.
    QTest::addColumn<int>("edge");
    QTest::addColumn<QRect>("proposed");
    QTest::addColumn<std::optional<QRect>>("monitor");
    QTest::addColumn<bool>("maximised");
    // An empty optional means the rule leaves the proposed rectangle alone; a value is the
    // rectangle to use instead.
    QTest::addColumn<std::optional<QRect>>("expected");

    const std::optional<QRect> fullHd = QRect(0, 0, 1920, 1080);
    // The drag has bottom 750 and width 1000, which the corner rows below work from.
    const QRect drag(100, 50, 1000, 700);
    const std::optional<QRect> none;

    // The width leads for sides and corners, the height for top and bottom; only the top
    // corners move the top edge, and only top and bottom move the right edge.
    QTest::newRow("left") << 1 << drag << fullHd << false << std::optional(QRect(100, 50, 1000, 562));
    // 1000 wide gives 1000 * 9 / 16 = 562.5, truncated to 562 high.
    QTest::newRow("right") << 2 << drag << fullHd << false << std::optional(QRect(100, 50, 1000, 562));
    // The height leads: 700 * 16 / 9 = 1244.4, truncated to 1244 wide.
    QTest::newRow("top") << 3 << drag << fullHd << false << std::optional(QRect(100, 50, 1244, 700));
    // The bottom stays at 50 + 700 = 750, so a 562-high window starts at 750 - 562 = 188.
    QTest::newRow("top-left") << 4 << drag << fullHd << false << std::optional(QRect(100, 188, 1000, 562));
    QTest::newRow("top-right") << 5 << drag << fullHd << false << std::optional(QRect(100, 188, 1000, 562));
    QTest::newRow("bottom") << 6 << drag << fullHd << false << std::optional(QRect(100, 50, 1244, 700));
    QTest::newRow("bottom-left") << 7 << drag << fullHd << false << std::optional(QRect(100, 50, 1000, 562));
    QTest::newRow("bottom-right") << 8 << drag << fullHd << false << std::optional(QRect(100, 50, 1000, 562));

    // Edge 0 gives no result at all, whereas an unknown edge number returns the proposal
    // unchanged.
    QTest::newRow("edge 0 is left alone") << 0 << drag << fullHd << false << none;
    QTest::newRow("edge 9 is taken unchanged") << 9 << drag << fullHd << false << std::optional(drag);
    QTest::newRow("edge 200 is taken unchanged") << 200 << drag << fullHd << false << std::optional(drag);

    // 1000 * 9 / 16 = 562.5 becomes 562; the 400 proposed is ignored because the width leads.
    QTest::newRow("right edge to 1000 wide") << 2 << QRect(0, 0, 1000, 400) << fullHd << false
                                             << std::optional(QRect(0, 0, 1000, 562));
    // 600 * 16 / 9 = 1066.7 becomes 1066.
    QTest::newRow("bottom edge to 600 high") << 6 << QRect(0, 0, 900, 600) << fullHd << false
                                             << std::optional(QRect(0, 0, 1066, 600));
    // 1366 * 9 / 16 = 768.4 becomes 768, and the bottom at 800 puts the top at 800 - 768 = 32.
    QTest::newRow("top-left to 1366 wide") << 4 << QRect(20, 100, 1366, 700) << fullHd << false
                                           << std::optional(QRect(20, 32, 1366, 768));

    // On 1920 x 1080 the thresholds are 1824 and 1026.
    QTest::newRow("1830x1030 is free") << 8 << QRect(0, 0, 1830, 1030) << fullHd << false << none;
    // The height 1000 is under 1026, so the rule applies: 1830 * 9 / 16 = 1029.4 becomes 1029.
    QTest::newRow("right edge to 1830x1000") << 2 << QRect(0, 0, 1830, 1000) << fullHd << false
                                             << std::optional(QRect(0, 0, 1830, 1029));
    // Reaching the thresholds exactly is enough to count as near full.
    QTest::newRow("exactly 1824x1026 is free") << 2 << QRect(0, 0, 1824, 1026) << fullHd << false << none;
    // One pixel under the width threshold is corrected: 1823 * 9 / 16 = 1025.4 becomes 1025.
    QTest::newRow("1823 wide is corrected") << 2 << QRect(0, 0, 1823, 1026) << fullHd << false
                                            << std::optional(QRect(0, 0, 1823, 1025));
    // Here the height leads: 1025 * 16 / 9 = 1822.2 becomes 1822.
    QTest::newRow("1025 high is corrected") << 6 << QRect(0, 0, 1824, 1025) << fullHd << false
                                            << std::optional(QRect(0, 0, 1822, 1025));
    QTest::newRow("edge 9 near full size is free") << 9 << QRect(0, 0, 1830, 1030) << fullHd << false << none;
    // The monitor's position plays no part; only its size sets the thresholds, and 1830 x 1030
    // passes them.
    QTest::newRow("monitor elsewhere, size counts") << 2 << QRect(1920, 0, 1830, 1030)
                                                    << std::optional(QRect(1920, 0, 1920, 1080)) << false << none;
    // With no monitor there are no thresholds, so even a near-full drag is corrected to 1029 high.
    QTest::newRow("unreadable monitor corrects") << 2 << QRect(0, 0, 1830, 1030) << none << false
                                                 << std::optional(QRect(0, 0, 1830, 1029));

    // A maximised window is never corrected, whatever the edge.
    QTest::newRow("maximised is left alone") << 2 << drag << fullHd << true << none;
    QTest::newRow("maximised near full size") << 8 << QRect(0, 0, 1920, 1050) << fullHd << true << none;
}

void TestHost::sizing16x9()
{
    QFETCH(int, edge);
    QFETCH(QRect, proposed);
    QFETCH(std::optional<QRect>, monitor);
    QFETCH(bool, maximised);
    QFETCH(std::optional<QRect>, expected);

    QCOMPARE(host::sizing16x9(edge, proposed, monitor, maximised), expected);
}

void TestHost::sizingEdgeBetween_data()
{
    QTest::addColumn<QRect>("after");
    QTest::addColumn<int>("edge");

    // From QRect(100, 100, 800, 450).
    QTest::newRow("left") << QRect(80, 100, 820, 450) << 1;
    QTest::newRow("right") << QRect(100, 100, 900, 450) << 2;
    QTest::newRow("top") << QRect(100, 90, 800, 460) << 3;
    // Left moves 100 to 90 and top 100 to 90 while right (900) and bottom (550) stay.
    QTest::newRow("top-left") << QRect(90, 90, 810, 460) << 4;
    QTest::newRow("top-right") << QRect(100, 90, 850, 460) << 5;
    QTest::newRow("bottom") << QRect(100, 100, 800, 500) << 6;
    QTest::newRow("bottom-left") << QRect(90, 100, 810, 500) << 7;
    QTest::newRow("bottom-right") << QRect(100, 100, 900, 500) << 8;
    QTest::newRow("moved") << QRect(150, 120, 800, 450) << 0;
    QTest::newRow("unchanged") << QRect(100, 100, 800, 450) << 0;
    QTest::newRow("maximised") << QRect(0, 0, 1920, 1080) << 0;
}

void TestHost::sizingEdgeBetween()
{
    QFETCH(QRect, after);
    QFETCH(int, edge);
    // Each row starts from a 16:9 800 x 450 rectangle at (100, 100); the edge is found from which
    // sides moved, and a move, no change or every side moving gives 0.
    QCOMPARE(host::sizingEdgeBetween(QRect(100, 100, 800, 450), after), edge);
}

// ---- DPI scaling -----------------------------------------------------------------------------

void TestHost::scaleWindowGeometry_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QRect>("expected");

    // 96 DPI is the unscaled baseline: position and size come back as given.
    QTest::newRow("96") << 96.0 << QRect(10, 10, 1280, 720);
    QTest::newRow("120") << 120.0 << QRect(12, 12, 1600, 900);
    QTest::newRow("144") << 144.0 << QRect(15, 15, 1920, 1080);
    QTest::newRow("192") << 192.0 << QRect(20, 20, 2560, 1440);
    // The factor is 108 / 96 = 1.125, so 10 becomes 11.25, truncated to 11, while 1280 and 720
    // scale exactly to 1440 and 810.
    QTest::newRow("108 truncates") << 108.0 << QRect(11, 11, 1440, 810);
}

void TestHost::scaleWindowGeometry()
{
    QFETCH(double, dpi);
    QFETCH(QRect, expected);
    // Position and size are scaled together, so the window's offset grows with its size.
    QCOMPARE(host::scaleWindowGeometry(QPoint(10, 10), QSize(1280, 720), dpi), expected);
}

// ---- arguments -------------------------------------------------------------------------------

void TestHost::entryArgumentsFromCommandLine_data()
{
    QTest::addColumn<QList<QByteArray>>("argv");
    QTest::addColumn<QList<QByteArray>>("expected");

    // A valid non-ASCII argument, which must pass through unchanged beside an invalid one.
    const QByteArray uyghur = QStringLiteral(u"ئۇيغۇرچە").toUtf8();
    QTest::newRow("two, one with a blank")
        << QList<QByteArray>{"sarvek_tv", "--first", "second argument"}
        << QList<QByteArray>{"--first", "second argument"};
    QTest::newRow("none") << QList<QByteArray>{"sarvek_tv"} << QList<QByteArray>{};
    // Invalid bytes become an empty argument in the same place, so later arguments keep their
    // positions.
    QTest::newRow("invalid keeps its place")
        << QList<QByteArray>{"sarvek_tv", "a", "\xff\xfe", uyghur}
        << QList<QByteArray>{"a", "", uyghur};
    // ED A0 80 encodes a UTF-16 surrogate, which is not valid UTF-8 and is rejected.
    QTest::newRow("encoded surrogate") << QList<QByteArray>{"sarvek_tv", "\xed\xa0\x80", "b"}
                                       << QList<QByteArray>{"", "b"};
    // C0 AF is an overlong form of a one-byte character and is rejected.
    QTest::newRow("overlong") << QList<QByteArray>{"sarvek_tv", "\xc0\xaf"} << QList<QByteArray>{""};
    // E4 BD is the start of a three-byte sequence with its last byte missing.
    QTest::newRow("truncated") << QList<QByteArray>{"sarvek_tv", "\xe4\xbd"} << QList<QByteArray>{""};
    QTest::newRow("empty stays") << QList<QByteArray>{"sarvek_tv", ""} << QList<QByteArray>{""};
}

void TestHost::entryArgumentsFromCommandLine()
{
    QFETCH(QList<QByteArray>, argv);
    QFETCH(QList<QByteArray>, expected);

    // The test runs in a UTF-8 or the C locale, both read as UTF-8.
    std::vector<const char *> pointers;
    // The QByteArrays in argv outlive the call, so the raw pointers stay valid while the host
    // function reads them.
    for (const QByteArray &argument : argv)
        pointers.push_back(argument.constData());
    // The first argument, the program name, is dropped: every expected list starts with the second
    // argument.
    const auto arguments =
        host::entryArgumentsFromCommandLine(static_cast<int>(pointers.size()), pointers.data());
    QList<QByteArray> actual;
    for (const std::string &argument : arguments)
        actual << QByteArray::fromStdString(argument);
    QCOMPARE(actual, expected);
}

void TestHost::toUtf8InCodeset_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("codeset");
    QTest::addColumn<QByteArray>("expected");

    // E9 is é in Latin-1 and becomes the two-byte UTF-8 form.
    QTest::newRow("latin-1") << QByteArray("\xe9t\xe9") << QByteArray("ISO-8859-1")
                             << QStringLiteral(u"été").toUtf8();
    QTest::newRow("gbk") << QByteArray("\xc4\xe3\xba\xc3") << QByteArray("GBK")
                         << QStringLiteral(u"你好").toUtf8();
    // Bytes that the codeset cannot decode give an empty result rather than a partial one.
    QTest::newRow("invalid gbk") << QByteArray("\xff\xff") << QByteArray("GBK") << QByteArray();
    // ANSI_X3.4-1968 is the C locale's codeset name; text under it is read as UTF-8 instead of
    // being limited to ASCII.
    QTest::newRow("C locale reads UTF-8") << QStringLiteral(u"你好").toUtf8()
                                          << QByteArray("ANSI_X3.4-1968")
                                          << QStringLiteral(u"你好").toUtf8();
    // An unknown codeset name also gives an empty result.
    QTest::newRow("unknown codeset") << QByteArray("abc") << QByteArray("NO-SUCH-CODESET")
                                     << QByteArray();
}

void TestHost::toUtf8InCodeset()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, codeset);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(host::toUtf8(text.constData(), codeset.constData())), expected);
    // A null text gives an empty string for every codeset.
    QCOMPARE(host::toUtf8(nullptr, codeset.constData()), std::string());
}

void TestHost::dataFolderResolvesAgainstExecutable()
{
    const QString before = QDir::currentPath();
    // Moving to an unrelated folder makes a result resolved against the working directory differ
    // from one resolved against the executable.
    QTemporaryDir elsewhere;
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    const EngineProject project = EngineProject::fromDataFolder(QStringLiteral("data"));
    const QString resolved = resolveAgainstExecutable(project.applicationLibraryPath);
    // The working directory is restored before the comparison, so a failing QCOMPARE does not
    // leave later tests in the temporary folder.
    QDir::setCurrent(before);
    // The data folder's library path is data/libapp.so, joined to the folder holding the test
    // executable.
    QCOMPARE(resolved, QCoreApplication::applicationDirPath() + QStringLiteral("/data/libapp.so"));
}

// ---- the host window with an application library ---------------------------------------------

void TestHost::entryGetsArgumentsAfterPluginsAreRegistered_data()
{
    QTest::addColumn<QList<QByteArray>>("argv");
    QTest::addColumn<QList<QByteArray>>("expected");

    QTest::newRow("two, one with a blank")
        << QList<QByteArray>{"sarvek_tv", "first", "second with blank"}
        << QList<QByteArray>{"first", "second with blank"};
    QTest::newRow("none") << QList<QByteArray>{"sarvek_tv"} << QList<QByteArray>{};
    // 80 is a lone continuation byte; the entry still gets three arguments, the middle one empty.
    QTest::newRow("invalid one") << QList<QByteArray>{"sarvek_tv", "x", "\x80", "y"}
                                 << QList<QByteArray>{"x", "", "y"};
}

void TestHost::entryGetsArgumentsAfterPluginsAreRegistered()
{
    QFETCH(QList<QByteArray>, argv);
    QFETCH(QList<QByteArray>, expected);

    std::vector<const char *> pointers;
    for (const QByteArray &argument : argv)
        pointers.push_back(argument.constData());
    // The arguments go through the same conversion a real command line would, then into the
    // project the window starts.
    HostWindow window(echoProject(
        host::entryArgumentsFromCommandLine(static_cast<int>(pointers.size()), pointers.data())));
    QVERIFY(openHost(window));

    const EntryRecord *record = echoRecord();
    QVERIFY(record);
    QCOMPARE(record->calls, 1);
    // The host hands the entry the ABI version it was built with.
    QCOMPARE(record->abiVersion, SARVEK_HOST_ABI_VERSION);
    QVERIFY(record->hadEngine);
    QVERIFY(record->hadView);
    QCOMPARE(record->arguments, expected);
    // The three plug-ins are already registered, in this order, when the entry runs, so the
    // application can reach them from its first call.
    QCOMPARE(record->pluginsAtEntry,
             (QStringList{"VlcBindingLibrary", "ScreenInfoLibrary", "WindowControlLibrary"}));
}

void TestHost::windowShowsOnlyAfterFirstFrame_data()
{
    QTest::addColumn<QByteArray>("formFactor");
    QTest::addColumn<bool>("fullScreen");
    // An empty form factor keeps the ordinary desktop window.
    QTest::newRow("desktop keeps its window") << QByteArray() << false;
    QTest::newRow("television fills the screen") << QByteArray("tv") << true;
}

void TestHost::windowShowsOnlyAfterFirstFrame()
{
    QFETCH(QByteArray, formFactor);
    QFETCH(bool, fullScreen);
    qputenv("SARVEK_FORM_FACTOR", formFactor);
    // The guard clears the variable on every exit, including a failed check that returns early, so
    // later tests start in desktop form.
    const auto restore = qScopeGuard([] { qunsetenv("SARVEK_FORM_FACTOR"); });
    HostWindow window(echoProject());
    QVERIFY(openHost(window));
    QWindow *top = window.window();
    QVERIFY(top);
    QCOMPARE(top->title(), QStringLiteral("Sarvek TV"));
    QCOMPARE(top->size(), QSize(1280, 720));
    // Not to be seen before the engine's first frame.
    QVERIFY(!window.isRevealed());

    // The Quick view is a child of the host's top-level window and fills it from (0, 0).
    QQuickView *view = window.viewController()->view();
    QCOMPARE(view->parent(), top);
    QCOMPARE(view->geometry(), QRect(0, 0, 1280, 720));

    // Revealing waits for the engine's first frame, so it is polled rather than checked at once.
    QTRY_VERIFY(window.isRevealed());
    QVERIFY(top->isVisible());
    if (!fullScreen) {
        QCOMPARE(top->windowStates(), Qt::WindowNoState);
        return;
    }
    QCOMPARE(top->windowStates(), Qt::WindowFullScreen);
    // The view follows the window to the screen's size.
    const QSize screen = top->screen()->geometry().size();
    QTRY_COMPARE(top->size(), screen);
    QTRY_COMPARE(view->size(), screen);
}

void TestHost::failedStartShowsNothing_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QByteArray>("entryResult");

    const QString bin = qEnvironmentVariable("SARVEK_TEST_BIN");
    // A library path with no file behind it.
    QTest::newRow("no library") << bin + QStringLiteral("/host-tests/no-such-app.so") << QByteArray();
    // A real shared library without the application entry symbol.
    QTest::newRow("no entry") << bin + QStringLiteral("/libScreenInfoLibrary.so") << QByteArray();
    // The echo entry reads SARVEK_TEST_ENTRY_RESULT and returns 3 instead of success.
    QTest::newRow("entry fails") << echoLibraryPath() << QByteArray("3");
}

void TestHost::failedStartShowsNothing()
{
    QFETCH(QString, library);
    QFETCH(QByteArray, entryResult);

    // Only the failing-entry row sets the variable; the other rows fail before any entry runs.
    if (!entryResult.isEmpty())
        qputenv("SARVEK_TEST_ENTRY_RESULT", entryResult);
    EngineProject project = echoProject();
    project.applicationLibraryPath = library;
    {
        HostWindow window(project);
        const bool opened = openHost(window);
        // Cleared before any check, because a failed QVERIFY returns at once and would leave the
        // variable set for later tests.
        qunsetenv("SARVEK_TEST_ENTRY_RESULT");
        QVERIFY(!opened);
        // Either no window was made or it was never shown.
        QVERIFY(!window.window() || !window.window()->isVisible());
    }
    // Checked after the window's scope ends: plug-ins registered before the failure must be
    // removed again.
    QVERIFY(PluginRegistry::instance().names().isEmpty());
}

void TestHost::closingEndsEngineAndPlugins()
{
    HostWindow window(echoProject());
    QVERIFY(openHost(window));
    // QPointers become null when their objects are deleted, which shows what closing destroys.
    QPointer<QWindow> top = window.window();
    QPointer<QQuickView> view = window.viewController()->view();
    // The three plug-ins are registered while the engine runs.
    QCOMPARE(PluginRegistry::instance().names().size(), 3);

    QCloseEvent close;
    // A close event sent directly, as the window system would deliver it when the user closes the
    // window.
    QCoreApplication::sendEvent(top, &close);

    QVERIFY(!window.window());
    QVERIFY(!window.viewController());
    // The view and the plug-ins are gone as soon as the event returns.
    QVERIFY(!view);
    QVERIFY(PluginRegistry::instance().names().isEmpty());
    // The top-level window may be deleted only later, so its pointer is polled.
    QTRY_VERIFY(!top);
}

void TestHost::userResizeKeeps16x9()
{
    HostWindow window(echoProject());
    QVERIFY(openHost(window));
    QWindow *top = window.window();
    QTRY_VERIFY(window.isRevealed());

    // Dragging the right edge: the outer rectangle, frame included, becomes 16:9.
    const QSize screen = top->screen()->geometry().size();
    // Frame margins are zero where the window system draws no frame, and the formula still holds
    // then.
    const QMargins frame = top->frameMargins();
    const int width = screen.width() * 60 / 100;
    top->resize(width, top->height());
    // The 16:9 rule applies to the outer rectangle, so the frame is added before the ratio is
    // taken and removed again afterwards.
    const int outerWidth = width + frame.left() + frame.right();
    // For example, on a 1920-wide screen with no frame, 60% is 1152 wide and 1152 / (16 / 9) = 648
    // high.
    const QSize corrected(width, static_cast<int>(outerWidth / (16.0 / 9.0)) - frame.top()
                                     - frame.bottom());
    QTRY_COMPARE(top->size(), corrected);
    QTRY_COMPARE(window.viewController()->view()->size(), corrected);

    // Near the full screen the size stays as dragged.
    const QSize nearlyFull(screen.width() * 96 / 100, screen.height() * 96 / 100);
    top->resize(nearlyFull);
    QTRY_COMPARE(window.viewController()->view()->size(), nearlyFull);
    QTest::qWait(400);   // a window for a correction that must not come: the host shows no state for it
    QCOMPARE(top->size(), nearlyFull);
}

void TestHost::pluginsServeTheApplication()
{
    HostWindow window(echoProject());
    QVERIFY(openHost(window));
    QWindow *top = window.window();
    PluginRegistry &registry = PluginRegistry::instance();

    // Each plug-in is looked up in the registry by the name it was registered under.
    auto *vlc = registry.plugin<VlcBindingInterface>(QStringLiteral("VlcBindingLibrary"));
    QVERIFY(vlc);
    QVERIFY(vlc->initialize());
    QVERIFY(vlc->isInitialized());
    // A second initialize also succeeds, so the application can call it more than once.
    QVERIFY(vlc->initialize());

    auto *screen = registry.plugin<ScreenInfoInterface>(QStringLiteral("ScreenInfoLibrary"));
    QVERIFY(screen);
    // ScreenInfo reports the screen the host window is on, geometry and device pixel ratio both.
    QCOMPARE(screen->screenGeometry(), top->screen()->geometry());
    QCOMPARE(screen->scaleFactor(), top->screen()->devicePixelRatio());

    auto *control = registry.plugin<WindowControlInterface>(QStringLiteral("WindowControlLibrary"));
    QVERIFY(control);
    QVERIFY(control->ensureInitialized());
    // The minimum size set through the plug-in lands on the host's top-level window.
    control->setMinimumSize(QSize(800, 450));
    QCOMPARE(top->minimumSize(), QSize(800, 450));

    // Without a ratio of its own the plug-in leaves a drag to the host's rule.
    WindowSizingEvent plain(WindowSizingEvent::RightEdge, QRect(0, 0, 1000, 700));
    // false: the plug-in does not take the event, so the host's own 16:9 rule handles it.
    QVERIFY(!registry.offerWindowEvent(&plain));
    control->setAspectRatio(4.0 / 3.0);
    WindowSizingEvent fourThirds(WindowSizingEvent::RightEdge, QRect(0, 0, 1000, 700));
    // With a 4:3 ratio set, the plug-in takes the event and sets its height: 1000 / (4 / 3) = 750.
    QVERIFY(registry.offerWindowEvent(&fourThirds));
    QCOMPARE(fourThirds.rect(), QRect(0, 0, 1000, 750));

    QVERIFY(!control->isFullScreen());
    control->setFullScreen(true);
    // Full screen changes arrive asynchronously, so both directions are polled.
    QTRY_VERIFY(control->isFullScreen());
    control->setFullScreen(false);
    QTRY_VERIFY(!control->isFullScreen());
}

// ---- light or dark -----------------------------------------------------------------------------

void TestHost::colourSchemeFromPortal_data()
{
    QTest::addColumn<QVariant>("answer");
    // Values each read reports through darkModeRead; an empty list means the read reports nothing.
    QTest::addColumn<QList<bool>>("reported");

    // 1 means dark; 0 (no preference) and 2 (light) both report not dark.
    QTest::newRow("prefers dark") << QVariant(1u) << QList<bool>{true};
    QTest::newRow("no preference") << QVariant(0u) << QList<bool>{false};
    QTest::newRow("prefers light") << QVariant(2u) << QList<bool>{false};
    // A value wrapped in one more QDBusVariant is unwrapped and still read as dark.
    QTest::newRow("wrapped twice")
        << QVariant::fromValue(QDBusVariant(QVariant(1u))) << QList<bool>{true};
    QTest::newRow("not a number") << QVariant(QStringLiteral("dark")) << QList<bool>{};
    // Only an unsigned number is accepted: a signed 1 is ignored, as are strings and missing
    // settings.
    QTest::newRow("signed number") << QVariant(1) << QList<bool>{};
    QTest::newRow("setting unknown") << QVariant() << QList<bool>{};
}

void TestHost::colourSchemeFromPortal()
{
    QFETCH(QVariant, answer);
    QFETCH(QList<bool>, reported);
    if (m_busAddress.isEmpty())
        QSKIP("dbus-daemon is not available");

    // The data tag names the connections, so each row has its own pair.
    PrivateBus bus(m_busAddress, QString::fromLatin1(QTest::currentDataTag()));
    PortalSettings portal;
    // The settings object is served on the path a client of the settings portal asks.
    QVERIFY(bus.service.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                       QDBusConnection::ExportAllSlots));
    QVERIFY(bus.service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    ColorSchemePreference preference(bus.client);
    QSignalSpy spy(&preference, &ColorSchemePreference::darkModeRead);
    // Replies come in order: once the second read (dark) is reported, the first one is too.
    portal.answers = {answer, QVariant(1u)};
    preference.read();
    preference.read();
    // Waiting for reported.size() + 1 signals catches the first read's reports, or confirms there
    // were none.
    QTRY_COMPARE(spy.size(), reported.size() + 1);

    QList<bool> actual;
    for (const QList<QVariant> &arguments : spy)
        actual << arguments.at(0).toBool();
    // The first read's reports come first, followed by the dark report of the second read.
    QCOMPARE(actual, reported + QList<bool>{true});
}

void TestHost::colourSchemeChangeIsReported()
{
    if (m_busAddress.isEmpty())
        QSKIP("dbus-daemon is not available");

    PrivateBus bus(m_busAddress, QStringLiteral("change"));
    PortalSettings portal;
    QVERIFY(bus.service.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                       QDBusConnection::ExportAllSlots));
    QVERIFY(bus.service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    ColorSchemePreference preference(bus.client);
    // changed counts setting-change notices; read counts completed reads, which this test uses
    // only to know when the signals are handled.
    QSignalSpy changed(&preference, &ColorSchemePreference::changed);
    QSignalSpy read(&preference, &ColorSchemePreference::darkModeRead);
    // A round trip on the client's connection: its signal subscription has reached the bus.
    QVERIFY(bus.client.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop")));

    // Sends a SettingChanged signal from the portal side, always carrying the value 1.
    const auto settingChanged = [&](const QString &nameSpace, const QString &key) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(1u));
        QVERIFY(bus.service.send(signal));
    };
    // Another key in the appearance namespace must not count as a change.
    settingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"));
    // The right key in a different namespace must not count either.
    settingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"));
    // Only this signal matches both namespace and key, so changed must fire exactly once.
    settingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"));
    // The portal's reply comes after the signals it sent before it.
    portal.answers = {QVariant(1u)};
    // The read's reply follows the three signals on the same connection, so once it is reported
    // all three have been handled.
    preference.read();
    QTRY_COMPARE(read.size(), 1);
    QCOMPARE(changed.size(), 1);
}

void TestHost::colourSchemeWithoutBusDoesNothing()
{
    // A path that cannot exist, so the connection fails and stays unconnected.
    QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                         QStringLiteral("no bus"));
    QVERIFY(!none.isConnected());
    ColorSchemePreference preference(none);
    QSignalSpy spy(&preference, &ColorSchemePreference::darkModeRead);
    preference.read();
    // Gives queued work a chance to run, so a report made later than the read would still be
    // counted.
    QCoreApplication::processEvents();
    QCOMPARE(spy.size(), 0);
    // Removes the named connection so no unconnected entry is left behind for later tests.
    QDBusConnection::disconnectFromBus(QStringLiteral("no bus"));
}

// Without a bus address or a bus socket no bus is reached for (libdbus would launch a daemon).
void TestHost::sessionBusReachable_data()
{
    QTest::addColumn<QByteArray>("address");
    // One of: nothing, "socket", "file" or "folder".
    QTest::addColumn<QString>("runtimeEntry");   // what lies at $XDG_RUNTIME_DIR/bus
    QTest::addColumn<bool>("reachable");
    // Any address counts as reachable, even one whose path does not exist.
    QTest::newRow("address") << QByteArray("unix:path=/nonexistent/bus") << QString() << true;
    QTest::newRow("nothing") << QByteArray() << QString() << false;
    QTest::newRow("socket") << QByteArray() << QStringLiteral("socket") << true;
    // Only a socket at $XDG_RUNTIME_DIR/bus counts; a plain file or folder there does not.
    QTest::newRow("plain file") << QByteArray() << QStringLiteral("file") << false;
    QTest::newRow("folder") << QByteArray() << QStringLiteral("folder") << false;
}

void TestHost::sessionBusReachable()
{
    QFETCH(QByteArray, address);
    QFETCH(QString, runtimeEntry);
    QFETCH(bool, reachable);
    // Both variables are saved so they can be put back before the comparison can fail and return.
    const QByteArray savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const QString bus = runtime.filePath(QStringLiteral("bus"));
    if (runtimeEntry == QLatin1String("socket")) {
        // A real socket file: bind one with Python's standard library when there is one.
        const int made = QProcess::execute(QStringLiteral("python3"),
                                           {QStringLiteral("-c"),
                                            QStringLiteral("import socket,sys; s=socket.socket(socket.AF_UNIX); s.bind(sys.argv[1])"),
                                            bus});
        // The skip happens before either variable is changed, so nothing needs restoring on that
        // path.
        if (made != 0)
            QSKIP("python3 cannot make a socket file here");
    } else if (runtimeEntry == QLatin1String("file")) {
        QFile file(bus);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (runtimeEntry == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(bus));
    }
    // An empty address row sets the variable to an empty value, which is treated like no address.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const bool actual = ColorSchemePreference::sessionBusReachable();
    qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress);
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    QCOMPARE(actual, reachable);
}

// The renderer: forced by SARVEK_RENDERER, left to Qt where the user set Qt's own variable or
// the platform is unknown, else OpenGL only where a GPU can be reached.
void TestHost::rendererChoice_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("qtBackendSet");
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("direct");
    QTest::addColumn<bool>("gpu");
    QTest::addColumn<bool>("mesaSoftware");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("probed");
    // The renderer enum is compared as int because the column holds an int.
    const int sw = int(host::SceneRenderer::Software);
    const int gl = int(host::SceneRenderer::OpenGL);
    const int qt = int(host::SceneRenderer::QtDefault);
    QTest::newRow("GPU") << QString() << false << true << true << true << false << gl << true;
    // Without direct rendering the choice is software, whether or not a GPU device exists.
    QTest::newRow("Xvfb: no direct rendering") << QString() << false << true << false << false << false << sw << true;
    QTest::newRow("remote display of a GPU machine") << QString() << false << true << false << true << false << sw << true;
    QTest::newRow("DRI but no GPU device") << QString() << false << true << true << false << false << sw << true;
    // When Mesa is told to render in software, a GPU does not lead to OpenGL.
    QTest::newRow("Mesa told to use llvmpipe") << QString() << false << true << true << true << true << sw << true;
    // If the platform is unknown, the choice goes to Qt even though probing took place.
    QTest::newRow("unknown platform") << QString() << false << false << false << false << false << qt << true;
    QTest::newRow("forced software on a GPU") << QStringLiteral("software") << false << true << true << true << false << sw << false;
    // The forced setting is read regardless of surrounding spaces and letter case: " OpenGL "
    // forces OpenGL.
    QTest::newRow("forced OpenGL on Xvfb") << QStringLiteral(" OpenGL ") << false << true << false << false << false << gl << false;
    QTest::newRow("forced beats Qt's variable") << QStringLiteral("software") << true << true << true << true << false << sw << false;
    // Qt's own variable hands the choice to Qt without probing the machine.
    QTest::newRow("Qt's variable") << QString() << true << true << false << false << false << qt << false;
    // A setting the host does not know is ignored, and the choice falls to probing, which here
    // gives software.
    QTest::newRow("unknown setting chooses") << QStringLiteral("vulkan") << false << true << false << false << false << sw << true;
}

void TestHost::rendererChoice()
{
    QFETCH(QString, setting);
    QFETCH(bool, qtBackendSet);
    QFETCH(bool, known);
    QFETCH(bool, direct);
    QFETCH(bool, gpu);
    QFETCH(bool, mesaSoftware);
    QFETCH(int, expected);
    QFETCH(bool, probed);
    bool asked = false;
    // The probe is passed in as a callable, so the test can feed the facts it wants and see
    // whether it was called.
    const host::RendererDecision decision = host::decideRenderer(setting, qtBackendSet, [&] {
        asked = true;
        host::GraphicsFacts facts;
        facts.known = known;
        facts.directRendering = direct;
        facts.gpuDevice = gpu;
        facts.mesaForcedSoftware = mesaSoftware;
        return facts;
    });
    QCOMPARE(int(decision.renderer), expected);
    // Every decision carries a reason, whichever way it was made.
    QVERIFY(!decision.reason.isEmpty());
    // The machine is looked at only when nothing forces the choice.
    QCOMPARE(asked, probed);
}

QTEST_MAIN(TestHost)
#include "tst_host.moc"
