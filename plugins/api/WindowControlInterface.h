// What the application may ask of the window-control plug-in "WindowControlLibrary": the shape
// of the host's top-level window. Sizes are logical pixels.
#pragma once

#include <QSize>
#include <QtPlugin>

class WindowControlInterface {
public:
    virtual ~WindowControlInterface() = default;

    // Finds the host window; false when there is none (nothing else here has an effect then).
    virtual bool ensureInitialized() = 0;
    // Keeps width / height at `ratio` while the user drags an edge; 0 or less stops that.
    virtual void setAspectRatio(double ratio) = 0;
    virtual double aspectRatio() const = 0;
    virtual void setMinimumSize(const QSize &size) = 0;
    virtual QSize minimumSize() const = 0;
    virtual void setFullScreen(bool fullScreen) = 0;
    virtual bool isFullScreen() const = 0;
};

#define WindowControlInterface_iid "tv.sarvek.WindowControlInterface/1"
Q_DECLARE_INTERFACE(WindowControlInterface, WindowControlInterface_iid)
