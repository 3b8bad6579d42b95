// The about and help page: a title by the route's "type" and the stored language, and either
// the server's about text ("biz" / "biz_zh" of the settings record) or an empty placeholder
// frame. Worked out once, when the page is made.
#pragma once

#include "platform/PageState.h"

#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class BizState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /biz route")
    // The bar's text (no translation key: it shows as it stands).
    Q_PROPERTY(QString title READ title CONSTANT)
    // The about form shows aboutText; every other form the placeholder frame.
    Q_PROPERTY(bool aboutForm READ aboutForm CONSTANT)
    Q_PROPERTY(QString aboutText READ aboutText CONSTANT)
public:
    explicit BizState(const QVariantMap &arguments = {}, QObject *parent = nullptr);

    QString title() const { return m_title; }
    bool aboutForm() const { return m_aboutForm; }
    QString aboutText() const { return m_aboutText; }

private:
    QString m_title;
    bool m_aboutForm = false;
    QString m_aboutText;
};
