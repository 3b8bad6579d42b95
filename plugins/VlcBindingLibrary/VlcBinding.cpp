#include "VlcBinding.h"

#include "PluginRegistry.h"
#include "VlcBindingLibrary.h"
#include "VlcSecureAccess.h"
#include "VlcFrameSink.h"

#include <QDebug>
#include <QFile>
#include <QMetaObject>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include "VlcLibrary.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <unordered_map>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// One libVLC media player. Its libVLC objects are made, driven and freed only by its tasks,
// which run one after the other on the binding's workers (libVLC blocks while it opens or
// stops a network stream); the UI thread only queues tasks and reads a few values.
struct VlcBinding::Player : std::enable_shared_from_this<VlcBinding::Player> {
    Handle handle = 0;
    VlcBinding *binding = nullptr;
    long long stream = 0;                    // the number its media carries for the access module
    EventHandler handler;                    // UI thread
    std::shared_ptr<VlcFrameSink> frames;

    std::mutex queueMutex;
    std::deque<std::function<void(Player &)>> tasks;
    bool draining = false;

    mutable std::mutex playerMutex;          // guards the pointer, not libVLC's own work
    libvlc_media_player_t *mp = nullptr;
    std::atomic<qint64> timeMs{0};
    std::atomic<qint64> lengthMs{0};
    bool live = false;                       // worker: the media playing is a live source
    bool adaptive = false;                   // worker: the media is an HLS (or DASH) playlist
    int viewGeneration = 0;                  // UI thread
};

namespace {

// How long a new view size has to stay before the pictures are asked at it.
constexpr int kViewSettleMs = 300;
// How often and how far apart the video track's size is asked again while the media lists none.
// Pictures wait for it (their padding cannot be told without it), so it is asked often.
constexpr int kTrackQueryAttempts = 50;
constexpr int kTrackQueryRetryMs = 100;
// Heaps all the threads of the process share (see g_heapsLimited).
constexpr int kHeapLimit = 4;

// Only called once an instance exists (or while making it, after the load succeeded).
const VlcLibrary &vlc() { return *VlcLibrary::instance(); }

constexpr libvlc_event_type_t kEvents[] = {
    libvlc_MediaPlayerTimeChanged, libvlc_MediaPlayerLengthChanged, libvlc_MediaPlayerPlaying,
    libvlc_MediaPlayerPaused,      libvlc_MediaPlayerStopped,       libvlc_MediaPlayerEndReached,
    libvlc_MediaPlayerEncounteredError, libvlc_MediaPlayerESAdded,
};

using Event = VlcBindingInterface::Event;
using Playback = VlcBindingInterface::Playback;

Event positionEvent(qint64 time, qint64 length)
{
    Event event;
    event.kind = Event::Position;
    event.timeMs = std::max<qint64>(0, time);
    event.lengthMs = std::max<qint64>(0, length);
    return event;
}

Event playbackEvent(Playback playback)
{
    Event event;
    event.kind = Event::Playback;
    event.playback = playback;
    return event;
}

// libVLC's video threads: hand straight to the frame sink; nothing here calls libVLC.
unsigned formatCallback(void **opaque, char *chroma, unsigned *width, unsigned *height,
                        unsigned *pitches, unsigned *lines)
{
    return static_cast<VlcFrameSink *>(*opaque)->format(chroma, width, height, pitches, lines);
}
void cleanupCallback(void *opaque) { static_cast<VlcFrameSink *>(opaque)->cleanup(); }
void *lockCallback(void *opaque, void **planes) { return static_cast<VlcFrameSink *>(opaque)->lock(planes); }
void unlockCallback(void *opaque, void *picture, void *const *)
{
    static_cast<VlcFrameSink *>(opaque)->unlock(picture);
}
void displayCallback(void *opaque, void *picture) { static_cast<VlcFrameSink *>(opaque)->display(picture); }

// The player's worker: the video track is taken off and put back, so that libVLC makes its
// video output again and asks the frame sink for the picture format anew.
void remakeVideoOutput(VlcBinding::Player &p)
{
    if (!p.mp)
        return;
    const int track = vlc().libvlc_video_get_track(p.mp);
    if (track < 0)
        return;
    // A new decoder starts at a key frame: a seekable source is taken back to the picture
    // shown. A live one would stand still until its next key frame, which a channel may send
    // only every minute or so: it keeps the size it started with, and the view scales it.
    // libVLC calls a live HLS window seekable too, and the seek back within it left the picture
    // standing still for good while the segments went on being fetched: the page says which
    // sources are live. In any HLS stream, live or not, the video track taken off and put back
    // gets no picture again (the sound, the clock and the segment fetches go on): its pictures
    // keep their size, and the view scales them.
    if (p.live || p.adaptive || !vlc().libvlc_media_player_is_seekable(p.mp))
        return;
    const libvlc_time_t time = vlc().libvlc_media_player_get_time(p.mp);
    vlc().libvlc_video_set_track(p.mp, -1);
    vlc().libvlc_video_set_track(p.mp, track);
    if (time > 0)
        vlc().libvlc_media_player_set_time(p.mp, time);
}

QList<VlcBindingInterface::Track> trackList(libvlc_track_description_t *list)
{
    QList<VlcBindingInterface::Track> tracks;
    for (libvlc_track_description_t *it = list; it; it = it->p_next)
        tracks.append({it->i_id, QString::fromUtf8(it->psz_name ? it->psz_name : "")});
    if (list)
        vlc().libvlc_track_description_list_release(list);
    return tracks;
}

// Only https: the application upgrades plain addresses and settles redirects before it gets
// here, so anything else is a mistake or an address that never went through that check.
bool isNetworkAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// Which player each stream number handed to libVLC belongs to, so that a stream whose
// address was refused fails at once rather than waiting for data that never comes.
struct StreamOwner {
    VlcBinding *binding = nullptr;
    VlcBindingInterface::Handle handle = 0;
};
std::mutex g_streamsMutex;
std::unordered_map<long long, StreamOwner> g_streams;
long long g_lastStream = 0;

void onRefusal(const char *scheme, long long stream)
{
    qWarning().noquote() << "libVLC was kept from a" << scheme << "address; only https is fetched";
    // Held while posting: a binding takes its streams out under the same lock before it goes.
    std::lock_guard lock(g_streamsMutex);
    const auto it = g_streams.find(stream);
    if (it != g_streams.end())
        it->second.binding->postEvent(it->second.handle, playbackEvent(Playback::Error));
}

}  // namespace

