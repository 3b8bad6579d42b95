// Scales lengths of the 1920 x 1080 design frame to the window. Heights below 700 count as
// 700 (a short split-screen window keeps readable sizes), and text follows the smaller of
// the width and height factors so it never outgrows its box.
//
// QML should bind to the factor properties (e.g. `30 * ScreenScaler.widthFactor`): calls
// of the invokables are not re-evaluated when the window is resized.
#pragma once

#include <QObject>
#include <QSizeF>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

class ScreenScaler : public QObject {
    Q_OBJECT
    Q_PROPERTY(qreal designWidth READ designWidth CONSTANT)
    Q_PROPERTY(qreal designHeight READ designHeight CONSTANT)
    Q_PROPERTY(qreal windowWidth READ windowWidth NOTIFY changed)
    Q_PROPERTY(qreal windowHeight READ windowHeight NOTIFY changed)
    Q_PROPERTY(qreal widthFactor READ widthFactor NOTIFY changed)
    Q_PROPERTY(qreal heightFactor READ heightFactor NOTIFY changed)
    Q_PROPERTY(qreal radiusFactor READ radiusFactor NOTIFY changed)
    Q_PROPERTY(qreal textFactor READ textFactor NOTIFY changed)
    Q_PROPERTY(qreal rpxFactor READ rpxFactor NOTIFY changed)
public:
    static constexpr qreal kDesignWidth = 1920;
    static constexpr qreal kDesignHeight = 1080;
    static constexpr qreal kMinHeight = 700;
    static constexpr qreal kRpxShare = 0.85;

    explicit ScreenScaler(QObject *parent = nullptr);

    // The one scaler the application frame feeds with the window size.
    static ScreenScaler *instance();
    // QML shares the process-wide instance.
    static ScreenScaler *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void setWindowSize(qreal width, qreal height);
    void setWindowSize(const QSizeF &size) { setWindowSize(size.width(), size.height()); }

    qreal designWidth() const { return kDesignWidth; }
    qreal designHeight() const { return kDesignHeight; }
    qreal windowWidth() const { return m_width; }
    qreal windowHeight() const { return m_height; }

    qreal widthFactor() const;
    qreal heightFactor() const;
    qreal radiusFactor() const;  // the smaller of width and height factor
    qreal textFactor() const;    // text scales like radii
    qreal rpxFactor() const;     // width factor x 0.85

    Q_INVOKABLE qreal w(qreal length) const { return length * widthFactor(); }
    Q_INVOKABLE qreal h(qreal length) const { return length * heightFactor(); }
    Q_INVOKABLE qreal r(qreal length) const { return length * radiusFactor(); }
    Q_INVOKABLE qreal sp(qreal size) const { return size * textFactor(); }
    Q_INVOKABLE qreal rpx(qreal length) const { return length * rpxFactor(); }
    Q_INVOKABLE qreal sw(qreal share) const { return share * m_width; }
    Q_INVOKABLE qreal sh(qreal share) const { return share * m_height; }

signals:
    void changed();

private:
    qreal m_width = kDesignWidth;
    qreal m_height = kDesignHeight;
};

// QML's singleton "ScreenScaler" is instance(). Qt 6.4 builds a default-constructible QML_SINGLETON
// itself and never calls its create(), so the factory sits on this registration.
struct ScreenScalerForeign {
    Q_GADGET
    QML_FOREIGN(ScreenScaler)
    QML_NAMED_ELEMENT(ScreenScaler)
    QML_SINGLETON
public:
    static ScreenScaler *create(QQmlEngine *engine, QJSEngine *js) { return ScreenScaler::create(engine, js); }
};
