// The screen-query plug-in, found as "ScreenInfoLibrary" in the registry.
#pragma once

#include <QtCore/qglobal.h>

class PluginRegistrar;

extern "C" Q_DECL_EXPORT void ScreenInfoLibraryRegisterWithRegistrar(PluginRegistrar *registrar);
