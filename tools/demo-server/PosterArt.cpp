/*
 * Paints the demo server's artwork with QPainter: posters, banners, round covers, portraits,
 * avatars, a background and a service card, and encodes images as PNG. Each public image makes its
 * own Rng from the seed mixed with a constant for that kind of image. Every random choice is then
 * drawn from it in a fixed order, so a seed repeats its picture, and reordering or adding any draw
 * changes everything drawn after it. Posters, banners, covers and the background share paintScene
 * for sky, light, clouds, land and figures. Text is laid on in a second painter pass and is
 * skipped when there is no QGuiApplication.
 */
#include "PosterArt.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <vector>

namespace apiserver::art {

namespace {

// One colour scheme for a scene. It holds the sky stops from top to horizon, the sun or moon
// colour, and three land layers from far (0) to near (2). It also holds the accent pair used for
// titles and two switches: night draws stars and moon spots instead of rays and birds, and dunes
// draws smooth hills instead of jagged ridges.
struct Palette {
    QRgb skyTop, skyMid, horizon, light;
    QRgb land[3];
    QRgb accent, accentDeep;
    bool night;
    bool dunes;
};

// Cinematic schemes for drama, warmer and lighter ones for cartoons and shows.
constexpr Palette kDrama[] = {
    // desert dusk
    {0xff1b1035, 0xff7b2d5b, 0xfff08a4b, 0xffffe0a0, {0xff6a2c44, 0xff3f1830, 0xff170914}, 0xffffd36b, 0xffe8732c, false, true},
    // moonlit mountains
    {0xff040918, 0xff0f2a4f, 0xff3f7394, 0xffeef4ff, {0xff1d3550, 0xff10203a, 0xff050a14}, 0xffe6eeff, 0xff8fb4e0, true, false},
    // emerald dawn
    {0xff0a2426, 0xff1f6f5c, 0xffd4e8a8, 0xfffff6cf, {0xff2f6048, 0xff1a3b2a, 0xff08170e}, 0xfff8f0c8, 0xffc9a74a, false, false},
    // burning sky
    {0xff140404, 0xff5c0d0d, 0xffe0552e, 0xffffb45a, {0xff401010, 0xff250707, 0xff0c0202}, 0xffffe1b0, 0xffff7a2e, false, false},
    // frozen peaks
    {0xff0a1630, 0xff2b5c8a, 0xffb3dcf7, 0xffffffff, {0xff86a9c8, 0xff41698b, 0xff122236}, 0xffffffff, 0xff9fd0ff, false, false},
    // golden steppe
    {0xff2a1a05, 0xff8c5a12, 0xfff7cf72, 0xfffff3c4, {0xff6e4612, 0xff40290a, 0xff170e03}, 0xfffff1c2, 0xffe2a53a, false, true},
    // teal night
    {0xff020f16, 0xff0b3b47, 0xff2aa39d, 0xffd8fff7, {0xff0d3a40, 0xff072428, 0xff020c0e}, 0xffcffff6, 0xff43d1c4, true, false},
};

// Used for Mood::Bright and by avatar; cover picks between this table and kDrama with a draw of
// its own.
constexpr Palette kBright[] = {
    // violet dream
    {0xff2b1b6b, 0xff7a4fd1, 0xffffa3c9, 0xfffff7a8, {0xff6a4bbd, 0xff45308a, 0xff23174d}, 0xfffff7a8, 0xffff8fb8, false, false},
    // summer meadow
    {0xff1c5fa8, 0xff58a6e6, 0xffd9f3ff, 0xfffffbd6, {0xff5fae5a, 0xff3e8a3f, 0xff1f5526}, 0xffffffff, 0xffffc53d, false, false},
    // candy sunset
    {0xff4a1a6e, 0xffd44f86, 0xffffc46b, 0xfffff1b0, {0xff9b3f78, 0xff662a5a, 0xff2e1230}, 0xfffff4c9, 0xffffa24d, false, true},
    // starry lagoon
    {0xff0b1b4a, 0xff244c9c, 0xff6fd3e0, 0xfffffbe0, {0xff2e6aa8, 0xff1d4677, 0xff0b1f3d}, 0xfffff2a8, 0xff7ff0ff, true, false},
};

// Title faces. Each image picks one with an Rng draw, so the face is also fixed by the seed.
const char *const kUyghurFamilies[] = {"UKIJ Tuz Tom", "UKIJ Esliye Tom", "UKIJ Sulus Tom",
                                       "UKIJ Kufi Tar", "UKIJ Tuz Gezit"};
constexpr const char *kTextFamily = "UKIJ Tuz Tom";
constexpr const char *kChineseFamily = "WenQuanYi Micro Hei";

class Rng {
public:
    // The seed goes through a fixed multiply-and-add in wrapping unsigned arithmetic before it
    // seeds QRandomGenerator; negative seeds wrap too.
    explicit Rng(int seed) : m_gen(quint32(seed) * 2654435761u + 0x9e3779b9u) {}
    double real(double lo, double hi) { return lo + (hi - lo) * m_gen.generateDouble(); }
    // Inclusive at both ends: range(3, 6) calls bounded(4) and yields 3 to 6. hi must not be below
    // lo.
    int range(int lo, int hi) { return lo + int(m_gen.bounded(quint32(hi - lo + 1))); }
    bool chance(double p) { return m_gen.generateDouble() < p; }

private:
    QRandomGenerator m_gen;
};

// The colour rgb with its alpha replaced; the rgb's own alpha byte is ignored.
QColor rgba(QRgb rgb, int alpha) {
    QColor c = QColor::fromRgb(rgb);
    c.setAlpha(alpha);
    return c;
}

// Text needs fonts, and fonts need a QGuiApplication. Under a plain QCoreApplication the images
// are returned without any text.
bool canPaintText() {
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// Takes exactly one Rng draw whatever the mood.
const Palette &pickPalette(Rng &rng, Mood mood) {
    if (mood == Mood::Bright)
        return kBright[rng.range(0, int(std::size(kBright)) - 1)];
    return kDrama[rng.range(0, int(std::size(kDrama)) - 1)];
}

QImage blankImage(QSize size) {
    // Filled opaque black, so every pixel starts at full alpha. addGrain and toPng keep it that
    // way.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

// A person seen from afar, feet at foot, facing the viewer. variant 0: man in a long coat
// and a skullcap; 1: woman in a long dress with a scarf in the wind.
QPainterPath figurePath(QPointF foot, qreal h, int variant, bool mirrored) {
    const qreal x = foot.x();
    const qreal y = foot.y();
    // s flips only the scarf's blowing end. The head, cap and body are symmetric about x.
    const qreal s = mirrored ? -1 : 1;
    QPainterPath path;
    // All sizes are fractions of h. The head's top sits exactly at y - h; the cap and scarf rise a
    // little above it.
    const qreal headR = h * 0.066;
    const QPointF head(x, y - h + headR);
    path.addEllipse(head, headR * 0.9, headR);
    QPainterPath body;
    if (variant == 0) {
        // skullcap
        QPainterPath cap;
        cap.moveTo(x - headR * 0.95, head.y() - headR * 0.35);
        cap.lineTo(x - headR * 0.8, head.y() - headR * 1.15);
        cap.lineTo(x + headR * 0.8, head.y() - headR * 1.15);
        cap.lineTo(x + headR * 0.95, head.y() - headR * 0.35);
        cap.closeSubpath();
        path.addPath(cap);
        body.moveTo(x - h * 0.035, y - h * 0.865);
        body.cubicTo(x - h * 0.09, y - h * 0.85, x - h * 0.13, y - h * 0.83, x - h * 0.135, y - h * 0.78);
        body.lineTo(x - h * 0.15, y - h * 0.5);
        body.lineTo(x - h * 0.16, y - h * 0.2);
        body.lineTo(x - h * 0.07, y - h * 0.19);
        body.lineTo(x - h * 0.075, y);
        body.lineTo(x - h * 0.02, y);
        body.lineTo(x - h * 0.008, y - h * 0.17);
        body.lineTo(x + h * 0.008, y - h * 0.17);
        body.lineTo(x + h * 0.02, y);
        body.lineTo(x + h * 0.075, y);
        body.lineTo(x + h * 0.07, y - h * 0.19);
        body.lineTo(x + h * 0.16, y - h * 0.2);
        body.lineTo(x + h * 0.15, y - h * 0.5);
        body.lineTo(x + h * 0.135, y - h * 0.78);
        body.cubicTo(x + h * 0.13, y - h * 0.83, x + h * 0.09, y - h * 0.85, x + h * 0.035, y - h * 0.865);
        body.closeSubpath();
    } else {
        body.moveTo(x - h * 0.03, y - h * 0.87);
        body.cubicTo(x - h * 0.07, y - h * 0.86, x - h * 0.1, y - h * 0.84, x - h * 0.1, y - h * 0.79);
        body.lineTo(x - h * 0.095, y - h * 0.6);
        body.cubicTo(x - h * 0.12, y - h * 0.4, x - h * 0.17, y - h * 0.15, x - h * 0.19, y);
        body.lineTo(x + h * 0.19, y);
        body.cubicTo(x + h * 0.17, y - h * 0.15, x + h * 0.12, y - h * 0.4, x + h * 0.095, y - h * 0.6);
        body.lineTo(x + h * 0.1, y - h * 0.79);
        body.cubicTo(x + h * 0.1, y - h * 0.84, x + h * 0.07, y - h * 0.86, x + h * 0.03, y - h * 0.87);
        body.closeSubpath();
        // scarf over the head, its end blowing to one side
        QPainterPath scarf;
        scarf.moveTo(x - headR * 1.15, head.y() + headR * 0.2);
        scarf.cubicTo(x - headR * 1.3, head.y() - headR * 1.6, x + headR * 1.3, head.y() - headR * 1.6,
                      x + headR * 1.15, head.y() + headR * 0.2);
        scarf.cubicTo(x + s * h * 0.2, head.y() + h * 0.02, x + s * h * 0.32, head.y() + h * 0.1,
                      x + s * h * 0.38, head.y() + h * 0.06);
        scarf.cubicTo(x + s * h * 0.3, head.y() + h * 0.16, x + s * h * 0.15, head.y() + h * 0.15,
                      x + headR * 0.6, head.y() + h * 0.18);
        scarf.closeSubpath();
        path.addPath(scarf);
    }
    path.addPath(body);
    // Winding fill makes the overlapping head, cap, scarf and body fill as one silhouette. Under
    // the default odd-even rule the overlaps would be cut out as holes.
    path.setFillRule(Qt::WindingFill);
    return path;
}

// Sky, light, land and people. Returns nothing; the caller puts its texts over it.
void paintScene(QPainter &p, const QRectF &r, const Palette &pal, Rng &rng, int figures,
                qreal lightFrom = 0.22, qreal lightTo = 0.78) {
    const qreal w = r.width();
    const qreal h = r.height();
    const qreal unit = std::min(w, h);

    // Stops run from skyTop to skyMid at 38% and to horizon at 64%, then darken below the horizon
    // where the land will cover.
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor::fromRgb(pal.skyTop));
    sky.setColorAt(0.38, QColor::fromRgb(pal.skyMid));
    sky.setColorAt(0.64, QColor::fromRgb(pal.horizon));
    sky.setColorAt(1, QColor::fromRgb(pal.horizon).darker(160));
    p.fillRect(r, sky);

    if (pal.night) {
        // One star per 1600 px² when the short side exceeds 400, otherwise one per 700. For
        // example, 1080×1600 gives 1080 stars.
        const int stars = int(w * h / (unit > 400 ? 1600 : 700));
        for (int i = 0; i < stars; ++i) {
            // Raising the draw to the power 1.6 crowds the stars toward the top, and all of them
            // stay within the upper 62%.
            const QPointF at(r.left() + rng.real(0, w), r.top() + h * std::pow(rng.real(0, 1), 1.6) * 0.62);
            const qreal size = rng.real(0.4, 1.5) * std::min(unit / 300, 1.3);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, rng.range(70, 255)));
            p.drawEllipse(at, size, size);
        }
    }

