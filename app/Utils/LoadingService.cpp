/*
 * Holds the state of the one toast and hides it on a single-shot timer. Every show path, whether
 * the static toast calls on instance() or the QML methods, ends in showFor(). showFor() replaces
 * the message, error flag and duration, bumps the generation, restarts the timer and emits
 * toastChanged.
 */
#include "LoadingService.h"

LoadingService::LoadingService(QObject *parent) : QObject(parent)
{
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &LoadingService::hide);
}

LoadingService *LoadingService::instance()
{
    // Lives until the process ends, like the overlay bound to it.
    static LoadingService *service = new LoadingService;
    return service;
}

void LoadingService::toast(const QString &message, std::optional<int> durationMs,
                           std::optional<qreal> fontsize)
{
    Q_UNUSED(fontsize);
    instance()->showFor(message, durationMs.value_or(kDefaultDurationMs));
}

void LoadingService::toastError(const QString &message, std::optional<int> durationMs)
{
    instance()->showFor(message, durationMs.value_or(kDefaultDurationMs), true);
}

void LoadingService::show(const QString &message, const QVariant &durationMs)
{
    bool ok = false;
    // A null duration leaves ok false and falls to the default. So does text like "abc". A 0 or
    // negative number passes here, and showFor() turns it into 2000.
    const int ms = durationMs.isNull() ? 0 : durationMs.toInt(&ok);
    showFor(message, ok ? ms : kDefaultDurationMs);
}

void LoadingService::showError(const QString &message, const QVariant &durationMs)
{
    bool ok = false;
    const int ms = durationMs.isNull() ? 0 : durationMs.toInt(&ok);
    showFor(message, ok ? ms : kDefaultDurationMs, true);
}

void LoadingService::hide()
{
    // Stopping first means an explicit hide also cancels a pending timeout.
    m_hideTimer.stop();
    if (!m_visible)
        return;
    m_visible = false;
    emit toastChanged();
}

void LoadingService::showFor(const QString &message, int durationMs, bool error)
{
    m_message = message;
    m_error = error;
    m_duration = durationMs > 0 ? durationMs : kDefaultDurationMs;
    m_visible = true;
    ++m_generation;
    // Restarting drops whatever time the previous toast had left, so a new toast gets its full
    // duration.
    m_hideTimer.start(m_duration);
    emit toastChanged();
}
