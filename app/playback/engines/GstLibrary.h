// The few GStreamer and GLib calls of the Qt Multimedia engine's https hook, looked up in the
// libraries Qt Multimedia's GStreamer backend loads anyway, once the first such engine is made:
// the program does not link them, so no start maps them.
#pragma once

// GLib names struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#include <gst/gst.h>
#pragma pop_macro("signals")

#define SARVEK_GST_FUNCTIONS(X)                                                                    \
    X(gst_is_initialized) X(gst_init) X(gst_bin_get_type) X(gst_element_get_type)                  \
    X(gst_uri_handler_get_type) X(gst_element_register) X(gst_element_class_set_static_metadata)  \
    X(gst_element_class_add_static_pad_template) X(gst_pad_new_from_static_template)               \
    X(gst_element_add_pad) X(gst_element_message_full) X(gst_resource_error_quark)                  \
    X(gst_element_factory_list_get_elements) X(gst_element_factory_get_uri_type)                  \
    X(gst_element_factory_get_uri_protocols) X(gst_plugin_feature_list_free)
#define SARVEK_GOBJECT_FUNCTIONS(X)                                                                \
    X(g_object_class_find_property) X(g_object_set) X(g_object_unref) X(g_value_get_object)        \
    X(g_type_class_ref) X(g_signal_lookup) X(g_signal_add_emission_hook) X(g_error_free)           \
    X(g_type_register_static_simple) X(g_type_add_interface_static) X(g_type_class_peek_parent)    \
    X(g_strdup) X(g_free)
#define SARVEK_GIO_FUNCTIONS(X) X(g_tls_file_database_new)

struct GstLibrary {
#define SARVEK_GST_MEMBER(name) decltype(&::name) name = nullptr;
    SARVEK_GST_FUNCTIONS(SARVEK_GST_MEMBER)
    SARVEK_GOBJECT_FUNCTIONS(SARVEK_GST_MEMBER)
    SARVEK_GIO_FUNCTIONS(SARVEK_GST_MEMBER)
#undef SARVEK_GST_MEMBER

    // Loaded on the first call; null when a library or a function is missing. Never unloaded.
    static const GstLibrary *instance();

    // From now on GStreamer reads no address but an https one in this process: every other
    // scheme any installed source takes (http, file, data, ftp, rtsp ...), as an HLS playlist's
    // segments and keys name them and its demuxers fetch them on their own, goes to a source
    // that fails as a broken address does. https sources are not touched. Needs GStreamer
    // initialised; once per process.
    void refuseAllButHttps() const;
};
