/*
 * Plays one network address through a QMediaPlayer behind PlayerEngine. The address is upgraded to
 * https; initialize() starts a time-out and startLoading(), which lets MediaAddressResolver settle
 * the redirects before the player gets the final address. The player's status and error signals
 * then end the initialisation through finishInitialize(), the only way out of InitState::Running.
 * refresh() folds the backend's values into m_status and emits statusChanged. A seek or speed
 * asked for before the media flows is kept until its first positive position. Once per process, a
 * GStreamer hook gives new http sources the authorities refreshTrust() builds.
 */
#include "playback/engines/PlatformVideoPlayer.h"

#include "Utils/Settings.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QtQml>

#include "playback/engines/GstLibrary.h"
#include "playback/engines/MediaAddress.h"
#include "platform/SecureAddress.h"

namespace {

// How long a seek may take before it counts as done anyway (a backend that does not report the
// new position while paused).
constexpr int SeekBoundMs = 2000;
// A reported position this close to the target means the seek has landed.
constexpr qint64 SeekLandedMs = 1500;

// A non-blank backend description wins, trimmed; one of only spaces falls through to the text for
// the error kind, and any kind not listed gives "playback error".
QString mediaErrorText(QMediaPlayer::Error error, const QString &description)
{
    if (!description.trimmed().isEmpty())
        return description.trimmed();
    switch (error) {
    case QMediaPlayer::ResourceError:
        return QStringLiteral("the media could not be loaded");
    case QMediaPlayer::FormatError:
        return QStringLiteral("the media format is not supported");
    case QMediaPlayer::NetworkError:
        return QStringLiteral("network error");
    case QMediaPlayer::AccessDeniedError:
        return QStringLiteral("access denied");
    default:
        return QStringLiteral("playback error");
    }
}

// Qt Multimedia's GStreamer backend makes its own http source element and gives us no hold on
// it, and GLib's TLS only trusts the system's authorities. A hook on every bin's element-added
// hands each new source that takes authorities (souphttpsrc and its kind) a database of the
// system's authorities and the configured one; certificates are still checked strictly.
QMutex trustMutex;
QByteArray trustBundlePath;   // guarded by trustMutex; empty: leave sources as they are
// Holds authorities.pem; made on the first bundle written and reused by each later refresh, so the
// file keeps one path for the life of the process.
std::unique_ptr<QTemporaryDir> trustDir;
GTlsDatabase *trustDatabase = nullptr;   // guarded by trustMutex; made from the bundle
// The emission hook's id; non-zero means the hook is installed, which is how installElementHook()
// stays once per process.
gulong trustHook = 0;

// An element-added emission carries the bin in values[0] and the new element in values[1].
// Returning TRUE keeps the hook installed, since GLib removes an emission hook that returns FALSE.
gboolean onElementAdded(GSignalInvocationHint *, guint count, const GValue *values, gpointer)
{
    const GstLibrary *gst = GstLibrary::instance();
    if (count < 2 || !gst)
        return TRUE;
    auto *element = static_cast<GObject *>(gst->g_value_get_object(&values[1]));
    if (!element)
        return TRUE;
    // Properties are looked up on the element's class before they are set, so only elements that
    // have them are touched.
    auto *elementClass = reinterpret_cast<GObjectClass *>(reinterpret_cast<GTypeInstance *>(element)->g_class);
    // An http source follows no redirect by itself: the address it is given has had its
    // redirects settled, each hop to https only, and a later one may lead anywhere.
    if (gst->g_object_class_find_property(elementClass, "automatic-redirect"))
        gst->g_object_set(element, "automatic-redirect", FALSE, nullptr);
    // An element with no ssl-ca-file takes no authorities and is left alone after the redirect
    // setting.
    if (!gst->g_object_class_find_property(elementClass, "ssl-ca-file"))
        return TRUE;
    QMutexLocker lock(&trustMutex);
    // No database means no configured bundle: the source keeps GLib's own trust of the system's
    // authorities.
    if (!trustDatabase)
        return TRUE;
    // libsoup 3 reads only the database; the file is for sources on libsoup 2.
    if (gst->g_object_class_find_property(elementClass, "tls-database"))
        gst->g_object_set(element, "tls-database", trustDatabase, nullptr);
    gst->g_object_set(element, "ssl-ca-file", trustBundlePath.constData(), nullptr);
    return TRUE;
}

// Every bin's element-added reaches onElementAdded (once per process).
void installElementHook(const GstLibrary *gst)
{
    if (trustHook || !gst)
        return;
    // GStreamer must be initialised before its types and signals can be looked up.
    if (!gst->gst_is_initialized())
        gst->gst_init(nullptr, nullptr);
    gst->refuseAllButHttps();
    const GType binType = gst->gst_bin_get_type();
    // A type's signals exist once its class is initialised; holding a class reference makes sure
    // element-added can be found.
    gst->g_type_class_ref(binType);
    const guint signal = gst->g_signal_lookup("element-added", binType);
    // When the lookup fails, trustHook stays 0 and a later call tries again.
    if (signal)
        trustHook = gst->g_signal_add_emission_hook(signal, 0, onElementAdded, nullptr, nullptr);
}

}  // namespace