    // Light x falls within lightFrom..lightTo of the width, and y between 16% and 34% of the
    // height. banner moves it to 55–85% to keep it off the title side.
    const QPointF light(r.left() + w * rng.real(lightFrom, lightTo), r.top() + h * rng.real(0.16, 0.34));
    const qreal radius = unit * rng.real(0.07, 0.11);
    {
        // The glow reaches six times the disc's radius and is filled over the whole rect, fading
        // to clear.
        QRadialGradient glow(light, radius * 6);
        glow.setColorAt(0, rgba(pal.light, 210));
        glow.setColorAt(0.15, rgba(pal.light, 110));
        glow.setColorAt(0.5, rgba(pal.light, 30));
        glow.setColorAt(1, rgba(pal.light, 0));
        p.fillRect(r, glow);
    }
    if (!pal.night) {
        // light rays fanning out of the sun
        p.save();
        // Plus mode adds each ray's light onto the sky, so crossing rays brighten rather than
        // cover one another.
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        // The reach is the image diagonal, so a ray leaves the image from any light position.
        const qreal reach = std::hypot(w, h);
        const int rays = rng.range(7, 12);
        for (int i = 0; i < rays; ++i) {
            const qreal angle = rng.real(0, 2 * M_PI);
            // This is the half-angle in radians, so each wedge is 0.04–0.12 rad wide.
            const qreal spread = rng.real(0.02, 0.06);
            QPainterPath ray;
            ray.moveTo(light);
            ray.lineTo(light + QPointF(std::cos(angle - spread), std::sin(angle - spread)) * reach);
            ray.lineTo(light + QPointF(std::cos(angle + spread), std::sin(angle + spread)) * reach);
            ray.closeSubpath();
            QRadialGradient fade(light, reach * 0.7);
            fade.setColorAt(0, rgba(pal.light, rng.range(26, 46)));
            fade.setColorAt(1, rgba(pal.light, 0));
            p.fillPath(ray, fade);
        }
        p.restore();
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(pal.light));
    p.drawEllipse(light, radius, radius);
    if (pal.night) {
        // a few soft shadows on the moon
        for (int i = 0; i < 5; ++i) {
            const QPointF spot = light + QPointF(rng.real(-0.5, 0.5), rng.real(-0.5, 0.5)) * radius;
            const qreal sr = radius * rng.real(0.12, 0.3);
            p.setBrush(QColor(90, 110, 140, 22));
            p.drawEllipse(spot, sr, sr);
        }
    }

