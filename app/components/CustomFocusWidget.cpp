/*
 * Implements the focusable tile. Its colour and border properties feed two cached looks, focused
 * and unfocused, which QML reads through the box properties. At completion it chooses a
 * FocusHandle, either the screen's or its own, attaches it and follows its focus changes. A gain
 * of focus switches the look, then waits a short delay and one drawn frame before scrolling the
 * box into view. Key activations and taps both end in handleKeyResponse, which emits select
 * subject to the guard; an arrow key emits its signal only when QML has connected a handler for
 * it.
 */
#include "components/CustomFocusWidget.h"

#include "Utils/Translator.h"
#include "components/Theme.h"
#include "platform/FocusHandle.h"
#include "platform/ScreenScaler.h"
#include "platform/ScrollReveal.h"
#include "platform/TimeService.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QQuickWindow>
#include <QtQml>

void SetColors::setColor(const QColor &color)
{
    // An equal value returns early, so changed is not emitted and no watching tile rebuilds its
    // looks.
    if (color == m_color)
        return;
    m_color = color;
    emit changed();
}

void SetColors::setGradient(QObject *gradient)
{
    if (gradient == m_gradient)
        return;
    m_gradient = gradient;
    emit changed();
}

// Locale and screen-scale changes only re-announce fontFamily and lineHeight. buildLookCache runs
// last, so both looks exist before any property is set; with no colours set, both are transparent
// with a zero border.
CustomFocusWidget::CustomFocusWidget(QQuickItem *parent) : QQuickItem(parent)
{
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
#if QT_CONFIG(cursor)
    setCursor(Qt::PointingHandCursor);
#endif
    m_revealTimer.setSingleShot(true);
    m_revealTimer.setInterval(kRevealDelayMs);
    connect(&m_revealTimer, &QTimer::timeout, this, &CustomFocusWidget::revealAfterNextFrame);
    connect(Translator::instance(), &Translator::localeChanged, this, &CustomFocusWidget::textStyleChanged);
    connect(ScreenScaler::instance(), &ScreenScaler::changed, this, &CustomFocusWidget::textStyleChanged);
    buildLookCache();
}

// Stopping the timer and dropping the frame connection keeps a pending reveal from firing. A
// handle the tile made is disposed; a screen's handle is detached only while it still points at
// this tile, so one attached elsewhere is left alone.
CustomFocusWidget::~CustomFocusWidget()
{
    m_revealTimer.stop();
    disconnect(m_frameConnection);
    if (m_handle) {
        disconnect(m_handle, nullptr, this, nullptr);
        if (m_ownsHandle)
            m_handle->dispose();
        else if (m_handle->item() == this)
            m_handle->detach();
    }
}

// Only records the handle. The handle in use is chosen in componentComplete, so a later change
// alters focusNode but never focusHandle.
void CustomFocusWidget::setFocusNode(FocusHandle *handle)
{
    if (handle == m_focusNode)
        return;
    m_focusNode = handle;
    emit focusNodeChanged();
}

void CustomFocusWidget::setFocusBorderColor(const QColor &color)
{
    if (color == m_focusBorderColor)
        return;
    // The border colour and width go into the focused look, so their setters rebuild the cache.
    // The radius is not part of a look.
    m_focusBorderColor = color;
    buildLookCache();
    emit focusBorderColorChanged();
}

void CustomFocusWidget::setUnfocusedColors(SetColors *colors)
{
    if (colors == m_unfocusedColors)
        return;
    // Moving the changed connection before assigning means only the current set can rebuild the
    // looks.
    watchColors(m_unfocusedColors, colors);
    m_unfocusedColors = colors;
    buildLookCache();
    emit unfocusedColorsChanged();
}

void CustomFocusWidget::setFocusedColors(SetColors *colors)
{
    if (colors == m_focusedColors)
        return;
    watchColors(m_focusedColors, colors);
    m_focusedColors = colors;
    buildLookCache();
    emit focusedColorsChanged();
}

void CustomFocusWidget::setBorderWidth(qreal width)
{
    if (width == m_borderWidth)
        return;
    m_borderWidth = width;
    buildLookCache();
    emit borderWidthChanged();
}

void CustomFocusWidget::setBorderRadius(qreal radius)
{
    if (radius == m_borderRadius)
        return;
    m_borderRadius = radius;
    emit borderRadiusChanged();
}

void CustomFocusWidget::setScaleOnFocus(bool on)
{
    if (on == m_scaleOnFocus)
        return;
    m_scaleOnFocus = on;
    emit scaleOnFocusChanged();
}

