// The demo server's short dramas: the portrait clips ffmpeg makes (9:16, 30 to 60 s, with sound,
// served over HTTPS) and the short-drama records over the real server: the clips shared round
// the episodes, the free first episodes, and the twelve-episode drama with one free episode.
#include "ApiServer.h"
#include "DemoShorts.h"
#include "MediaClips.h"
#include "TestEnv.h"

#include "Utils/Request.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace apiserver;

class TestDemoShorts : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiServer> m_server;
    QTemporaryDir m_dir;

    QVariantMap titleRecord(int vid)
    {
        Utils::ApiCall *call = Utils::Krequest(QStringLiteral("Movie/index"),
                                               Utils::FormBody{{QStringLiteral("vid"), vid},
                                                               {QStringLiteral("device"), QStringLiteral("web")}});
        QSignalSpy done(call, &Utils::ApiCall::finished);
        if (!done.wait(10000))
            return {};
        return Utils::replyData(done.first().first()).toMap();
    }

private slots:
    void initTestCase()
    {
        testenv::isolateXdg();
        m_server = testenv::startServer();
        QVERIFY(m_server);
        m_server->enableDemoCatalogue();
    }

    // Free titles are free throughout; the paid ones open with free episodes; the twelve-episode
    // drama has only its first. Every episode plays a portrait clip of the set, a few of them
    // shared round the drama.
    void records_data()
    {
        QTest::addColumn<int>("vid");
        QTest::addColumn<int>("episodes");
        QTest::addColumn<int>("free");
        QTest::newRow("twelve episodes, one free") << shorts::kTwelveEpisodeDrama << 12 << 1;
        QTest::newRow("paid drama") << 1401 << 60 << 3;
        QTest::newRow("free drama") << 1403 << 72 << 72;
    }
    void records()
    {
        QFETCH(int, vid);
        QFETCH(int, episodes);
        QFETCH(int, free);
        const QVariantMap record = titleRecord(vid);
        QCOMPARE(record.value(QStringLiteral("id")).toInt(), vid);
        const QVariantList qisim = record.value(QStringLiteral("qisim")).toList();
        QCOMPARE(qisim.size(), episodes);
        QSet<QString> clips;
        QSet<int> ids;
        for (int i = 0; i < qisim.size(); ++i) {
            const QVariantMap e = qisim[i].toMap();
            QCOMPARE(e.value(QStringLiteral("coin")).toInt(), i < free ? 0 : 1);
            const QString url = e.value(QStringLiteral("url")).toString();
            QVERIFY2(url.startsWith(QStringLiteral("https://%1/shorts/clip").arg(m_server->hostAndPort())), qPrintable(url));
            clips.insert(url);
            ids.insert(e.value(QStringLiteral("id")).toInt());
        }
        QCOMPARE(clips.size(), shorts::kClipCount);
        QCOMPARE(ids.size(), episodes);
        QVERIFY(!record.value(QStringLiteral("lang_type")).toMap().value(QStringLiteral("title")).toString().isEmpty());
        QVERIFY(record.value(QStringLiteral("score")).toString().toDouble() > 0);
    }

    // The set is made once into a folder and found complete after that, is portrait with sound
    // of the lengths it promises, and is served at the addresses the records name.
    void clips()
    {
        if (!testenv::haveFfmpeg() || QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
            QSKIP("ffmpeg is not installed");
        // Shared with the player's suite: made by whichever runs first, then reused.
        const QString folder = qEnvironmentVariable("SARVEK_TEST_BIN", m_dir.path()) + QStringLiteral("/shorts-clips");
        QCOMPARE(shorts::ensureClips(folder), QString());
        QVERIFY(shorts::isComplete(folder));
        // A second start finds it made.
        QCOMPARE(shorts::ensureClips(folder), QString());
        for (int n = 1; n <= shorts::kClipCount; ++n) {
            QProcess probe;
            probe.start(QStringLiteral("ffprobe"),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                         QStringLiteral("stream=codec_type,width,height:format=duration"), QStringLiteral("-of"),
                         QStringLiteral("json"), QStringLiteral("%1/clip%2.mp4").arg(folder).arg(n)});
            QVERIFY(probe.waitForFinished(30000));
            const QVariantMap info = QJsonDocument::fromJson(probe.readAllStandardOutput()).toVariant().toMap();
            bool audio = false;
            for (const QVariant &s : info.value(QStringLiteral("streams")).toList()) {
                const QVariantMap stream = s.toMap();
                if (stream.value(QStringLiteral("codec_type")) == QLatin1String("audio"))
                    audio = true;
                if (stream.value(QStringLiteral("codec_type")) == QLatin1String("video")) {
                    QCOMPARE(stream.value(QStringLiteral("width")).toInt() * 16,
                             stream.value(QStringLiteral("height")).toInt() * 9);
                }
            }
            QVERIFY(audio);
            const double seconds = info.value(QStringLiteral("format")).toMap().value(QStringLiteral("duration")).toDouble();
            QVERIFY2(seconds >= 30 && seconds <= 60.5, qPrintable(QString::number(seconds)));
        }
        QVERIFY(shorts::serveClips(*m_server, folder));
        const QString url = titleRecord(shorts::kTwelveEpisodeDrama)
                                .value(QStringLiteral("qisim")).toList().at(0).toMap().value(QStringLiteral("url")).toString();
        QNetworkRequest request{QUrl(url)};
        QNetworkReply *reply = Utils::globalHttpClient()->get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(reply->readAll().size() > 10000);
        reply->deleteLater();
    }
};

QTEST_GUILESS_MAIN(TestDemoShorts)
#include "tst_demoshorts.moc"
