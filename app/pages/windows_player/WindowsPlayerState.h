// The long-form desktop player behind "/windowsplayer": one episode of a title at a time, each
// start on a new engine; resume positions, the free-time countdown and its gate, the next
// episode, the key and pointer rules, the control bar and the four popups.
// WindowsPlayerPage.qml draws what this holds and calls its invokables; every rule is reached here.
//
// The engine, its generation, the episode switch, the tick with resume saving, the free-time gate
// and the stall watchdog are the session's (playback/PlayerSession); the gate's steps are the
// entitlement gate's (playback/EntitlementGate). When the bar and the popups show is
// WindowsPlayerBars', the ratio and speed lists are WindowsPlayerChoices', the words
// WindowsPlayerTexts'.
#pragma once

#include "playback/session/EntitlementGate.h"
#include "components/RecordListModel.h"
#include "pages/windows_player/WindowsPlayerBars.h"
#include "playback/session/DesktopPlayerState.h"
#include "playback/rules/PlaybackRules.h"
#include "playback/engines/PlayerEngine.h"
#include "playback/session/PlayerSession.h"
#include "playback/rules/QualityList.h"
#include "playback/rules/SeekPreview.h"

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class DialogHandle;
class FocusHandle;
class QQuickItem;
class ServiceTimer;

