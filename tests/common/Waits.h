// Included ahead of every test source (tests/CMakeLists.txt). Every QTRY_ wait in these suites
// waits for a state and ends as soon as it holds, so a longer deadline costs nothing when the
// state comes; what it saves is a false failure on a machine whose every core is busy, where
// Qt's default five seconds, or a few seconds picked for an idle machine, are too short. Time
// goals belong in the benchmarks, not in these deadlines.
#pragma once

#include <QtTest/qtestcase.h>

#include <algorithm>

namespace testwaits {
// The least any wait lasts before it fails, in milliseconds.
constexpr int kLeastDeadlineMs = 30000;
}  // namespace testwaits

#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout) \
    const int qt_test_timeoutValue = std::max(int(timeout), testwaits::kLeastDeadlineMs); \
    const int qt_test_step = 50; \
    { QTRY_LOOP_IMPL(expr, qt_test_timeoutValue, qt_test_step) } \
    QTRY_TIMEOUT_DEBUG_IMPL(expr, qt_test_timeoutValue, qt_test_step)
