// The focusable box behind every button, chip, key, poster and menu entry. This is its
// behaviour; qrc:/Sarvek/components/CustomFocusWidget.qml draws it:
//
//     CustomFocusWidget {
//         focusBorderColor: "#FF6E40"; borderWidth: 2; borderRadius: 15
//         unfocusedColors: SetColors { color: Config.bg_tomig }
//         onSelect: state.open(index)
//         onDownKey: state.focusRow(1)       // present: Down goes here, not to the next tile
//         Image { anchors.fill: parent; source: poster }
//     }
//
// Arrow handlers are optional: a tile without onLeftKey answers Left as Ignored and the
// FocusSystem moves the focus on; one with onLeftKey answers Handled and nothing else moves.
#pragma once

#include "platform/FocusHandle.h"
#include "platform/FocusSystem.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <optional>


// A fill: a gradient (a QML Gradient) or a plain colour; the gradient wins when both are set.
class SetColors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor RESET resetColor NOTIFY changed)
    Q_PROPERTY(QObject *gradient READ gradient WRITE setGradient NOTIFY changed)
public:
    explicit SetColors(QObject *parent = nullptr) : QObject(parent) {}

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    void resetColor() { setColor(QColor()); }
    bool hasColor() const { return m_color.isValid(); }

    QObject *gradient() const { return m_gradient; }
    void setGradient(QObject *gradient);
    bool hasGradient() const { return !m_gradient.isNull(); }

signals:
    void changed();

private:
    QColor m_color;
    QPointer<QObject> m_gradient;
};

class CustomFocusWidget : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(CustomFocusWidgetBase)
    // The screen's handle for this tile; only the one present when the tile is complete
    // counts, for the tile's whole life. Without one the tile makes its own.
    Q_PROPERTY(FocusHandle *focusNode READ focusNode WRITE setFocusNode NOTIFY focusNodeChanged)
    Q_PROPERTY(FocusHandle *focusHandle READ focusHandle NOTIFY focusHandleChanged)
    Q_PROPERTY(QColor focusBorderColor READ focusBorderColor WRITE setFocusBorderColor RESET resetFocusBorderColor NOTIFY focusBorderColorChanged)
    Q_PROPERTY(SetColors *unfocusedColors READ unfocusedColors WRITE setUnfocusedColors NOTIFY unfocusedColorsChanged)
    Q_PROPERTY(SetColors *focusedColors READ focusedColors WRITE setFocusedColors NOTIFY focusedColorsChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY borderWidthChanged)
    Q_PROPERTY(qreal borderRadius READ borderRadius WRITE setBorderRadius NOTIFY borderRadiusChanged)
    Q_PROPERTY(bool scaleOnFocus READ scaleOnFocus WRITE setScaleOnFocus NOTIFY scaleOnFocusChanged)
    // The enlargement of the content while focused (QQuickItem already has `scale`).
    Q_PROPERTY(qreal focusScale READ focusScale WRITE setFocusScale NOTIFY focusScaleChanged)
    // Takes the focus when first shown unless its scope holds it already; a dialog the focus
    // enters, and a page whose earlier focus holder is gone, start at it (FocusSystem).
    Q_PROPERTY(bool autofocus READ autofocus WRITE setAutofocus NOTIFY autofocusChanged)
    // False: every activation fires, for keys that type (a number pad's digit pressed twice
    // types it twice); the guard is against opening a page twice, not against typing.
    Q_PROPERTY(bool activationGuard MEMBER m_activationGuard NOTIFY activationGuardChanged)

    Q_PROPERTY(bool focused READ isFocused NOTIFY focusedChanged)
    Q_PROPERTY(bool hovered READ isHovered NOTIFY hoveredChanged)

    // The look in force: the focused one while focused, else the unfocused one.
    Q_PROPERTY(QColor boxColor READ boxColor NOTIFY lookChanged)
    Q_PROPERTY(QObject *boxGradient READ boxGradient NOTIFY lookChanged)
    Q_PROPERTY(QColor boxBorderColor READ boxBorderColor NOTIFY lookChanged)
    Q_PROPERTY(qreal boxBorderWidth READ boxBorderWidth NOTIFY lookChanged)
    // The painted box (without the margin); what the reveal scrolls into view.
    Q_PROPERTY(QQuickItem *boxItem READ boxItem WRITE setBoxItem NOTIFY boxItemChanged)

    // The content's default text style.
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY textStyleChanged)
    Q_PROPERTY(qreal lineHeight READ lineHeight NOTIFY textStyleChanged)

