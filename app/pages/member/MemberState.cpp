/*
 * Backs the member page. It shows a user card and settings read live from the global store, a
 * watch-history strip, and tiles that open routes or dialogs. The constructor subscribes to store
 * and locale changes so the card's properties are re-read, starts a stored-user refresh, and
 * fetches the first history page. The whole history is kept in m_history, while m_historyModel
 * gets at most kHistoryShown entries; indexes from the view address m_history. Sign-out and the
 * language tile remove stored keys and reset navigation.
 */
#include "pages/member/MemberState.h"

#include "Utils/BgImageManager.h"
#include "Utils/Controller.h"
#include "Utils/Lang.h"
#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/Translator.h"
#include "Utils/UserRefresh.h"
#include "Utils/VersionCheck.h"
#include "platform/FocusHandle.h"
#include "platform/Navigator.h"
#include "platform/PlatformInfo.h"

#include <QTimer>

#include <algorithm>

namespace {

// This is the store key under which sign-in puts the user; an absent or non-record value there
// means signed out.
const QString kUserInfo = QStringLiteral("userInfo");

bool isMap(const QVariant &value) { return value.typeId() == QMetaType::QVariantMap; }

}  // namespace

const QUrl &MemberState::kefuDialogUrl() {
    static const QUrl url(QStringLiteral("qrc:/Sarvek/pages/member/KefuDialog.qml"));
    return url;
}

const QUrl &MemberState::playerDialogUrl() {
    static const QUrl url(QStringLiteral("qrc:/Sarvek/pages/member/PlayerChoiceDialog.qml"));
    return url;
}

const QUrl &MemberState::phoneAppDialogUrl() {
    static const QUrl url(QStringLiteral("qrc:/Sarvek/pages/member/PhoneAppDialog.qml"));
    return url;
}

// The history model exposes only the "img" and "caption" roles, which getdata fills for each shown
// entry.
MemberState::MemberState(const QVariantMap &, QObject *parent)
    : PageState(parent), m_historyModel(new RecordListModel({"img", "caption"}, this)),
      m_moreFocus(new FocusHandle(this)), m_firstPosterFocus(new FocusHandle(this)) {
    // The card and the settings follow the global store for as long as the page is open.
    if (Controller *controller = Utils::Commoncontroller()) {
        // The getters read the store on every call and cache nothing, so any store change
        // re-signals both the card and the settings.
        connect(controller, &Controller::storeChanged, guard(), [this] {
            emit userChanged();
            emit settingsChanged();
        });
    }
    // Only userChanged is re-signalled here, so texts built through Lang, such as membershipText,
    // are read again in the new language.
    connect(Translator::instance(), &Translator::localeChanged, guard(), [this] { emit userChanged(); });
    loadUserInfo();
    getdata();
}

MemberState::~MemberState() {
    m_moreFocus->dispose();
    m_firstPosterFocus->dispose();
}

// This returns an empty map when there is no controller or the value is not a record, so signedIn
// and the card texts see "signed out".
QVariantMap MemberState::user() const {
    const Controller *controller = Utils::Commoncontroller();
    const QVariant value = controller ? controller->get(kUserInfo) : QVariant();
    return isMap(value) ? value.toMap() : QVariantMap();
}

QVariantMap MemberState::settings() const {
    const Controller *controller = Utils::Commoncontroller();
    const QVariant value = controller ? controller->get(QStringLiteral("SettingInfo")) : QVariant();
    return isMap(value) ? value.toMap() : QVariantMap();
}

bool MemberState::signedIn() const { return !user().isEmpty(); }

QString MemberState::avatarUrl() const { return Utils::toText(user().value(QStringLiteral("avatarUrl"))); }

QString MemberState::nickName() const { return Utils::toText(user().value(QStringLiteral("nickName"))); }

QString MemberState::uidText() const {
    const QVariantMap current = user();
    const QString id = Utils::toText(current.value(QStringLiteral("id")));
    // For example, id 42 shows "UID : 42"; no user, or an empty id, shows "UID : 0".
    return QStringLiteral("UID : ") + (current.isEmpty() || id.isEmpty() ? QStringLiteral("0") : id);
}

