// Geometry and scale of the screen that shows the host window.
#pragma once

#include "ScreenInfoInterface.h"

#include <QObject>
#include <functional>

class QScreen;
class QWindow;

class ScreenInfo : public QObject, public ScreenInfoInterface {
    Q_OBJECT
    Q_INTERFACES(ScreenInfoInterface)
public:
    // `window` names the host window at call time (it may change after registration).
    explicit ScreenInfo(std::function<QWindow *()> window, QObject *parent = nullptr);

    Q_INVOKABLE QRect screenGeometry() const override;
    Q_INVOKABLE QRect availableGeometry() const override;
    Q_INVOKABLE double scaleFactor() const override;

private:
    QScreen *screen() const;
    std::function<QWindow *()> m_window;
};
