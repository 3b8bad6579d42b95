/*
 * Drives a player control panel from one PlayerEngine: an IjkMediaPlayer is read through its own
 * state, position and duration calls, any other engine through the shared playback interface.
 * Engine notifications turn into a 0..1 progress, formatted times and the playing/playable flags;
 * the title, details, hint and button row are derived from a detail map. The view's key and tap
 * handlers move focus among the FocusHandle objects in m_handles, seek, toggle playback or run
 * action callbacks, and report notifyInteraction. Becoming shown while playable runs visibleBuilt,
 * becoming hidden runs hiddenBuilt. After dispose, which the destructor also calls, most handlers
 * return at once.
 */
#include "components/RuvikPanel2State.h"

#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Translator.h"
#include "platform/FocusHandle.h"
#include "platform/Navigator.h"
#include "playback/engines/IjkMediaPlayer.h"

#include <QVideoSink>
#include "playback/engines/PlayerEngine.h"

#include <QJSValue>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Suffixes that computeHint appends to the title; the second goes before the episode number.
const QString kTryOtherPlayer = QStringLiteral(" - قويغۇچنا ئالماشتۇرۇپ بېقىڭ");
const QString kIfItDoesNotPlay = QStringLiteral(" قويۇلمىسا ");

// Halves away from zero, as std::llround does.
qint64 roundSeconds(double x) { return std::llround(x); }

// The television engine answers in its own states (Prepared counts as playable); any other
// engine (the fake one of the tests) in the shared playback states.
const IjkMediaPlayer *asIjk(const PlayerEngine *engine) { return qobject_cast<const IjkMediaPlayer *>(engine); }

// Both answers are milliseconds; callers divide by 1000 for whole seconds.
qint64 durationMs(const PlayerEngine *engine) {
    if (const IjkMediaPlayer *ijk = asIjk(engine))
        return ijk->duration();
    return engine->length();
}

qint64 positionMs(const PlayerEngine *engine) {
    if (const IjkMediaPlayer *ijk = asIjk(engine))
        return ijk->currentPosition();
    return engine->position();
}

// A released engine never counts as started, whatever its last state.
bool isStarted(const PlayerEngine *engine) {
    if (engine->isReleased())
        return false;
    if (const IjkMediaPlayer *ijk = asIjk(engine))
        return ijk->state() == IjkPlayerState::Started;
    return engine->playback() == PlayerEngine::Playback::Playing;
}

}  // namespace

RuvikPanel2State::RuvikPanel2State(QObject *parent) : QObject(parent) {
    // Index 0 gets focus from backDown and buttonUp, index 1 is the play/pause button's handle,
    // and the buttons() entries name the others through their "handle" field.
    for (int i = 0; i < kHandleCount; ++i)
        m_handles.append(new FocusHandle(this));
    // Texts are re-read on a locale change; without a translator uyghurLocale treats the locale as
    // "ug".
    if (Translator *translator = Translator::instance())
        connect(translator, &Translator::localeChanged, this, &RuvikPanel2State::textsChanged);
}

RuvikPanel2State::~RuvikPanel2State() { dispose(); }

void RuvikPanel2State::dispose() {
    // Runs once, so the destructor after an explicit dispose does nothing; the stored callbacks
    // and the script guard are released here.
    if (m_disposed)
        return;
    m_disposed = true;
    for (const auto &c : std::as_const(m_playerConnections))
        disconnect(c);
    m_playerConnections.clear();
    for (FocusHandle *handle : std::as_const(m_handles)) {
        handle->detach();
        handle->dispose();
    }
    m_interactionCallback = {};
    m_startGuardCallback = {};
    m_startGuard = QJSValue();
    m_actionCallbacks.clear();
}

// ---- inputs ----

void RuvikPanel2State::setPlayer(PlayerEngine *player) {
    if (m_disposed || m_player == player)
        return;
    for (const auto &c : std::as_const(m_playerConnections))
        disconnect(c);
    m_playerConnections.clear();
    m_player = player;
    // Engine signals are picked to match how its state is read: Ijk signals for the Ijk engine,
    // the shared ones otherwise.
    if (auto *ijk = qobject_cast<IjkMediaPlayer *>(player)) {
        m_playerConnections << connect(ijk, &IjkMediaPlayer::positionUpdate, this, &RuvikPanel2State::onPositionUpdate)
                            << connect(ijk, &IjkMediaPlayer::changed, this, &RuvikPanel2State::onPlayerStateChanged);
    } else if (player) {
        m_playerConnections << connect(player, &PlayerEngine::positionChanged, this, &RuvikPanel2State::onPositionUpdate)
                            << connect(player, &PlayerEngine::playbackChanged, this, &RuvikPanel2State::onPlayerStateChanged);
    }
    emit playerChanged();
    // Re-evaluates playing and playable for the new engine at once, which may also switch the
    // face.
    onPlayerStateChanged();
    emit progressChanged();
    emit barChanged();
}

