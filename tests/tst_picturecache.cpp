// The picture cache against the loopback HTTPS server and a real cache folder: a cached
// address is never asked for again (also after a restart), pictures come at the decode size,
// broken pictures end in the error path and are not kept, the size bound evicts the least
// recently used, a damaged index is set aside, and the QML image provider serves the same.
#include "ApiServer.h"
#include "PlainAndTlsPort.h"
#include "TestEnv.h"

#include "components/CachedPicture.h"
#include "platform/NetworkPicture.h"
#include "platform/PictureCache.h"
#include "platform/PictureImageProvider.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageResponse>
#include <QQuickItem>
#include <QQuickTextureFactory>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

#include <memory>
#include <sys/stat.h>

using namespace apiserver;
using Fit = PictureCache::Fit;

namespace {

// Builds a solid picture of the given size and returns its PNG bytes. RGB32 has no alpha, so the
// bytes decode back to exactly width x height. The byte count depends on the encoder, so tests
// that need it measure the result with size().
QByteArray png(int width, int height, const QColor &color = Qt::darkCyan) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Wraps a body as an image/png reply. The status is separate from the body, so a good picture can
// be served under an error code; such a reply must still end in an error.
ScriptedReply picture(const QByteArray &body, int status = 200) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = "image/png";
    return reply;
}

// Records what one load callback delivered. done turns true only when the callback ran. An empty
// error is what the checks take as success.
struct Outcome {
    bool done = false;
    QImage image;
    QString error;
};

// Only *.pic files are counted, so the index database and its companion files are left out. The
// tests read this as the number of pictures kept on disk.
QStringList pictureFiles() {
    return QDir(PictureCache::folderPath()).entryList({QStringLiteral("*.pic")}, QDir::Files);
}

// Tests rewrite or damage this file while the cache is closed, then reopen the cache to see what
// it makes of it.
QString indexPath() {
    return PictureCache::folderPath() + QStringLiteral("/index.sqlite");
}

// Returns the permission bits, masked with 07777 so setuid, setgid and sticky bits are included.
// It returns -1 when stat fails, so a missing path never matches 0700 or 0600.
int fileMode(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

}  // namespace

// One loopback server serves the whole run, while init gives each test a fresh cache folder. The
// cache is a single shared instance, so close followed by open is how a test stands for a program
// restart.
class TestPictureCache : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiServer> m_server;

    // Every test talks to this same object; only init puts it back to a known state between tests.
    PictureCache *cache() { return PictureCache::instance(); }

    QString address(const QString &path) const { return QStringLiteral("https://") + m_server->hostAndPort() + path; }

    // Loads and waits for the answer, which arrives on this thread.
    std::shared_ptr<Outcome> startLoad(const QString &address, const QSize &box, Fit fit = Fit::Within) {
        // The outcome is shared with the callback, so it stays alive for a late answer even after
        // the caller has let go of the pointer.
        auto outcome = std::make_shared<Outcome>();
        // The callback fills image and error before done, so a poll that sees done also sees both
        // fields set.
        cache()->load(address, box, this, [outcome](const QImage &image, const QString &error) {
            outcome->image = image;
            outcome->error = error;
            outcome->done = true;
        }, fit);
        return outcome;
    }
    // Spins the event loop for up to 60 s. On a timeout, done stays false and error is filled, so
    // every success check fails. The result is returned as a copy, so later answers do not change
    // it.
    Outcome load(const QString &address, const QSize &box = {}, Fit fit = Fit::Within) {
        const auto outcome = startLoad(address, box, fit);
        if (!QTest::qWaitFor([&] { return outcome->done; }, 60000))
            outcome->error = QStringLiteral("no answer in time");
        return *outcome;
    }
    // The server records requests per path. init clears them, so counts start at zero in each
    // test.
    int requestsFor(const QString &path) const { return int(m_server->requestsFor(path).size()); }

    // Whatever the cache kept in memory is dropped, and only the folder and index survive. Tests
    // use this to force the next load to read the file on disk.
    void restart() {
        cache()->close();
        cache()->open();
    }

