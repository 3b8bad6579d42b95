/*
 * Wraps the raw xcb requests the host window needs: finding the X connection, interning atoms,
 * asking for direct-rendering extensions, setting the window's theme-variant property and polling
 * the pointer buttons. Each function first gets the connection from Qt's X11 native interface and
 * does nothing, or answers false, when there is none. DestroyWatcher is a native event filter that
 * sees every xcb event. It notices the DestroyNotify of its watched window and runs its callback
 * once. From then on it swallows the errors Qt's requests cause on the recently destroyed windows.
 */
#include "X11Window.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace x11 {

namespace {

xcb_connection_t *connection()
{
    // Under any other Qt platform there is no xcb connection, so every caller gets null and skips
    // its request.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    // A synchronous round trip; with only_if_exists 0 the server creates the atom if needed. A
    // failed request gives a null reply, which maps to XCB_ATOM_NONE; free(nullptr) is harmless.
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

}  // namespace

bool available()
{
    return connection() != nullptr;
}

bool offersDirectRendering()
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    // Asked together, answered in one round trip.
    static const char *const names[] = {"DRI3", "DRI2", "NV-GLX"};
    // All queries are sent before any reply is awaited, so the three cost one round trip instead
    // of three.
    xcb_query_extension_cookie_t cookies[std::size(names)];
    for (size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_query_extension(c, uint16_t(strlen(names[i])), names[i]);
    bool present = false;
    for (const xcb_query_extension_cookie_t &cookie : cookies) {
        xcb_query_extension_reply_t *reply = xcb_query_extension_reply(c, cookie, nullptr);
        // Every reply is still fetched and freed after a match, so none of the cookies is left
        // unanswered.
        present = present || (reply && reply->present);
        free(reply);
    }
    return present;
}

void setThemeVariant(QWindow *window, bool dark)
{
    xcb_connection_t *c = connection();
    if (!c || !window || !window->handle())
        return;
    const xcb_atom_t property = internAtom(c, "_GTK_THEME_VARIANT");
    const xcb_atom_t utf8 = internAtom(c, "UTF8_STRING");
    if (property == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return;
    const QByteArray value = dark ? QByteArrayLiteral("dark") : QByteArrayLiteral("light");
    // An 8-bit UTF8_STRING holding exactly the bytes of "dark" or "light", with no terminating
    // zero, replacing any earlier value.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), property, utf8, 8,
                        uint32_t(value.size()), value.constData());
    // xcb buffers requests; without the flush the property could wait until Qt next flushes the
    // connection.
    xcb_flush(c);
}

bool pointerButtonDown()
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    // Only the first screen's root is queried, and only buttons 1 to 3 count as held.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return false;
    xcb_query_pointer_reply_t *reply =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr);
    const bool down = reply
        && (reply->mask
            & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3));
    free(reply);
    return down;
}

DestroyWatcher::DestroyWatcher(QWindow *window, std::function<void()> destroyed)
    : m_destroyed(std::move(destroyed))
{
    // Off X11 or without a window, m_window stays 0 and no filter is installed, which the
    // destructor relies on.
    if (!connection() || !window)
        return;
    m_window = quint32(window->winId());
    QCoreApplication::instance()->installNativeEventFilter(this);
}

DestroyWatcher::~DestroyWatcher()
{
    // The application may already be gone at this point, and there would then be no filter list to
    // leave.
    if (m_window && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool DestroyWatcher::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events forwarded with SendEvent, so clearing it lets a sent DestroyNotify
    // count as well. A type of 0 is an error reply.
    const uint8_t type = event->response_type & ~0x80;
    if (type == 0 && m_gone) {
        // Qt still talks to the windows it does not know are gone; those errors mean nothing.
        const auto *error = reinterpret_cast<const xcb_generic_error_t *>(event);
        // Returning true stops Qt from handling the error, so nothing is logged for a window in
        // the list.
        return m_deadWindows.contains(error->resource_id);
    }
    if (type != XCB_DESTROY_NOTIFY)
        return false;
    const auto *notify = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
    // The server destroys the children (the view) before the window itself.
    m_deadWindows.append(notify->window);
    // The list holds the 32 most recent ids; the oldest is dropped first.
    if (m_deadWindows.size() > 32)
        m_deadWindows.removeFirst();
    // A repeated notice for the watched window is ignored once m_gone is set, so the callback runs
    // at most once.
    if (notify->window != m_window || m_gone)
        return false;
    m_gone = true;
    if (m_destroyed)
        m_destroyed();
    // False lets Qt process the DestroyNotify as usual too.
    return false;
}

}  // namespace x11
