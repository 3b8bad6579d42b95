/*
 * Routes named calls from the application to native handlers, with one process-wide table per
 * channel name. invoke() looks up the channel's handler and wraps the caller's callback in a
 * one-shot Reply. That Reply posts the result through a zero-delay timer on the anchor's thread,
 * so the answer arrives from the event loop rather than from inside invoke(). A call on a channel
 * with no handler is answered notImplemented through the same path.
 */
#include "platform/HostChannel.h"

#include <QCoreApplication>
#include <QHash>
#include <QTimer>
#include <memory>

namespace {

// A function-local static, so the table is built on first use from whichever call comes first.
QHash<QString, HostChannel::Handler> &handlers() {
    static QHash<QString, HostChannel::Handler> table;
    return table;
}

}  // namespace

void HostChannel::setHandler(const QString &channel, Handler handler) {
    if (handler)
        handlers().insert(channel, std::move(handler));
    else
        handlers().remove(channel);
}

bool HostChannel::hasHandler(const QString &channel) {
    return handlers().contains(channel);
}

HostChannel::Result HostChannel::success(const QVariant &value) {
    return Result{true, value, {}, {}};
}

HostChannel::Result HostChannel::failure(const QString &code, const QString &message) {
    return Result{false, {}, code, message};
}

HostChannel::Result HostChannel::notImplemented(const QString &channel, const QString &method) {
    return failure(QString::fromLatin1(kNotImplemented),
                   QStringLiteral("no handler for %1 on channel %2").arg(method, channel));
}

void HostChannel::invoke(QObject *context, const QString &channel, const QString &method,
                         const QVariant &arguments, std::function<void(const Result &)> onResult) {
    // With no context and no application object the anchor is null, and the answer is dropped.
    QObject *anchor = context ? context : QCoreApplication::instance();
    // Answered once, later, and only while the caller is there.
    struct Pending {
        QPointer<QObject> context;
        bool hadContext;
        bool answered = false;
        std::function<void(const Result &)> onResult;
    };
    // Shared so that every copy of reply, which the handler may keep or copy, sees the same
    // answered flag.
    auto pending = std::make_shared<Pending>(Pending{context, context != nullptr, false, std::move(onResult)});
    const Reply reply = [pending, anchor = QPointer<QObject>(anchor)](const Result &result) {
        // Only a handler's first answer counts; later calls do nothing.
        if (pending->answered)
            return;
        pending->answered = true;
        if (!anchor)
            return;
        QTimer::singleShot(0, anchor.data(), [pending, result] {
            // A call made without a context is always answered; one made with a context is
            // answered only while that object lives.
            if (pending->hadContext && !pending->context)
                return;
            if (pending->onResult)
                pending->onResult(result);
        });
    };
    const auto it = handlers().constFind(channel);
    if (it == handlers().cend()) {
        reply(notImplemented(channel, method));
        return;
    }
    // A copy: the handler may replace itself while it runs.
    const Handler handler = *it;
    handler(method, arguments, reply);
}
