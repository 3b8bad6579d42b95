// The application's side of the boundary with the desktop host (plugins/api/SarvekHost.h).
// AppEntry.cpp exports the entry the host calls; it hands over to appMain, the application's
// start-up, with the host's context and the command-line arguments as texts.
#pragma once

#include "SarvekHost.h"

#include <QStringList>

// The engine, the view and the plug-in registry the host provides; valid until the host's
// window closes.
using HostContext = SarvekHostContext;

// Starts the application in the host's view; 0 when it started, anything else ends the host
// with exit code 1. Runs once, on the UI thread, after the native plug-ins are registered.
int appMain(const HostContext &host, const QStringList &arguments);
