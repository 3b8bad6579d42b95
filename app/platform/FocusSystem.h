// Remote-control keys and directional focus movement on top of Qt Quick's focus.
//
// Qt Quick moves focus only with Tab. Here the arrow keys move it geometrically: once the
// focused item and every item above it have ignored an arrow key, the focus goes to the
// nearest focusable item on the screen in that direction, within the focus scope. Left
// means screen-left in right-to-left layouts too, as on a remote control.
//
// The move: for Up and Down, a candidate overlapping the focused item's column (for Left and
// Right, its row) wins, nearest first; only when nothing lies in that beam, the nearest by a
// weighted distance. Inside one scrolling list Up and Down never pass over a row: rows of
// chips of different lengths, laid out from either side, are met one after the other (a lone
// item off the beam, a heading's "more" button, is no such row).
//
// A move the page names itself (an arrow handled by the focused item or one around it) whose
// target is not shown (hidden itself or inside a hidden parent, of no size, clipped away out of
// every scroll area, left in a view's pool) does not stand: the focus goes back and takes the
// default move instead. No move lands on what a user cannot see.
//
// Focusable are visible, enabled items with activeFocusOnTab (CustomFocusWidget, Qt Quick
// Controls buttons, ...) or with `FocusSystem.focusable: true`; `FocusSystem.focusable:
// false` takes an item out. A scope is the window, an open Popup, or any item marked
// `FocusSystem.scope: true` (a page, a dialog): focus never leaves it by an arrow key.
//
// A region (`FocusSystem.group: true`: a page's top bar, its content, a side menu, a list
// inside one) keeps the focus while something inside lies in the key's direction; leaving it,
// the focus goes only to a region that lies that way (for Left and Right, one beside it, never
// the top bar above), to the item nearest in the beam. With
// nothing focused, the first arrow goes into the item or region marked `FocusSystem.start:
// true` (the innermost one shown): that item, or the region's first item in reading order
// (for Left and Right, its first item from that side).
//
// In a window with the FocusSystem, ListView, GridView and TableView do not move their
// current item on arrow keys: the focus moves between the delegates geometrically instead,
// and the focused delegate scrolls itself into view.
//
// Layers (pages, dialogs, overlays) are opened as layers of the window, the last one opened on
// top (NavigatorView does this). While a layer is open on top, it holds the focus: opening it
// moves the focus into it, no key reaches an item beneath it (a focus request from beneath is
// turned back into the layer and remembered for the moment the layers above it close), and
// closing it gives the focus back to the item that had it when it opened (where a view reused
// that item for another entry meanwhile, to the tile named as it was). A focused tile its view
// let go or made anew gets the focus back the same way, else the nearest tile of its region.
//
// Where the focus lands is logged under the category "sarvek.focus" (info, off by default), for
// walks of the program driven from outside.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class QKeyEvent;
class QQuickItem;
class QQuickWindow;

enum class RemoteKey {
    None,
    Left,
    Up,
    Right,
    Down,
    Select,  // the OK key of a remote (Qt::Key_Select)
    Enter,   // Return and the keypad's Enter
    GameA,   // button A of a game pad
    Back,
    Play,
    Pause,
    PlayPause,
    Stop,
    FastForward,
    Rewind,
    Next,
    Previous,
    VolumeUp,
    VolumeDown,
    Mute,
    Menu,
    Info,
    ChannelUp,
    ChannelDown,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
};

enum class KeyResult { Handled, Ignored };

// Down: the first press; Repeat: presses generated while the key is held; Up: the release.
enum class KeyPhase { Down, Repeat, Up };

struct RemoteKeyEvent {
    RemoteKey key = RemoteKey::None;
    KeyPhase phase = KeyPhase::Down;
    int qtKey = 0;
};

// `FocusSystem.focusable` and `FocusSystem.scope` in QML.
class FocusSystemAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool focusable READ focusable WRITE setFocusable NOTIFY focusableChanged)
    Q_PROPERTY(bool scope READ isScope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(bool group READ isGroup WRITE setGroup NOTIFY groupChanged)
    Q_PROPERTY(bool start READ isStart WRITE setStart NOTIFY startChanged)
public:
    explicit FocusSystemAttached(QObject *parent) : QObject(parent) {}

    bool focusable() const { return m_focusable.value_or(false); }
    void setFocusable(bool on);
    // Set explicitly, either way; otherwise activeFocusOnTab decides.
    std::optional<bool> explicitFocusable() const { return m_focusable; }
    bool isScope() const { return m_scope; }
    void setScope(bool on);
    bool isGroup() const { return m_group; }
    void setGroup(bool on);
    bool isStart() const { return m_start; }
    void setStart(bool on);

signals:
    void focusableChanged();
    void scopeChanged();
    void groupChanged();
    void startChanged();

private:
    std::optional<bool> m_focusable;
    bool m_scope = false;
    bool m_group = false;
    bool m_start = false;
};

