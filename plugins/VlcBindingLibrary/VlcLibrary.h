// libVLC, loaded when the first player is made rather than with the plug-in (which the host
// links, so every start would map it). libVLC's header gives the types; the functions are
// looked up once.
#pragma once

#include <vlc/vlc.h>

#define SARVEK_VLC_FUNCTIONS(X)                                                                    \
    X(libvlc_new) X(libvlc_release) X(libvlc_errmsg) X(libvlc_media_player_new)                    \
    X(libvlc_media_player_release) X(libvlc_media_player_event_manager) X(libvlc_event_attach)     \
    X(libvlc_event_detach) X(libvlc_video_set_callbacks) X(libvlc_video_set_format_callbacks)      \
    X(libvlc_media_new_location) X(libvlc_media_add_option) X(libvlc_media_release)                \
    X(libvlc_media_player_set_media) X(libvlc_media_player_get_media) X(libvlc_media_player_play)  \
    X(libvlc_media_player_set_pause) X(libvlc_media_player_stop) X(libvlc_media_player_set_time)   \
    X(libvlc_media_player_set_rate) X(libvlc_media_player_get_rate) X(libvlc_audio_set_volume)     \
    X(libvlc_audio_get_volume) X(libvlc_audio_get_track_description) X(libvlc_audio_set_track)     \
    X(libvlc_video_get_spu_description) X(libvlc_video_set_spu)                                    \
    X(libvlc_track_description_list_release) X(libvlc_media_tracks_get)                           \
    X(libvlc_media_tracks_release) X(libvlc_video_get_track) X(libvlc_video_set_track)               \
    X(libvlc_media_player_is_seekable) X(libvlc_media_player_get_time)

struct VlcLibrary {
#define SARVEK_VLC_MEMBER(name) decltype(&::name) name = nullptr;
    SARVEK_VLC_FUNCTIONS(SARVEK_VLC_MEMBER)
#undef SARVEK_VLC_MEMBER

    // Loaded on the first call (any thread; others wait); null when it cannot be. Never
    // unloaded.
    static const VlcLibrary *instance();
    static bool isLoaded();
    static const char *loadError();
};
