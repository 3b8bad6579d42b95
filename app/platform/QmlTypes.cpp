/*
 * Collects registration functions as add() is called, and registerAll() runs each of them once,
 * guarded by a flag so that later calls do nothing.
 */
#include "platform/QmlTypes.h"

#include <vector>

namespace qmltypes {
namespace {
// A function-local static is built on first use, so add() calls from other files' static
// initialisers never find the list unconstructed.
std::vector<Registration> &registrations() {
    static std::vector<Registration> list;
    return list;
}
bool done = false;
}  // namespace

int add(Registration registration) {
    registrations().push_back(registration);
    return 0;
}

void registerAll() {
    if (done)
        return;
    done = true;
    for (Registration r : registrations())
        r();
}

}  // namespace qmltypes