// libVLC's event threads (and the worker that stops a player): post and return.
static void onVlcEvent(const libvlc_event_t *event, void *opaque)
{
    auto *player = static_cast<VlcBinding::Player *>(opaque);
    VlcBinding *binding = player->binding;
    const auto post = [&](const Event &e) { binding->postEvent(player->handle, e); };
    switch (event->type) {
    case libvlc_MediaPlayerTimeChanged:
        player->timeMs = event->u.media_player_time_changed.new_time;
        post(positionEvent(player->timeMs, player->lengthMs));
        break;
    case libvlc_MediaPlayerLengthChanged:
        player->lengthMs = event->u.media_player_length_changed.new_length;
        post(positionEvent(player->timeMs, player->lengthMs));
        break;
    case libvlc_MediaPlayerPlaying: post(playbackEvent(Playback::Playing)); break;
    case libvlc_MediaPlayerPaused: post(playbackEvent(Playback::Paused)); break;
    case libvlc_MediaPlayerStopped: post(playbackEvent(Playback::Stopped)); break;
    case libvlc_MediaPlayerEndReached: post(playbackEvent(Playback::Completed)); break;
    case libvlc_MediaPlayerEncounteredError: post(playbackEvent(Playback::Error)); break;
    case libvlc_MediaPlayerESAdded:
        // The video track's size is read on the player's worker, not in libVLC's callback.
        if (event->u.media_player_es_changed.i_type == libvlc_track_video)
            binding->queueVideoTrackQuery(player->shared_from_this());
        break;
    default: break;
    }
}

VlcBinding::VlcBinding(QObject *parent) : QObject(parent)
{
    // Stopping a network stream can take a while; several may be under way at once.
    m_workers.setMaxThreadCount(8);
    m_workers.setExpiryTimeout(5000);
}

VlcBinding::~VlcBinding()
{
    const QList<Handle> handles = m_players.keys();
    for (Handle handle : handles)
        release(handle);
    m_workers.waitForDone();
    if (m_instance) {
        VlcSecureAccess::releaseSharedTls(m_instance);
        vlc().libvlc_release(m_instance);
    }
}

bool VlcBinding::initialize() { return ensureInstance() != nullptr; }