// The bundle is the system's file followed by the configured one, because a source given a
// database trusts only what is in it. With no configured file, or one that cannot be read, the
// bundle stays empty and the previous path and database are dropped.
void PlatformVideoPlayer::refreshTrust()
{
    const QString configured = AppSettings::current().caCertsFile;
    QByteArray bundle;
    if (!configured.isEmpty()) {
        QFile extra(configured);
        if (extra.open(QIODevice::ReadOnly)) {
            // The first system bundle that opens is used; when neither exists, the bundle holds
            // only the configured file.
            for (const char *system : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt"}) {
                QFile file(QString::fromLatin1(system));
                if (file.open(QIODevice::ReadOnly)) {
                    bundle = file.readAll();
                    break;
                }
            }
            // A system file ending without a newline gets one, so the first certificate of the
            // configured file starts on its own line.
            if (!bundle.isEmpty() && !bundle.endsWith('\n'))
                bundle += '\n';
            bundle += extra.readAll();
        } else {
            qWarning().noquote() << "The configured CA file could not be read; https playback trusts the system's authorities only";
        }
    }
    const GstLibrary *gst = GstLibrary::instance();
    if (!gst)
        return;
    installElementHook(gst);
    // The lock covers the path and the database together, so onElementAdded on a streaming thread
    // sees either the old pair or the new one.
    QMutexLocker lock(&trustMutex);
    if (bundle.isEmpty()) {
        trustBundlePath.clear();
        if (trustDatabase)
            gst->g_object_unref(trustDatabase);
        trustDatabase = nullptr;
        return;
    }
    if (!trustDir)
        trustDir = std::make_unique<QTemporaryDir>();
    // When the directory or the file cannot be made, the earlier path and database stay in use.
    if (!trustDir->isValid())
        return;
    QFile out(trustDir->filePath(QStringLiteral("authorities.pem")));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bundle) != bundle.size())
        return;
    out.close();
    trustBundlePath = QFile::encodeName(out.fileName());
    GError *error = nullptr;
    GTlsDatabase *database = gst->g_tls_file_database_new(trustBundlePath.constData(), &error);
    if (!database) {
        qWarning().noquote() << "The https authorities could not be loaded:" << (error ? error->message : "");
        if (error)
            gst->g_error_free(error);
        trustBundlePath.clear();
        return;
    }
    // The old database is released only after the new one has loaded, so a failed load keeps
    // sources trusting as before.
    if (trustDatabase)
        gst->g_object_unref(trustDatabase);
    trustDatabase = database;
}

