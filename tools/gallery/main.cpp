// The view gallery: renders every shared view's samples in Uyghur and in Chinese into PNG
// files, <build>/gallery/<sample>_<language>.png, for a person to look at.
//
//     view_gallery [sample-name ...]     (QT_QPA_PLATFORM=offscreen works)
//
// Prints each file with any QML warning of its scene; exits with 1 when a scene warned or
// could not be shown.
#include "ViewScenes.h"

#include "ApiServer.h"
#include "TestEnv.h"
#include "platform/PreferenceStore.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testenv::isolateXdg();
    QGuiApplication app(argc, argv);
    QStringList only = app.arguments().mid(1);

    viewscenes::setUpProcess();
    Utils::setPrefs(PreferenceStore::open(&app));

    // Pictures of the samples come from the demo catalogue on loopback.
    std::unique_ptr<apiserver::ApiServer> server = testenv::startServer();
    QString serverAddress;
    if (server) {
        server->enableDemoCatalogue();
        serverAddress = QStringLiteral("https://") + server->hostAndPort();
    }

    const QString outDir = QCoreApplication::applicationDirPath() + QStringLiteral("/gallery");
    QDir().mkpath(outDir);
    QTextStream out(stdout);
    bool clean = true;
    for (const QString &language : viewscenes::kLanguages) {
        viewscenes::setLanguage(language);
        for (const viewscenes::Sample &sample : viewscenes::samples(QStringLiteral(SARVEK_SOURCE_DIR "/tests/gallery"))) {
            if (!only.isEmpty() && !only.contains(sample.name) && !only.contains(sample.view))
                continue;
            const viewscenes::Shot shot = viewscenes::render(sample, serverAddress);
            const QString file = QStringLiteral("%1/%2_%3.png").arg(outDir, sample.name, language);
            const bool saved = !shot.image.isNull() && shot.image.save(file);
            out << (saved ? file : QStringLiteral("(not saved) ") + file)
                << (shot.complete ? QString() : QStringLiteral("  [not ready in time]")) << Qt::endl;
            for (const QString &warning : shot.warnings)
                out << "    warning: " << warning << Qt::endl;
            clean = clean && saved && shot.complete && shot.warnings.isEmpty();
        }
    }
    if (server)
        server->stop();
    return clean ? 0 : 1;
}
