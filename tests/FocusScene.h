// A QML scene in an offscreen window for the focus tests: loads QML text, shows it, makes
// the window active, and records every QML warning so a test can fail on them.
#pragma once

#include "platform/FocusSystem.h"

#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <memory>

namespace focusscene {

inline QStringList &warnings()
{
    static QStringList list;
    return list;
}

inline void recordWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings().append(message);
}

// Call once in initTestCase.
inline void setUpOnce()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qInstallMessageHandler(recordWarnings);
}

class Scene {
public:
    explicit Scene(const QByteArray &qml, QSize size = QSize(800, 600), const QVariantMap &context = {})
    {
        window.resize(size);
        for (auto it = context.begin(); it != context.end(); ++it)
            engine.rootContext()->setContextProperty(it.key(), it.value());
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Sarvek 1.0\n" + qml,
                          QUrl(QStringLiteral("qrc:/tests/Scene.qml")));
        if (component.isError()) {
            warnings().append(component.errorString());
            return;
        }
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root)
            return;
        root->setParentItem(window.contentItem());
        window.show();
        window.requestActivate();
        ready = QTest::qWaitForWindowActive(&window) && QTest::qWaitForWindowExposed(&window);
    }
    ~Scene() { root.reset(); }

    // By object name, through the item tree (view delegates have no QObject parent).
    QQuickItem *item(const QString &name) const { return find(window.contentItem(), name); }
    static QQuickItem *find(QQuickItem *from, const QString &name)
    {
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = find(child, name))
                return found;
        }
        return nullptr;
    }
    QString focusedName() const
    {
        QQuickItem *f = window.activeFocusItem();
        while (f && f->objectName().isEmpty())
            f = f->parentItem();
        return f ? f->objectName() : QString();
    }
    void key(int qtKey, KeyPhase phase = KeyPhase::Down)
    {
        QKeyEvent event(phase == KeyPhase::Up ? QEvent::KeyRelease : QEvent::KeyPress, qtKey, Qt::NoModifier,
                        QString(), phase == KeyPhase::Repeat);
        QCoreApplication::sendEvent(&window, &event);
    }
    // Key-down then key-up, as a press of a remote's button.
    void press(int qtKey)
    {
        key(qtKey, KeyPhase::Down);
        key(qtKey, KeyPhase::Up);
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    bool ready = false;
};

}  // namespace focusscene
