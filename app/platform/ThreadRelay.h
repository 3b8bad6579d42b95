// A small object living in another thread that carries an answer back to it: the answer is
// posted to the relay, and only in the relay's thread can it be known whether the receiver
// still exists.
#pragma once

#include <QObject>
#include <QThread>
#include <memory>

// The last reference may drop while Qt clears posted events at exit (a queued answer holds
// one) with its event-list lock held: a deleteLater then would wait on that lock for ever. On
// the relay's own thread it is deleted at once instead.
inline std::shared_ptr<QObject> makeThreadRelay(QThread *thread) {
    std::shared_ptr<QObject> relay(new QObject, [](QObject *object) {
        if (object->thread() == QThread::currentThread())
            delete object;
        else
            object->deleteLater();
    });
    relay->moveToThread(thread);
    return relay;
}
