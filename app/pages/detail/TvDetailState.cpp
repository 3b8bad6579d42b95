/*
 * Television detail page state: play requests are routed by the stored player choice "bofag" and
 * the preview's measured shape, and the title's first episode plays as a preview on an
 * IjkMediaPlayer. Each preview set-up takes a fresh number in m_previewSetup. Every delayed step
 * (the set-up wait, the show delay, the portrait check) carries that number and does nothing once
 * a newer set-up or a release has raised it, or once the page is closed or disposed.
 * releasePreviewEngine is the one path that tears the engine down, and every other preview step
 * ends in it.
 */
#include "pages/detail/TvDetailState.h"

#include "Utils/Local.h"
#include "Utils/Routes.h"
#include "platform/Navigator.h"

TvDetailState::TvDetailState(const QVariantMap &arguments, QObject *parent) : DetailState(arguments, parent) {}

TvDetailState::~TvDetailState()
{
    // The base's own stop step can no longer reach this class's release.
    releasePreviewEngine(true);
}

// Worked through: 720x1280 gives "/shortplayer" whatever bofag says; 1920x1080 with no bofag has a
// ratio of about 1.78, above 1.34, so "/ruvikplayer"; 1440x1080 (about 1.333) gives "/videoplay";
// no shape and no bofag falls to "/ruvikplayer".
QString TvDetailState::routeFor(const std::optional<QString> &bofag, double width, double height) {
    if (height > width && width > 0)
        return QStringLiteral("/shortplayer");
    // An unset choice (nullopt) compares unequal to both texts, so it falls through to the shape
    // tests.
    if (bofag == QLatin1String("1"))
        return QStringLiteral("/ruvikplayer");
    if (bofag == QLatin1String("2"))
        return QStringLiteral("/videoplay");
    if (width > 0 && height > 0)
        return width / height > 1.34 ? QStringLiteral("/ruvikplayer") : QStringLiteral("/videoplay");
    return QStringLiteral("/ruvikplayer");
}

QString TvDetailState::playerRoute() const {
    // videoWidth and videoHeight stay 0 until the preview measures the video, so before that only
    // the stored choice or the default decides.
    return routeFor(Utils::local(QStringLiteral("bofag")), videoWidth(), videoHeight());
}

QVariantMap TvDetailState::playerArguments(const QString &route, bool fromTile, qint64 previewPos) const {
    // The main play action passes the preview's position on, so the player can start where the
    // preview was; a tile on the short-drama player starts at 0, and the other players get no
    // position at all.
    if (!fromTile)
        return PlayArgs::make(detail(), previewPos);
    if (route == QLatin1String("/shortplayer"))
        return PlayArgs::make(detail(), 0);
    return PlayArgs::make(detail());
}

// ---- the preview ---------------------------------------------------------------------------

QList<IjkOption> TvDetailState::previewOptions()
{
    constexpr int player = IjkMediaPlayer::PlayerCategory;
    constexpr int format = IjkMediaPlayer::FormatCategory;
    constexpr int codec = IjkMediaPlayer::CodecCategory;
    return {
        {player, QStringLiteral("mediacodec"), 1},
        {player, QStringLiteral("mediacodec-hevc"), 1},
        {player, QStringLiteral("mediacodec-handle-resolution-change"), 1},
        {player, QStringLiteral("overlay-format"), 842225234},   // RV32
        {player, QStringLiteral("framedrop"), 5},
        {player, QStringLiteral("packet-buffering"), 1},
        {player, QStringLiteral("start-on-prepared"), 1},
        {player, QStringLiteral("enable-accurate-seek"), 0},
        {player, QStringLiteral("max-buffer-size"), 5242880},
        {player, QStringLiteral("min-frames"), 3},
        {player, QStringLiteral("infbuf"), 0},
        {format, QStringLiteral("probesize"), 131072},
        {format, QStringLiteral("flush_packets"), 1},
        {codec, QStringLiteral("skip_loop_filter"), 48},
    };
}

// Delayed steps and reinitPreview run only while the page is open and not yet disposed.
bool TvDetailState::mounted() const { return isOpen() && !isDisposed(); }

