// Events passed by name between screens: one callback per name, a later listen replaces the
// earlier one, and emitting calls the callback at once. UI thread only.
//
// Every listen returns a token. A listener that goes away removes its entry with that
// token, so it never removes a newer listener that replaced it (closing one detail page must
// not silence "okvip" for another).
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>

class QObject;

class EventBus {
public:
    using Callback = std::function<void(const QVariant &value)>;
    using Token = quint64;

    struct Entry {
        Token token = 0;
        Callback callback;
    };

    // The current entry of each event name.
    static const QHash<QString, Entry> &events();

    // Stores callback under name, replacing an earlier one.
    static Token listen(const QString &name, Callback callback);
    // As above; when owner is destroyed the entry goes with it, unless another listener has
    // replaced it by then.
    static Token listen(const QString &name, QObject *owner, Callback callback);

    // Removes the entry under name only while it is still the one token registered.
    static bool remove(const QString &name, Token token);

    // Calls the callback under name with value (a null QVariant when none is given); does
    // nothing when nobody listens. ("emit" itself is a Qt keyword.)
    static void emitEvent(const QString &name, const QVariant &value = QVariant());

    static bool hasListener(const QString &name);
};
