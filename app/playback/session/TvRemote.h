// What the remote and the pointer do over a television player's picture, the same on every such
// player: Left/Right gather seeks for a moment under a preview of where they land, then one seek
// goes to the engine and the preview stays a little longer; a drag across the picture seeks half
// a second a pixel; Back asks once more before it leaves. The player gives where it stands, the
// length and how it seeks; a gathered seek scheduled for one source is dropped on the next.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

class PageState;
class ServiceTimer;

class TvRemote : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A television player's state owns its remote")
    // The preview of a gathered seek: shown, its target as a share of the length (-1: none),
    // and the seconds gathered so far.
    Q_PROPERTY(bool previewVisible READ previewVisible NOTIFY previewChanged)
    Q_PROPERTY(qreal preview READ preview NOTIFY previewChanged)
    Q_PROPERTY(int pendingOffset READ pendingOffset NOTIFY pendingOffsetChanged)
public:
    static constexpr int kSeekDebounceMs = 300;
    static constexpr int kSeekPreviewMs = 2000;
    static constexpr int kBackWindowMs = 4000;

    struct Player {
        std::function<qint64()> positionMs;
        std::function<qint64()> durationMs;
        std::function<void(qint64 ms)> seek;
        // Whether a seek gathered now still belongs to the source then (empty: always).
        std::function<std::function<bool()>()> sourceToken = {};
    };

    TvRemote(PageState *host, Player player);

    // The preview: where the gathered seek lands as a share of the length, -1 for none.
    bool previewVisible() const { return m_previewVisible; }
    qreal preview() const { return m_preview; }
    int pendingOffset() const { return m_pendingOffset; }

    // A key over the bare picture (Qt key code): Left/Right gather seekStep seconds, Up and
    // Menu show the panel, OK toggles play and shows the panel. True when taken.
    bool handleKey(int qtKey, bool autoRepeat, int seekStep, const std::function<void()> &togglePlay,
                   const std::function<void()> &showPanel);
    // An arrow: seconds more (or fewer) for the gathered seek; nothing without a length.
    void step(int seconds);
    // A drag across the picture (x in pixels); its end shows the panel (dragEnded).
    Q_INVOKABLE void dragStart(qreal x);
    Q_INVOKABLE void dragUpdate(qreal x);
    Q_INVOKABLE void dragEnd();
    // Back: true (and a toast) the first time; false when pressed again within the window.
    bool firstBack();
    bool backPressedOnce() const { return m_backPressedOnce; }

signals:
    void previewChanged();
    void pendingOffsetChanged();
    void dragEnded();

private:
    void apply();
    void setPreview(bool visible, qreal share);
    void setPendingOffset(int offset);
    qint64 durationSeconds() const { return m_player.durationMs() / 1000; }

    PageState *m_host;
    Player m_player;
    std::function<bool()> m_stillCurrent;
    int m_pendingOffset = 0;
    bool m_previewVisible = false;
    qreal m_preview = -1.0;
    qreal m_dragStartX = 0;
    qint64 m_dragStartPosition = 0;
    bool m_dragging = false;
    bool m_backPressedOnce = false;
    ServiceTimer *m_debounceTimer;
    ServiceTimer *m_previewTimer;
};
