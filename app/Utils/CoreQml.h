// The shared services as QML singletons (import Sarvek 1.0): Translator, ScreenScaler,
// BgImageManager, LoadingService, Controller and Utils (the helpers screens call from views).
#pragma once

#include "Utils/ObservableValue.h"

#include <QObject>
#include <QSize>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>


// The `Utils` helpers views need; behaviour stays in C++.
class UtilsQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Utils)
    QML_SINGLETON
    Q_PROPERTY(ObservableValue *currentTime READ currentTime CONSTANT)
    Q_PROPERTY(ObservableValue *networkStatus READ networkStatus CONSTANT)
    Q_PROPERTY(ObservableValue *homesannatbg READ homesannatbg CONSTANT)
public:
    // One per engine, made and owned by it.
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

    ObservableValue *currentTime() const;
    ObservableValue *networkStatus() const;
    ObservableValue *homesannatbg() const;
};
