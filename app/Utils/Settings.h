// Where the program finds its server: API host, API token and extra trusted CA certificates.
// Read from $XDG_CONFIG_HOME/sarvek-tv/settings.ini, each value overridable by the environment
// (SARVEK_API_HOST, SARVEK_API_TOKEN, SARVEK_CA_CERTS). The token is a secret: it is never
// logged, shown or written anywhere by the program.
#pragma once

#include <QString>

struct AppSettings {
    QString apiHost;       // host with an optional port, e.g. "127.0.0.1:18443"
    QString apiToken;      // 32 lowercase hexadecimal digits
    QString caCertsFile;   // optional PEM file trusted in addition to the system's CAs

    static constexpr const char *kDefaultApiHost = "127.0.0.1:18443";
    // The token the local demo server accepts; used when no valid token is configured.
    static constexpr const char *kDefaultApiToken = "0123456789abcdef0123456789abcdef";

    // The settings in force; read on first use.
    static const AppSettings &current();
    // Reads the file and the environment again (tests point XDG_CONFIG_HOME somewhere else).
    static void reload();
    // Path of the settings file (it need not exist).
    static QString filePath();
    // True when the token has the required form.
    static bool isValidToken(const QString &token);
    // True for a host name or address with an optional port and nothing else.
    static bool isValidHost(const QString &hostAndPort);
};
