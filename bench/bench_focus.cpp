// Cost of moving the focus across a 7 x 10 poster grid with pictures, drawn by Qt Quick's
// software renderer offscreen: the key handling and the frame that follows each move, the
// area that frame repaints, and, for reference, frames of the same scene with no change.
//
// Goal: a focus move costs under 2 ms of frame time and repaints only the two tiles
// involved. Prints measurements; passes or fails nothing.
#include "BenchCommon.h"
#include "platform/FocusSystem.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Solid posters with a frame, decoded at the size asked for.
class PosterProvider : public QQuickImageProvider {
public:
    PosterProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    // Falls back to 180 x 260 when no sourceSize is asked for; the scene always asks for 170 x
    // 250. The id picks the hue, so neighbouring posters differ in colour, and a 4 px white frame
    // is drawn 8 px inside the edge.
    QImage requestImage(const QString &id, QSize *size, const QSize &requested) override
    {
        const QSize s = requested.isValid() ? requested : QSize(180, 260);
        QImage image(s, QImage::Format_RGB32);
        const int n = id.toInt();
        // Hue steps 37 degrees per poster and wraps at 360: poster 10 gives 370 % 360 = 10. An id
        // that is not a number reads as 0.
        image.fill(QColor::fromHsv((n * 37) % 360, 160, 200));
        QPainter p(&image);
        p.setPen(QPen(Qt::white, 4));
        p.drawRect(image.rect().adjusted(8, 8, -8, -8));
        *size = s;
        return image;
    }
};

// The software renderer logs the region it repaints per frame on this category.
QRegion lastRepaint;
// Set from the return of qInstallMessageHandler in main; every message outside the renderer's
// category is passed on to it.
QtMessageHandler previousHandler = nullptr;

// Takes only the text from "- [" on when that marker is present, so rectangles mentioned earlier
// in the message are not counted. Each "(x,y wxh)" is added to the region: "(20,20 170x290)"
// becomes QRect(20, 20, 170, 290).
QRegion parseRegion(const QString &text)
{
    static const QRegularExpression rect(QStringLiteral("\\((-?\\d+),(-?\\d+) (\\d+)x(\\d+)\\)"));
    QString rects = text;
    const int list = text.indexOf(QLatin1String("- ["));
    if (list >= 0)
        rects = text.mid(list);
    QRegion region;
    for (auto it = rect.globalMatch(rects); it.hasNext();) {
        const auto m = it.next();
        region += QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    }
    return region;
}

// Swallows every message of the software renderer's category and parses only those starting with
// "render". lastRepaint keeps the previous frame's region until the next such message replaces it.
void captureRepaint(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && qstrcmp(context.category, "qt.scenegraph.softwarecontext.renderer") == 0) {
        if (message.startsWith(QLatin1String("render")))
            lastRepaint = parseRegion(message);
        return;
    }
    previousHandler(type, context, message);
}

// Sums in 64 bits over the region's rectangles, which a QRegion keeps non-overlapping. A whole
// 1280 x 720 window gives 921600.
qint64 area(const QRegion &region)
{
    qint64 a = 0;
    for (const QRect &r : region)
        a += qint64(r.width()) * r.height();
    return a;
}

// One timed frame, holding lastRepaint as it stood when the frame ended.
struct Frame {
    double ms = 0;
    QRegion repaint;
};

// Times every frame from its update request to the end of the frame.
class FrameMeter : public QObject {
public:
    // An UpdateRequest seen by the filter opens a frame and afterFrameEnd closes it. While m_start
    // is -1, an ending frame with no request before it is dropped, so each request records at most
    // one frame.
    explicit FrameMeter(QQuickWindow *window) : m_window(window)
    {
        m_clock.start();
        window->installEventFilter(this);
        connect(window, &QQuickWindow::afterFrameEnd, this, [this] {
            if (m_start < 0)
                return;
            m_frames.append({(m_clock.nsecsElapsed() - m_start) / 1e6, lastRepaint});
            m_start = -1;
        });
    }
    // Hands over and clears the collected frames, so each phase of main counts only its own.
    QList<Frame> take() { return std::exchange(m_frames, {}); }
    // Runs the event loop until a frame has ended or the time is up.
    bool waitFrame(int timeoutMs = 1000)
    {
        // Waits for the count to grow past its value on entry; returns false if no frame ended
        // within the time.
        const qsizetype before = m_frames.size();
        QElapsedTimer t;
        t.start();
        while (m_frames.size() == before && t.elapsed() < timeoutMs)
            bench::turnEventLoop(5);
        return m_frames.size() > before;
    }
    // Runs the loop for the full time whatever frames come, to let delayed work such as scrolling
    // finish.
    void settle(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            bench::turnEventLoop(5);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning false lets the window still handle the request, so timing does not change what
        // gets drawn.
        if (watched == m_window && event->type() == QEvent::UpdateRequest)
            m_start = m_clock.nsecsElapsed();
        return false;
    }

private:
    QQuickWindow *m_window;
    QElapsedTimer m_clock;
    qint64 m_start = -1;
    QList<Frame> m_frames;
};