    // thin clouds across the light
    for (int i = 0; i < 5; ++i) {
        const QPointF c(r.left() + rng.real(0, w), r.top() + h * rng.real(0.12, 0.5));
        const qreal cw = w * rng.real(0.25, 0.6);
        const qreal ch = h * rng.real(0.008, 0.025);
        QRadialGradient cloud(c, cw / 2);
        cloud.setColorAt(0, rgba(pal.night ? pal.skyMid : pal.horizon, pal.night ? 90 : 70));
        cloud.setColorAt(1, rgba(pal.horizon, 0));
        p.save();
        // Translating to c, scaling and translating back squashes the circle about its own centre.
        // A circle cw wide comes out 2·ch tall.
        p.translate(c);
        p.scale(1, ch * 2 / cw);
        p.translate(-c);
        p.setBrush(cloud);
        p.drawEllipse(c, cw / 2, cw / 2);
        p.restore();
    }

    // Birds appear only by day, on about 60% of scenes; the stroke width is 1/220 of the short
    // side.
    if (!pal.night && rng.chance(0.6)) {
        // birds
        QPen pen(rgba(pal.land[2], 200), unit / 220);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QPointF flock(r.left() + w * rng.real(0.2, 0.8), r.top() + h * rng.real(0.12, 0.35));
        for (int i = 0; i < rng.range(3, 6); ++i) {
            const QPointF b = flock + QPointF(rng.real(-0.12, 0.12) * w, rng.real(-0.05, 0.05) * h);
            const qreal span = unit * rng.real(0.012, 0.022);
            QPainterPath bird;
            bird.moveTo(b - QPointF(span, span * 0.4));
            bird.quadTo(b - QPointF(span * 0.4, span * 0.5), b);
            bird.quadTo(b + QPointF(span * 0.4, -span * 0.5), b + QPointF(span, -span * 0.4));
            p.drawPath(bird);
        }
        p.setPen(Qt::NoPen);
    }

