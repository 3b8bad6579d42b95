// The television detail page's behaviour: the desktop page's, with the television play label
// and description fallback, and play requests routed by the stored player choice "bofag" and
// the preview's video shape, and the preview: the title's first episode playing in the poster
// box on an IjkMediaPlayer, which also measures the video's shape and hands a portrait title
// over to the short-drama player.
#pragma once

#include "pages/detail/DetailState.h"
#include "playback/engines/IjkMediaPlayer.h"

#include <QPointer>

class TvDetailState : public DetailState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /detail route")
    // The preview's engine while there is one (the poster box shows its picture once
    // previewReady is set).
    Q_PROPERTY(IjkMediaPlayer *previewPlayer READ previewPlayer NOTIFY previewPlayerChanged)
public:
    // The preview's delays after the engine starts: the poster fades, the shape is checked;
    // and the wait after the set-up before its size is read and the picture placed.
    static constexpr int kShowDelayMs = 2000;
    static constexpr int kPortraitCheckMs = 1000;
    static constexpr int kSetupWaitMs = 2000;
    // The preview engine's options, in order.
    static QList<IjkOption> previewOptions();

    explicit TvDetailState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~TvDetailState() override;

    bool isTelevisionVariant() const override { return true; }

    // The player for an allowed play request, first match wins: a portrait preview (height
    // above width, width above 0) "/shortplayer"; "bofag" "1" "/ruvikplayer", "2"
    // "/videoplay"; otherwise by shape: width / height above 1.34 "/ruvikplayer", else
    // "/videoplay"; no shape known "/ruvikplayer".
    static QString routeFor(const std::optional<QString> &bofag, double videoWidth, double videoHeight);

    IjkMediaPlayer *previewPlayer() const { return m_previewPlayer; }

signals:
    void previewPlayerChanged();

protected:
    QString playerRoute() const override;
    // From the play action: {"detail", "previewPos"} on every route. From a tile: "/shortplayer"
    // {"detail", "previewPos": 0}, the other players {"detail"} alone.
    QVariantMap playerArguments(const QString &route, bool fromTile, qint64 previewPos) const override;
    void initPreviewPlayer(const QVariantMap &detail) override;
    void reinitPreview() override;
    void releasePreview() override;
    qint64 previewPosition() const override;

private:
    // Removes the listener, stops (and with reset, resets) and releases the engine; each step
    // only when the one before it could run.
    void releasePreviewEngine(bool reset);
    void onPreviewChanged(quint64 setup);
    void afterSetupWait(quint64 setup);
    void portraitCheck(quint64 setup);
    bool mounted() const;

    QPointer<IjkMediaPlayer> m_previewPlayer;
    QMetaObject::Connection m_previewListener;
    // The set-up a delayed step belongs to; a step of an older set-up does nothing.
    quint64 m_previewSetup = 0;
    int m_engineCounter = 0;
};