QString MemberState::membershipTextFor(const QVariant &user) {
    // Days left only for 1 or more: absent, 0, a negative or an unreadable value is an ordinary member.
    const qint64 days = isMap(user) ? Utils::toInt(user.toMap().value(QStringLiteral("end_time"))) : 0;
    // For example, end_time 30 passes 30 as the argument of the "aliaza" text.
    if (days >= 1)
        return Lang::tr(QStringLiteral("aliaza"), {days});
    return Lang::tr(QStringLiteral("adattikiaza"));
}

QString MemberState::membershipText() const { return membershipTextFor(user()); }

bool MemberState::playerChoiceShown() const { return PlatformInfo::isTelevision(); }

QVariantList MemberState::lowerTiles() const {
    const auto tile = [](const char *name, char16_t glyph, const char *key) {
        return QVariantMap{{QStringLiteral("name"), QString::fromLatin1(name)},
                           {QStringLiteral("glyph"), QString(QChar(glyph))},
                           {QStringLiteral("key"), QString::fromLatin1(key)}};
    };
    QVariantList tiles;
    // The player tile comes first and appears only on television devices, where selectTile accepts
    // "player". The other four always follow in this order, and their names are the strings
    // selectTile handles.
    if (playerChoiceShown())
        tiles << tile("player", u'\uea1e', "koyguqalmaxturux");
    tiles << tile("about", u'\uea1b', "bizhakkida") << tile("favourites", u'\uea29', "shochang")
          << tile("phoneApp", u'\ue7dd', "sojiban") << tile("update", u'\uea20', "naxiryegilax");
    return tiles;
}

bool MemberState::storedChinese() const {
    // This is true only when the stored "lang" is exactly "zh"; an absent value counts as not
    // Chinese.
    return Utils::local(QStringLiteral("lang")).value_or(QString()) == QLatin1String("zh");
}

QString MemberState::kefuUrl() const { return Utils::toText(settings().value(QStringLiteral("kefuerwm"))); }

QString MemberState::apkUrl() const { return Utils::toText(settings().value(QStringLiteral("apkUrl"))); }

// This is empty until choosePlayer has stored one of "0", "1" or "2".
QString MemberState::playerChoice() const { return Utils::local(QStringLiteral("bofag")).value_or(QString()); }

// The choice follows the stored "lang" key, not the Translator's current language.
QString MemberState::closeText() const { return storedChinese() ? QStringLiteral("关闭") : QStringLiteral("تاقاش"); }

void MemberState::loadUserInfo() {
    // A refresh that answers after the page closed still stores the user.
    Utils::refreshStoredUser(nullptr);
}

void MemberState::getdata() {
    Utils::Krequest(guard(), QStringLiteral("member/GetUserView"), Utils::FormBody{{QStringLiteral("page"), 1}},
                    [this](const QVariant &reply) {
                        m_history = Utils::recordList(Utils::replyData(reply));
                        // The caption field is chosen once, when the reply arrives: "title" for
                        // "ug", otherwise "title_zh". A later locale change does not re-caption
                        // the strip until the next fetch.
                        const bool uyghur = Translator::instance()->languageCode() == QLatin1String("ug");
                        // The centre shows the first titles only, however many the reply
                        // holds; the whole history is one "more" away, in a view that scrolls.
                        const qsizetype count = std::min<qsizetype>(m_history.size(), kHistoryShown);
                        QVariantList shown;
                        shown.reserve(count);
                        for (qsizetype i = 0; i < count; ++i) {
                            QVariantMap item = m_history.at(i).toMap();
                            item.insert(QStringLiteral("img"), Utils::toText(item.value(QStringLiteral("img"))));
                            item.insert(QStringLiteral("caption"),
                                        Utils::toText(item.value(uyghur ? QStringLiteral("title") : QStringLiteral("title_zh"))));
                            shown.append(item);
                        }
                        // Shown entries keep their order from m_history, so strip index i is
                        // m_history[i] in historyFocused and openHistory.
                        m_historyModel->setRecords(shown);
                        emit historyChanged();
                    });
}

