/*
 * Maps named channel kinds to addresses on the test server and scripts the "tv/kanal" reply from a
 * list of them. It also starts the live streams, records each toast, and replays skip-rule
 * scenarios on a manual clock. startLive must precede useChannels for "localsegments", whose
 * playlist is built from the streams' folder. initLiveTest must precede runSkipSteps, which
 * advances the clock that initLiveTest creates.
 */
#include "LivePageFixture.h"

#include "ServerHelpers.h"

#include "Utils/LoadingService.h"
#include "playback/rules/LiveChannels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoreApplication>
#include <QDir>
#include <QUrl>
#include <QDebug>
#include <QObject>

// The listener's lambda captures this, so it is cut when the fixture goes.
LivePageFixture::~LivePageFixture() { QObject::disconnect(m_toastListener); }

QString LivePageFixture::origin() const { return QStringLiteral("https://") + m_server->hostAndPort(); }

QString LivePageFixture::channelAddress(const QString &kind) const
{
    static const QList<std::pair<QString, QString>> paths{
        {QStringLiteral("live"), QStringLiteral("/live/live1/index.m3u8")},
        {QStringLiteral("live2"), QStringLiteral("/live/live2/index.m3u8")},
        {QStringLiteral("ending"), QStringLiteral("/live/ending/index.m3u8")},
        {QStringLiteral("404"), QStringLiteral("/live/missing/index.m3u8")},
        {QStringLiteral("never"), QStringLiteral("/live/silent/index.m3u8")},
        {QStringLiteral("localsegments"), QStringLiteral("/live/localsegments/index.m3u8")},
    };
    for (const auto &[name, path] : paths)
        if (kind == name)
            return origin() + path;
    if (kind == QLatin1String("refused"))
        return QStringLiteral("https://127.0.0.1:%1/live/index.m3u8").arg(apiserver::live::refusedPort());
    return {};
}

void LivePageFixture::useChannels(const QStringList &kinds)
{
    QJsonArray channels;
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        // Titles follow position: kinds {"live", "404"} give channels "C0" and "C1".
        QJsonObject channel{{QStringLiteral("title"), QStringLiteral("C%1").arg(i)}};
        // "nourls" omits the urls key entirely, while an unknown kind gets an empty urls string.
        if (kinds.at(i) != QLatin1String("nourls"))
            channel.insert(QStringLiteral("urls"), channelAddress(kinds.at(i)));
        channels.append(channel);
    }
    // Scripted only when that kind is asked for and streams exist. It lists every .ts file of
    // live1 sorted by name, each 1 s long, with no end tag, so it reads as live.
    if (kinds.contains(QStringLiteral("localsegments")) && m_live) {
        // The first live stream's segments as they lie on disk, in a playlist without an end.
        const QString dir = m_live->folder() + QStringLiteral("/live1/");
        QByteArray playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
        for (const QString &name : QDir(dir).entryList({QStringLiteral("*.ts")}, QDir::Files, QDir::Name))
            playlist += "#EXTINF:1.000000,\n" + QUrl::fromLocalFile(dir + name).toEncoded() + '\n';
        apiserver::ScriptedReply list = testenv::reply(playlist);
        list.contentType = "application/vnd.apple.mpegurl";
        m_server->script(QStringLiteral("/live/localsegments/index.m3u8"), list);
    }
    // The body is compact JSON: {"code":200,"kanal":[...]}.
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("code"), 200}, {QStringLiteral("kanal"), channels}})
                                .toJson(QJsonDocument::Compact);
    m_server->script(QStringLiteral("tv/kanal"), testenv::reply(body));
}

bool LivePageFixture::startLive()
{
    // Each call replaces earlier streams. It returns false when they fail to start or are not
    // ready within 30 s, and the listener is then left untouched.
    m_live = std::make_unique<apiserver::live::LiveStreams>(m_dir.filePath(QStringLiteral("live")));
    if (!m_live->start() || !m_live->waitReady(30000))
        return false;
    LoadingService *toasts = LoadingService::instance();
    // The previous listener is dropped first, so a repeated start does not record each toast
    // twice.
    QObject::disconnect(m_toastListener);
    m_toastListener = QObject::connect(toasts, &LoadingService::toastChanged, toasts, [this, toasts] {
        // A toast counts once per generation and only while visible, for example "message|4000".
        if (toasts->isVisible() && toasts->generation() != m_toastSeen) {
            m_toastSeen = toasts->generation();
            m_toasts << toasts->message() + QStringLiteral("|") + QString::number(toasts->duration());
        }
    });
    return true;
}

void LivePageFixture::initLiveTest()
{
    initTest();
    // The base set-up runs before the toasts are cleared and the clock is replaced.
    m_toasts.clear();
    m_clock = std::make_unique<ManualClock>();
}

void LivePageFixture::cleanupLiveTest()
{
    cleanupTest();
    m_clock.reset();
}

QStringList LivePageFixture::toastsFor(const QStringList &names)
{
    QStringList toasts;
    for (const QString &name : names)
        toasts << (name == QLatin1String("all") ? live::allBrokenToast() + QStringLiteral("|5000")
                                                : live::brokenChannelToast(name) + QStringLiteral("|4000"));
    return toasts;
}

bool LivePageFixture::runSkipSteps(LivePageState *state, const QStringList &steps, const std::function<bool()> &started,
                                   int retryMs, int checkMs)
{
    // As long as any wait of the suites may take on a busy machine (Waits.h).
    constexpr int kDeadlineMs = 30000;
    for (const QString &step : steps) {
        // Starts true, so steps without a wait never fail; an unknown step does nothing but
        // process events.
        bool came = true;
        if (step == QLatin1String("started")) {
            came = QTest::qWaitFor(started, kDeadlineMs);
        } else if (step == QLatin1String("retry") || step == QLatin1String("pending")) {
            came = QTest::qWaitFor([state] { return state->retryPending(); }, kDeadlineMs);
            // The clock passes retryMs only once a skip is armed; "pending" leaves it still.
            if (came && step == QLatin1String("retry"))
                m_clock->advance(retryMs);
        } else if (step == QLatin1String("check")) {
            m_clock->advance(checkMs);
        } else if (step.startsWith(QLatin1String("advance:"))) {
            // "advance:250" advances by 250 ms; text that is not a number advances by zero.
            m_clock->advance(step.mid(8).toInt());
        } else if (step.startsWith(QLatin1String("wait:"))) {
            QTest::qWait(step.mid(5).toInt());
        } else if (step.startsWith(QLatin1String("select:"))) {
            // "select:2" selects the channel at index 2.
            state->selectChannel(step.mid(7).toInt());
        }
        if (!came) {
            qWarning().noquote() << "the step" << step << "never came";
            return false;
        }
        // Events are handled after each step so that its effects land before the next step looks.
        QCoreApplication::processEvents();
    }
    return true;
}
