// The libVLC binding plug-in. The host calls the registration once, before the application's
// entry runs; the application then finds the binding as "VlcBindingLibrary" in the registry.
#pragma once

#include <QtCore/qglobal.h>

class PluginRegistrar;

extern "C" Q_DECL_EXPORT void VlcBindingLibraryRegisterWithRegistrar(PluginRegistrar *registrar);
