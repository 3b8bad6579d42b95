/* Asks an X11 window to close the way a window manager's close button does: a WM_PROTOCOLS
 * client message carrying WM_DELETE_WINDOW. Usage: x11_send_delete <window id> */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xcb/xcb.h>

static xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t result = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return result;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <window id>\n", argv[0]);
        return 2;
    }
    /* Base 0 accepts decimal, "0x" hexadecimal and leading-zero octal ids. */
    xcb_window_t window = (xcb_window_t)strtoul(argv[1], NULL, 0);
    /* A null display name means the DISPLAY environment variable is used. */
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    /* xcb_connect returns a connection object even on failure, so the error has to be asked for. */
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "cannot connect to the display\n");
        return 1;
    }
    xcb_client_message_event_t event;
    memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    /* Format 32 makes the data five 32-bit words: the protocol atom, then the timestamp. */
    event.format = 32;
    event.window = window;
    event.type = atom(c, "WM_PROTOCOLS");
    event.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_void_cookie_t cookie =
        xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT, (const char *)&event);
    /* Waits for the server's answer, so a nonexistent window id makes the exit status 1. */
    xcb_generic_error_t *error = xcb_request_check(c, cookie);
    int status = error ? 1 : 0;
    free(error);
    xcb_disconnect(c);
    return status;
}