void TvDetailState::initPreviewPlayer(const QVariantMap &detail)
{
    if (isDisposed())
        return;
    // An earlier engine and its pending steps are dropped before the new number is taken, so only
    // this set-up's callbacks pass the number test.
    releasePreviewEngine(false);
    const quint64 setup = ++m_previewSetup;
    // The counter gives each new engine its own number; the page is the engine's parent.
    auto *player = new IjkMediaPlayer(++m_engineCounter, this);
    m_previewPlayer = player;
    emit previewPlayerChanged();
    player->setLogLevel(IjkMediaPlayer::LogSilent);
    player->applyOptions(previewOptions());
    // The picture surface is the poster box's IjkVideoView, which takes the engine from
    // previewPlayer.
    m_previewListener = connect(player, &IjkMediaPlayer::changed, this, [this, setup] { onPreviewChanged(setup); });
    // The first episode, from its start; a record without one, or without a text address,
    // has no preview and keeps its poster.
    const QVariant list = detail.value(QStringLiteral("qisim"));
    // The typeId tests keep a non-list "qisim" or a non-map first entry from being converted;
    // either gives an invalid QVariant, which fails the string test below.
    const QVariant first = list.typeId() == QMetaType::QVariantList ? list.toList().value(0) : QVariant();
    const QVariant url = first.typeId() == QMetaType::QVariantMap ? first.toMap().value(QStringLiteral("url")) : QVariant();
    if (url.typeId() != QMetaType::QString)
        return;
    // A refused source leaves the engine in place but schedules no set-up wait, so previewReady
    // stays false.
    if (!player->setDataSource(url.toString(), false))
        return;
    // Only an engine that reached Initialized after its source was set is prepared.
    if (player->state() == IjkPlayerState::Initialized)
        player->prepareAsync();
    // After kSetupWaitMs the preview is marked ready even if no Started state was seen, so placing
    // the picture does not depend on the change signal.
    singleShot(kSetupWaitMs, [this, setup] { afterSetupWait(setup); });
}

void TvDetailState::afterSetupWait(quint64 setup)
{
    if (setup != m_previewSetup || !mounted())
        return;
    // The shape is read here only when nothing has measured it yet; portraitCheck may already have
    // set it.
    if (videoWidth() == 0.0 && m_previewPlayer) {
        const QSize size = m_previewPlayer->videoSize();
        if (size.width() > 0 && size.height() > 0)
            setVideoShape(size.width(), size.height());
    }
    setPreviewFlags(true, previewShown());
}

void TvDetailState::onPreviewChanged(quint64 setup)
{
    if (setup != m_previewSetup || !mounted())
        return;
    // Only a Started engine whose preview is not yet shown schedules the fade (kShowDelayMs) and
    // the portrait check (kPortraitCheckMs); the shorter check runs first, so the shape is known
    // before the poster fades.
    if (!m_previewPlayer || m_previewPlayer->state() != IjkPlayerState::Started || previewShown())
        return;
    singleShot(kShowDelayMs, [this, setup] {
        if (setup == m_previewSetup && mounted())
            setPreviewFlags(previewReady(), true);
    });
    singleShot(kPortraitCheckMs, [this, setup] { portraitCheck(setup); });
}

void TvDetailState::portraitCheck(quint64 setup)
{
    if (setup != m_previewSetup || !mounted() || !m_previewPlayer)
        return;
    const QSize size = m_previewPlayer->videoSize();
    if (size.width() <= 0 || size.height() <= 0)
        return;
    setVideoShape(size.width(), size.height());
    // A landscape or square video stops here with its shape stored for routeFor: 1280x720 stays on
    // the page, 720x1280 goes on.
    if (size.height() <= size.width())
        return;
    // A portrait title belongs to the short-drama player, which takes the detail page's place.
    // Only while the page is the one shown: a page opened over it is not replaced.
    Navigator *nav = navigator();
    if (!nav || !isOnTop())
        return;
    // The preview stops before the replace so it does not keep playing behind the short-drama
    // player; the route test avoids replacing a "/shortplayer" that is already current.
    releasePreviewEngine(false);
    if (nav->currentRouteName() != QLatin1String("/shortplayer"))
        nav->replace(QStringLiteral("/shortplayer"), {{QStringLiteral("detail"), detail()}});
}

// Drops the engine and clears both flags, so the poster shows again.
void TvDetailState::reinitPreview()
{
    if (!mounted())
        return;
    releasePreviewEngine(false);
    setPreviewFlags(false, false);
}

void TvDetailState::releasePreview()
{
    // The page's stop step resets the engine between stop and release; the play requests,
    // the reloads and the portrait switch do not.
    releasePreviewEngine(isDisposed());
}

void TvDetailState::releasePreviewEngine(bool reset)
{
    ++m_previewSetup;   // whatever a set-up still has pending is for an engine that is gone
    // disconnect runs only while the engine still exists; the handle is cleared either way.
    if (m_previewListener && m_previewPlayer)
        disconnect(m_previewListener);
    m_previewListener = {};
    IjkMediaPlayer *player = m_previewPlayer.data();
    if (!player)
        return;
    // The pointer is cleared before the engine is stopped, so previewPlayer already reads null
    // when previewPlayerChanged fires, and a nested call finds no engine.
    m_previewPlayer = nullptr;
    player->stop();
    if (reset)
        player->reset();
    player->release();
    // Deletion waits for the event loop, so a caller still inside the engine's code is not left
    // with a deleted object.
    player->deleteLater();
    emit previewPlayerChanged();
}

qint64 TvDetailState::previewPosition() const
{
    // Milliseconds to whole seconds, truncated: 65400 gives 65.
    return m_previewPlayer ? m_previewPlayer->currentPosition() / 1000 : 0;
}
