#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into its own folder
# (${BUILD_DIR:-build-asan}) and runs the whole suite there; extra arguments go to ctest
# (e.g. -R tst_home). A memory error, a leak in our code or undefined behaviour fails the test
# it happens in. What lies in system libraries (Qt, fontconfig, Mesa, libVLC, ...) is
# suppressed by scripts/sanitize/*.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_DIR=${BUILD_DIR:-build-asan}
JOBS=${JOBS:-3}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSARVEK_SANITIZE=ON
fi
nice cmake --build "$BUILD_DIR" -j"$JOBS"

SUPP=$ROOT/scripts/sanitize
# Libraries stay loaded until exit (see keep_loaded.c), so that leaks in them keep their names.
KEEP_LOADED=$(cd "$BUILD_DIR" && pwd)/keep_loaded.so
cc -shared -fPIC -O2 -o "$KEEP_LOADED" "$SUPP/keep_loaded.c"
export LD_PRELOAD="$KEEP_LOADED${LD_PRELOAD:+:$LD_PRELOAD}"
# Leaks are checked at every exit, against the suppressions.
# verify_asan_link_order=0: the preloaded keep_loaded.so comes before the ASan runtime.
# fast_unwind_on_malloc=0: GLib, GStreamer and PulseAudio are built without frame pointers, so
# the fast unwinder ends their allocation stacks at g_malloc or pa_xmalloc, where a suppression
# could not tell their leaks from ours; eight frames name the caller and keep the cost low.
# alloc_dealloc_mismatch=0: libVLC's HLS reader (vlc/plugins/demux/libadaptive_plugin.so) frees
# with free() blocks it made with operator new, on every HLS stream; this ASan has no suppression
# for that report, so the check is off (new/free pairs are the same allocator on glibc).
# intercept_tls_get_addr=0: with libVLC's ALSA output loaded, the dynamic-TLS record ASan keeps
# from __tls_get_addr gets a block at a bogus address (0x250f...), and the leak check crashes
# scanning it ("Tracer caught signal 11"). Unscanned, such blocks can only add leak reports, never
# hide one.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1:verify_asan_link_order=0:fast_unwind_on_malloc=0:malloc_context_size=8:alloc_dealloc_mismatch=0:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$SUPP/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$SUPP/ubsan.supp}
export QT_QPA_PLATFORM=offscreen
# The OpenGL suites draw with Mesa on the CPU. llvmpipe registers the frames of its generated code
# with the unwinder, whose first look-up then allocates while holding the unwinder's lock; with the
# slow unwinder on every malloc (above) that allocation waits on the same lock for ever. softpipe
# generates no code.
export GALLIUM_DRIVER=softpipe

# The suppressions must not hide a leak of ours: a probe that leaks plainly and through GLib has to
# fail with both leaks named.
PROBE=$(cd "$BUILD_DIR" && pwd)/leak_probe
# shellcheck disable=SC2046
cc -fsanitize=address -fno-omit-frame-pointer -g -O0 -o "$PROBE" "$SUPP/leak_probe.c" $(pkg-config --cflags --libs glib-2.0)
probe_out=$("$PROBE" 2>&1) && probe_status=0 || probe_status=$?
# GLib is built without frame pointers, so the second leak's stack may end in g_malloc: it is
# counted, not looked up by name.
if [ "$probe_status" = 0 ] || ! grep -q 'leak_plainly' <<<"$probe_out" \
  || [ "$(grep -c '^Direct leak of' <<<"$probe_out")" != 2 ]; then
  echo "$probe_out"
  echo "sanitizer suite: the leak suppressions hide a leak of ours (leak probe exit $probe_status)"
  exit 1
fi
echo "leak probe: both leaks of ours reported (exit $probe_status), the suppressions hide none of them"

cd "$BUILD_DIR"
start=$(date +%s)
status=0
ctest --output-on-failure -j"$JOBS" "$@" || status=$?
echo "sanitizer suite: $(( $(date +%s) - start )) s, exit $status"
exit "$status"
