// The television detail page's behaviour: the desktop page's, with the television play label
// and description fallback, and play requests routed by the stored player choice "bofag" and
// the preview's video shape. The preview player itself comes with the television players;
// until then its hooks do nothing, so the shape stays unknown (0 × 0).
#pragma once

#include "pages/detail/DetailState.h"

class TvDetailState : public DetailState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /detail route")
public:
    explicit TvDetailState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~TvDetailState() override;

    bool isTelevisionVariant() const override { return true; }

    // The player for an allowed play request, first match wins: a portrait preview (height
    // above width, width above 0) "/shortplayer"; "bofag" "1" "/ruvikplayer", "2"
    // "/videoplay"; otherwise by shape: width / height above 1.34 "/ruvikplayer", else
    // "/videoplay"; no shape known "/ruvikplayer".
    static QString routeFor(const std::optional<QString> &bofag, double videoWidth, double videoHeight);

protected:
    QString playerRoute() const override;
    // From the play action: {"detail", "previewPos"} on every route. From a tile: "/shortplayer"
    // {"detail", "previewPos": 0}, the other players {"detail"} alone.
    QVariantMap playerArguments(const QString &route, bool fromTile, qint64 previewPos) const override;
};
