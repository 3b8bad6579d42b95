#include "platform/FocusSystem.h"

#include "platform/ScrollReveal.h"

#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml>
#include <cmath>

namespace {

FocusSystem::KeyMapper &keyMapper()
{
    static FocusSystem::KeyMapper mapper;
    return mapper;
}

// Attached objects by item, so lookups need neither the QML type registry nor a search
// through an item's children.
QHash<const QObject *, FocusSystemAttached *> &attachedObjects()
{
    static QHash<const QObject *, FocusSystemAttached *> objects;
    return objects;
}

FocusSystemAttached *attachedTo(const QQuickItem *item) { return attachedObjects().value(item); }

// Item views turn arrow keys into current-index moves; in a window with the FocusSystem the
// focus moves between their delegates geometrically instead.
bool takesArrowsItself(const QQuickItem *item)
{
    return item->inherits("QQuickItemView") || item->inherits("QQuickTableView");
}

QRectF sceneRect(const QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

struct Direction {
    int dx = 0;
    int dy = 0;
    bool vertical() const { return dy != 0; }
};

Direction directionOf(RemoteKey key)
{
    switch (key) {
    case RemoteKey::Left: return {-1, 0};
    case RemoteKey::Right: return {1, 0};
    case RemoteKey::Up: return {0, -1};
    case RemoteKey::Down: return {0, 1};
    default: return {};
    }
}

// Whether the candidate's centre lies beyond the source's edge in the direction.
bool lies(const Direction &d, const QRectF &src, const QRectF &c)
{
    const QPointF centre = c.center();
    if (d.dx > 0)
        return centre.x() >= src.right();
    if (d.dx < 0)
        return centre.x() <= src.left();
    if (d.dy > 0)
        return centre.y() >= src.bottom();
    return centre.y() <= src.top();
}

// Distance along the direction from the source's far edge to the candidate's near edge.
qreal majorGap(const Direction &d, const QRectF &src, const QRectF &c)
{
    qreal gap = 0;
    if (d.dx > 0)
        gap = c.left() - src.right();
    else if (d.dx < 0)
        gap = src.left() - c.right();
    else if (d.dy > 0)
        gap = c.top() - src.bottom();
    else
        gap = src.top() - c.bottom();
    return std::max<qreal>(0, gap);
}

qreal minorDistance(const Direction &d, const QRectF &src, const QRectF &c)
{
    return d.vertical() ? std::abs(c.center().x() - src.center().x()) : std::abs(c.center().y() - src.center().y());
}

// Whether the candidate overlaps the source's band across the direction (its row for
// Left/Right, its column for Up/Down).
bool inBand(const Direction &d, const QRectF &src, const QRectF &c)
{
    if (d.vertical())
        return std::min(src.right(), c.right()) - std::max(src.left(), c.left()) > 0;
    return std::min(src.bottom(), c.bottom()) - std::max(src.top(), c.top()) > 0;
}

struct Candidate {
    QQuickItem *item;
    QRectF rect;
};

// With nothing focused: the item that comes first when entering from the opposite side;
// among equals the one where reading starts.
QQuickItem *firstInDirection(const Direction &d, const QList<Candidate> &all)
{
    const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    auto key = [&d, rtl](const QRectF &r) {
        const qreal start = rtl ? -r.right() : r.left();
        if (d.dy > 0)
            return std::pair(r.top(), start);
        if (d.dy < 0)
            return std::pair(-r.bottom(), start);
        if (d.dx > 0)
            return std::pair(r.left(), r.top());
        return std::pair(-r.right(), r.top());
    };
    const Candidate *best = nullptr;
    for (const Candidate &c : all) {
        if (!best || key(c.rect) < key(best->rect))
            best = &c;
    }
    return best ? best->item : nullptr;
}

void collect(QQuickItem *parent, QList<QQuickItem *> &out)
{
    for (QQuickItem *child : parent->childItems()) {
        if (!child->isVisible() || !child->isEnabled())
            continue;
        if (FocusSystem::isFocusable(child) && child->width() > 0 && child->height() > 0)
            out.append(child);
        collect(child, out);
    }
}

// Delivers arrow keys itself: down the usual chain from the focused item to the root,
// skipping item views, then to the directional movement when nobody took the key.
class WindowKeys : public QObject {
public:
    explicit WindowKeys(QQuickWindow *window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("sarvek-focus-system"));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const RemoteKey remote = FocusSystem::remoteKey(*key);
        if (!FocusSystem::isArrow(remote))
            return false;
        QQuickItem *root = m_window->contentItem();
        for (QQuickItem *item = m_window->activeFocusItem(); item; item = item->parentItem()) {
            if (item != root && takesArrowsItself(item))
                continue;
            key->accept();
            QCoreApplication::sendEvent(item, key);
            if (key->isAccepted())
                return true;
        }
        key->setAccepted(FocusSystem::moveFocus(m_window, remote));
        return true;
    }

private:
    QQuickWindow *m_window;
};

}  // namespace

