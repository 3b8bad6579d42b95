/*
 * Decides whether to offer an update and carries the offer through to installing the package.
 * showSimpleVersionModal parses the stored settings JSON, compares its version with
 * Config::version and opens the dialog through showVersionUpdateModal. Its two actions share one
 * UpdateOffer through a shared_ptr. The update action starts a DownloadService whose progress
 * fractions go out on the EventBus as "updateProgress". _installApk tries the host installer
 * channel first, then the system file opener, and at last keeps the path on screen.
 * getRandomOpaqueColor is an independent helper.
 */
#include "Utils/VersionCheck.h"

#include "Utils/Config.h"
#include "Utils/DownloadService.h"
#include "Utils/EventBus.h"
#include "Utils/Helpers.h"
#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "components/VersionModalState.h"
#include "platform/FileOpener.h"
#include "platform/HostChannel.h"
#include "platform/LocalFiles.h"
#include "platform/Navigator.h"
#include "platform/VersionComparer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QVariantMap>
#include <memory>

namespace Utils {

const QString kUpdateTitle = QStringLiteral("مۇھىم يېڭىلاش!");
const QString kInstallStarted = QStringLiteral("APK ئورنىتىش باشلاندى");
const QString kApkPathPrefix = QStringLiteral("APK يولى: ");
const QString kApkMissingPrefix = QStringLiteral("APK ھۆججىتى تېپىلمىدى: ");
const QString kInstallFailed = QStringLiteral("APK ئورنىتىش مەغلۇپ بولدى");

namespace {

// What the two actions of one offer share: the dialog they close and the one download its
// update button may start.
struct UpdateOffer {
    // A QPointer, so a dialog that has been destroyed reads as null and both actions skip it.
    QPointer<DialogHandle> dialog;
    // Null both before the first click and once the service object is destroyed, so a later click
    // can start a new download.
    QPointer<DownloadService> download;
    QVariant url;
};

}  // namespace

QString pathLine(const QString &label, const QString &path) {
    // A right-to-left mark first: the line's direction is the label's, not that of "APK".
    return QChar(0x200F) + label + isolated(path);
}

void showSimpleVersionModal() {
    // A missing "Setting" entry means no dialog.
    const std::optional<QString> stored = local(QStringLiteral("Setting"));
    if (!stored)
        return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
    // Malformed JSON, or a top-level array, stops here without any message.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QVariantMap settings = doc.object().toVariantMap();
    const QVariant version = settings.value(QStringLiteral("tv_virsion"));
    // A numeric version such as 2.1 is not a string, so it stops here too.
    if (version.typeId() != QMetaType::QString)
        return;
    if (!VersionComparer::isNewer(version.toString(), QString::fromLatin1(Config::version)))
        return;
    const QVariant changeLog = settings.value(QStringLiteral("tv_dowtext"));
    if (changeLog.typeId() != QMetaType::QVariantList)
        return;
    QStringList lines;
    for (const QVariant &line : changeLog.toList())
        lines.append(toText(line));

    auto offer = std::make_shared<UpdateOffer>();
    // The address is only read here; it is checked on click, so a non-string address still shows
    // the dialog, but its update button then does nothing.
    offer->url = settings.value(QStringLiteral("tv_dowurl"));
    const auto later = [offer] {
        if (offer->dialog && offer->dialog->isOpen())
            offer->dialog->close();
    };
    const auto update = [offer] {
        if (offer->download)
            return;   // one download at a time
        if (offer->url.typeId() != QMetaType::QString)
            return;
        // Parented to the application, so the download outlives both the dialog and these lambdas.
        auto *service = new DownloadService(QCoreApplication::instance());
        service->setDialog(offer->dialog);
        offer->download = service;
        service->downloadFile(offer->url.toString(), [](double fraction) {
            EventBus::emitEvent(QStringLiteral("updateProgress"), fraction);
        });
    };
    // The handle is stored only after the lambdas exist, which is why they capture the shared
    // offer rather than the pointer. A null return (no navigator) leaves the dialog null, and
    // "later" then does nothing.
    offer->dialog = showVersionUpdateModal(lines, later, update, version.toString());
}

DialogHandle *showVersionUpdateModal(const QStringList &lines, std::function<void()> later,
                                     std::function<void()> update, const QString &version) {
    Navigator *navigator = Navigator::instance();
    // A navigator without a QML engine counts as none.
    if (!navigator || !navigator->engine())
        return nullptr;
    return ModalHelper::showVersionModal(navigator, lines, std::move(later), std::move(update), kUpdateTitle,
                                         version);
}

void _installApk(const QString &path, QPointer<DialogHandle> dialog) {
    // The dialog stays up until the outcome is known: where no installer takes the file, it
    // keeps naming the file's place, readable for as long as the user needs.
    const auto closeDialog = [dialog] {
        if (dialog && dialog->isOpen())
            dialog->close();
    };
    // The result arrives asynchronously; path and dialog are captured by value, so the callback
    // does not depend on the caller's lifetime.
    HostChannel::invoke(QCoreApplication::instance(), QString::fromLatin1(HostChannel::kInstallChannel),
                        QStringLiteral("installApk"), QVariantMap{{QStringLiteral("filePath"), path}},
                        [path, dialog, closeDialog](const HostChannel::Result &result) {
                            if (result.ok) {
                                closeDialog();
                                LoadingService::toast(kInstallStarted);
                                return;
                            }
                            // Any exception from the fallback steps ends as the failure toast with
                            // the dialog closed.
                            try {
                                // Existence is checked first, so the opener is never asked for a
                                // file that is gone.
                                if (!LocalFiles::exists(path)) {
                                    closeDialog();
                                    LoadingService::toastError(pathLine(kApkMissingPrefix, path));
                                    return;
                                }
                                if (FileOpener::open(path) == FileOpener::Outcome::Opened) {
                                    closeDialog();
                                    return;
                                }
                                qInfo().noquote() << kApkPathPrefix + path;
                                LoadingService::toast(pathLine(kApkPathPrefix, path));
                                VersionModalState *state = nullptr;
                                // The dialog's root item exposes its state object as the
                                // "pageState" property; qobject_cast yields null if it is of
                                // another type.
                                if (dialog && dialog->isOpen() && dialog->item())
                                    state = qobject_cast<VersionModalState *>(
                                        dialog->item()->property("pageState").value<QObject *>());
                                if (state)
                                    state->showSavedPath(path);
                                else
                                    closeDialog();
                            } catch (...) {
                                closeDialog();
                                LoadingService::toastError(kInstallFailed);
                            }
                        });
}

QColor getRandomOpaqueColor() {
    // A fresh, unseeded source each time, as the badges ask for new colours at every build.
    QRandomGenerator random(QRandomGenerator::system()->generate());
    const double hue = random.generateDouble();
    const double saturation = 0.5 + 0.5 * random.generateDouble();
    // generateDouble is in [0,1). For example, draws of 0.25, 0.5 and 0.5 give hue 0.25 (90°),
    // saturation 0.75 and lightness 0.4.
    const double lightness = 0.2 + 0.4 * random.generateDouble();
    // An alpha of 1.0 makes the colour opaque; toRgb converts it from the HSL spec.
    return QColor::fromHslF(float(hue), float(saturation), float(lightness), 1.0f).toRgb();
}

}  // namespace Utils
