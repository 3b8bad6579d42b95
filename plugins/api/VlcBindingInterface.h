// What the application may ask of the libVLC binding plug-in "VlcBindingLibrary". libVLC itself
// stays inside the plug-in: the application never includes or links it.
#pragma once

#include <QtPlugin>

class VlcBindingInterface {
public:
    virtual ~VlcBindingInterface() = default;

    // Creates the one libVLC instance of the process; true when it exists (also on a repeated
    // call). A failed attempt is tried again on the next call.
    virtual bool initialize() = 0;
    virtual bool isInitialized() const = 0;
};

#define VlcBindingInterface_iid "tv.sarvek.VlcBindingInterface/1"
Q_DECLARE_INTERFACE(VlcBindingInterface, VlcBindingInterface_iid)