bool VlcBinding::isInitialized() const
{
    std::lock_guard lock(m_instanceMutex);
    return m_instance != nullptr;
}

libvlc_instance_t *VlcBinding::instance() const
{
    std::lock_guard lock(m_instanceMutex);
    return m_instance;
}

void VlcBinding::setTrustedCaFile(const QString &pemFile)
{
    std::lock_guard lock(m_instanceMutex);
    m_caFile = pemFile;
}

QString VlcBinding::trustDirectory() const
{
    std::lock_guard lock(m_instanceMutex);
    return m_trustDir ? m_trustDir->path() : QString();
}

void VlcBinding::setFrameFormat(FrameFormat format) { m_frameFormat = format; }

// Each player starts a score of threads (input, decoder and its frame threads, outputs), and a
// channel change starts the new player's while the old one's are still stopping. glibc gives a
// thread that finds every heap busy a heap of its own, up to eight per core, and each such heap
// keeps its top (up to twice the largest picture freed, many MB) resident for good: malloc_trim
// releases free memory inside a thread heap but never shortens its top. Zapping thus added heap
// after heap and tens of MB that never went back. A few heaps shared by every thread hold what
// one player needs, and one player's memory is used again by the next. glibc fixes its limit the
// first time it runs out of heaps, so it is set when the library is loaded, before any thread.
namespace {
[[maybe_unused]] const bool g_heapsLimited = [] {
#if defined(__GLIBC__)
    // A limit the user set (MALLOC_ARENA_MAX) stands.
    if (const char *set = std::getenv("MALLOC_ARENA_MAX"); !set || !*set)
        return mallopt(M_ARENA_MAX, kHeapLimit) == 1;
#endif
    return false;
}();
}  // namespace

libvlc_instance_t *VlcBinding::ensureInstance()
{
    std::lock_guard lock(m_instanceMutex);
    if (m_instance)
        return m_instance;
    // The players draw their own titles and report their own errors; pictures go to our
    // callbacks, so no window system is touched.
    QList<QByteArray> arguments{"--no-video-title-show", "--no-osd", "--no-xlib", "--no-stats", "--quiet"};
    // libVLC checks https certificates itself against the system's authorities and the files
    // in this folder: the configured authority is copied into a folder only we can read.
    if (!m_caFile.isEmpty()) {
        auto dir = std::make_unique<QTemporaryDir>();
        const QString copy = dir->isValid() ? dir->filePath(QStringLiteral("ca.pem")) : QString();
        if (!copy.isEmpty() && QFile::copy(m_caFile, copy)) {
            arguments << "--gnutls-dir-trust=" + QFile::encodeName(dir->path());
            m_trustDir = std::move(dir);
        } else {
            qWarning().noquote() << "The configured CA file could not be read; https playback trusts the system's authorities only";
        }
    }
    // Pictures are copied into our frames anyway, so decoding on the GPU would only add a
    // copy back (and a first format the vout has to renegotiate).
    arguments << "--avcodec-hw=none";
    // A decoder made again for a new picture size waits for its key frame instead of showing
    // grey pictures decoded without one; the item keeps the last picture meanwhile.
    arguments << "--no-avcodec-corrupted";
    // The HLS reader fetches segments, keys and playlist refreshes through the access modules
    // (its own http code would fetch a plain address as named), where the module built into
    // the binding keeps every fetch and every redirect hop to https.
    arguments << "--adaptive-use-access";
    // Tests and machines without sound choose the audio output: "module" or "alsa:device".
    const QString aout = qEnvironmentVariable("SARVEK_VLC_AOUT");
    static const QRegularExpression aoutForm(QStringLiteral("^([a-z0-9_]+)(?::([A-Za-z0-9_.,=-]+))?$"));
    if (const QRegularExpressionMatch match = aoutForm.match(aout); match.hasMatch()) {
        arguments << "--aout=" + match.captured(1).toUtf8();
        if (match.captured(1) == QLatin1String("alsa") && !match.captured(2).isEmpty())
            arguments << "--alsa-audio-device=" + match.captured(2).toUtf8();
    }
    std::vector<const char *> argv;
    for (const QByteArray &argument : std::as_const(arguments))
        argv.push_back(argument.constData());
    // The library is loaded here, by the first player's worker: never at start-up.
    if (!VlcLibrary::instance()) {
        qWarning().noquote() << "libVLC could not be loaded:" << VlcLibrary::loadError();
        return nullptr;
    }
    VlcSecureAccess::setRefusalHandler(&onRefusal);
    m_instance = vlc().libvlc_new(int(argv.size()), argv.data());
    if (!m_instance) {
        const char *error = vlc().libvlc_errmsg();
        qWarning().noquote() << "libVLC could not start:" << (error ? error : "no reason given");
    } else if (!VlcSecureAccess::registered()) {
        // Without the module libVLC would fetch what a playlist names over plain http.
        qWarning().noquote() << "libVLC did not take the https-only access module; the desktop player stays off";
        vlc().libvlc_release(m_instance);
        m_instance = nullptr;
    }
    return m_instance;
}

