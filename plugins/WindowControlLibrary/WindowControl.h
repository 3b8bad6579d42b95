// Aspect ratio, minimum size and full screen of the host's top-level window.
#pragma once

#include "WindowControlInterface.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QEvent;
class QWindow;

class WindowControl : public QObject, public WindowControlInterface {
    Q_OBJECT
    Q_INTERFACES(WindowControlInterface)
public:
    // `window` names the host window at call time (it is embedded after registration).
    explicit WindowControl(std::function<QWindow *()> window, QObject *parent = nullptr);

    Q_INVOKABLE bool ensureInitialized() override;
    Q_INVOKABLE void setAspectRatio(double ratio) override;
    Q_INVOKABLE double aspectRatio() const override { return m_aspectRatio; }
    Q_INVOKABLE void setMinimumSize(const QSize &size) override;
    Q_INVOKABLE QSize minimumSize() const override;
    Q_INVOKABLE void setFullScreen(bool fullScreen) override;
    Q_INVOKABLE bool isFullScreen() const override;

    // Sees the host window's events first: keeps the chosen ratio while the user drags.
    bool windowEvent(QEvent *event);

private:
    QWindow *window() const;

    std::function<QWindow *()> m_findWindow;
    mutable QPointer<QWindow> m_window;
    double m_aspectRatio = 0.0;
};