// Taken by value so sorting leaves the caller's list alone. An even count gives the upper middle:
// [1, 2, 3, 4] yields 3. Empty gives 0.
double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double worst(const QList<double> &v) { return v.isEmpty() ? 0 : *std::max_element(v.begin(), v.end()); }

QList<double> times(const QList<Frame> &frames)
{
    QList<double> out;
    for (const Frame &f : frames)
        out.append(f.ms);
    return out;
}

void printRow(const char *what, const QList<double> &v)
{
    std::printf("  %-50s n=%3lld  median %7.3f ms  worst %7.3f ms\n", what, static_cast<long long>(v.size()), median(v),
                worst(v));
}

// 180 px cells in a 1260 px wide view make 7 columns, and 70 delegates make 10 rows. At 700 px
// high, about 2.3 rows are in view, so moving down scrolls. Images load synchronously, so posters
// are drawn before any timing.
const char *scene = R"(
import QtQuick
import Sarvek 1.0

Item {
    width: 1280; height: 720
    Rectangle { anchors.fill: parent; color: "#202020" }
    GridView {
        id: grid
        objectName: "grid"
        x: 20; y: 20; width: 1260; height: 700
        cellWidth: 180; cellHeight: 300
        model: 70
        delegate: CustomFocusWidget {
            objectName: "p" + index
            width: 170; height: 290
            focusBorderColor: "#FF6E40"; borderWidth: 2; borderRadius: 12
            unfocusedColors: SetColors { color: "#38252525" }
            Column {
                anchors.fill: parent
                Image { width: parent.width; height: 250; source: "image://poster/" + index; sourceSize: Qt.size(170, 250); asynchronous: false }
                Text { width: parent.width; height: 40; text: "Poster " + index; color: "white"; font.pixelSize: 16; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }
        }
    }
}
)";

}  // namespace