    // three layers of land, the far ones hazy
    std::vector<QPointF> ridge;
    for (int layer = 0; layer < 3; ++layer) {
        // The bases sit at 60%, 69.5% and 79% of the height. Amplitudes shrink from 13% to 9.5% to
        // 6%, so the far land rises highest.
        const qreal base = r.top() + h * (0.6 + layer * 0.095);
        const qreal amp = h * (0.13 - layer * 0.035);
        QPainterPath land;
        land.moveTo(r.left(), r.bottom());
        std::vector<QPointF> points;
        if (pal.dunes) {
            // Dunes use 3–5 segments joined by cubics whose two control points share the segment's
            // mid x. This gives level crests at each point and S-curves between them.
            const int steps = rng.range(3, 5);
            for (int i = 0; i <= steps; ++i)
                points.emplace_back(r.left() + w * i / steps, base - amp * (0.4 + 0.6 * rng.real(-0.5, 0.6)));
            land.lineTo(points.front());
            for (size_t i = 1; i < points.size(); ++i) {
                const QPointF a = points[i - 1];
                const QPointF b = points[i];
                const qreal mid = (a.x() + b.x()) / 2;
                land.cubicTo(QPointF(mid, a.y()), QPointF(mid, b.y()), b);
            }
        } else {
            // midpoint displacement gives ridges that read as real mountains
            constexpr int kSegments = 64;
            std::vector<qreal> lift(kSegments + 1);
            lift[0] = rng.real(-0.6, 0.6) * amp;
            lift[kSegments] = rng.real(-0.6, 0.6) * amp;
            qreal spread = amp * (layer == 2 ? 0.8 : 1.2);
            // Midpoint displacement over 64 segments. The passes use step 64, 32, …, 2: the first
            // sets lift[32] from the two ends and the last fills every odd index. Each of the six
            // passes scales spread by 0.55, or 0.45 on the near layer, so each level's detail is
            // smaller.
            for (int step = kSegments; step > 1; step /= 2) {
                for (int i = step / 2; i < kSegments; i += step)
                    lift[i] = (lift[i - step / 2] + lift[i + step / 2]) / 2 + rng.real(-1, 1) * spread;
                spread *= layer == 2 ? 0.45 : 0.55;
            }
            for (int i = 0; i <= kSegments; ++i)
                points.emplace_back(r.left() + w * i / kSegments, base - amp * 0.4 - lift[i]);
            land.lineTo(points.front());
            for (size_t i = 1; i < points.size(); ++i)
                land.lineTo(points[i]);
        }
        land.lineTo(r.right(), r.bottom());
        land.closeSubpath();
        // The fill gradient spans from the layer's highest possible reach (base − amp) down to the
        // bottom, darkening as it goes.
        QLinearGradient fill(QPointF(0, base - amp), QPointF(0, r.bottom()));
        fill.setColorAt(0, QColor::fromRgb(pal.land[layer]));
        fill.setColorAt(1, QColor::fromRgb(pal.land[layer]).darker(170));
        p.fillPath(land, fill);
        // Only the two far layers get a haze band, which fades in and out around just below their
        // base.
        if (layer < 2) {
            QLinearGradient mist(QPointF(0, base - amp * 0.2), QPointF(0, base + h * 0.08));
            mist.setColorAt(0, rgba(pal.horizon, 0));
            mist.setColorAt(0.5, rgba(pal.horizon, 60));
            mist.setColorAt(1, rgba(pal.horizon, 0));
            p.fillRect(QRectF(r.left(), base - amp * 0.2, w, h * 0.3), mist);
        }
        // The near layer's outline is kept so the figures can stand on it.
        if (layer == 2)
            ridge = points;
    }

    // people on the near ridge, lit from behind
    const auto groundAt = [&](qreal x) {
        for (size_t i = 1; i < ridge.size(); ++i) {
            if (x <= ridge[i].x()) {
                const qreal t = (x - ridge[i - 1].x()) / (ridge[i].x() - ridge[i - 1].x());
                return ridge[i - 1].y() + t * (ridge[i].y() - ridge[i - 1].y());
            }
        }
        return ridge.back().y();
    };
    const qreal figureH = h * rng.real(0.2, 0.27);
    const qreal centre = r.left() + w * rng.real(0.35, 0.65);
    for (int i = 0; i < figures; ++i) {
        // Figures are spaced 0.62·figureH apart around centre. One figure stands at centre; two
        // stand at centre ∓ 0.31·figureH.
        const qreal x = centre + (i - (figures - 1) / 2.0) * figureH * 0.62;
        // A single figure gets a random variant, which costs a draw. With two, the first is the
        // man and the second the woman.
        const int variant = figures == 1 ? rng.range(0, 1) : i % 2;
        const qreal height = variant == 1 ? figureH * 0.94 : figureH;
        // Feet are set 4% of figureH below the ridge, so they sink into the ground instead of
        // floating on it.
        const QPointF foot(x, groundAt(x) + figureH * 0.04);
        // When the light is to the figure's right, s becomes −1 and the scarf blows left, away
        // from the light.
        const bool mirrored = light.x() > x;
        const QPainterPath body = figurePath(foot, height, variant, mirrored);
        // This is the unit vector from the foot toward the light. A light-coloured copy shifted
        // 0.6% of the short side that way, under the dark silhouette, leaves a lit rim on the side
        // facing the light.
        const QPointF towardLight = (light - foot) / std::hypot(light.x() - foot.x(), light.y() - foot.y());
        p.fillPath(body.translated(towardLight * unit * 0.006), rgba(pal.light, 170));
        p.fillPath(body, QColor::fromRgb(pal.land[2]).darker(260));
    }
}

// Adds the same offset to red, green and blue, so the grain changes brightness and not hue. Each
// channel is clamped to 0–255 and alpha is kept. It takes one draw per pixel, so every draw made
// after it depends on the image size.
void addGrain(QImage &image, Rng &rng, int strength) {
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = rng.range(-strength, strength);
            const QRgb c = line[x];
            line[x] = qRgba(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                            std::clamp(qBlue(c) + n, 0, 255), qAlpha(c));
        }
    }
}