void RuvikPanel2State::setPanelVisible(bool on) {
    if (m_panelVisible == on)
        return;
    m_panelVisible = on;
    emit panelVisibleChanged();
    updateFace();
}

void RuvikPanel2State::updateFace() {
    // Not playable gives None whatever the visibility; playable and visible gives Shown; playable
    // and hidden gives Hidden. Only a change runs a build hook, so a repeated show does not
    // request focus again.
    const Face face = !m_playable ? Face::None : m_panelVisible ? Face::Shown : Face::Hidden;
    if (face == m_face)
        return;
    m_face = face;
    if (face == Face::Shown)
        visibleBuilt();
    else if (face == Face::Hidden)
        hiddenBuilt();
}

void RuvikPanel2State::setSeekPreviewVisible(bool on) {
    if (m_seekPreviewVisible == on)
        return;
    m_seekPreviewVisible = on;
    emit seekPreviewVisibleChanged();
}

void RuvikPanel2State::setPendingSeekOffset(int seconds) {
    if (m_pendingSeekOffset == seconds)
        return;
    m_pendingSeekOffset = seconds;
    emit pendingSeekOffsetChanged();
}

// A negative fraction means no preview (previewTimeText and the bar test for >= 0). The direction
// is taken from the pending offset: 10 is forward, 0 or less backward.
void RuvikPanel2State::setSeekPreview(double fraction) {
    if (m_seekPreview == fraction)
        return;
    m_seekPreview = fraction;
    // The centre box reads the offset only when it is rebuilt for a new target.
    m_previewForward = m_pendingSeekOffset >= 1;
    emit seekPreviewChanged();
    emit barChanged();
}

void RuvikPanel2State::setFallbackTitle(const QString &title) {
    if (m_fallbackTitle == title)
        return;
    m_fallbackTitle = title;
    emit inputsChanged();
    emit textsChanged();
}

