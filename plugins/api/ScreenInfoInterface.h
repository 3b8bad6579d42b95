// What the application may ask of the screen-query plug-in "ScreenInfoLibrary": the screen that
// shows the host window. Geometry is in logical pixels; the scale turns them into device pixels.
#pragma once

#include <QRect>
#include <QtPlugin>

class ScreenInfoInterface {
public:
    virtual ~ScreenInfoInterface() = default;

    virtual QRect screenGeometry() const = 0;
    // The screen minus panels and docks.
    virtual QRect availableGeometry() const = 0;
    virtual double scaleFactor() const = 0;
};

#define ScreenInfoInterface_iid "tv.sarvek.ScreenInfoInterface/1"
Q_DECLARE_INTERFACE(ScreenInfoInterface, ScreenInfoInterface_iid)
