// The picture shown blurred behind every page. Focused posters set it; page backgrounds bind
// to bgImage and redraw only when the address actually changes.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

class BgImageManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Empty until the first picture is set.
    Q_PROPERTY(QString bgImage READ bgImage NOTIFY bgImageChanged)
public:
    static BgImageManager *instance();
    // QML shares the process-wide instance.
    static BgImageManager *create(QQmlEngine *, QJSEngine *);

    QString bgImage() const { return m_bgImage; }

    // A null or empty address keeps the current picture.
    Q_INVOKABLE void updateBgImage(const QVariant &address);

signals:
    void bgImageChanged();

private:
    explicit BgImageManager(QObject *parent = nullptr);
    QString m_bgImage;
};
