// Rules the television players share about where a source starts and whether it ever played.
#pragma once

#include "Utils/Local.h"
#include "Utils/Records.h"
#include "platform/PageState.h"
#include "playback/EntitlementGate.h"
#include "playback/PlaybackRules.h"
#include "playback/TvTitleStart.h"

#include <QJsonDocument>
#include <QVariantMap>
#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <limits>

namespace tvplay {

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
