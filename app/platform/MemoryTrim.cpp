#include "platform/MemoryTrim.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace MemoryTrim {

namespace {

// Long enough for a page's fade and the decodes a new page starts to be over.
constexpr int kQuietMs = 700;

QTimer *timer() {
    static QPointer<QTimer> timer;
    if (!timer && QCoreApplication::instance()) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(kQuietMs);
        QObject::connect(timer, &QTimer::timeout, timer, &now);
    }
    return timer;
}

}  // namespace

void now() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void soon() {
    if (QTimer *t = timer())
        t->start();
}

}  // namespace MemoryTrim
