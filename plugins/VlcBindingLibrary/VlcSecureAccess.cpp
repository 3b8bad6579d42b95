#include "VlcSecureAccess.h"

// Built into the binding rather than installed beside libVLC's plug-ins: libVLC's core takes
// the modules named by the vlc_static_modules array its process defines.
#define MODULE_NAME sarvek_secure_access
#define MODULE_STRING "sarvek_secure_access"

#include <vlc_common.h>
#include <vlc_access.h>
#include <vlc_modules.h>
#include <vlc_plugin.h>
#include <vlc_tls.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <strings.h>
#include <utility>

namespace {

// Above every access module libVLC ships, so ours is asked first for its schemes.
constexpr int kFirst = 1000000;

std::atomic<bool> g_registered{false};
std::atomic<void (*)(const char *, long long)> g_refusalHandler{nullptr};

// The binding links no part of libVLC (it loads it when the first player is made); by the time
// libVLC calls into this module its core is loaded, and the two functions are found there.
struct Core {
    module_t *(*need)(vlc_object_t *, const char *, const char *, bool) = nullptr;
    void (*unneed)(vlc_object_t *, module_t *) = nullptr;
    int (*inherit)(vlc_object_t *, const char *, int, vlc_value_t *) = nullptr;
    vlc_tls_creds_t *(*tlsCreate)(vlc_object_t *) = nullptr;
    void (*tlsDelete)(vlc_tls_creds_t *) = nullptr;
    int (*varCreate)(vlc_object_t *, const char *, int) = nullptr;
    int (*varSet)(vlc_object_t *, const char *, int, vlc_value_t) = nullptr;
};

const Core &core()
{
    static const Core found = [] {
        Core c;
        if (void *handle = dlopen("libvlccore.so.9", RTLD_NOW | RTLD_NOLOAD)) {
            c.need = reinterpret_cast<decltype(c.need)>(dlsym(handle, "module_need"));
            c.unneed = reinterpret_cast<decltype(c.unneed)>(dlsym(handle, "module_unneed"));
            c.inherit = reinterpret_cast<decltype(c.inherit)>(dlsym(handle, "var_Inherit"));
            c.tlsCreate = reinterpret_cast<decltype(c.tlsCreate)>(dlsym(handle, "vlc_tls_ClientCreate"));
            c.tlsDelete = reinterpret_cast<decltype(c.tlsDelete)>(dlsym(handle, "vlc_tls_Delete"));
            c.varCreate = reinterpret_cast<decltype(c.varCreate)>(dlsym(handle, "var_Create"));
            c.varSet = reinterpret_cast<decltype(c.varSet)>(dlsym(handle, "var_SetChecked"));
        }
        return c;
    }();
    return found;
}

std::mutex g_mutex;
// Accesses whose https open is under way beneath this module: there the next https module
// (libVLC's own) is the one asked.
std::set<vlc_object_t *> g_opening;
// The libVLC https module each open access runs on, unloaded when the access closes.
std::map<vlc_object_t *, module_t *> g_opened;

void refuse(vlc_object_t *object, const char *scheme)
{
    // The access is a descendant of the input its media option was set on.
    vlc_value_t stream{};
    const Core &c = core();
    if (!c.inherit || c.inherit(object, VlcSecureAccess::kStreamOption, VLC_VAR_INTEGER, &stream) != VLC_SUCCESS)
        stream.i_int = 0;
    if (auto handler = g_refusalHandler.load())
        handler(scheme, stream.i_int);
}

bool isHttps(const char *url) { return url && strncasecmp(url, "https://", 8) == 0; }

// VLC_ACCESS_REDIRECT with the address left as it was: libVLC's core stops looking for another
// module for the scheme and fails the open, so no module behind this one ever connects.
int refusePlain(vlc_object_t *object)
{
    refuse(object, reinterpret_cast<stream_t *>(object)->psz_name);
    return VLC_ACCESS_REDIRECT;
}

int openSecure(vlc_object_t *object)
{
    auto *access = reinterpret_cast<stream_t *>(object);
    {
        std::lock_guard lock(g_mutex);
        if (g_opening.count(object))
            return VLC_EGENERIC;
        g_opening.insert(object);
    }
    const Core &c = core();
    char *const url = access->psz_url;
    module_t *https = c.need && c.unneed ? c.need(object, "access", access->psz_name, true) : nullptr;
    {
        std::lock_guard lock(g_mutex);
        g_opening.erase(object);
        if (https)
            g_opened[object] = https;
    }
    if (https)
        return VLC_SUCCESS;
    if (access->psz_url == url)
        return VLC_ACCESS_REDIRECT;   // failed: no other module tries the address again
    if (isHttps(access->psz_url))
        return VLC_ACCESS_REDIRECT;   // libVLC's core opens the new https address (through us)
    // A redirect to any other scheme (http, file, ...) ends here.
    const char *target = access->psz_url;
    const char *end = strstr(target, ":");
    char scheme[16] = {};
    if (end && end - target < int(sizeof scheme))
        memcpy(scheme, target, size_t(end - target));
    refuse(object, scheme[0] ? scheme : "unknown");
    free(access->psz_url);
    access->psz_url = url;
    return VLC_ACCESS_REDIRECT;
}

void closeSecure(vlc_object_t *object)
{
    module_t *https = nullptr;
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_opened.find(object);
        if (it == g_opened.end())
            return;
        https = it->second;
        g_opened.erase(it);
    }
    core().unneed(object, https);
}

