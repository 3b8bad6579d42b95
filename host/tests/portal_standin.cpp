// The desktop settings portal's colour scheme on the session bus, for the end-to-end test:
// Read answers the number in <file>; when the file changes, SettingChanged announces it.
// Usage: portal_standin <file>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QFileSystemWatcher>

#include <cstdio>

class PortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit PortalSettings(QString file) : m_file(std::move(file)) {}

    // The file is read again on every call, so Read and the signal always give its current
    // content. A missing file or text that is not a number gives 0, while "1\n" gives 1.
    uint colourScheme() const
    {
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toUInt() : 0;
    }

public slots:
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        // Any other setting fails with the portal's NotFound error, and the empty return value is
        // not sent.
        if (nameSpace != QLatin1String("org.freedesktop.appearance")
            || key != QLatin1String("color-scheme")) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        // The number is a variant inside the reply's variant, the nested shape the portal's Read
        // answers with.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(colourScheme())));
    }

private:
    QString m_file;
};

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: portal_standin <file>\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    PortalSettings settings{QString::fromLocal8Bit(argv[1])};
    // The object is exported before the service name is taken, so a client that sees the name can
    // call Read at once.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings,
                            QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "portal_standin: cannot register on the session bus\n");
        return 1;
    }
    QFileSystemWatcher watcher({QString::fromLocal8Bit(argv[1])});
    QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, [&](const QString &path) {
        // Replacing the file, for example by writing a new one and renaming it, drops it from the
        // watch list. Adding it back keeps later changes reported.
        if (!watcher.files().contains(path))
            watcher.addPath(path);
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        // The arguments are namespace, key and the single-wrapped value, unlike Read's double
        // wrapping.
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(settings.colourScheme()));
        bus.send(signal);
    });
    // Printed only after registration, so the test can wait for this line. The flush is needed
    // because a piped stdout is block-buffered.
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}

#include "portal_standin.moc"