// An address isPlayableAddress() refuses leaves m_source empty and invalid; initialize() then
// fails with "not a network address".
PlatformVideoPlayer::PlatformVideoPlayer(const QString &url, int engineId, QObject *parent)
    : PlayerEngine(engineId, parent), m_sourceText(url.trimmed())
{
    qRegisterMetaType<VideoStatus>();
    // Never a plain-http request: the same host, port and path over https.
    if (isPlayableAddress(m_sourceText))
        m_source = SecureAddress::upgrade(QUrl(m_sourceText, QUrl::StrictMode));
    m_initTimer.setSingleShot(true);
    // The time-out goes through finishInitialize(), which ignores it once the initialisation has
    // already ended.
    connect(&m_initTimer, &QTimer::timeout, this, [this] {
        finishInitialize(false, QStringLiteral("timed out after %1 ms loading %2")
                                    .arg(m_initTimeoutMs)
                                    .arg(m_source.toDisplayString(QUrl::RemoveUserInfo)));
    });
    m_notifyTimer.setInterval(NotifyIntervalMs);
    connect(&m_notifyTimer, &QTimer::timeout, this, [this] { refresh(true); });
    m_seekTimer.setSingleShot(true);
    connect(&m_seekTimer, &QTimer::timeout, this, &PlatformVideoPlayer::finishSeek);
    connect(&m_ownSink, &QVideoSink::videoFrameChanged, this, &PlatformVideoPlayer::onFrame);
}

PlatformVideoPlayer::~PlatformVideoPlayer()
{
    release();
}

// The player is made lazily, on the first load, and reused for later addresses.
void PlatformVideoPlayer::ensurePlayer()
{
    if (m_player)
        return;
    // Once per process; after the settings change, refreshTrust() is called directly.
    static bool trusted = false;
    if (!trusted) {
        trusted = true;
        refreshTrust();
    }
    m_player = new QMediaPlayer(this);
    // Without a sound device the media plays silent: an output with no device behind it
    // crashes some backends of Qt 6.4.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        m_audio = new QAudioOutput(m_player);
        m_audio->setVolume(float(m_volume));
        m_player->setAudioOutput(m_audio);
    }
    // Frames always reach the engine's own sink; onFrame() passes them on to the view's.
    m_player->setVideoSink(&m_ownSink);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &PlatformVideoPlayer::onMediaStatus);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &PlatformVideoPlayer::onPlaybackState);
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString &text) { onError(int(error), text); });
    connect(m_player, &QMediaPlayer::durationChanged, this, [this] { refresh(); });
    connect(m_player, &QMediaPlayer::positionChanged, this, &PlatformVideoPlayer::onBackendPosition);
    connect(m_player, &QMediaPlayer::tracksChanged, this, [this] { reportTracksChanged(); });
}

// Only an initialisation that has not started runs; a second call, or one after completion, does
// nothing.
void PlatformVideoPlayer::initialize()
{
    if (isReleased() || m_initState != InitState::NotStarted)
        return;
    m_initState = InitState::Running;
    if (!m_source.isValid()) {
        // Reported after the caller has connected to the result.
        QTimer::singleShot(0, this, [this] {
            finishInitialize(false, QStringLiteral("not a network address: %1").arg(m_sourceText));
        });
        return;
    }
    // The time-out starts before the redirects are walked, so a slow redirect chain counts against
    // it too.
    m_initTimer.start(m_initTimeoutMs);
    startLoading();
}

void PlatformVideoPlayer::startLoading()
{
    ensurePlayer();
    // Deleting the earlier resolver cancels it, so its callback cannot run with a stale address.
    delete m_resolving.data();
    // GStreamer's http source is given only the https address the redirects settle on.
    m_resolving = MediaAddressResolver::resolve(m_source.toString(QUrl::FullyEncoded), this,
                                                [this](const QUrl &final, const QString &refusal) {
        // The callback may come after the time-out failed the load or after release, hence the
        // check before anything is opened.
        m_resolving = nullptr;
        if (isReleased() || m_initState != InitState::Running)
            return;
        if (final.isEmpty())
            return finishInitialize(false, refusal);
        // source() from now on reports where the redirects ended, not the address the player was
        // made with.
        m_source = final;
        ensurePlayer();
        m_player->setSource(m_source);
        refresh(true);
        // Some backends report the load while setSource() runs.
        onMediaStatus();
    });
}