// One set of client credentials per libVLC instance for all its https connections. libVLC makes
// new credentials for each connection it opens (each playlist refresh, segment and key of an HLS
// stream fetched through the access modules), and each time GnuTLS reads and parses the system's
// authorities and our trust folder again: several times per channel change. The authorities do
// not change while the instance lives; every connection still checks its server's certificate
// and name against them in its own handshake.
std::mutex g_tlsMutex;
std::map<libvlc_int_t *, vlc_tls_creds_t *> g_sharedTls;
thread_local bool t_makingSharedTls = false;

vlc_tls_t *openSharedSession(vlc_tls_creds_t *creds, vlc_tls_t *sock, const char *host, const char *const *alpn)
{
    auto *shared = static_cast<vlc_tls_creds_t *>(creds->sys);
    return shared->open(shared, sock, host, alpn);
}

int handshakeShared(vlc_tls_creds_t *creds, vlc_tls_t *session, const char *host, const char *service, char **alp)
{
    auto *shared = static_cast<vlc_tls_creds_t *>(creds->sys);
    return shared->handshake(shared, session, host, service, alp);
}

int openSharedTls(vlc_object_t *object)
{
    // The shared credentials themselves come from the next module (libVLC's GnuTLS).
    if (t_makingSharedTls)
        return VLC_EGENERIC;
    const Core &c = core();
    if (!c.tlsCreate || !c.tlsDelete)
        return VLC_EGENERIC;
    vlc_tls_creds_t *shared = nullptr;
    {
        std::lock_guard lock(g_tlsMutex);
        vlc_tls_creds_t *&made = g_sharedTls[object->obj.libvlc];
        if (!made) {
            // Made under the instance, which outlives its connections, from the instance's
            // trust options, which every connection's credentials read as well.
            t_makingSharedTls = true;
            made = c.tlsCreate(VLC_OBJECT(object->obj.libvlc));
            t_makingSharedTls = false;
        }
        shared = made;
    }
    if (!shared)
        return VLC_EGENERIC;
    auto *creds = reinterpret_cast<vlc_tls_creds_t *>(object);
    creds->sys = shared;
    creds->open = openSharedSession;
    creds->handshake = handshakeShared;
    return VLC_SUCCESS;
}

void closeSharedTls(vlc_object_t *) {}

}  // namespace

vlc_module_begin()
    set_shortname("Secure access")
    set_description("https only, redirects only to https")
    set_category(CAT_INPUT)
    set_subcategory(SUBCAT_INPUT_ACCESS)
    set_capability("access", kFirst)
    add_shortcut("https")
    set_callbacks(openSecure, closeSecure)
    add_integer(VlcSecureAccess::kStreamOption, 0, "Stream", "The binding's stream an access serves", true)
        change_safe()
    add_submodule()
        set_description("Plain http refused")
        set_capability("access", kFirst)
        add_shortcut("http", "unsv", "itpc", "icyx", "mmsh")
        set_callbacks(refusePlain, NULL)
    add_submodule()
        set_description("One set of TLS client credentials")
        set_capability("tls client", kFirst)
        set_callbacks(openSharedTls, closeSharedTls)
vlc_module_end()

namespace {

int registerModule(vlc_set_cb set, void *opaque)
{
    const int result = vlc_entry__sarvek_secure_access(set, opaque);
    if (result == 0)
        g_registered = true;
    return result;
}

}  // namespace

// libVLC's core declares this weak and reads it in its first libvlc_new; the host links the
// binding, so the definition is in the process before libVLC is loaded.
extern "C" {
__attribute__((visibility("default"))) int (*vlc_static_modules[])(vlc_set_cb, void *) = {registerModule, nullptr};
}

namespace VlcSecureAccess {

bool registered() { return g_registered; }

void setRefusalHandler(void (*handler)(const char *scheme, long long stream)) { g_refusalHandler = handler; }

void releaseSharedTls(libvlc_instance_t *instance)
{
    // libVLC's instance handle starts with its core object (libvlc_internal.h).
    libvlc_int_t *root = instance ? *reinterpret_cast<libvlc_int_t **>(instance) : nullptr;
    vlc_tls_creds_t *shared = nullptr;
    {
        std::lock_guard lock(g_tlsMutex);
        const auto it = g_sharedTls.find(root);
        if (it == g_sharedTls.end())
            return;
        shared = it->second;
        g_sharedTls.erase(it);
    }
    if (shared)
        core().tlsDelete(shared);
}

bool setPlayerText(void *player, const char *name, const char *value)
{
    const Core &c = core();
    if (!player || !c.varCreate || !c.varSet)
        return false;
    // A media player is a libVLC object (libvlc_internal.h); what it makes inherits from it.
    auto *object = static_cast<vlc_object_t *>(player);
    if (c.varCreate(object, name, VLC_VAR_STRING) != VLC_SUCCESS)
        return false;
    vlc_value_t text{};
    text.psz_string = const_cast<char *>(value);
    return c.varSet(object, name, VLC_VAR_STRING, text) == VLC_SUCCESS;
}

}  // namespace VlcSecureAccess
