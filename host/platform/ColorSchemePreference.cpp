/*
 * Asks the settings portal on the given bus for the appearance color scheme and listens for the
 * portal's SettingChanged signal. read() sends an asynchronous Read; its answer arrives in
 * onReadFinished and is reported through darkModeRead. A change only emits changed, so the caller
 * must call read() again to get the new value.
 */
#include "ColorSchemePreference.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFileInfo>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Read answers a variant that older portals wrap in a second variant.
QVariant unwrap(QVariant value)
{
    // Loops, so nesting of any depth is removed; a value that is not a QDBusVariant comes back
    // unchanged.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

}  // namespace

ColorSchemePreference::ColorSchemePreference(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
    if (m_bus.isConnected()) {
        // The bus finds the slot's parameter types by name; this one is not known by default.
        qRegisterMetaType<QDBusVariant>();
        // Subscribed only on a connected bus; otherwise no change is ever reported.
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                      SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    }
}

bool ColorSchemePreference::sessionBusReachable()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return false;
    const QFileInfo socket(runtime + QStringLiteral("/bus"));
    // A socket is neither a folder nor a regular file. Without a runtime folder, or without the
    // socket in it, there is no bus.
    return socket.exists() && !socket.isDir() && !socket.isFile();
}

void ColorSchemePreference::read()
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kNamespace << kKey;
    // A portal that is being started may take a while; the window must not wait for it.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            &ColorSchemePreference::onReadFinished);
}

void ColorSchemePreference::onReadFinished(QDBusPendingCallWatcher *watcher)
{
    // deleteLater, because the watcher is the sender of the signal being handled.
    watcher->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *watcher;
    if (reply.isError())
        return;
    const QVariant value = unwrap(reply.value().variant());
    // Only an unsigned answer counts; an error or any other type reports nothing.
    if (value.metaType() != QMetaType::fromType<uint>())
        return;
    emit darkModeRead(value.toUInt() == 1);
}

void ColorSchemePreference::onSettingChanged(const QString &nameSpace, const QString &key,
                                             const QDBusVariant &)
{
    // The value sent with the signal is ignored, and other keys and namespaces are dropped.
    if (nameSpace == kNamespace && key == kKey)
        emit changed();
}
