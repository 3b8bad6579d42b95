/*
 * Opens libVLC at run time with dlopen, the numbered soname first, and fills one static table with
 * the address of each function SARVEK_VLC_FUNCTIONS lists. instance() does this once; isLoaded and
 * loadError report the outcome, the error holding dlerror's text or the first function the library
 * lacks.
 */
#include "VlcLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <string>

namespace {

std::atomic<bool> g_loaded{false};
std::string g_error;

const VlcLibrary *load()
{
    void *handle = nullptr;
    for (const char *name : {"libvlc.so.5", "libvlc.so"}) {
        handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (handle)
            break;
    }
    if (!handle) {
        const char *error = dlerror();
        g_error = error ? error : "libvlc not found";
        return nullptr;
    }
    static VlcLibrary library;
#define SARVEK_VLC_RESOLVE(name)                                                                   \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                     \
    if (!library.name) {                                                                           \
        g_error = "libvlc lacks " #name;                                                           \
        return nullptr;                                                                            \
    }
    SARVEK_VLC_FUNCTIONS(SARVEK_VLC_RESOLVE)
#undef SARVEK_VLC_RESOLVE
    g_loaded = true;
    return &library;
}

}  // namespace

const VlcLibrary *VlcLibrary::instance()
{
    // A function-local static runs load() exactly once, so a null result is kept and a failed load
    // is never tried again.
    static const VlcLibrary *library = load();
    return library;
}

bool VlcLibrary::isLoaded() { return g_loaded; }

const char *VlcLibrary::loadError() { return g_error.c_str(); }
