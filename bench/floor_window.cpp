// The floor of this stack: a Qt Quick window with one Text, made and shown the way sarvek_tv
// makes and shows its own (1280x720, mapped fully transparent and made opaque once its first
// frame is drawn), under the renderer sarvek_tv would choose in the same environment
// (SARVEK_RENDERER included). The benchmarks measure it in the same run as the program.
#include "RendererChoice.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    const host::RendererDecision renderer = host::applyRendererChoice();
    std::fprintf(stderr, "floor_window: renderer %s (%s)\n", host::rendererName(renderer.renderer),
                 qPrintable(renderer.reason));

    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setTitle(QStringLiteral("floor"));
    view.setFramePosition(QPoint(10, 10));
    view.resize(1280, 720);
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\n"
                      "Rectangle { color: \"black\"\n"
                      "  Text { anchors.centerIn: parent; color: \"white\"; font.pixelSize: 48; text: \"Sarvek TV\" } }\n",
                      QUrl(QStringLiteral("floor.qml")));
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    if (!root) {
        std::fprintf(stderr, "floor_window: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    root->setParentItem(view.contentItem());
    root->setSize(view.size());
    QObject::connect(&view, &QQuickWindow::widthChanged, root.get(), [&] { root->setWidth(view.width()); });
    QObject::connect(&view, &QQuickWindow::heightChanged, root.get(), [&] { root->setHeight(view.height()); });

    view.setOpacity(0.0);
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&view] {
            if (view.opacity() < 1.0)
                view.setOpacity(1.0);
        },
        Qt::QueuedConnection);
    view.show();
    const int code = QGuiApplication::exec();
    root.reset();
    return code;
}
