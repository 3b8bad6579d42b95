// Shows a Navigator's stack: every page fills the view, the top page is visible and holds the
// focus, pages below stay alive (hidden once the top page has faded in) so their timers keep
// running. A dialog sits centred over the page below it on a scrim (of its root's "barrierColor"
// when it declares one); overlays lie above all.
// Pages, dialogs and overlays that hold something focusable are the window's focus layers
// (FocusSystem): a dialog takes the focus when it opens (its autofocus tile, else its first
// focusable one), no key reaches the page beneath it, and the focus goes back to where it was
// when it closes. A Back key (Escape, Backspace, the
// remote's Back) that no page accepted becomes the navigator's system Back step.
//
// QML:  NavigatorView { anchors.fill: parent; focus: true }   (navigator: the Navigator singleton)
//
// Page roots should be FocusScopes so that their own focus: true items receive the focus.
#pragma once

#include "platform/FocusSystem.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class Navigator;
class QPropertyAnimation;
class QQmlComponent;

class NavigatorView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
public:
    static constexpr const char *kScrimColor = "#8A000000";

    explicit NavigatorView(QQuickItem *parent = nullptr);
    ~NavigatorView() override;

    Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);

signals:
    void navigatorChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Shown {
        QPointer<QQuickItem> item;
        QPointer<QQuickItem> scrim;
        QPointer<QPropertyAnimation> fade;
        bool dialog = false;
    };

    void sync();
    void syncOverlays();
    void updateVisibility();
    void place(const Shown &shown);
    QQuickItem *makeScrim(bool modal, QObject *dialogHandle);
    Shown *find(QQuickItem *item);
    static FocusSystem::Entry entryOf(const Shown &shown);

    QPointer<Navigator> m_navigator;
    QList<Shown> m_shown;
    QList<QPointer<QQuickItem>> m_overlays;
    QQmlComponent *m_scrimComponent = nullptr;
};