class WindowsPlayerState : public DesktopPlayerState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /windowsplayer route")

    Q_PROPERTY(QVariantMap detail READ detail NOTIFY detailChanged)
    Q_PROPERTY(bool zh READ isZh NOTIFY detailChanged)
    // Texts that do not change while the screen is open, by key (see texts()).
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY detailChanged)
    // "name", followed by the episode number for titles of two or more episodes.
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)

    Q_PROPERTY(int engineId READ engineId NOTIFY engineChanged)
    // Notified once per new whole second of position or length.
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY secondChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY secondChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY progressChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY secondChanged)
    Q_PROPERTY(qreal sliderValue READ sliderValue NOTIFY progressChanged)

    // Picture: the ratio the video layer shows (-1: fill the window).
    Q_PROPERTY(int aspectIndex READ aspectIndex NOTIFY aspectChanged)
    Q_PROPERTY(qreal targetRatio READ targetRatio NOTIFY aspectChanged)
    Q_PROPERTY(bool fullScreen READ isFullScreen NOTIFY fullScreenChanged)

    // Overlays.
    Q_PROPERTY(int freeTimeLeft READ freeTimeLeft NOTIFY freeTimeChanged)
    Q_PROPERTY(QString freeTimeText READ freeTimeText NOTIFY freeTimeChanged)
    Q_PROPERTY(bool freeTimeUrgent READ freeTimeUrgent NOTIFY freeTimeChanged)
    Q_PROPERTY(bool showStuckHint READ showStuckHint NOTIFY stuckHintChanged)
    Q_PROPERTY(bool showSeekOverlay READ showSeekOverlay NOTIFY seekOverlayChanged)
    Q_PROPERTY(qreal seekStripShare READ seekStripShare NOTIFY seekOverlayChanged)
    Q_PROPERTY(QString seekStripText READ seekStripText NOTIFY seekOverlayChanged)

    // The bars and the popups.
    Q_PROPERTY(bool showControls READ showControls NOTIFY controlsChanged)
    Q_PROPERTY(bool showEpisodePopup READ showEpisodePopup NOTIFY popupsChanged)
    Q_PROPERTY(bool showMovieInfoPopup READ showMovieInfoPopup NOTIFY popupsChanged)
    Q_PROPERTY(bool showHdPopup READ showHdPopup NOTIFY popupsChanged)
    Q_PROPERTY(bool showVolumePopup READ showVolumePopup NOTIFY popupsChanged)
    Q_PROPERTY(bool multiEpisode READ multiEpisode NOTIFY detailChanged)
    Q_PROPERTY(int episodeCount READ episodeCount NOTIFY detailChanged)
    // The episode shown as current (it changes once a new episode's engine has started).
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY titleChanged)
    Q_PROPERTY(qreal volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(int volumePercent READ volumePercent NOTIFY volumeChanged)
    Q_PROPERTY(qreal speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(QString hdButtonText READ hdButtonText NOTIFY qualityChanged)
    // Rows of the quality popup (roles name, subtitle, vip, current), built once per change:
    // an episode may list thousands and the popup's view reads only the rows it shows.
    Q_PROPERTY(RecordListModel *qualityModel READ qualityModel CONSTANT)
    // The row of the quality in use (-1: none), where the keys enter the list.
    Q_PROPERTY(int currentQualityRow READ currentQualityRow NOTIFY qualityChanged)
    // Entries of the speed menu: rate, label, checked.
    Q_PROPERTY(QVariantList speedEntries READ speedEntries NOTIFY speedChanged)
    // The speed list of the right button is open; it opens and stays only with the bars.
    Q_PROPERTY(bool speedListOpen READ speedListOpen WRITE setSpeedListOpen NOTIFY speedListOpenChanged)
    // The summary of the episode and information popups.
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY detailChanged)
    Q_PROPERTY(QString infoTitle READ infoTitle NOTIFY detailChanged)
    Q_PROPERTY(QString infoCategory READ infoCategory NOTIFY detailChanged)
    Q_PROPERTY(QString infoNotes READ infoNotes NOTIFY detailChanged)

    // The screen's key handle, and the bar's previous, play/pause, next, volume and quality.
    Q_PROPERTY(FocusHandle *screenFocus READ screenFocus CONSTANT)
    Q_PROPERTY(FocusHandle *previousFocus READ previousFocus CONSTANT)
    Q_PROPERTY(FocusHandle *playPauseFocus READ playPauseFocus CONSTANT)
    Q_PROPERTY(FocusHandle *nextFocus READ nextFocus CONSTANT)
    Q_PROPERTY(FocusHandle *volumeFocus READ volumeFocus CONSTANT)
    Q_PROPERTY(FocusHandle *qualityFocus READ qualityFocus CONSTANT)

public:
    // Back from the membership page the check after sign-in runs on the fresh record: an entitled
    // viewer goes on, anyone else gets the membership dialog again.
    static constexpr AfterMembership kAfterMembership = AfterMembership::CheckAgain;

    // Timings of the rules.
    static constexpr int kEndLeaveDelayMs = 70;
    static constexpr int kBackWindowMs = 4000;
    static constexpr int kKeySeekStep = 15;
    static constexpr int kSeekDebounceMs = 300;
    static constexpr int kSeekOverlayMs = 2000;
    static constexpr int kAutoHideMs = 6000;
    static constexpr int kAutoHideDeadlineMs = 5500;
    static constexpr int kSliderSettleMs = 500;
    static constexpr int kPopupCloseMs = 300;
    static constexpr int kVolumePopupCloseMs = 2000;
    static constexpr int kVolumePopupOpenMs = 4000;

    enum Popup {
        EpisodePopup = WindowsPlayerBars::EpisodePopup,
        InfoPopup = WindowsPlayerBars::InfoPopup,
        HdPopup = WindowsPlayerBars::HdPopup,
        VolumePopup = WindowsPlayerBars::VolumePopup,
    };
    Q_ENUM(Popup)

    explicit WindowsPlayerState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~WindowsPlayerState() override;

    // The time format of the bar and the seek strip: 05:07, 1:00:00.
    Q_INVOKABLE static QString formatDuration(qint64 ms);
    // The size of the picture's box in a window for a target ratio (-1 fills the window; any
    // other ratio is fitted inside it, letterboxed).
    Q_INVOKABLE static QSizeF aspectBox(qreal targetRatio, qreal windowWidth, qreal windowHeight);

    QVariantMap detail() const { return m_detail; }
    bool isZh() const;
    QVariantMap texts() const;
    QString title() const;
    int engineId() const { return session()->engineId(); }
    qint64 positionMs() const { return session()->positionMs(); }
    qint64 durationMs() const { return session()->durationMs(); }
    QString positionText() const;
    QString durationText() const { return formatDuration(durationMs()); }
    qreal sliderValue() const { return m_seek->sliderValue(); }
    int aspectIndex() const { return m_aspectIndex; }
    qreal targetRatio() const;
    qreal videoAspectRatio() const { return m_videoAspectRatio; }
    bool isFullScreen() const { return m_isFullScreen; }
    int freeTimeLeft() const { return session()->freeTimeLeft(); }
    QString freeTimeText() const;
    bool freeTimeUrgent() const { return session()->freeTimeUrgent(); }
    bool showStuckHint() const { return session()->stuckHint(); }
    bool showSeekOverlay() const { return m_seek->overlayShown(); }
    qreal seekPreviewFraction() const { return m_seek->previewFraction(); }
    int pendingSeekSeconds() const { return m_seek->pendingSeconds(); }
    qreal seekStripShare() const { return m_seek->stripShare(); }
    QString seekStripText() const;
    bool showControls() const { return m_bars->controlsShown(); }
    bool showEpisodePopup() const { return m_bars->popupShown(WindowsPlayerBars::EpisodePopup); }
    bool showMovieInfoPopup() const { return m_bars->popupShown(WindowsPlayerBars::InfoPopup); }
    bool showHdPopup() const { return m_bars->popupShown(WindowsPlayerBars::HdPopup); }
    bool showVolumePopup() const { return m_bars->popupShown(WindowsPlayerBars::VolumePopup); }
    bool multiEpisode() const { return episodeCount() > 1; }
    int episodeCount() const { return playback::episodeCount(m_detail); }
    int currentIndex() const { return session()->committedIndex(); }
    // The episode the current engine plays (the committed one once it has started).
    int playingIndex() const { return session()->playingIndex(); }
    qreal volume() const { return session()->volume(); }
    int volumePercent() const;
    qreal speed() const { return session()->rate(); }
    QString currentHdName() const { return m_qualities->currentName(); }
    QString hdButtonText() const;
    const QVariantList &qualities() const { return m_qualities->rows(); }
    RecordListModel *qualityModel() const { return m_qualities->model(); }
    int currentQualityRow() const { return m_qualities->currentRow(); }
    QVariantList speedEntries() const;
    bool speedListOpen() const { return m_speedListOpen; }
    void setSpeedListOpen(bool open);
    QString posterUrl() const;
    QString infoTitle() const;
    QString infoCategory() const;
    QString infoNotes() const;
    bool freeTimeBlocked() const { return session()->gateBlocked(); }
    bool backPressedOnce() const { return m_backPressedOnce; }
    bool isSwitchingHd() const { return session()->isSwitchingQuality(); }

    FocusHandle *screenFocus() const { return m_screenFocus; }
    FocusHandle *previousFocus() const { return m_previousFocus; }
    FocusHandle *playPauseFocus() const { return m_playPauseFocus; }
    FocusHandle *nextFocus() const { return m_nextFocus; }
    FocusHandle *volumeFocus() const { return m_volumeFocus; }
    FocusHandle *qualityFocus() const { return m_qualityFocus; }

    // The screen's key callback (a Qt key code); true when the key was taken.
    Q_INVOKABLE bool handleKey(int qtKey, bool autoRepeat);
    // The Back request; true keeps the page.
    bool handleBack();
    // The title bar's Back: leaves full screen, else closes the page at once.
    Q_INVOKABLE void titleBack();

    // Pointer layer.
    // The pointer is at (x, y) over the player; only a move from where it was counts.
    Q_INVOKABLE void pointerMoved(qreal x, qreal y);
    Q_INVOKABLE void pointerClicked();
    Q_INVOKABLE void pointerDoubleClicked();
    Q_INVOKABLE void wheel(int angleDeltaY);
    Q_INVOKABLE void dragStart(qreal x);
    Q_INVOKABLE void dragUpdate(qreal x);
    Q_INVOKABLE void dragEnd();
    Q_INVOKABLE void setSpeed(qreal rate);

    // The control bar.
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void previousEpisode();
    Q_INVOKABLE void nextEpisode();
    Q_INVOKABLE void toggleFullScreen();
    Q_INVOKABLE void cycleAspect();
    Q_INVOKABLE void selectPopupButton(Popup popup);
    Q_INVOKABLE void hoverPopupButton(Popup popup, bool entered);
    Q_INVOKABLE void hoverPopup(Popup popup, bool entered);
    // The pointer moves inside an open popup: someone reads or chooses there, the bar stays.
    Q_INVOKABLE void pointerInPopup();
    Q_INVOKABLE void sliderPressed(qreal value);
    Q_INVOKABLE void sliderMoved(qreal value);
    Q_INVOKABLE void sliderReleased(qreal value);
    Q_INVOKABLE void upOnBar();
    // Left (-1) or Right (+1) on the focused seek slider: one key step, as on the picture.
    // False, and no step, when the target already stands at that end: the key then leaves the
    // slider for the control beside it.
    Q_INVOKABLE bool sliderKey(int direction);
    Q_INVOKABLE void showControlBar();
    Q_INVOKABLE void resetAutoHide();
    // Every key pressed in page's window while the bar shows restarts the auto-hide (and the
    // pointer's moves there are seen).
    Q_INVOKABLE void watchInput(QQuickItem *page);

    // The popups.
    Q_INVOKABLE void chooseEpisode(int index);
    Q_INVOKABLE void chooseQuality(int row);
    Q_INVOKABLE void setVolume(qreal volume);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE QString episodeLabel(int index) const;

    // Dialog buttons: the end dialog's, the membership dialog's two, the broken address's.
    void dialogChosen(const QString &dialogKind, const QString &choice) override;
    QVariantMap dialogTexts() const override { return texts(); }

    // Rules the page runs; public for tests.
    void switchEpisode(int index);
    void switchHd(const QString &url, qint64 seconds);
    void accumulateSeek(int seconds);
    void adjustVolume(qreal delta);

signals:
    void detailChanged();
    void titleChanged();
    void secondChanged();
    void progressChanged();
    void aspectChanged();
    void fullScreenChanged();
    void freeTimeChanged();
    void stuckHintChanged();
    void seekOverlayChanged();
    void controlsChanged();
    void popupsChanged();
    void volumeChanged();
    void speedChanged();
    void qualityChanged();
    void speedListOpenChanged();
    // Back closed this popup (a Popup value; -1 the speed list): the keys go back to its button.
    void popupClosedByBack(int popup);

private:
    void init(const QString &url, qint64 startSeconds, int index);
    void onVideoCompleted();
    void onFreeTimeUp();
    void afterLoginCheck();
    void reloaded(const QVariantMap &detail);
    void openVip();
    void showCompletedDialog();
    void showBrokenUrlDialog();
    void setDetail(const QVariantMap &detail);
    void setWindowFullScreen(bool on);
    void engineFailed();
    // Rebuilds the quality rows and tells the views.
    void updateQualities();
    QVariantMap playingEpisode() const { return playback::episodeAt(m_detail, playingIndex()); }

    QVariantMap m_args;
    QVariantMap m_detail;
    bool m_isInitializing = false;
    qreal m_videoAspectRatio = 16.0 / 9.0;
    int m_aspectIndex = 0;
    bool m_isFullScreen = false;
    bool m_backPressedOnce = false;
    bool m_speedListOpen = false;
    std::optional<QPointF> m_pointer;
    QPointer<DialogHandle> m_brokenDialog;

    SeekPreview *m_seek;
    FocusHandle *m_screenFocus;
    FocusHandle *m_previousFocus;
    FocusHandle *m_playPauseFocus;
    FocusHandle *m_nextFocus;
    FocusHandle *m_volumeFocus;
    FocusHandle *m_qualityFocus;
    QualityList *m_qualities;
    WindowsPlayerBars *m_bars;
};
