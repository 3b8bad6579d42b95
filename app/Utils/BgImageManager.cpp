#include "BgImageManager.h"

BgImageManager::BgImageManager(QObject *parent) : QObject(parent) {}

BgImageManager *BgImageManager::instance()
{
    // Lives until the process ends; every page's background refers to it.
    static BgImageManager *manager = new BgImageManager;
    return manager;
}

void BgImageManager::updateBgImage(const QVariant &address)
{
    if (address.isNull())
        return;
    const QString text = address.toString();
    if (text.isEmpty() || text == m_bgImage)
        return;
    m_bgImage = text;
    emit bgImageChanged();
}
