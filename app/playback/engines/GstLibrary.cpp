/*
 * Loads GStreamer, GObject and GIO with dlopen on first use and fills GstLibrary's function
 * pointers by name. It also defines a GStreamer source element type that claims every scheme but
 * https. instance() loads once and keeps the result. refuseAllButHttps registers the type once,
 * after collecting the schemes it claims. GStreamer then picks this element for those addresses by
 * rank. Its set_uri accepts any address, and its first READY to PAUSED change posts a resource
 * error and fails.
 */
#include "playback/engines/GstLibrary.h"

#include <QByteArray>
#include <QDebug>
#include <QList>

#include <dlfcn.h>

namespace {

void *openLibrary(const char *name)
{
    // RTLD_LOCAL keeps these symbols out of the global namespace; they are reached only through
    // dlsym.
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
    // Any missing library makes the whole set unusable.
    if (!gst || !gobject || !gio)
        return nullptr;
    static GstLibrary library;
    bool complete = true;
// Each lambda casts dlsym's result to its slot's own function pointer type. A miss is logged and
// marks the set incomplete, and resolving goes on, so every missing name is logged.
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
    SARVEK_GST_FUNCTIONS(SARVEK_GST_FROM_GST)
    SARVEK_GOBJECT_FUNCTIONS(SARVEK_GST_FROM_GOBJECT)
    SARVEK_GIO_FUNCTIONS(SARVEK_GST_FROM_GIO)
#undef SARVEK_GST_FROM_GST
#undef SARVEK_GST_FROM_GOBJECT
#undef SARVEK_GST_FROM_GIO
    return complete ? &library : nullptr;
}

// The source that takes every address but an https one. GStreamer picks the source for an
// address by its scheme and rank, and tries the next one when a source declines the address;
// so this one takes it and fails when asked to start, which its user reports as a broken
// address.
struct AddressRefuser {
    GstElement element;
    gchar *uri;
};
struct AddressRefuserClass {
    GstElementClass parent;
};

GstElementClass *refuserParent = nullptr;
GstStaticPadTemplate refuserSource = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

GstStateChangeReturn refuserChangeState(GstElement *element, GstStateChange transition)
{
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) {
        const GstLibrary *gst = GstLibrary::instance();
        const gchar *uri = reinterpret_cast<AddressRefuser *>(element)->uri;
        // gst_element_message_full takes ownership of the text and the debug string, hence the
        // copies. The posted error is the failure the engine's user sees.
        gst->gst_element_message_full(element, GST_MESSAGE_ERROR, gst->gst_resource_error_quark(),
                                      GST_RESOURCE_ERROR_OPEN_READ, gst->g_strdup("only https addresses are read"),
                                      gst->g_strdup(uri ? uri : ""), __FILE__, __func__, __LINE__);
        return GST_STATE_CHANGE_FAILURE;
    }
    // Every other transition is passed to the parent GstElement class.
    return refuserParent->change_state(element, transition);
}

void refuserFinalize(GObject *object)
{
    // Frees the address kept by refuserSetUri, then chains to the parent's finalize.
    GstLibrary::instance()->g_free(reinterpret_cast<AddressRefuser *>(object)->uri);
    reinterpret_cast<GObjectClass *>(refuserParent)->finalize(object);
}

void refuserClassInit(gpointer klass, gpointer)
{
    const GstLibrary *gst = GstLibrary::instance();
    // The parent class is saved here for the chaining in refuserChangeState and refuserFinalize.
    refuserParent = static_cast<GstElementClass *>(gst->g_type_class_peek_parent(klass));
    reinterpret_cast<GObjectClass *>(klass)->finalize = refuserFinalize;
    auto *elementClass = static_cast<GstElementClass *>(klass);
    elementClass->change_state = refuserChangeState;
    gst->gst_element_class_set_static_metadata(elementClass, "Address refuser", "Source/Network",
                                               "Takes every address but an https one and fails", "Sarvek TV");
    gst->gst_element_class_add_static_pad_template(elementClass, &refuserSource);
}

void refuserInit(GTypeInstance *instance, gpointer)
{
    const GstLibrary *gst = GstLibrary::instance();
    // One always-present src pad, so the element can be linked as any source is.
    gst->gst_element_add_pad(reinterpret_cast<GstElement *>(instance), gst->gst_pad_new_from_static_template(&refuserSource, "src"));
}