void CustomFocusWidget::setFocusScale(qreal scale)
{
    if (scale == m_focusScale)
        return;
    m_focusScale = scale;
    emit focusScaleChanged();
}

void CustomFocusWidget::setAutofocus(bool on)
{
    if (on == m_autofocus)
        return;
    m_autofocus = on;
    emit autofocusChanged();
}

void CustomFocusWidget::setBoxItem(QQuickItem *item)
{
    if (item == m_boxItem)
        return;
    m_boxItem = item;
    emit boxItemChanged();
}

QString CustomFocusWidget::fontFamily() const
{
    return Theme::bodyFamilyFor(Translator::instance()->languageCode());
}

qreal CustomFocusWidget::lineHeight() const { return kLineHeight * ScreenScaler::instance()->heightFactor(); }

// A colour set may change while it is in use (a QML binding inside it); that is a new fill.
void CustomFocusWidget::watchColors(SetColors *previous, SetColors *next)
{
    if (previous)
        disconnect(previous, &SetColors::changed, this, &CustomFocusWidget::buildLookCache);
    if (next)
        connect(next, &SetColors::changed, this, &CustomFocusWidget::buildLookCache);
}

// Fill priority is focused gradient, then focused colour, then unfocused gradient, then unfocused
// colour, else transparent. Example: focusedColors {color red} and unfocusedColors {gradient G}
// give red when focused and G when not. The border appears only in the focused look, and only with
// a valid focusBorderColor.
CustomFocusWidget::Look CustomFocusWidget::computeLook(bool focused) const
{
    Look look;
    const SetColors *f = focused ? m_focusedColors.data() : nullptr;
    const SetColors *u = m_unfocusedColors.data();
    if (f && f->hasGradient())
        look.gradient = f->gradient();
    else if (f && f->hasColor())
        look.color = f->color();
    else if (u && u->hasGradient())
        look.gradient = u->gradient();
    else if (u && u->hasColor())
        look.color = u->color();
    if (focused && m_focusBorderColor.isValid()) {
        look.borderColor = m_focusBorderColor;
        look.borderWidth = m_borderWidth;
    }
    return look;
}

void CustomFocusWidget::buildLookCache()
{
    m_focusedLook = computeLook(true);
    m_unfocusedLook = computeLook(false);
    // Emitted on every rebuild, even when neither look actually changed.
    emit lookChanged();
}

void CustomFocusWidget::componentComplete()
{
    QQuickItem::componentComplete();
    // The start step: the handle chosen now serves the tile for good.
    if (m_focusNode) {
        m_handle = m_focusNode;
    } else {
        m_handle = new FocusHandle(this);
        m_ownsHandle = true;
    }
    m_handle->attach(this);
    connect(m_handle, &FocusHandle::focusChanged, this, &CustomFocusWidget::handleFocusChange);
    emit focusHandleChanged();
    if (hasActiveFocus())
        handleFocusChange();
    if (window())
        FocusSystem::install(window());
    tryAutofocus();
}

void CustomFocusWidget::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // The FocusSystem is installed in each window the tile enters. Autofocus is retried on
    // entering a window and on becoming visible, because tryAutofocus gives up while the tile has
    // no window or is hidden.
    if (change == ItemSceneChange && value.window) {
        FocusSystem::install(value.window);
        tryAutofocus();
    } else if (change == ItemVisibleHasChanged && value.boolValue) {
        tryAutofocus();
    }
}

// Takes the focus the first time the tile is shown, unless a focusable item of its scope
// has it already.
void CustomFocusWidget::tryAutofocus()
{
    if (!m_autofocus || m_autofocusDone || !m_handle || !window() || !isVisible())
        return;
    // Marked done before the scope check, so autofocus is tried at most once, even when it is
    // skipped because the scope already has focus.
    m_autofocusDone = true;
    // Beneath an open dialog, the scope's focus is the one it gets back when the dialog closes.
    QQuickItem *scope = FocusSystem::scopeOf(this);
    QQuickItem *focused = FocusSystem::focusHolder(scope);
    // Walks from the scope's focus holder up toward the scope; a focusable item on that path means
    // the scope already has focus. With no scope or no holder the loop does not run and the tile
    // takes the focus.
    for (QQuickItem *f = focused; f && scope && scope->isAncestorOf(f); f = f->parentItem()) {
        if (FocusSystem::isFocusable(f))
            return;
    }
    m_handle->requestFocus();
}

