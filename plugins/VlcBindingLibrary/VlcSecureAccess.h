// Modules built into the binding and handed to libVLC as static modules. An access module: every
// address libVLC opens itself (the first address, each segment, key and playlist refresh of an
// HLS stream, each redirect hop) goes through it. It takes the plain-http schemes first and
// refuses them, and it opens https through libVLC's own https access, following a redirect only
// when the new address is https too. libVLC's HLS reader fetches through access modules only
// with --adaptive-use-access, which the binding sets. And a TLS client module that gives every
// connection of an instance one set of credentials, the authorities read once.
#pragma once

struct libvlc_instance_t;

namespace VlcSecureAccess {

// Whether libVLC has taken the module in (it does so in its first libvlc_new). False means
// this process's libVLC would fetch plain addresses inside a stream unchecked.
bool registered();

// The media option that tells the module which of the binding's streams an access serves
// ("name=number"); 0 when none was given.
constexpr const char *kStreamOption = "sarvek-stream";

// Called (on libVLC's threads) with the scheme of each address refused and the stream it was
// for.
void setRefusalHandler(void (*handler)(const char *scheme, long long stream));

// Lets go of the instance's shared TLS credentials; called before the instance is released,
// once none of its connections is open any more.
void releaseSharedTls(libvlc_instance_t *instance);

// Sets a text variable of one libVLC media player (a libvlc_media_player_t), which the objects
// it makes (its video output among them) inherit; false when it could not be set.
bool setPlayerText(void *player, const char *name, const char *value);

}  // namespace VlcSecureAccess
