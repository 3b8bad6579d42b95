/*
 * Drives the splash page. The constructor starts the poster request, the delayed logo flag, the
 * one-second countdown and a wait for the window's first frame, and each result is exposed as a
 * property with its own change signal. Every delayed step first checks isShown(), so nothing
 * changes once the page is closed or leaving. When the countdown runs out, handOver() asks the
 * navigator for the next route's page. The fan helpers are static functions that the view calls
 * for each poster.
 */
#include "pages/splash/SplashState.h"

#include "Utils/Local.h"
#include "Utils/Request.h"
#include "Utils/Records.h"
#include "platform/TimeService.h"

#include <QDebug>
#include <QJSValue>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtMath>
#include <algorithm>
#include <cstdlib>

namespace {

// A text field of a record, or nothing when it is absent, null or empty. Records handed back
// from QML arrive as script values.
QString textField(const QVariant &entry, const QString &key) {
    // A QJSValue is unwrapped first, so that maps coming from QML and maps coming from C++ both
    // pass the map check below.
    const QVariant record = entry.metaType() == QMetaType::fromType<QJSValue>() ? entry.value<QJSValue>().toVariant() : entry;
    if (record.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariant value = record.toMap().value(key);
    return value.isNull() ? QString() : Utils::toText(value);
}

}  // namespace

SplashState::SplashState(Navigator *navigator, QObject *parent)
    : PageState(parent), m_navigator(navigator), m_countdownTimer(makeTimer()) {
    // isShown() also reads isOpen(), so each status change is passed on as shownChanged.
    connect(this, &PageState::statusChanged, this, &SplashState::shownChanged);
    loadNewMovies();
    singleShot(kLogoDelayMs, [this] {
        if (!isShown())
            return;
        m_logoStarted = true;
        emit logoStartedChanged();
    });
    connect(m_countdownTimer, &ServiceTimer::timeout, this, &SplashState::tick);
    m_countdownTimer->start(kTickMs);
    // Deferred by one event-loop turn because the page item is placed after this object is made;
    // if no window exists then, no frame will come, so the flag turns true at once.
    QTimer::singleShot(0, this, [this] {
        const QQuickItem *item = PageState::page();
        QQuickWindow *window = item ? item->window() : nullptr;
        if (!window) {
            m_afterFirstFrame = true;
            emit afterFirstFrameChanged();
            return;
        }
        // Queued: behind what the frame's other receivers posted, the window's reveal among them.
        connect(window, &QQuickWindow::frameSwapped, this, [this] {
            m_afterFirstFrame = true;
            emit afterFirstFrameChanged();
        }, Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    });
}

SplashState::~SplashState() = default;

PageSpec SplashState::page(Navigator *navigator) {
    QPointer<Navigator> guarded(navigator);
    return PageSpec{QUrl(QStringLiteral("qrc:/Sarvek/pages/splash/SplashPage.qml")),
                    [guarded](const QVariantMap &) -> QObject * { return new SplashState(guarded); }};
}

QString SplashState::nextRoute() {
    return Utils::local(QStringLiteral("lang")) ? QStringLiteral("/home") : QStringLiteral("/langguage");
}

QVariantList SplashState::selectPosters(const QVariant &reply) {
    const QVariant data = Utils::replyData(reply);
    if (data.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap home = data.toMap();
    for (const char *key : {"jin_yigi", "tawsiya", "kino"}) {
        const QVariant list = home.value(QLatin1String(key));
        if (list.typeId() != QMetaType::QVariantList)
            continue;
        const QVariantList entries = list.toList();
        if (!entries.isEmpty())
            return entries.mid(0, kMaxPosters);
    }
    return {};
}

int SplashState::fanOffset(int index, int count) {
    // Floor division also for the odd case of a negative count.
    const int half = count >= 0 ? count / 2 : -((-count + 1) / 2);
    return index - half;
}

qreal SplashState::fanShift(int index, int count, qreal spread) {
    return fanOffset(index, count) * spread;
}

qreal SplashState::fanScale(int index, int count, qreal spread) {
    // Offset 4 at spread 1 gives 1 - 0.16 = 0.84.
    return std::clamp(1.0 - std::abs(fanOffset(index, count)) * 0.04 * spread, 0.7, 1.0);
}

qreal SplashState::fanOpacity(int index, int count, qreal spread) {
    // Offset 4 at spread 1 gives 1 - 0.20 = 0.8.
    return std::clamp(1.0 - std::abs(fanOffset(index, count)) * 0.05 * spread, 0.6, 1.0);
}

QString SplashState::posterImage(const QVariant &entry) {
    const QString image = textField(entry, QStringLiteral("image"));
    return image.isEmpty() ? textField(entry, QStringLiteral("img")) : image;
}

QString SplashState::posterCaption(const QVariant &entry) {
    const QString name = textField(entry, QStringLiteral("Video_Name"));
    return name.isEmpty() ? textField(entry, QStringLiteral("title")) : name;
}

void SplashState::tick() {
    // Nothing restarts the timer, so a page that is closed or leaving ends the countdown for good.
    if (!isShown()) {
        m_countdownTimer->stop();
        return;
    }
    // Starting from 6, five ticks count down to 1, and the sixth tick hands over without
    // decrementing, which puts the hand-over six seconds after the start.
    if (m_countdown <= 1) {
        m_countdownTimer->stop();
        handOver();
        return;
    }
    --m_countdown;
    emit countdownChanged();
}

void SplashState::loadNewMovies() {
    Utils::Krequest(guard(), QStringLiteral("tv/gethome"),
                    Utils::FormBody{{QStringLiteral("page"), 1}, {QStringLiteral("topactiv"), 9999}},
                    [this](const QVariant &reply) { onHomeReply(reply); });
}

void SplashState::onHomeReply(const QVariant &reply) {
    // The page may already have handed over and be fading out: then nothing changes on it.
    if (!isShown())
        return;
    const QVariantList posters = selectPosters(reply);
    // An empty or malformed reply leaves the posters empty, and the fan never starts.
    if (posters.isEmpty())
        return;
    m_posters = posters;
    emit postersChanged();
    singleShot(kFanDelayMs, [this] {
        // The m_fanStarted check lets fanStartedChanged fire only once, even if several delays are
        // pending.
        if (!isShown() || m_fanStarted)
            return;
        m_fanStarted = true;
        emit fanStartedChanged();
    });
}

void SplashState::handOver() {
    const QString route = nextRoute();
    const PageSpec next = m_navigator ? m_navigator->pageFor(route) : PageSpec{};
    if (!next.isBuilt()) {
        // The timer is already stopped, so no later tick retries and the splash stays.
        qInfo().noquote() << QStringLiteral("Splash: %1 has no page yet; the splash stays").arg(route);
        return;
    }
    // Unnamed, so neither the route table nor the login guard is involved.
    m_leaving = true;
    emit shownChanged();
    if (!m_navigator->replacePage(next, PageOptions{.settingsName = std::nullopt, .transitionMs = kHandOverFadeMs})) {
        // A refused replacement turns shown back on; with the timer stopped, no retry follows.
        m_leaving = false;
        emit shownChanged();
    }
}
