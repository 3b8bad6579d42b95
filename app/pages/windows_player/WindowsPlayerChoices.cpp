/*
 * Turns the bar's fixed tables into values for the view. A mode index picks a ratio, aspectBox
 * fits that ratio into the window, and the speed table becomes menu rows with the entry at the
 * current rate checked. Each label comes from the table's two language columns through pick.
 */
#include "pages/windows_player/WindowsPlayerChoices.h"

#include "playback/rules/DesktopPlayerTexts.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace windowsplayer {

namespace {

struct AspectMode {
    const char *label;
    const char *labelZh;
    double ratio;  // 0: the picture's own; -1: fill the window
};
// Exactly kAspectModeCount rows. aspectRatio and aspectLabel index this table unchecked, so mode
// must stay in 0..2; cycleAspect keeps it there with a modulo.
constexpr AspectMode kAspectModes[kAspectModeCount] = {
    {"ئەسلى نىسپەت", "原始比例", 0},
    {"تولدۇرۇش", "填充", -1.0},
    {"16:9", "16:9", 16.0 / 9.0},
};

struct SpeedEntry {
    double rate;
    const char *label;
    const char *labelZh;
};
constexpr SpeedEntry kSpeeds[] = {
    {0.75, "0.75x ئاستا", "0.75x 慢"},
    {1.0, "1.0x نۇرمال", "1.0x 正常"},
    {1.5, "1.5x تىز", "1.5x 快"},
    {2.0, "2.0x بەك تىز", "2.0x 最快"},
};

}  // namespace

qreal aspectRatio(int mode, qreal videoRatio)
{
    const double ratio = kAspectModes[mode].ratio;
    // Only 0 is replaced, by the picture's own ratio; -1 (fill) passes through for aspectBox to
    // treat as the whole window.
    return ratio == 0 ? videoRatio : ratio;
}

QString aspectLabel(int mode) { return desktopplayer::pick(kAspectModes[mode].label, kAspectModes[mode].labelZh); }

QSizeF aspectBox(qreal targetRatio, qreal windowWidth, qreal windowHeight)
{
    // Fill (-1), an unknown ratio (0) or an empty window: the whole window, with negative sides
    // clamped to 0.
    if (targetRatio <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return QSizeF(std::max<qreal>(0, windowWidth), std::max<qreal>(0, windowHeight));
    const qreal windowRatio = windowWidth / windowHeight;
    // Within 0.01 the window itself is used: a 1920x1080 window (1.7778) and 16:9 get no bars at
    // all.
    if (std::abs(targetRatio - windowRatio) < 0.01)
        return QSizeF(windowWidth, windowHeight);
    // A window narrower than the target keeps its width: 1000x1000 with 16:9 gives 1000x562.5;
    // 2000x800 (2.5) keeps its height instead, giving 1422.2x800.
    if (windowRatio <= targetRatio)
        return QSizeF(windowWidth, windowWidth / targetRatio);
    return QSizeF(windowHeight * targetRatio, windowHeight);
}

QVariantList speedEntries(qreal currentRate)
{
    QVariantList entries;
    for (const SpeedEntry &entry : kSpeeds)
        entries.append(QVariantMap{{QStringLiteral("rate"), entry.rate},
                                   {QStringLiteral("label"), desktopplayer::pick(entry.label, entry.labelZh)},
                                   {QStringLiteral("checked"), qFuzzyCompare(entry.rate, currentRate)}});
    return entries;
}

}  // namespace windowsplayer
