// Sample scenes of the shared views, shared by the view gallery (PNG files to look at) and
// the view smoke test (fails on any QML warning).
//
// Every QML file under app/components/ (qrc:/Sarvek/components/) is a view. A view's samples are
// tests/gallery/<View>.qml and tests/gallery/<View>-<variant>.qml; a view without a sample
// is shown bare, as "<View> {}". A sample's root item gives the scene's size (1280 x 720
// when it gives none) and may declare
//     property int galleryDelay: 800        // wait this long before the picture is taken
//     property bool galleryReady: ...       // wait until this is true
// and may read the context property galleryServer, the address of a local demo server
// ("https://127.0.0.1:<port>", empty without one) that serves "/posters/<n>.png".
// The runner sets the language, resets the shared state each sample may change, waits until
// pictures and animations have their first frame, and takes the picture.
#pragma once

#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/LoadingService.h"
#include "Utils/Translator.h"
#include "platform/BlurredImageProvider.h"
#include "platform/FontMap.h"
#include "platform/IconFonts.h"
#include "platform/LottiePlayer.h"
#include "platform/PictureImageProvider.h"
#include "platform/ScreenScaler.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

namespace viewscenes {

inline constexpr QSize kDefaultSceneSize{1280, 720};
inline const QStringList kLanguages{QStringLiteral("ug"), QStringLiteral("zh")};

struct Sample {
    QString view;   // "Loading"
    QString name;   // "Loading", "BasePage-NoNetwork"
    QUrl file;      // the sample file; empty for a bare view
};

// The views: every QML file under qrc:/Sarvek/components/, by name.
inline QStringList viewNames() {
    QStringList names;
    QDirIterator it(QStringLiteral(":/Sarvek/components"), {QStringLiteral("*.qml")}, QDir::Files);
    while (it.hasNext())
        names << QFileInfo(it.next()).completeBaseName();
    names.sort();
    return names;
}

// Every view's samples from sampleDir, in view order.
inline QList<Sample> samples(const QString &sampleDir) {
    QList<Sample> list;
    const QDir dir(sampleDir);
    for (const QString &view : viewNames()) {
        QStringList files = dir.entryList({view + QStringLiteral(".qml"), view + QStringLiteral("-*.qml")}, QDir::Files,
                                          QDir::Name);
        if (files.isEmpty()) {
            list << Sample{view, view, {}};
            continue;
        }
        for (const QString &file : files)
            list << Sample{view, QFileInfo(file).completeBaseName(), QUrl::fromLocalFile(dir.absoluteFilePath(file))};
    }
    return list;
}

// Warnings of the whole process, collected while a scene is loaded and shown.
class WarningLog {
public:
    static WarningLog &instance() {
        static WarningLog log;
        return log;
    }
    // Installs the message handler; messages still reach the previous handler.
    void install() {
        if (!m_previous)
            m_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    QStringList take() {
        QMutexLocker locker(&m_mutex);
        return std::exchange(m_messages, {});
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message) {
        WarningLog &log = instance();
        if (type != QtDebugMsg && type != QtInfoMsg) {
            QMutexLocker locker(&log.m_mutex);
            log.m_messages << message;
        }
        if (log.m_previous)
            log.m_previous(type, context, message);
    }
    QtMessageHandler m_previous = nullptr;
    QMutex m_mutex;
    QStringList m_messages;
};

// Once per process, after the QGuiApplication exists and before the first scene.
inline void setUpProcess() {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    WarningLog::instance().install();
    FontMap::install();
    IconFonts::load();
    if (!Utils::Commoncontroller())
        Utils::setCommoncontroller(new Controller(qApp));
}

// The interface language of the scenes that follow.
inline void setLanguage(const QString &language) {
    Translator::instance()->setLocale(language);
    FontMap::applyThemeFont(language);
    if (Utils::prefs())
        Utils::local(QStringLiteral("lang"), QStringLiteral("get"), language);
}

struct Shot {
    QImage image;
    QStringList warnings;
    bool complete = false;   // loaded, shown and ready in time
};

namespace detail {

inline bool stillLoading(QQuickItem *item) {
    if (item->inherits("QQuickImageBase") && item->property("status").toInt() == 2 /* Image.Loading */)
        return true;
    if (auto *lottie = qobject_cast<LottiePlayer *>(item)) {
        if (lottie->status() == LottiePlayer::Loading
            || (lottie->status() == LottiePlayer::Ready && lottie->isVisible() && lottie->frame() < 0))
            return true;
    }
    for (QQuickItem *child : item->childItems()) {
        if (stillLoading(child))
            return true;
    }
    return false;
}

}  // namespace detail

// Loads one sample, shows it offscreen, waits until it is ready and takes its picture.
// honourDelay false skips the sample's galleryDelay (a check needs no particular moment).
inline Shot render(const Sample &sample, const QString &serverAddress, int timeoutMs = 8000,
                   bool honourDelay = true) {
    Shot shot;
    WarningLog::instance().take();
    if (Controller *controller = Utils::Commoncontroller())
        controller->set(QStringLiteral("Network_Status"), QStringLiteral("WiFi"));
    LoadingService::instance()->hide();

    {
        QQmlEngine engine;
        engine.addImageProvider(QString::fromLatin1(PictureImageProvider::kId), new PictureImageProvider);
        engine.addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        engine.rootContext()->setContextProperty(QStringLiteral("galleryServer"), serverAddress);

        QQmlComponent component(&engine);
        if (sample.file.isEmpty()) {
            component.setData("import QtQuick\nimport Sarvek 1.0\n" + sample.view.toUtf8()
                                  + " {}\n",
                              QUrl(QStringLiteral("qrc:/gallery/%1.qml").arg(sample.name)));
        } else {
            component.loadUrl(sample.file);
        }
        QQuickWindow window;
        window.setColor(QColor(QStringLiteral("#101018")));
        std::unique_ptr<QObject> object(component.create());
        auto *root = qobject_cast<QQuickItem *>(object.get());
        if (component.isError() || !root) {
            shot.warnings = WarningLog::instance().take();
            shot.warnings << component.errorString();
            return shot;
        }
        QSize size(qRound(root->width()), qRound(root->height()));
        if (size.isEmpty())
            size = kDefaultSceneSize;
        // Lengths scale as in the usual desktop window, whatever the scene's size.
        ScreenScaler::instance()->setWindowSize(kDefaultSceneSize);
        root->setSize(size);
        window.resize(size);
        // Laid out in the reading direction of the language, as the application frame does.
        QQmlComponent frameComponent(&engine);
        frameComponent.setData("import QtQuick\nimport Sarvek 1.0\nItem { LayoutMirroring.enabled: Translator.rightToLeft; "
                               "LayoutMirroring.childrenInherit: true }\n",
                               QUrl(QStringLiteral("qrc:/gallery/Frame.qml")));
        std::unique_ptr<QObject> frameObject(frameComponent.create());
        auto *frame = qobject_cast<QQuickItem *>(frameObject.get());
        if (!frame) {
            shot.warnings = WarningLog::instance().take();
            shot.warnings << frameComponent.errorString();
            return shot;
        }
        frame->setSize(size);
        frame->setParentItem(window.contentItem());
        root->setParentItem(frame);
        window.show();
        window.requestActivate();
        // Active, so that autofocus and the focused looks show.
        shot.complete = QTest::qWaitForWindowActive(&window) && QTest::qWaitForWindowExposed(&window);

        const QDeadlineTimer deadline(timeoutMs);
        auto ready = [&] {
            const QVariant flag = root->property("galleryReady");
            return (!flag.isValid() || flag.toBool()) && !detail::stillLoading(window.contentItem());
        };
        while (!ready() && !deadline.hasExpired())
            QTest::qWait(20);
        shot.complete = shot.complete && ready();
        const int delay = honourDelay ? root->property("galleryDelay").toInt() : 0;
        if (delay > 0)
            QTest::qWait(delay);
        // Grabbing renders the scene as it stands now.
        shot.image = window.grabWindow();
        object.reset();
        frameObject.reset();
    }
    shot.warnings = WarningLog::instance().take();
    return shot;
}

}  // namespace viewscenes
