// The update the demo server announces: version 1.0.5 in "tv/settings", its change log, and
// its package at /downloads/sarvek-tv-1.0.5.apk. The package is about 2 MB of harmless bytes
// (a text saying what it is, then filler from a fixed seed; nothing that runs), made once on
// first use and served with its length and a Repr-Digest, spread over about 3 s so that the
// update dialog's progress bar can be watched.
#pragma once

#include "ApiServer.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>

namespace apiserver::update {

inline constexpr const char *kVersion = "1.0.5";
inline constexpr const char *kPackagePath = "/downloads/sarvek-tv-1.0.5.apk";
inline constexpr qint64 kPackageBytes = 2 * 1024 * 1024;
inline constexpr int kTrickleMs = 3000;

// Three lines in Uyghur.
QJsonArray changeLog();
// The package's bytes (the same at every start).
const QByteArray &package();
// "sha-256=:<base64>:" of bytes.
QByteArray reprDigest(const QByteArray &bytes);
// The reply for kPackagePath.
ScriptedReply packageReply();

}  // namespace apiserver::update