private slots:
    // If the server fails to start, the run stops here, since every test needs it.
    void initTestCase() {
        testenv::isolateXdg();
        m_server = testenv::startServer();
        QVERIFY(m_server);
    }

    // Every test starts on an empty cache folder of its own.
    void init() {
        // The cache is closed first and opened last, so it reopens on the folder set up in
        // between. The byte bound is put back because some tests lower it, even to zero.
        cache()->close();
        testenv::isolateXdg();
        cache()->setMaxBytes(PictureCache::kDefaultMaxBytes);
        cache()->open();
        // Scripts and recorded requests from the previous test are dropped, so per-path counts
        // start at zero.
        m_server->clearScripts();
        m_server->clearRequests();
    }

    void aCachedAddressIsNeverRequestedAgain() {
        m_server->script(QStringLiteral("/pics/a.png"), picture(png(600, 800)));
        const QString a = address(QStringLiteral("/pics/a.png"));

        // A 600 x 800 picture in a 270 x 480 box: the width ratio 0.45 is the smaller, so it
        // decodes to 270 x 360. This is the one and only request for the address.
        const Outcome first = load(a, QSize(270, 480));
        QVERIFY2(first.error.isEmpty(), qPrintable(first.error));
        QCOMPARE(requestsFor(QStringLiteral("/pics/a.png")), 1);
        QVERIFY(cache()->isCached(a));

        // Width 100 alone gives a scale of 100/600, so the height is 800 x 100 / 600 = 133.3,
        // which comes out as 133. The picture comes from the cache, since the request count at the
        // end is still 1.
        const Outcome second = load(a, QSize(100, 0));
        QVERIFY2(second.error.isEmpty(), qPrintable(second.error));
        QCOMPARE(second.image.size(), QSize(100, 133));

        // After the restart, the picture can only come from the file and index on disk, yet the
        // server still sees no second request.
        restart();
        QVERIFY(cache()->isCached(a));
        const Outcome afterRestart = load(a, QSize(270, 480));
        QVERIFY2(afterRestart.error.isEmpty(), qPrintable(afterRestart.error));
        QCOMPARE(afterRestart.image.size(), QSize(270, 360));
        QCOMPARE(requestsFor(QStringLiteral("/pics/a.png")), 1);
    }

    void decodeSizeIsHonoured_data() {
        QTest::addColumn<QSize>("box");
        QTest::addColumn<Fit>("fit");
        QTest::addColumn<QSize>("expected");
        // The picture is 600 x 800.
        QTest::newRow("box, width binds") << QSize(270, 480) << Fit::Within << QSize(270, 360);
        // Within takes the smaller of the two ratios. Here min(600/600, 400/800) = 0.5, giving 300
        // x 400. In the first row, min(0.45, 0.6) = 0.45 gives 270 x 360.
        QTest::newRow("box, height binds") << QSize(600, 400) << Fit::Within << QSize(300, 400);
        // Cover takes the larger ratio instead: max(0.45, 0.6) = 0.6, which gives 360 x 480 and
        // fills the box, overflowing it in width.
        QTest::newRow("box, cover") << QSize(270, 480) << Fit::Cover << QSize(360, 480);
        QTest::newRow("width only") << QSize(300, 0) << Fit::Within << QSize(300, 400);
        // A negative height counts the same as zero: only the width binds, at 300/600 = 0.5.
        QTest::newRow("width only, height unset") << QSize(300, -1) << Fit::Within << QSize(300, 400);
        // A height of 200 alone gives 200/800 = 0.25, so the picture is 150 x 200.
        QTest::newRow("height only") << QSize(0, 200) << Fit::Within << QSize(150, 200);
        QTest::newRow("no box") << QSize() << Fit::Within << QSize(600, 800);
        // The ratio here would be 2, but the picture stays at its own size.
        QTest::newRow("never enlarged") << QSize(1200, 1600) << Fit::Within << QSize(600, 800);
    }
    // Each row loads twice: first through the download path, then through the file path. Both must
    // give the same size.
    void decodeSizeIsHonoured() {
        QFETCH(QSize, box);
        QFETCH(Fit, fit);
        QFETCH(QSize, expected);
        m_server->script(QStringLiteral("/pics/size.png"), picture(png(600, 800)));
        const QString a = address(QStringLiteral("/pics/size.png"));

        const Outcome downloaded = load(a, box, fit);   // decoded from the bytes just received
        QVERIFY2(downloaded.error.isEmpty(), qPrintable(downloaded.error));
        QCOMPARE(downloaded.image.size(), expected);
        const Outcome cached = load(a, box, fit);       // decoded from the file
        QVERIFY2(cached.error.isEmpty(), qPrintable(cached.error));
        QCOMPARE(cached.image.size(), expected);
    }

    void brokenPictureTakesTheErrorPath_data() {
        QTest::addColumn<QString>("address");   // "@" stands for the server
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        const QByteArray good = png(64, 64);
        QByteArray tooLarge = good;
        // The body starts with a whole valid PNG, so this row is about the length going over the
        // cap, not about decoding.
        tooLarge.append(PictureCache::kMaxDownloadBytes, '\0');
        QTest::newRow("garbage bytes") << "@/pics/bad.png" << 200 << QByteArray("this is no picture at all");
        QTest::newRow("truncated picture") << "@/pics/bad.png" << 200 << good.left(good.size() / 2);
        QTest::newRow("empty body") << "@/pics/bad.png" << 200 << QByteArray();
        QTest::newRow("not found") << "@/pics/bad.png" << 404 << QByteArray("missing");
        QTest::newRow("server error with a picture") << "@/pics/bad.png" << 500 << good;
        QTest::newRow("larger than the cap") << "@/pics/bad.png" << 200 << tooLarge;
        // Rows with status 0 script nothing and expect zero requests. Addresses that are not
        // https, have no scheme, are empty or have no host must be refused before anything is
        // sent.
        QTest::newRow("file address") << "file:///etc/hostname" << 0 << QByteArray();
        QTest::newRow("ftp address") << "ftp://127.0.0.1/a.png" << 0 << QByteArray();
        QTest::newRow("no scheme") << "pics/a.png" << 0 << QByteArray();
        QTest::newRow("empty address") << "" << 0 << QByteArray();
        QTest::newRow("no host") << "https:///a.png" << 0 << QByteArray();
    }
    void brokenPictureTakesTheErrorPath() {
        QFETCH(QString, address);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // A status of 0 marks an address that the server must never see, so nothing is scripted
        // for it.
        if (status)
            m_server->script(QStringLiteral("/pics/bad.png"), picture(body, status));
        // Only rows that use '@' point at the loopback server. The other addresses pass through
        // unchanged.
        address.replace(QLatin1Char('@'), QStringLiteral("https://") + m_server->hostAndPort());

        const Outcome outcome = load(address, QSize(270, 480));
        QVERIFY(outcome.done);
        QVERIFY(!outcome.error.isEmpty());
        QVERIFY(outcome.image.isNull());
        // A failure must leave no index entry and no .pic file behind. Requests are counted to
        // show that refused addresses never reach the server.
        QVERIFY(!cache()->isCached(address));
        QCOMPARE(pictureFiles().size(), 0);
        QCOMPARE(requestsFor(QStringLiteral("/pics/bad.png")), status ? 1 : 0);
    }

    void aDamagedCachedFileIsDropped() {
        m_server->script(QStringLiteral("/pics/c.png"), picture(png(60, 80)));
        const QString a = address(QStringLiteral("/pics/c.png"));
        QVERIFY(load(a).error.isEmpty());
        restart();   // nothing decoded is left in memory: the next load reads the file
        const QStringList files = pictureFiles();
        QCOMPARE(files.size(), 1);
        // The single kept file is truncated and overwritten with text, so its content no longer
        // decodes as a picture.
        QFile file(PictureCache::folderPath() + QLatin1Char('/') + files.first());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("scribbled over");
        file.close();

        // Reading the damaged file fails. The entry and its file are then both removed, rather
        // than kept for later.
        const Outcome damaged = load(a);
        QVERIFY(!damaged.error.isEmpty());
        QVERIFY(!cache()->isCached(a));
        QCOMPARE(pictureFiles().size(), 0);

        // With the entry gone, the address is downloaded again, which makes two requests in all
        // for this path.
        const Outcome again = load(a);   // fetched anew
        QVERIFY2(again.error.isEmpty(), qPrintable(again.error));
        QCOMPARE(again.image.size(), QSize(60, 80));
        QCOMPARE(requestsFor(QStringLiteral("/pics/c.png")), 2);
    }

    void concurrentLoadsShareOneDownload() {
        ScriptedReply slow = picture(png(600, 800));
        // The 300 ms delay keeps the download open while all five loads start, so they overlap.
        slow.delayMs = 300;
        m_server->script(QStringLiteral("/pics/shared.png"), slow);
        const QString a = address(QStringLiteral("/pics/shared.png"));

        // Expected sizes from 600 x 800: width 300 gives 300 x 400, width 150 gives 150 x 200,
        // height 400 gives 300 x 400, no box gives 600 x 800, and 60 x 80 gives min(0.1, 0.1),
        // which is 60 x 80.
        const QList<QSize> boxes = {QSize(300, 0), QSize(150, 0), QSize(0, 400), QSize(), QSize(60, 80)};
        QList<std::shared_ptr<Outcome>> outcomes;
        for (const QSize &box : boxes)
            outcomes.append(startLoad(a, box));
        QVERIFY(QTest::qWaitFor([&] {
            return std::all_of(outcomes.cbegin(), outcomes.cend(), [](const auto &o) { return o->done; });
        }, 60000));
        const QList<QSize> expected = {QSize(300, 400), QSize(150, 200), QSize(300, 400), QSize(600, 800), QSize(60, 80)};
        for (int i = 0; i < outcomes.size(); ++i) {
            QVERIFY2(outcomes[i]->error.isEmpty(), qPrintable(outcomes[i]->error));
            QCOMPARE(outcomes[i]->image.size(), expected[i]);
        }
        // Five loads of one address while it is downloading lead to a single request on the
        // server.
        QCOMPARE(requestsFor(QStringLiteral("/pics/shared.png")), 1);
    }

    // A carousel slide and the page background's blurred copy of it ask for one picture at two
    // sizes at about the same time: it is decoded once, and scaled down for the smaller.
    void onePictureAskedForAtTwoSizesIsDecodedOnce_data() {
        QTest::addColumn<bool>("stored");        // already on disk, or downloaded first
        QTest::addColumn<bool>("largerFirst");
        QTest::addColumn<int>("maxDecodes");
        QTest::newRow("downloaded, larger first") << false << true << 1;
        QTest::newRow("downloaded, smaller first") << false << false << 1;
        // Stored rows read from the file after a restart, so the decode happens without waiting
        // for a download.
        QTest::newRow("stored, larger first") << true << true << 1;
        // The smaller may already be decoding when the larger comes: then both are decoded.
        QTest::newRow("stored, smaller first") << true << false << 2;
    }
    void onePictureAskedForAtTwoSizesIsDecodedOnce() {
        QFETCH(bool, stored);
        QFETCH(bool, largerFirst);
        QFETCH(int, maxDecodes);
        // The picture is 1280 x 560, so every size asked for below is smaller in both directions.
        ScriptedReply reply = picture(png(1280, 560));
        reply.delayMs = 300;   // both wait for the one download
        m_server->script(QStringLiteral("/pics/slide.png"), reply);
        const QString a = address(QStringLiteral("/pics/slide.png"));
        // The first load and the restart put the picture on disk with nothing decoded in memory,
        // so the pair below starts from the file.
        if (stored) {
            QVERIFY(load(a).error.isEmpty());
            restart();   // nothing decoded is left in memory
        }
        // The decode counter is read before the pair starts, so only the decodes of these two
        // loads are compared with the bound.
        const int before = cache()->decodeCount();
        std::shared_ptr<Outcome> larger;
        std::shared_ptr<Outcome> smaller;
        if (largerFirst)
            larger = startLoad(a, QSize(1024, 446), Fit::Cover);
        smaller = startLoad(a, QSize(640, 0));
        if (!largerFirst)
            larger = startLoad(a, QSize(1024, 446), Fit::Cover);
        QTRY_VERIFY_WITH_TIMEOUT(larger->done && smaller->done, 20000);
        QVERIFY2(larger->error.isEmpty(), qPrintable(larger->error));
        QVERIFY2(smaller->error.isEmpty(), qPrintable(smaller->error));
        // Cover in 1024 x 446: the ratios are 0.8 and 446/560 = 0.796, so the larger, 0.8, gives
        // 1024 x 448. Width 640 gives 0.5, which is 640 x 280, smaller than 1024 x 448 in both
        // directions.
        QCOMPARE(larger->image.size(), QSize(1024, 448));
        QCOMPARE(smaller->image.size(), QSize(640, 280));
        // This is a bound, not an exact count, because the stored, smaller-first row may decode
        // twice.
        QVERIFY2(cache()->decodeCount() - before <= maxDecodes,
                 qPrintable(QStringLiteral("%1 decodes").arg(cache()->decodeCount() - before)));
        QCOMPARE(requestsFor(QStringLiteral("/pics/slide.png")), 1);

    }

    void theLeastRecentlyUsedAreEvicted() {
        const QByteArray a = png(200, 200, Qt::red);
        const QByteArray b = png(200, 200, Qt::green);
        const QByteArray c = png(200, 200, Qt::blue);
        m_server->script(QStringLiteral("/pics/a.png"), picture(a));
        m_server->script(QStringLiteral("/pics/b.png"), picture(b));
        m_server->script(QStringLiteral("/pics/c.png"), picture(c));
        const QString addrA = address(QStringLiteral("/pics/a.png"));
        const QString addrB = address(QStringLiteral("/pics/b.png"));
        const QString addrC = address(QStringLiteral("/pics/c.png"));
        // Room for any two of the three.
        cache()->setMaxBytes(a.size() + b.size() + c.size() - 1);

        // The bound is one byte short of all three pictures. After a, b and then a again, b has
        // the oldest use, so when c pushes the total over, b is the one dropped.
        QVERIFY(load(addrA).error.isEmpty());
        QVERIFY(load(addrB).error.isEmpty());
        QVERIFY(load(addrA).error.isEmpty());   // a is now used more recently than b
        restart();                              // the use times outlive a restart
        QVERIFY(load(addrC).error.isEmpty());

        QVERIFY(cache()->isCached(addrA));
        QVERIFY(!cache()->isCached(addrB));
        QVERIFY(cache()->isCached(addrC));
        QCOMPARE(pictureFiles().size(), 2);
        // The total equals the two downloaded byte counts, so each kept picture is counted at
        // exactly the size that was received.
        QCOMPARE(cache()->totalBytes(), qint64(a.size() + c.size()));

        // Lowering the bound evicts straight away, without waiting for another load: the checks
        // right after already see an empty cache.
        cache()->setMaxBytes(0);
        QVERIFY(!cache()->isCached(addrA));
        QVERIFY(!cache()->isCached(addrC));
        QCOMPARE(pictureFiles().size(), 0);
        QCOMPARE(cache()->totalBytes(), qint64(0));
    }

    void aDamagedIndexIsSetAside_data() {
        QTest::addColumn<QByteArray>("damage");
        QTest::newRow("text instead of a database") << QByteArray("text");
        QTest::newRow("truncated") << QByteArray("truncate");
        QTest::newRow("scrambled pages") << QByteArray("scramble");
    }
    void aDamagedIndexIsSetAside() {
        QFETCH(QByteArray, damage);
        m_server->script(QStringLiteral("/pics/d.png"), picture(png(60, 80)));
        m_server->script(QStringLiteral("/pics/e.png"), picture(png(80, 60)));
        const QString d = address(QStringLiteral("/pics/d.png"));
        const QString e = address(QStringLiteral("/pics/e.png"));
        // The cache is closed after the load, so the index file is not in use while it is edited.
        QVERIFY(load(d).error.isEmpty());
        cache()->close();

        QFile index(indexPath());
        QVERIFY(index.open(QIODevice::ReadWrite));
        // The whole content is read first, because the truncate and scramble cases work from its
        // length.
        const QByteArray whole = index.readAll();
        if (damage == "text") {
            index.resize(0);
            index.write("This is not an index of pictures, and it is long enough to be looked at.");
        } else if (damage == "truncate") {
            index.resize(whole.size() / 2);
        } else {
            // The first 100 bytes, the SQLite file header, are left as they were. The file still
            // looks like a database at its start while every page after it is overwritten.
            index.seek(100);
            index.write(QByteArray(whole.size() - 100, '\xA5'));
        }
        index.close();

        // Opening the cache moves the damaged index aside under a .damaged name and starts an
        // empty one. d is forgotten, and its now unnamed .pic file is removed.
        cache()->open();
        QVERIFY(QFile::exists(indexPath() + QStringLiteral(".damaged")));
        QVERIFY(!cache()->isCached(d));
        QCOMPARE(pictureFiles().size(), 0);   // the file the lost index named is swept

        // The new index works: a fresh load is kept and survives a restart.
        QVERIFY(load(e).error.isEmpty());
        restart();
        QVERIFY(cache()->isCached(e));
    }

    // Eviction deletes the files the index names; a row naming any other path is not ours.
    void anIndexRowNamingAForeignPathIsIgnored() {
        const QByteArray bytes = png(60, 80);
        m_server->script(QStringLiteral("/pics/f.png"), picture(bytes));
        const QString f = address(QStringLiteral("/pics/f.png"));
        QVERIFY(load(f).error.isEmpty());
        cache()->close();

        // This is the name of the one .pic file that the index row refers to.
        const QString ours = pictureFiles().first();
        // "../" (3 characters) plus size - 7 v's plus ".txt" (4 characters) has the same length as
        // ours. For example, a 20-character name gives 3 + 13 + 4 = 20.
        const QString foreign = QStringLiteral("../") + QString(ours.size() - 7, QLatin1Char('v')) + QStringLiteral(".txt");
        QCOMPARE(foreign.size(), ours.size());   // same length keeps the database well formed
        // The leading "../" makes victim a file in the folder above the picture folder, not inside
        // it.
        const QString victim = PictureCache::folderPath() + QLatin1Char('/') + foreign;
        {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file has the same bytes as the picture, so only its path differs from what a
            // valid row would name.
            file.write(bytes);   // same size as the row says
        }
        QFile index(indexPath());
        QVERIFY(index.open(QIODevice::ReadWrite));
        QByteArray content = index.readAll();
        QVERIFY(content.contains(ours.toLatin1()));
        // The names are replaced in the raw database file. Because they have equal length, every
        // page keeps its layout, and the index must not count as damaged.
        content.replace(ours.toLatin1(), foreign.toLatin1());
        index.seek(0);
        index.write(content);
        index.close();

        cache()->open();
        // The index opens normally and is not set aside; only the row with the foreign path is
        // refused.
        QVERIFY(!QFile::exists(indexPath() + QStringLiteral(".damaged")));
        QVERIFY(!cache()->isCached(f));
        // Evicting everything brings the total to zero, yet the file outside the folder is still
        // there.
        cache()->setMaxBytes(0);
        QCOMPARE(cache()->totalBytes(), qint64(0));
        QVERIFY(QFile::exists(victim));
    }

    void redirectsAreFollowedWithinBounds_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<bool>("arrives");
        QTest::newRow("to another picture") << QByteArray("/pics/target.png") << true;
        // A redirect to its own path never ends. The load must give up with an error rather than
        // follow it forever.
        QTest::newRow("to itself, endlessly") << QByteArray("/pics/moved.png") << false;
    }
    void redirectsAreFollowedWithinBounds() {
        QFETCH(QByteArray, target);
        QFETCH(bool, arrives);
        // The moved reply carries only a 302 status and a target, with no body.
        ScriptedReply moved;
        moved.status = 302;
        moved.redirectTo = target;
        m_server->script(QStringLiteral("/pics/moved.png"), moved);
        m_server->script(QStringLiteral("/pics/target.png"), picture(png(60, 80)));
        const QString a = address(QStringLiteral("/pics/moved.png"));

        const Outcome outcome = load(a);
        QCOMPARE(outcome.error.isEmpty(), arrives);
        // A redirected picture is kept under the address that was asked for, not the target's
        // address.
        QCOMPARE(cache()->isCached(a), arrives);
        if (arrives) {
            QCOMPARE(outcome.image.size(), QSize(60, 80));
            QVERIFY(!m_server->requestsFor(QStringLiteral("/pics/target.png")).isEmpty());
            // The warm load of the redirected address asks the server nothing. (Counting the
            // first load's requests would test the transport: Qt may send a GET again by itself when
            // the server closes a kept-alive connection at the moment it is reused.)
            const qsizetype before = m_server->requests().size();
            // The second load must be answered from the cache, so the server's request list does
            // not grow.
            QVERIFY(load(a).error.isEmpty());
            QCOMPARE(m_server->requests().size(), before);
        }
    }

    // No picture is ever fetched in plain http: an http address is asked for over https on the
    // same host and port, and a redirect to http is not followed. The port answers both, so
    // the test sees which one the program used. Both ways a picture is fetched: the cache and
    // the picture loaded afresh each time (the customer-service code).
    void noPictureIsFetchedInPlainHttp_data() {
        QTest::addColumn<bool>("cached");
        QTest::addColumn<QString>("firstPath");
        QTest::addColumn<bool>("arrives");
        // Each case is run both through the cache and through a freshly loaded NetworkPicture.
        for (const bool viaCache : {true, false}) {
            const char *viewer = viaCache ? "cache" : "fresh picture";
            QTest::addRow("%s, an http address", viewer) << viaCache << QStringLiteral("/pics/secure.png") << true;
            QTest::addRow("%s, a redirect to http", viewer) << viaCache << QStringLiteral("/pics/downgrade.png") << false;
        }
    }
    void noPictureIsFetchedInPlainHttp() {
        QFETCH(bool, cached);
        QFETCH(QString, firstPath);
        QFETCH(bool, arrives);
        // The helper is given the server's port and a 10 x 10 picture with its type. The expected
        // 30 x 40 size comes only from the server's script, so any other picture fails the size
        // check.
        PlainAndTlsPort port(m_server->port(), png(10, 10, Qt::red), "image/png");
        QVERIFY(port.start());
        m_server->script(QStringLiteral("/pics/secure.png"), picture(png(30, 40)));
        ScriptedReply downgrade;
        downgrade.status = 302;
        // The redirect points at the same picture over http. Its row expects an error, so even a
        // target that would work over https must not be followed.
        downgrade.redirectTo = "http://" + port.hostAndPort().toLatin1() + "/pics/secure.png";
        m_server->script(QStringLiteral("/pics/downgrade.png"), downgrade);
        // The address given to the program starts with http, on the same host and port as the
        // server.
        const QString a = QStringLiteral("http://") + port.hostAndPort() + firstPath;

        if (cached) {
            const Outcome outcome = load(a);
            QVERIFY2(outcome.error.isEmpty() == arrives, qPrintable(outcome.error));
            if (arrives)
                QCOMPARE(outcome.image.size(), QSize(30, 40));
        } else {
            NetworkPicture item;
            item.setSize(QSizeF(100, 100));
            // The item is driven as QML would drive it, outside any engine: classBegin, then the
            // source, then componentComplete.
            static_cast<QQmlParserStatus &>(item).classBegin();
            item.setSource(a);
            static_cast<QQmlParserStatus &>(item).componentComplete();
            const NetworkPicture::Status expected = arrives ? NetworkPicture::Ready : NetworkPicture::Error;
            QTRY_COMPARE_WITH_TIMEOUT(item.status(), expected, 30000);
        }
        // At least one TLS connection was made, the server saw the first path, and nothing at all
        // arrived in plain http.
        QVERIFY(port.tlsConnections() > 0);
        QVERIFY(!m_server->requestsFor(firstPath).isEmpty());
        QCOMPARE(port.plainRequests(), QList<QByteArray>());
    }

    // The index names every picture the user has seen (the avatar's address carries the user's
    // id): the folder and all in it are the owner's alone, also when an older run left them
    // readable by others.
    void theCacheIsPrivate() {
        m_server->script(QStringLiteral("/pics/avatar.png"), picture(png(20, 20)));
        QVERIFY(load(address(QStringLiteral("/pics/avatar.png"))).error.isEmpty());
        // Checks that the folder is 0700 and that every file, hidden ones included, is 0600. The
        // index and its -wal file must exist, along with exactly one picture.
        const auto check = [&] {
            QCOMPARE(fileMode(PictureCache::folderPath()), 0700);
            const QStringList files = QDir(PictureCache::folderPath()).entryList(QDir::Files | QDir::Hidden);
            QVERIFY(files.contains(QStringLiteral("index.sqlite")));
            QVERIFY(files.contains(QStringLiteral("index.sqlite-wal")));
            QCOMPARE(pictureFiles().size(), 1);
            for (const QString &name : files)
                QVERIFY2(fileMode(PictureCache::folderPath() + QLatin1Char('/') + name) == 0600, qPrintable(name));
        };
        check();
        // A failed check inside the lambda only returns from the lambda, so the test stops here
        // itself.
        if (QTest::currentTestFailed())
            return;
        // With the cache closed, the files are opened to 0644 and the folder to 0755, as an older
        // run may have left them.
        cache()->close();
        const QStringList files = QDir(PictureCache::folderPath()).entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : files)
            QVERIFY(::chmod(QFile::encodeName(PictureCache::folderPath() + QLatin1Char('/') + name).constData(), 0644) == 0);
        QVERIFY(::chmod(QFile::encodeName(PictureCache::folderPath()).constData(), 0755) == 0);
        // Reopening and storing another picture must close up the loosened files as well as the
        // new one, and the folder too.
        cache()->open();
        m_server->script(QStringLiteral("/pics/poster.png"), picture(png(20, 30)));
        QVERIFY(load(address(QStringLiteral("/pics/poster.png"))).error.isEmpty());
        QCOMPARE(pictureFiles().size(), 2);
        const QStringList after = QDir(PictureCache::folderPath()).entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : after)
            QVERIFY2(fileMode(PictureCache::folderPath() + QLatin1Char('/') + name) == 0600, qPrintable(name));
        QCOMPARE(fileMode(PictureCache::folderPath()), 0700);
    }

    // The folders the cache makes are the owner's alone whatever the umask says, the program's
    // cache folder above the pictures too; an older run's folders open to others are closed.
    void theCacheFoldersArePrivate() {
        cache()->close();
        // Under a 022 umask, new folders would be 0755 by default. The guard puts the old mask
        // back on every return, including a failed check.
        const mode_t oldMask = ::umask(022);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        // base and its parent fresh are new paths, so the cache has to create the whole chain
        // under the isolated folder.
        const QString base = testenv::isolateXdg() + QStringLiteral("/fresh/cache");
        qputenv("XDG_CACHE_HOME", base.toUtf8());
        cache()->open();
        m_server->script(QStringLiteral("/pics/f.png"), picture(png(20, 20)));
        QVERIFY(load(address(QStringLiteral("/pics/f.png"))).error.isEmpty());
        const QString own = base + QStringLiteral("/sarvek-tv");
        QCOMPARE(PictureCache::folderPath(), own + QStringLiteral("/pictures"));
        QCOMPARE(fileMode(PictureCache::folderPath()), 0700);
        QCOMPARE(fileMode(own), 0700);
        QCOMPARE(fileMode(base), 0700);
        // The parent of base is also a folder made by the cache, so it too is 0700.
        QCOMPARE(fileMode(QFileInfo(base).path()), 0700);

        cache()->close();
        // The program's folder, the picture folder and base are opened up while the cache is
        // closed, to stand for folders an older run left behind.
        QVERIFY(::chmod(QFile::encodeName(own).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(PictureCache::folderPath()).constData(), 0775) == 0);
        QVERIFY(::chmod(QFile::encodeName(base).constData(), 0755) == 0);
        // After reopening and a load, the program's folder and the picture folder are back at
        // 0700.
        cache()->open();
        QVERIFY(load(address(QStringLiteral("/pics/f.png"))).error.isEmpty());
        QCOMPARE(fileMode(PictureCache::folderPath()), 0700);
        QCOMPARE(fileMode(own), 0700);
        // The cache home itself is the user's, not the program's: left as it is.
        QCOMPARE(fileMode(base), 0755);
    }

    void aFolderThatCannotBeMadeStillShowsPictures() {
        cache()->close();
        const QString base = testenv::isolateXdg();
        // A plain file is made in the place of the cache home, so no folder can be created inside
        // it.
        QFile blocker(base + QStringLiteral("/blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_CACHE_HOME", blocker.fileName().toUtf8());   // a file, so no folder inside
        cache()->open();
        m_server->script(QStringLiteral("/pics/g.png"), picture(png(60, 80)));
        const QString g = address(QStringLiteral("/pics/g.png"));

        // Nothing can be stored, but the picture is still delivered: width 30 of 60 x 80 gives 30
        // x 40. It is not counted as cached.
        const Outcome outcome = load(g, QSize(30, 0));
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QCOMPARE(outcome.image.size(), QSize(30, 40));
        QVERIFY(!cache()->isCached(g));
    }

    void theProviderAnswersARequest_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("fit");
        QTest::addColumn<QSize>("expected");   // invalid: an error is expected
        QTest::newRow("picture") << "/pics/p.png" << 200 << "" << QSize(270, 360);
        // The fit suffix comes after the encoded address, so cover gives 360 x 480 from 600 x 800.
        QTest::newRow("picture, cover") << "/pics/p.png" << 200 << "?fit=cover" << QSize(360, 480);
        // The address's own query is encoded inside the id, and it must reach the server exactly
        // as written.
        QTest::newRow("address with a query") << "/pics/p.png?v=2&name=a%20b" << 200 << "" << QSize(270, 360);
        // With a 404, the expected size is invalid, which tells the test to check for an error
        // instead.
        QTest::newRow("not found") << "/pics/p.png" << 404 << "" << QSize();
    }
    void theProviderAnswersARequest() {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, fit);
        QFETCH(QSize, expected);
        m_server->script(QStringLiteral("/pics/p.png"), picture(png(600, 800), status));
        QQmlEngine engine;
        // The engine takes ownership of the provider and deletes it with itself.
        engine.addImageProvider(QString::fromLatin1(PictureImageProvider::kId), new PictureImageProvider);
        auto *provider = static_cast<QQuickAsyncImageProvider *>(
            engine.imageProvider(QString::fromLatin1(PictureImageProvider::kId)));

        // Only the address is percent-encoded, so its '?' becomes %3F. A raw '?' then can only
        // belong to the fit suffix.
        const QString id = QString::fromLatin1(QUrl::toPercentEncoding(address(path))) + fit;
        // The response is held by a unique_ptr, so it is deleted when the test returns, on every
        // path.
        std::unique_ptr<QQuickImageResponse> response(provider->requestImageResponse(id, QSize(270, 480)));
        bool finished = false;
        connect(response.get(), &QQuickImageResponse::finished, this, [&] { finished = true; });
        QVERIFY(QTest::qWaitFor([&] { return finished; }, 60000));

        if (expected.isValid()) {
            QVERIFY2(response->errorString().isEmpty(), qPrintable(response->errorString()));
            // The caller takes ownership of the texture factory, so it is held in a unique_ptr.
            std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
            QVERIFY(texture);
            QCOMPARE(texture->image().size(), expected);
            // The last request's target must be the path with its query, byte for byte, proving
            // the query survived the encoding.
            QCOMPARE(m_server->requests().constLast().target, path.toUtf8());
        } else {
            QVERIFY(!response->errorString().isEmpty());
        }
    }

    void aCancelledResponseIsLeftAlone() {
        ScriptedReply slow = picture(png(600, 800));
        slow.delayMs = 200;
        m_server->script(QStringLiteral("/pics/gone.png"), slow);
        PictureImageProvider provider;
        const QString id = QString::fromLatin1(QUrl::toPercentEncoding(address(QStringLiteral("/pics/gone.png"))));
        // The provider lives on the stack. The response is cancelled and deleted while the
        // download is still delayed by 200 ms.
        QQuickImageResponse *response = provider.requestImageResponse(id, QSize(270, 480));
        response->cancel();
        delete response;
        // The picture still arrives and is kept; nothing touches the deleted response.
        QVERIFY(QTest::qWaitFor([&] { return cache()->isCached(address(QStringLiteral("/pics/gone.png"))); }, 60000));
    }

    void aQmlImageShowsThePicture_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("expectedStatus");   // Image.Ready 1, Image.Error 3
        QTest::addColumn<QSize>("expectedSize");
        QTest::newRow("picture") << 200 << 1 << QSize(270, 360);
        // An Image in the error state has an implicit size of 0 x 0.
        QTest::newRow("not found") << 404 << 3 << QSize(0, 0);
    }
    void aQmlImageShowsThePicture() {
        QFETCH(int, status);
        QFETCH(int, expectedStatus);
        QFETCH(QSize, expectedSize);
        const QString path = QStringLiteral("/pics/qml-%1.png").arg(status);
        m_server->script(path, picture(png(600, 800), status));
        QQmlEngine engine;
        engine.addImageProvider(QString::fromLatin1(PictureImageProvider::kId), new PictureImageProvider);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\n"
                          "Image {\n"
                          "    property string address\n"
                          "    source: address ? \"image://cached/\" + encodeURIComponent(address) : \"\"\n"
                          "    sourceSize: Qt.size(270, 480)\n"
                          "    asynchronous: true\n"
                          "}\n",
                          QUrl());
        // The query travels inside the encoded address.
        std::unique_ptr<QObject> image(
            component.createWithInitialProperties({{"address", address(path + QStringLiteral("?v=1&n=a%20b"))}}));
        // The address is set as an initial property, so the source is complete before the
        // component is.
        QVERIFY2(image, qPrintable(component.errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), expectedStatus, 10000);
        QCOMPARE(QSize(image->property("implicitWidth").toInt(), image->property("implicitHeight").toInt()),
                 expectedSize);
        // The query written into the address arrives at the server unchanged, after passing
        // through encodeURIComponent and the provider.
        QCOMPARE(m_server->requests().constLast().target, path.toUtf8() + "?v=1&n=a%20b");
    }

    // A picture whose box grows and shrinks back again and again (a focused tile, the current
    // thumbnail of a carousel) is decoded once; a box that grows a good deal is decoded again.
    // A rounded picture whose box takes another shape is decoded once more, and from then on
    // cut again from what it keeps: drawn as a picture loaded afresh at that size would be.
    void aGrowingBoxIsDecodedOnce_data() {
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<QSizeF>("small");
        QTest::addColumn<QSizeF>("large");
        QTest::addColumn<int>("decodes");   // -1: more than one
        QTest::addColumn<bool>("cutAgain");
        // Growing by a factor of 1.2 and shrinking back, five times over, costs no decode beyond
        // the first.
        QTest::newRow("plain, focus growth") << 0.0 << QSizeF(200, 120) << QSizeF(240, 144) << 1 << false;
        QTest::newRow("rounded, thumbnail growth") << 8.0 << QSizeF(87, 113) << QSizeF(98, 128) << 1 << false;
        // Doubling the box is a large enough growth to need a new decode, so the check is only
        // that there was more than one.
        QTest::newRow("plain, twice the size") << 0.0 << QSizeF(100, 60) << QSizeF(200, 120) << -1 << false;
        // 100 x 100 to 120 x 100 changes the shape of the box, so a rounded picture decodes once
        // more and is then cut again from what it keeps.
        QTest::newRow("rounded, another shape") << 8.0 << QSizeF(100, 100) << QSizeF(120, 100) << 2 << true;
        QTest::newRow("rounded, thumbnail turning current") << 8.0 << QSizeF(130, 70) << QSizeF(155, 100) << 2 << true;
    }
    void aGrowingBoxIsDecodedOnce() {
        QFETCH(qreal, radius);
        QFETCH(QSizeF, small);
        QFETCH(QSizeF, large);
        QFETCH(int, decodes);
        QFETCH(bool, cutAgain);
        m_server->script(QStringLiteral("/pics/grow.png"), picture(png(600, 800)));
        // The window is shown and exposed, so the items are really rendered and can be grabbed.
        QQuickWindow window;
        window.setColor(Qt::white);
        window.resize(400, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CachedPicture picture(window.contentItem());
        picture.setSize(small);
        picture.setFit(CachedPicture::Fit::Cover);
        picture.setRadius(radius);
        picture.setAddress(address(QStringLiteral("/pics/grow.png")));
        QTRY_COMPARE_WITH_TIMEOUT(picture.status(), CachedPicture::Status::Ready, 20000);
        // Reaching Ready costs exactly one decode, which is the baseline for the rows below.
        QCOMPARE(picture.decodeCount(), 1);
        // Each size is laid out and the item has asked for what it wants before the next.
        for (int i = 0; i < 5; ++i) {
            // The events are processed after each size change, so the item lays out and asks for
            // each size before the next change comes.
            picture.setSize(large);
            QCoreApplication::processEvents();
            picture.setSize(small);
            QCoreApplication::processEvents();
        }
        // The loop ends on the small size, so the final step leaves the item at the large size.
        picture.setSize(large);
        QCoreApplication::processEvents();
        QTRY_COMPARE_WITH_TIMEOUT(picture.status(), CachedPicture::Status::Ready, 20000);
        if (cutAgain) {
            // Beside it, the same picture loaded afresh at that size.
            CachedPicture fresh(window.contentItem());
            // The fresh item starts at x = 200. The rows that cut again use large widths of 120
            // and 155, so the two items never overlap.
            fresh.setPosition(QPointF(200, 0));
            fresh.setSize(large);
            fresh.setFit(CachedPicture::Fit::Cover);
            fresh.setRadius(radius);
            fresh.setAddress(address(QStringLiteral("/pics/grow.png")));
            QTRY_COMPARE_WITH_TIMEOUT(fresh.status(), CachedPicture::Status::Ready, 20000);
            // The same area is grabbed under each item and compared pixel for pixel. The check is
            // retried until both are drawn.
            const QRect area = QRectF(QPointF(0, 0), large).toAlignedRect();
            QTRY_VERIFY_WITH_TIMEOUT(window.grabWindow().copy(area) == window.grabWindow().copy(area.translated(200, 0)),
                                     10000);
        }
        // -1 marks the row where only more than one decode is required.
        if (decodes < 0)
            QVERIFY(picture.decodeCount() > 1);
        else
            QCOMPARE(picture.decodeCount(), decodes);
    }
};

// Creates the application object that the window and QML tests need, then runs every private slot
// as a test.
QTEST_MAIN(TestPictureCache)
#include "tst_picturecache.moc"