std::shared_ptr<VlcBinding::Player> VlcBinding::find(Handle player) const
{
    return m_players.value(player);
}

void VlcBinding::post(const std::shared_ptr<Player> &player, std::function<void(Player &)> task)
{
    bool start = false;
    {
        std::lock_guard lock(player->queueMutex);
        player->tasks.push_back(std::move(task));
        start = !std::exchange(player->draining, true);
    }
    if (!start)
        return;
    m_workers.start([player] {
        for (;;) {
            std::function<void(Player &)> next;
            {
                std::lock_guard lock(player->queueMutex);
                if (player->tasks.empty()) {
                    player->draining = false;
                    return;
                }
                next = std::move(player->tasks.front());
                player->tasks.pop_front();
            }
            next(*player);
        }
    });
}

void VlcBinding::setTrackQueryDelay(int ms) { m_trackQueryDelayMs = std::max(0, ms); }

void VlcBinding::queueVideoTrackQueryLater(const std::shared_ptr<Player> &player, int attempt, int delayMs)
{
    QMetaObject::invokeMethod(this, [this, player, attempt, delayMs] {
        QTimer::singleShot(delayMs, this, [this, player, attempt] {
            if (find(player->handle) == player)
                queueVideoTrackQuery(player, attempt);
        });
    }, Qt::QueuedConnection);
}

void VlcBinding::queueVideoTrackQuery(const std::shared_ptr<Player> &player, int attempt)
{
    if (attempt == 0 && m_trackQueryDelayMs > 0) {
        queueVideoTrackQueryLater(player, -1, m_trackQueryDelayMs);
        return;
    }
    attempt = std::max(attempt, 0);
    post(player, [attempt](Player &p) {
        libvlc_media_t *media = p.mp ? vlc().libvlc_media_player_get_media(p.mp) : nullptr;
        if (!media)
            return;
        libvlc_media_track_t **tracks = nullptr;
        const unsigned count = vlc().libvlc_media_tracks_get(media, &tracks);
        bool found = false;
        for (unsigned i = 0; i < count && !found; ++i) {
            if (tracks[i]->i_type == libvlc_track_video && tracks[i]->video && tracks[i]->video->i_width) {
                found = true;
                if (p.frames->setVisibleSizeHint(QSize(int(tracks[i]->video->i_width), int(tracks[i]->video->i_height))))
                    remakeVideoOutput(p);
            }
        }
        if (tracks)
            vlc().libvlc_media_tracks_release(tracks, count);
        vlc().libvlc_media_release(media);
        // On a busy machine the media may not list the track yet when its stream is added, and
        // a stream read from a transport stream lists its size only once it is decoded.
        if (!found && attempt < kTrackQueryAttempts)
            p.binding->queueVideoTrackQueryLater(p.shared_from_this(), attempt + 1, kTrackQueryRetryMs);
        else if (!found)
            p.frames->setVisibleSizeUnknown();
    });
}

void VlcBinding::postEvent(Handle player, const Event &event)
{
    QMetaObject::invokeMethod(this, [this, player, event] { deliverEvent(player, event); }, Qt::QueuedConnection);
}

void VlcBinding::deliverEvent(Handle player, const Event &event)
{
    // A released player's events are dropped here, whatever was still queued.
    const std::shared_ptr<Player> target = find(player);
    if (target && target->handler)
        target->handler(player, event);
}

