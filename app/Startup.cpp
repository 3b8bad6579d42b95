#include "Startup.h"

#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/Routes.h"
#include "Utils/Translator.h"
#include "components/FocusNavigatorObserver.h"
#include "pages/splash/SplashState.h"
#include "platform/DesktopWindow.h"
#include "platform/FontMap.h"

#include <QGuiApplication>
#include "platform/IconFonts.h"
#include "platform/LocalFiles.h"
#include "platform/HttpClientFactory.h"
#include "platform/Navigator.h"
#include "platform/BlurredImageProvider.h"
#include "platform/PictureImageProvider.h"
#include "platform/PlatformInfo.h"
#include "platform/PreferenceStore.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QQmlEngine>
#include <QQuickView>
#include <QStandardPaths>
#include <QTimer>
#include <functional>
#include <memory>

namespace StatusBarUtil {

// Nothing to hide on a desktop window; the television builds of the toolkit own their bars.
void hideBottomBar() {}
void hideStatusBar() {}

}  // namespace StatusBarUtil

namespace Startup {

namespace {

QPointer<Navigator> &navigatorSlot() {
    static QPointer<Navigator> navigator;
    return navigator;
}

// The window's shape; a failure here leaves the application usable (the window merely keeps
// the host's shape), so it is logged only. libVLC starts with the first player, not here.
void prepareDesktop(PluginRegistry *plugins) {
    if (plugins && !DesktopWindow(*plugins).shape(16.0 / 9.0, QSize(800, 450)))
        qInfo().noquote() << QStringLiteral("No window to shape; the window keeps its size rules");
}

// The id of the user stored at start-up, when there is a usable one. A damaged record, or one
// without an id above 0, counts as no stored user (as for the login guard).
std::optional<QVariant> storedUserId() {
    const std::optional<QVariantMap> user = Utils::signedInUser(Utils::userinfo());
    if (!user)
        return std::nullopt;
    return user->value(QStringLiteral("id"));
}

// Runs `then` once, in the event loop after the window has shown its first frame; at the latest
// after kLatestMs, for a window that is never exposed (on another desktop, minimised) and so
// presents nothing.
void afterFirstFrame(QQuickWindow *window, std::function<void()> then) {
    constexpr int kLatestMs = 2000;
    auto done = std::make_shared<bool>(false);
    auto run = [done, then = std::move(then)] {
        if (*done)
            return;
        *done = true;
        then();
    };
    QObject::connect(window, &QQuickWindow::frameSwapped, window, run,
                     Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(kLatestMs, window, run);
}

// Lets the requests out once the window has shown its first frame.
void releaseNetworkAfterFirstFrame(QQuickWindow *window) {
    MyHttpOverrides::hold();
    afterFirstFrame(window, [] { MyHttpOverrides::release(); });
}

void applyThemeFontNow() {
    Translator *translator = Translator::instance();
    FontMap::applyThemeFont(translator->locale());
    // Views mirror through LayoutMirroring; the application's direction tells the focus
    // movement where reading starts when nothing has the focus yet.
    QGuiApplication::setLayoutDirection(translator->rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

// Qt keeps what it compiles of QML files in "qmlcache" under the program's cache location and
// makes that folder with the umask. Made first here, it and the folders above it that carry the
// program's names are the user's alone, as every other folder the program keeps. A folder the
// user chose for it (QML_DISK_CACHE_PATH) is left as it is.
void makeQmlCachePrivate() {
    if (qEnvironmentVariableIsSet("QML_DISK_CACHE_PATH"))
        return;
    const QString location = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (location.isEmpty())
        return;
    // Without an organisation the location's parent is the user's cache folder, not ours.
    const QString own = QCoreApplication::organizationName().isEmpty() ? location : QFileInfo(location).path();
    LocalFiles::makePrivateFolder(location + QStringLiteral("/qmlcache"), own);
}

}  // namespace

Controller *prepare(const Options &options) {
    // Before the first QML file is compiled.
    makeQmlCachePrivate();

    // Every later read answers from the store's memory.
    PreferenceStore *store = options.store ? options.store : PreferenceStore::open(options.owner);
    Utils::setPrefs(store);

    if (options.firstFrameOf)
        releaseNetworkAfterFirstFrame(options.firstFrameOf);
    // Every HTTP client made from here on trusts the same certificates.
    MyHttpOverrides::install();

    // A television has no window to shape.
    if (PlatformInfo::isDesktop())
        prepareDesktop(options.plugins);

    // The application's one controller; its onReady follows the first frame (startFrame).
    auto *controller = new Controller(options.owner);
    Utils::setCommoncontroller(controller);
    controller->onInit();

    StatusBarUtil::hideBottomBar();
    StatusBarUtil::hideStatusBar();

    // No user is in the global store yet, so this request goes without "uid".
    Utils::Krequest(controller, QStringLiteral("tv/settings"), std::nullopt, &onSettingsReply);

    // The first television player, until the user chooses another.
    if (!Utils::local(QStringLiteral("bofag")))
        Utils::local(QStringLiteral("bofag"), QStringLiteral("get"), QStringLiteral("1"));

    // The first read of the stored user fixes the snapshot for the whole run.
    if (const std::optional<QVariant> id = storedUserId()) {
        Utils::Krequest(controller, QStringLiteral("tv/userUpdate"),
                        Utils::FormBody{{QStringLiteral("uid"), *id}, {QStringLiteral("device"), QStringLiteral("web")}},
                        &onUserReply);
    }
    return controller;
}

QString jsonText(const QVariant &value) {
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isObject())
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    if (json.isArray())
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    if (json.isNull() || json.isUndefined())
        return QStringLiteral("null");
    // A bare scalar: written inside a list, then the brackets are taken off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

void onSettingsReply(const QVariant &reply) {
    if (!Utils::isOk(reply))
        return;
    const QVariant data = Utils::replyData(reply);
    // A success without a settings record would replace the stored one with "null" (or a
    // stray value) that every reader then takes for missing settings: it counts as a failure,
    // as in the user refresh.
    if (data.typeId() != QMetaType::QVariantMap)
        return;
    Utils::local(QStringLiteral("Setting"), QStringLiteral("get"), jsonText(data));
    if (Controller *controller = Utils::Commoncontroller())
        controller->set(QStringLiteral("SettingInfo"), data);
    const QVariant background = data.toMap().value(QStringLiteral("tv_bgimg"));
    if (!background.isNull())
        Utils::local(QStringLiteral("tv_bg"), QStringLiteral("get"), Utils::toText(background));
}

void onUserReply(const QVariant &reply) {
    if (!Utils::isOk(reply))
        return;
    const QVariant data = Utils::replyData(reply);
    // A success without a real user record would store "null" as the signed-in user (the login
    // guard would take it for one) and a token of 0: such a reply is treated as a failure.
    if (data.typeId() != QMetaType::QVariantMap)
        return;
    const qint64 id = Utils::toInt(data.toMap().value(QStringLiteral("id")));
    if (id <= 0)
        return;
    Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"), jsonText(data));
    Utils::local(QStringLiteral("Tokens"), QStringLiteral("get"), QString::number(id));
    if (Controller *controller = Utils::Commoncontroller())
        controller->set(QStringLiteral("userInfo"), data);
}

QString initialLocale() {
    const std::optional<QString> stored = Utils::local(QStringLiteral("lang"));
    return stored && !stored->isEmpty() ? *stored : QStringLiteral("ug");
}

void applyLocale() {
    Translator *translator = Translator::instance();
    translator->setLocale(initialLocale());
    applyThemeFontNow();
    // The frame's direction binds to the translator; the default font is set here, before the
    // pages a language change brings are built.
    static bool following = false;
    if (!following) {
        following = true;
        QObject::connect(translator, &Translator::localeChanged, translator, &applyThemeFontNow);
    }
}

bool startFrame(QQmlEngine *engine, QQuickView *view, Controller *controller) {
    if (!engine || !view)
        return false;
    // The icon families every screen but the splash draws its symbols with: registered after
    // the first frame, which they would only delay.
    afterFirstFrame(view, [] { IconFonts::load(); });
    // Network pictures, sharp and blurred, through the picture cache.
    if (!engine->imageProvider(QString::fromLatin1(PictureImageProvider::kId)))
        engine->addImageProvider(QString::fromLatin1(PictureImageProvider::kId), new PictureImageProvider);
    if (!engine->imageProvider(QString::fromLatin1(BlurredImageProvider::kId)))
        engine->addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
    applyLocale();

    auto *navigator = new Navigator(engine, engine);
    Navigator::setInstance(navigator);
    navigatorSlot() = navigator;
    FocusNavigatorObserver *observer = Routes::install(*navigator);
    observer->setWindow(view);

    // The toast overlay is optional to the frame: without it toasts are simply not drawn.
    const QString toastOverlay = QStringLiteral(":/Sarvek/components/ToastOverlay.qml");
    QVariantMap initial;
    initial.insert(QStringLiteral("toastOverlaySource"),
                   QFile::exists(toastOverlay) ? QUrl(QStringLiteral("qrc") + toastOverlay) : QUrl());
    view->setInitialProperties(initial);
    view->setSource(QUrl(QStringLiteral("qrc:/Sarvek/MyApp.qml")));
    if (view->status() != QQuickView::Ready || !view->rootObject()) {
        for (const QQmlError &error : view->errors())
            qWarning().noquote() << error.toString();
        return false;
    }

    if (!navigator->pushPage(SplashState::page(navigator),
                             PageOptions{.settingsName = QStringLiteral("/"), .transitionMs = 0}))
        return false;

    if (controller) {
        // The controller's ready step follows the first frame the view presents, once.
        QObject::connect(view, &QQuickWindow::frameSwapped, controller, [controller] { controller->onReady(); },
                         Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    return true;
}

Navigator *navigator() { return navigatorSlot(); }

}  // namespace Startup
