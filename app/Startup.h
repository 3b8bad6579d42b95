// The application's start-up: what runs before the first frame, the two replies it does not
// wait for, and the application frame (MyApp.qml) with the splash screen as its first page.
//
// appMain (main.cpp) runs prepare() and then startFrame(). prepare() needs no window, so the
// tests run it as often as they like against a local server.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class Controller;
class Navigator;
class PluginRegistry;
class PreferenceStore;
class QQmlEngine;
class QQuickView;
class QQuickWindow;

// The television platforms' immersive mode (system bars hidden until swiped in). A desktop
// window has no system bars, so on the desktop form factor there is nothing to hide.
namespace StatusBarUtil {
void hideBottomBar();
void hideStatusBar();
}  // namespace StatusBarUtil

namespace Startup {

struct Options {
    // The preference store to use; null opens the default file (PreferenceStore.h).
    PreferenceStore *store = nullptr;
    // The host's native plug-ins; null when there is no host (tests), so nothing is shaped.
    PluginRegistry *plugins = nullptr;
    // Parent of the controller and of an opened store; both must live as long as the application.
    QObject *owner = nullptr;
    // The window about to show the first frame. The TLS set-up, and with it every request,
    // waits until that frame is shown, so that it does not compete with drawing it; null (tests)
    // sends at once.
    QQuickWindow *firstFrameOf = nullptr;
};

// Makes the folder Qt keeps compiled QML in (in the cache location) the user's alone, as the
// program's other folders; opens the store, installs the HTTP client factory, shapes the desktop window and starts
// libVLC, registers the global controller (its onInit runs here), sends "tv/settings" (see
// firstFrameOf), makes
// sure a player choice is stored, and sends "tv/userUpdate" for a stored user. The replies are
// handled whenever they arrive, by the handlers below. Returns the registered controller.
Controller *prepare(const Options &options = {});

// What the two start-up requests do with their replies (run on the UI thread).
void onSettingsReply(const QVariant &reply);
void onUserReply(const QVariant &reply);

// The JSON text a record is stored as: "null" for a null value, compact JSON otherwise.
QString jsonText(const QVariant &value);

// The interface language from the first frame on: the stored "lang", "ug" when none is stored.
QString initialLocale();

// Sets the locale, the theme font and the direction before the first frame and keeps font
// and direction following later locale changes.
void applyLocale();

// Loads the frame into the host's view, opens the splash screen as its first page ("/") and
// runs the controller's onReady after the first presented frame. False when the frame cannot
// be built (the reason is logged).
bool startFrame(QQmlEngine *engine, QQuickView *view, Controller *controller);

// The application's navigator (made by startFrame); null before.
Navigator *navigator();

}  // namespace Startup