// Three layers darken the image. The bottom shade starts at bottomFrom of the height and reaches
// two thirds of bottomAlpha at its midpoint. The top shade covers the first 18%. A vignette
// darkens everything beyond 55% of a radius of 0.62 × the diagonal.
void darkenEdges(QPainter &p, const QRectF &r, qreal bottomFrom, int bottomAlpha, int topAlpha) {
    QLinearGradient bottom(QPointF(0, r.top() + r.height() * bottomFrom), r.bottomLeft());
    bottom.setColorAt(0, QColor(0, 0, 0, 0));
    bottom.setColorAt(0.55, QColor(0, 0, 0, bottomAlpha * 2 / 3));
    bottom.setColorAt(1, QColor(0, 0, 0, bottomAlpha));
    p.fillRect(r, bottom);
    QLinearGradient top(r.topLeft(), QPointF(0, r.top() + r.height() * 0.18));
    top.setColorAt(0, QColor(0, 0, 0, topAlpha));
    top.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(r, top);
    QRadialGradient vignette(r.center(), std::hypot(r.width(), r.height()) * 0.62);
    vignette.setColorAt(0.55, QColor(0, 0, 0, 0));
    vignette.setColorAt(1, QColor(0, 0, 0, 120));
    p.fillRect(r, vignette);
}

QFont pixelFont(const char *family, qreal px, int weight = QFont::Normal) {
    QFont font(QString::fromLatin1(family));
    // The pixel size is rounded and never below 1. Turning hinting off lets glyph shapes scale
    // evenly between sizes.
    font.setPixelSize(std::max(1, qRound(px)));
    font.setWeight(QFont::Weight(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The largest font of family (from px down) whose text fits the box in maxLines lines.
QFont fitFont(const char *family, qreal px, const QString &text, qreal width, int maxLines) {
    QFont font = pixelFont(family, px);
    // Steps down one pixel at a time. If nothing fits before px drops to 10, the last size tried,
    // about 11 px, is kept. A starting px of 10 or less returns the unchanged font from pixelFont.
    for (; px > 10; px -= 1) {
        font.setPixelSize(qRound(px));
        const QFontMetricsF fm(font);
        // The 10000 px height leaves the wrapped text free to grow, so only its measured size
        // decides the fit.
        const QRectF box = fm.boundingRect(QRectF(0, 0, width, 10000),
                                           Qt::AlignHCenter | Qt::TextWordWrap, text);
        // The 1 px slack absorbs rounding: with two lines and a line spacing of 40, a box up to 81
        // px tall still fits.
        if (box.width() <= width && box.height() <= fm.lineSpacing() * maxLines + 1)
            break;
    }
    return font;
}

// Text with a soft coloured glow behind it and a gradient fill.
void glowText(QPainter &p, const QRectF &rect, int flags, const QString &text, const QFont &font,
              const QBrush &fill, const QColor &glow, qreal blur) {
    // The layer is padded by three blurs on every side, so the spread glow is not clipped at its
    // edges.
    const QRect area = rect.adjusted(-blur * 3, -blur * 3, blur * 3, blur * 3).toAlignedRect();
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::TextAntialiasing);
        // Copying the direction makes right-to-left text wrap and align in the layer exactly as on
        // the target.
        lp.setLayoutDirection(p.layoutDirection());
        lp.setFont(font);
        lp.setPen(glow);
        lp.drawText(rect.translated(-area.topLeft()), flags, text);
    }
    // Blurs cheaply by shrinking the layer by factor, at least 2, and smoothly enlarging it back.
    // With blur 32 the layer passes through 1/32 of its size.
    const int factor = std::max(2, int(blur));
    const QImage blurred =
        layer.scaled(layer.size() / factor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .scaled(layer.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    p.drawImage(area.topLeft(), blurred);
    // Drawing the blurred layer a second time doubles the glow's strength.
    p.drawImage(area.topLeft(), blurred);
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 170));
    // A dark copy offset down by a quarter of blur, at least 1 px, sits under the fill as a drop
    // shadow.
    p.drawText(rect.translated(0, std::max(1.0, blur / 4)), flags, text);
    // The pen carries the gradient brush, so the glyphs take the fill colours.
    p.setPen(QPen(fill, 1));
    p.drawText(rect, flags, text);
}

QBrush titleFill(const Palette &pal, const QRectF &rect) {
    // The gradient spans the given rect, so the shift from light accent to accentDeep follows the
    // title's own box.
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, QColor::fromRgb(pal.accent).lighter(115));
    g.setColorAt(0.55, QColor::fromRgb(pal.accent));
    g.setColorAt(1, QColor::fromRgb(pal.accentDeep));
    return g;
}

