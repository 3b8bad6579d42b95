// Small pieces the benchmarks share: process memory, medians and getting an X display.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include <unistd.h>

namespace bench {

// Resident memory of a process in KiB from /proc (-1 when it cannot be read).
inline qint64 residentKb(qint64 pid = getpid()) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

template <class T>
std::optional<T> median(std::vector<T> values) {
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Without a display, starts this program again under xvfb-run with a 1920x1080 screen. Returns
// only when there is a display already, or when xvfb-run could not be started.
inline void runUnderXvfbIfNeeded(int argc, char *argv[]) {
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    std::vector<char *> again{const_cast<char *>("xvfb-run"), const_cast<char *>("-a"), const_cast<char *>("-s"),
                              const_cast<char *>("-screen 0 1920x1080x24")};
    for (int i = 0; i < argc; ++i)
        again.push_back(argv[i]);
    again.push_back(nullptr);
    execvp("xvfb-run", again.data());
}

}  // namespace bench
