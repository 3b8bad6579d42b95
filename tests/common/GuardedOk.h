// OK on the focused tile, as a user presses it: a tile takes one activation per guard span on
// the program's clock, so a press comes once that span has passed since the previous press made
// through the same object (the first at once).
#pragma once

#include "components/CustomFocusWidget.h"
#include "platform/TimeService.h"

#include <QQuickWindow>
#include <QTest>

#include <optional>

namespace testenv {

class GuardedOk {
public:
    // A bare function: QTRY_VERIFY returns from it when the wait fails; the caller checks
    // QTest::currentTestFailed() if it goes on.
    void press(QQuickWindow &window) {
        if (m_last)
            QTRY_VERIFY(TimeService::monotonicMs() - *m_last >= CustomFocusWidget::kActivationGuardMs);
        QTest::keyClick(&window, Qt::Key_Return);
        m_last = TimeService::monotonicMs();
    }
    void reset() { m_last.reset(); }

private:
    std::optional<qint64> m_last;
};

}  // namespace testenv
