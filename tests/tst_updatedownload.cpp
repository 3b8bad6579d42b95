// The update download against the local HTTPS server: real transfers, their checks and their
// failures, the private file, the hand-over on the desktop and with an installer, and that the
// download's end only ever closes its own dialog.
#include "DemoUpdate.h"
#include "PageFixture.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "Utils/DownloadService.h"
#include "Utils/EventBus.h"
#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/Request.h"
#include "Utils/VersionCheck.h"
#include "components/VersionModalState.h"
#include "platform/HostChannel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace apiserver;

namespace {

// Goes in front of the service's failure message in the toast; a failed row expects the toast to
// equal this prefix followed by the message.
const QString kFailedPrefix = QStringLiteral("下载失败: ");

// Deterministic bytes, so the served body and the saved file can be compared byte for byte; for
// example, i = 7 gives (917 + 1) & 0xff = 150.
QByteArray packageBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 7) & 0xff);
    return bytes;
}

// Builds one structured-field digest entry of the form name=:base64:, as Repr-Digest and
// Content-Digest carry it.
QByteArray sfDigest(const char *name, QCryptographicHash::Algorithm algorithm, const QByteArray &bytes) {
    return QByteArray(name) + "=:" + QCryptographicHash::hash(bytes, algorithm).toBase64() + ':';
}

// A 200 reply with the package content type; callers add digest or length headers through the
// list.
ScriptedReply package(const QByteArray &body, HeaderList headers = {}) {
    ScriptedReply r;
    r.body = body;
    r.contentType = "application/vnd.android.package-archive";
    r.extraHeaders = std::move(headers);
    return r;
}

// Only the status and the target are set; the body stays empty.
ScriptedReply redirectReply(const QByteArray &location) {
    ScriptedReply r;
    r.status = 302;
    r.redirectTo = location;
    return r;
}

// Children of this process, read from /proc: the download and the hand-over start none.
int childProcesses() {
    // Adds up the pids in every thread's children file and skips files it cannot open; a count
    // taken before and after an action shows whether that action started a process.
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task) + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &pid : children.readAll().split(' '))
            count += pid.trimmed().isEmpty() ? 0 : 1;
    }
    return count;
}

}  // namespace

// Each test runs DownloadService against the fixture's HTTPS server, with TMPDIR pointed at a
// fresh directory so that every file a download leaves can be listed.
class TestUpdateDownload : public QObject, public PageFixture {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    QString origin() const { return QStringLiteral("https://") + m_server->hostAndPort(); }

    QStringList tempFiles() const {
        // Hidden and system entries are listed too, so a leftover of any kind shows up in the
        // comparison.
        return QDir(m_tmp->path()).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // done is set by either signal and ok only by finished; events holds each progress fraction in
    // the order it arrived.
    struct Outcome {
        bool done = false;
        bool ok = false;
        QString path;
        QString message;
        QList<double> events;
    };

    // With idleMs at 0 the service keeps its own idle limit. Hand-over is off, so a finished file
    // is only reported and stays in place for the test to read.
    Outcome download(const QString &url, int idleMs = 0) {
        Outcome out;
        auto *service = new DownloadService(this);
        service->setHandOver(false);
        if (idleMs > 0)
            service->setIdleTimeoutMs(idleMs);
        connect(service, &DownloadService::finished, this, [&out](const QString &path) {
            out.done = true;
            out.ok = true;
            out.path = path;
        });
        connect(service, &DownloadService::failed, this, [&out](const QString &message) {
            out.done = true;
            out.message = message;
        });
        service->downloadFile(url, [&out](double f) { out.events.append(f); });
        // The wait's result is dropped; after 20 s without a signal the outcome simply has done
        // false, and callers check that.
        [[maybe_unused]] const bool ended = QTest::qWaitFor([&] { return out.done; }, 20000);
        return out;
    }

    // Stores settings announcing 1.0.5 with the package at url.
    void storeSettings(const QString &url) {
        // The offer reads these keys: the version it announces, the package address and the lines
        // of text.
        const QJsonObject settings{{"tv_virsion", "1.0.5"},
                                   {"tv_dowurl", url},
                                   {"tv_dowtext", QJsonArray{"a", "b"}}};
        // Stored as compact JSON text under "Setting", where the version offer reads it.
        Utils::prefs()->set(QStringLiteral("Setting"), QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact)));
    }

    // The downloads the update offers have made so far: each is a DownloadService of the
    // application's, made the moment its button starts it.
    static qsizetype downloadsMade() {
        // Only direct children of the application object are counted, so the count rises by one
        // for each download that the offer's button starts.
        return QCoreApplication::instance()->findChildren<DownloadService *>(Qt::FindDirectChildrenOnly).size();
    }

    VersionModalState *openOffer() {
        Utils::showSimpleVersionModal();
        // Null when nothing is pushed or when the top page's state is not a VersionModalState.
        return m_nav->depth() > 0 ? qobject_cast<VersionModalState *>(m_nav->stateAt(m_nav->depth() - 1)) : nullptr;
    }

