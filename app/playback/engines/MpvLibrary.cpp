/*
 * Opens libmpv at run time with dlopen and fills one static MpvLibrary with each function
 * SARVEK_MPV_FUNCTIONS names, through dlsym. instance() runs load() once through a function-local
 * static, so every later call gets the same pointer or the same null. isLoaded() and loadError()
 * read the flag and the text that load() leaves behind.
 */
#include "playback/engines/MpvLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <string>

namespace {

std::atomic<bool> g_loaded{false};
std::string g_error;

const MpvLibrary *load()
{
    // The soname the build's libmpv has; the development link name as a fallback.
    void *handle = nullptr;
    // Names are tried in this order and the first that opens wins; dlerror() afterwards describes
    // only the last failed name.
    for (const char *name : {"libmpv.so.2", "libmpv.so.1", "libmpv.so"}) {
        handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (handle)
            break;
    }
    if (!handle) {
        const char *error = dlerror();
        g_error = error ? error : "libmpv not found";
        return nullptr;
    }
    static MpvLibrary library;
#define SARVEK_MPV_RESOLVE(name)                                                                   \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                     \
    if (!library.name) {                                                                           \
        g_error = "libmpv lacks " #name;                                                           \
        return nullptr;                                                                            \
    }
    SARVEK_MPV_FUNCTIONS(SARVEK_MPV_RESOLVE)
#undef SARVEK_MPV_RESOLVE
    g_loaded = true;
    return &library;
}

}  // namespace

const MpvLibrary *MpvLibrary::instance()
{
    static const MpvLibrary *library = load();
    return library;
}

bool MpvLibrary::isLoaded() { return g_loaded; }

const char *MpvLibrary::loadError() { return g_error.c_str(); }
