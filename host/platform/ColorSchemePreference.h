// The desktop's light or dark preference for applications, read from the freedesktop settings
// portal ("org.freedesktop.appearance" "color-scheme": 1 prefers dark, 0 and 2 do not).
// Where no portal answers (no session bus, no portal, another value type) nothing is reported.
#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusPendingCallWatcher;
class QDBusVariant;

class ColorSchemePreference : public QObject {
    Q_OBJECT
public:
    explicit ColorSchemePreference(const QDBusConnection &bus, QObject *parent = nullptr);

    // Asks the portal without waiting; darkModeRead follows when it answers with a scheme.
    void read();

    // Whether a session bus is there to connect to: DBUS_SESSION_BUS_ADDRESS names one, or the
    // user's runtime folder holds its socket. Without one, QDBusConnection::sessionBus() would
    // have libdbus launch a bus daemon of its own (about 100 ms at every start) only to find no
    // portal on it, so nothing is asked then.
    static bool sessionBusReachable();

signals:
    void darkModeRead(bool dark);
    // The preference changed; read again to learn the new value.
    void changed();

private slots:
    void onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    void onReadFinished(QDBusPendingCallWatcher *watcher);

    QDBusConnection m_bus;
};
