/*
 * Loads the GStreamer, GObject and GIO libraries at run time and fills one static table of
 * function pointers from them. instance returns that table, or null when a library or any listed
 * symbol is missing.
 */
#include "playback/GstLibrary.h"

#include <QDebug>

#include <dlfcn.h>

namespace {

void *openLibrary(const char *name)
{
    // RTLD_NOW resolves everything at load time, and RTLD_LOCAL keeps the libraries' symbols out
    // of the global namespace, so they are reached only through the pointers resolved here.
    void *handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *error = dlerror();
        qWarning().noquote() << "could not load" << name << (error ? error : "");
    }
    return handle;
}

const GstLibrary *load()
{
    void *gst = openLibrary("libgstreamer-1.0.so.0");
    void *gobject = openLibrary("libgobject-2.0.so.0");
    void *gio = openLibrary("libgio-2.0.so.0");
    if (!gst || !gobject || !gio)
        return nullptr;
    static GstLibrary library;
    // Every symbol is still looked up after the first one fails, so one run reports all the
    // missing names before the table is refused.
    bool complete = true;
#define SARVEK_GST_RESOLVE_IN(handle)                                                              \
    [&](auto &slot, const char *name) {                                                            \
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, name));     \
        if (!slot) {                                                                               \
            qWarning().noquote() << "missing" << name;                                             \
            complete = false;                                                                      \
        }                                                                                          \
    }
    auto fromGst = SARVEK_GST_RESOLVE_IN(gst);
    auto fromGobject = SARVEK_GST_RESOLVE_IN(gobject);
    auto fromGio = SARVEK_GST_RESOLVE_IN(gio);
#undef SARVEK_GST_RESOLVE_IN
#define SARVEK_GST_FROM_GST(name) fromGst(library.name, #name);
#define SARVEK_GST_FROM_GOBJECT(name) fromGobject(library.name, #name);
#define SARVEK_GST_FROM_GIO(name) fromGio(library.name, #name);
    // Each name in the function lists becomes a dlsym lookup in its own library, written into the
    // table field of the same name.
    SARVEK_GST_FUNCTIONS(SARVEK_GST_FROM_GST)
    SARVEK_GOBJECT_FUNCTIONS(SARVEK_GST_FROM_GOBJECT)
    SARVEK_GIO_FUNCTIONS(SARVEK_GST_FROM_GIO)
#undef SARVEK_GST_FROM_GST
#undef SARVEK_GST_FROM_GOBJECT
#undef SARVEK_GST_FROM_GIO
    return complete ? &library : nullptr;
}

}  // namespace

const GstLibrary *GstLibrary::instance()
{
    // A function-local static, so load runs only once; a failed load is not retried.
    static const GstLibrary *library = load();
    return library;
}
