/*
 * Drives the sign-in screen's two paths to a stored user. In the QR path, getQrCode fetches a
 * ticket, shows its picture, arms the expiry timer and starts one status request for that code. In
 * the phone path, sendVerifyCode asks for a text-message code and starts a per-second countdown,
 * and phoneLogin then posts the number and the code. A successful reply from either path goes
 * through isUser and saveUserInfo, which store the user and call closeScreen. Every entry point
 * and every reply first checks ended(), so nothing acts once the page or its hosting dialog is
 * closed; on television devices a NumberEntry holds a scratch copy of a number that only
 * confirmNumberInput writes back.
 */
#include "pages/login/LoginState.h"

#include "Utils/Controller.h"
#include "Utils/Lang.h"
#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/SignInNotice.h"
#include "platform/Navigator.h"
#include "platform/PlatformInfo.h"
#include "platform/TimeService.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// These are the mode names for loginType; kPhone and kCode are also NumberEntry's kinds, and
// NumberEntry treats any kind other than kPhone as kCode.
const QString kWechat = QStringLiteral("wechat");
const QString kPhone = QStringLiteral("phone");
const QString kCode = QStringLiteral("code");

// A reply's "msg" for a toast: its text when it is a non-empty text. A "msg" of another kind
// (a record, a list) is a reply the page cannot handle.
enum class Msg { Text, None, Broken };
// For example, a reply {"msg": "Too many"} gives Text with that text, and {"msg": ""} or a reply
// without "msg" gives None. A reply {"msg": {...}} gives Broken and leaves *text untouched.
Msg replyMessage(const QVariant &reply, QString *text) {
    const QVariant msg = reply.toMap().value(QStringLiteral("msg"));
    if (!msg.isValid() || msg.isNull())
        return Msg::None;
    if (msg.typeId() != QMetaType::QString)
        return Msg::Broken;
    *text = msg.toString();
    // An empty string counts as no message, so callers fall back to their own translated text
    // instead of toasting nothing.
    return text->isEmpty() ? Msg::None : Msg::Text;
}

// This returns true for an empty string; press only calls it on a one-character key, so an empty
// key never gets typed.
bool allDigits(const QString &text) {
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// What a key of the keyboard or the remote does to a number: a digit key types its digit and
// Backspace takes one away, as the pad's "⌫" does; nothing for any other key.
QString padKeyOf(int key) {
    // Qt::Key_0 to Qt::Key_9 are consecutive values, so the offset is the digit: Qt::Key_5 gives
    // "5".
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QLatin1Char(char('0' + (key - Qt::Key_0))));
    if (key == Qt::Key_Backspace)
        return QStringLiteral("\u232B");
    return {};
}

}  // namespace

// ---- NumberEntry ----------------------------------------------------------------------

NumberEntry::NumberEntry(const QString &kind, const QString &value, QObject *parent)
    : QObject(parent),
      m_kind(kind == kPhone ? kPhone : kCode),
      m_maxLength(m_kind == kPhone ? LoginState::kPhoneLength : LoginState::kMaxCodeLength),
      m_value(value.left(m_maxLength)) {}

QString NumberEntry::titleKey() const {
    return m_kind == kPhone ? QStringLiteral("phonenumber") : QStringLiteral("verifycode");
}

// Each branch returns before the signal when nothing would change, so valueChanged fires only on a
// real edit. Those cases are clearing or erasing an empty value, and typing at the maximum. For
// example, with kind "code" holding "123456", pressing "7" is ignored because the maximum is 6.
void NumberEntry::press(const QString &key) {
    if (key == QLatin1String("C")) {
        if (m_value.isEmpty())
            return;
        m_value.clear();
    } else if (key == QStringLiteral("\u232B")) {
        if (m_value.isEmpty())
            return;
        m_value.chop(1);
    } else if (key.size() == 1 && allDigits(key)) {
        if (m_value.size() >= m_maxLength)
            return;
        m_value += key;
    } else {
        return;
    }
    emit valueChanged();
}

// This also returns true when press changed nothing (Backspace on an empty value), because the
// result reports that the key was handled, not that the value changed.
bool NumberEntry::typeKey(int key) {
    const QString padKey = padKeyOf(key);
    if (padKey.isEmpty())
        return false;
    press(padKey);
    return true;
}

// ---- LoginState -----------------------------------------------------------------------

const QString &LoginState::placeholderUrl() {
    static const QString url = QStringLiteral("qrc:/assets/images/qr_placeholder.svg");
    return url;
}

const QUrl &LoginState::numberInputUrl() {
    static const QUrl url(QStringLiteral("qrc:/Sarvek/pages/login/NumberInputDialog.qml"));
    return url;
}

