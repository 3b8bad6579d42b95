// The desktop short-drama player behind "/windowsshortplayer": a title's portrait episodes one
// after another, each on a new engine. It opens with a record handed over ("detail") or loads
// the title by "id"; shows a growing window of the episodes (playback/ShortEpisodes); saves
// resume positions; refuses paid episodes of non-members at once (no free minutes) and opens the
// desktop players' membership and sign-in gate (playback/DesktopPlayerState).
// WindowsShortPlayerPage.qml draws it.
#pragma once

#include "playback/session/EntitlementGate.h"
#include "playback/session/DesktopPlayerState.h"
#include "playback/engines/PlayerEngine.h"
#include "playback/session/PlayerSession.h"
#include "playback/rules/ShortEpisodes.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class FocusHandle;
class ServiceTimer;
class WindowsShortPlayerState;

// The cells of the episode grid: the shown episodes, at most fifteen while the panel is collapsed.
class ShortEpisodeGridModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the short-drama player")
public:
    enum Role { NumberRole = Qt::UserRole + 1, CurrentRole, LockedRole };
    explicit ShortEpisodeGridModel(WindowsShortPlayerState *player);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The player's record, index or panel changed.
    void refresh();

private:
    WindowsShortPlayerState *m_player;
    int m_rows = 0;
};

class WindowsShortPlayerState : public DesktopPlayerState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /windowsshortplayer route")

    // The shown record: the received one with "qisim" cut to the shown episodes (whole after a
    // reload); empty while loading.
    Q_PROPERTY(QVariantMap detail READ detail NOTIFY detailChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY detailChanged)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY detailChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool expanded READ isExpanded NOTIFY expandedChanged)
    Q_PROPERTY(bool showControls READ showControls NOTIFY showControlsChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY progressChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY progressChanged)
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY progressChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY progressChanged)
    // Fixed texts by the stored "lang".
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY detailChanged)
    Q_PROPERTY(bool zh READ isZh NOTIFY detailChanged)
    // The record's texts by the interface language.
    Q_PROPERTY(QString titleText READ titleText NOTIFY detailChanged)
    Q_PROPERTY(QStringList tags READ tags NOTIFY detailChanged)
    Q_PROPERTY(QString score READ score NOTIFY detailChanged)
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY detailChanged)
    Q_PROPERTY(ShortEpisodeGridModel *episodes READ episodes CONSTANT)

    Q_PROPERTY(FocusHandle *keyFocus READ keyFocus CONSTANT)
    Q_PROPERTY(FocusHandle *backFocus READ backFocus CONSTANT)
    Q_PROPERTY(FocusHandle *playPauseFocus READ playPauseFocus CONSTANT)
    Q_PROPERTY(FocusHandle *nextFocus READ nextFocus CONSTANT)
    Q_PROPERTY(FocusHandle *prevFocus READ prevFocus CONSTANT)
    Q_PROPERTY(FocusHandle *firstEpisodeFocus READ firstEpisodeFocus CONSTANT)

public:
    // Back from the membership page only a member goes on; anyone else stays stopped.
    static constexpr AfterMembership kAfterMembership = AfterMembership::ResumeMember;

    static constexpr int kHideMs = 5000;
    static constexpr int kSeekStepMs = 10000;
    static constexpr int kCollapsedCells = 15;

    explicit WindowsShortPlayerState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~WindowsShortPlayerState() override;

    Q_INVOKABLE static QString formatTime(qint64 ms) { return playback::ShortEpisodes::formatTime(ms); }

    QVariantMap detail() const { return m_detail; }
    bool isLoaded() const { return !m_detail.isEmpty(); }
    int shownCount() const;
    int currentIndex() const { return m_currentIndex; }
    bool isExpanded() const { return m_isExpanded; }
    bool showControls() const { return m_showControls; }
    qint64 positionMs() const { return session()->positionMs(); }
    qint64 durationMs() const { return session()->durationMs(); }
    qreal progress() const;
    QString positionText() const { return formatTime(positionMs()); }
    QString durationText() const { return formatTime(durationMs()); }
    bool isZh() const;
    QVariantMap texts() const;
    QString titleText() const;
    QStringList tags() const;
    QString score() const;
    QString posterUrl() const;
    ShortEpisodeGridModel *episodes() const { return m_grid; }
    bool accessBlocked() const { return session()->gateBlocked(); }
    // An episode of the shown list is locked: paid, and the record's user is no member.
    bool isLocked(int index) const;

    FocusHandle *keyFocus() const { return m_keyFocus; }
    FocusHandle *backFocus() const { return m_backFocus; }
    FocusHandle *playPauseFocus() const { return m_playPauseFocus; }
    FocusHandle *nextFocus() const { return m_nextFocus; }
    FocusHandle *prevFocus() const { return m_prevFocus; }
    FocusHandle *firstEpisodeFocus() const { return m_firstEpisodeFocus; }

    // The screen's key handler (a Qt key code; presses only, repeats are not taken).
    Q_INVOKABLE bool handleKey(int qtKey, bool autoRepeat);
    Q_INVOKABLE void playNext();
    Q_INVOKABLE void playPrev();
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void seekForward();
    Q_INVOKABLE void seekBackward();
    Q_INVOKABLE void toggleControls();
    // A grid cell: that episode (again when it is the current one).
    Q_INVOKABLE void chooseEpisode(int index);
    // The panel's all-episodes / collapse button.
    Q_INVOKABLE void toggleExpanded();
    // A vertical swipe over the video ended at this speed (logical pixels per second).
    Q_INVOKABLE void swipeEnded(qreal velocityY);
    // The back button.
    Q_INVOKABLE void goBack() { leave(); }

    void dialogChosen(const QString &dialogKind, const QString &choice) override;
    QVariantMap dialogTexts() const override;

signals:
    void detailChanged();
    void currentIndexChanged();
    void expandedChanged();
    void showControlsChanged();
    void progressChanged();

private:
    // The suite reaches the shown record to stand for a membership that ends while playing.
    friend class TestWindowsShortPlayer;

    void loadAndPlay(const QVariant &id);
    void setShownRecord();
    void growShownList();
    void initPlayer();
    void seekBy(qint64 ms);
    void startHideTimer();
    void setShowControls(bool on);
    void setCurrentIndex(int index);
    void showBrokenUrlDialog();
    void showVipDialog();
    void showLoginThenCheck();
    void afterLoginCheck();
    void goOnAfterPassedCheck();
    void setReloadedRecord(const QVariantMap &record);
    QVariantMap currentEpisode() const;

    QVariantMap m_args;
    QVariantMap m_received;
    QVariantMap m_detail;
    playback::ShortEpisodeWindow m_window;
    bool m_reloaded = false;
    bool m_showControls = true;
    int m_currentIndex = 0;
    bool m_isExpanded = false;
    bool m_isOpening = false;
    // The current episode was refused before an engine opened it: a passed gate opens it.
    bool m_refusedBeforeOpen = false;
    bool m_firstOpen = true;
    QPointer<DialogHandle> m_brokenDialog;

    ServiceTimer *m_hideTimer;
    ShortEpisodeGridModel *m_grid;
    FocusHandle *m_keyFocus;
    FocusHandle *m_backFocus;
    FocusHandle *m_playPauseFocus;
    FocusHandle *m_nextFocus;
    FocusHandle *m_prevFocus;
    FocusHandle *m_firstEpisodeFocus;
};