// For test doubles: changes are found by comparing with the previous status, and a status carrying
// an error reports no playing or paused change.
void PlatformVideoPlayer::reportStatus(const VideoStatus &status)
{
    if (isReleased())
        return;
    const bool moved = status.position != m_status.position || status.duration != m_status.duration;
    const bool playingChanged = status.playing != m_status.playing;
    m_status = status;
    if (moved)
        reportPosition(status.position, status.duration);
    if (playingChanged && status.error.isEmpty())
        reportPlayback(status.playing ? Playback::Playing : Playback::Paused);
    emit statusChanged(m_status);
}

void PlatformVideoPlayer::initialize(QObject *context, std::function<void(bool, const QString &)> done)
{
    if (!context || !done)
        return initialize();
    // An initialisation that already ended answers on the next turn of context's event loop with
    // the recorded result and the stored error text.
    if (m_initState == InitState::Done || m_initState == InitState::Failed) {
        const bool ok = m_initState == InitState::Done;
        const QString error = m_status.error;
        // The guard skips the callback when the player was deleted or released before the queued
        // call runs.
        QPointer<PlatformVideoPlayer> self(this);
        QTimer::singleShot(0, context, [self, ok, error, done] {
            if (self && !self->isReleased())
                done(ok, error);
        });
        return;
    }
    // A single-shot connection: done runs for the first initializeFinished only and is then
    // disconnected.
    connect(this, &PlatformVideoPlayer::initializeFinished, context,
            [done](bool ok, const QString &error) { done(ok, error); }, Qt::SingleShotConnection);
    initialize();
}

void PlatformVideoPlayer::setInitializeTimeout(int ms)
{
    // At least 1 ms. A running timer is restarted with the full new time, counted from now rather
    // than from the original start.
    m_initTimeoutMs = std::max(1, ms);
    if (m_initTimer.isActive())
        m_initTimer.start(m_initTimeoutMs);
}

void PlatformVideoPlayer::finishInitialize(bool ok, const QString &error)
{
    if (isReleased() || m_initState != InitState::Running)
        return;
    m_initTimer.stop();
    m_initState = ok ? InitState::Done : InitState::Failed;
    // Success sets initialized; a failure keeps its description in m_status.error, which the
    // status and the completion callbacks report.
    if (ok) {
        m_status.initialized = true;
    } else {
        m_status.error = error;
        // A failed load keeps nothing open and never plays late.
        m_playWhenReady = false;
        if (m_player)
            m_player->stop();
    }
    refresh(true);
    if (ok)
        reportOpened();
    else
        reportFailure(error);
    emit initializeFinished(ok, error);
    // A play asked for while loading (or by open()) is made now; handlers of the signals above may
    // have released the player, hence the check.
    if (ok && m_playWhenReady && !isReleased()) {
        m_playWhenReady = false;
        play();
    }
}

void PlatformVideoPlayer::onMediaStatus()
{
    if (isReleased() || !m_player)
        return;
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    if (m_initState == InitState::Running) {
        // Buffering counts as loaded: the backend has enough to start.
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia
            || status == QMediaPlayer::BufferingMedia)
            finishInitialize(true, {});
        else if (status == QMediaPlayer::InvalidMedia)
            finishInitialize(false, mediaErrorText(m_player->error(), m_player->errorString()));
    } else if (status == QMediaPlayer::EndOfMedia && m_initState == InitState::Done) {
        // End of media reports Completed only after a successful load, and returns because
        // refresh(true) has already run.
        refresh(true);
        reportPlayback(Playback::Completed);
        return;
    }
    refresh();
}

void PlatformVideoPlayer::onPlaybackState()
{
    if (isReleased() || !m_player)
        return;
    const bool playing = m_player->playbackState() == QMediaPlayer::PlayingState;
    if (playing && !m_hasPlayed)
        m_hasPlayed = true;
    // While playing, the timer forces a refresh every NotifyIntervalMs so the position moves even
    // when nothing else changes.
    if (playing)
        m_notifyTimer.start();
    else
        m_notifyTimer.stop();
    refresh();
    if (m_initState != InitState::Done || m_status.hasError())
        return;
    // A stop at the end of the media is not reported as Stopped: onMediaStatus() reports it as
    // Completed.
    if (playing)
        reportPlayback(Playback::Playing);
    else if (m_player->playbackState() == QMediaPlayer::PausedState)
        reportPlayback(Playback::Paused);
    else if (m_player->mediaStatus() != QMediaPlayer::EndOfMedia)
        reportPlayback(Playback::Stopped);
}