LoginState::LoginState(const QVariantMap &arguments, QObject *parent)
    : PageState(parent), m_qrCodeUrl(placeholderUrl()), m_desktopFields(PlatformInfo::isDesktop()) {
    m_qrTimer = makeTimer(true);
    // When a code's life runs out, the picture goes back to the placeholder, which makes
    // showingPlaceholder true again. The status request for that code is not cancelled here.
    connect(m_qrTimer, &ServiceTimer::timeout, this, [this] {
        setQrCodeUrl(placeholderUrl());
        LoadingService::toast(Lang::tr(QStringLiteral("erwimagoqu")));
    });
    m_countdownTimer = makeTimer(false);
    connect(m_countdownTimer, &ServiceTimer::timeout, this, [this] {
        // Each tick lowers the count by one, and the tick that finds it already at 0 stops the
        // timer. Starting from 60, getCodeText runs "59s" down to "1s" and then shows the get-code
        // text, and the timer stops one tick later.
        if (m_countdown > 0) {
            --m_countdown;
            emit countdownChanged();
        } else {
            m_countdownTimer->stop();
        }
    });
    // The timers end with the screen.
    connect(this, &PageState::closed, this, [this] {
        m_qrTimer->stop();
        m_countdownTimer->stop();
    });

    // Only a "type" argument of "phone" opens phone mode without a QR request. An absent or any
    // other value keeps the default WeChat mode and fetches a code at once.
    if (Utils::toText(arguments.value(QStringLiteral("type"))) == kPhone) {
        m_loginType = kPhone;
        return;
    }
    getQrCode();
}

LoginState::~LoginState() = default;

// m_dialogClosed is never reset, so once the hosting dialog closes this stays true for the rest of
// the object's life.
bool LoginState::ended() const { return !isOpen() || m_dialogClosed; }

void LoginState::setDialog(DialogHandle *dialog) {
    // Handing in the same dialog again returns here, so its closed signal is not connected a
    // second time.
    if (m_dialog == dialog)
        return;
    m_dialog = dialog;
    if (dialog) {
        // Back or the opener may close the dialog: from then on the screen acts no more.
        connect(dialog, &DialogHandle::closed, this, [this] {
            // The flag is set first so that ended() is already true for any reply that arrives
            // after the dialog closed.
            m_dialogClosed = true;
            m_qrTimer->stop();
            m_countdownTimer->stop();
            closeNumberInput();
        });
    }
    emit dialogChanged();
}

void LoginState::setQrCodeUrl(const QString &url) {
    if (m_qrCodeUrl == url)
        return;
    m_qrCodeUrl = url;
    emit qrCodeUrlChanged();
}

