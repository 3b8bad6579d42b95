#include "Utils/Settings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {

AppSettings g_settings;
bool g_loaded = false;

// The settings file is a plain "key = value" file; [sections] and "#" or ";" comments (whole
// lines, or after white space behind a value) are ignored; a value may be wrapped in double quotes.
QHash<QString, QString> readSettingsFile(const QString &path) {
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    // A settings file is a few lines; anything bigger is not ours.
    const QByteArray bytes = file.read(64 * 1024);
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))
            || line.startsWith(QLatin1Char('[')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        QString value = line.mid(eq + 1).trimmed();
        if (value.startsWith(QLatin1Char('"'))) {
            const qsizetype close = value.indexOf(QLatin1Char('"'), 1);
            value = close > 0 ? value.mid(1, close - 1) : value.mid(1);
        } else {
            // An unquoted value ends where a comment starts after white space.
            static const QRegularExpression comment(QStringLiteral("\\s[;#]"));
            const qsizetype at = value.indexOf(comment);
            if (at >= 0)
                value = value.left(at).trimmed();
        }
        values.insert(key, value);
    }
    return values;
}

// The environment wins over the file when it is set to something.
QString pick(const char *envName, const QHash<QString, QString> &file, const QString &key,
             QString *source) {
    const QString env = qEnvironmentVariable(envName).trimmed();
    if (!env.isEmpty()) {
        *source = QString::fromLatin1(envName);
        return env;
    }
    *source = QStringLiteral("settings file key ") + key;
    return file.value(key);
}

}  // namespace

const AppSettings &AppSettings::current() {
    if (!g_loaded)
        reload();
    return g_settings;
}

QString AppSettings::filePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/sarvek-tv/settings.ini");
}

bool AppSettings::isValidToken(const QString &token) {
    if (token.size() != 32)
        return false;
    for (const QChar c : token) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool hex = c >= QLatin1Char('a') && c <= QLatin1Char('f');
        if (!digit && !hex)
            return false;
    }
    return true;
}

bool AppSettings::isValidHost(const QString &hostAndPort) {
    if (hostAndPort.isEmpty())
        return false;
    // Only a host and a port: anything that could add a path, a query, a user or a
    // second address to the request URL is refused.
    for (const QChar c : hostAndPort) {
        if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('?')
            || c == QLatin1Char('#') || c == QLatin1Char('@') || c == QLatin1Char('%'))
            return false;
    }
    const QUrl url(QStringLiteral("https://") + hostAndPort + QLatin1Char('/'), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() && url.path() == QLatin1String("/");
}

void AppSettings::reload() {
    const QString path = filePath();
    const QHash<QString, QString> file = readSettingsFile(path);
    AppSettings s;
    QString source;

    s.apiHost = pick("SARVEK_API_HOST", file, QStringLiteral("api_host"), &source);
    if (s.apiHost.isEmpty()) {
        s.apiHost = QString::fromLatin1(kDefaultApiHost);
    } else if (!isValidHost(s.apiHost)) {
        qWarning().noquote() << QStringLiteral("API host from %1 is not a host with an optional port; using %2")
                                    .arg(source, QString::fromLatin1(kDefaultApiHost));
        s.apiHost = QString::fromLatin1(kDefaultApiHost);
    }

    // The token's value is never written to the log, valid or not.
    s.apiToken = pick("SARVEK_API_TOKEN", file, QStringLiteral("api_token"), &source);
    if (s.apiToken.isEmpty()) {
        s.apiToken = QString::fromLatin1(kDefaultApiToken);
    } else if (!isValidToken(s.apiToken)) {
        qWarning().noquote() << QStringLiteral("API token from %1 is not 32 lowercase hexadecimal digits; using the demo token")
                                    .arg(source);
        s.apiToken = QString::fromLatin1(kDefaultApiToken);
    }

    // A relative path in the file is taken from the file's folder; one from the environment
    // from the working directory, like any other command-line path.
    s.caCertsFile = pick("SARVEK_CA_CERTS", file, QStringLiteral("ca_certs"), &source);
    if (!s.caCertsFile.isEmpty())
        s.caCertsFile = source.startsWith(QLatin1String("SARVEK_"))
                            ? QFileInfo(s.caCertsFile).absoluteFilePath()
                            : QFileInfo(path).dir().absoluteFilePath(s.caCertsFile);

    g_settings = s;
    g_loaded = true;
}
