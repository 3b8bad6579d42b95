#include "Win32Window.h"

#include "ColorSchemePreference.h"
#include "HostRules.h"
#include "WindowSizingEvent.h"
#include "X11Window.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Posted when the desktop's light or dark preference changed.
QEvent::Type themeChangedEvent()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Posted when another client destroyed the window.
QEvent::Type windowGoneEvent()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QScreen *screenNearest(QPoint point)
{
    QScreen *nearest = QGuiApplication::primaryScreen();
    qint64 best = std::numeric_limits<qint64>::max();
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        if (g.contains(point))
            return screen;
        const qint64 dx = std::max({g.left() - point.x(), 0, point.x() - g.right()});
        const qint64 dy = std::max({g.top() - point.y(), 0, point.y() - g.bottom()});
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = screen;
        }
    }
    return nearest;
}

}  // namespace

// The QWindow behind Win32Window: hands every event to its owner first.
class TopLevelWindow : public QWindow {
public:
    TopLevelWindow(Win32Window *owner, QScreen *screen) : QWindow(screen), m_owner(owner) {}

    Win32Window *m_owner;

protected:
    bool event(QEvent *event) override
    {
        if (m_owner && m_owner->dispatch(event))
            return true;
        return QWindow::event(event);
    }
};

Win32Window::Win32Window()
{
    m_sizingTimer.setSingleShot(true);
    m_sizingTimer.setInterval(120);
    QObject::connect(&m_sizingTimer, &QTimer::timeout, [this] { settleSizing(); });
}

Win32Window::~Win32Window()
{
    tearDown();
}

double Win32Window::monitorDpi(const QScreen *screen)
{
    if (!screen)
        return 96.0;
    // Qt reports logical DPI per device-independent pixel; the monitor's own DPI is per device pixel.
    return screen->logicalDotsPerInch() * screen->devicePixelRatio();
}

bool Win32Window::open(const QString &title, QPoint origin, QSize size)
{
    tearDown();

    QScreen *screen = screenNearest(origin);
    const QRect scaled = host::scaleWindowGeometry(origin, size, monitorDpi(screen));
    // Qt places windows in device-independent pixels.
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    const auto toLogical = [ratio](int devicePixels) {
        return static_cast<int>(std::lround(devicePixels / ratio));
    };

    m_window = new TopLevelWindow(this, screen);
    m_window->setTitle(title);
    m_window->setFramePosition(QPoint(toLogical(scaled.x()), toLogical(scaled.y())));
    m_window->resize(toLogical(scaled.width()), toLogical(scaled.height()));
    m_window->create();
    if (!m_window->handle()) {
        delete m_window;
        m_window = nullptr;
        return false;
    }

    m_destroyWatcher = std::make_unique<x11::DestroyWatcher>(m_window, [this] {
        if (m_window)
            QCoreApplication::postEvent(m_window, new QEvent(windowGoneEvent()));
    });
    applyDarkModeSetting();

    if (!onWindowCreated())
        return false;
    presentHidden();
    return true;
}

void Win32Window::presentHidden()
{
    // Qt Quick draws only into a mapped window. On X11, mapping it fully transparent lets the
    // first frame be drawn while a compositing window manager still shows nothing; reveal()
    // makes it opaque. Wayland shows no window before its first frame anyway.
    m_revealed = false;
    if (x11::available())
        m_window->setOpacity(0.0);
    m_window->setVisible(true);
    m_settledGeometry = m_window->geometry();
    m_settledState = m_window->windowStates();
}

void Win32Window::reveal()
{
    if (!m_window)
        return;
    m_revealed = true;
    if (x11::available())
        m_window->setOpacity(1.0);
    if (m_fullScreen) {
        // Without a window manager (a bare X server on a television box) nobody carries out
        // the full-screen state: the window takes the screen's geometry itself as well.
        if (QScreen *screen = m_window->screen())
            m_window->setGeometry(screen->geometry());
        m_window->showFullScreen();
    } else {
        m_window->showNormal();
    }
    m_window->requestActivate();
}

void Win32Window::tearDown()
{
    onWindowDestroying();
    if (m_window) {
        TopLevelWindow *window = m_window;
        m_window = nullptr;
        window->m_owner = nullptr;
        delete window;
    }
    m_destroyWatcher.reset();
    m_colorScheme.reset();
    m_sizingTimer.stop();
}

void Win32Window::embedView(QWindow *view)
{
    m_view = view;
    if (!m_window || !view)
        return;
    view->setParent(m_window);
    view->setGeometry(clientRectangle());
    view->setVisible(true);
    view->requestActivate();
}

QRect Win32Window::clientRectangle() const
{
    return m_window ? QRect(QPoint(0, 0), m_window->size()) : QRect();
}