void LoginState::setLoading(bool loading) {
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void LoginState::setPhoneNumber(const QString &value) {
    // Longer input is cut rather than rejected: a 12-character paste keeps its first 11. The
    // characters themselves are not checked here.
    const QString cut = value.left(kPhoneLength);
    if (m_phoneNumber == cut)
        return;
    m_phoneNumber = cut;
    emit phoneNumberChanged();
}

void LoginState::setVerifyCode(const QString &value) {
    // Only the maximum of 6 is enforced on entry; the minimum of 4 is checked by phoneLogin.
    const QString cut = value.left(kMaxCodeLength);
    if (m_verifyCode == cut)
        return;
    m_verifyCode = cut;
    emit verifyCodeChanged();
}

bool LoginState::typeKey(const QString &kind, int key) {
    if (ended())
        return false;
    // A temporary entry applies the key to a copy of the current value. Its value is then written
    // back through the setter for its kind, so any kind other than "phone" edits the verify code.
    // An open number-input dialog's own entry is not touched.
    NumberEntry entry(kind, kind == kPhone ? m_phoneNumber : m_verifyCode);
    if (!entry.typeKey(key))
        return false;
    if (entry.kind() == kPhone)
        setPhoneNumber(entry.value());
    else
        setVerifyCode(entry.value());
    return true;
}

QString LoginState::getCodeText() const {
    // For example, m_countdown 42 shows "42s".
    return m_countdown > 0 ? QString::number(m_countdown) + QLatin1Char('s') : Lang::tr(QStringLiteral("getcode"));
}

// ---- WeChat mode ----------------------------------------------------------------------

void LoginState::selectWechat() {
    if (ended())
        return;
    if (m_loginType != kWechat) {
        m_loginType = kWechat;
        emit loginTypeChanged();
    }
    // A fresh code is requested even when the screen is already in WeChat mode, which is how this
    // tile also works as a refresh.
    getQrCode();
}

void LoginState::selectPhone() {
    if (ended())
        return;
    // A status request already waiting goes on: its sign-in still counts.
    m_qrTimer->stop();
    if (m_loginType != kPhone) {
        m_loginType = kPhone;
        emit loginTypeChanged();
    }
}

void LoginState::getQrCode() {
    if (ended())
        return;
    // Only the newest code's expiry may fire.
    m_qrTimer->stop();
    // On a failed reply nothing changes and the previous picture stays. An empty "url" falls back
    // to the placeholder, but the expiry timer and the status request still start.
    Utils::Krequest(guard(), QStringLiteral("tv/getopen"), Utils::FormBody{}, [this](const QVariant &reply) {
        if (ended() || !Utils::isOk(reply))
            return;
        const QVariantMap ticket = Utils::replyData(reply).toMap();
        LoadingService::toast(Lang::tr(QStringLiteral("denglushijian")));
        const QString url = Utils::toText(ticket.value(QStringLiteral("url")));
        setQrCodeUrl(url.isEmpty() ? placeholderUrl() : url);
        m_qrTimer->start(kQrLifeMs);
        // The status request is started only after the picture is shown and the timer armed, so
        // every code gets its own request.
        checkLoginState(Utils::toText(ticket.value(QStringLiteral("scene_id"))));
    });
}

void LoginState::checkLoginState(const QString &sceneId) {
    // One status request per code; the server holds it until the scan or gives up.
    Utils::Krequest(
        guard(), QStringLiteral("tv/wxloginstate"), Utils::FormBody{{QStringLiteral("scene_id"), sceneId}},
        [this](const QVariant &reply) {
            // A refused or failed status reply leaves the screen as it is, and the expiry timer
            // keeps running.
            if (ended() || !Utils::isOk(reply))
                return;
            const QVariant data = Utils::replyData(reply);
            // A "success" without a real user is dropped like any other refusal.
            if (!isUser(data))
                return;
            m_qrTimer->stop();
            saveUserInfo(data.toMap());
        },
        kStatusTimeoutMs);
}

// For example, {"id": 7} is a user, while {"id": 0}, a record without "id", or a list is not.
bool LoginState::isUser(const QVariant &data) {
    if (data.typeId() != QMetaType::QVariantMap)
        return false;
    return Utils::toInt(data.toMap().value(QStringLiteral("id"))) > 0;
}

void LoginState::saveUserInfo(const QVariantMap &user) {
    // The user is kept as compact JSON text under "Userinfo", and its id as decimal text under
    // "Tokens". isUser has already made sure that id is above 0.
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(user)).toJson(QJsonDocument::Compact);
    Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"), QString::fromUtf8(json));
    Utils::local(QStringLiteral("Tokens"), QStringLiteral("get"),
                 QString::number(Utils::toInt(user.value(QStringLiteral("id")))));
    // MemberState reads the signed-in user from this same "userInfo" store key.
    if (Controller *controller = Utils::Commoncontroller())
        controller->set(QStringLiteral("userInfo"), user);
    LoadingService::toast(Lang::tr(QStringLiteral("dinglucinggong")));
    emit signedIn();
    // Before the page closes: a player whose own sign-in step this is still knows it is open.
    SignInNotice::instance()->announce();
    closeScreen();
}

// In dialog mode, closing the dialog also runs setDialog's closed handler, which marks the screen
// ended.
void LoginState::closeScreen() {
    m_qrTimer->stop();
    m_countdownTimer->stop();
    closeNumberInput();
    if (m_dialog) {
        m_dialog->close();
        return;
    }
    // The route goes back only from itself: whatever was opened over it meanwhile stays.
    if (isOnTop())
        navigator()->back();
}

// ---- Phone mode -----------------------------------------------------------------------

void LoginState::sendVerifyCode() {
    if (ended())
        return;
    // The number must be exactly 11 characters and start with "1"; a 10-digit number, or one
    // starting with "2", only toasts the error.
    if (m_phoneNumber.size() != kPhoneLength || !m_phoneNumber.startsWith(QLatin1Char('1'))) {
        LoadingService::toast(Lang::tr(QStringLiteral("phoneerror")));
        return;
    }
    // Counting, or a code on its way: a second text message is not sent.
    if (m_countdown > 0 || m_sendingCode)
        return;
    // The flag and the loading state are cleared in the reply before the ended() check, so they
    // are reset even when the reply comes late.
    m_sendingCode = true;
    setLoading(true);
    Utils::Krequest(guard(), QStringLiteral("tv/sendCode"), Utils::FormBody{{QStringLiteral("phone"), m_phoneNumber}},
                    [this](const QVariant &reply) {
                        m_sendingCode = false;
                        setLoading(false);
                        if (ended())
                            return;
                        if (Utils::isOk(reply)) {
                            LoadingService::toast(Lang::tr(QStringLiteral("codesent")));
                            // After a successful send the count starts at 60, and further sends
                            // are blocked until it reaches 0.
                            startCountdown();
                            return;
                        }
                        QString msg;
                        switch (replyMessage(reply, &msg)) {
                        case Msg::Text: LoadingService::toast(msg); break;
                        case Msg::None: LoadingService::toast(Lang::tr(QStringLiteral("codesendfail"))); break;
                        case Msg::Broken: LoadingService::toast(Lang::tr(QStringLiteral("networkerror"))); break;
                        }
                    });
}

