// The demo server's television titles: their "Movie/index" records as the catalogue answers
// them (episodes, coins, free time, the signed-in user's membership, qualities), and their
// clips, made by ffmpeg in the shape each title needs and served over HTTPS.
#include "ApiServer.h"
#include "DemoCatalogue.h"
#include "DemoMedia.h"
#include "DemoTvMedia.h"
#include "TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace apiserver;

namespace {

// Origin the catalogue writes into the addresses it returns. Nothing connects to it, because
// askCatalogue calls the catalogue directly.
const QString kOrigin = QStringLiteral("https://127.0.0.1:1");

// Builds the request the server would have received, a POST to "/api.php/" plus path with a form
// body, and asks the catalogue without any network. If the catalogue does not claim the path, or
// its body is not a JSON object, an empty object comes back, whose "code" reads as 0.
QJsonObject askCatalogue(DemoCatalogue &catalogue, const QByteArray &path, const QByteArray &body) {
    ReceivedRequest request;
    request.method = "POST";
    request.path = path;
    request.target = "/api.php/" + path;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = body;
    const std::optional<ScriptedReply> reply = catalogue.answer(request);
    if (!reply)
        return {};
    return QJsonDocument::fromJson(reply->body).object();
}

}  // namespace

class TestDemoTvMedia : public QObject {
    Q_OBJECT

private slots:
    void records_data();
    void records();
    void otherTitlesUntouched();
    void clipsHaveTheirShapes();
};

void TestDemoTvMedia::records_data() {
    QTest::addColumn<int>("vid");
    QTest::addColumn<QByteArray>("uidField");
    QTest::addColumn<int>("freeTime");
    QTest::addColumn<QList<int>>("coins");
    QTest::addColumn<int>("qualities");    // per episode; 0: no "UrlHDRlist"
    QTest::addColumn<int>("endTime");      // -1: no "user" (guest)
    // In the membership column, uid 1001 gets end_time 30 and uid 1002 gets 0. The "data[uid]" row
    // shows the nested form field is read like plain "uid". In the coin column, {0, 1, 1} means
    // the first of three episodes is free and the next two cost one coin each.
    QTest::newRow("series, member") << 7001 << QByteArray("uid=1001") << 0 << QList<int>{0, 1, 1} << 2 << 30;
    QTest::newRow("series, non-member") << 7001 << QByteArray("data[uid]=1002") << 0 << QList<int>{0, 1, 1} << 2 << 0;
    QTest::newRow("series, guest") << 7001 << QByteArray() << 0 << QList<int>{0, 1, 1} << 2 << -1;
    // Title 7002 is the one whose record carries a VideoFreeTime of 1.
    QTest::newRow("one free minute") << 7002 << QByteArray("uid=1002") << 1 << QList<int>{1} << 2 << 0;
    QTest::newRow("4:3") << 7003 << QByteArray("uid=1001") << 0 << QList<int>{0} << 0 << 30;
    QTest::newRow("portrait") << 7004 << QByteArray() << 0 << QList<int>{0} << 0 << -1;
    QTest::newRow("long") << 7005 << QByteArray("uid=1002") << 0 << QList<int>{0} << 2 << 0;
}

void TestDemoTvMedia::records() {
    QFETCH(int, vid);
    QFETCH(QByteArray, uidField);
    QFETCH(int, freeTime);
    QFETCH(QList<int>, coins);
    QFETCH(int, qualities);
    QFETCH(int, endTime);
    DemoCatalogue catalogue(kOrigin);
    // For example, the first row sends "vid=7001&uid=1001". A guest row sends only the vid.
    QByteArray body = "vid=" + QByteArray::number(vid);
    if (!uidField.isEmpty())
        body += '&' + uidField;
    const QJsonObject reply = askCatalogue(catalogue, "Movie/index", body);
    QCOMPARE(reply.value("code").toInt(), 200);
    const QJsonObject d = reply.value("data").toObject();
    QCOMPARE(d.value("id").toInt(), vid);
    QCOMPARE(d.value("VideoFreeTime").toInt(), freeTime);
    for (const char *field : {"title", "title_zh", "score"})
        QVERIFY2(!d.value(QLatin1String(field)).toString().isEmpty(), field);
    // These fields are nested objects, and each must carry a non-empty "title_zh".
    for (const char *field : {"cate", "rayun", "yil"})
        QVERIFY2(!d.value(QLatin1String(field)).toObject().value("title_zh").toString().isEmpty(), field);
    // A guest request gets no "user" key at all. A signed-in request gets that user's end_time.
    if (endTime < 0)
        QVERIFY(!d.contains("user"));
    else
        QCOMPARE(d.value("user").toObject().value("end_time").toInt(), endTime);

    const QJsonArray qisim = d.value("qisim").toArray();
    QCOMPARE(qisim.size(), coins.size());
    // "toluk_qisim" appears only on titles with more than one episode, such as the three-episode
    // 7001.
    QCOMPARE(d.contains("toluk_qisim"), coins.size() > 1);
    QSet<qint64> ids;
    for (int i = 0; i < qisim.size(); ++i) {
        const QJsonObject e = qisim[i].toObject();
        QCOMPARE(e.value("coin").toInt(), coins[i]);
        ids.insert(e.value("id").toInteger());
        const QString url = e.value("url").toString();
        // Every episode is served under the catalogue's origin and "/media/tv/" as an .mp4 file.
        QVERIFY2(url.startsWith(kOrigin + "/media/tv/") && url.endsWith(".mp4"), qPrintable(url));
        const QJsonArray list = e.value("UrlHDRlist").toArray();
        QCOMPARE(list.size(), qualities);
        if (qualities > 0) {
            // The episode's own address is its first quality's.
            QCOMPARE(list.first().toObject().value("url").toString(), url);
            QSet<QString> names;
            for (const QJsonValue &q : list) {
                names.insert(q.toObject().value("name").toString());
                QVERIFY(!q.toObject().value("HDRtitle").toString().isEmpty());
            }
            // All quality names within an episode are distinct, so the set holds exactly qualities
            // entries.
            QCOMPARE(names.size(), qualities);
        }
    }
    // Every episode keeps its resume position under its own id.
    QCOMPARE(ids.size(), qisim.size());

    // The title page's companions answer too.
    QCOMPARE(askCatalogue(catalogue, "member/UserView", body).value("code").toInt(), 200);
}

