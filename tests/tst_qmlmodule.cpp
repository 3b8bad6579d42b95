// The application library as the QML module Sarvek: an engine of a process that loaded the
// library finds the module with no setup of its own, every file of the module compiles there,
// and the singletons QML shares with C++ are the process-wide objects, which no engine deletes.

#include "Utils/BgImageManager.h"
#include "Utils/Controller.h"
#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/Translator.h"
#include "platform/ScreenScaler.h"

#include <QDirIterator>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <memory>

class TestQmlModule : public QObject {
    Q_OBJECT

private:
    Controller m_controller;

private slots:
    void initTestCase() { Utils::setCommoncontroller(&m_controller); }
    void cleanupTestCase() { Utils::setCommoncontroller(nullptr); }

    // The module's files sit under qrc:/Sarvek/, as the route table and the frame name them.
    void filesSitUnderTheModulePrefix() {
        for (const char *file : {":/Sarvek/qmldir", ":/Sarvek/MyApp.qml", ":/Sarvek/pages/home/HomePage.qml",
                                 ":/Sarvek/pages/splash/SplashPage.qml", ":/Sarvek/components/ToastOverlay.qml"})
            QVERIFY2(QFile::exists(QString::fromLatin1(file)), file);
    }

    void everyFileCompilesInABareEngine_data() {
        QTest::addColumn<QString>("file");
        QDirIterator it(QStringLiteral(":/Sarvek"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QString file = it.next();
            QTest::newRow(qPrintable(file)) << file;
            ++files;
        }
        QVERIFY(files >= 20);
    }
    void everyFileCompilesInABareEngine() {
        QFETCH(QString, file);
        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + file));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    }

    void singletonsAreTheProcessWideObjects_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QObject *>("expected");
        QTest::newRow("Translator") << QByteArray("Translator") << static_cast<QObject *>(Translator::instance());
        QTest::newRow("ScreenScaler") << QByteArray("ScreenScaler") << static_cast<QObject *>(ScreenScaler::instance());
        QTest::newRow("BgImageManager") << QByteArray("BgImageManager")
                                        << static_cast<QObject *>(BgImageManager::instance());
        QTest::newRow("LoadingService") << QByteArray("LoadingService")
                                        << static_cast<QObject *>(LoadingService::instance());
        QTest::newRow("Controller") << QByteArray("Controller") << static_cast<QObject *>(&m_controller);
    }
    void singletonsAreTheProcessWideObjects() {
        QFETCH(QByteArray, name);
        QFETCH(QObject *, expected);
        QPointer<QObject> alive(expected);
        for (int round = 0; round < 2; ++round) {
            QQmlEngine engine;
            QQmlComponent component(&engine);
            component.setData("import QtQml\nimport Sarvek\nQtObject { property QtObject shared: " + name + " }\n",
                              QUrl(QStringLiteral("qrc:/tests/Singleton.qml")));
            std::unique_ptr<QObject> object(component.create());
            QVERIFY2(object, qPrintable(component.errorString()));
            QCOMPARE(object->property("shared").value<QObject *>(), expected);
        }
        // Two engines came and went; the object is still the process's.
        QVERIFY(alive);
    }
};

QTEST_MAIN(TestQmlModule)
#include "tst_qmlmodule.moc"
