/*
 * Implements the QML singletons' factories and the Utils helper object that views call. The
 * UtilsQml methods forward to the Utils functions, with decodeSize turning sizes of 0 or less into
 * absent ones. Each create() hands QML the process-wide instance marked as owned by C++, and
 * Controller::create makes and registers a controller when start-up has not.
 */
#include "Utils/CoreQml.h"

#include "Utils/Assets.h"
#include "Utils/BgImageManager.h"
#include "Utils/Controller.h"
#include "Utils/Helpers.h"
#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/ObservableValue.h"
#include "Utils/Translator.h"
#include "platform/ScreenScaler.h"

#include <QQmlEngine>
#include <QSize>

qreal UtilsQml::rpx(qreal x) const { return Utils::rpx(x); }
qreal UtilsQml::height(qreal n) const { return Utils::height(n); }
QString UtilsQml::fixText(const QVariant &value) const { return Utils::fixText(value); }
QVariant UtilsQml::pagesFn(const QString &link, int kind) const { return Utils::PagesFn(link, kind); }

// An absent "lang" gives an empty text, which isChinese reads as not Chinese.
QString UtilsQml::storedLang() const { return Utils::local(QStringLiteral("lang")).value_or(QString()); }

QSize UtilsQml::decodeSize(qreal width, qreal height, int memCacheWidth) const {
    // Example: decodeSize(0, 120) passes no width and a height of 120; a memCacheWidth of 0 means
    // none is given.
    return Utils::cachedImageDecodeSize(width > 0 ? std::optional<qreal>(width) : std::nullopt,
                                        height > 0 ? std::optional<qreal>(height) : std::nullopt,
                                        memCacheWidth > 0 ? std::optional<int>(memCacheWidth) : std::nullopt);
}

bool UtilsQml::isHttp(const QString &text) const { return Utils::isHttp(text); }
QUrl UtilsQml::lottieUrl(const QString &name) const { return Utils::lottieUrl(name); }

ObservableValue *UtilsQml::currentTime() const { return Utils::currentTime(); }
ObservableValue *UtilsQml::networkStatus() const { return Utils::networkStatus(); }
ObservableValue *UtilsQml::homesannatbg() const { return Utils::homesannatbg(); }

namespace {

// Process-wide objects handed to QML stay owned by C++: the engine must never delete them.
template <typename T>
T *keepCpp(T *object) {
    // Otherwise the engine would take the object a singleton factory returns as its own and could
    // delete it.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

}  // namespace

Translator *Translator::create(QQmlEngine *, QJSEngine *) { return keepCpp(instance()); }
ScreenScaler *ScreenScaler::create(QQmlEngine *, QJSEngine *) { return keepCpp(instance()); }
BgImageManager *BgImageManager::create(QQmlEngine *, QJSEngine *) { return keepCpp(instance()); }
LoadingService *LoadingService::create(QQmlEngine *, QJSEngine *) { return keepCpp(instance()); }

Controller *Controller::create(QQmlEngine *, QJSEngine *) {
    // Views are only built after start-up registered the controller; a bare test scene gets
    // one of its own so bindings never see null.
    Controller *c = Utils::Commoncontroller();
    if (!c) {
        // Parentless and registered globally, so later create() calls and
        // Utils::Commoncontroller() return this same object.
        c = new Controller();
        Utils::setCommoncontroller(c);
    }
    return keepCpp(c);
}