void TestDemoTvMedia::otherTitlesUntouched() {
    DemoCatalogue catalogue(kOrigin);
    // A title of the sample catalogue is still the catalogue's; an unknown id is refused.
    const QJsonObject sample = askCatalogue(catalogue, "Movie/index", "vid=1201");
    QCOMPARE(sample.value("code").toInt(), 200);
    // Title 1201 keeps the sample catalogue's clip address, which does not lie under "/media/tv/".
    QVERIFY(!sample.value("data").toObject().value("qisim").toArray().first().toObject().value("url").toString().contains("/media/tv/"));
    // 7099 is in the same numbering as the TV titles yet is not one of them, and it is refused
    // with 400.
    QCOMPARE(askCatalogue(catalogue, "Movie/index", "vid=7099").value("code").toInt(), 400);
    QVERIFY(!tvmedia::isTvTitle(7099));
    // The TV titles are exactly these five, in this order.
    QCOMPARE(tvmedia::titleIds(), (QList<int>{7001, 7002, 7003, 7004, 7005}));
}

void TestDemoTvMedia::clipsHaveTheirShapes() {
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty() || QStandardPaths::findExecutable("ffprobe").isEmpty())
        QSKIP("ffmpeg is not installed");
    testenv::isolateXdg();
    // The real set's shapes in a short version: 4:3, portrait and two qualities of one clip.
    media::ClipSet set;
    set.fps = 6;
    // Each clip has a name, a text, a length of 2 seconds and its variants, where a variant is a
    // label with a width and height. Clip "a" has two variants.
    set.clips = {{"a", "SERIES 1", 2, {{"720p", 1280, 720}, {"480p", 854, 480}}},
                 {"b", "SHAPE 4x3", 2, {{"4x3", 960, 720}}},
                 {"c", "PORTRAIT", 2, {{"portrait", 720, 1280}}}};
    QTemporaryDir dir;
    const QString folder = dir.filePath("media-tv");
    const media::EnsureResult made = media::ensureClipSet(folder, set);
    QVERIFY2(made.ok, qPrintable(made.error));
    // On the first call the folder is empty, so the set must be built.
    QVERIFY(made.made);
    QVERIFY(media::isClipSetComplete(folder, set));
    // A second start reuses it; another recipe does not.
    const media::EnsureResult again = media::ensureClipSet(folder, set);
    // The same recipe on a made folder is reused: the call succeeds but "made" stays false.
    QVERIFY(again.ok && !again.made);
    media::ClipSet other = set;
    // Changing one clip's length from 2 to 3 seconds is enough for the folder not to count as
    // complete for that recipe.
    other.clips[0].seconds = 3;
    QVERIFY(!media::isClipSetComplete(folder, other));

    // The server starts only after the clips exist, and then serves them under the TV address
    // prefix.
    std::unique_ptr<ApiServer> server = testenv::startServer();
    QVERIFY(server);
    QVERIFY(media::serveClipSet(*server, folder, QString::fromLatin1(tvmedia::kUrlPrefix), set));
    const struct {
        const char *clip;
        const char *label;
        const char *size;
    } expected[] = {{"a", "720p", "1280x720"}, {"a", "480p", "854x480"}, {"b", "4x3", "960x720"}, {"c", "portrait", "720x1280"}};
    for (const auto &e : expected) {
        const QString url = QStringLiteral("https://%1%2")
                                .arg(server->hostAndPort(),
                                     media::clipPath(QString::fromLatin1(tvmedia::kUrlPrefix), QLatin1String(e.clip),
                                                     QLatin1String(e.label)));
        QProcess probe;
        // ffprobe trusts the test CA through "-ca_file" to fetch over HTTPS. It reads only the
        // first video stream, and "csv=s=x:p=0" prints it as, for example, "1280x720".
        probe.start("ffprobe", {"-v", "error", "-ca_file", testenv::credentials().caCertPath, "-select_streams", "v:0",
                                "-show_entries", "stream=width,height", "-of", "csv=s=x:p=0", url});
        QVERIFY(probe.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), QLatin1String(e.size));
    }
}

QTEST_MAIN(TestDemoTvMedia)
#include "tst_demotvmedia.moc"
