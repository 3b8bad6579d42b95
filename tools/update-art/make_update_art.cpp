// Paints assets/images/gxnew.png, the picture over the update dialog's orange header: light
// rings and sparks on transparency, and on the right an emblem of an arrow rising out of a
// box. Everything stays inside the header's outline (top corners rounded), so the picture
// never covers the dialog's corners. Run it
// once when the art changes:
//
//   c++ -std=c++20 -fPIC make_update_art.cpp -o /tmp/make_update_art $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_update_art assets/images
//
// Everything is drawn from a fixed seed, so a run gives the same picture again.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    constexpr int W = 1600, H = 440;   // 800 x 220 of the design frame, twice
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The header's outline: top corners of 30 (design units) rounded, so nothing shows outside it.
    QPainterPath outline;
    constexpr qreal R = 60;
    outline.moveTo(0, H);
    outline.lineTo(0, R);
    outline.arcTo(QRectF(0, 0, 2 * R, 2 * R), 180, -90);
    outline.lineTo(W - R, 0);
    outline.arcTo(QRectF(W - 2 * R, 0, 2 * R, 2 * R), 90, -90);
    outline.lineTo(W, H);
    outline.closeSubpath();
    p.setClipPath(outline);

    // Soft light from the upper right.
    QRadialGradient glow(QPointF(W * 0.82, H * 0.2), W * 0.45);
    glow.setColorAt(0, QColor(255, 255, 255, 70));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 0, W, H), glow);

    // Rings that cross the header.
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(QColor(255, 255, 255, 26 - i * 4), 10 + i * 4));
        const qreal r = 180 + i * 110;
        p.drawEllipse(QPointF(W * 0.86, H * 0.62), r, r);
    }

    // Sparks, kept away from the corners.
    QRandomGenerator random(115);
    for (int i = 0; i < 46; ++i) {
        const QPointF c(80 + random.bounded(W - 160), 40 + random.bounded(H - 80));
        const qreal s = 2 + random.bounded(7);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 60 + random.bounded(120)));
        QPainterPath star;
        star.moveTo(c.x(), c.y() - 3 * s);
        star.quadTo(c, QPointF(c.x() + 3 * s, c.y()));
        star.quadTo(c, QPointF(c.x(), c.y() + 3 * s));
        star.quadTo(c, QPointF(c.x() - 3 * s, c.y()));
        star.quadTo(c, QPointF(c.x(), c.y() - 3 * s));
        p.drawPath(star);
    }

    // The emblem: a box, and an arrow rising out of it with a trail.
    const QPointF centre(W * 0.86, H * 0.52);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 48));
    p.drawEllipse(centre, 150, 150);
    QLinearGradient boxFill(centre.x(), centre.y(), centre.x(), centre.y() + 120);
    boxFill.setColorAt(0, QColor(255, 255, 255, 240));
    boxFill.setColorAt(1, QColor(255, 226, 208, 240));
    p.setBrush(boxFill);
    p.drawRoundedRect(QRectF(centre.x() - 95, centre.y() + 10, 190, 95), 18, 18);
    p.setBrush(QColor(251, 73, 57, 200));
    p.drawRoundedRect(QRectF(centre.x() - 95, centre.y() + 10, 190, 22), 10, 10);
    QPainterPath arrow;
    arrow.moveTo(centre.x(), centre.y() - 135);
    arrow.lineTo(centre.x() + 70, centre.y() - 55);
    arrow.lineTo(centre.x() + 30, centre.y() - 55);
    arrow.lineTo(centre.x() + 30, centre.y() + 40);
    arrow.lineTo(centre.x() - 30, centre.y() + 40);
    arrow.lineTo(centre.x() - 30, centre.y() - 55);
    arrow.lineTo(centre.x() - 70, centre.y() - 55);
    arrow.closeSubpath();
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(251, 90, 57), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(arrow);
    p.setPen(QPen(QColor(255, 255, 255, 150), 8, Qt::SolidLine, Qt::RoundCap));
    for (int i = -1; i <= 1; ++i)
        p.drawLine(QPointF(centre.x() + i * 60, centre.y() + 130), QPointF(centre.x() + i * 60, centre.y() + 160));
    p.end();

    const QString path = QDir(dir).filePath(QStringLiteral("gxnew.png"));
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return 0;
}
