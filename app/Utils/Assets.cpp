/*
 * Tells network addresses from other names and turns an animation name into the address it is
 * loaded from.
 */
#include "Utils/Assets.h"

#include <QRegularExpression>

namespace Utils {

bool isHttp(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^(http|https)://"));
    return pattern.match(text).hasMatch();
}

QUrl lottieUrl(const QString &name) {
    if (isHttp(name))
        return QUrl(name);
    return QUrl(QStringLiteral("qrc:/assets/Lottie/") + name);
}

}  // namespace Utils
