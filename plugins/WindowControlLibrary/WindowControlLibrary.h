// The window-control plug-in, found as "WindowControlLibrary" in the registry.
#pragma once

#include <QtCore/qglobal.h>

class PluginRegistrar;

extern "C" Q_DECL_EXPORT void WindowControlLibraryRegisterWithRegistrar(PluginRegistrar *registrar);