void CustomFocusWidget::handleFocusChange()
{
    const bool has = m_handle && m_handle->hasFocus();
    if (has != m_focused) {
        m_focused = has;
        emit focusedChanged();
        emit lookChanged();
    }
    // focusChange fires on every call, even when the state did not change. Restarting the timer
    // means repeated gains within 50 ms push the reveal back.
    emit focusChange(has);
    if (has)
        m_revealTimer.start();
}

// Runs after the next drawn frame, when the focus look and any layout change are on screen.
// The frame is asked for here: in a still scene none would come, and the reveal would wait
// for an unrelated later frame.
void CustomFocusWidget::revealAfterNextFrame()
{
    QQuickWindow *w = window();
    if (!w)
        return;
    // Dropping the previous connection leaves at most one reveal pending. The queued, single-shot
    // connection runs once, after the swap. The reveal targets boxItem if it is set, else the
    // tile.
    disconnect(m_frameConnection);
    m_frameConnection = connect(
        w, &QQuickWindow::frameSwapped, this,
        [this] { ScrollReveal::revealFocused(m_boxItem ? m_boxItem.data() : this); },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    w->update();
}

void CustomFocusWidget::handleKeyResponse()
{
    const qint64 now = TimeService::monotonicMs();
    // The first activation always passes. With the guard on, activations at 1000 ms and 1400 ms:
    // 400 < 500, so the second is dropped and the time stays 1000, which lets one at 1500 fire.
    // Dropped activations never extend the window.
    if (m_activationGuard && m_lastActivationMs && now - *m_lastActivationMs < kActivationGuardMs)
        return;
    m_lastActivationMs = now;
    emit select();
}

bool CustomFocusWidget::isCallbackSet(void (CustomFocusWidget::*signal)()) const
{
    // Any connected receiver counts, including a QML handler such as onLeftKey.
    return isSignalConnected(QMetaMethod::fromSignal(signal));
}

KeyResult CustomFocusWidget::handleKey(RemoteKey key, KeyPhase phase)
{
    // Only the Down phase acts, so releases are answered as Ignored.
    if (phase != KeyPhase::Down)
        return KeyResult::Ignored;
    if (FocusSystem::isActivation(key)) {
        // Activation is Handled even when nothing is connected to select.
        handleKeyResponse();
        return KeyResult::Handled;
    }
    void (CustomFocusWidget::*callback)() = nullptr;
    switch (key) {
    case RemoteKey::Left: callback = &CustomFocusWidget::leftKey; break;
    case RemoteKey::Up: callback = &CustomFocusWidget::upKey; break;
    case RemoteKey::Down: callback = &CustomFocusWidget::downKey; break;
    case RemoteKey::Right: callback = &CustomFocusWidget::rightKey; break;
    default: return KeyResult::Ignored;
    }
    // With no handler, Ignored lets the FocusSystem move the focus to the neighbouring tile.
    if (!isCallbackSet(callback))
        return KeyResult::Ignored;
    (this->*callback)();
    return KeyResult::Handled;
}

void CustomFocusWidget::keyPressEvent(QKeyEvent *event)
{
    const std::optional<RemoteKeyEvent> key = FocusSystem::translate(event);
    // Keys that do not translate, or that are not Handled, stay unaccepted and go on to the parent
    // items.
    event->setAccepted(key && handleKey(key->key, key->phase) == KeyResult::Handled);
}

void CustomFocusWidget::keyReleaseEvent(QKeyEvent *event)
{
    const std::optional<RemoteKeyEvent> key = FocusSystem::translate(event);
    event->setAccepted(key && handleKey(key->key, key->phase) == KeyResult::Handled);
}

void CustomFocusWidget::mousePressEvent(QMouseEvent *event)
{
    // Accepting the left-button press makes this item the grabber, so it also receives the
    // release.
    m_pressed = event->button() == Qt::LeftButton;
    event->setAccepted(m_pressed);
}

void CustomFocusWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs a press on this item and a release inside it; releasing outside cancels it.
    // Focus is requested before activation, and the tap goes through the same guard as keys.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && contains(event->position());
    m_pressed = false;
    if (!tap)
        return;
    if (m_handle)
        m_handle->requestFocus();
    handleKeyResponse();
}

// Losing the grab clears the press, so a later release is not taken for a tap.
void CustomFocusWidget::mouseUngrabEvent() { m_pressed = false; }

void CustomFocusWidget::hoverEnterEvent(QHoverEvent *) { setHovered(true); }

void CustomFocusWidget::hoverLeaveEvent(QHoverEvent *) { setHovered(false); }

void CustomFocusWidget::setHovered(bool on)
{
    if (on == m_hovered)
        return;
    m_hovered = on;
    emit hoveredChanged();
}
