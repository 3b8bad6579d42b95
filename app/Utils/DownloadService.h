// The update download: one address into a private file, checked on the way.
//
//   auto *service = new DownloadService(qApp);
//   service->setDialog(dialogHandle);
//   service->downloadFile(url, [](double f) { EventBus::emitEvent("updateProgress", f); });
//
// The download uses an HTTP client of its own: none of the API request's settings go with it
// (no API header, so the token never reaches the package host; no base address), only the
// program's TLS trust. It
//  - takes https addresses only and follows at most 5 redirects, each to https;
//  - writes into "TOVRIM_update-XXXXXX.apk" in the temporary directory, created exclusively
//    and owner-only (a file or link planted at any name is never written through), streaming;
//  - fails on a status other than 200, a size other than the announced length, an empty body,
//    more than 512 MiB, 30 s without data, and a body whose Repr-Digest, Content-Digest
//    (sha-256, sha-512) or Digest (SHA-256, SHA-512) does not match;
//  - reports received / total through the progress callback only while the total is known.
// On success the file stays, the installer hand-over starts (Utils::_installApk) and
// finished(path) is emitted. On failure the file is removed, the dialog closes (when it is
// still open), the toast "下载失败: " + message (or "下载失败") shows and failed() is emitted.
// Nothing downloaded is ever executed, marked executable or opened by the program.
// The service deletes itself once it is done. UI thread only.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

class DialogHandle;
class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;

class DownloadService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = qint64(512) * 1024 * 1024;
    static constexpr int kIdleTimeoutMs = 30 * 1000;
    static constexpr int kMaxRedirects = 5;
    static constexpr const char *kFileTemplate = "TOVRIM_update-XXXXXX.apk";
    // Bytes taken from the client per turn of the event loop, so hashing and writing never
    // hold the UI thread for long; also the client's read buffer.
    static constexpr qint64 kSliceBytes = 256 * 1024;

    using Progress = std::function<void(double fraction)>;

    explicit DownloadService(QObject *parent = nullptr);
    ~DownloadService() override;

    // The update dialog that a failure closes (only while it is open).
    void setDialog(DialogHandle *dialog);
    // Whether the installer hand-over starts after a success (on by default; tests of the
    // download alone turn it off).
    void setHandOver(bool on) { m_handOver = on; }
    // Tests: a shorter silence before the time-out.
    void setIdleTimeoutMs(int ms) { m_idleTimeoutMs = ms; }

    // Starts the download; its end is finished() or failed(), never before control returns to
    // the event loop. A second call while one runs does nothing and returns false.
    bool downloadFile(const QString &url, Progress progress);
    bool isRunning() const { return m_running; }

    // The texts shown for a failure.
    static QString failureToast(const QString &clientMessage);

signals:
    void finished(const QString &path);
    // clientMessage: the client's description, empty for failures outside the client.
    void failed(const QString &clientMessage);

private:
    struct Expected {
        QCryptographicHash::Algorithm algorithm;
        QByteArray digest;
        QString header;
    };
    // A digest computed as the bytes arrive (OpenSSL's, several times faster than Qt's own).
    class Hash;

    void start(const QUrl &url);
    void send();
    void onMetaData();
    void drain(qint64 limit);
    void scheduleDrain();
    void onFinished();
    void redirect(const QByteArray &location);
    bool consume(const QByteArray &bytes);
    void succeed();
    void fail(const QString &clientMessage, bool clientFailure = true);
    void failSoon(const QString &clientMessage);
    void abortReply();
    void parseDigests();

    QNetworkAccessManager *m_client = nullptr;
    QPointer<QNetworkReply> m_reply;
    QPointer<DialogHandle> m_dialog;
    std::unique_ptr<QTemporaryFile> m_file;
    Progress m_progress;
    QTimer m_idle;
    QUrl m_url;
    int m_hops = 0;
    int m_status = 0;
    qint64 m_announced = -1;
    qint64 m_received = 0;
    int m_idleTimeoutMs = kIdleTimeoutMs;
    bool m_running = false;
    bool m_done = false;
    bool m_handOver = true;
    bool m_drainScheduled = false;
    QString m_pendingFailure;   // set when the reply is aborted on purpose
    QList<Expected> m_expected;
    std::unique_ptr<Hash> m_sha256;
    std::unique_ptr<Hash> m_sha512;
};
