// Remote-control keys and directional focus movement on top of Qt Quick's focus.
//
// Qt Quick moves focus only with Tab. Here the arrow keys move it geometrically: once the
// focused item and every item above it have ignored an arrow key, the focus goes to the
// nearest focusable item on the screen in that direction, within the focus scope. Left
// means screen-left in right-to-left layouts too, as on a remote control.
//
// Focusable are visible, enabled items with activeFocusOnTab (CustomFocusWidget, Qt Quick
// Controls buttons, ...) or with `FocusSystem.focusable: true`; `FocusSystem.focusable:
// false` takes an item out. A scope is the window, an open Popup, or any item marked
// `FocusSystem.scope: true` (a page, a dialog): focus never leaves it by an arrow key.
//
// In a window with the FocusSystem, ListView, GridView and TableView do not move their
// current item on arrow keys: the focus moves between the delegates geometrically instead,
// and the focused delegate scrolls itself into view.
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
public:
    explicit FocusSystemAttached(QObject *parent) : QObject(parent) {}

    bool focusable() const { return m_focusable.value_or(false); }
    void setFocusable(bool on);
    // Set explicitly, either way; otherwise activeFocusOnTab decides.
    std::optional<bool> explicitFocusable() const { return m_focusable; }
    bool isScope() const { return m_scope; }
    void setScope(bool on);

signals:
    void focusableChanged();
    void scopeChanged();

private:
    std::optional<bool> m_focusable;
    bool m_scope = false;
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
    // The scope item holds: its nearest scope ancestor, else the window's content item.
    static QQuickItem *scopeOf(QQuickItem *item);
    // Focusable items inside scope, in item-tree order.
    static QList<QQuickItem *> focusables(QQuickItem *scope);

    // Where an arrow key moves focus from `from` (the focused item, or null when nothing is
    // focused); null when nothing lies in that direction.
    static QQuickItem *findNext(QQuickWindow *window, QQuickItem *from, RemoteKey direction);
    // Moves the window's focus by one arrow key and scrolls the new item into view; false
    // when nothing lies in that direction.
    static bool moveFocus(QQuickWindow *window, RemoteKey direction);

    static FocusSystemAttached *qmlAttachedProperties(QObject *object);
};
