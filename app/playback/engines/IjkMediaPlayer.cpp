#include "playback/engines/IjkMediaPlayer.h"

#include "Utils/Lang.h"
#include "Utils/Settings.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include "playback/engines/MediaAddress.h"
#include "playback/engines/MpvLibrary.h"
#include "platform/SecureAddress.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

Q_LOGGING_CATEGORY(lcIjk, "sarvek.ijk", QtWarningMsg)

namespace {

// Only called where a handle exists, so the library is loaded.
const MpvLibrary &lib() { return *MpvLibrary::instance(); }

// Frames larger than this are drawn at this size by mpv itself: a television screen shows no more.
constexpr int kMaxFrameWidth = 1920;
constexpr int kMaxFrameHeight = 1080;

// Reply ids of our asynchronous mpv requests.
constexpr quint64 kReplyLoad = 1;
constexpr quint64 kReplyOther = 2;
constexpr quint64 kReplySeekable = 3;

// What mpv keeps of a live stream behind the playing position. Its default (50 MiB) is there
// to seek back without asking the network again; a live stream is not sought back, and on a
// television that stays on one channel for hours the buffer only holds memory.
constexpr char kLiveBackBytes[] = "1MiB";
constexpr char kDefaultBackBytes[] = "50MiB";

// Observed properties, by reply id.
enum Observed : quint64 {
    ObsTimePos = 1,
    ObsDuration,
    ObsEof,
    ObsWidth,
    ObsHeight,
    ObsDisplayWidth,
    ObsDisplayHeight,
    ObsBuffering,
};

// Handles are destroyed here: mpv_terminate_destroy waits for mpv's threads, which may be
// stuck in a network read for seconds. The pool outlives every engine and waits for its
// jobs when the program ends, so no handle is cut off in the middle of its shutdown.
QThreadPool &destroyPool()
{
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(16);
        pool.setExpiryTimeout(5000);
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

// FFmpeg's AVDiscard numbers as the codec options give them, in mpv's words.
QString discardName(qint64 value)
{
    if (value <= -16)
        return QStringLiteral("none");
    if (value <= 0)
        return QStringLiteral("default");
    if (value <= 8)
        return QStringLiteral("nonref");
    if (value <= 16)
        return QStringLiteral("bidir");
    if (value <= 24)
        return QStringLiteral("nonintra");
    if (value <= 32)
        return QStringLiteral("nonkey");
    return QStringLiteral("all");
}

// The authorities https sources are checked against: the system's, plus the one the settings
// name (FFmpeg takes one file, which then replaces the system's: both go into a file of ours).
QString trustFile()
{
    static std::mutex mutex;
    static QTemporaryDir dir;
    static QHash<QString, QString> made;   // configured file → the file made for it
    const QString configured = AppSettings::current().caCertsFile;
    const QString system = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
    if (configured.isEmpty())
        return QFile::exists(system) ? system : QString();
    std::lock_guard lock(mutex);
    if (made.contains(configured))
        return made.value(configured);
    QFile out(dir.filePath(QStringLiteral("trust-%1.pem").arg(made.size())));
    if (!dir.isValid() || !out.open(QIODevice::WriteOnly))
        return configured;
    for (const QString &source : {system, configured}) {
        QFile in(source);
        if (in.open(QIODevice::ReadOnly)) {
            out.write(in.readAll());
            out.write("\n");
        }
    }
    made.insert(configured, out.fileName());
    return out.fileName();
}

QString seconds(qint64 micro)
{
    return QString::number(double(micro) / 1e6, 'f', 3);
}

}  // namespace

// The mpv side of one engine: the handle, the render context and its thread, and the bridge
// that brings mpv's wake-ups and frames to the engine on the UI thread. Shared with the
// background job that destroys it, so it outlives the engine when the engine is deleted first.
class IjkMpvCore {
public:
    mpv_handle *mpv = nullptr;
    mpv_render_context *render = nullptr;

    // Bridge: the engine while it wants events; cleared under the lock on release.
    std::mutex bridgeMutex;
    IjkMediaPlayer *target = nullptr;
    std::atomic<bool> wakeupQueued{false};
    // The newest frame not yet handed over, and whether a hand-over is queued.
    QVideoFrame pendingFrame;
    bool frameQueued = false;

    // Render thread.
    std::thread renderThread;
    std::mutex renderMutex;
    std::condition_variable renderWake;
    bool renderDue = false;
    bool renderQuit = false;
    // What the UI thread tells the render thread.
    std::atomic<int> frameWidth{0};
    std::atomic<int> frameHeight{0};
    std::atomic<bool> hasSink{false};
    // Draw the current frame again even without a new one (the size or the sink changed while
    // paused).
    std::atomic<bool> redraw{false};

    // The frame size follows the picture's display size and the view's. mpv tells the display
    // size to a handle of its own, watched on a thread of its own: the first frame is drawn
    // as soon as mpv knows its size, not once a busy UI thread has passed that on.
    mpv_handle *sizeWatch = nullptr;
    std::thread sizeThread;
    std::atomic<bool> sizeQuit{false};
    std::mutex sizeMutex;
    QSize displaySize;          // guarded by sizeMutex
    QSize viewSize;             // guarded by sizeMutex
    bool viewCovering = false;  // guarded by sizeMutex

    // Made off the UI thread (startCore); the engine takes it once creationDone.
    QMap<QString, QString> initialOptions;
    bool creationDone = false;   // guarded by bridgeMutex
    bool createdOk = false;      // guarded by bridgeMutex
    std::condition_variable createdWake;
    bool create(const QMap<QString, QString> &options);

    static void onWakeup(void *self) { static_cast<IjkMpvCore *>(self)->wakeup(); }
    static void onRenderUpdate(void *self) { static_cast<IjkMpvCore *>(self)->renderUpdate(); }

    void wakeup()
    {
        if (wakeupQueued.exchange(true))
            return;
        std::lock_guard lock(bridgeMutex);
        if (target)
            QMetaObject::invokeMethod(target, "onMpvWakeup", Qt::QueuedConnection);
    }

    void setView(const QSize &size, bool covering)
    {
        std::lock_guard lock(sizeMutex);
        viewSize = size;
        viewCovering = covering;
        applyFrameSizeLocked();
    }

    void forgetDisplaySize()
    {
        std::lock_guard lock(sizeMutex);
        displaySize = QSize();
        applyFrameSizeLocked();
    }

