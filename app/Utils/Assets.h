// Where packaged and network assets come from.
#pragma once

#include <QString>
#include <QUrl>

namespace Utils {

// True when text starts with "http://" or "https://".
bool isHttp(const QString &text);

// The address of a Lottie animation: a network address stays as it is, any other name is
// the packaged file assets/Lottie/<name>.
QUrl lottieUrl(const QString &name);

}  // namespace Utils