// font is taken by value, so the letter spacing set here stays local. spacing is in absolute
// pixels.
void spacedText(QPainter &p, const QRectF &rect, int flags, const QString &text, QFont font,
                qreal spacing, const QColor &color) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    p.setFont(font);
    p.setPen(color);
    p.drawText(rect, flags, text);
}

}  // namespace

QImage poster(int seed, Mood mood, const Caption &caption, QSize size) {
    Rng rng(seed);
    const Palette &pal = pickPalette(rng, mood);
    QImage image = blankImage(size);
    const QRectF r(QPointF(0, 0), QSizeF(size));
    const qreal w = r.width();
    const qreal h = r.height();
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // About 35% of posters get two figures.
        paintScene(p, r, pal, rng, rng.chance(0.35) ? 2 : 1);
        // The bottom shade starts halfway down and is heavy (alpha 240) to carry the title; the
        // top one carries the tagline.
        darkenEdges(p, r, 0.5, 240, 140);
    }
    addGrain(image, rng, 6);
    if (!canPaintText())
        return image;

    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.setLayoutDirection(Qt::RightToLeft);
    const qreal margin = w * 0.06;
    const int centred = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap;

    if (!caption.tagline.isEmpty())
        spacedText(p, QRectF(margin, h * 0.025, w - 2 * margin, h * 0.06), centred, caption.tagline,
                   pixelFont(kTextFamily, h * 0.036), 0, QColor(255, 255, 255, 200));

    const char *family = kUyghurFamilies[rng.range(0, int(std::size(kUyghurFamilies)) - 1)];
    // The title starts at 11.5% of the height and shrinks until it wraps into at most two lines.
    const QFont titleFont = fitFont(family, h * 0.115, caption.title, w - 2 * margin, 2);
    const QFontMetricsF fm(titleFont);
    // The wrapped title's real height is measured, so its box grows upward from a fixed bottom at
    // 84%. Titles of one or two lines then end at the same place, above the Chinese line.
    const QRectF needed = fm.boundingRect(QRectF(0, 0, w - 2 * margin, h), centred, caption.title);
    const qreal titleBottom = h * 0.84;
    const QRectF titleRect(margin, titleBottom - needed.height(), w - 2 * margin, needed.height());
    glowText(p, titleRect, centred, caption.title, titleFont, titleFill(pal, titleRect),
             rgba(pal.accentDeep, 200), h * 0.02);

    if (!caption.titleZh.isEmpty()) {
        // The Chinese line is drawn left-to-right. The direction is set back afterwards so the
        // credits lay out right-to-left.
        p.setLayoutDirection(Qt::LeftToRight);
        spacedText(p, QRectF(margin, titleBottom + h * 0.005, w - 2 * margin, h * 0.06), centred,
                   caption.titleZh, pixelFont(kChineseFamily, h * 0.042), h * 0.012,
                   QColor::fromRgb(pal.accent).lighter(120));
        p.setLayoutDirection(Qt::RightToLeft);
    }
    // A 1 px rule across the middle 40% of the width separates the titles from the credits.
    p.fillRect(QRectF(w * 0.3, h * 0.925, w * 0.4, 1), rgba(pal.accent, 120));
    if (!caption.credits.isEmpty())
        spacedText(p, QRectF(margin, h * 0.93, w - 2 * margin, h * 0.055), centred, caption.credits,
                   pixelFont(kTextFamily, h * 0.027), 0, QColor(255, 255, 255, 140));
    return image;
}

QImage banner(int seed, Mood mood, const Caption &caption, QSize size) {
    Rng rng(seed ^ 0x5a5a);
    const Palette &pal = pickPalette(rng, mood);
    QImage image = blankImage(size);
    const QRectF r(QPointF(0, 0), QSizeF(size));
    const qreal w = r.width();
    const qreal h = r.height();
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // The light stays in the right 55–85% of the width, so the title side on the left stays
        // dark. Half of all banners get two figures.
        paintScene(p, r, pal, rng, rng.chance(0.5) ? 2 : 1, 0.55, 0.85);
        // the title side stays darker so its letters read well
        QLinearGradient side(r.topLeft(), r.topRight());
        side.setColorAt(0, QColor(0, 0, 0, 170));
        side.setColorAt(0.45, QColor(0, 0, 0, 0));
        p.fillRect(r, side);
        darkenEdges(p, r, 0.55, 150, 90);
    }
    addGrain(image, rng, 4);
    if (!canPaintText())
        return image;

    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.setLayoutDirection(Qt::RightToLeft);
    // The text block covers 4%–40% of the width and 10%–42% of the height, on the darkened left
    // side.
    const QRectF block(w * 0.04, h * 0.1, w * 0.36, h * 0.32);
    const char *family = kUyghurFamilies[rng.range(0, int(std::size(kUyghurFamilies)) - 1)];
    const QFont titleFont = fitFont(family, h * 0.16, caption.title, block.width(), 2);
    // Bottom alignment puts titles of one or two lines on the block's lower edge, just above the
    // Chinese line.
    const int flags = Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap;
    glowText(p, block, flags, caption.title, titleFont, titleFill(pal, block), rgba(pal.accentDeep, 190),
             h * 0.02);
    p.setLayoutDirection(Qt::LeftToRight);
    spacedText(p, QRectF(block.left(), block.bottom() + h * 0.01, block.width(), h * 0.08),
               Qt::AlignHCenter | Qt::AlignTop, caption.titleZh, pixelFont(kChineseFamily, h * 0.05),
               h * 0.012, QColor::fromRgb(pal.accent).lighter(120));
    return image;
}