QWindow *Win32Window::window() const
{
    return m_window;
}

bool Win32Window::dispatch(QEvent *event)
{
    return handleMessage(event);
}

bool Win32Window::handleMessage(QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Close || type == windowGoneEvent()) {
        event->accept();
        windowDestroyed();
        return true;
    }
    if (type == WindowSizingEvent::eventType())
        return applySizingRule(event);
    if (type == themeChangedEvent()) {
        applyDarkModeSetting();
        return true;
    }
    switch (type) {
    case QEvent::Resize:
        if (m_view)
            m_view->setGeometry(clientRectangle());
        noteGeometryChange(event);
        break;
    case QEvent::Move:
    case QEvent::WindowStateChange:
        noteGeometryChange(event);
        break;
    case QEvent::FocusIn:
        // Keys go to the view; a top-level X window cannot pass them on by itself. Activating
        // it waits for the X server, which on the first activation is still taking in the first
        // frame's picture: queued, that wait comes after what the frame itself set off (the
        // window's reveal among it) instead of before.
        if (m_view) {
            QMetaObject::invokeMethod(m_view, [view = m_view] {
                if (view)
                    view->requestActivate();
            }, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return false;
}

void Win32Window::windowDestroyed()
{
    TopLevelWindow *window = m_window;
    if (!window)
        return;
    // Forget the window first, so tearDown leaves it to this path.
    m_window = nullptr;
    window->m_owner = nullptr;
    tearDown();
    // The close request or the destruction arrived through this window's own event handler.
    window->destroy();
    window->deleteLater();
    if (m_closeEndsLoop)
        QCoreApplication::exit(0);
}

void Win32Window::applyDarkModeSetting()
{
    if (!m_window)
        return;
    // No session bus: no portal to ask, and no bus daemon launched just to find that out.
    if (!m_colorScheme && !ColorSchemePreference::sessionBusReachable())
        return;
    if (!m_colorScheme) {
        m_colorScheme = std::make_unique<ColorSchemePreference>(QDBusConnection::sessionBus());
        QObject::connect(m_colorScheme.get(), &ColorSchemePreference::darkModeRead,
                         m_colorScheme.get(), [this](bool dark) {
                             if (m_window)
                                 x11::setThemeVariant(m_window, dark);
                         });
        QObject::connect(m_colorScheme.get(), &ColorSchemePreference::changed,
                         m_colorScheme.get(), [this] {
                             if (m_window)
                                 QCoreApplication::postEvent(m_window,
                                                             new QEvent(themeChangedEvent()));
                         });
    }
    m_colorScheme->read();
}

bool Win32Window::applySizingRule(QEvent *event)
{
    auto *sizing = static_cast<WindowSizingEvent *>(event);
    std::optional<QRect> monitor;
    if (m_window && m_window->screen())
        monitor = m_window->screen()->geometry();
    const bool maximised = m_window && (m_window->windowStates() & Qt::WindowMaximized);
    const auto corrected = host::sizing16x9(sizing->edge(), sizing->rect(), monitor, maximised);
    if (!corrected)
        return false;
    sizing->setRect(*corrected);
    sizing->accept();
    return true;
}

void Win32Window::noteGeometryChange(QEvent *event)
{
    if (!m_window || !m_window->isVisible())
        return;
    if (event->type() == QEvent::Move && !m_sizingTimer.isActive()) {
        // A plain move: the next drag is measured from here.
        m_settledGeometry = m_window->geometry();
        return;
    }
    m_sizingTimer.start();
}

void Win32Window::settleSizing()
{
    if (!m_window)
        return;
    if (x11::pointerButtonDown()) {
        m_sizingTimer.start();
        return;
    }
    const QRect before = m_settledGeometry;
    const QRect now = m_window->geometry();

    m_settledGeometry = now;
    const Qt::WindowStates state = m_window->windowStates();
    const bool stateChanged = std::exchange(m_settledState, state) != state;
    const QRect asked = std::exchange(m_pendingCorrection, QRect());
    if (!before.isValid() || stateChanged || before.size() == now.size())
        return;

    // The rule works on the outer rectangle; the edges are told apart on the client rectangle,
    // whose relation to the frame does not change during a drag.
    const QMargins frame = m_window->frameMargins();
    const QRect outer = now.marginsAdded(frame);
    WindowSizingEvent sizing(host::sizingEdgeBetween(before, now), outer);
    if (!dispatch(&sizing) || !sizing.isAccepted() || !m_window)
        return;
    const QRect wanted = sizing.rect();
    // A window manager that just refused this very correction would refuse it again.
    if (wanted == outer || wanted == asked)
        return;
    m_pendingCorrection = wanted;
    const QRect client = wanted.marginsRemoved(frame);
    m_settledGeometry = client;
    m_window->setGeometry(client);
}
