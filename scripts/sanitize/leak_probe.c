/* Built and run by scripts/sanitize.sh before the suite, with the same suppressions: two leaks
 * of ours, one plain and one made through GLib (as our GStreamer and Qt code allocate through
 * it), must still be reported. A suppression that matched a whole system library would hide the
 * second one and fail this probe. */
#include <glib.h>
#include <stdio.h>
#include <stdlib.h>

void *volatile sink;

static void __attribute__((noinline)) leak_plainly(void)
{
    sink = malloc(48);
    sink = NULL;
}

static void __attribute__((noinline)) leak_through_glib(void)
{
    sink = g_strdup("kept by nobody");
    sink = NULL;
}

int main(void)
{
    leak_plainly();
    leak_through_glib();
    puts("leak probe: two blocks left unreachable");
    return 0;
}
