// The process's one libVLC instance and its players behind VlcBindingInterface.
#pragma once

#include "VlcBindingInterface.h"

#include <QHash>
#include <QObject>
#include <QTemporaryDir>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <mutex>

struct libvlc_instance_t;

class VlcBinding : public QObject, public VlcBindingInterface {
    Q_OBJECT
    Q_INTERFACES(VlcBindingInterface)
    Q_PROPERTY(QString trustDirectory READ trustDirectory)
public:
    explicit VlcBinding(QObject *parent = nullptr);
    ~VlcBinding() override;

    Q_INVOKABLE bool initialize() override;
    Q_INVOKABLE bool isInitialized() const override;

    void setTrustedCaFile(const QString &pemFile) override;
    void setFrameFormat(FrameFormat format) override;

    Handle createPlayer(EventHandler handler) override;
    bool open(Handle player, const QString &url, const QStringList &options) override;
    void play(Handle player) override;
    void pause(Handle player) override;
    void stop(Handle player) override;
    void seek(Handle player, qint64 ms) override;
    void setRate(Handle player, double rate) override;
    void setVolume(Handle player, double volume) override;
    double rate(Handle player) const override;
    double volume(Handle player) const override;
    QList<Track> audioTracks(Handle player) const override;
    QList<Track> subtitleTracks(Handle player) const override;
    void setAudioTrack(Handle player, int id) override;
    void setSubtitleTrack(Handle player, int id) override;
    void setVideoSink(Handle player, QVideoSink *sink) override;
    void setFrameHandler(Handle player, FrameHandler handler) override;
    // Frames of the player's next source are drawn no larger than this (empty: the video's own
    // size). Reached through the meta-object, beside the plug-in's interface.
    Q_INVOKABLE void setViewSize(quint64 player, const QSize &size);
    void release(Handle player) override;
    int pendingReleases() const override;

    // Where the trusted certificates are copied for libVLC (empty: none configured).
    QString trustDirectory() const;
    libvlc_instance_t *instance() const;

    struct Player;
    // Any thread: queues the event for the UI thread, where it reaches the player's handler
    // unless the player has been released by then.
    void postEvent(Handle player, const Event &event);
    // Any thread: reads the video track's size on the player's worker for its frame sink.
    void queueVideoTrackQuery(const std::shared_ptr<Player> &player, int attempt = 0);
    void queueVideoTrackQueryLater(const std::shared_ptr<Player> &player, int attempt, int delayMs);
    // The video track's size is first asked this much later than its stream is added (tests:
    // a busy machine's late answer, made certain).
    Q_INVOKABLE void setTrackQueryDelay(int ms);

private:
    libvlc_instance_t *ensureInstance();
    std::shared_ptr<Player> find(Handle player) const;
    void post(const std::shared_ptr<Player> &player, std::function<void(Player &)> task);
    void deliverEvent(Handle player, const Event &event);

    mutable std::mutex m_instanceMutex;
    libvlc_instance_t *m_instance = nullptr;
    QString m_caFile;
    std::unique_ptr<QTemporaryDir> m_trustDir;
    FrameFormat m_frameFormat = FrameFormat::Planar;

    QHash<Handle, std::shared_ptr<Player>> m_players;   // UI thread
    Handle m_lastHandle = 0;
    std::atomic<int> m_pendingReleases{0};
    std::atomic<int> m_trackQueryDelayMs{0};
    QThreadPool m_workers;
};
