// Paints the splash screen's pictures into assets/images: baxtag.png (the snow range under a
// night sky, shown at the top), tag.png (the dark foothills at the bottom) and yanlogo.png
// (the logo: emblem and wordmark on transparency). The two landscapes carry the splash's
// fades in their alpha channel: baxtag is opaque in its upper 40 % and fades out downwards,
// tag is opaque in its lower 40 % and fades out upwards, so the view needs no mask effect
// (at 16:9 their boxes have exactly the pictures' shape). Run it once when the art changes:
//
//   c++ -std=c++20 -fPIC make_splash_art.cpp -o /tmp/make_splash_art $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_splash_art assets/images
//
// Everything is drawn from a fixed seed, so a run gives the same pictures again.
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QVector>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kWide = 1920;
constexpr int kTall = 648;   // full width x 0.6 of a 1080 screen

// Fine jaggedness along a ridge: midpoint displacement around 0, in pixels.
QVector<qreal> jitter(QRandomGenerator &rng, int points, qreal amplitude, qreal roughness) {
    QVector<qreal> h(points + 1, 0.0);
    for (int step = points; step > 1; step /= 2) {
        for (int i = 0; i + step <= points; i += step) {
            const int mid = i + step / 2;
            h[mid] = (h[i] + h[i + step]) / 2 + (rng.generateDouble() - 0.5) * amplitude;
        }
        amplitude *= roughness;
    }
    return h;
}

struct Peak {
    qreal x;       // summit, share of the width
    qreal height;  // above the base, share of the picture height
    qreal width;   // half the foot, share of the width
};

// A range: the highest of its peaks' slopes at every point, roughened. Rounded peaks make hills.
QVector<qreal> ridge(QRandomGenerator &rng, const QVector<Peak> &peaks, qreal base, qreal rough, int points = 512,
                     bool rounded = false) {
    const QVector<qreal> noise = jitter(rng, points, rough, 0.62);
    QVector<qreal> h(points + 1);
    for (int i = 0; i <= points; ++i) {
        const qreal x = qreal(i) / points;
        qreal lift = 0;
        for (const Peak &peak : peaks) {
            const qreal t = std::abs(x - peak.x) / peak.width;
            if (t < 1) {
                const qreal slope = rounded ? 0.5 + 0.5 * std::cos(M_PI * t) : std::pow(1 - t, 1.35);
                lift = std::max(lift, peak.height * slope);
            }
        }
        h[i] = (base - lift) * kTall + noise[i] * (0.4 + lift * 2.2);
    }
    return h;
}

QPainterPath range(const QVector<qreal> &h, int width, int height) {
    QPainterPath path;
    const qreal dx = qreal(width) / (h.size() - 1);
    path.moveTo(0, height);
    for (int i = 0; i < h.size(); ++i)
        path.lineTo(i * dx, h[i]);
    path.lineTo(width, height);
    path.closeSubpath();
    return path;
}

QPainterPath ridgeLine(const QVector<qreal> &h, int width) {
    QPainterPath line;
    const qreal dx = qreal(width) / (h.size() - 1);
    line.moveTo(0, h[0]);
    for (int i = 1; i < h.size(); ++i)
        line.lineTo(i * dx, h[i]);
    return line;
}

// A mountain range: rock darkening downwards, faces turned to the moon a little lighter, snow
// above a ragged snow line, and a thin rim of light along the ridge.
void paintRange(QPainter &p, QRandomGenerator &rng, const QVector<qreal> &h, const QVector<Peak> &peaks, qreal base,
                const QColor &rockTop, const QColor &rockBottom, const QColor &snow, qreal snowLine,
                const QColor &rim) {
    const QPainterPath shape = range(h, kWide, kTall);
    QLinearGradient rock(0, (base - 0.35) * kTall, 0, base * kTall + 40);
    rock.setColorAt(0.0, rockTop);
    rock.setColorAt(1.0, rockBottom);
    p.fillPath(shape, rock);

    p.save();
    p.setClipPath(shape);
    p.setPen(Qt::NoPen);
    for (const Peak &peak : peaks) {
        const QPointF summit(peak.x * kWide, (base - peak.height) * kTall);
        QPainterPath face;
        face.moveTo(summit);
        face.lineTo(summit.x() - peak.width * kWide * 0.75, base * kTall + 20);
        face.lineTo(summit.x() + peak.width * kWide * 0.08, base * kTall + 20);
        face.closeSubpath();
        QLinearGradient lit(summit, QPointF(summit.x(), base * kTall));
        lit.setColorAt(0.0, QColor(255, 255, 255, 46));
        lit.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.fillPath(face, lit);
    }
    if (snowLine > 0) {
        const QVector<qreal> ragged = jitter(rng, 256, 60, 0.7);
        QPainterPath cap;
        cap.moveTo(0, 0);
        for (int i = 0; i < ragged.size(); ++i)
            cap.lineTo(qreal(i) / (ragged.size() - 1) * kWide, snowLine * kTall + ragged[i]);
        cap.lineTo(kWide, 0);
        cap.closeSubpath();
        QLinearGradient white(0, (snowLine - 0.3) * kTall, 0, snowLine * kTall + 30);
        white.setColorAt(0.0, snow);
        QColor low = snow;
        low.setAlpha(150);
        white.setColorAt(1.0, low);
        p.fillPath(cap, white);
    }
    p.restore();
    p.strokePath(ridgeLine(h, kWide), QPen(rim, 1.5));
}