VlcBindingInterface::Handle VlcBinding::createPlayer(EventHandler handler)
{
    auto player = std::make_shared<Player>();
    player->handle = ++m_lastHandle;
    player->binding = this;
    player->handler = std::move(handler);
    const Handle handle = player->handle;
    {
        std::lock_guard lock(g_streamsMutex);
        player->stream = ++g_lastStream;
        g_streams[player->stream] = {this, handle};
    }
    player->frames = std::make_shared<VlcFrameSink>(this, m_frameFormat, [this, handle](int w, int h) {
        Event event;
        event.kind = Event::VideoSize;
        event.width = w;
        event.height = h;
        postEvent(handle, event);
    });
    m_players.insert(handle, player);

    post(player, [](Player &p) {
        libvlc_instance_t *instance = p.binding->ensureInstance();
        libvlc_media_player_t *mp = instance ? vlc().libvlc_media_player_new(instance) : nullptr;
        if (!mp) {
            p.binding->postEvent(p.handle, playbackEvent(Playback::Error));
            return;
        }
        libvlc_event_manager_t *events = vlc().libvlc_media_player_event_manager(mp);
        for (libvlc_event_type_t type : kEvents)
            vlc().libvlc_event_attach(events, type, &onVlcEvent, &p);
        vlc().libvlc_video_set_callbacks(mp, &lockCallback, &unlockCallback, &displayCallback, p.frames.get());
        vlc().libvlc_video_set_format_callbacks(mp, &formatCallback, &cleanupCallback);
        std::lock_guard lock(p.playerMutex);
        p.mp = mp;
    });
    return handle;
}

bool VlcBinding::open(Handle handle, const QString &address, const QStringList &options)
{
    const std::shared_ptr<Player> player = find(handle);
    if (!player)
        return false;
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!isNetworkAddress(url)) {
        postEvent(handle, playbackEvent(Playback::Error));
        return false;
    }
    const QByteArray location = url.toEncoded();
    QList<QByteArray> mediaOptions;
    bool live = false;
    for (const QString &option : options) {
        if (option == QLatin1String(kLiveSource))
            live = true;
        else
            mediaOptions << option.toUtf8();
    }
    mediaOptions << QByteArray(":") + VlcSecureAccess::kStreamOption + '=' + QByteArray::number(player->stream);
    const QString path = url.path().toLower();
    const bool adaptive = path.endsWith(QLatin1String(".m3u8")) || path.endsWith(QLatin1String(".mpd"));
    post(player, [location, mediaOptions, live, adaptive](Player &p) {
        if (!p.mp)
            return;
        p.live = live;
        p.adaptive = adaptive;
        // A live channel shows no subtitles: its video output loads no text renderer, which
        // would read the font configuration and load a font anew with each channel's player.
        if (live)
            VlcSecureAccess::setPlayerText(p.mp, "text-renderer", "none");
        libvlc_media_t *media = vlc().libvlc_media_new_location(p.binding->instance(), location.constData());
        if (!media) {
            p.binding->postEvent(p.handle, playbackEvent(Playback::Error));
            return;
        }
        for (const QByteArray &option : mediaOptions)
            vlc().libvlc_media_add_option(media, option.constData());
        p.timeMs = 0;
        p.lengthMs = 0;
        vlc().libvlc_media_player_set_media(p.mp, media);
        vlc().libvlc_media_release(media);
        p.frames->beginSource();
        if (vlc().libvlc_media_player_play(p.mp) != 0)
            p.binding->postEvent(p.handle, playbackEvent(Playback::Error));
    });
    return true;
}

void VlcBinding::play(Handle handle)
{
    if (auto player = find(handle))
        post(player, [](Player &p) { if (p.mp) vlc().libvlc_media_player_play(p.mp); });
}

void VlcBinding::pause(Handle handle)
{
    if (auto player = find(handle))
        post(player, [](Player &p) { if (p.mp) vlc().libvlc_media_player_set_pause(p.mp, 1); });
}

void VlcBinding::stop(Handle handle)
{
    if (auto player = find(handle))
        post(player, [](Player &p) { if (p.mp) vlc().libvlc_media_player_stop(p.mp); });
}

void VlcBinding::seek(Handle handle, qint64 ms)
{
    if (auto player = find(handle))
        post(player, [ms](Player &p) { if (p.mp) vlc().libvlc_media_player_set_time(p.mp, std::max<qint64>(0, ms)); });
}

void VlcBinding::setRate(Handle handle, double rate)
{
    if (rate <= 0)
        return;
    if (auto player = find(handle))
        post(player, [rate](Player &p) { if (p.mp) vlc().libvlc_media_player_set_rate(p.mp, float(rate)); });
}