void PlatformVideoPlayer::onError(int error, const QString &description)
{
    if (isReleased() || error == QMediaPlayer::NoError)
        return;
    const QString text = mediaErrorText(QMediaPlayer::Error(error), description);
    // During loading an error fails the initialisation; afterwards each new description is
    // recorded once and reported as Error.
    if (m_initState == InitState::Running) {
        finishInitialize(false, text);
        return;
    }
    // The first description of a failed load stays.
    if (m_initState == InitState::Failed || m_status.error == text)
        return;
    m_status.error = text;
    m_notifyTimer.stop();
    refresh(true);
    reportPlayback(Playback::Error);
}

void PlatformVideoPlayer::onFrame(const QVideoFrame &frame)
{
    if (isReleased() || !frame.isValid())
        return;
    if (m_viewSink)
        m_viewSink->setVideoFrame(frame);
    const QSize size = frame.size();
    // Only a real size change is reported; for example 1920 x 1080 gives an aspect ratio of about
    // 1.778 in the next refresh().
    if (size.width() > 0 && size.height() > 0 && size != m_frameSize) {
        m_frameSize = size;
        reportVideoSize(size.width(), size.height());
        refresh();
    }
}

void PlatformVideoPlayer::onBackendPosition(qint64 positionMs)
{
    if (isReleased())
        return;
    // The first position of a playing media: what was asked for before is made now.
    if (m_hasPlayed && !m_flowing && positionMs > 0 && m_player) {
        m_flowing = true;
        // The speed is set to 1.0 and then to m_rate, so the backend applies it even when it
        // already reports that speed.
        if (m_rate != 1.0 || m_player->playbackRate() != m_rate) {
            m_player->setPlaybackRate(1.0);
            m_player->setPlaybackRate(m_rate);
        }
        if (m_pendingStart >= 0) {
            m_player->setPosition(m_pendingStart);
            m_pendingStart = -1;
        }
    }
    // Within 1500 ms of the target counts as landed; for a target of 30000, any position from
    // 28500 to 31500 ends the seek.
    if (m_seekTarget >= 0 && std::abs(positionMs - m_seekTarget) <= SeekLandedMs)
        finishSeek();
}

void PlatformVideoPlayer::refresh(bool forceEmit)
{
    if (isReleased())
        return;
    if (!m_player) {
        if (forceEmit)
            emit statusChanged(m_status);
        return;
    }
    VideoStatus next = m_status;
    {
        // While a start position waits, the status shows it, so the view already shows where
        // playback will begin.
        next.position = m_pendingStart >= 0 ? m_pendingStart : std::max<qint64>(0, m_player->position());
        // A duration once known stays when the backend forgets it (at the end of the media).
        const qint64 duration = m_player->duration();
        // For example, with 3600000 reported before and 0 at the end, the duration stays 3600000.
        next.duration = duration > 0 ? duration : m_status.duration;
        // The last report of a media at its end may lie a few milliseconds beyond it.
        if (next.duration > 0)
            next.position = std::min(next.position, next.duration);
        const QMediaPlayer::MediaStatus media = m_player->mediaStatus();
        next.playing = m_player->playbackState() == QMediaPlayer::PlayingState && media != QMediaPlayer::EndOfMedia
                       && next.error.isEmpty();
        next.buffering = next.error.isEmpty()
                         && (media == QMediaPlayer::BufferingMedia || media == QMediaPlayer::StalledMedia
                             || (media == QMediaPlayer::LoadingMedia && m_initState == InitState::Running));
    }
    if (m_frameSize.width() > 0 && m_frameSize.height() > 0)
        next.aspectRatio = double(m_frameSize.width()) / double(m_frameSize.height());
    // Only what is more than the clock moving on counts as a change.
    VideoStatus withoutPosition = next;
    withoutPosition.position = m_status.position;
    const bool changed = !(withoutPosition == m_status);
    const bool positionMoved = next.position != m_status.position || next.duration != m_status.duration;
    m_status = next;
    // Buffering is handed to reportBuffering() on each refresh, changed or not.
    reportBuffering(next.buffering);
    if (positionMoved || forceEmit)
        reportPosition(next.position, next.duration);
    if (changed || forceEmit)
        emit statusChanged(m_status);
}

