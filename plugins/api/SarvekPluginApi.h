// Export macro of the plug-in API library, shared by the host, the plug-ins and the application.
#pragma once

#include <QtCore/qglobal.h>

#if defined(SARVEK_PLUGIN_API_LIBRARY)
#define SARVEK_PLUGIN_API Q_DECL_EXPORT
#else
#define SARVEK_PLUGIN_API Q_DECL_IMPORT
#endif
