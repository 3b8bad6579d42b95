// The source a television player last asked its session to open, and the quality it shows. A
// start is one at a time; the episode it opens becomes the current one (the session commits it)
// and its quality the one shown only once the player says the source has started; a refused,
// failed or dropped start leaves the episode and the quality shown as they were. Whether the
// source ever played (a source that ends without it was refused) is kept with it.
#pragma once

#include "playback/rules/SourceProgress.h"

#include <QObject>
#include <QString>

#include <optional>

class PlayerSession;

class TvSourceSwitch : public QObject {
    Q_OBJECT
public:
    TvSourceSwitch(PlayerSession *session, QObject *parent);

    // Before any source: the episode, the quality shown, and the one the first source opens.
    void reset(int index, const QString &shownQuality, const QString &sourceQuality);
    // A start of episode index in quality (none: the one shown) from startMs.
    void begin(int index, const std::optional<QString> &quality, qint64 startMs);
    // The source has started: its episode and quality become the current ones.
    void commit();
    // The start is given up before it started.
    void drop();

    bool isStarting() const { return m_starting; }
    void setStarting(bool on);
    // The episode of the source (back to the current one after a drop).
    int index() const { return m_index; }
    // A record of count episodes came in the title's place.
    void keepWithin(int count);
    const QString &sourceQuality() const { return m_sourceQuality; }
    const QString &shownQuality() const { return m_shownQuality; }
    playback::SourceProgress &progress() { return m_progress; }
    const playback::SourceProgress &progress() const { return m_progress; }

signals:
    void startingChanged();
    void shownQualityChanged();

private:
    PlayerSession *m_session;
    bool m_starting = false;
    int m_index = 0;
    QString m_sourceQuality;
    QString m_shownQuality;
    playback::SourceProgress m_progress;
};