QImage cover(int seed, const Caption &caption, QSize size) {
    Rng rng(seed ^ 0x3c3c);
    // The mood is not passed in; one draw picks Bright or Drama. Covers have no figures and no
    // grain, and a 70-alpha veil dims the whole scene.
    const Palette &pal = pickPalette(rng, rng.chance(0.5) ? Mood::Bright : Mood::Drama);
    QImage image = blankImage(size);
    const QRectF r(QPointF(0, 0), QSizeF(size));
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing);
        paintScene(p, r, pal, rng, 0);
        p.fillRect(r, QColor(0, 0, 0, 70));
    }
    if (!canPaintText())
        return image;
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.setLayoutDirection(Qt::RightToLeft);
    // inside the circle the tile is cut to
    const QRectF inner = r.adjusted(r.width() * 0.17, r.height() * 0.25, -r.width() * 0.17, -r.height() * 0.3);
    const char *family = kUyghurFamilies[rng.range(0, int(std::size(kUyghurFamilies)) - 1)];
    // The title fits inside the inner box: 17% side margins, 25% top and 30% bottom, which leaves
    // room for the Chinese line drawn under it.
    const QFont font = fitFont(family, r.height() * 0.14, caption.title, inner.width(), 2);
    glowText(p, inner, Qt::AlignCenter | Qt::TextWordWrap, caption.title, font, titleFill(pal, inner),
             rgba(pal.accentDeep, 200), r.height() * 0.025);
    p.setLayoutDirection(Qt::LeftToRight);
    spacedText(p, QRectF(inner.left(), inner.bottom(), inner.width(), r.height() * 0.1), Qt::AlignCenter,
               caption.titleZh, pixelFont(kChineseFamily, r.height() * 0.055), 2,
               QColor(255, 255, 255, 220));
    return image;
}

// Paints a head-and-shoulders silhouette over blurred lights in a single painter pass, with no
// text, so it needs no QGuiApplication.
QImage portrait(int seed, QSize size) {
    Rng rng(seed ^ 0x7171);
    const Palette &pal = pickPalette(rng, Mood::Drama);
    QImage image = blankImage(size);
    const QRectF r(QPointF(0, 0), QSizeF(size));
    const qreal w = r.width();
    const qreal h = r.height();
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing);
    QRadialGradient ground(QPointF(w * 0.5, h * 0.35), w * 0.9);
    ground.setColorAt(0, QColor::fromRgb(pal.horizon));
    ground.setColorAt(0.5, QColor::fromRgb(pal.skyMid));
    ground.setColorAt(1, QColor::fromRgb(pal.skyTop));
    p.fillRect(r, ground);
    // out-of-focus lights behind the person
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 14; ++i) {
        const QPointF c(rng.real(0, w), rng.real(0, h * 0.7));
        const qreal rad = w * rng.real(0.03, 0.09);
        QRadialGradient bokeh(c, rad);
        bokeh.setColorAt(0, rgba(pal.light, rng.range(40, 110)));
        bokeh.setColorAt(0.8, rgba(pal.light, 30));
        bokeh.setColorAt(1, rgba(pal.light, 0));
        p.setBrush(bokeh);
        p.drawEllipse(c, rad, rad);
    }
    // head and shoulders
    const bool scarf = seed % 2 == 0;
    QPainterPath person;
    const QPointF head(w * 0.5, h * 0.44);
    person.addEllipse(head, w * 0.115, h * 0.145);
    QPainterPath shoulders;
    shoulders.moveTo(w * 0.43, h * 0.58);
    shoulders.cubicTo(w * 0.2, h * 0.64, w * 0.1, h * 0.72, w * 0.06, h * 1.0);
    shoulders.lineTo(w * 0.94, h * 1.0);
    shoulders.cubicTo(w * 0.9, h * 0.72, w * 0.8, h * 0.64, w * 0.57, h * 0.58);
    shoulders.closeSubpath();
    person.addPath(shoulders);
    QPainterPath neck;
    neck.addRect(QRectF(w * 0.45, h * 0.52, w * 0.1, h * 0.1));
    person.addPath(neck);
    if (scarf) {
        // long hair falling to the shoulders
        QPainterPath hair;
        hair.moveTo(w * 0.36, h * 0.42);
        hair.cubicTo(w * 0.34, h * 0.22, w * 0.66, h * 0.22, w * 0.64, h * 0.42);
        hair.cubicTo(w * 0.66, h * 0.55, w * 0.7, h * 0.66, w * 0.68, h * 0.72);
        hair.lineTo(w * 0.32, h * 0.72);
        hair.cubicTo(w * 0.3, h * 0.66, w * 0.34, h * 0.55, w * 0.36, h * 0.42);
        person.addPath(hair);
    } else {
        QPainterPath cap;
        cap.moveTo(w * 0.37, h * 0.36);
        cap.lineTo(w * 0.39, h * 0.25);
        cap.lineTo(w * 0.61, h * 0.25);
        cap.lineTo(w * 0.63, h * 0.36);
        cap.closeSubpath();
        person.addPath(cap);
    }
    person.setFillRule(Qt::WindingFill);
    // Two offset copies go under the dark fill, the light colour up-left and accentDeep up-right.
    // They leave coloured rims on both sides of the figure.
    p.fillPath(person.translated(-w * 0.012, -h * 0.008), rgba(pal.light, 200));
    p.fillPath(person.translated(w * 0.012, -h * 0.008), rgba(pal.accentDeep, 160));
    QLinearGradient shade(QPointF(0, h * 0.25), QPointF(0, h));
    shade.setColorAt(0, QColor::fromRgb(pal.land[1]).darker(200));
    shade.setColorAt(1, QColor::fromRgb(pal.land[2]).darker(250));
    p.fillPath(person, shade);
    return image;
}