void mist(QPainter &p, qreal y, qreal thickness, const QColor &color) {
    QLinearGradient g(0, y - thickness, 0, y + thickness);
    QColor clear = color;
    clear.setAlpha(0);
    g.setColorAt(0.0, clear);
    g.setColorAt(0.5, color);
    g.setColorAt(1.0, clear);
    p.fillRect(QRectF(0, y - thickness, kWide, 2 * thickness), g);
}

void stars(QPainter &p, QRandomGenerator &rng, int count, qreal maxY) {
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const qreal x = rng.generateDouble() * kWide;
        const qreal y = std::pow(rng.generateDouble(), 1.3) * maxY;
        const qreal r = 0.5 + std::pow(rng.generateDouble(), 6) * 1.6;
        const int alpha = 50 + int(rng.generateDouble() * 170 * (1 - y / maxY * 0.7));
        p.setBrush(QColor(230, 232, 255, alpha));
        p.drawEllipse(QPointF(x, y), r, r);
        if (r > 1.5) {
            QRadialGradient halo(QPointF(x, y), r * 5);
            halo.setColorAt(0, QColor(200, 210, 255, 70));
            halo.setColorAt(1, QColor(200, 210, 255, 0));
            p.setBrush(halo);
            p.drawEllipse(QPointF(x, y), r * 5, r * 5);
        }
    }
}

