#include "ScreenScaler.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

ScreenScaler::ScreenScaler(QObject *parent) : QObject(parent) {}

ScreenScaler *ScreenScaler::instance()
{
    // Lives until the process ends; every view's sizes refer to it.
    static ScreenScaler *scaler = new ScreenScaler;
    return scaler;
}

void ScreenScaler::setWindowSize(qreal width, qreal height)
{
    // A window being created or minimised can report nothing useful; keep the last size.
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return;
    if (qFuzzyCompare(width, m_width) && qFuzzyCompare(height, m_height))
        return;
    m_width = width;
    m_height = height;
    emit changed();
}

qreal ScreenScaler::widthFactor() const
{
    return m_width / kDesignWidth;
}

qreal ScreenScaler::heightFactor() const
{
    return std::max(m_height, kMinHeight) / kDesignHeight;
}

qreal ScreenScaler::radiusFactor() const
{
    return std::min(widthFactor(), heightFactor());
}

qreal ScreenScaler::textFactor() const
{
    return radiusFactor();
}

qreal ScreenScaler::rpxFactor() const
{
    return widthFactor() * kRpxShare;
}