int main(int argc, char **argv)
{
    // Offscreen unless the caller has chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must come before the application and any window exist, or the window would use another
    // backend.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    {
        // This benchmark counts the software renderer's repainted regions, so it draws with
        // that renderer whatever the program would choose here; it says both.
        const host::RendererDecision choice =
            host::decideRenderer(qEnvironmentVariable("SARVEK_RENDERER"), false, host::probeGraphics);
        std::printf("renderer: software (forced); the program's choice here: %s (%s)\n",
                    host::rendererName(choice.renderer), qPrintable(choice.reason));
    }
    // Installed before the filter rule below turns the renderer's debug messages on, so none are
    // lost.
    previousHandler = qInstallMessageHandler(captureRepaint);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.scenegraph.softwarecontext.renderer.debug=true"));

    QQmlEngine engine;
    engine.addImageProvider(QStringLiteral("poster"), new PosterProvider);
    QQmlComponent component(&engine);
    component.setData(scene, QUrl(QStringLiteral("qrc:/bench/FocusGrid.qml")));
    // The component's root item, or null with the error reported below.
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    if (!root) {
        std::fprintf(stderr, "scene failed: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(1280, 720);
    root->setParentItem(window.contentItem());
    FrameMeter meter(&window);
    window.show();
    window.requestActivate();
    // Lets the first frames and the grid's delegates settle before anything is measured.
    meter.settle(300);

    // Depth-first search by objectName from the content item, returning the first match or null.
    // The GridView only creates delegates near the view, so p0 exists at the start.
    auto find = [&](const QString &name) -> QQuickItem * {
        std::function<QQuickItem *(QQuickItem *)> walk = [&](QQuickItem *i) -> QQuickItem * {
            if (i->objectName() == name)
                return i;
            for (QQuickItem *c : i->childItems())
                if (QQuickItem *f = walk(c))
                    return f;
            return nullptr;
        };
        return walk(window.contentItem());
    };
    QQuickItem *first = find(QStringLiteral("p0"));
    if (!first) {
        std::fprintf(stderr, "no poster p0\n");
        return 1;
    }
    // Gives findNext and the key handling below their starting item.
    first->forceActiveFocus();
    meter.settle(300);
    const QSizeF tileSize(first->width(), first->height());
    // Drops the frames of start-up and of the first focus change.
    meter.take();

    // Reference: the same scene, frames requested with nothing changed.
    QList<Frame> idle;
    for (int i = 0; i < 100; ++i) {
        window.update();
        meter.waitFrame();
        idle += meter.take();
    }
    // Reference: a frame that repaints the whole window.
    QList<Frame> full;
    for (int i = 0; i < 20; ++i) {
        // Switching the root between 0.99 and 1.0 opacity changes every pixel, so each of the 20
        // frames repaints the whole window.
        root->setOpacity(i % 2 ? 1.0 : 0.99);
        meter.waitFrame();
        full += meter.take();
    }
    // Restores full opacity and discards the frame that change causes.
    root->setOpacity(1.0);
    meter.waitFrame();
    meter.take();

    // Reference: the search alone, repeated with warm caches.
    QList<double> hotSearch;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer s;
        s.start();
        // The result is unused and the starting item never changes, so only the search cost is
        // timed, with caches warm after the first call.
        FocusSystem::findNext(&window, window.activeFocusItem(), RemoteKey::Right);
        hotSearch.append(s.nsecsElapsed() / 1e6);
    }

    // The walk: a snake through all 70 posters, one key at a time.
    QList<double> input;
    QList<double> search;
    QList<Frame> focusFrames;
    QList<Frame> focusFramesInView;  // moves within a row: no scrolling follows
    QList<Frame> revealFrames;
    int moves = 0;
    // Even rows go right and odd rows go left for six moves, then one Down except after the last
    // row: 10 x 6 + 9 = 69 moves, visiting all 70 posters.
    for (int row = 0; row < 10; ++row) {
        for (int step = 0; step < 7; ++step) {
            int key = 0;
            if (step == 6) {
                if (row == 9)
                    break;
                key = Qt::Key_Down;
            } else {
                key = row % 2 == 0 ? Qt::Key_Right : Qt::Key_Left;
            }
            {
                QElapsedTimer s;
                s.start();
                // Times the search from the item the key press will start from; the press below
                // searches again as part of its handling.
                FocusSystem::findNext(&window, window.activeFocusItem(), FocusSystem::remoteKey(key));
                search.append(s.nsecsElapsed() / 1e6);
            }
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QElapsedTimer t;
            t.start();
            // sendEvent delivers synchronously, so the timing covers the whole key handling.
            QCoreApplication::sendEvent(&window, &press);
            QCoreApplication::sendEvent(&window, &release);
            input.append(t.nsecsElapsed() / 1e6);
            ++moves;
            meter.waitFrame();
            const QList<Frame> f = meter.take();
            focusFrames += f;
            // Down moves scroll the grid, so only horizontal moves show the repaint of the focus
            // change alone.
            if (key != Qt::Key_Down)
                focusFramesInView += f;
            // The reveal: 50 ms later, after a frame, a 100 ms scroll when the row changes.
            meter.settle(200);
            revealFrames += meter.take();
        }
    }

    // Two tiles with 4 px added to each side: 2 x 174 x 294 = 102312 px for 170 x 290 tiles.
    const qint64 twoTiles = 2 * qint64(tileSize.width() + 4) * qint64(tileSize.height() + 4);
    QList<double> repaintShare;
    QList<double> rectCounts;
    for (const Frame &f : focusFramesInView) {
        // 1.0 means a frame repainted exactly the area of two tiles.
        repaintShare.append(double(area(f.repaint)) / double(twoTiles));
        rectCounts.append(f.repaint.rectCount());
    }
    QList<double> movesTotal;
    // Pairs the i-th frame with the i-th key handling by index, up to the shorter list.
    for (int i = 0; i < focusFrames.size() && i < input.size(); ++i)
        movesTotal.append(focusFrames[i].ms + input[i]);

    std::printf("bench_focus: 7 x 10 poster grid, 1280 x 720, Qt Quick software renderer, offscreen\n");
    std::printf("  focus moves: %d; tile %.0f x %.0f px; window %lld px\n", moves, tileSize.width(), tileSize.height(),
                static_cast<long long>(1280 * 720));
    printRow("reference: frame with nothing changed", times(idle));
    printRow("reference: frame repainting the window", times(full));
    printRow("key handling of a move (search, focus, looks)", input);
    printRow("search for the next tile, first thing after idle", search);
    printRow("the same search repeated, warm caches", hotSearch);
    printRow("frame after a move", times(focusFrames));
    printRow("frame after a move within a row", times(focusFramesInView));
    printRow("key handling + frame of a move", movesTotal);
    printRow("frames of the reveal (scrolling rows)", times(revealFrames));
    std::printf("  ratio: median frame after a move / median repainting frame: %.2f\n",
                median(times(focusFrames)) / std::max(1e-9, median(times(full))));
    std::printf("  repaint after a move within a row: median %.2f x the area of two tiles (worst %.2f), "
                "median %.0f rectangles\n",
                median(repaintShare), worst(repaintShare), median(rectCounts));
    return 0;
}
