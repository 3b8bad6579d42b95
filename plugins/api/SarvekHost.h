// The boundary between the desktop host `sarvek_tv` and the application library data/libapp.so.
//
// The host loads the application library by absolute path, looks up the entry below, and calls
// it once, on the UI thread, after the QML engine and the view exist and the native plug-ins are
// registered. The entry returns 0 when the application started; anything else makes the host
// end with exit code 1 without showing its window.
//
// Lifetime: the context and everything it points to stay valid until the host's window closes.
// At shut-down the host deletes the view first, then the QML engine, then the plug-in objects,
// so application objects should be children of `view` or `engine` to end before the plug-ins.
#pragma once

class QQmlEngine;
class QQuickView;
class PluginRegistry;

// Raised whenever the layout of SarvekHostContext changes; the entry refuses other versions.
#define SARVEK_HOST_ABI_VERSION 1

// Name of the exported entry symbol the host looks up when the project names no other.
#define SARVEK_APP_ENTRY_SYMBOL "sarvek_app_main"

struct SarvekHostContext {
    int abiVersion;            // SARVEK_HOST_ABI_VERSION of the host
    QQmlEngine *engine;        // the engine of `view`
    QQuickView *view;          // the view filling the host window; SizeRootObjectToView
    PluginRegistry *plugins;   // the registered native plug-ins, looked up by name
};

// argv holds argc zero-terminated UTF-8 texts: the command-line arguments after the program
// name, in order; an argument that could not be converted is an empty text in its place.
extern "C" {
typedef int (*SarvekAppEntry)(const SarvekHostContext *context, int argc,
                              const char *const *argv);
}
