// The version check on demand (the member centre's update tile), the update offer and the
// hand-over of a downloaded package.
//
// showSimpleVersionModal() reads the stored settings ("Setting") at each call; when their
// "tv_virsion" is strictly newer than the built-in version and "tv_dowtext" is a list, it
// shows the update dialog. Its "كېيىن" closes the dialog; its "يېڭىلاش" starts one checked
// download of "tv_dowurl" (DownloadService), whose progress the dialog shows. Every other case
// stops silently. Nothing runs the check at start-up.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class DialogHandle;

namespace Utils {

// The title of the update dialog, the same in both languages.
extern const QString kUpdateTitle;
// Texts of the hand-over.
extern const QString kInstallStarted;
extern const QString kApkPathPrefix;
extern const QString kApkMissingPrefix;
extern const QString kInstallFailed;

// One of the Uyghur labels above followed by a path, as a line to show: it reads right to left
// whatever its first letters (the labels begin with "APK"), and the path stands as one
// left-to-right piece after the label's colon, its slashes and dashes where they are written.
QString pathLine(const QString &label, const QString &path);

void showSimpleVersionModal();

// Shows the update dialog over the current navigator; nothing (null) without one. The handle
// is what the actions close it through.
DialogHandle *showVersionUpdateModal(const QStringList &lines, std::function<void()> later,
                                     std::function<void()> update, const QString &version);

// Hands path to the installer channel ("installApk" {"filePath": path}). dialog, when still
// open (never any other route), closes once the installer took the file, or the file is gone,
// or the system opened it. When the channel fails and the FileOpener declines the package (the
// desktop), the toast shows "APK يولى: " + path, the path is logged once and the open dialog
// keeps the path as a line until the user closes it. A missing file gives the error toast
// "APK ھۆججىتى تېپىلمىدى: " + path. Never fails to its caller.
void _installApk(const QString &path, QPointer<DialogHandle> dialog = {});

// A fully opaque colour: hue 0-360, saturation 0.5-1, lightness 0.2-0.6, drawn at random.
QColor getRandomOpaqueColor();

}  // namespace Utils
