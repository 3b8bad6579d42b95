#include "Helpers.h"

#include "ObservableValue.h"
#include "platform/ScreenScaler.h"

#include <QDateTime>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kDefaultDecodeWidth = 500;
constexpr qreal kDecodeShare = 1.5;

bool usable(std::optional<qreal> length)
{
    return length && std::isfinite(*length) && *length > 0;
}

// Letters of the cursive scripts take their shape from their neighbours: any character put
// between two of them (a zero-width space too) cuts the join and draws them as isolated
// forms. Such a word is left whole; the views' Text.Wrap still breaks a word too long for
// its line anywhere, so it never overflows its box.
bool cursive(char32_t c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Arabic:
    case QChar::Script_Syriac:
    case QChar::Script_Nko:
    case QChar::Script_Mongolian:
    case QChar::Script_Mandaic:
    case QChar::Script_Manichaean:
    case QChar::Script_PsalterPahlavi:
    case QChar::Script_Adlam:
    case QChar::Script_HanifiRohingya:
    case QChar::Script_Sogdian:
        return true;
    default:
        break;
    }
    // Letters of other scripts that join (Joining_Causing is left out: the zero-width joiner
    // inside an emoji sequence is no letter).
    const QChar::JoiningType joining = QChar::joiningType(c);
    return joining == QChar::Joining_Dual || joining == QChar::Joining_Right || joining == QChar::Joining_Left;
}

bool cursive(QStringView cluster)
{
    const QList<uint> points = cluster.toUcs4();
    return std::any_of(points.begin(), points.end(), [](uint c) { return cursive(char32_t(c)); });
}

}  // namespace

namespace Utils {

qreal rpx(qreal x)
{
    return ScreenScaler::instance()->rpx(x);
}

qreal height(qreal n)
{
    return ScreenScaler::instance()->h(n);
}

QSize cachedImageDecodeSize(std::optional<qreal> width, std::optional<qreal> height,
                            std::optional<int> memCacheWidth)
{
    int decodeWidth = kDefaultDecodeWidth;
    if (memCacheWidth && *memCacheWidth > 0)
        decodeWidth = *memCacheWidth;
    else if (usable(width))
        decodeWidth = int(std::ceil(*width * kDecodeShare));
    const int decodeHeight = usable(height) ? int(std::ceil(*height * kDecodeShare)) : 0;
    return QSize(decodeWidth, decodeHeight);
}

QString fixText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    const QString text = value.toString();
    if (text.isEmpty())
        return QString();

    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    if (!finder.isValid())
        return text;
    QString result;
    result.reserve(text.size() * 2);
    qsizetype start = 0;
    bool previousCursive = false;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        const QStringView cluster = QStringView(text).sliced(start, end - start);
        const bool thisCursive = cursive(cluster);
        if (start > 0 && !previousCursive && !thisCursive)
            result += QChar(0x200B);
        result += cluster;
        previousCursive = thisCursive;
        start = end;
    }
    return start == text.size() ? result : text;
}

QString isolated(const QString &text)
{
    return text.isEmpty() ? text : QChar(0x2068) + text + QChar(0x2069);
}

QVariant PagesFn(const QString &link, int kind)
{
    const qsizetype question = link.indexOf(QLatin1Char('?'));
    if (kind == 1) {
        const QString path = question < 0 ? link : link.left(question);
        return path.contains(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    }

    QVariantMap args;
    if (question < 0)
        return args;
    const QString query = link.section(QLatin1Char('?'), 1, 1);
    const QStringList pieces = query.split(QLatin1Char('&'));
    for (const QString &piece : pieces) {
        const QStringList parts = piece.split(QLatin1Char('='));
        if (parts.size() == 2)
            args.insert(parts.at(0), parts.at(1));
    }
    return args;
}

ObservableValue *currentTime()
{
    static ObservableValue *value = new ObservableValue(QDateTime::currentDateTime());
    return value;
}

ObservableValue *networkStatus()
{
    static ObservableValue *value = new ObservableValue(QStringLiteral("Loading..."));
    return value;
}

ObservableValue *homesannatbg()
{
    static ObservableValue *value = new ObservableValue(0);
    return value;
}

}  // namespace Utils