void MemberState::signOut() {
    // The two stored keys written at sign-in are removed, and the store user is emptied; the
    // constructor's store connection then re-signals the card.
    Utils::local(QStringLiteral("Userinfo"), QStringLiteral("remove"));
    Utils::local(QStringLiteral("Tokens"), QStringLiteral("remove"));
    if (Controller *controller = Utils::Commoncontroller())
        controller->set(kUserInfo, QVariant());
    navigator()->clearAndPush(QStringLiteral("/home"));
}

void MemberState::historyFocused(int index) {
    // An index outside the full history is ignored.
    if (index >= 0 && index < m_history.size())
        BgImageManager::instance()->updateBgImage(m_history.at(index).toMap().value(QStringLiteral("img")));
}

void MemberState::openHistory(int index) {
    if (index < 0 || index >= m_history.size())
        return;
    const QVariantMap entry = m_history.at(index).toMap();
    const QVariant vid = entry.value(QStringLiteral("vid"));
    // A title is opened by its "vid" when that is present and not null; an absent "vid" is an
    // invalid QVariant, which is also null, so "id" is used.
    navigator()->push(QStringLiteral("/detail"),
                      {{QStringLiteral("id"), vid.isNull() ? entry.value(QStringLiteral("id")) : vid}});
}

void MemberState::openMore() {
    navigator()->push(QStringLiteral("/common"), {{QStringLiteral("type"), QStringLiteral("korgan")}});
}

void MemberState::focusMore() {
    // The focus request is deferred to the next pass of the event loop instead of being made
    // inside the current call.
    QTimer::singleShot(0, guard(), [this] { m_moreFocus->requestFocus(); });
}

void MemberState::focusFirstPoster() {
    QTimer::singleShot(0, guard(), [this] { m_firstPosterFocus->requestFocus(); });
}

// The result is whether something was opened: the navigator's result converted to bool. An unknown
// tile name gives false.
bool MemberState::selectTile(const QString &tile) {
    Navigator *nav = navigator();
    if (tile == QLatin1String("kefu"))
        return nav->showDialog(PageSpec{kefuDialogUrl(), {}}, false, {{QStringLiteral("memberState"), QVariant::fromValue<QObject *>(this)}});
    if (tile == QLatin1String("vip"))
        return nav->push(QStringLiteral("/vip"));
    if (tile == QLatin1String("language")) {
        // The stored language is removed before the language page opens, so that page starts with
        // no stored choice.
        Utils::local(QStringLiteral("lang"), QStringLiteral("remove"));
        return nav->clearAndPush(QStringLiteral("/langguage"));
    }
    if (tile == QLatin1String("player")) {
        if (!playerChoiceShown())
            return false;
        return nav->showDialog(PageSpec{playerDialogUrl(), {}}, false, {{QStringLiteral("memberState"), QVariant::fromValue<QObject *>(this)}});
    }
    if (tile == QLatin1String("about"))
        return nav->push(QStringLiteral("/biz"), {{QStringLiteral("type"), QStringLiteral("biz")}});
    if (tile == QLatin1String("favourites"))
        return nav->push(QStringLiteral("/common"), {{QStringLiteral("type"), QStringLiteral("saklanma")}});
    if (tile == QLatin1String("phoneApp"))
        return nav->showDialog(PageSpec{phoneAppDialogUrl(), {}}, false, {{QStringLiteral("memberState"), QVariant::fromValue<QObject *>(this)}});
    if (tile == QLatin1String("update")) {
        // The check decides by itself whether there is anything to offer; silence is an answer.
        Utils::showSimpleVersionModal();
        // This is true only when the check has already put a dialog on top of the navigator by the
        // time it returns.
        return nav->depth() > 0 && nav->currentRoute() && nav->currentRoute()->isDialog;
    }
    return false;
}

void MemberState::choosePlayer(const QString &value) {
    // Any value other than "0", "1" or "2" is ignored, and nothing is stored or signalled.
    if (value != QLatin1String("0") && value != QLatin1String("1") && value != QLatin1String("2"))
        return;
    Utils::local(QStringLiteral("bofag"), QStringLiteral("get"), value);
    emit playerChoiceChanged();
    // This toast text is fixed and is not passed through Lang.
    LoadingService::toast(QStringLiteral("设置成功"));
}
