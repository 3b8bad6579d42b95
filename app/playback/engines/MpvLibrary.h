// libmpv, loaded by the first television engine that needs it rather than by every start of
// the program (libmpv brings FFmpeg's codecs and some 160 other libraries with it). mpv's own
// headers give the types; the functions are looked up once.
#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

#define SARVEK_MPV_FUNCTIONS(X)                                                                    \
    X(mpv_create) X(mpv_initialize) X(mpv_terminate_destroy) X(mpv_set_option_string)              \
    X(mpv_request_log_messages) X(mpv_observe_property) X(mpv_set_wakeup_callback)                 \
    X(mpv_wait_event) X(mpv_command_async) X(mpv_command_node_async) X(mpv_set_property_async)     \
    X(mpv_get_property_async) X(mpv_get_property_string) X(mpv_free) X(mpv_error_string) X(mpv_render_context_create)        \
    X(mpv_render_context_set_update_callback) X(mpv_render_context_update)                         \
    X(mpv_render_context_render) X(mpv_render_context_free) X(mpv_create_client) X(mpv_destroy)     \
    X(mpv_wakeup)

struct MpvLibrary {
#define SARVEK_MPV_MEMBER(name) decltype(&::name) name = nullptr;
    SARVEK_MPV_FUNCTIONS(SARVEK_MPV_MEMBER)
#undef SARVEK_MPV_MEMBER

    // The library with every function found, loaded on the first call (from any thread; the
    // others wait for it); null when it cannot be loaded. Never unloaded.
    static const MpvLibrary *instance();
    // Whether libmpv has been loaded in this process (tests).
    static bool isLoaded();
    // Why instance() returned null.
    static const char *loadError();
};
