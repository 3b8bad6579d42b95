#include "Helpers.h"

#include "ObservableValue.h"
#include "platform/ScreenScaler.h"

#include <QDateTime>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QVariantMap>
#include <cmath>

namespace {

constexpr int kDefaultDecodeWidth = 500;
constexpr qreal kDecodeShare = 1.5;

bool usable(std::optional<qreal> length)
{
    return length && std::isfinite(*length) && *length > 0;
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
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        if (start > 0)
            result += QChar(0x200B);
        result += QStringView(text).sliced(start, end - start);
        start = end;
    }
    return start == text.size() ? result : text;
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