private slots:
    void initTestCase() { initSuite(); }
    void init() {
        initTest();
        m_tmp = std::make_unique<QTemporaryDir>();
        // The service's temporary files then land in this test's own directory.
        qputenv("TMPDIR", m_tmp->path().toUtf8());
        // A toast left over from an earlier test would otherwise be read as this test's.
        LoadingService::instance()->hide();
        // An empty handler leaves each test with no installer, as on the desktop; handOver sets
        // its own.
        HostChannel::setHandler(QString::fromLatin1(HostChannel::kInstallChannel), {});
    }
    void cleanup() {
        // Posted deletions run before the fixture tears down and the directory goes, so services
        // marked for later deletion are gone first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        cleanupTest();
        qunsetenv("TMPDIR");
        m_tmp.reset();
    }
    void cleanupTestCase() { cleanupSuite(); }

    // One table: how the package is served, and what comes of it.
    void downloads_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("failure");   // a part of the client's message
        QTest::addColumn<bool>("events");       // progress events expected
        QTest::newRow("length, trickled") << "length" << true << "" << true;
        QTest::newRow("repr-digest sha-256") << "repr256" << true << "" << true;
        QTest::newRow("content-digest sha-512") << "content512" << true << "" << true;
        QTest::newRow("digest SHA-256") << "digest256" << true << "" << true;
        QTest::newRow("no length (chunked)") << "chunked" << true << "" << false;
        QTest::newRow("5 redirects") << "redirect5" << true << "" << true;
        // Five hops are followed and six end the download before the package is requested.
        QTest::newRow("6 redirects") << "redirect6" << false << "more than 5 redirects" << false;
        QTest::newRow("https to http") << "tohttp" << false << "non-https" << false;
        QTest::newRow("http address") << "http" << false << "not an https address" << false;
        QTest::newRow("no host") << "nohost" << false << "not an https address" << false;
        QTest::newRow("404") << "404" << false << "HTTP 404" << false;
        QTest::newRow("500") << "500" << false << "HTTP 500" << false;
        // A failure row with an empty failure text accepts any message that is not empty.
        QTest::newRow("cut off") << "cut" << false << "" << true;
        QTest::newRow("wrong length") << "wronglength" << false << "" << true;
        QTest::newRow("wrong repr-digest") << "wrongdigest" << false << "Repr-Digest does not match" << true;
        QTest::newRow("wrong Digest") << "wrongolddigest" << false << "Digest does not match" << true;
        QTest::newRow("empty body") << "empty" << false << "empty" << false;
        QTest::newRow("announced over 512 MiB") << "huge" << false << "larger than" << false;
        QTest::newRow("silence") << "silence" << false << "no data" << false;
        QTest::newRow("untrusted certificate") << "untrusted" << false << "" << false;
    }
    void downloads() {
        QFETCH(QString, setup);
        QFETCH(bool, ok);
        QFETCH(QString, failure);
        QFETCH(bool, events);

        // 307217 bytes, served with trickleMs set so that a successful row sees at least three
        // progress steps.
        const QByteArray body = packageBytes(300 * 1024 + 17);
        ScriptedReply served = package(body);
        served.trickleMs = 300;
        QString url = origin() + QStringLiteral("/pkg/sarvek.apk");
        QString requestPath = QStringLiteral("/pkg/sarvek.apk");
        int idleMs = 0;
        // A second server used only by the untrusted row; otherCerts holds its credentials and
        // lives until the test ends.
        std::unique_ptr<ApiServer> other;
        QTemporaryDir otherCerts;

        if (setup == "repr256")
            served.extraHeaders = {{"Repr-Digest", sfDigest("sha-256", QCryptographicHash::Sha256, body)}};
        else if (setup == "content512")
            served.extraHeaders = {{"Content-Digest", "md5=:AAAA:, " + sfDigest("sha-512", QCryptographicHash::Sha512, body)}};
        else if (setup == "digest256")
            served.extraHeaders = {{"Digest", "SHA-256=" + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toBase64()}};
        else if (setup == "chunked")
            served.chunked = true;
        else if (setup == "404" || setup == "500")
            served = testenv::reply("{}", setup.toInt());
        else if (setup == "cut")
            served.cutAfterBytes = body.size() / 2;
        else if (setup == "wronglength")
            served.extraHeaders = {{"Content-Length", QByteArray::number(body.size() + 1000)}, {"Connection", "close"}};
        else if (setup == "wrongdigest")
            served.extraHeaders = {{"Repr-Digest", sfDigest("sha-256", QCryptographicHash::Sha256, body + "x")}};
        else if (setup == "wrongolddigest")
            served.extraHeaders = {{"Digest", "SHA-256=" + QCryptographicHash::hash("other", QCryptographicHash::Sha256).toBase64()}};
        else if (setup == "empty")
            served = package({});
        else if (setup == "huge") {
            // A one-byte body with Content-Length kMaxBytes + 1: the row expects "larger than" and
            // no progress at all, so the announced length alone ends it.
            served = package("x");
            served.extraHeaders = {{"Content-Length", QByteArray::number(DownloadService::kMaxBytes + 1)}};
            served.cutAfterBytes = 1;
        } else if (setup == "silence") {
            // The server sends nothing, and the 400 ms idle limit makes the download fail with "no
            // data".
            served.noAnswer = true;
            idleMs = 400;
        }

        if (setup.startsWith("redirect")) {
            // mid(8) drops "redirect", so "redirect5" gives 5 hops: /hop/1 to /hop/2 and on to
            // /hop/5, which points at the package.
            const int hops = setup.mid(8).toInt();
            for (int i = 1; i <= hops; ++i) {
                const QString next = i == hops ? requestPath : QStringLiteral("/hop/%1").arg(i + 1);
                m_server->script(QStringLiteral("/hop/%1").arg(i), redirectReply(next.toUtf8()));
            }
            url = origin() + QStringLiteral("/hop/1");
        } else if (setup == "tohttp") {
            // The hop points at the same host over plain http; the row expects "non-https", and
            // the package path is never requested.
            m_server->script(QStringLiteral("/hop/1"), redirectReply("http://" + m_server->hostAndPort().toUtf8() + "/pkg/sarvek.apk"));
            url = origin() + QStringLiteral("/hop/1");
        } else if (setup == "http") {
            url = QStringLiteral("http://") + m_server->hostAndPort() + requestPath;
        } else if (setup == "nohost") {
            // An https address with an empty host; it must be refused before any request goes out.
            url = QStringLiteral("https:///pkg/sarvek.apk");
        } else if (setup == "untrusted") {
            // The other server has credentials made in their own directory, and the row expects
            // the download to fail there.
            other = std::make_unique<ApiServer>(ensureCredentials(otherCerts.path()));
            QVERIFY(other->start());
            other->script(requestPath, served);
            url = QStringLiteral("https://") + other->hostAndPort() + requestPath;
        }
        // The package is scripted on the main server in every case, so the check that it was never
        // requested has meaning for the refused addresses.
        m_server->script(requestPath, served);

        const int childrenBefore = childProcesses();
        const Outcome out = download(url, idleMs);
        QVERIFY2(out.done, "the download never ended");
        QCOMPARE(out.ok, ok);
        QCOMPARE(childProcesses(), childrenBefore);
        // Read after the end: on failure the toast must equal the prefix followed by the message.
        const QString toast = LoadingService::instance()->message();

        if (!ok) {
            QVERIFY2(out.message.contains(failure), qPrintable(out.message));
            QVERIFY(!out.message.isEmpty());
            QCOMPARE(toast, kFailedPrefix + out.message);
            QCOMPARE(tempFiles(), QStringList());   // nothing left behind
            if (setup == "http" || setup == "nohost" || setup == "tohttp")
                QVERIFY(m_server->requestsFor(requestPath).isEmpty());
        } else {
            QVERIFY(out.message.isEmpty());
            const QFileInfo info(out.path);
            QCOMPARE(info.absolutePath(), QDir(m_tmp->path()).absolutePath());
            // The file sits directly in TMPDIR under "TOVRIM_update-" plus six letters or digits
            // and ".apk".
            QVERIFY2(QRegularExpression(QStringLiteral("^TOVRIM_update-[A-Za-z0-9]{6}\\.apk$")).match(info.fileName()).hasMatch(),
                     qPrintable(info.fileName()));
            QFile file(out.path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), body);
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(out.path).constData(), &st), 0);
            // Masking with 07777 takes in the setuid, setgid and sticky bits, so the mode must be
            // exactly owner read and write.
            QCOMPARE(int(st.st_mode & 07777), 0600);
            // The saved file is the only one left; no partial file is left beside it.
            QCOMPARE(tempFiles(), QStringList{info.fileName()});
            // The package host never sees the API's headers.
            const QList<ReceivedRequest> got = m_server->requestsFor(requestPath);
            // Exactly one request: no retry, and headers are checked on that one.
            QCOMPARE(got.size(), 1);
            for (const auto &[name, value] : got.first().headers) {
                // Names are compared case-insensitively, so none of the API's header names may
                // appear in any spelling.
                for (const char *api : {"Authorization", "version", "device_id", "platform", "lang", "device"})
                    QVERIFY2(name.compare(api, Qt::CaseInsensitive) != 0, name.constData());
            }
        }
        if (events) {
            QVERIFY2(!out.events.isEmpty(), "no progress events");
            // Progress never goes back and stays within (0, 1]; a successful download ends exactly
            // at 1.0.
            QVERIFY(std::is_sorted(out.events.cbegin(), out.events.cend()));
            QVERIFY(out.events.first() > 0 && out.events.last() <= 1.0);
            if (ok) {
                QCOMPARE(out.events.last(), 1.0);
                QVERIFY2(out.events.size() >= 3, "a trickled package gives several steps");
            }
        } else {
            // A chunked reply has no length to measure against, and failures before the body give
            // no progress events at all.
            QCOMPARE(out.events, QList<double>());
        }
    }

    // The demo server's own offer: 1.0.5 in "tv/settings", and its package served with its
    // length and digest over about 3 s, so the bar can be watched.
    void demoPackage() {
        QVariant settings;
        // The reply comes through the callback; QTRY polls until settings holds a value.
        Utils::Krequest(this, QStringLiteral("tv/settings"), [&settings](const QVariant &reply) { settings = reply; });
        QTRY_VERIFY(settings.isValid());
        const QVariantMap info = Utils::replyData(settings).toMap();
        QCOMPARE(info.value("tv_virsion").toString(), QStringLiteral("1.0.5"));
        QCOMPARE(info.value("tv_dowtext").toList().size(), 3);
        const QString url = info.value("tv_dowurl").toString();
        QCOMPARE(url, origin() + QLatin1String(update::kPackagePath));
        QElapsedTimer clock;
        clock.start();
        const Outcome out = download(url);
        QVERIFY(out.ok);
        // The demo server spreads the package over about 3 s, so anything under 2.5 s would mean
        // it was not really streamed.
        QVERIFY2(clock.elapsed() >= 2500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(out.events.size() >= 20);
        QFile file(out.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), update::package());
        QCOMPARE(update::package().size(), update::kPackageBytes);
        // The saved package carries no execute bit for anyone.
        QVERIFY(!(QFileInfo(out.path).permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)));
    }

    // A file or a link planted at the guessable name stays as it was.
    void plantedNameUntouched_data() {
        QTest::addColumn<bool>("link");
        QTest::newRow("file") << false;
        QTest::newRow("link") << true;
    }
    void plantedNameUntouched() {
        QFETCH(bool, link);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("victim"));
        QFile victim(target);
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("victim");
        victim.close();
        // The name without a random part is where a planted file or link is put; the download must
        // choose another name, must not write through the link, and must not overwrite the file.
        const QString planted = m_tmp->filePath(QStringLiteral("TOVRIM_update.apk"));
        if (link) {
            QVERIFY(QFile::link(target, planted));
        } else {
            QFile file(planted);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("planted");
        }
        m_server->script(QStringLiteral("/pkg/a.apk"), package(packageBytes(4096)));
        const Outcome out = download(origin() + QStringLiteral("/pkg/a.apk"));
        QVERIFY(out.ok);
        QVERIFY(out.path != planted);
        QFile check(target);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("victim"));
        if (!link) {
            QFile file(planted);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("planted"));
        } else {
            // The link still points at the same target, so it was not replaced.
            QCOMPARE(QFileInfo(planted).symLinkTarget(), target);
        }
    }

    // The hand-over: the desktop registers no installer, so the file's place shows (and nothing
    // is started); a file gone first gives the error toast; a registered installer takes it.
    void handOver_data() {
        // Empty means no handler is registered, as on the desktop.
        QTest::addColumn<QString>("installer");   // "", "ok", "fails"
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<QString>("toastPrefix");
        QTest::addColumn<bool>("error");
        QTest::newRow("desktop, file there") << "" << true << Utils::kApkPathPrefix << false;
        QTest::newRow("desktop, file gone") << "" << false << Utils::kApkMissingPrefix << true;
        QTest::newRow("installer takes it") << "ok" << true << Utils::kInstallStarted << false;
        QTest::newRow("installer fails") << "fails" << true << Utils::kApkPathPrefix << false;
    }
    void handOver() {
        QFETCH(QString, installer);
        QFETCH(bool, fileThere);
        QFETCH(QString, toastPrefix);
        QFETCH(bool, error);
        // A name of the form the service makes; the file is written only when the row says it is
        // there.
        const QString path = m_tmp->filePath(QStringLiteral("TOVRIM_update-abcdef.apk"));
        if (fileThere) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("package");
        }
        QVariantList calls;
        if (!installer.isEmpty()) {
            // Records each call and answers success or a failure with "refused", as the row asks.
            HostChannel::setHandler(QString::fromLatin1(HostChannel::kInstallChannel),
                                    [&calls, installer](const QString &method, const QVariant &args, HostChannel::Reply reply) {
                                        calls.append(QVariant(QVariantList{method, args}));
                                        reply(installer == "ok" ? HostChannel::success()
                                                                : HostChannel::failure(QStringLiteral("refused")));
                                    });
        }
        const int childrenBefore = childProcesses();
        Utils::_installApk(path);
        // The toast comes only once the hand-over has its answer; right after the call it is still
        // hidden, as init left it.
        QVERIFY(!LoadingService::instance()->isVisible());   // the answer comes later
        QTRY_VERIFY(LoadingService::instance()->isVisible());
        const QString shown = LoadingService::instance()->message();
        // A successful installer shows only the started text; every other row shows the path line,
        // including a failing installer, which falls back to the desktop's path line.
        if (toastPrefix == Utils::kInstallStarted)
            QCOMPARE(shown, Utils::kInstallStarted);
        else
            QCOMPARE(shown, Utils::pathLine(toastPrefix, path));
        QCOMPARE(LoadingService::instance()->isError(), error);
        QCOMPARE(childProcesses(), childrenBefore);
        // The hand-over neither removes the file nor creates a missing one.
        QCOMPARE(QFile::exists(path), fileThere);
        if (!installer.isEmpty()) {
            QCOMPARE(calls.size(), 1);
            QCOMPARE(calls.first().toList().at(0).toString(), QStringLiteral("installApk"));
            QCOMPARE(calls.first().toList().at(1).toMap(), (QVariantMap{{"filePath", path}}));
        }
    }

    // The whole offer: update downloads once however often it is pressed, and the end of the
    // download closes the dialog only while it is open; a page opened meanwhile stays.
    void ownRouteOnly_data() {
        QTest::addColumn<bool>("later");     // the user leaves the dialog before the end
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("toastPrefix");
        // The path line begins with the label after its direction mark.
        QTest::newRow("stays open, success") << false << true << Utils::pathLine(Utils::kApkPathPrefix, {});
        QTest::newRow("stays open, failure") << false << false << kFailedPrefix;
        QTest::newRow("later, success") << true << true << Utils::pathLine(Utils::kApkPathPrefix, {});
        QTest::newRow("later, failure") << true << false << kFailedPrefix;
    }
    void ownRouteOnly() {
        QFETCH(bool, later);
        QFETCH(bool, succeeds);
        QFETCH(QString, toastPrefix);
        ScriptedReply served = package(packageBytes(200 * 1024));
        // 204800 bytes trickled slowly enough for "later" to come while the transfer runs; a
        // failing row is cut after half of them.
        served.trickleMs = 600;
        if (!succeeds)
            served.cutAfterBytes = 100 * 1024;
        m_server->script(QStringLiteral("/pkg/own.apk"), served);
        storeSettings(origin() + QStringLiteral("/pkg/own.apk"));
        // A page under the dialog, so depth is 1 without the dialog and 2 with it.
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        QQuickItem *below = m_nav->currentPage();

        VersionModalState *offer = openOffer();
        QVERIFY(offer);
        QCOMPARE(m_nav->depth(), 2);
        QPointer<VersionModalState> watched(offer);
        offer->update();
        offer->update();   // a second press while it runs does nothing
        // Waiting for the request ensures that "later" is pressed mid-transfer.
        QTRY_VERIFY(!m_server->requestsFor(QStringLiteral("/pkg/own.apk")).isEmpty());
        if (later) {
            // "later" closes the dialog (depth back to 1), and the page pushed next must survive
            // the download's end.
            offer->later();
            QCOMPARE(m_nav->depth(), 1);
            QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        }
        QQuickItem *top = m_nav->currentPage();
        QTRY_VERIFY_WITH_TIMEOUT(LoadingService::instance()->isVisible(), 10000);
        QVERIFY2(LoadingService::instance()->message().startsWith(toastPrefix),
                 qPrintable(LoadingService::instance()->message()));
        // A checked file the desktop cannot install stays named in the open dialog until the
        // user closes it; a failure closes the dialog.
        const bool keptOpen = !later && succeeds;
        // Stays open and succeeds: 2, the dialog kept. Stays open and fails: 1, the dialog closed.
        // Later: 2 either way, the page pushed meanwhile.
        QCOMPARE(m_nav->depth(), later || keptOpen ? 2 : 1);
        QCOMPARE(m_nav->pageAt(0), below);
        if (!keptOpen)
            QCOMPARE(m_nav->currentPage(), later ? top : below);
        if (keptOpen) {
            QVERIFY(watched);
            // The toast names the file that the dialog saved.
            QCOMPARE(Utils::pathLine(Utils::kApkPathPrefix, watched->savedPath()), LoadingService::instance()->message());
            const qsizetype downloads = downloadsMade();
            watched->update();   // the file is there: nothing starts again
            QCOMPARE(downloadsMade(), downloads);
            QCOMPARE(m_server->requestsFor(QStringLiteral("/pkg/own.apk")).size(), 1);
            // Back closes the kept dialog and uncovers the page below.
            QVERIFY(m_nav->back());
            QCOMPARE(m_nav->depth(), 1);
            QCOMPARE(m_nav->currentPage(), below);
        }
        // The QPointer clears once the dialog's state is deleted.
        QTRY_VERIFY(watched.isNull());   // the dialog's state went with it
        QCOMPARE(m_server->requestsFor(QStringLiteral("/pkg/own.apk")).size(), 1);
        // A success leaves exactly one file and a failure none.
        QCOMPARE(tempFiles().size(), succeeds ? 1 : 0);
        // No updateProgress listener may outlive the download and its dialog.
        QVERIFY(!EventBus::hasListener(QStringLiteral("updateProgress")));
    }

    // A "tv_dowurl" that is no text starts nothing; one that is no https address closes the
    // dialog with the failure toast and sends nothing.
    void badAddresses() {
        // The address is a number, not text.
        const QJsonObject settings{{"tv_virsion", "1.0.5"}, {"tv_dowurl", 5}, {"tv_dowtext", QJsonArray{"a"}}};
        Utils::prefs()->set(QStringLiteral("Setting"), QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact)));
        VersionModalState *offer = openOffer();
        QVERIFY(offer);
        const qsizetype downloads = downloadsMade();
        offer->update();
        // Nothing starts: no download object, the dialog stays (depth 1) and no toast appears.
        QCOMPARE(downloadsMade(), downloads);
        QCOMPARE(m_nav->depth(), 1);
        QVERIFY(!LoadingService::instance()->isVisible());
        offer->later();
        QCOMPARE(m_nav->depth(), 0);

        // Plain http on the test server: it must be refused before a request is sent.
        storeSettings(QStringLiteral("http://") + m_server->hostAndPort() + QStringLiteral("/pkg/x.apk"));
        offer = openOffer();
        QVERIFY(offer);
        offer->update();
        // Polled, because the dialog closes after update returns.
        QTRY_COMPARE(m_nav->depth(), 0);
        QVERIFY(LoadingService::instance()->message().startsWith(kFailedPrefix));
        QVERIFY(m_server->requestsFor(QStringLiteral("/pkg/x.apk")).isEmpty());
    }
};

QTEST_MAIN(TestUpdateDownload)
#include "tst_updatedownload.moc"
