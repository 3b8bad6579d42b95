// Makes the player engines: one backend per route (libVLC on the desktop players, libmpv and
// Qt Multimedia on the television ones), one id counter for the whole process, and one seam a
// test sets to put its own engines in place. A backend's libraries are loaded by its first
// engine, never at start-up.
#pragma once

#include <QObject>

#include <functional>

class PlayerEngine;

class EngineFactory {
    Q_GADGET
public:
    enum class Backend { LibVlc, LibMpv, QtMultimedia };
    Q_ENUM(Backend)

    // What a test puts in place of the real engines: called with the backend the page asked
    // for, the id the engine takes and the parent; null falls back to the real engine.
    using Override = std::function<PlayerEngine *(Backend backend, int engineId, QObject *parent)>;

    // A new engine of that backend with the next id, owned by parent. Never null.
    static PlayerEngine *create(Backend backend, QObject *parent = nullptr);
    // The next id of the process-wide counter (1, 2, ...); create() takes one each time.
    static int nextEngineId();
    // The id the last engine took (0 before any).
    static int lastEngineId();

    // Tests: set an override (replacing any earlier one) and clear it.
    static void setOverride(Override factory);
    static void clearOverride();
    static bool hasOverride();
};
