/*
 * Holds the update dialog's state and the factory that opens it. The constructor picks fonts from
 * the stored language, draws one badge colour per change-log line and subscribes to
 * "updateProgress". Each event turns a fraction into the whole-percent text that showsBar and
 * percent read. The later and update actions call the callbacks given at construction, and update
 * stays silent once showSavedPath has named a file. showVersionModal hands the navigator a
 * factory, so each build of the dialog gets a new state holding copies of the inputs and
 * callbacks.
 */
#include "components/VersionModalState.h"

#include "Utils/EventBus.h"
#include "Utils/Local.h"
#include "Utils/VersionCheck.h"
#include "platform/Navigator.h"

#include <QLocale>
#include <cmath>

VersionModalState::VersionModalState(const QString &title, const QString &version, const QStringList &lines,
                                     std::function<void()> later, std::function<void()> update, QObject *parent)
    : QObject(parent), m_title(title), m_version(version), m_lines(lines), m_later(std::move(later)),
      m_update(std::move(update)) {
    // A missing "lang" compares as an empty text, so it gets the non-"zh" fonts.
    const bool chinese = Utils::local(QStringLiteral("lang")).value_or(QString()) == QLatin1String("zh");
    m_headerFamily = chinese ? QStringLiteral("Microsoft") : QStringLiteral("Qaruvel");
    m_bodyFamily = chinese ? QStringLiteral("Microsoft") : QStringLiteral("UKIJEkran");
    // Drawn at once so badgeColors already has one entry per line before any progress arrives.
    drawBadgeColors();
    // Its own entry: it goes with this state, and only while no newer listener replaced it.
    EventBus::listen(QStringLiteral("updateProgress"), this, [this](const QVariant &value) {
        bool ok = false;
        const double fraction = value.toDouble(&ok);
        // A payload that is not a number is ignored, and the progress stays as it was.
        if (ok)
            setProgressFraction(fraction);
    });
}

// Empty inputs and no callbacks: later and update then do nothing.
VersionModalState::VersionModalState(QObject *parent) : VersionModalState({}, {}, {}, {}, {}, parent) {}

void VersionModalState::setTitle(const QString &title) {
    if (title == m_title)
        return;
    m_title = title;
    emit inputsChanged();
}

void VersionModalState::setVersion(const QString &version) {
    if (version == m_version)
        return;
    m_version = version;
    emit inputsChanged();
}

void VersionModalState::setLines(const QStringList &lines) {
    if (lines == m_lines)
        return;
    m_lines = lines;
    // badgeColors notifies through progressChanged, so a new line count needs both the new colours
    // and that signal.
    drawBadgeColors();
    emit inputsChanged();
    emit progressChanged();
}

double VersionModalState::progressValue() const {
    bool ok = false;
    const double p = m_progress.toDouble(&ok);
    // A text that does not parse counts as 0, which hides the bar.
    return ok ? p : 0;
}

bool VersionModalState::showsBar() const {
    const double p = progressValue();
    // The bar shows only strictly between the ends: "0" and "100" show the buttons, "42" shows the
    // bar.
    return p > 0 && p < 100;
}

int VersionModalState::percent() const {
    // progress always holds a whole number, so the floor only matters for a value set some other
    // way.
    return int(std::floor(progressValue()));
}

void VersionModalState::setProgressFraction(double fraction) {
    // NaN or infinity would print as text that progressValue cannot read back, so such a value is
    // dropped.
    if (!std::isfinite(fraction))
        return;
    // Example: 0.437 becomes round(43.7) = 44, stored as "44" with no decimals.
    m_progress = QString::number(std::round(fraction * 100), 'f', 0);
    drawBadgeColors();
    emit progressChanged();
}

void VersionModalState::drawBadgeColors() {
    m_badgeColors.clear();
    m_badgeColors.reserve(m_lines.size());
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        m_badgeColors.append(Utils::getRandomOpaqueColor());
}

void VersionModalState::later() {
    if (m_later)
        m_later();
}

QString VersionModalState::savedPathLine() const {
    return Utils::pathLine(Utils::kApkPathPrefix, m_savedPath);
}

void VersionModalState::showSavedPath(const QString &path) {
    if (path == m_savedPath)
        return;
    m_savedPath = path;
    emit savedPathChanged();
}

void VersionModalState::update() {
    // Once a saved path is shown, update starts nothing, so the file named in the dialog is not
    // fetched again.
    if (m_update && m_savedPath.isEmpty())
        m_update();
}

namespace ModalHelper {

DialogHandle *showVersionModal(Navigator *navigator, const QStringList &lines, std::function<void()> later,
                               std::function<void()> update, const QString &title, const QString &version) {
    // With no navigator nothing is built and the caller gets null.
    if (!navigator)
        return nullptr;
    PageSpec spec{QUrl(QStringLiteral("qrc:/Sarvek/components/VersionModal.qml")),
                  [=](const QVariantMap &) -> QObject * {
                      return new VersionModalState(title, version, lines, later, update);
                  }};
    return navigator->showDialog(spec, true);
}

}  // namespace ModalHelper
