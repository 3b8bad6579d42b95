// Named method channels to native code beside the application (the installer of a television
// device). A native side registers a handler for its channel; a call on a channel without a
// handler, or for a method the handler does not take, fails as unhandled. On the desktop
// nothing registers the installer channel, so its calls always fail.
//
//     HostChannel::invoke(this, "com.dorvexna.sarvektv/install", "installApk",
//                         QVariantMap{{"filePath", path}},
//                         [](const HostChannel::Result &r) { if (r.ok) ...; });
//
// The answer always comes later from the event loop, never from inside invoke(); it is
// dropped when context is destroyed first. UI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

class HostChannel {
public:
    static constexpr const char *kInstallChannel = "com.dorvexna.sarvektv/install";
    static constexpr const char *kNotImplemented = "notImplemented";

    struct Result {
        bool ok = false;
        QVariant value;        // the handler's result when ok
        QString errorCode;     // "notImplemented" for an unhandled call
        QString errorMessage;
    };

    // A handler answers a call exactly once through reply (at once or later).
    using Reply = std::function<void(const Result &result)>;
    using Handler = std::function<void(const QString &method, const QVariant &arguments, Reply reply)>;

    // Installs handler for channel, replacing an earlier one; an empty handler removes it.
    static void setHandler(const QString &channel, Handler handler);
    static bool hasHandler(const QString &channel);

    static void invoke(QObject *context, const QString &channel, const QString &method,
                       const QVariant &arguments, std::function<void(const Result &)> onResult);

    // Results for handlers.
    static Result success(const QVariant &value = QVariant());
    static Result failure(const QString &code, const QString &message = QString());
    static Result notImplemented(const QString &channel, const QString &method);
};
