// Asks the operating system to open a file with its default program.
//
// On the desktop the program never opens what it downloaded: installer packages (.apk, .deb,
// .rpm, .AppImage ...), scripts and files marked executable are declined without starting
// anything, so the user takes such a file from where the program shows it, through their own
// package tool. Only the outcome matters to callers.
#pragma once

#include <QString>

namespace FileOpener {

enum class Outcome {
    Opened,     // handed to the system's default program
    Declined,   // a kind of file the program does not hand to the system
    Failed,     // missing file, or the system could not open it
};

Outcome open(const QString &path);

// Whether open() declines path by its kind alone (no file system access beyond its mode).
bool isDeclined(const QString &path);

}  // namespace FileOpener
