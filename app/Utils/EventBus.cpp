/*
 * Keeps one callback per event name in a process-wide table, each tagged with a token from a
 * counter that only counts up. listen overwrites the name's slot, remove erases it only while the
 * token still matches, and emitEvent runs a copy of the stored callback.
 */
#include "EventBus.h"

#include <QObject>

namespace {

QHash<QString, EventBus::Entry> &table()
{
    static QHash<QString, EventBus::Entry> entries;
    return entries;
}

EventBus::Token nextToken()
{
    // The first token is 1, so the default token 0 of Entry is never handed out.
    static EventBus::Token last = 0;
    return ++last;
}

}  // namespace

const QHash<QString, EventBus::Entry> &EventBus::events()
{
    return table();
}

EventBus::Token EventBus::listen(const QString &name, Callback callback)
{
    const Token token = nextToken();
    table().insert(name, Entry{token, std::move(callback)});
    return token;
}

EventBus::Token EventBus::listen(const QString &name, QObject *owner, Callback callback)
{
    const Token token = listen(name, std::move(callback));
    if (owner)
        QObject::connect(owner, &QObject::destroyed, [name, token] { remove(name, token); });
    return token;
}

bool EventBus::remove(const QString &name, Token token)
{
    auto it = table().find(name);
    if (it == table().end() || it->token != token)
        return false;
    table().erase(it);
    return true;
}

void EventBus::emitEvent(const QString &name, const QVariant &value)
{
    auto it = table().constFind(name);
    if (it == table().constEnd() || !it->callback)
        return;
    // A copy: the callback may replace or remove its own entry while it runs.
    const Callback callback = it->callback;
    callback(value);
}

bool EventBus::hasListener(const QString &name)
{
    return table().contains(name);
}
