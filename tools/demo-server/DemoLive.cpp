#include "DemoLive.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>
#include <QElapsedTimer>

#include <csignal>
#include <sys/prctl.h>

namespace apiserver::live {

namespace {

// Guards g_servedFolder, which start and stop write and answer reads, so a request never sees a
// half-updated path. Only one folder is published at a time; a later start replaces the earlier
// one.
QMutex g_mutex;
QString g_servedFolder;   // the running set's folder, empty while none runs

QString text(const char *utf8) { return QString::fromUtf8(utf8); }

// Returns the first DejaVu font that exists, or an empty string; without a font liveArguments
// leaves out both text overlays and the picture is the bare pattern.
QString fontFile()
{
    for (const char *path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
        if (QFile::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    return {};
}

// The picture: the test pattern with the stream's name and the wall clock; a tone.
QStringList liveArguments(const QString &dir, const QString &name, int toneHz, bool endless)
{
    QString filter = QStringLiteral("format=yuv420p");
    const QString font = fontFile();
    if (!font.isEmpty()) {
        // The stream name is drawn upper-cased at the top left. In the clock line the colon in
        // %X's expansion is escaped as "\:" so that drawtext's option parser does not split on it.
        filter += QStringLiteral(",drawtext=fontfile=%1:text='%2':fontsize=40:fontcolor=white:box=1:"
                                 "boxcolor=black@0.6:x=30:y=30")
                      .arg(font, name.toUpper());
        filter += QStringLiteral(",drawtext=fontfile=%1:text='%{localtime\\:%X}':fontsize=72:fontcolor=white:"
                                 "box=1:boxcolor=black@0.6:x=(w-tw)/2:y=h-th-40")
                      .arg(font);
    }
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-nostdin"), QStringLiteral("-y")};
    // -re is placed before each input so the endless streams are produced in real time; the finite
    // stream is encoded as fast as possible and cut by -t after kEndingSeconds.
    if (endless)
        args << QStringLiteral("-re");
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << QStringLiteral("testsrc2=size=640x360:rate=25");
    if (endless)
        args << QStringLiteral("-re");
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << QStringLiteral("sine=frequency=%1:sample_rate=44100").arg(toneHz);
    if (!endless)
        args << QStringLiteral("-t") << QString::number(kEndingSeconds);
    // A keyframe every 25 frames (one second at rate 25), with scene-cut keyframes turned off,
    // lets each segment be cut at hls_time 1.
    args << QStringLiteral("-vf") << filter << QStringLiteral("-c:v") << QStringLiteral("libx264")
         << QStringLiteral("-preset") << QStringLiteral("ultrafast") << QStringLiteral("-tune")
         << QStringLiteral("zerolatency") << QStringLiteral("-g") << QStringLiteral("25")
         << QStringLiteral("-keyint_min") << QStringLiteral("25") << QStringLiteral("-sc_threshold")
         << QStringLiteral("0") << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
         << QStringLiteral("64k") << QStringLiteral("-f") << QStringLiteral("hls") << QStringLiteral("-hls_time")
         << QStringLiteral("1");
    // Live streams keep a rolling window of 6 segments, delete older ones and write the playlist
    // through a temporary file. The ending stream keeps every segment as a VOD playlist that ends
    // with #EXT-X-ENDLIST, which playlistEnded looks for.
    if (endless)
        args << QStringLiteral("-hls_list_size") << QStringLiteral("6") << QStringLiteral("-hls_flags")
             << QStringLiteral("delete_segments+temp_file");
    else
        args << QStringLiteral("-hls_list_size") << QStringLiteral("0") << QStringLiteral("-hls_playlist_type")
             << QStringLiteral("vod");
    args << QStringLiteral("-hls_segment_filename") << dir + QStringLiteral("/seg%05d.ts")
         << dir + QStringLiteral("/index.m3u8");
    return args;
}

// Counts ".ts" occurrences, one per segment line in the playlists written here; an unreadable or
// absent playlist counts 0.
int segmentCount(const QString &playlist)
{
    QFile file(playlist);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int(file.readAll().count(".ts"));
}

bool playlistEnded(const QString &playlist)
{
    QFile file(playlist);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("#EXT-X-ENDLIST");
}

}  // namespace

// An absolute path keeps the ffmpeg output paths and the comparison with g_servedFolder in stop
// independent of the working directory.
LiveStreams::LiveStreams(const QString &folder) : m_folder(QDir(folder).absolutePath()) {}

LiveStreams::~LiveStreams() { stop(); }

bool LiveStreams::start()
{
    // Previous processes are stopped and the folder wiped first, so stale segments or an old
    // ENDLIST cannot make waitReady succeed early.
    stop();
    QDir(m_folder).removeRecursively();
    struct Stream {
        QString name;
        int tone;
        bool endless;
    };
    const QList<Stream> streams{{kLiveNames.at(0), 440, true}, {kLiveNames.at(1), 660, true}, {kEndingName, 550, false}};
    for (const Stream &stream : streams) {
        const QString dir = m_folder + QLatin1Char('/') + stream.name;
        QDir().mkpath(dir);
        auto *process = new QProcess;
        process->setProgram(QStringLiteral("ffmpeg"));
        process->setArguments(liveArguments(dir, stream.name, stream.tone, stream.endless));
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        // Killed by the system when the process (the thread) that started it goes, however it goes.
        process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process->start();
        // Appended before the wait, so that stop() on failure also ends and deletes this process;
        // the folder is then left unpublished and false returned.
        m_processes.append(process);
        if (!process->waitForStarted(5000)) {
            stop();
            return false;
        }
    }
    QMutexLocker lock(&g_mutex);
    g_servedFolder = m_folder;
    return true;
}

// Polls every 100 ms until the ending playlist is finished and each live playlist lists at least 3
// segments; a timeout of 0 or less returns false at once.
bool LiveStreams::waitReady(int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        bool ready = playlistEnded(m_folder + QLatin1Char('/') + kEndingName + QStringLiteral("/index.m3u8"));
        for (const QString &name : kLiveNames)
            ready = ready && segmentCount(m_folder + QLatin1Char('/') + name + QStringLiteral("/index.m3u8")) >= 3;
        if (ready)
            return true;
        QThread::msleep(100);
    }
    return false;
}

// The folder is unpublished first, so answer returns 404 for live files from then on; another
// instance's published folder is left alone.
void LiveStreams::stop()
{
    {
        QMutexLocker lock(&g_mutex);
        if (g_servedFolder == m_folder)
            g_servedFolder.clear();
    }
    for (QProcess *process : std::as_const(m_processes)) {
        if (process->state() != QProcess::NotRunning) {
            // terminate sends a polite stop; a process still running after 2 seconds is killed.
            process->terminate();
            if (!process->waitForFinished(2000)) {
                process->kill();
                process->waitForFinished(2000);
            }
        }
        delete process;
    }
    m_processes.clear();
}

bool LiveStreams::isRunning() const
{
    for (QProcess *process : m_processes)
        if (process->state() != QProcess::NotRunning)
            return true;
    return false;
}

QList<qint64> LiveStreams::processIds() const
{
    QList<qint64> ids;
    for (QProcess *process : m_processes)
        if (process->state() != QProcess::NotRunning)
            ids.append(process->processId());
    return ids;
}

quint16 refusedPort()
{
    // Worked out once and reused. If no local port can be opened, it falls back to the fixed port
    // 9.
    static const quint16 port = [] {
        // A port the system just handed out and that is closed again: nothing listens there.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return quint16(9);
        const quint16 found = probe.serverPort();
        probe.close();
        return found;
    }();
    return port;
}

QByteArray kanalReply(const QString &origin)
{
    const QString live = origin + QStringLiteral("/live/");
    // A null urls string leaves the "urls" key out entirely, which the last channel relies on; an
    // empty image leaves out "img".
    auto channel = [](const QString &title, const QString &urls, const QString &img = {}) {
        QJsonObject record{{QStringLiteral("title"), title}};
        if (!urls.isNull())
            record.insert(QStringLiteral("urls"), urls);
        if (!img.isEmpty())
            record.insert(QStringLiteral("img"), img);
        return record;
    };
    const QJsonArray channels{
        channel(text("سارۋېك 1 جانلىق"), live + QStringLiteral("live1/index.m3u8"), origin + QStringLiteral("/stars/1.png")),
        channel(text("سارۋېك 2 جانلىق"), live + QStringLiteral("live2/index.m3u8"), origin + QStringLiteral("/stars/2.png")),
        channel(text("قىسقا پروگرامما"), live + kEndingName + QStringLiteral("/index.m3u8")),
        channel(text("تېپىلمىغان قانال"), live + QStringLiteral("missing/index.m3u8")),
        channel(text("جاۋابسىز قانال"), live + QStringLiteral("silent/index.m3u8")),
        channel(text("ئۇلانمايدىغان قانال"), QStringLiteral("https://127.0.0.1:%1/live/index.m3u8").arg(refusedPort())),
        channel(text("ئادرېسسىز قانال"), QString()),
    };
    const QJsonObject reply{{QStringLiteral("code"), 200}, {QStringLiteral("msg"), QStringLiteral("ok")},
                            {QStringLiteral("kanal"), channels}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

std::optional<ScriptedReply> answer(const ReceivedRequest &request, const QString &origin)
{
    if (request.path == "tv/kanal") {
        ScriptedReply reply;
        reply.body = kanalReply(origin);
        return reply;
    }
    if (!request.path.startsWith("/live/"))
        return std::nullopt;
    // Checked before the pattern and the published folder, so this path gets no answer even while
    // no streams run.
    if (request.path == "/live/silent/index.m3u8") {
        ScriptedReply reply;
        reply.noAnswer = true;
        return reply;
    }
    // Names are limited to lowercase letters and digits, with no '/' or '.', so the opened file is
    // always one level below the served folder.
    static const QRegularExpression pattern(QStringLiteral("^/live/([a-z0-9]+)/([a-z0-9]+\\.(m3u8|ts))$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(request.path));
    // The folder is copied under the lock and used without it; if stop runs meanwhile, the open
    // can fail and the request gets 404.
    QString folder;
    {
        QMutexLocker lock(&g_mutex);
        folder = g_servedFolder;
    }
    ScriptedReply reply;
    if (!match.hasMatch() || folder.isEmpty()) {
        reply.status = 404;
        reply.body = "{\"code\":404,\"msg\":\"not found\"}";
        return reply;
    }
    QFile file(folder + QLatin1Char('/') + match.captured(1) + QLatin1Char('/') + match.captured(2));
    if (!file.open(QIODevice::ReadOnly)) {
        reply.status = 404;
        reply.body = "{\"code\":404,\"msg\":\"not found\"}";
        return reply;
    }
    reply.body = file.readAll();
    const bool playlist = match.captured(3) == QLatin1String("m3u8");
    reply.contentType = playlist ? QByteArray("application/vnd.apple.mpegurl") : QByteArray("video/mp2t");
    // Only playlists are marked no-cache, since the live ones are rewritten as new segments
    // arrive.
    if (playlist)
        reply.extraHeaders.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache")));
    return reply;
}

}  // namespace apiserver::live
