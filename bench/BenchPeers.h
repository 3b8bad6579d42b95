// The peers the player benchmarks compare with, run as a viewer keeps them running: cvlc with
// its remote-control interface and mpv with its IPC socket, each told to open the next source,
// timed from the command to the new source's first picture. And a process that ends with
// everything it started: cvlc runs as "nobody" under runuser when this is root, and killing
// runuser alone would leave cvlc playing.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <functional>
#include <vector>
#include <sys/types.h>
#include <unistd.h>

namespace bench {

// A process leading a process group of its own; ending it (or its going out of scope) signals
// that whole group by its id, so that no child it started outlives the benchmark.
class GroupProcess : public QProcess {
public:
    GroupProcess() {
        setChildProcessModifier([] { ::setpgid(0, 0); });
        connect(this, &QProcess::started, this, [this] { m_group = pid_t(processId()); });
    }
    ~GroupProcess() override { end(); }

    void end() {
        if (m_group <= 0)
            return;
        ::kill(-m_group, SIGTERM);
        if (state() != NotRunning && !waitForFinished(5000))
            ::kill(-m_group, SIGKILL);
        waitForFinished(5000);
        // Whatever of the group outlived its leader.
        (void)QTest::qWaitFor([this] { return ::kill(-m_group, 0) != 0; }, 3000);
        ::kill(-m_group, SIGKILL);
        m_group = 0;
    }

private:
    pid_t m_group = 0;
};

// cvlc refuses to run as root; there it runs as "nobody", which must be able to read trustDir.
inline QString cvlcProgram() { return geteuid() == 0 ? QStringLiteral("runuser") : QStringLiteral("cvlc"); }

inline QStringList cvlcPrefix() {
    if (geteuid() == 0)
        return {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), QStringLiteral("cvlc")};
    return {};
}

// The options every cvlc peer plays with: no picture or sound out, no hardware decoding, the
// local test authority trusted.
inline QStringList cvlcPlayOptions(const QString &trustDir) {
    return {QStringLiteral("--vout"), QStringLiteral("dummy"), QStringLiteral("--aout"), QStringLiteral("alsa"),
            QStringLiteral("--alsa-audio-device"), QStringLiteral("null"), QStringLiteral("--avcodec-hw"),
            QStringLiteral("none"), QStringLiteral("--no-video-title-show"), QStringLiteral("--gnutls-dir-trust"),
            trustDir};
}

// What both peers share: the process, its control socket, and a count of the events that
// tell a new source's first picture.
template <class Socket>
class RunningPeer {
public:
    bool ready() const { return m_ready; }
    void end() { m_process.end(); }

protected:
    // Connects until it works or the process ended, for 20 s at most.
    void connectControl(const std::function<void(Socket &)> &connectTo) {
        (void)QTest::qWaitFor(
            [&] {
                m_control.abort();
                connectTo(m_control);
                m_ready = m_control.waitForConnected(200);
                return m_ready || m_process.state() == QProcess::NotRunning;
            },
            20000);
    }

    // Sends command: command -> the next first-picture event, in ms; -1 when none came in time.
    qint64 send(const QByteArray &command, int timeoutMs) {
        if (!m_ready)
            return -1;
        const int before = m_events;
        QElapsedTimer clock;
        clock.start();
        m_control.write(command);
        m_control.flush();
        if (!QTest::qWaitFor([&] { return m_events > before; }, timeoutMs))
            return -1;
        return clock.elapsed();
    }

    GroupProcess m_process;
    Socket m_control;
    int m_events = 0;
    bool m_ready = false;
};

// A running cvlc with its remote-control interface on a local port; its first-picture event
// is the verbose log's "Received first picture".
class RunningCvlc : public RunningPeer<QTcpSocket> {
public:
    explicit RunningCvlc(const QString &trustDir) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, &m_process, [this] {
            const QByteArray chunk = m_process.readAll();
            m_events += int((m_tail + chunk).count("Received first picture") - m_tail.count("Received first picture"));
            m_tail = chunk.right(64);
        });
        m_process.start(cvlcProgram(), cvlcPrefix() + QStringList{QStringLiteral("--intf"), QStringLiteral("rc"),
                                                                    QStringLiteral("--rc-host"),
                                                                    QStringLiteral("127.0.0.1:%1").arg(port)}
                                           + cvlcPlayOptions(trustDir) + QStringList{QStringLiteral("-vv")});
        connectControl([port](QTcpSocket &socket) { socket.connectToHost(QHostAddress::LocalHost, port); });
    }

    qint64 open(const QString &url, int timeoutMs = 20000) { return send("add " + url.toUtf8() + '\n', timeoutMs); }

private:
    QByteArray m_tail;
};

// A running mpv, idle between sources, with its JSON IPC socket; its first-picture event is
// "playback-restart" (playback of the new source started with its first frame).
class RunningMpv : public RunningPeer<QLocalSocket> {
public:
    explicit RunningMpv(const QString &caFile) {
        const QString socket = m_dir.filePath(QStringLiteral("mpv.sock"));
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("mpv"),
                        {QStringLiteral("--no-config"), QStringLiteral("--idle=yes"),
                         QStringLiteral("--input-ipc-server=") + socket, QStringLiteral("--vo=null"),
                         QStringLiteral("--ao=null"), QStringLiteral("--really-quiet"), QStringLiteral("--tls-verify=yes"),
                         QStringLiteral("--tls-ca-file=") + caFile});
        QObject::connect(&m_control, &QLocalSocket::readyRead, &m_control, [this] {
            m_pending += m_control.readAll();
            qsizetype end;
            while ((end = m_pending.indexOf('\n')) >= 0) {
                if (m_pending.left(end).contains("\"playback-restart\""))
                    ++m_events;
                m_pending.remove(0, end + 1);
            }
        });
        connectControl([socket](QLocalSocket &control) { control.connectToServer(socket); });
    }
    // Before the socket's folder goes.
    ~RunningMpv() { end(); }

    qint64 open(const QString &url, int timeoutMs = 20000) {
        const QJsonObject command{{"command", QJsonArray{"loadfile", url, "replace"}}};
        return send(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n', timeoutMs);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_pending;
};

// The median time a running peer takes to switch between the urls in turn (the first open,
// from idle, is not counted); -1 when it never switched.
template <class Peer>
qint64 peerSwitchMedian(Peer &peer, const QStringList &urls, int switches) {
    std::vector<qint64> times;
    if (urls.isEmpty() || peer.open(urls.first()) < 0)
        return -1;
    for (int i = 1; i <= switches; ++i) {
        QTest::qWait(300);   // a moment of the source, as a viewer would before the next
        if (const qint64 ms = peer.open(urls.at(i % urls.size())); ms >= 0)
            times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    return times.empty() ? -1 : times[times.size() / 2];
}

}  // namespace bench