void PlatformVideoPlayer::seekTo(qint64 ms, QObject *context, std::function<void()> done)
{
    if (isReleased())
        return;
    // The target is set before seek() runs so that seekFinished, even one emitted at once,
    // completes this request.
    m_seekTarget = std::max<qint64>(0, ms);
    // Each seekTo() adds its own single-shot connection, so two quick seeks run both callbacks at
    // the next seekFinished.
    if (context && done)
        connect(this, &PlatformVideoPlayer::seekFinished, context, [done] { done(); }, Qt::SingleShotConnection);
    seek(ms);
}

void PlatformVideoPlayer::seek(qint64 ms)
{
    if (isReleased())
        return;
    qint64 target = std::max<qint64>(0, ms);
    // Before a successful load nothing is sought; the seek completes on the next turn of the event
    // loop.
    if (!m_player || m_initState != InitState::Done) {
        m_seekTarget = target;
        QTimer::singleShot(0, this, &PlatformVideoPlayer::finishSeek);
        return;
    }
    const qint64 duration = m_player->duration() > 0 ? m_player->duration() : m_status.duration;
    // A known duration bounds the target: a seek to 90000 in a 60000 ms media goes to 60000.
    if (duration > 0)
        target = std::min(target, duration);
    m_seekTarget = target;
    // Before the media flows the target waits in m_pendingStart, and the seek counts as done at
    // once.
    if (!m_flowing) {
        m_pendingStart = target;
        QTimer::singleShot(0, this, &PlatformVideoPlayer::finishSeek);
        return;
    }
    m_player->setPosition(target);
    // The bound ends the seek even when the backend never reports the new position.
    m_seekTimer.start(SeekBoundMs);
    // A seek to about where playback already is may bring no position change, so it is checked
    // again on the next turn of the event loop.
    if (std::abs(m_player->position() - target) <= SeekLandedMs)
        QTimer::singleShot(0, this, [this] {
            if (m_seekTarget >= 0 && m_player && std::abs(m_player->position() - m_seekTarget) <= SeekLandedMs)
                finishSeek();
        });
}

void PlatformVideoPlayer::finishSeek()
{
    // Clearing the target makes later calls from the timer or the position handler do nothing, so
    // each seek finishes once.
    if (isReleased() || m_seekTarget < 0)
        return;
    m_seekTarget = -1;
    m_seekTimer.stop();
    refresh(true);
    emit seekFinished(m_status.position);
}

bool PlatformVideoPlayer::open(const QString &url, const QStringList &options)
{
    Q_UNUSED(options);
    if (isReleased())
        return false;
    beginSource();
    // A refused address reports a failure and returns false; the current player and its source are
    // not touched.
    if (!isPlayableAddress(url)) {
        m_status.error = QStringLiteral("not a network address: %1").arg(url.trimmed());
        refresh(true);
        reportFailure(m_status.error);
        return false;
    }
    // The old source is dropped before the new address replaces the state below.
    if (m_player) {
        m_player->stop();
        m_player->setSource(QUrl());
    }
    m_sourceText = url.trimmed();
    m_source = SecureAddress::upgrade(QUrl(m_sourceText, QUrl::StrictMode));
    m_status = VideoStatus();
    m_frameSize = QSize();
    m_initTimer.stop();
    m_seekTimer.stop();
    m_seekTarget = -1;
    m_hasPlayed = false;
    m_flowing = false;
    m_pendingStart = -1;
    m_initState = InitState::NotStarted;
    // open() plays by itself: finishInitialize() plays once the load succeeds.
    m_playWhenReady = true;
    initialize();
    return true;
}

void PlatformVideoPlayer::play()
{
    if (isReleased())
        return;
    // Before the load ends, play only records the wish; after a failed load it does nothing.
    if (m_initState == InitState::Running || m_initState == InitState::NotStarted) {
        m_playWhenReady = true;
        return;
    }
    if (!m_player || m_initState != InitState::Done)
        return;
    // At the end of the media, play starts again from 0.
    if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
        m_player->setPosition(0);
    m_player->play();
}