void LoginState::startCountdown() {
    m_countdownTimer->stop();
    m_countdown = kCountdownSeconds;
    emit countdownChanged();
    m_countdownTimer->start(1000);
}

void LoginState::phoneLogin() {
    // Both sendVerifyCode and this method set m_isLoading, so a sign-in cannot start while either
    // request is waiting. Unlike sendVerifyCode, this method checks only the number's length, not
    // its leading "1".
    if (ended() || m_isLoading)
        return;
    if (m_phoneNumber.size() != kPhoneLength) {
        LoadingService::toast(Lang::tr(QStringLiteral("phoneerror")));
        return;
    }
    // Together with setVerifyCode's cut, this makes the code sent 4 to 6 characters long.
    if (m_verifyCode.size() < kMinCodeLength) {
        LoadingService::toast(Lang::tr(QStringLiteral("codeerror")));
        return;
    }
    setLoading(true);
    Utils::Krequest(guard(), QStringLiteral("tv/appphoneLogin"),
                    Utils::FormBody{{QStringLiteral("phone"), m_phoneNumber}, {QStringLiteral("code"), m_verifyCode}},
                    [this](const QVariant &reply) {
                        setLoading(false);
                        if (ended())
                            return;
                        if (Utils::isOk(reply)) {
                            const QVariant data = Utils::replyData(reply);
                            // An ok reply without a real user toasts the failure text and keeps
                            // the screen open.
                            if (isUser(data))
                                saveUserInfo(data.toMap());
                            else
                                LoadingService::toast(Lang::tr(QStringLiteral("loginfail")));
                            return;
                        }
                        QString msg;
                        switch (replyMessage(reply, &msg)) {
                        case Msg::Text: LoadingService::toast(msg); break;
                        case Msg::None: LoadingService::toast(Lang::tr(QStringLiteral("loginfail"))); break;
                        case Msg::Broken: LoadingService::toast(Lang::tr(QStringLiteral("networkerror"))); break;
                        }
                    });
}

// ---- Number-input dialog --------------------------------------------------------------

void LoginState::showNumberInput(const QString &kind) {
    if (ended())
        return;
    // Any earlier number dialog is closed first, so at most one NumberEntry is current at a time.
    closeNumberInput();
    // The entry starts from a copy of the current value and is parented to this state; the
    // screen's value stays unchanged until confirmNumberInput.
    auto *entry = new NumberEntry(kind, kind == kPhone ? m_phoneNumber : m_verifyCode, this);
    m_numberEntry = entry;
    emit numberEntryChanged();
    DialogHandle *handle = navigator()->showDialog(
        PageSpec{numberInputUrl(), {}}, false,
        {{QStringLiteral("loginState"), QVariant::fromValue<QObject *>(this)},
         {QStringLiteral("entry"), QVariant::fromValue<QObject *>(entry)}});
    // If the navigator opened nothing, the new entry is thrown away and numberEntry goes back to
    // null.
    if (!handle) {
        closeNumberInput();
        return;
    }
    m_numberDialog = handle;
    // Cancel, Back and a tap beside it leave the screen's value as it was.
    connect(handle, &DialogHandle::closed, this, [this, entry = QPointer<NumberEntry>(entry)] {
        if (!entry)
            return;
        // m_numberEntry is cleared only when it still points to this dialog's entry, so a newer
        // entry opened meanwhile is left alone.
        if (m_numberEntry == entry) {
            m_numberEntry = nullptr;
            emit numberEntryChanged();
        }
        entry->deleteLater();
    });
}

void LoginState::confirmNumberInput() {
    if (!m_numberEntry)
        return;
    // The value goes through the setters, so it is cut to the same maximum as typed input before
    // the dialog closes.
    if (m_numberEntry->kind() == kPhone)
        setPhoneNumber(m_numberEntry->value());
    else
        setVerifyCode(m_numberEntry->value());
    closeNumberInput();
}

void LoginState::cancelNumberInput() { closeNumberInput(); }

// When nothing is open this does nothing, so confirm, cancel, dialog close and closeScreen can all
// call it.
void LoginState::closeNumberInput() {
    if (m_numberDialog)
        m_numberDialog->close();
    m_numberDialog = nullptr;
    if (m_numberEntry) {
        m_numberEntry->deleteLater();
        m_numberEntry = nullptr;
        emit numberEntryChanged();
    }
}
