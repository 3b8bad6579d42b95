/*
 * Registers each native plug-in through the registrar the engine keeps under that plug-in's name,
 * one after another in the order written here.
 */
#include "NativePlugins.h"

#include "EngineEmbedding.h"
#include "ScreenInfoLibrary.h"
#include "VlcBindingLibrary.h"
#include "WindowControlLibrary.h"

void registerNativePlugins(Engine *engine)
{
    VlcBindingLibraryRegisterWithRegistrar(engine->registrarForPlugin(QStringLiteral("VlcBindingLibrary")));
    ScreenInfoLibraryRegisterWithRegistrar(engine->registrarForPlugin(QStringLiteral("ScreenInfoLibrary")));
    WindowControlLibraryRegisterWithRegistrar(
        engine->registrarForPlugin(QStringLiteral("WindowControlLibrary")));
}
