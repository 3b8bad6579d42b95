// Rules the television players share about where a source starts and whether it ever played.
#pragma once

#include "Utils/Local.h"
#include "Utils/Records.h"
#include "platform/PageState.h"
#include "playback/EntitlementGate.h"
#include "playback/PlaybackRules.h"

#include <QJsonDocument>
#include <QVariantMap>
#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <limits>

namespace tvplay {

// The route argument that carries the quality shown by the player handing a title over, so
// that the other player keeps it ("previewPos" and "detail" alone fell back to the first).
inline const QString kQualityArg = QStringLiteral("qualityName");

struct Quality {
    QString name;
    QString url;
};

// The episode's quality of that name with an address; empty when there is none.
inline Quality qualityNamed(const QVariantMap &episode, const QString &name)
{
    if (name.isEmpty())
        return {};
    for (const QVariant &entry : Utils::recordList(episode.value(QStringLiteral("UrlHDRlist")))) {
        const QVariantMap item = entry.toMap();
        const QString url = Utils::toText(item.value(QStringLiteral("url")));
        if (Utils::toText(item.value(QStringLiteral("name"))) == name && !url.trimmed().isEmpty())
            return {name, url};
    }
    return {};
}

// How the main player files positions: every 30 s, 5 minutes clear at both ends of media over
// 10 minutes, 30 s otherwise.
inline constexpr playback::ResumePolicy kMainResume = playback::ResumePolicy::longTitles();
// How the alternative player files them: every 10 s, 30 s clear at both ends.
inline constexpr playback::ResumePolicy kAlternativeResume{10, 30, 0, 0};

// The last seconds of an episode: a start there shows only the end and moves on at once.
inline constexpr qint64 kEndMargin = 30;

// The stored resume position of an episode for a member. Membership is the one the title
// record carries or that of the user stored now: a member who signed in after the program
// started has positions of his own, written by the players while he watched.
inline qint64 resumePosition(const QVariant &episodeId, const QVariantMap &detail)
{
    const qint64 id = Utils::toInt(episodeId);
    const auto record = Utils::local(QStringLiteral("mv") + QString::number(id));
    if (!record)
        return 0;
    const qint64 pos = Utils::toInt(QJsonDocument::fromJson(record->toUtf8()).toVariant().toMap().value(QStringLiteral("pos")));
    if (pos <= 0 || pos > std::numeric_limits<int>::max())
        return 0;
    const auto stored = Utils::local(QStringLiteral("Userinfo"));
    const QVariant storedUser = stored ? QJsonDocument::fromJson(stored->toUtf8()).toVariant() : QVariant();
    const bool member = playback::isMember(detail.value(QStringLiteral("user"))) || playback::isMember(storedUser);
    return member ? pos : 0;
}

// Where a source of d whole seconds starts when asked for start: inside the last 30 s (or past
// the end) it starts from the beginning; an unknown duration keeps the start.
inline qint64 usableStart(qint64 start, qint64 durationSeconds)
{
    if (start <= 0)
        return 0;
    if (durationSeconds > 0 && start >= durationSeconds - kEndMargin)
        return 0;
    return start;
}

// Whether the current source ever played: a decoded picture, or a position past the one it was
// started at. A source that ends without either was refused (every segment failed), which is
// not a finished episode: no next episode, no resume record.
class SourceProgress {
public:
    void begin(qint64 startMs)
    {
        m_baseline = std::max<qint64>(0, startMs);
        m_played = false;
    }
    void position(qint64 ms)
    {
        if (ms > m_baseline)
            m_played = true;
    }
    void picture() { m_played = true; }
    bool played() const { return m_played; }

private:
    qint64 m_baseline = 0;
    bool m_played = false;
};

// The sign-in step of the gate, once at a time. When the sign-in dialog closes: signed in, the
// title is reloaded and signedIn gets the record; not, notSignedIn runs once the closing dialog
// has gone (the membership dialog, whose Back leads out: reopening the sign-in at every Back
// left a guest no way out). closed runs first, either way.
class SignIn {
public:
    void show(PageState *host, EntitlementGate *gate, const QVariant &titleId,
              std::function<void(const QVariantMap &record)> signedIn, std::function<void()> notSignedIn,
              std::function<void()> closed = {})
    {
        if (m_open)
            return;
        m_open = true;
        gate->showLogin([this, host, gate, titleId, signedIn, notSignedIn, closed](bool isSignedIn) {
            m_open = false;
            if (closed)
                closed();
            if (!host->isOpen())
                return;
            if (isSignedIn)
                gate->reloadTitle(titleId, signedIn);
            else
                QMetaObject::invokeMethod(host->guard(), notSignedIn, Qt::QueuedConnection);
        });
    }
    bool isOpen() const { return m_open; }

private:
    bool m_open = false;
};

}  // namespace tvplay