void PlatformVideoPlayer::pause()
{
    if (isReleased())
        return;
    m_playWhenReady = false;
    if (m_player && m_initState == InitState::Done)
        m_player->pause();
}

void PlatformVideoPlayer::stop()
{
    if (isReleased())
        return;
    m_playWhenReady = false;
    if (m_player)
        m_player->stop();
}

void PlatformVideoPlayer::setRate(double rate)
{
    // A non-positive speed is refused, and so is NaN, since !(rate > 0.0) is true for it.
    if (isReleased() || !(rate > 0.0))
        return;
    m_rate = rate;
    // Before the media flows the speed is only kept; onBackendPosition() applies it.
    if (m_player && m_flowing)
        m_player->setPlaybackRate(rate);
}

void PlatformVideoPlayer::setVolume(double volume)
{
    if (isReleased())
        return;
    // Kept across loads: the audio output made later by ensurePlayer() starts at this volume.
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (m_audio)
        m_audio->setVolume(float(m_volume));
}

QList<PlayerEngine::Track> PlatformVideoPlayer::audioTracks() const
{
    QList<Track> tracks;
    if (!m_player || isReleased())
        return tracks;
    const QList<QMediaMetaData> list = m_player->audioTracks();
    // A track's id is its index in the backend's list; the name is its title, else its language,
    // and may be empty.
    for (int i = 0; i < list.size(); ++i) {
        QString name = list.at(i).stringValue(QMediaMetaData::Title);
        if (name.isEmpty())
            name = list.at(i).stringValue(QMediaMetaData::Language);
        tracks.append({i, name});
    }
    return tracks;
}

QList<PlayerEngine::Track> PlatformVideoPlayer::subtitleTracks() const
{
    QList<Track> tracks;
    if (!m_player || isReleased())
        return tracks;
    const QList<QMediaMetaData> list = m_player->subtitleTracks();
    for (int i = 0; i < list.size(); ++i) {
        QString name = list.at(i).stringValue(QMediaMetaData::Title);
        if (name.isEmpty())
            name = list.at(i).stringValue(QMediaMetaData::Language);
        tracks.append({i, name});
    }
    return tracks;
}

void PlatformVideoPlayer::setAudioTrack(int id)
{
    if (!isReleased() && m_player)
        m_player->setActiveAudioTrack(id);
}

void PlatformVideoPlayer::setSubtitleTrack(int id)
{
    if (!isReleased() && m_player)
        m_player->setActiveSubtitleTrack(id);
}

void PlatformVideoPlayer::setVideoSink(QVideoSink *sink)
{
    if (isReleased())
        return;
    m_viewSink = sink;
    // The last frame is passed on at once, so a new view shows a picture before the next frame
    // arrives.
    if (m_viewSink && m_ownSink.videoFrame().isValid())
        m_viewSink->setVideoFrame(m_ownSink.videoFrame());
}

void PlatformVideoPlayer::releaseEngine()
{
    // Deleting the resolver cancels its callback, so no address is opened after release.
    delete m_resolving.data();
    m_initTimer.stop();
    m_notifyTimer.stop();
    m_seekTimer.stop();
    m_seekTarget = -1;
    m_playWhenReady = false;
    disconnect(&m_ownSink, nullptr, this, nullptr);
    m_viewSink = nullptr;
    if (!m_player)
        return;
    // The player is taken from m_player first, so no handler sees it during teardown.
    QMediaPlayer *player = m_player;
    m_player = nullptr;
    disconnect(player, nullptr, this, nullptr);
    // Stopping or pausing here would wait for the pipeline's state change; silence is enough
    // until the player goes, which tears the pipeline down after the caller has moved on.
    if (m_audio)
        m_audio->setMuted(true);
    m_audio = nullptr;
    // Without a parent, destroying this engine cannot delete the player at once; deleteLater()
    // ends it on the event loop, and the audio output, its child, goes with it.
    player->setParent(nullptr);
    player->deleteLater();
}
