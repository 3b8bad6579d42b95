// Finding items in a Qt Quick scene by objectName, for suites that drive pages by keys.
#pragma once

#include <QImage>
#include <QString>
#include <Qt>

#include <functional>

class QFont;
class QObject;
class QQuickItem;
class QQuickWindow;

namespace testenv {

// The first item under root (root included) with the given objectName; null if none (or no root).
QQuickItem *findItem(QQuickItem *root, const QString &name);

// The objectName of the window's active focus item, or of its nearest named ancestor.
QString focusedName(const QQuickWindow &window);
// The "label" of the model row of the focused delegate: the active focus item or its nearest
// ancestor whose objectName starts with namePrefix; empty when there is none.
QString focusedRowLabel(const QQuickWindow &window, const QString &namePrefix);

// Whether what moves under root (root included, through the object and the item trees) has come
// to rest: every QML Behavior has brought its property to the value it was last given, and no
// animation that ends (a page's fade in, a dialog's entry) still runs. What a test photographs
// or points at then stands where it will stay. Endless ones (a spinner) are not waited for.
bool animationsSettled(const QObject *root);

// Pictures drawn while a video plays: grabs a picture every 100 ms or more (a sampling period,
// not a wait) and counts those that differ from the one before, until done(that count) holds
// or a generous deadline passes. Returns the count.
int countNewPictures(const std::function<QImage()> &grab, const std::function<bool(int drawn)> &done);

// Where the characters [from, from + length) of a one-line text stand (the middle of their
// glyphs, in pixels from the line's left), the line laid out in the given direction (Auto: its
// own, as a Text item lays it out).
qreal glyphsCentre(const QString &text, const QFont &font, int from, int length,
                   Qt::LayoutDirection direction = Qt::LayoutDirectionAuto);

}  // namespace testenv
