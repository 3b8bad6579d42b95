// The sign-in screen: WeChat mode (a QR code from "tv/getopen", its 60 s expiry and one status
// request per code) and phone mode (a number and a text-message code; text fields on the
// desktop, focus tiles and a number pad on television devices). Both end in saveUserInfo,
// which stores the user, tells the open title pages and players (SignInNotice) and closes the
// screen.
//
// The same state serves the route "/login" and the full-screen dialog LoginDialog.qml that the
// players open over themselves (no arguments, so WeChat mode); the dialog hands its
// DialogHandle in, and the screen then closes by closing that dialog.
//
// A sign-in counts only when the reply's "data" is a record with an "id" above 0. A reply that
// arrives after the screen closed is dropped: it stores nothing and closes nothing.
#pragma once

#include "platform/PageState.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class DialogHandle;
class ServiceTimer;

// The working value of the number-input dialog: digits up to a maximum length, cleared by
// "C", shortened by "⌫". Only Confirm hands it back to the screen.
class NumberEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by LoginState.showNumberInput")
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)
    Q_PROPERTY(QString value READ value NOTIFY valueChanged)
    // The value, or "---" while it is empty.
    Q_PROPERTY(QString display READ display NOTIFY valueChanged)
    // The translation key of the dialog's title.
    Q_PROPERTY(QString titleKey READ titleKey CONSTANT)
public:
    NumberEntry(const QString &kind, const QString &value, QObject *parent = nullptr);

    QString kind() const { return m_kind; }
    int maxLength() const { return m_maxLength; }
    QString value() const { return m_value; }
    QString display() const { return m_value.isEmpty() ? QStringLiteral("---") : m_value; }
    QString titleKey() const;

    // A pad key: "0".."9", "C" or "⌫" (U+232B); anything else does nothing.
    Q_INVOKABLE void press(const QString &key);
    // A key of the keyboard or the remote (a Qt::Key): the digits type, Backspace is "⌫".
    // True when the key is one of them.
    Q_INVOKABLE bool typeKey(int key);

signals:
    void valueChanged();

private:
    QString m_kind;
    int m_maxLength;
    QString m_value;
};

class LoginState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    // "wechat" or "phone".
    Q_PROPERTY(QString loginType READ loginType NOTIFY loginTypeChanged)
    // The QR picture's address: the placeholder until a code arrives and after it expired.
    Q_PROPERTY(QString qrCodeUrl READ qrCodeUrl NOTIFY qrCodeUrlChanged)
    Q_PROPERTY(bool showingPlaceholder READ showingPlaceholder NOTIFY qrCodeUrlChanged)
    Q_PROPERTY(QString placeholderAddress READ placeholderUrl CONSTANT)
    Q_PROPERTY(QString phoneNumber READ phoneNumber WRITE setPhoneNumber NOTIFY phoneNumberChanged)
    Q_PROPERTY(QString verifyCode READ verifyCode WRITE setVerifyCode NOTIFY verifyCodeChanged)
    // Seconds until another code may be asked for; 0: now.
    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)
    // "60s" ... "1s" while counting, else the text of "getcode".
    Q_PROPERTY(QString getCodeText READ getCodeText NOTIFY countdownChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // Text fields (desktop) or focus tiles with the number pad (television devices).
    Q_PROPERTY(bool desktopFields READ desktopFields CONSTANT)
    // Set by LoginDialog.qml: the screen is that dialog.
    Q_PROPERTY(DialogHandle *dialog READ dialog WRITE setDialog NOTIFY dialogChanged)
    // The open number-input dialog's working value, else null.
    Q_PROPERTY(NumberEntry *numberEntry READ numberEntry NOTIFY numberEntryChanged)

public:
    static constexpr int kQrLifeMs = 60 * 1000;
    static constexpr int kStatusTimeoutMs = 60 * 1000;
    static constexpr int kCountdownSeconds = 60;
    static constexpr int kPhoneLength = 11;
    static constexpr int kMaxCodeLength = 6;
    static constexpr int kMinCodeLength = 4;
    // The packaged picture shown before the first code and after expiry.
    static const QString &placeholderUrl();
    static const QUrl &numberInputUrl();

    explicit LoginState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~LoginState() override;

    QString loginType() const { return m_loginType; }
    QString qrCodeUrl() const { return m_qrCodeUrl; }
    bool showingPlaceholder() const { return m_qrCodeUrl == placeholderUrl(); }
    QString phoneNumber() const { return m_phoneNumber; }
    QString verifyCode() const { return m_verifyCode; }
    void setPhoneNumber(const QString &value);
    void setVerifyCode(const QString &value);
    int countdown() const { return m_countdown; }
    QString getCodeText() const;
    bool isLoading() const { return m_isLoading; }
    bool desktopFields() const { return m_desktopFields; }
    DialogHandle *dialog() const { return m_dialog; }
    void setDialog(DialogHandle *dialog);
    NumberEntry *numberEntry() const { return m_numberEntry; }

    // The two mode tiles.
    Q_INVOKABLE void selectWechat();
    Q_INVOKABLE void selectPhone();
    // The refresh button; also the start and the WeChat tile.
    Q_INVOKABLE void getQrCode();
    // The get-code button.
    Q_INVOKABLE void sendVerifyCode();
    // The sign-in button.
    Q_INVOKABLE void phoneLogin();
    // Television devices: the number-input dialog for "phone" or "code"; Confirm and Cancel.
    Q_INVOKABLE void showNumberInput(const QString &kind);
    Q_INVOKABLE void confirmNumberInput();
    Q_INVOKABLE void cancelNumberInput();
    // Television devices: a key (a Qt::Key) pressed on the number or the code tile ("phone" or
    // "code") types into it as the pad would; true when the key is a digit or Backspace.
    Q_INVOKABLE bool typeKey(const QString &kind, int key);

    // Whether a sign-in reply's data is a user: a record with an "id" above 0.
    static bool isUser(const QVariant &data);

signals:
    void loginTypeChanged();
    void qrCodeUrlChanged();
    void phoneNumberChanged();
    void verifyCodeChanged();
    void countdownChanged();
    void isLoadingChanged();
    void dialogChanged();
    void numberEntryChanged();
    // The user was stored; the screen closes next.
    void signedIn();

private:
    bool ended() const;
    void setQrCodeUrl(const QString &url);
    void setLoading(bool loading);
    void checkLoginState(const QString &sceneId);
    void startCountdown();
    void saveUserInfo(const QVariantMap &user);
    void closeScreen();
    void closeNumberInput();

    QString m_loginType = QStringLiteral("wechat");
    QString m_qrCodeUrl;
    QString m_phoneNumber;
    QString m_verifyCode;
    int m_countdown = 0;
    bool m_isLoading = false;
    bool m_sendingCode = false;
    bool m_desktopFields = true;
    bool m_dialogClosed = false;
    ServiceTimer *m_qrTimer = nullptr;
    ServiceTimer *m_countdownTimer = nullptr;
    QPointer<DialogHandle> m_dialog;
    QPointer<DialogHandle> m_numberDialog;
    QPointer<NumberEntry> m_numberEntry;
};
