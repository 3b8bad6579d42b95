/*
 * Implements the Theme singleton. The font getters pass the Translator's current language code to
 * the static per-language rules. The scale getters read ScreenScaler's factors on every call. The
 * constructor forwards Translator::localeChanged and ScreenScaler::changed as languageChanged and
 * scaleChanged, so QML bindings on those properties are evaluated again. instance() builds one
 * process-wide object on first use and never deletes it; create() hands that same object to QML.
 */
#include "components/Theme.h"

#include "Utils/ConfigColors.h"
#include "Utils/Local.h"
#include "Utils/Translator.h"
#include "platform/FontMap.h"
#include "platform/ScreenScaler.h"

#include <QQmlEngine>

namespace {
// The Uyghur branch is chosen by the family FontMap returns, so the title and calligraphy rules
// follow FontMap's language rule instead of comparing language codes here.
bool isUyghur(const QString &languageCode) { return FontMap::themeFamily(languageCode) == QLatin1String("UKIJEkran"); }
}  // namespace

Theme::Theme(QObject *parent) : QObject(parent) {
    connect(Translator::instance(), &Translator::localeChanged, this, &Theme::languageChanged);
    connect(ScreenScaler::instance(), &ScreenScaler::changed, this, &Theme::scaleChanged);
}

Theme *Theme::instance() {
    // A function-local static is created once, on the first call, and lives until the process
    // ends.
    static Theme *theme = new Theme();
    return theme;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *) {
    Theme *theme = instance();
    // Without C++ ownership the QML engine could delete the object returned from create, while
    // instance() still points at it.
    QQmlEngine::setObjectOwnership(theme, QQmlEngine::CppOwnership);
    return theme;
}

QString Theme::bodyFamilyFor(const QString &languageCode) { return FontMap::themeFamily(languageCode); }

QString Theme::titleFamilyFor(const QString &languageCode) {
    return isUyghur(languageCode) ? QStringLiteral("Qaruvel") : QStringLiteral("Microsoft");
}

QString Theme::calligraphyFamilyFor(const QString &languageCode) {
    return isUyghur(languageCode) ? QStringLiteral("UKIJSlsTom") : QStringLiteral("Microsoft");
}

QString Theme::fontFamily() const { return bodyFamilyFor(Translator::instance()->languageCode()); }
QString Theme::titleFamily() const { return titleFamilyFor(Translator::instance()->languageCode()); }
QString Theme::calligraphyFamily() const { return calligraphyFamilyFor(Translator::instance()->languageCode()); }

qreal Theme::uw() const { return ScreenScaler::instance()->widthFactor(); }
qreal Theme::uh() const { return ScreenScaler::instance()->heightFactor(); }
qreal Theme::ur() const { return ScreenScaler::instance()->radiusFactor(); }
qreal Theme::urpx() const { return ScreenScaler::instance()->rpxFactor(); }
qreal Theme::usp() const { return ScreenScaler::instance()->textFactor(); }
qreal Theme::windowWidth() const { return ScreenScaler::instance()->windowWidth(); }
qreal Theme::windowHeight() const { return ScreenScaler::instance()->windowHeight(); }

QString Theme::storedLanguageFamily() const {
    // A missing stored "lang" becomes an empty string. Like every value other than "zh", it picks
    // the "ug" family.
    const bool chinese = Utils::local(QStringLiteral("lang")).value_or(QString()) == QLatin1String("zh");
    return bodyFamilyFor(chinese ? QStringLiteral("zh") : QStringLiteral("ug"));
}

QColor Theme::tileGround() const { return Config::bgTomigColor(); }
QColor Theme::accent() const { return QColor::fromRgba(Config::focus_orange); }

qreal Theme::lineCentring(qreal contentHeight, qreal lineHeight) {
    // Each line is lineHeight x its natural height with the glyphs at its top; moving the text
    // down by half the extra centres every line in its box.
    if (lineHeight <= 1 || contentHeight <= 0)
        return 0;
    // With contentHeight 100 and lineHeight 1.5, the natural height is 66.7 and the extra is 33.3,
    // so the text moves down 100 x 0.5 / 3 = 16.7, which is half the extra.
    return contentHeight * (lineHeight - 1) / (2 * lineHeight);
}