void FocusSystemAttached::setFocusable(bool on)
{
    if (m_focusable == on)
        return;
    m_focusable = on;
    emit focusableChanged();
}

void FocusSystemAttached::setScope(bool on)
{
    if (m_scope == on)
        return;
    m_scope = on;
    emit scopeChanged();
}

FocusSystemAttached *FocusSystem::qmlAttachedProperties(QObject *object)
{
    auto *attached = new FocusSystemAttached(object);
    attachedObjects().insert(object, attached);
    QObject::connect(attached, &QObject::destroyed, [object] { attachedObjects().remove(object); });
    return attached;
}

void FocusSystem::setKeyMapper(KeyMapper mapper) { keyMapper() = std::move(mapper); }

RemoteKey FocusSystem::remoteKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Left: return RemoteKey::Left;
    case Qt::Key_Up: return RemoteKey::Up;
    case Qt::Key_Right: return RemoteKey::Right;
    case Qt::Key_Down: return RemoteKey::Down;
    case Qt::Key_Select: return RemoteKey::Select;
    case Qt::Key_Return:
    case Qt::Key_Enter: return RemoteKey::Enter;
    case GamepadButtonAKey: return RemoteKey::GameA;
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Back: return RemoteKey::Back;
    case Qt::Key_MediaPlay:
    case Qt::Key_Play: return RemoteKey::Play;
    case Qt::Key_MediaPause: return RemoteKey::Pause;
    case Qt::Key_MediaTogglePlayPause: return RemoteKey::PlayPause;
    case Qt::Key_MediaStop: return RemoteKey::Stop;
    case Qt::Key_AudioForward: return RemoteKey::FastForward;
    case Qt::Key_AudioRewind: return RemoteKey::Rewind;
    case Qt::Key_MediaNext: return RemoteKey::Next;
    case Qt::Key_MediaPrevious: return RemoteKey::Previous;
    case Qt::Key_VolumeUp: return RemoteKey::VolumeUp;
    case Qt::Key_VolumeDown: return RemoteKey::VolumeDown;
    case Qt::Key_VolumeMute: return RemoteKey::Mute;
    case Qt::Key_Menu: return RemoteKey::Menu;
    case Qt::Key_Info: return RemoteKey::Info;
    case Qt::Key_ChannelUp: return RemoteKey::ChannelUp;
    case Qt::Key_ChannelDown: return RemoteKey::ChannelDown;
    default: break;
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<RemoteKey>(static_cast<int>(RemoteKey::Digit0) + (qtKey - Qt::Key_0));
    return RemoteKey::None;
}

RemoteKey FocusSystem::remoteKey(const QKeyEvent &event)
{
    if (const KeyMapper &mapper = keyMapper()) {
        const RemoteKey mapped = mapper(event);
        if (mapped != RemoteKey::None)
            return mapped;
    }
    return remoteKey(event.key());
}

std::optional<RemoteKeyEvent> FocusSystem::translate(const QKeyEvent *event)
{
    if (!event)
        return std::nullopt;
    KeyPhase phase;
    if (event->type() == QEvent::KeyPress)
        phase = event->isAutoRepeat() ? KeyPhase::Repeat : KeyPhase::Down;
    else if (event->type() == QEvent::KeyRelease && !event->isAutoRepeat())
        phase = KeyPhase::Up;
    else
        return std::nullopt;
    return RemoteKeyEvent{remoteKey(*event), phase, event->key()};
}

bool FocusSystem::isArrow(RemoteKey key)
{
    return key == RemoteKey::Left || key == RemoteKey::Up || key == RemoteKey::Right || key == RemoteKey::Down;
}

bool FocusSystem::isActivation(RemoteKey key)
{
    return key == RemoteKey::Select || key == RemoteKey::Enter || key == RemoteKey::GameA;
}