public:
    static constexpr qint64 kActivationGuardMs = 500;
    static constexpr int kRevealDelayMs = 50;
    static constexpr qreal kLineHeight = 1.7;

    explicit CustomFocusWidget(QQuickItem *parent = nullptr);
    ~CustomFocusWidget() override;

    // Whether the scroll that brings the focused tile into view is still to start (it waits a
    // short delay, then the next drawn frame).
    bool revealPending() const { return m_revealTimer.isActive() || bool(m_frameConnection); }

    FocusHandle *focusNode() const { return m_focusNode; }
    void setFocusNode(FocusHandle *handle);
    FocusHandle *focusHandle() const { return m_handle; }

    QColor focusBorderColor() const { return m_focusBorderColor; }
    void setFocusBorderColor(const QColor &color);
    void resetFocusBorderColor() { setFocusBorderColor(QColor()); }
    SetColors *unfocusedColors() const { return m_unfocusedColors; }
    void setUnfocusedColors(SetColors *colors);
    SetColors *focusedColors() const { return m_focusedColors; }
    void setFocusedColors(SetColors *colors);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);
    qreal borderRadius() const { return m_borderRadius; }
    void setBorderRadius(qreal radius);
    bool scaleOnFocus() const { return m_scaleOnFocus; }
    void setScaleOnFocus(bool on);
    qreal focusScale() const { return m_focusScale; }
    void setFocusScale(qreal scale);
    bool autofocus() const { return m_autofocus; }
    void setAutofocus(bool on);

    bool isFocused() const { return m_focused; }
    bool isHovered() const { return m_hovered; }

    QColor boxColor() const { return look().color; }
    QObject *boxGradient() const { return look().gradient; }
    QColor boxBorderColor() const { return look().borderColor; }
    qreal boxBorderWidth() const { return look().borderWidth; }
    QQuickItem *boxItem() const { return m_boxItem; }
    void setBoxItem(QQuickItem *item);

    QString fontFamily() const;
    qreal lineHeight() const;

    // Activation with its guard: onSelect fires at most once per 500 ms for this tile.
    Q_INVOKABLE void handleKeyResponse();
    // The tile's answer to a key; fires what the key calls for.
    KeyResult handleKey(RemoteKey key, KeyPhase phase);

signals:
    void focusNodeChanged();
    void focusHandleChanged();
    void focusBorderColorChanged();
    void unfocusedColorsChanged();
    void focusedColorsChanged();
    void borderWidthChanged();
    void borderRadiusChanged();
    void scaleOnFocusChanged();
    void focusScaleChanged();
    void autofocusChanged();
    void activationGuardChanged();
    void focusedChanged();
    void hoveredChanged();
    void lookChanged();
    void boxItemChanged();
    void textStyleChanged();

    // The screen's callbacks; QML handlers: onFocusChange, onSelect, onLeftKey, onUpKey,
    // onDownKey, onRightKey (Item already has `left` and `right` anchor lines).
    void focusChange(bool hasFocus);
    void select();
    void leftKey();
    void upKey();
    void downKey();
    void rightKey();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void hoverEnterEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;

private:
    struct Look {
        QColor color = Qt::transparent;
        QPointer<QObject> gradient;
        QColor borderColor = Qt::transparent;
        qreal borderWidth = 0;
    };

    const Look &look() const { return m_focused ? m_focusedLook : m_unfocusedLook; }
    Look computeLook(bool focused) const;
    void buildLookCache();
    void watchColors(SetColors *previous, SetColors *next);
    void handleFocusChange();
    void revealAfterNextFrame();
    void setHovered(bool on);
    void tryAutofocus();
    bool isCallbackSet(void (CustomFocusWidget::*signal)()) const;

    QPointer<FocusHandle> m_focusNode;  // as the screen last set it
    QPointer<FocusHandle> m_handle;     // the one in use, chosen at completion (a screen may delete its own first)
    bool m_ownsHandle = false;

    QColor m_focusBorderColor;
    QPointer<SetColors> m_unfocusedColors;
    QPointer<SetColors> m_focusedColors;
    qreal m_borderWidth = 1.0;
    qreal m_borderRadius = 0;
    bool m_scaleOnFocus = false;
    qreal m_focusScale = 1.0;
    bool m_autofocus = false;
    bool m_autofocusDone = false;
    bool m_activationGuard = true;

    Look m_focusedLook;
    Look m_unfocusedLook;
    QPointer<QQuickItem> m_boxItem;

    std::optional<qint64> m_lastActivationMs;
    bool m_focused = false;
    bool m_hovered = false;
    bool m_pressed = false;
    QTimer m_revealTimer;
    QMetaObject::Connection m_frameConnection;
};
