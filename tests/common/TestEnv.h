// Shared set-up for the test suites: a fresh XDG tree per test process, and a local HTTPS
// API server whose CA the program is told to trust.
#pragma once

#include "ApiServer.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testenv {

// Points XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_DATA_HOME at a new empty folder that lives
// until the process ends, and returns that folder.
QString isolateXdg();

// Certificate material shared by every suite of one build (made once, then reused).
const apiserver::Credentials &credentials();

// A started server on a free port; SARVEK_API_HOST and SARVEK_CA_CERTS point at it and the
// program's settings and HTTP client factory are reloaded.
std::unique_ptr<apiserver::ApiServer> startServer();

// Points the program at a server: sets the environment and reloads settings and TLS config.
void useServer(const QString &hostAndPort, const QString &caCertPath);

}  // namespace testenv