class FocusSystem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("FocusSystem offers attached properties only")
    QML_ATTACHED(FocusSystemAttached)
public:
    // Game pads reach Qt only through a bridge that turns buttons into key events; such a
    // bridge posts this key code for button A. (Qt has no key for it, and Space or Launch
    // keys exist on ordinary keyboards.) A platform whose key events carry the button some
    // other way installs a key mapper instead.
    static constexpr int GamepadButtonAKey = 0x01fe0001;

    // Consulted before the built-in table; returns RemoteKey::None to leave the event to it.
    using KeyMapper = std::function<RemoteKey(const QKeyEvent &)>;
    static void setKeyMapper(KeyMapper mapper);

    static RemoteKey remoteKey(int qtKey);
    static RemoteKey remoteKey(const QKeyEvent &event);
    // Empty for events that are no key press or release, and for the release half of an
    // auto-repeat (X11 sends release-press pairs while a key is held).
    static std::optional<RemoteKeyEvent> translate(const QKeyEvent *event);

    static bool isArrow(RemoteKey key);
    static bool isActivation(RemoteKey key);  // Select, Enter, GameA

    // Installs the default directional movement on a window; repeated calls do nothing.
    static void install(QQuickWindow *window);
    static bool isInstalled(const QQuickWindow *window);

    static bool isFocusable(const QQuickItem *item);
    static bool isScope(const QQuickItem *item);
    static bool isGroup(const QQuickItem *item);
    // The scope item holds: its nearest scope ancestor, else the window's content item.
    static QQuickItem *scopeOf(QQuickItem *item);
    // Focusable items inside scope, in item-tree order.
    static QList<QQuickItem *> focusables(QQuickItem *scope);

    // Where an arrow key moves focus from `from` (the focused item, or null when nothing is
    // focused); null when nothing lies in that direction.
    static QQuickItem *findNext(QQuickWindow *window, QQuickItem *from, RemoteKey direction);
    // Moves the window's focus by one arrow key and scrolls the new item into view; false
    // when nothing lies in that direction. With into (a region the move is to reach, the top
    // bar a key passes on to), the move lands there: on its item nearest the focused one when
    // the move would have gone elsewhere.
    static bool moveFocus(QQuickWindow *window, RemoteKey direction, QQuickItem *into = nullptr);

    // How a layer takes the focus when it opens, or when the focus comes back to it and the
    // item that held it is gone. A page keeps its own focus: its `autofocus` tile, else
    // nothing, so that the page's own focus requests decide. A dialog or overlay always takes
    // it: its `autofocus` tile, else its first focusable item, else its root.
    enum class Entry { Page, Dialog };

    // The item marked `autofocus` in scope that is shown and enabled; null when there is none.
    static QQuickItem *autofocusItem(QQuickItem *scope);
    // Moves the focus into scope as entry says; false when nothing inside took it.
    static bool enterScope(QQuickItem *scope, Entry entry);

    // Opens scope as the window's top layer. returnTo is the item to give the focus back to
    // when it closes (the focused item before it opened); the focus enters it unless it is
    // inside already. The scope must be in a window.
    static void openLayer(QQuickItem *scope, Entry entry, QQuickItem *returnTo);
    // Gives item the active focus, unless it lies in a layer beneath the top one: then it only
    // becomes the item that gets the focus back once the layers above have closed. What
    // FocusHandle and the focus tiles ask through.
    static void requestFocus(QQuickItem *item, Qt::FocusReason reason = Qt::OtherFocusReason);
    // Closes a layer opened with openLayer. When it was on top, the focus goes back to where it
    // was when it opened, else to the last focus in the layer now on top, else into that layer
    // as its entry says; true when an item took the focus. A layer closed beneath others hands
    // its return item to the one above it.
    static bool closeLayer(QQuickWindow *window, QQuickItem *scope);
    // The item holding the focus in scope: the focused item when it lies inside, else, for a
    // layer beneath the top one, the item inside it that gets the focus back; else null.
    static QQuickItem *focusHolder(QQuickItem *scope);
    // The window's top layer; null when none is open.
    static QQuickItem *topLayer(const QQuickWindow *window);

    static FocusSystemAttached *qmlAttachedProperties(QObject *object);
};
