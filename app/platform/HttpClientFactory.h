// The process-wide HTTP client factory. Every HTTP client of the program (the request
// function, the picture cache, the update download) is made here, so that all of them trust
// the same certificates: the system's CAs plus the file named by the CA setting.
#pragma once

#include <QSslConfiguration>

#include <functional>

#include <QNetworkRequest>

class QNetworkAccessManager;
class QObject;

class MyHttpOverrides {
public:
    // Installs the factory (start-up step 3); starts building the TLS configuration beside the
    // calling thread (the extra CA certificates are read once).
    static void install();
    // Between hold() and release() the build does not start, and requests wait for it as they
    // would for a running build (start-up holds it until the first frame is shown, whose CPU
    // time it would otherwise share). install() while held starts nothing; sslConfiguration()
    // lifts the hold, since its caller blocks.
    static void hold();
    static void release();
    // A new client; it follows no redirects on its own (callers decide what a redirect may carry).
    static QNetworkAccessManager *createHttpClient(QObject *parent = nullptr);
    // A request for url that is the server's alone to answer: the TLS configuration below, no
    // redirect followed, no cookies and no cache either way, and the bytes as the server has
    // them (no compression asked). Waits for the configuration like sslConfiguration().
    static QNetworkRequest plainFetch(const QUrl &url);
    // The TLS configuration every request must carry; waits for the build when it is not done.
    static QSslConfiguration sslConfiguration();
    // Whether sslConfiguration() answers without waiting.
    static bool isReady();
    // Calls onReady on context's thread once the configuration is built (starting the build if
    // none runs), never from inside this call; dropped when context is gone by then.
    static void whenReady(QObject *context, std::function<void()> onReady);
    // Drops the cached configuration so the next call reads the settings again (tests).
    static void reset();
};