// Registered as a source, so GStreamer considers it when picking a source element for an address.
GstURIType refuserUriType(GType) { return GST_URI_SRC; }

// Every scheme but https: those the installed sources take, and the common ones besides, in
// case a source for them is registered later. Made once, before the type is registered.
QList<QByteArray> refusedSchemes;
// Holds pointers into refusedSchemes' byte arrays, so refusedSchemes must stay unchanged while the
// list is in use. The list ends with a null entry.
QList<const gchar *> refusedSchemeList;

void collectRefusedSchemes(const GstLibrary &gst)
{
    QList<QByteArray> schemes{"http", "file", "data", "ftp", "sftp", "smb", "rtsp", "rtsps", "rtsp-sdp", "rtmp",
                              "rtmps", "rtp", "srt", "udp", "tcp", "mms", "mmsh", "dvb", "dvd", "cdda", "vcd",
                              "appsrc", "fd", "pipe"};
    // GST_RANK_NONE as minimum rank lists source factories of every rank.
    GList *factories = gst.gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_SRC, GST_RANK_NONE);
    for (GList *it = factories; it; it = it->next) {
        auto *factory = static_cast<GstElementFactory *>(it->data);
        if (gst.gst_element_factory_get_uri_type(factory) != GST_URI_SRC)
            continue;
        const gchar *const *protocols = gst.gst_element_factory_get_uri_protocols(factory);
        for (; protocols && *protocols; ++protocols) {
            // Schemes are lowercased and kept once each; e.g. a factory offering "HTTP" adds
            // nothing, since "http" is already listed.
            const QByteArray scheme = QByteArray(*protocols).toLower();
            if (!schemes.contains(scheme))
                schemes.append(scheme);
        }
    }
    gst.gst_plugin_feature_list_free(factories);
    // Removed last, so an https entry offered by any factory is dropped too.
    schemes.removeAll(QByteArrayLiteral("https"));
    refusedSchemes = schemes;
    for (const QByteArray &scheme : std::as_const(refusedSchemes))
        refusedSchemeList.append(scheme.constData());
    refusedSchemeList.append(nullptr);
}

const gchar *const *refuserProtocols(GType) { return refusedSchemeList.constData(); }

gchar *refuserGetUri(GstURIHandler *handler)
{
    return GstLibrary::instance()->g_strdup(reinterpret_cast<AddressRefuser *>(handler)->uri);
}

gboolean refuserSetUri(GstURIHandler *handler, const gchar *uri, GError **)
{
    const GstLibrary *gst = GstLibrary::instance();
    auto *self = reinterpret_cast<AddressRefuser *>(handler);
    gst->g_free(self->uri);
    self->uri = gst->g_strdup(uri);
    // Accepting every address keeps GStreamer from moving on to the next source, so the failure
    // comes from refuserChangeState.
    return TRUE;
}

void refuserUriInit(gpointer iface, gpointer)
{
    auto *uri = static_cast<GstURIHandlerInterface *>(iface);
    uri->get_type = refuserUriType;
    uri->get_protocols = refuserProtocols;
    uri->get_uri = refuserGetUri;
    uri->set_uri = refuserSetUri;
}

}  // namespace

void GstLibrary::refuseAllButHttps() const
{
    // A function-local static runs the registration once per process even across threads. Later
    // calls only repeat the warning if it failed.
    static const bool registered = [this] {
        // The schemes must exist before the type is registered, because get_protocols returns this
        // list.
        collectRefusedSchemes(*this);
        const GType type = g_type_register_static_simple(gst_element_get_type(), "SarvekAddressRefuser",
                                                         sizeof(AddressRefuserClass), refuserClassInit,
                                                         sizeof(AddressRefuser), refuserInit, GTypeFlags(0));
        const GInterfaceInfo uri{refuserUriInit, nullptr, nullptr};
        g_type_add_interface_static(type, gst_uri_handler_get_type(), &uri);
        // Above every source GStreamer has (souphttpsrc and filesrc are primary).
        return gst_element_register(nullptr, "sarvekaddressrefuser", GST_RANK_PRIMARY + 100, type) != FALSE;
    }();
    if (!registered)
        qWarning().noquote() << "GStreamer could not be kept to https addresses";
}

const GstLibrary *GstLibrary::instance()
{
    // Loaded on the first call. A null result stays null for the rest of the run.
    static const GstLibrary *library = load();
    return library;
}