// A plain person icon, a translucent white head and shoulders over a diagonal gradient. Its only
// draw picks the palette.
QImage avatar(int seed, QSize size) {
    Rng rng(seed ^ 0x1234);
    const Palette &pal = pickPalette(rng, Mood::Bright);
    QImage image = blankImage(size);
    const QRectF r(QPointF(0, 0), QSizeF(size));
    const qreal w = r.width();
    const qreal h = r.height();
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing);
    QLinearGradient ground(r.topLeft(), r.bottomRight());
    ground.setColorAt(0, QColor::fromRgb(pal.skyMid));
    ground.setColorAt(1, QColor::fromRgb(pal.horizon));
    p.fillRect(r, ground);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 225));
    p.drawEllipse(QPointF(w * 0.5, h * 0.4), w * 0.17, h * 0.17);
    QPainterPath body;
    body.moveTo(w * 0.16, h * 1.0);
    body.cubicTo(w * 0.16, h * 0.68, w * 0.3, h * 0.62, w * 0.5, h * 0.62);
    body.cubicTo(w * 0.7, h * 0.62, w * 0.84, h * 0.68, w * 0.84, h * 1.0);
    body.closeSubpath();
    p.fillPath(body, QColor(255, 255, 255, 225));
    return image;
}

// The fixed seed and fixed palette make the same scene at every call. That palette is a night one,
// so the scene has stars and a moon, under a dark veil and a warm corner glow.
QImage background(QSize size) {
    Rng rng(4242);
    const Palette &pal = kDrama[1];
    QImage image = blankImage(size);
    const QRectF r(QPointF(0, 0), QSizeF(size));
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing);
        paintScene(p, r, pal, rng, 0);
        QLinearGradient veil(r.topLeft(), r.bottomLeft());
        veil.setColorAt(0, QColor(10, 14, 24, 150));
        veil.setColorAt(1, QColor(10, 14, 24, 230));
        p.fillRect(r, veil);
        // a warm glow on one side, like a lit screen in a dark hall
        QRadialGradient warm(QPointF(r.width() * 0.8, r.height() * 0.2), r.width() * 0.5);
        warm.setColorAt(0, QColor(255, 110, 64, 70));
        warm.setColorAt(1, QColor(255, 110, 64, 0));
        p.fillRect(r, warm);
    }
    addGrain(image, rng, 3);
    return image;
}

// Draws a square of random black modules with three corner finder marks in the style of a
// two-dimensional code; it holds no data. The fixed seed repeats the pattern at every call.
QImage serviceCard(QSize size) {
    Rng rng(777);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    const int modules = 25;
    // Cells are whole pixels: width 400 gives floor(320 / 25) = 12 px cells, a 300 px grid, and an
    // origin of (50, 40).
    const qreal cell = std::floor(size.width() * 0.8 / modules);
    const QPointF origin((size.width() - cell * modules) / 2, (size.width() - cell * modules) / 2 * 0.8);
    const auto finder = [&](int mx, int my) {
        p.fillRect(QRectF(origin + QPointF(mx, my) * cell, QSizeF(7 * cell, 7 * cell)), Qt::black);
        p.fillRect(QRectF(origin + QPointF(mx + 1, my + 1) * cell, QSizeF(5 * cell, 5 * cell)), Qt::white);
        p.fillRect(QRectF(origin + QPointF(mx + 2, my + 2) * cell, QSizeF(3 * cell, 3 * cell)), Qt::black);
    };
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // Skips the three corner zones of 8×8 modules, each a 7-module mark and a one-module
            // white gap, so the random fill cannot touch the marks.
            const bool inFinder = (x < 8 && y < 8) || (x >= modules - 8 && y < 8) || (x < 8 && y >= modules - 8);
            if (!inFinder && rng.chance(0.5))
                p.fillRect(QRectF(origin + QPointF(x, y) * cell, QSizeF(cell, cell)), Qt::black);
        }
    }
    finder(0, 0);
    finder(modules - 7, 0);
    finder(0, modules - 7);
    if (canPaintText()) {
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        p.setFont(pixelFont(kTextFamily, size.height() * 0.07));
        p.setPen(QColor(40, 40, 40));
        // The label fills the space from the grid's bottom to the image's bottom, centred.
        p.drawText(QRectF(0, origin.y() + cell * modules, size.width(), size.height() - origin.y() - cell * modules),
                   Qt::AlignCenter, QStringLiteral("خېرىدارلار مۇلازىمىتى · 客服"));
    }
    return image;
}

QByteArray toPng(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Converting to RGB32 drops alpha, so the PNG is opaque; the bytes are written into the
    // in-memory buffer.
    image.convertToFormat(QImage::Format_RGB32).save(&buffer, "PNG");
    return bytes;
}

}  // namespace apiserver::art