    // Frames are drawn by mpv at the size they are shown (in the picture's proportions, never
    // above the video's own size or a television screen): scaling while converting the colours
    // costs mpv little, while a larger picture costs the copy, the upload and the scene
    // graph's scaling.
    void applyFrameSizeLocked()
    {
        QSize target = displaySize;
        if (target.width() > kMaxFrameWidth || target.height() > kMaxFrameHeight)
            target = target.scaled(kMaxFrameWidth, kMaxFrameHeight, Qt::KeepAspectRatio);
        if (!target.isEmpty() && !viewSize.isEmpty()) {
            const QSize shown = target.scaled(viewSize, viewCovering ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
            if (shown.width() < target.width() && shown.height() < target.height())
                target = shown;
        }
        const bool valid = target.width() > 0 && target.height() > 0;
        const int w = valid ? target.width() : 0;
        const int h = valid ? target.height() : 0;
        if (frameWidth == w && frameHeight == h)
            return;
        frameWidth = w;
        frameHeight = h;
        if (valid)
            requestRedraw();
    }

    void sizeLoop()
    {
        while (!sizeQuit) {
            const mpv_event *event = lib().mpv_wait_event(sizeWatch, -1);
            if (event->event_id == MPV_EVENT_SHUTDOWN)
                break;
            if (event->event_id != MPV_EVENT_PROPERTY_CHANGE)
                continue;
            const auto *prop = static_cast<const mpv_event_property *>(event->data);
            const int v = prop->format == MPV_FORMAT_INT64 ? int(*static_cast<const int64_t *>(prop->data)) : 0;
            std::lock_guard lock(sizeMutex);
            if (event->reply_userdata == ObsDisplayWidth)
                displaySize.setWidth(v);
            else
                displaySize.setHeight(v);
            applyFrameSizeLocked();
        }
    }

    void requestRedraw()
    {
        redraw = true;
        renderUpdate();
    }

    void renderUpdate()
    {
        {
            std::lock_guard lock(renderMutex);
            renderDue = true;
        }
        renderWake.notify_one();
    }

    void renderLoop()
    {
        // A scratch target for frames nobody shows: mpv still wants each frame taken.
        alignas(64) static thread_local unsigned char scratch[16 * 16 * 4];
        for (;;) {
            {
                std::unique_lock lock(renderMutex);
                renderWake.wait(lock, [this] { return renderDue || renderQuit; });
                if (renderQuit)
                    break;
                renderDue = false;
            }
            const uint64_t flags = lib().mpv_render_context_update(render);
            const bool again = redraw.exchange(false);
            if (!(flags & MPV_RENDER_UPDATE_FRAME) && !again)
                continue;
            const int w = frameWidth.load();
            const int h = frameHeight.load();
            const bool show = hasSink.load() && w > 0 && h > 0;
            if (!show) {
                int size[2] = {16, 16};
                size_t stride = 16 * 4;
                int skip = 1;
                char format[] = "bgr0";
                mpv_render_param params[] = {
                    {MPV_RENDER_PARAM_SW_SIZE, size},
                    {MPV_RENDER_PARAM_SW_FORMAT, format},
                    {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                    {MPV_RENDER_PARAM_SW_POINTER, scratch},
                    {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
                    {MPV_RENDER_PARAM_INVALID, nullptr},
                };
                lib().mpv_render_context_render(render, params);
                continue;
            }
            QVideoFrame frame(QVideoFrameFormat(QSize(w, h), QVideoFrameFormat::Format_BGRX8888));
            if (!frame.map(QVideoFrame::WriteOnly))
                continue;
            int size[2] = {w, h};
            size_t stride = size_t(frame.bytesPerLine(0));
            char format[] = "bgr0";
            mpv_render_param params[] = {
                {MPV_RENDER_PARAM_SW_SIZE, size},
                {MPV_RENDER_PARAM_SW_FORMAT, format},
                {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                {MPV_RENDER_PARAM_SW_POINTER, frame.bits(0)},
                {MPV_RENDER_PARAM_INVALID, nullptr},
            };
            const int rc = lib().mpv_render_context_render(render, params);
            frame.unmap();
            if (rc < 0)
                continue;
            bool queue = false;
            std::lock_guard lock(bridgeMutex);
            if (!target)
                continue;
            pendingFrame = std::move(frame);
            if (!frameQueued) {
                frameQueued = true;
                queue = true;
            }
            if (queue)
                QMetaObject::invokeMethod(target, "onMpvFrame", Qt::QueuedConnection);
        }
        lib().mpv_render_context_free(render);
        render = nullptr;
    }

    // Background: the render context first (mpv wants it gone before the core), then the core.
    void destroy()
    {
        // The core waits for every handle on it to go before it goes itself.
        if (sizeThread.joinable()) {
            sizeQuit = true;
            lib().mpv_wakeup(sizeWatch);
            sizeThread.join();
        }
        if (sizeWatch) {
            lib().mpv_destroy(sizeWatch);
            sizeWatch = nullptr;
        }
        if (renderThread.joinable()) {
            {
                std::lock_guard lock(renderMutex);
                renderQuit = true;
            }
            renderWake.notify_one();
            renderThread.join();
        } else if (render) {
            lib().mpv_render_context_free(render);
            render = nullptr;
        }
        if (mpv) {
            lib().mpv_terminate_destroy(mpv);
            mpv = nullptr;
        }
    }
};

IjkMediaPlayer::IjkMediaPlayer(int engineId, QObject *parent) : PlayerEngine(engineId, parent)
{
    m_clock.start();
    m_posTimer.setInterval(m_posInterval);
    connect(&m_posTimer, &QTimer::timeout, this, &IjkMediaPlayer::tick);
    m_flowTimer.setSingleShot(true);
    connect(&m_flowTimer, &QTimer::timeout, this, &IjkMediaPlayer::onFlowDeadline);
}

IjkMediaPlayer::~IjkMediaPlayer()
{
    release();
}

// --- options -------------------------------------------------------------------------------

void IjkMediaPlayer::setLogLevel(int level)
{
    if (isReleased())
        return;
    m_logLevel = level;
}

void IjkMediaPlayer::setOption(int category, const QString &key, const QVariant &value)
{
    if (isReleased())
        return;
    m_options.append({category, key, value});
    mapOption(category, key, value);
}

void IjkMediaPlayer::applyOptions(const QList<IjkOption> &options)
{
    for (const IjkOption &o : options)
        setOption(o.category, o.key, o.value);
}

QVariant IjkMediaPlayer::option(int category, const QString &key) const
{
    for (auto it = m_options.crbegin(); it != m_options.crend(); ++it)
        if (it->category == category && it->key == key)
            return it->value;
    return {};
}

QList<QPair<QString, QString>> IjkMediaPlayer::mpvOptions() const
{
    QList<QPair<QString, QString>> out;
    for (auto it = m_mpvOptions.cbegin(); it != m_mpvOptions.cend(); ++it)
        out.append({it.key(), it.value()});
    return out;
}

QString IjkMediaPlayer::hardwareDecoding()
{
    // Copy-back decoding (the frames come back to memory for the software renderer), where
    // there is a GPU to decode on; without a render node, probing every decoder API only
    // costs start-up time and fills the log.
    static const QString mode = QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty()
        ? QStringLiteral("no")
        : QStringLiteral("auto-copy-safe");
    return mode;
}

QString IjkMediaPlayer::mpvValue(const QString &name) const
{
    std::shared_ptr<IjkMpvCore> core = m_core;
    if (!core && m_creating) {
        std::unique_lock lock(m_creating->bridgeMutex);
        m_creating->createdWake.wait_for(lock, std::chrono::seconds(20), [this] { return m_creating->creationDone; });
        if (m_creating->createdOk)
            core = m_creating;
    }
    if (!core || !core->mpv)
        return {};
    char *value = lib().mpv_get_property_string(core->mpv, name.toUtf8().constData());
    if (!value)
        value = lib().mpv_get_property_string(core->mpv, ("options/" + name).toUtf8().constData());
    const QString out = value ? QString::fromUtf8(value) : QString();
    lib().mpv_free(value);
    return out;
}

// What mpv makes of each option. Options without an mpv counterpart (Android's decoders and
// audio output, the overlay format, which is always RV32 here, range detection, flushing,
// the frame count before playback) are recorded and otherwise have no effect.
void IjkMediaPlayer::mapOption(int category, const QString &key, const QVariant &value)
{
    const bool isText = value.typeId() == QMetaType::QString;
    bool numeric = false;
    const qint64 n = value.toLongLong(&numeric);
    const QString text = value.toString();
    auto set = [this](const QString &name, const QString &v) {
        m_mpvOptions.insert(name, v);
        if (m_core)
            setMpvProperty(name, v);
    };
    auto setLavf = [&](const QString &list, const QString &k, const QString &v) {
        QMap<QString, QString> &entries = list == QLatin1String("demuxer-lavf-o") ? m_lavfOptions : m_streamOptions;
        entries.insert(k, v);
        QStringList parts;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            parts.append(it.key() + QLatin1Char('=') + it.value());
        set(list, parts.join(QLatin1Char(',')));
    };

    if (category == PlayerCategory) {
        if (key == QLatin1String("start-on-prepared") && numeric) {
            m_startOnPrepared = n != 0;
        } else if (key == QLatin1String("pos-update-interval") && numeric && n > 0) {
            m_posInterval = int(qBound<qint64>(10, n, qint64(60000)));
            m_posTimer.setInterval(m_posInterval);
        } else if (key == QLatin1String("mediacodec") && numeric) {
            set(QStringLiteral("hwdec"), n ? hardwareDecoding() : QStringLiteral("no"));
        } else if (key == QLatin1String("framedrop") && numeric) {
            set(QStringLiteral("framedrop"), n > 0 ? QStringLiteral("vo") : QStringLiteral("no"));
        } else if (key == QLatin1String("packet-buffering") && numeric) {
            set(QStringLiteral("cache-pause"), n ? QStringLiteral("yes") : QStringLiteral("no"));
        } else if (key == QLatin1String("max-buffer-size") && numeric && n > 0) {
            set(QStringLiteral("demuxer-max-bytes"), QString::number(n));
        } else if (key == QLatin1String("max_cached_duration") && numeric && n > 0) {
            set(QStringLiteral("demuxer-readahead-secs"), QString::number(double(n) / 1000.0, 'f', 3));
        } else if (key == QLatin1String("infbuf") && numeric) {
            // Unbounded input buffering is what live streams without a known end may want;
            // mpv's bounded cache is the default.
            if (n)
                set(QStringLiteral("cache"), QStringLiteral("yes"));
        } else if (key == QLatin1String("enable-accurate-seek") && numeric) {
            m_accurateSeek = n != 0;
            set(QStringLiteral("hr-seek"), n ? QStringLiteral("yes") : QStringLiteral("no"));
        } else if (key == QLatin1String("reconnect") && numeric) {
            setLavf(QStringLiteral("stream-lavf-o"), QStringLiteral("reconnect"), n > 0 ? QStringLiteral("1") : QStringLiteral("0"));
            setLavf(QStringLiteral("stream-lavf-o"), QStringLiteral("reconnect_streamed"), n > 0 ? QStringLiteral("1") : QStringLiteral("0"));
            if (n > 0)
                setLavf(QStringLiteral("stream-lavf-o"), QStringLiteral("reconnect_delay_max"), QString::number(qMin<qint64>(n, 30)));
        } else if (key == QLatin1String("soundtouch") && numeric) {
            set(QStringLiteral("audio-pitch-correction"), n ? QStringLiteral("yes") : QStringLiteral("no"));
        }
    } else if (category == FormatCategory) {
        if ((key == QLatin1String("timeout") || key == QLatin1String("rw_timeout")) && numeric && n > 0) {
            set(QStringLiteral("network-timeout"), seconds(n));
            m_readTimeoutMs = int(qBound<qint64>(1, n / 1000, qint64(600000)));
        } else if ((key == QLatin1String("analyzemaxduration") || key == QLatin1String("analyzeduration")) && numeric && n > 0) {
            set(QStringLiteral("demuxer-lavf-analyzeduration"), seconds(n));
        } else if (key == QLatin1String("probesize") && numeric && n >= 32) {
            set(QStringLiteral("demuxer-lavf-probesize"), QString::number(n));
        } else if (key == QLatin1String("fflags") && isText && !text.isEmpty()) {
            // Flags are added to FFmpeg's own ("+fastseek"), never put in their place.
            QString flags = text;
            if (!flags.startsWith(QLatin1Char('+')) && !flags.startsWith(QLatin1Char('-')))
                flags.prepend(QLatin1Char('+'));
            setLavf(QStringLiteral("demuxer-lavf-o"), QStringLiteral("fflags"), flags);
        }
    } else if (category == CodecCategory) {
        if (key == QLatin1String("skip_loop_filter") && numeric)
            set(QStringLiteral("vd-lavc-skiploopfilter"), discardName(n));
        else if (key == QLatin1String("skip_frame") && numeric)
            set(QStringLiteral("vd-lavc-skipframe"), discardName(n));
    }
}

void IjkMediaPlayer::mapBackBuffer(const QString &bytes)
{
    m_mpvOptions.insert(QStringLiteral("demuxer-max-back-bytes"), bytes);
    setMpvProperty(QStringLiteral("demuxer-max-back-bytes"), bytes);
}

void IjkMediaPlayer::setMpvProperty(const QString &name, const QString &value)
{
    if (!m_core)
        return;
    const QByteArray n = QByteArrayLiteral("options/") + name.toUtf8();
    QByteArray v = mpvOptionValue(name, value);
    char *data = v.data();
    lib().mpv_set_property_async(m_core->mpv, kReplyOther, n.constData(), MPV_FORMAT_STRING, &data);
}

void IjkMediaPlayer::command(const QStringList &args, quint64 replyId)
{
    if (!m_core)
        return;
    QList<QByteArray> bytes;
    bytes.reserve(args.size());
    for (const QString &a : args)
        bytes.append(a.toUtf8());
    std::vector<const char *> argv;
    for (const QByteArray &b : bytes)
        argv.push_back(b.constData());
    argv.push_back(nullptr);
    lib().mpv_command_async(m_core->mpv, replyId, argv.data());
}

void IjkMediaPlayer::setFlag(const char *name, bool on)
{
    if (!m_core)
        return;
    int flag = on ? 1 : 0;
    lib().mpv_set_property_async(m_core->mpv, kReplyOther, name, MPV_FORMAT_FLAG, &flag);
}

// --- the handle ----------------------------------------------------------------------------

// The options mpv is given for a name: FFmpeg's http follows no redirect by itself, whatever
// else the stream options say (the address it gets has had its redirects settled already).
// The addresses inside a playlist (HLS segments and keys) are opened by FFmpeg's demuxer, not
// settled by us: those opens may use TLS only (https, and crypto over https for encrypted
// segments), so an http:// segment or key fails as a broken address instead of going out in
// plain; and mpv hands the demuxer's options on to each of them, so they follow no redirect.
QByteArray IjkMediaPlayer::mpvOptionValue(const QString &name, const QString &value)
{
    static const QByteArray stream = QByteArrayLiteral("max_redirects=0");
    static const QByteArray demuxer = QByteArrayLiteral("protocol_whitelist=[https,tls,tcp,crypto],max_redirects=0");
    const QByteArray out = value.toUtf8();
    const QByteArray &fixed = name == QLatin1String("stream-lavf-o")    ? stream
                              : name == QLatin1String("demuxer-lavf-o") ? demuxer
                                                                        : QByteArray();
    if (fixed.isEmpty())
        return out;
    return out.isEmpty() ? fixed : out + ',' + fixed;
}

// Off the UI thread: loading libmpv maps some 160 libraries, and mpv_initialize waits while
// other handles are still going down (seconds on a loaded machine).
bool IjkMpvCore::create(const QMap<QString, QString> &options)
{
    const MpvLibrary *api = MpvLibrary::instance();
    if (!api) {
        qCWarning(lcIjk).noquote() << "libmpv could not be loaded:" << MpvLibrary::loadError();
        return false;
    }
    mpv = api->mpv_create();
    if (!mpv)
        return false;
    mpv_handle *h = mpv;
    // Nothing of the user's own mpv set-up and no scripts, downloads, key bindings or terminal:
    // the engine is a part of this program.
    const char *fixed[][2] = {
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"terminal", "no"},
        {"osc", "no"},
        {"osd-level", "0"},
        {"sub-auto", "no"},
        {"audio-display", "no"},
        {"vo", "libmpv"},
        {"idle", "yes"},
        // The file stays open at its end: Completed is a state the player leaves with start().
        {"keep-open", "yes"},
        {"hwdec", "no"},
        {"hr-seek", "no"},
        {"network-timeout", "15"},
        // Certificates are checked: FFmpeg's default would accept any server.
        {"tls-verify", "yes"},
        // One source is one media, never a playlist of others: without this, a source FFmpeg
        // cannot open (an HLS playlist whose segments it refuses) is read again by mpv as a
        // list of addresses and each is opened by mpv's own network code, plain http included.
        {"demuxer", "lavf"},
        // Frames are scaled to the view by mpv's software renderer: its default scaler
        // (lanczos) takes some 80 ms to set up for the first frame of every source and the
        // most CPU per frame; bilinear is set up at once and looks the same on a moving picture
        // scaled down.
        {"zimg-scaler", "bilinear"},
    };
    for (const auto &opt : fixed)
        api->mpv_set_option_string(h, opt[0], opt[1]);
    for (const char *list : {"stream-lavf-o", "demuxer-lavf-o"})
        api->mpv_set_option_string(h, list, IjkMediaPlayer::mpvOptionValue(QLatin1String(list), QString()).constData());
    const QString trust = trustFile();
    if (!trust.isEmpty())
        api->mpv_set_option_string(h, "tls-ca-file", QFile::encodeName(trust).constData());
    // Where the sound goes can be chosen from outside (tests and benchmarks use "null").
    const QByteArray ao = qgetenv("SARVEK_MPV_AO");
    if (!ao.isEmpty())
        api->mpv_set_option_string(h, "ao", ao.constData());
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        api->mpv_set_option_string(h, it.key().toUtf8().constData(), IjkMediaPlayer::mpvOptionValue(it.key(), it.value()).constData());
    if (api->mpv_initialize(h) < 0) {
        api->mpv_terminate_destroy(h);
        mpv = nullptr;
        return false;
    }
    // Failures are described from mpv's own error lines even when nothing is logged.
    api->mpv_request_log_messages(h, "error");

    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (api->mpv_render_context_create(&render, h, params) < 0) {
        api->mpv_terminate_destroy(h);
        mpv = nullptr;
        render = nullptr;
        return false;
    }
    api->mpv_observe_property(h, ObsTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    api->mpv_observe_property(h, ObsDuration, "duration", MPV_FORMAT_DOUBLE);
    api->mpv_observe_property(h, ObsEof, "eof-reached", MPV_FORMAT_FLAG);
    api->mpv_observe_property(h, ObsWidth, "width", MPV_FORMAT_INT64);
    api->mpv_observe_property(h, ObsHeight, "height", MPV_FORMAT_INT64);
    api->mpv_observe_property(h, ObsBuffering, "paused-for-cache", MPV_FORMAT_FLAG);
    api->mpv_render_context_set_update_callback(render, &IjkMpvCore::onRenderUpdate, this);
    renderThread = std::thread([this] { renderLoop(); });
    sizeWatch = api->mpv_create_client(h, "sizes");
    if (sizeWatch) {
        api->mpv_observe_property(sizeWatch, ObsDisplayWidth, "dwidth", MPV_FORMAT_INT64);
        api->mpv_observe_property(sizeWatch, ObsDisplayHeight, "dheight", MPV_FORMAT_INT64);
        sizeThread = std::thread([this] { sizeLoop(); });
    }
    api->mpv_set_wakeup_callback(h, &IjkMpvCore::onWakeup, this);
    return true;
}

void IjkMediaPlayer::startCore()
{
    if (m_core || m_creating || isReleased())
        return;
    auto core = std::make_shared<IjkMpvCore>();
    core->target = this;
    core->hasSink = !m_sink.isNull();
    core->initialOptions = m_mpvOptions;
    m_creating = core;
    destroyPool().start([core] {
        const bool ok = core->create(core->initialOptions);
        bool orphaned = false;
        {
            std::lock_guard lock(core->bridgeMutex);
            core->creationDone = true;
            core->createdOk = ok;
            if (core->target)
                QMetaObject::invokeMethod(core->target, "onCoreReady", Qt::QueuedConnection);
            else
                orphaned = true;
        }
        core->createdWake.notify_all();
        // Released while it was being made: it goes down here, where it was made.
        if (orphaned)
            core->destroy();
    });
}

void IjkMediaPlayer::onCoreReady()
{
    const std::shared_ptr<IjkMpvCore> core = std::exchange(m_creating, nullptr);
    if (!core || isReleased())
        return;
    if (!core->createdOk) {
        destroyPool().start([core] { core->destroy(); });
        if (m_state == IjkPlayerState::AsyncPreparing) {
            m_awaitingLoad = false;
            fail(tr("the player could not start"));
        }
        return;
    }
    m_core = core;
    m_core->hasSink = !m_sink.isNull();
    {
        // A hand-over queued before the handle was ours was dropped: let the next one through.
        std::lock_guard lock(core->bridgeMutex);
        core->frameQueued = false;
    }
    // What changed while the handle was being made.
    for (auto it = m_mpvOptions.cbegin(); it != m_mpvOptions.cend(); ++it)
        if (core->initialOptions.value(it.key()) != it.value())
            setMpvProperty(it.key(), it.value());
    if (!qFuzzyCompare(m_speed, 1.0)) {
        double s = m_speed;
        lib().mpv_set_property_async(core->mpv, kReplyOther, "speed", MPV_FORMAT_DOUBLE, &s);
    }
    if (m_volume >= 0) {
        double v = m_volume * 100.0;
        lib().mpv_set_property_async(core->mpv, kReplyOther, "volume", MPV_FORMAT_DOUBLE, &v);
    }
    updateFrameSize();
    if (!m_loadUrl.isEmpty())
        issueLoad();
    // Events that came before the handle was ours.
    onMpvWakeup();
}

void IjkMediaPlayer::releaseEngine()
{
    m_posTimer.stop();
    m_flowTimer.stop();
    m_state = IjkPlayerState::End;
    delete m_resolving.data();
    if (std::shared_ptr<IjkMpvCore> creating = std::exchange(m_creating, nullptr)) {
        bool made = false;
        {
            std::lock_guard lock(creating->bridgeMutex);
            creating->target = nullptr;
            made = creating->creationDone;
        }
        // Still being made: the job that makes it takes it down.
        if (made)
            destroyPool().start([creating] { creating->destroy(); });
    }
    std::shared_ptr<IjkMpvCore> core = std::move(m_core);
    if (!core)
        return;
    {
        std::lock_guard lock(core->bridgeMutex);
        core->target = nullptr;
        core->pendingFrame = QVideoFrame();
    }
    // The audio stops at once; the rest of the shutdown may take its time elsewhere.
    const char *stopCmd[] = {"stop", nullptr};
    lib().mpv_command_async(core->mpv, 0, stopCmd);
    destroyPool().start([core] { core->destroy(); });
}

void IjkMediaPlayer::waitForReleasedEngines(int msecs)
{
    destroyPool().waitForDone(msecs);
}

// --- the source ----------------------------------------------------------------------------

bool IjkMediaPlayer::setDataSource(const QString &url, bool autoPlay)
{
    if (isReleased())
        return false;
    beginSource();
    m_sourceError.clear();
    const QString trimmed = url.trimmed();
    // A refusal's words reach the viewer in the player's dialog: in the interface's language.
    if (trimmed.isEmpty()) {
        m_sourceError = Lang::tr(QStringLiteral("address_empty"));
        return false;
    }
    if (!isPlayableAddress(trimmed)) {
        const QUrl parsed(trimmed, QUrl::StrictMode);
        m_sourceError = Lang::tr(parsed.isValid() && !parsed.scheme().isEmpty() ? QStringLiteral("address_kind")
                                                                                : QStringLiteral("address_invalid"));
        return false;
    }
    if (m_state != IjkPlayerState::Idle && m_state != IjkPlayerState::Stopped && m_state != IjkPlayerState::Completed
        && m_state != IjkPlayerState::Error && m_state != IjkPlayerState::Initialized) {
        // A source is open: it is replaced, as reset() and a new source would.
        unload();
    }
    // Never a plain-http request: the same host, port and path over https.
    m_url = SecureAddress::upgrade(trimmed);
    m_autoPlay = autoPlay;
    m_errorText.clear();
    setState(IjkPlayerState::Initialized);
    if (autoPlay)
        prepareAsync();
    return true;
}

void IjkMediaPlayer::prepareAsync()
{
    if (isReleased() || m_url.isEmpty())
        return;
    if (m_state != IjkPlayerState::Initialized && m_state != IjkPlayerState::Stopped)
        return;
    startCore();
    m_startWhenPrepared = m_autoPlay || m_startOnPrepared;
    m_duration = 0;
    m_position = 0;
    m_seekTarget = -1;
    m_eof = false;
    m_fileLoaded = false;
    m_lastLogError.clear();
    m_pendingFailure.clear();
    m_playbackStartedAt = -1;
    m_firstFrameAt = -1;
    m_prepareStartedAt = m_clock.elapsed();
    ++m_loadGeneration;
    m_entryId = -1;
    m_awaitingLoad = true;
    m_loadUrl.clear();
    delete m_resolving.data();
    // Counted from here: the address's own settling and a server that never answers count too.
    if (m_readTimeoutMs > 0)
        m_flowTimer.start(m_readTimeoutMs);
    // The handle is made and the address settled side by side; the load goes out once both are.
    const quint64 generation = m_loadGeneration;
    m_resolving = MediaAddressResolver::resolve(m_url, this, [this, generation](const QUrl &final, const QString &refusal) {
        m_resolving = nullptr;
        if (isReleased() || generation != m_loadGeneration || !m_awaitingLoad)
            return;
        if (final.isEmpty()) {
            m_awaitingLoad = false;
            fail(refusal);
            return;
        }
        m_loadUrl = final.toString(QUrl::FullyEncoded);
        if (m_core)
            issueLoad();
    });
    setState(IjkPlayerState::AsyncPreparing);
}

void IjkMediaPlayer::issueLoad()
{
    const QByteArray address = std::exchange(m_loadUrl, QString()).toUtf8();
    // Paused until the player says otherwise: a prepared source waits for start() unless it
    // was asked to start by itself.
    setFlag("pause", !m_startWhenPrepared);
    mpv_node args[3];
    QByteArray cmd("loadfile");
    QByteArray url = address;
    QByteArray mode("replace");
    args[0].format = MPV_FORMAT_STRING;
    args[0].u.string = cmd.data();
    args[1].format = MPV_FORMAT_STRING;
    args[1].u.string = url.data();
    args[2].format = MPV_FORMAT_STRING;
    args[2].u.string = mode.data();
    mpv_node_list list{3, args, nullptr};
    mpv_node node;
    node.format = MPV_FORMAT_NODE_ARRAY;
    node.u.list = &list;
    lib().mpv_command_node_async(m_core->mpv, kReplyLoad + (m_loadGeneration << 8), &node);
}

bool IjkMediaPlayer::isPlayable() const
{
    return m_state == IjkPlayerState::Prepared || m_state == IjkPlayerState::Started
        || m_state == IjkPlayerState::Paused || m_state == IjkPlayerState::Completed;
}

void IjkMediaPlayer::start()
{
    if (isReleased() || (!m_core && m_state != IjkPlayerState::AsyncPreparing))
        return;
    switch (m_state) {
    case IjkPlayerState::AsyncPreparing:
        m_startWhenPrepared = true;
        setFlag("pause", false);
        break;
    case IjkPlayerState::Prepared:
    case IjkPlayerState::Paused:
        setFlag("pause", false);
        setState(IjkPlayerState::Started);
        break;
    case IjkPlayerState::Completed:
        command({QStringLiteral("seek"), QStringLiteral("0"), QStringLiteral("absolute+exact")});
        m_eof = false;
        m_position = 0;
        m_seekTarget = 0;
        setFlag("pause", false);
        setState(IjkPlayerState::Started);
        break;
    default:
        break;
    }
}

void IjkMediaPlayer::pause()
{
    if (isReleased() || (!m_core && m_state != IjkPlayerState::AsyncPreparing))
        return;
    if (m_state == IjkPlayerState::AsyncPreparing) {
        m_startWhenPrepared = false;
        setFlag("pause", true);
    } else if (m_state == IjkPlayerState::Started) {
        setFlag("pause", true);
        setState(IjkPlayerState::Paused);
    }
}

void IjkMediaPlayer::unload()
{
    m_flowTimer.stop();
    m_pendingFailure.clear();
    ++m_loadGeneration;
    m_awaitingLoad = false;
    m_loadUrl.clear();
    delete m_resolving.data();
    m_entryId = -1;
    m_fileLoaded = false;
    m_eof = false;
    m_seekTarget = -1;
    if (m_core) {
        command({QStringLiteral("stop")});
        m_core->forgetDisplaySize();
    }
    // The picture of the source that went away is not shown any longer.
    if (m_sink)
        m_sink->setVideoFrame(QVideoFrame());
}

void IjkMediaPlayer::stop()
{
    if (isReleased())
        return;
    if (m_state == IjkPlayerState::Idle || m_state == IjkPlayerState::Initialized || m_state == IjkPlayerState::Stopped)
        return;
    unload();
    setState(IjkPlayerState::Stopped);
}

void IjkMediaPlayer::reset()
{
    if (isReleased())
        return;
    if (m_state != IjkPlayerState::Idle && m_state != IjkPlayerState::Initialized)
        unload();
    m_url.clear();
    m_autoPlay = false;
    m_duration = 0;
    m_position = 0;
    m_errorText.clear();
    setState(IjkPlayerState::Idle);
}

void IjkMediaPlayer::seekTo(qint64 ms)
{
    if (isReleased() || !m_core || !isPlayable())
        return;
    ms = qMax<qint64>(0, ms);
    if (m_duration > 0)
        ms = qMin(ms, m_duration);
    m_seekTarget = ms;
    m_position = ms;
    // Landed when mpv restarts playback there, not at the next position tick.
    markSeeking(false);
    const QString flags = m_accurateSeek ? QStringLiteral("absolute+exact") : QStringLiteral("absolute+keyframes");
    command({QStringLiteral("seek"), QString::number(double(ms) / 1000.0, 'f', 3), flags});
    if (m_state == IjkPlayerState::Completed) {
        // Back inside the media: it waits there, paused, until started.
        m_eof = false;
        setState(IjkPlayerState::Paused);
    }
    reportPosition(m_position, m_duration);
}

void IjkMediaPlayer::setSpeed(double speed)
{
    if (isReleased() || !(speed > 0))
        return;
    speed = qBound(0.1, speed, 8.0);
    if (qFuzzyCompare(speed, m_speed))
        return;
    m_speed = speed;
    if (m_core) {
        double s = speed;
        lib().mpv_set_property_async(m_core->mpv, kReplyOther, "speed", MPV_FORMAT_DOUBLE, &s);
    }
    emit changed();
}

// --- PlayerEngine --------------------------------------------------------------------------

bool IjkMediaPlayer::open(const QString &url, const QStringList &options)
{
    if (isReleased())
        return false;
    beginSource();
    // The source being replaced goes first, so that the new options never reach it.
    reset();
    // "4:start-on-prepared=0": category, key and value.
    for (const QString &o : options) {
        const int colon = o.indexOf(QLatin1Char(':'));
        const int eq = o.indexOf(QLatin1Char('='), colon + 1);
        if (colon <= 0 || eq <= colon + 1)
            continue;
        bool ok = false;
        const int category = o.left(colon).toInt(&ok);
        if (!ok)
            continue;
        const QString key = o.mid(colon + 1, eq - colon - 1);
        const QString value = o.mid(eq + 1);
        bool isNumber = false;
        const qint64 n = value.toLongLong(&isNumber);
        setOption(category, key, isNumber ? QVariant(n) : QVariant(value));
    }
    if (!setDataSource(url, true)) {
        m_errorText = m_sourceError;
        setState(IjkPlayerState::Error);
        return false;
    }
    return true;
}

void IjkMediaPlayer::setVolume(double volume)
{
    if (isReleased())
        return;
    m_volume = qBound(0.0, volume, 1.0);
    if (m_core) {
        double v = m_volume * 100.0;
        lib().mpv_set_property_async(m_core->mpv, kReplyOther, "volume", MPV_FORMAT_DOUBLE, &v);
    }
}

QList<PlayerEngine::Track> IjkMediaPlayer::audioTracks() const { return m_audioTracks; }
QList<PlayerEngine::Track> IjkMediaPlayer::subtitleTracks() const { return m_subtitleTracks; }

void IjkMediaPlayer::setAudioTrack(int id)
{
    if (isReleased() || !m_core)
        return;
    command({QStringLiteral("set"), QStringLiteral("aid"), id < 0 ? QStringLiteral("no") : QString::number(id)});
}

void IjkMediaPlayer::setSubtitleTrack(int id)
{
    if (isReleased() || !m_core)
        return;
    command({QStringLiteral("set"), QStringLiteral("sid"), id < 0 ? QStringLiteral("no") : QString::number(id)});
}

void IjkMediaPlayer::setVideoSink(QVideoSink *sink)
{
    if (isReleased())
        return;
    m_sink = sink;
    if (m_core) {
        m_core->hasSink = sink != nullptr;
        if (sink)
            m_core->requestRedraw();
    }
}

// --- events from mpv -----------------------------------------------------------------------

void IjkMediaPlayer::onMpvWakeup()
{
    if (!m_core)
        return;
    m_core->wakeupQueued = false;
    // A handler may release the engine: hold the core for the rest of the loop.
    const std::shared_ptr<IjkMpvCore> core = m_core;
    while (!isReleased()) {
        mpv_event *event = lib().mpv_wait_event(core->mpv, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
    if (!m_pendingFailure.isEmpty() && !isReleased()) {
        QString text = std::exchange(m_pendingFailure, QString());
        if (!m_lastLogError.isEmpty())
            text += QStringLiteral(": ") + m_lastLogError;
        m_awaitingLoad = false;
        fail(text);
    }
}

void IjkMediaPlayer::onMpvFrame()
{
    if (!m_core)
        return;
    QVideoFrame frame;
    {
        std::lock_guard lock(m_core->bridgeMutex);
        frame = std::exchange(m_core->pendingFrame, QVideoFrame());
        m_core->frameQueued = false;
    }
    if (!frame.isValid() || isReleased() || !m_fileLoaded)
        return;
    if (m_firstFrameAt < 0)
        m_firstFrameAt = m_clock.elapsed();
    if (m_sink)
        m_sink->setVideoFrame(frame);
    emit frameRendered();
}

void IjkMediaPlayer::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *msg = static_cast<const mpv_event_log_message *>(event.data);
        if (!msg)
            break;
        if (msg->log_level <= MPV_LOG_LEVEL_ERROR && (m_awaitingLoad || !m_pendingFailure.isEmpty()))
            m_lastLogError = QString::fromUtf8(msg->text).trimmed();
        if (m_logLevel < LogSilent)
            qCWarning(lcIjk).noquote() << msg->prefix << QString::fromUtf8(msg->text).trimmed();
        // A playlist that names a segment or key by an address FFmpeg may not open (anything
        // but https) is broken: on a live stream mpv would read the playlist again and again
        // for ever and never end the source.
        if (msg->log_level <= MPV_LOG_LEVEL_ERROR && (m_awaitingLoad || m_fileLoaded)
            && msg->text && std::strstr(msg->text, "not on whitelist") && !isReleased()) {
            const QString line = QString::fromUtf8(msg->text).trimmed();
            m_awaitingLoad = false;
            unload();
            fail(tr("the stream names an address that is not https") + QStringLiteral(": ") + line);
        }
        break;
    }
    case MPV_EVENT_COMMAND_REPLY: {
        if ((event.reply_userdata & 0xff) != kReplyLoad || (event.reply_userdata >> 8) != m_loadGeneration)
            break;
        if (event.error < 0) {
            m_awaitingLoad = false;
            fail(QString::fromUtf8(lib().mpv_error_string(event.error)));
            break;
        }
        const auto *result = static_cast<const mpv_event_command *>(event.data);
        if (result && result->result.format == MPV_FORMAT_NODE_MAP) {
            const mpv_node_list *map = result->result.u.list;
            for (int i = 0; i < map->num; ++i) {
                if (qstrcmp(map->keys[i], "playlist_entry_id") == 0 && map->values[i].format == MPV_FORMAT_INT64)
                    m_entryId = map->values[i].u.int64;
            }
        }
        break;
    }
    case MPV_EVENT_START_FILE: {
        const auto *start = static_cast<const mpv_event_start_file *>(event.data);
        m_activeEntry = start ? start->playlist_entry_id : -1;
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        if (!m_awaitingLoad || (m_entryId >= 0 && m_activeEntry != m_entryId) || m_state != IjkPlayerState::AsyncPreparing)
            break;
        m_awaitingLoad = false;
        m_fileLoaded = true;
        reportOpened();
        reportTracksChanged();
        setState(IjkPlayerState::Prepared);
        if (m_startWhenPrepared && m_state == IjkPlayerState::Prepared) {
            setFlag("pause", false);
            setState(IjkPlayerState::Started);
        }
        if (isPlayable() && !isReleased())
            m_posTimer.start();
        // A live stream is one mpv cannot seek in (its length is no sign: FFmpeg guesses one
        // from the first segments).
        if (m_core)
            lib().mpv_get_property_async(m_core->mpv, kReplySeekable + (m_loadGeneration << 8), "seekable", MPV_FORMAT_FLAG);
        break;
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        if ((event.reply_userdata & 0xff) != kReplySeekable || (event.reply_userdata >> 8) != m_loadGeneration || !m_fileLoaded)
            break;
        const auto *prop = static_cast<const mpv_event_property *>(event.data);
        const bool live = event.error >= 0 && prop && prop->format == MPV_FORMAT_FLAG && prop->data
                          && !*static_cast<const int *>(prop->data);
        const QString backBytes = QString::fromLatin1(live ? kLiveBackBytes : kDefaultBackBytes);
        if (m_mpvOptions.value(QStringLiteral("demuxer-max-back-bytes"), QString::fromLatin1(kDefaultBackBytes)) != backBytes)
            mapBackBuffer(backBytes);
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        if (!m_fileLoaded)
            break;
        if (m_playbackStartedAt < 0) {
            m_playbackStartedAt = m_clock.elapsed();
            m_flowTimer.stop();
            emit playbackStarted();
        }
        if (m_seekTarget >= 0)
            reportSeekFinished(m_seekTarget);
        m_seekTarget = -1;
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        if (!end || end->playlist_entry_id != m_entryId || m_entryId < 0)
            break;
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
            // mpv hands its log lines out after the events queued with them: the failure is
            // told once the queue is drained, with the line that explains it.
            m_pendingFailure = QString::fromUtf8(lib().mpv_error_string(end->error));
        } else if (end->reason == MPV_END_FILE_REASON_EOF && m_state != IjkPlayerState::Completed) {
            // Files that cannot stay open at their end (nothing was decoded) end here.
            if (m_fileLoaded) {
                m_eof = true;
                setState(IjkPlayerState::Completed);
            } else {
                m_awaitingLoad = false;
                fail(m_lastLogError.isEmpty() ? tr("nothing could be played") : m_lastLogError);
            }
        }
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE:
        handleProperty(event.reply_userdata, static_cast<const mpv_event_property *>(event.data));
        break;
    default:
        break;
    }
}

void IjkMediaPlayer::handleProperty(quint64 id, const mpv_event_property *prop)
{
    if (!prop)
        return;
    const bool has = prop->format != MPV_FORMAT_NONE && prop->data;
    switch (id) {
    case ObsTimePos:
        if (has && m_fileLoaded && m_seekTarget < 0 && m_state != IjkPlayerState::Completed)
            m_position = qMax<qint64>(0, qint64(*static_cast<double *>(prop->data) * 1000.0));
        break;
    case ObsDuration:
        if (has && (m_fileLoaded || m_awaitingLoad))
            m_duration = qMax<qint64>(0, qint64(*static_cast<double *>(prop->data) * 1000.0));
        break;
    case ObsEof: {
        const bool eof = has && *static_cast<int *>(prop->data);
        if (eof && m_fileLoaded && (m_state == IjkPlayerState::Started || m_state == IjkPlayerState::Paused)) {
            m_eof = true;
            if (m_duration > 0)
                m_position = m_duration;
            setState(IjkPlayerState::Completed);
            emitProgress();
        }
        break;
    }
    case ObsWidth:
    case ObsHeight: {
        const qint64 v = has ? *static_cast<int64_t *>(prop->data) : 0;
        if (id == ObsWidth)
            m_decodedSize.setWidth(int(v));
        else
            m_decodedSize.setHeight(int(v));
        if (m_decodedSize.width() > 0 && m_decodedSize.height() > 0 && m_decodedSize != videoSize()) {
            reportVideoSize(m_decodedSize.width(), m_decodedSize.height());
            emit changed();
        }
        break;
    }
    case ObsBuffering:
        m_buffering = has && *static_cast<int *>(prop->data);
        // Once playing, the time-out counts from the moment the data ran out.
        if (m_fileLoaded && m_playbackStartedAt >= 0 && m_readTimeoutMs > 0) {
            if (!m_buffering)
                m_flowTimer.stop();
            else if (!m_flowTimer.isActive())
                m_flowTimer.start(m_readTimeoutMs);
        }
        reportBuffering(m_buffering);
        emit changed();
        break;
    default:
        break;
    }
}

void IjkMediaPlayer::setViewSize(const QSize &size)
{
    PlayerEngine::setViewSize(size);
    setViewSize(size.width(), size.height(), m_viewCovering);
}

void IjkMediaPlayer::setViewSize(int width, int height, bool covering)
{
    if (isReleased())
        return;
    const QSize size(qMax(0, width), qMax(0, height));
    if (size == m_viewSize && covering == m_viewCovering)
        return;
    m_viewSize = size;
    m_viewCovering = covering;
    updateFrameSize();
}

void IjkMediaPlayer::updateFrameSize()
{
    if (m_core)
        m_core->setView(m_viewSize, m_viewCovering);
}

void IjkMediaPlayer::onFlowDeadline()
{
    if (isReleased())
        return;
    // Paused by the player (or prepared to wait for start()), the source owes nothing yet.
    const bool owed = m_state == IjkPlayerState::AsyncPreparing || m_state == IjkPlayerState::Started
                      || (m_state == IjkPlayerState::Prepared && m_startWhenPrepared);
    if (!owed)
        return;
    const QString why = m_lastLogError;
    // mpv stops reading the playlist again.
    unload();
    m_awaitingLoad = false;
    QString text = tr("nothing came from the source for %1 s").arg(double(m_readTimeoutMs) / 1000.0);
    if (!why.isEmpty())
        text += QStringLiteral(": ") + why;
    fail(text);
}

void IjkMediaPlayer::fail(const QString &description)
{
    m_errorText = description;
    m_flowTimer.stop();
    m_posTimer.stop();
    m_fileLoaded = false;
    qCDebug(lcIjk) << "engine" << engineId() << "failed:" << description;
    setState(IjkPlayerState::Error);
}

void IjkMediaPlayer::tick()
{
    if (isReleased() || !isPlayable()) {
        m_posTimer.stop();
        return;
    }
    emitProgress();
}

void IjkMediaPlayer::emitProgress()
{
    if (isReleased())
        return;
    reportPosition(m_position, m_duration);
    emit positionUpdate(m_position, m_duration);
}

void IjkMediaPlayer::setState(IjkPlayerState state)
{
    if (isReleased() || state == m_state)
        return;
    m_state = state;
    if (isPlayable()) {
        if (!m_posTimer.isActive())
            m_posTimer.start();
    } else {
        m_posTimer.stop();
    }
    switch (state) {
    case IjkPlayerState::Started: reportPlayback(Playback::Playing); break;
    case IjkPlayerState::Paused: reportPlayback(Playback::Paused); break;
    case IjkPlayerState::Stopped: reportPlayback(Playback::Stopped); break;
    case IjkPlayerState::Completed: reportPlayback(Playback::Completed); break;
    case IjkPlayerState::Error: reportFailure(m_errorText); break;
    case IjkPlayerState::Idle: reportPlayback(Playback::Idle); break;
    default: break;
    }
    emit stateChanged(state);
    emit changed();
}

void IjkMediaPlayer::reportState(IjkPlayerState state) { setState(state); }

void IjkMediaPlayer::reportProgress(qint64 positionMs, qint64 durationMs)
{
    if (isReleased())
        return;
    m_position = positionMs;
    m_duration = durationMs;
    emitProgress();
}
