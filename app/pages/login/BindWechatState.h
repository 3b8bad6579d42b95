// The account-binding dialog (Utils::showBindWechatDialog): a user who signed in by phone
// alone links WeChat by scanning a binding code. The code ("tv/bindWechatQr") lives 60 s;
// status requests ("tv/wxloginstate" with the user's id) follow one another 2 s after each one
// that ended without success. A success shows its toast, sends "tv/userUpdate" and closes the
// dialog at once; the refreshed record is stored ("Userinfo" and the global "userInfo", never
// "Tokens") whenever that reply comes.
//
// However the dialog closes (Cancel, Back), its timers end with it and no status request
// starts afterwards; a status reply that arrives after the close is dropped.
#pragma once

#include "platform/PageState.h"

#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class DialogHandle;
class Navigator;
class ServiceTimer;

class BindWechatState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by Utils::showBindWechatDialog")
    // The binding code's picture; empty while no code is there.
    Q_PROPERTY(QString bindQrUrl READ bindQrUrl NOTIFY bindQrUrlChanged)
    Q_PROPERTY(bool isExpired READ isExpired NOTIFY isExpiredChanged)
    // Texts and font by the stored "lang".
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString titleText READ titleText CONSTANT)
    Q_PROPERTY(QString instructionText READ instructionText CONSTANT)
    Q_PROPERTY(QString expiredText READ expiredText CONSTANT)
    Q_PROPERTY(QString scanText READ scanText CONSTANT)
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
    Q_PROPERTY(QString refreshText READ refreshText CONSTANT)

public:
    static constexpr int kCodeLifeMs = 60 * 1000;
    static constexpr int kCheckPauseMs = 2000;
    static const QUrl &dialogUrl();

    explicit BindWechatState(const QVariantMap &properties = {}, QObject *parent = nullptr);

    // Opens the dialog over whatever navigator shows; false when it could not be built.
    static bool open(Navigator &navigator);

    QString bindQrUrl() const { return m_bindQrUrl; }
    bool isExpired() const { return m_isExpired; }
    bool chinese() const { return m_chinese; }
    QString fontFamily() const;
    QString titleText() const;
    QString instructionText() const;
    QString expiredText() const;
    QString scanText() const;
    QString cancelText() const;
    QString refreshText() const;

    // The dialog's handle, once it is shown.
    void setDialog(DialogHandle *dialog);

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void cancel();

signals:
    void bindQrUrlChanged();
    void isExpiredChanged();

private:
    void cancelTimers();
    void getBindQrCode();
    void checkBindState(const QString &sceneId);
    void setBindQrUrl(const QString &url);
    void setExpired(bool expired);
    void closeDialog();

    QString m_bindQrUrl;
    bool m_isExpired = false;
    bool m_chinese = false;
    ServiceTimer *m_expireTimer = nullptr;
    ServiceTimer *m_checkTimer = nullptr;
    QString m_checkScene;
    DialogHandle *m_dialog = nullptr;
};