void FocusSystem::install(QQuickWindow *window)
{
    if (!window || isInstalled(window))
        return;
    window->installEventFilter(new WindowKeys(window));
}

bool FocusSystem::isInstalled(const QQuickWindow *window)
{
    return window && window->findChild<QObject *>(QStringLiteral("sarvek-focus-system"), Qt::FindDirectChildrenOnly);
}

bool FocusSystem::isFocusable(const QQuickItem *item)
{
    if (!item || (item->window() && item == item->window()->contentItem()))
        return false;
    if (const FocusSystemAttached *a = attachedTo(item); a && a->explicitFocusable())
        return *a->explicitFocusable();
    return item->activeFocusOnTab();
}

bool FocusSystem::isScope(const QQuickItem *item)
{
    if (!item)
        return false;
    if (const FocusSystemAttached *a = attachedTo(item); a && a->isScope())
        return true;
    return item->inherits("QQuickPopupItem");
}

QQuickItem *FocusSystem::scopeOf(QQuickItem *item)
{
    if (!item)
        return nullptr;
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (isScope(p))
            return p;
    }
    return item->window() ? item->window()->contentItem() : nullptr;
}

QList<QQuickItem *> FocusSystem::focusables(QQuickItem *scope)
{
    QList<QQuickItem *> out;
    if (scope)
        collect(scope, out);
    return out;
}

QQuickItem *FocusSystem::findNext(QQuickWindow *window, QQuickItem *from, RemoteKey direction)
{
    const Direction d = directionOf(direction);
    if (!window || (d.dx == 0 && d.dy == 0))
        return nullptr;
    // The focused item may sit inside a focusable one (a text field in a tile).
    QQuickItem *current = from;
    while (current && !isFocusable(current))
        current = current->parentItem();
    QQuickItem *scope = current ? scopeOf(current) : window->contentItem();

    QList<Candidate> all;
    for (QQuickItem *item : focusables(scope)) {
        if (item != current)
            all.append({item, sceneRect(item)});
    }
    if (!current)
        return firstInDirection(d, all);

    const QRectF src = sceneRect(current);
    QList<Candidate> eligible;
    for (const Candidate &c : all) {
        if (lies(d, src, c.rect))
            eligible.append(c);
    }
    // Inside a list that can still scroll that way, the next item of the list comes before
    // anything outside it, even when that lies nearer on the screen.
    const QList<QQuickItem *> areas = ScrollReveal::scrollAreas(current);
    if (!areas.isEmpty() && ScrollReveal::canScrollTowards(areas.first(), d.dx, d.dy)) {
        QList<Candidate> inside;
        for (const Candidate &c : eligible) {
            if (areas.first()->isAncestorOf(c.item))
                inside.append(c);
        }
        if (!inside.isEmpty())
            eligible = inside;
    }

    const Candidate *best = nullptr;
    bool bestInBand = false;
    qreal bestPrimary = 0;
    qreal bestSecondary = 0;
    for (const Candidate &c : eligible) {
        const bool band = inBand(d, src, c.rect);
        const qreal major = majorGap(d, src, c.rect);
        const qreal minor = minorDistance(d, src, c.rect);
        // In the band: nearest along the direction, then best aligned. Outside: Android's
        // weighting, which lets a slightly offset near item beat a well aligned far one.
        const qreal primary = band ? major : 13 * major * major + minor * minor;
        const qreal secondary = band ? minor : major;
        const bool better = !best || (band && !bestInBand)
            || (band == bestInBand && (primary < bestPrimary || (primary == bestPrimary && secondary < bestSecondary)));
        if (better) {
            best = &c;
            bestInBand = band;
            bestPrimary = primary;
            bestSecondary = secondary;
        }
    }
    return best ? best->item : nullptr;
}

bool FocusSystem::moveFocus(QQuickWindow *window, RemoteKey direction)
{
    if (!window)
        return false;
    QQuickItem *from = window->activeFocusItem();
    if (from == window->contentItem())
        from = nullptr;
    QQuickItem *target = findNext(window, from, direction);
    if (!target)
        return false;
    // Tab reason: arrow keys are keyboard navigation, so Qt Quick Controls show their
    // focus frame as they do after Tab.
    target->forceActiveFocus(Qt::TabFocusReason);
    ScrollReveal::ensureVisible(target);
    return true;
}
