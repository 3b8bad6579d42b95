// The shared services as QML singletons (import Sarvek 1.0): Translator, ScreenScaler,
// BgImageManager, LoadingService, Controller and Utils (the helpers screens call from views).
#pragma once

#include <QObject>
#include <QSize>
#include <QUrl>
#include <QVariant>

class ObservableValue;

// The `Utils` helpers views need; behaviour stays in C++.
class UtilsQml : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *currentTime READ currentTime CONSTANT)
    Q_PROPERTY(QObject *networkStatus READ networkStatus CONSTANT)
    Q_PROPERTY(QObject *homesannatbg READ homesannatbg CONSTANT)
public:
    using QObject::QObject;

    Q_INVOKABLE qreal rpx(qreal x) const;
    Q_INVOKABLE qreal height(qreal n) const;
    Q_INVOKABLE QString fixText(const QVariant &value) const;
    Q_INVOKABLE QVariant pagesFn(const QString &link, int kind) const;
    // The stored interface language ("zh" selects Chinese; anything else, absence included, Uyghur).
    Q_INVOKABLE QString storedLang() const;
    Q_INVOKABLE bool isChinese() const { return storedLang() == QLatin1String("zh"); }
    // Decode size of a network picture shown at width × height (0 or less: not given).
    Q_INVOKABLE QSize decodeSize(qreal width, qreal height, int memCacheWidth = 0) const;
    Q_INVOKABLE bool isHttp(const QString &text) const;
    // A Lottie animation's address: network addresses as they are, other names packaged.
    Q_INVOKABLE QUrl lottieUrl(const QString &name) const;

    QObject *currentTime() const;
    QObject *networkStatus() const;
    QObject *homesannatbg() const;
};