void RuvikPanel2State::setDetail(const QVariant &detail) {
    QVariant value = detail;
    // A script object from QML arrives wrapped in a QJSValue and is unwrapped to compare as a map;
    // anything that is not a map, null or a list for instance, counts as no detail.
    if (value.canConvert<QJSValue>() && value.typeId() == qMetaTypeId<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    const bool has = value.typeId() == QMetaType::QVariantMap;
    const QVariantMap map = has ? value.toMap() : QVariantMap();
    if (has == m_hasDetail && map == m_detail)
        return;
    m_hasDetail = has;
    m_detail = map;
    emit inputsChanged();
    emit textsChanged();
}

void RuvikPanel2State::setActions(const QVariantList &actions) {
    // Emits even when the list is unchanged.
    m_actions = actions;
    emit inputsChanged();
}

void RuvikPanel2State::setActionCallbacks(const QList<std::function<void()>> &actions) {
    m_actionCallbacks = actions;
    emit inputsChanged();
}

// ---- what is shown ----

bool RuvikPanel2State::isPlayable() const {
    if (!m_player || m_player->isReleased())
        return false;
    if (const IjkMediaPlayer *ijk = asIjk(m_player))
        return ijk->isPlayable();
    // Playing, Paused and Completed count as playable; every other playback state does not.
    switch (m_player->playback()) {
    case PlayerEngine::Playback::Playing:
    case PlayerEngine::Playback::Paused:
    case PlayerEngine::Playback::Completed:
        return true;
    default:
        return false;
    }
}

qint64 RuvikPanel2State::durationSeconds() const {
    // Whole seconds, truncated: 90500 ms is 90; a negative length gives 0.
    return m_player ? std::max<qint64>(0, durationMs(m_player) / 1000) : 0;
}

QString RuvikPanel2State::formatTime(qint64 seconds) {
    seconds = std::max<qint64>(0, seconds);
    // Hours are not padded: 3725 s reads "1:02:05", 59 s "0:00:59".
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString RuvikPanel2State::positionText() const {
    // Half a second rounds away from zero: progress 0.5 of 91 s is 45.5, shown as "0:00:46".
    return formatTime(roundSeconds(m_progress * double(durationSeconds())));
}

QString RuvikPanel2State::totalText() const { return formatTime(durationSeconds()); }

bool RuvikPanel2State::severalEpisodes() const {
    if (!m_hasDetail)
        return false;
    const QVariant qisim = m_detail.value(QStringLiteral("qisim"));
    // Only a "qisim" list of two or more entries counts as several episodes.
    return qisim.typeId() == QMetaType::QVariantList && qisim.toList().size() > 1;
}

bool RuvikPanel2State::uyghurLocale() const {
    const Translator *translator = Translator::instance();
    return !translator || translator->languageCode() == QLatin1String("ug");
}

QString RuvikPanel2State::pick(const QVariantMap &ref, bool uyghur) const {
    const QVariant value = ref.value(uyghur ? QStringLiteral("title") : QStringLiteral("title_zh"));
    // A missing key gives an empty string.
    return value.isNull() ? QString() : Utils::toText(value);
}

QString RuvikPanel2State::title() const {
    if (!m_hasDetail)
        return m_fallbackTitle;
    // Once a detail map is set, its title is used even if empty; the fallback applies only without
    // one.
    return pick(m_detail, uyghurLocale());
}

QString RuvikPanel2State::scoreText() const {
    if (!m_hasDetail)
        return {};
    const QVariant score = m_detail.value(QStringLiteral("score"));
    return score.isNull() ? QString() : Utils::toText(score);
}

QString RuvikPanel2State::detailInfo() const {
    if (!m_hasDetail)
        return {};
    const bool uyghur = uyghurLocale();
    QStringList parts;
    // Keys that are missing or not maps are skipped; a map without the title key still adds an
    // empty part.
    for (const char *key : {"cate", "rayun", "yil"}) {
        const QVariant ref = m_detail.value(QLatin1String(key));
        if (ref.typeId() != QMetaType::QVariantMap)
            continue;
        parts << pick(ref.toMap(), uyghur);
    }
    return parts.join(QStringLiteral(" . "));
}

QString RuvikPanel2State::computeHint() const {
    if (!m_hasDetail)
        return {};
    const QString t = pick(m_detail, uyghurLocale());
    const QVariant qisim = m_detail.value(QStringLiteral("qisim"));
    const qsizetype n = qisim.typeId() == QMetaType::QVariantList ? qisim.toList().size() : 0;
    // Zero or one episode gives the short hint; otherwise the controller's episode index is added
    // 1-based, and without a controller it reads as 1.
    if (n < 2)
        return t + kTryOtherPlayer;
    const Controller *controller = Utils::Commoncontroller();
    const int index = controller ? controller->qisimIndex() : 0;
    return t + kIfItDoesNotPlay + QString::number(index + 1) + kTryOtherPlayer;
}

QString RuvikPanel2State::backLabel() const {
    // Any stored "lang" other than "zh", including none, gives the Uyghur label.
    return Utils::local(QStringLiteral("lang")).value_or(QString()) == QLatin1String("zh")
               ? QStringLiteral("返回")
               : QStringLiteral("قايتىش");
}

QVariantList RuvikPanel2State::buttons() const {
    // "handle" is the m_handles index that focuses the button, "action" the index given to
    // callAction; -1 marks play/pause, which buttonSelected handles itself.
    auto entry = [](const char *kind, const QString &label, int handle, int action, bool border) {
        return QVariantMap{{QStringLiteral("kind"), QLatin1String(kind)},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("handle"), handle},
                           {QStringLiteral("action"), action},
                           {QStringLiteral("hasBorder"), border}};
    };
    QVariantList row;
    // The play/pause label follows isPlaying in the view; the entry carries the paused one.
    row << entry("playPause", QStringLiteral("قويۇش"), 1, -1, true);
    // With several episodes the row has six entries and the action indexes shift (quality 3,
    // episodes 1, player 2, ratio 4); otherwise five entries with quality 2, player 1, ratio 3.
    // Speed is action 0 in both.
    if (severalEpisodes()) {
        row << entry("quality", QStringLiteral("فىلىم سۈزۈكلۈكى"), 2, 3, false)
            << entry("speed", QStringLiteral("فىلىم تىزلىكى"), 3, 0, false)
            << entry("episodes", QStringLiteral("قىسىملىرى"), 4, 1, false)
            << entry("player", QStringLiteral("قويغۇچ تاللاش"), 5, 2, false)
            << entry("ratio", QStringLiteral("ئېكران نىسپىتى"), 6, 4, true);
    } else {
        row << entry("quality", QStringLiteral("فىلىم سۈزۈكلۈكى"), 2, 2, false)
            << entry("speed", QStringLiteral("فىلىم تىزلىكى"), 3, 0, false)
            << entry("player", QStringLiteral("قويغۇچ تاللاش"), 4, 1, false)
            << entry("ratio", QStringLiteral("ئېكران نىسپىتى"), 5, 3, true);
    }
    return row;
}

QString RuvikPanel2State::previewTimeText() const {
    if (m_seekPreview < 0)
        return {};
    return formatTime(roundSeconds(m_seekPreview * double(durationSeconds())));
}

double RuvikPanel2State::barFraction() const {
    // The preview, while set, overrides playback progress; both are clamped to 0..1.
    const double v = m_seekPreview >= 0 ? m_seekPreview : m_progress;
    return std::clamp(v, 0.0, 1.0);
}

QString RuvikPanel2State::barTimeText() const {
    const double v = m_seekPreview >= 0 ? m_seekPreview : m_progress;
    return formatTime(roundSeconds(v * double(durationSeconds())));
}

FocusHandle *RuvikPanel2State::handle(int index) const {
    // Null outside the handle list.
    return index >= 0 && index < m_handles.size() ? m_handles.at(index) : nullptr;
}

// ---- engine notifications ----

void RuvikPanel2State::onPositionUpdate() {
    if (m_disposed || !m_player)
        return;
    const qint64 d = durationSeconds();
    // A new total is announced as soon as the engine reports it, even before a usable position.
    if (d != m_shownDuration) {
        // The total time is shown as soon as the engine knows it.
        m_shownDuration = d;
        emit progressChanged();
        emit barChanged();
    }
    // Unknown duration leaves the progress where it was.
    if (d <= 0)
        return;
    const qint64 p = std::max<qint64>(0, positionMs(m_player) / 1000);
    // Position 30500 ms is 30 s; with 120 s total the progress is 0.25.
    setProgress(std::clamp(double(p) / double(d), 0.0, 1.0));
}

void RuvikPanel2State::onPlayerStateChanged() {
    if (m_disposed)
        return;
    const bool playing = m_player && isStarted(m_player);
    if (playing != m_isPlaying) {
        m_isPlaying = playing;
        emit isPlayingChanged();
    }
    const bool playable = isPlayable();
    if (playable != m_playable) {
        m_playable = playable;
        emit playableChanged();
        // A change in playability can show or hide the panel face.
        updateFace();
    }
}

// ---- building ----

void RuvikPanel2State::visibleBuilt() {
    if (m_disposed)
        return;
    const QString hint = computeHint();
    if (hint != m_hintText) {
        m_hintText = hint;
        emit hintTextChanged();
    }
    // Focus is requested once per showing; hiddenBuilt clears the flag for the next.
    if (m_focusRequested)
        return;
    m_focusRequested = true;
    m_keyedSinceShown = false;
    // Now, so that the place left at the last showing does not come back for a frame, and
    // again after the frame that shows the buttons; a key pressed in between keeps its place.
    m_handles.at(1)->requestFocus();
    // Runs on a later pass of the event loop, and only if the panel is still visible and no key
    // was reported since the showing began.
    QTimer::singleShot(0, this, [this] {
        if (!m_disposed && m_panelVisible && !m_keyedSinceShown)
            m_handles.at(1)->requestFocus();
    });
}

void RuvikPanel2State::hiddenBuilt() {
    m_focusRequested = false;
    // Keeps the direction of the pending seek at the moment the panel hides.
    m_previewForward = m_pendingSeekOffset >= 1;
}

// ---- keys and taps ----

void RuvikPanel2State::notifyInteraction() {
    if (m_disposed)
        return;
    m_keyedSinceShown = true;
    // The stored callback runs before the interaction signal.
    if (m_interactionCallback)
        m_interactionCallback();
    emit interaction();
}

void RuvikPanel2State::callAction(int index) {
    if (m_disposed || index < 0)
        return;
    // Native callbacks take the low indexes; an index past them is looked up in m_actions as a
    // script function. actionTriggered is emitted even when nothing was called.
    if (index < m_actionCallbacks.size()) {
        if (m_actionCallbacks.at(index))
            m_actionCallbacks.at(index)();
    } else if (index < m_actions.size()) {
        QJSValue fn = m_actions.at(index).value<QJSValue>();
        if (fn.isCallable())
            fn.call();
    }
    emit actionTriggered(index);
}

void RuvikPanel2State::setStartGuard(const QJSValue &guard) {
    m_startGuard = guard;
    emit inputsChanged();
}

void RuvikPanel2State::togglePlay() {
    if (m_disposed || !m_player)
        return;
    // Pausing never consults the start guards.
    if (m_isPlaying) {
        m_player->pause();
        return;
    }
    // Either guard can refuse: the native one by returning false, the script one by returning a
    // falsy value; a script error does not refuse.
    if (m_startGuardCallback && !m_startGuardCallback())
        return;
    if (m_startGuard.isCallable()) {
        const QJSValue answer = m_startGuard.call();
        if (!answer.isError() && !answer.toBool())
            return;
    }
    // Re-checked because the guard calls run other code that may have disposed the panel or
    // changed the player.
    if (!m_disposed && m_player)
        m_player->play();
}

void RuvikPanel2State::setProgress(double value) {
    if (m_progress == value)
        return;
    m_progress = value;
    emit progressChanged();
    emit barChanged();
}

void RuvikPanel2State::seekToProgress() {
    // Seeks to whole seconds in ms: progress 0.25 of 121 s is 30.25, rounded to 30, so 30000.
    if (m_player)
        m_player->seek(roundSeconds(m_progress * double(durationSeconds())) * 1000);
}

void RuvikPanel2State::backSelected() {
    if (m_disposed)
        return;
    // The signal goes out before the navigator steps back.
    emit backRequested();
    if (Navigator *navigator = Navigator::instance())
        navigator->back();
}

void RuvikPanel2State::backDown() {
    if (m_disposed)
        return;
    m_handles.at(0)->requestFocus();
    notifyInteraction();
}

void RuvikPanel2State::discTapped() { togglePlay(); }

void RuvikPanel2State::sliderMoved(double value) {
    // Ignored while the duration is unknown, so the bar cannot move without a time to seek to.
    if (m_disposed || durationSeconds() <= 0)
        return;
    setProgress(value);
    seekToProgress();
}

void RuvikPanel2State::stepSlider(int seconds) {
    if (m_disposed)
        return;
    const qint64 d = durationSeconds();
    if (d > 0) {
        // The step becomes a fraction of the total: 10 s of 200 s adds 0.05. The interaction is
        // reported even when the duration is unknown.
        setProgress(std::clamp(m_progress + double(seconds) / double(d), 0.0, 1.0));
        seekToProgress();
    }
    notifyInteraction();
}

void RuvikPanel2State::sliderLeft() { stepSlider(-kSliderStepSeconds); }
void RuvikPanel2State::sliderRight() { stepSlider(kSliderStepSeconds); }

void RuvikPanel2State::sliderUp() {
    if (m_disposed)
        return;
    m_handles.at(7)->requestFocus();
    notifyInteraction();
}

void RuvikPanel2State::sliderDown() {
    if (m_disposed)
        return;
    // Deferred to a later pass of the event loop, unlike sliderUp.
    QTimer::singleShot(0, this, [this] {
        if (!m_disposed)
            m_handles.at(1)->requestFocus();
    });
    notifyInteraction();
}

void RuvikPanel2State::buttonSelected(int place) {
    if (m_disposed || place < 0 || place >= buttonCount())
        return;
    // Place 0 is play/pause and counts as an interaction; other places only run their action,
    // without notifyInteraction.
    if (place == 0) {
        togglePlay();
        notifyInteraction();
        return;
    }
    // The place indexes the buttons() row, so the action index depends on whether the detail has
    // several episodes.
    callAction(buttons().at(place).toMap().value(QStringLiteral("action")).toInt());
}

void RuvikPanel2State::buttonLeft(int place) {
    if (m_disposed || place < 0 || place >= buttonCount())
        return;
    // Left moves to the following place and stops at the last; right moves to the preceding one
    // and stops at place 0.
    if (place + 1 < buttonCount())
        m_handles.at(handleOfPlace(place + 1))->requestFocus();
    notifyInteraction();
}

void RuvikPanel2State::buttonRight(int place) {
    if (m_disposed || place < 0 || place >= buttonCount())
        return;
    if (place > 0)
        m_handles.at(handleOfPlace(place - 1))->requestFocus();
    notifyInteraction();
}

void RuvikPanel2State::buttonUp(int place) {
    if (m_disposed || place < 0 || place >= buttonCount())
        return;
    // Up from any button returns focus to handle 0.
    m_handles.at(0)->requestFocus();
    notifyInteraction();
}
