// The process-wide HTTP client factory. Every HTTP client of the program (the request
// function, the picture cache, the update download) is made here, so that all of them trust
// the same certificates: the system's CAs plus the file named by the CA setting.
#pragma once

#include <QSslConfiguration>

class QNetworkAccessManager;
class QObject;

class MyHttpOverrides {
public:
    // Installs the factory (start-up step 3); loads the extra CA certificates once.
    static void install();
    // A new client; it follows no redirects on its own (callers decide what a redirect may carry).
    static QNetworkAccessManager *createHttpClient(QObject *parent = nullptr);
    // The TLS configuration every request must carry.
    static QSslConfiguration sslConfiguration();
    // Drops the cached configuration so the next call reads the settings again (tests).
    static void reset();
};