void VlcBinding::setVolume(Handle handle, double volume)
{
    const int percent = int(std::lround(std::clamp(volume, 0.0, 1.0) * 100));
    if (auto player = find(handle))
        post(player, [percent](Player &p) { if (p.mp) vlc().libvlc_audio_set_volume(p.mp, percent); });
}

double VlcBinding::rate(Handle handle) const
{
    const auto player = find(handle);
    if (!player)
        return -1;
    std::lock_guard lock(player->playerMutex);
    return player->mp ? double(vlc().libvlc_media_player_get_rate(player->mp)) : -1;
}

double VlcBinding::volume(Handle handle) const
{
    const auto player = find(handle);
    if (!player)
        return -1;
    std::lock_guard lock(player->playerMutex);
    const int percent = player->mp ? vlc().libvlc_audio_get_volume(player->mp) : -1;
    return percent < 0 ? -1 : percent / 100.0;
}

QList<VlcBindingInterface::Track> VlcBinding::audioTracks(Handle handle) const
{
    const auto player = find(handle);
    if (!player)
        return {};
    std::lock_guard lock(player->playerMutex);
    return player->mp ? trackList(vlc().libvlc_audio_get_track_description(player->mp)) : QList<Track>{};
}

QList<VlcBindingInterface::Track> VlcBinding::subtitleTracks(Handle handle) const
{
    const auto player = find(handle);
    if (!player)
        return {};
    std::lock_guard lock(player->playerMutex);
    return player->mp ? trackList(vlc().libvlc_video_get_spu_description(player->mp)) : QList<Track>{};
}

void VlcBinding::setAudioTrack(Handle handle, int id)
{
    if (auto player = find(handle))
        post(player, [id](Player &p) { if (p.mp) vlc().libvlc_audio_set_track(p.mp, id); });
}

void VlcBinding::setSubtitleTrack(Handle handle, int id)
{
    if (auto player = find(handle))
        post(player, [id](Player &p) { if (p.mp) vlc().libvlc_video_set_spu(p.mp, id); });
}

void VlcBinding::setVideoSink(Handle handle, QVideoSink *sink)
{
    if (auto player = find(handle))
        player->frames->setSink(sink);
}

void VlcBinding::setFrameHandler(Handle handle, FrameHandler handler)
{
    if (auto player = find(handle))
        player->frames->setHandler(std::move(handler));
}

void VlcBinding::setViewSize(quint64 handle, const QSize &size)
{
    const std::shared_ptr<Player> player = find(handle);
    if (!player || !player->frames->setViewSize(size))
        return;
    // libVLC asks for the picture format only when it makes a video output; the output is made
    // again once the view has kept its size a moment (a window being dragged larger asks once).
    const int generation = ++player->viewGeneration;
    QTimer::singleShot(kViewSettleMs, this, [this, handle, generation] {
        const std::shared_ptr<Player> settled = find(handle);
        if (!settled || settled->viewGeneration != generation)
            return;
        post(settled, &remakeVideoOutput);
    });
}

void VlcBinding::release(Handle handle)
{
    const std::shared_ptr<Player> player = m_players.take(handle);
    if (!player)
        return;
    {
        std::lock_guard lock(g_streamsMutex);
        g_streams.erase(player->stream);
    }
    player->frames->setSink(nullptr);
    ++m_pendingReleases;
    post(player, [](Player &p) {
        libvlc_media_player_t *mp = nullptr;
        {
            std::lock_guard lock(p.playerMutex);
            mp = std::exchange(p.mp, nullptr);
        }
        if (mp) {
            libvlc_event_manager_t *events = vlc().libvlc_media_player_event_manager(mp);
            for (libvlc_event_type_t type : kEvents)
                vlc().libvlc_event_detach(events, type, &onVlcEvent, &p);
            // Stopping joins libVLC's video threads: no frame callback runs after it.
            vlc().libvlc_media_player_stop(mp);
            vlc().libvlc_media_player_release(mp);
        }
        --p.binding->m_pendingReleases;
    });
}

int VlcBinding::pendingReleases() const { return m_pendingReleases; }

void VlcBindingLibraryRegisterWithRegistrar(PluginRegistrar *registrar)
{
    if (registrar)
        registrar->publish(new VlcBinding);
}