QImage upperArt() {
    QImage image(kWide, kTall, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator rng(20240611);

    QLinearGradient sky(0, 0, 0, kTall);
    sky.setColorAt(0.0, QColor(0x0A, 0x0E, 0x18));
    sky.setColorAt(0.30, QColor(0x12, 0x12, 0x36));
    sky.setColorAt(0.55, QColor(0x2E, 0x1C, 0x52));
    sky.setColorAt(0.75, QColor(0x5E, 0x2A, 0x5C));
    sky.setColorAt(1.0, QColor(0x2A, 0x18, 0x3A));
    p.fillRect(image.rect(), sky);

    // Warm light low behind the range, where the logo comes to sit.
    QRadialGradient glow(QPointF(kWide * 0.52, kTall * 0.72), kWide * 0.45);
    glow.setColorAt(0.0, QColor(255, 150, 100, 110));
    glow.setColorAt(0.35, QColor(220, 90, 120, 55));
    glow.setColorAt(1.0, QColor(120, 40, 120, 0));
    p.fillRect(image.rect(), glow);

    stars(p, rng, 480, kTall * 0.55);

    // The moon, with a wide halo.
    const QPointF moon(kWide * 0.17, kTall * 0.17);
    QRadialGradient halo(moon, 190);
    halo.setColorAt(0.0, QColor(255, 240, 220, 80));
    halo.setColorAt(0.25, QColor(220, 200, 255, 36));
    halo.setColorAt(1.0, QColor(160, 150, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(moon, 190, 190);
    QRadialGradient disc(moon - QPointF(8, 8), 40);
    disc.setColorAt(0.0, QColor(255, 250, 238));
    disc.setColorAt(1.0, QColor(226, 216, 206));
    p.setBrush(disc);
    p.drawEllipse(moon, 28, 28);

    // Three ranges, far to near: paler, higher and snowier behind, darker and lower in front.
    const QVector<Peak> farPeaks = {{0.04, 0.20, 0.12}, {0.20, 0.26, 0.13}, {0.36, 0.34, 0.14}, {0.50, 0.44, 0.16},
                                    {0.63, 0.36, 0.12}, {0.77, 0.40, 0.15}, {0.93, 0.28, 0.12}};
    const auto far = ridge(rng, farPeaks, 0.66, 18);
    paintRange(p, rng, far, farPeaks, 0.66, QColor(0x6A, 0x5A, 0x9C), QColor(0x3A, 0x2C, 0x66),
               QColor(236, 232, 252), 0.37, QColor(255, 225, 235, 110));
    mist(p, kTall * 0.60, kTall * 0.07, QColor(200, 120, 170, 60));
    const QVector<Peak> midPeaks = {{0.10, 0.22, 0.14}, {0.28, 0.16, 0.12}, {0.44, 0.24, 0.13},
                                    {0.66, 0.20, 0.14}, {0.86, 0.26, 0.15}};
    const auto middle = ridge(rng, midPeaks, 0.80, 14);
    paintRange(p, rng, middle, midPeaks, 0.80, QColor(0x3A, 0x32, 0x6E), QColor(0x1C, 0x1A, 0x40),
               QColor(190, 190, 230), 0.60, QColor(255, 190, 205, 80));
    mist(p, kTall * 0.78, kTall * 0.06, QColor(130, 80, 150, 70));
    const QVector<Peak> nearPeaks = {{0.02, 0.16, 0.16}, {0.22, 0.10, 0.14}, {0.52, 0.13, 0.18}, {0.78, 0.09, 0.14},
                                     {0.98, 0.15, 0.16}};
    const auto near = ridge(rng, nearPeaks, 0.95, 10);
    paintRange(p, rng, near, nearPeaks, 0.95, QColor(0x1C, 0x1C, 0x3C), QColor(0x0C, 0x0F, 0x22), QColor(), 0,
               QColor(255, 170, 170, 50));
    return image;
}

QImage lowerArt() {
    QImage image(kWide, kTall, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator rng(19870423);

    QLinearGradient air(0, 0, 0, kTall);
    air.setColorAt(0.0, QColor(0x1A, 0x15, 0x38));
    air.setColorAt(0.5, QColor(0x16, 0x13, 0x30));
    air.setColorAt(1.0, QColor(0x0A, 0x0E, 0x18));
    p.fillRect(image.rect(), air);

    // Dusk low over the foothills.
    QRadialGradient dusk(QPointF(kWide * 0.5, kTall * 0.36), kWide * 0.55);
    dusk.setColorAt(0.0, QColor(240, 110, 130, 55));
    dusk.setColorAt(1.0, QColor(240, 110, 130, 0));
    p.fillRect(image.rect(), dusk);

    // Rolling foothills, each nearer one darker, with a thin rim of warm light.
    const struct {
        qreal base;
        QVector<Peak> peaks;
        QColor top, bottom, rim;
    } hills[] = {
        {0.46, {{0.08, 0.10, 0.22}, {0.34, 0.14, 0.25}, {0.62, 0.09, 0.20}, {0.88, 0.13, 0.24}},
         QColor(0x34, 0x28, 0x58), QColor(0x1C, 0x18, 0x3A), QColor(255, 170, 160, 90)},
        {0.62, {{0.00, 0.10, 0.26}, {0.24, 0.07, 0.20}, {0.50, 0.11, 0.26}, {0.80, 0.08, 0.24}},
         QColor(0x24, 0x1D, 0x44), QColor(0x13, 0x13, 0x2C), QColor(255, 150, 150, 75)},
        {0.78, {{0.14, 0.08, 0.28}, {0.42, 0.05, 0.22}, {0.70, 0.09, 0.30}, {1.00, 0.06, 0.22}},
         QColor(0x17, 0x15, 0x30), QColor(0x0D, 0x0F, 0x21), QColor(240, 140, 150, 60)},
    };
    for (const auto &hill : hills) {
        const auto h = ridge(rng, hill.peaks, hill.base, 5, 256, true);
        QLinearGradient fill(0, (hill.base - 0.15) * kTall, 0, kTall);
        fill.setColorAt(0.0, hill.top);
        fill.setColorAt(1.0, hill.bottom);
        p.fillPath(range(h, kWide, kTall), fill);
        p.strokePath(ridgeLine(h, kWide), QPen(hill.rim, 2.0));
        mist(p, (hill.base + 0.08) * kTall, kTall * 0.05, QColor(150, 100, 170, 30));
    }

    // Rows of poplars along the nearest fields, as in the oases below the range.
    const QVector<Peak> fieldPeaks = {{0.2, 0.02, 0.4}, {0.7, 0.025, 0.4}};
    const auto field = ridge(rng, fieldPeaks, 0.93, 3, 256, true);
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 2; ++row) {
        const QColor shade = row == 0 ? QColor(0x0E, 0x10, 0x22) : QColor(0x07, 0x09, 0x12);
        p.setBrush(shade);
        qreal x = rng.generateDouble() * 30;
        while (x < kWide) {
            const int i = std::clamp(int(x / kWide * (field.size() - 1)), 0, int(field.size() - 1));
            const qreal foot = field[i] + (row == 0 ? -10 : 6);
            const qreal tall = kTall * (row == 0 ? 0.07 : 0.10) * (0.8 + rng.generateDouble() * 0.4);
            const qreal wide = tall * 0.11;
            QPainterPath tree;
            tree.moveTo(x, foot - tall);
            tree.cubicTo(x + wide * 1.2, foot - tall * 0.75, x + wide, foot - tall * 0.15, x, foot);
            tree.cubicTo(x - wide, foot - tall * 0.15, x - wide * 1.2, foot - tall * 0.75, x, foot - tall);
            p.drawPath(tree);
            // Groups along field edges, with gaps between them.
            x += rng.generateDouble() < 0.12 ? 80 + rng.generateDouble() * 160 : wide * 1.6 + rng.generateDouble() * 8;
        }
    }
    QPainterPath ground = range(field, kWide, kTall);
    p.fillPath(ground, QColor(0x07, 0x09, 0x12));
    return image;
}

QImage logo() {
    const QSize size(960, 320);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    // The emblem on the right (the wordmark reads right to left): a rounded tile with a play
    // mark, lit from the top.
    const QRectF tile(size.width() - 300, 30, 260, 260);
    QLinearGradient gold(tile.topLeft(), tile.bottomRight());
    gold.setColorAt(0.0, QColor(0xFF, 0xD2, 0x7A));
    gold.setColorAt(0.5, QColor(0xFF, 0x8A, 0x5B));
    gold.setColorAt(1.0, QColor(0xD9, 0x3A, 0x7A));
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 64, 64);
    p.fillPath(tilePath, gold);
    QLinearGradient sheen(tile.topLeft(), QPointF(tile.left(), tile.center().y()));
    sheen.setColorAt(0.0, QColor(255, 255, 255, 90));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillPath(tilePath, sheen);
    QPainterPath play;
    const QPointF c = tile.center() + QPointF(12, 0);
    play.moveTo(c + QPointF(-52, -72));
    play.lineTo(c + QPointF(78, 0));
    play.lineTo(c + QPointF(-52, 72));
    play.closeSubpath();
    p.setPen(QPen(QColor(255, 255, 255), 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 255, 255));
    p.drawPath(play);

    // The wordmark: the name in Uyghur, and in Latin letters below it.
    const QRectF words(0, 20, tile.left() - 40, 280);
    QFont name(QStringLiteral("UKIJ Tuz Tom"));
    name.setPixelSize(150);
    p.setFont(name);
    QLinearGradient white(0, words.top(), 0, words.top() + 190);
    white.setColorAt(0.0, QColor(255, 255, 255));
    white.setColorAt(1.0, QColor(0xFF, 0xE4, 0xC8));
    p.setPen(QPen(QBrush(white), 1));
    const QString uyghur = QStringLiteral("سارۋېك");
    p.drawText(QRectF(words.left(), words.top() - 10, words.width(), 200), Qt::AlignRight | Qt::AlignVCenter, uyghur);

    QFont latin(QStringLiteral("DejaVu Sans"));
    latin.setPixelSize(46);
    latin.setWeight(QFont::DemiBold);
    latin.setLetterSpacing(QFont::AbsoluteSpacing, 16);
    p.setFont(latin);
    p.setPen(QColor(0xFF, 0xC9, 0x9A));
    p.drawText(QRectF(words.left(), words.top() + 200, words.width() - 6, 70), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("SARVEK TV"));
    return image;
}

// Multiplies the picture's alpha by a vertical ramp: opaque from `solidFrom` to `solidTo`
// (shares of the height), transparent at the other end.
QImage fade(const QImage &opaque, qreal solidFrom, qreal solidTo) {
    QImage image = opaque.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    QLinearGradient ramp(0, 0, 0, image.height());
    ramp.setColorAt(0.0, QColor(0, 0, 0, solidFrom > 0 ? 0 : 255));
    ramp.setColorAt(solidFrom, QColor(0, 0, 0, 255));
    ramp.setColorAt(solidTo, QColor(0, 0, 0, 255));
    ramp.setColorAt(1.0, QColor(0, 0, 0, solidTo < 1 ? 0 : 255));
    p.fillRect(image.rect(), ramp);
    p.end();
    return image;
}

bool save(const QImage &image, const QString &path) {
    if (!image.save(path, "PNG", 9)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets/images");
    QDir().mkpath(folder);
    const bool ok = save(fade(upperArt(), 0.0, 0.4), folder + QStringLiteral("/baxtag.png"))
        && save(fade(lowerArt(), 0.6, 1.0), folder + QStringLiteral("/tag.png"))
        && save(logo(), folder + QStringLiteral("/yanlogo.png"));
    return ok ? 0 : 1;
}
