/*
 * Builds the home screen's state from one home reply per channel and turns it into the carousel,
 * the channel buttons, the side menu and the content rows that the view draws. GetHome first shows
 * the channel's stored copy, if there is one, then asks the server; applyHomeReply and setHomeData
 * are the path by which new data enters, and each rebuild then reads it through data(). RowModel
 * applies each new row set by key, so rows that stay keep their delegates. Changes of locale or
 * screen width rebuild the derived lists, and a timer advances the carousel. Back opens an exit
 * dialog, and confirming it quits the application on a later event-loop turn.
 */
#include "pages/home/HomeState.h"

#include "Utils/BgImageManager.h"
#include "Utils/ConfigColors.h"
#include "Utils/Controller.h"
#include "Utils/Helpers.h"
#include "Utils/Lang.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/Routes.h"
#include "Utils/Translator.h"
#include "components/Theme.h"
#include "components/RecordListModel.h"
#include "platform/FocusHandle.h"
#include "platform/FocusSystem.h"
#include "platform/Navigator.h"
#include "platform/PlatformInfo.h"
#include "platform/ScreenScaler.h"
#include "platform/ScrollReveal.h"
#include "platform/TimeService.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <memory>

namespace {

const QString kId = QStringLiteral("id");
const QString kTitle = QStringLiteral("title");
const QString kTitleZh = QStringLiteral("title_zh");
const QString kImg = QStringLiteral("img");

// There is one cache entry per channel, so switching channels can show that channel's last reply
// at once: channel 3 is stored under "home_cache_3".
QString cacheKey(qint64 channel) { return QStringLiteral("home_cache_") + QString::number(channel); }

// A lower bound of the length of value's compact JSON text, counted only until it passes
// limit: telling that a huge record is too big costs no more than a record of limit bytes.
qsizetype jsonLengthPast(const QVariant &value, qsizetype limit) {
    qsizetype length = 0;
    // Each child is measured against what is left of the limit, plus one for a separator. A list
    // holding "ab" and "cd" is counted as 2 + (4+1) + (4+1) = 12.
    const auto add = [&](const QVariant &v) { length += jsonLengthPast(v, limit - length) + 1; };
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        length = 2;
        // The loop stops as soon as the running length passes limit, so the entries that remain
        // are never visited.
        for (auto it = map.cbegin(); it != map.cend() && length <= limit; ++it) {
            // The key's own characters plus two quotes and a colon.
            length += it.key().size() + 3;
            add(it.value());
        }
        return length;
    }
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        length = 2;
        for (auto it = list.cbegin(); it != list.cend() && length <= limit; ++it)
            add(*it);
        return length;
    }
    case QMetaType::QString:
        // Two quotes are added around the string's characters; escapes are not counted.
        return value.toString().size() + 2;
    case QMetaType::Bool:
        return 4;
    default:
        // Numbers, null and any other type count as one character, whatever their digits.
        return 1;
    }
}

// Both list types are accepted, so a string list in the data also passes as a list.
bool isList(const QVariant &value) {
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

// Only an absent key or a null value counts as missing; in Qt 6 an empty string or an empty list
// held in the map still counts as present.
bool present(const QVariantMap &map, const QString &key) { return !map.value(key).isNull(); }

// This is a plain substring test, case-sensitive: a word anywhere in the text is a match.
bool containsAny(const QString &text, std::initializer_list<const char16_t *> words) {
    return std::any_of(words.begin(), words.end(), [&text](const char16_t *w) {
        return text.contains(QString::fromUtf16(w));
    });
}

// This test takes more title words than channelAction's short-film test, so it can match channels
// that channelAction would still load in place.
bool isShortDramaLike(const QVariantMap &channel) {
    return containsAny(Utils::toText(channel.value(kTitle)), {u"قىسقا", u"تىياتىر"})
        || containsAny(Utils::toText(channel.value(kTitleZh)), {u"短剧", u"短"});
}

bool isCartoonChannel(const QVariantMap &channel) {
    return containsAny(Utils::toText(channel.value(kTitle)), {u"كارتون", u"كارتۇن"})
        || containsAny(Utils::toText(channel.value(kTitleZh)), {u"动漫", u"动画", u"卡通"});
}

// Each entry is read as a map; the result is the first index whose map passes, or -1 when none
// does.
template <typename Pred>
qsizetype indexWhere(const QVariantList &list, Pred pred) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (pred(list.at(i).toMap()))
            return i;
    }
    return -1;
}

// The captions of the side menu and the buttons follow the translator's language, not the stored
// "lang" preference that storedChinese reads.
bool uyghurLocale() { return Translator::instance()->languageCode() == QLatin1String("ug"); }

// A negative count is clamped to zero, because mid with -1 would return the whole list instead of
// none of it.
QVariantList firstItems(const QVariantList &list, qsizetype count) { return list.mid(0, std::max<qsizetype>(0, count)); }

Navigator *navigator() { return Navigator::instance(); }

const QString kRowKey = QStringLiteral("key");

// Without a navigator the request is dropped quietly.
void openRoute(const QString &name, const QVariantMap &arguments = {}) {
    if (Navigator *nav = navigator())
        nav->push(name, arguments);
}

}  // namespace

// The rows for a view. A new set of rows is applied row by row: rows that stay keep their
// delegates (and the focus in them), changed rows are told so, others come and go.
class HomeState::RowModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // The role order is fixed: role Qt::UserRole + i reads the row field named roles()[i]. For
    // example, "items" is Qt::UserRole + 4.
    static const QList<QByteArray> &roles() {
        static const QList<QByteArray> names{"key", "kind", "title", "columns", "items", "ismore", "focusNode"};
        return names;
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

    QVariant data(const QModelIndex &index, int role) const override {
        const int which = role - Qt::UserRole;
        // An invalid index, a row past the end or a role outside the table yields an invalid
        // variant.
        if (!index.isValid() || index.row() >= m_rows.size() || which < 0 || which >= roles().size())
            return {};
        return m_rows.at(index.row()).toMap().value(QString::fromLatin1(roles().at(which)));
    }

    QHash<int, QByteArray> roleNames() const override {
        QHash<int, QByteArray> names;
        for (int i = 0; i < roles().size(); ++i)
            names.insert(Qt::UserRole + i, roles().at(i));
        return names;
    }

    // This is a keyed diff. For held keys [a,b,c] and wanted keys [a,c,d], b is removed, a and c
    // are matched in place, and d is inserted at index 2. That is two steps instead of a reset.
    void apply(const QVariantList &rows) {
        const auto keyOf = [](const QVariant &row) { return row.toMap().value(kRowKey).toString(); };
        QStringList wanted;
        wanted.reserve(rows.size());
        for (const QVariant &row : rows)
            wanted << keyOf(row);
        const QSet<QString> wantedSet(wanted.cbegin(), wanted.cend());
        QSet<QString> held;
        for (const QVariant &row : std::as_const(m_rows))
            held.insert(keyOf(row));
        // A whole new set of rows (the first, another channel) is one reset: row by row, each
        // step would cost the view a relayout, and nothing stays that a view could keep.
        const qsizetype staying = std::count_if(wanted.cbegin(), wanted.cend(),
                                                [&held](const QString &key) { return held.contains(key); });
        // Removals plus insertions are counted against kMaxSteps. With 10 rows held, 12 wanted and
        // 2 staying, that is 8 + 10 = 18 steps, which is more than 16, so the model resets.
        if (staying == 0 || (m_rows.size() - staying) + (rows.size() - staying) > kMaxSteps) {
            beginResetModel();
            m_rows = rows;
            endResetModel();
            return;
        }
        // Rows that go.
        for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
            if (!wantedSet.contains(keyOf(m_rows.at(i)))) {
                beginRemoveRows({}, i, i);
                m_rows.removeAt(i);
                endRemoveRows();
            }
        }
        // Rows that come or change; the order of the keys never changes.
        for (int i = 0; i < rows.size(); ++i) {
            // After the removals, the held keys are a subsequence of the wanted keys in the same
            // order, so each position either matches the held row there or needs an insertion.
            if (i < m_rows.size() && keyOf(m_rows.at(i)) == wanted.at(i)) {
                // A row whose key stays but whose content differs only signals dataChanged, so its
                // delegate and the focus inside it are kept.
                if (m_rows.at(i) != rows.at(i)) {
                    m_rows[i] = rows.at(i);
                    emit dataChanged(index(i), index(i));
                }
                continue;
            }
            beginInsertRows({}, i, i);
            m_rows.insert(i, rows.at(i));
            endInsertRows();
        }
    }

private:
    static constexpr qsizetype kMaxSteps = 16;
    QVariantList m_rows;
};

const QUrl &HomeState::exitDialogUrl() {
    static const QUrl url(QStringLiteral("qrc:/Sarvek/pages/home/HomeExitDialog.qml"));
    return url;
}

// The order of the tests matters: a title that holds both a short-drama word and a programme word
// opens short films. The id kProgrammesChannel opens programmes whatever its title says.
HomeState::ChannelAction HomeState::channelAction(const QVariantMap &channel) {
    const QString title = Utils::toText(channel.value(kTitle));
    const QString titleZh = Utils::toText(channel.value(kTitleZh));
    if (containsAny(title, {u"قىسقا"}) || containsAny(titleZh, {u"短剧"}))
        return ChannelAction::ShortFilms;
    if (containsAny(title, {u"پىروگرام", u"سانئەت", u"پروگرام", u"پىرگېرام"})
        || containsAny(titleZh, {u"节目", u"综艺"}) || Utils::toInt(channel.value(kId)) == kProgrammesChannel)
        return ChannelAction::Programs;
    return ChannelAction::LoadInPlace;
}

// If no channel qualifies as short films, the channel on show is returned.
qint64 HomeState::shortDramaChannelId() const {
    // The reply being shown names the menu before it is taken over as the channel list.
    QVariantList channels = Utils::recordList(data().value(QStringLiteral("qogtur")));
    if (channels.isEmpty())
        channels = m_channelList;
    for (const QVariant &entry : channels) {
        const QVariantMap channel = entry.toMap();
        if (channelAction(channel) == ChannelAction::ShortFilms)
            return Utils::toInt(channel.value(kId));
    }
    return m_channelId;
}

// Moves the first short-drama-like channel to just behind the first cartoon channel. For [A, S, B,
// C] with C the cartoon channel, a=1 and b=3; taking S out gives [A, B, C], and S is inserted at
// 3, giving [A, B, C, S]. When a equals b+1 the order is already right.
QVariantList HomeState::orderSideMenu(const QVariantList &channels) {
    QVariantList menu = Utils::recordList(channels);
    const qsizetype a = indexWhere(menu, isShortDramaLike);
    const qsizetype b = indexWhere(menu, isCartoonChannel);
    if (a < 0 || b < 0 || a == b + 1)
        return menu;
    // The untouched list is kept so that a bail-out returns the server's order exactly.
    const QVariantList before = menu;
    const QVariant moved = menu.takeAt(a);
    const qsizetype cartoon = indexWhere(menu, isCartoonChannel);
    // A channel that is both (its own cartoon channel) has nothing to go behind: the server's
    // order stands.
    if (cartoon < 0)
        return before;
    menu.insert(cartoon + 1, moved);
    return menu;
}

// Each known key maps to one character of the icon font; the lookup table is built once.
QString HomeState::iconGlyph(const QString &key) {
    static const QHash<QString, char16_t> glyphs{
        {QStringLiteral("kanal"), 0xE6AF}, {QStringLiteral("qolpan"), 0xE607}, {QStringLiteral("toplam"), 0xE811},
        {QStringLiteral("kiska"), 0xE648}, {QStringLiteral("tur"), 0xE605},
    };
    const auto it = glyphs.constFind(key);
    // Anything else gets the generic error mark.
    return it == glyphs.cend() ? QStringLiteral("\u26A0") : QString(QChar(*it));
}

// Only a string value of exactly six hex digits, after trimming, is accepted, and it becomes an
// opaque colour. " 1A2B3C " gives "#ff1a2b3c". "#1A2B3C" and numeric values give nullopt.
std::optional<QString> HomeState::parseColor(const QVariant &value) {
    static const QRegularExpression sixHexDigits(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString digits = Utils::toText(value).trimmed();
    if (!sixHexDigits.match(digits).hasMatch())
        return std::nullopt;
    return QStringLiteral("#ff") + digits.toLower();
}

HomeState::HomeState(const QVariantMap &, QObject *parent)
    : PageState(parent),
      m_sideMenuModel(new RecordListModel({"caption", "channelNumber", "picture"}, this)),
      m_swiperModel(new RecordListModel({"picture"}, this)),
      m_cateButtonModel(new RecordListModel({"title", "caption", "fontFamily", "fontSize", "hasIcon", "icon", "picture",
                                             "groundColor", "errorColor", "focusColor", "textShadow", "focusNode"},
                                            this)),
      m_recommendFocus(new FocusHandle(this)),
      m_firstButtonFocus(new FocusHandle(this)),
      m_toplamFocus(new FocusHandle(this)),
      m_todayFocus(new FocusHandle(this)),
      m_qolpanFocus(new FocusHandle(this)),
      m_kinoFocus(new FocusHandle(this)),
      m_kiskaFocus(new FocusHandle(this)),
      m_tiyatirFocus(new FocusHandle(this)),
      m_kartunFocus(new FocusHandle(this)),
      m_previewFocus(new FocusHandle(this)),
      m_carouselTimer(makeTimer()),
      m_rowModel(new RowModel(this)) {
    // The column count is recorded so that a screen change rebuilds rows only when the count
    // really changes.
    m_columns = columns();

    // A change of the controller's store re-announces userChanged, so the user panel's bindings
    // read the user again.
    if (Controller *controller = Utils::Commoncontroller())
        connect(controller, &Controller::storeChanged, this, &HomeState::userChanged);
    // Captions, fonts and section titles all depend on the language, so every derived list is
    // rebuilt.
    connect(Translator::instance(), &Translator::localeChanged, this, [this] {
        emit storedLangChanged();
        emit userChanged();
        rebuildCateButtons();
        rebuildSideMenu();
        rebuildRows();
    });
    connect(ScreenScaler::instance(), &ScreenScaler::changed, this, [this] {
        if (columns() != m_columns)
            rebuildRows();
    });
    // Back is routed to handleBack, which registers this object as the interceptor's context.
    if (Navigator *nav = navigator())
        nav->addBackInterceptor([this] { return handleBack(); }, this);

    // The first load runs before the carousel timer starts, so a stored copy can already fill the
    // strip.
    GetHome();
    connect(m_carouselTimer, &ServiceTimer::timeout, this, &HomeState::carouselTick);
    m_carouselTimer->start(kCarouselPeriodMs);
}

// The timer is stopped before the focus handles are disposed, so no tick runs against handles that
// are being torn down.
HomeState::~HomeState() {
    m_carouselTimer->stop();
    for (FocusHandle *handle : {m_recommendFocus, m_firstButtonFocus, m_toplamFocus, m_todayFocus, m_qolpanFocus,
                                m_kinoFocus, m_kiskaFocus, m_tiyatirFocus, m_kartunFocus, m_previewFocus})
        handle->dispose();
}

// ---- loading ----------------------------------------------------------------------------

void HomeState::GetHome() {
    // The channel is captured by value: the reply is filed and applied under the channel it was
    // asked for, not the one current when it arrives.
    const qint64 channel = m_channelId;
    const std::optional<QString> cached = Utils::local(cacheKey(channel));
    if (cached) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(cached->toUtf8(), &error);
        // A copy that does not decode to a record is ignored; the reply replaces it.
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            const QVariantMap map = doc.toVariant().toMap();
            setHomeData(map);
            setChannelListFrom(map);
        }
    }
    // The spinner shows only when nothing is stored for this channel.
    setAwaitingData(!cached.has_value());
    // Any retry state left from an earlier failure is cleared for the new attempt.
    setLoadFailed(false);

    Utils::ApiCall *call = Utils::Krequest(QStringLiteral("tv/gethome"),
                                           Utils::FormBody{{QStringLiteral("page"), m_pageNumber},
                                                           {QStringLiteral("topactiv"), channel}});
    // The cache is written even when the screen has gone meanwhile.
    QObject::connect(call, &Utils::ApiCall::finished, call, [self = QPointer<HomeState>(this), channel](const QVariant &reply) {
        const QVariant data = Utils::replyData(reply);
        // Only a record is kept: anything else would replace a good copy with one that
        // cannot be shown.
        const bool usable = data.typeId() == QMetaType::QVariantMap;
        if (usable) {
            // The length estimate runs first, so the text of a huge reply is never built. The real
            // text size is then checked again against the same limit.
            const QByteArray text = jsonLengthPast(data, kMaxCachedReply) > kMaxCachedReply
                ? QByteArray()
                : QJsonDocument::fromVariant(data).toJson(QJsonDocument::Compact);
            if (!text.isEmpty() && text.size() <= kMaxCachedReply) {
                Utils::local(cacheKey(channel), QStringLiteral("get"), QString::fromUtf8(text));
            } else {
                // The whole preference file is rewritten on every change: a reply this big
                // would slow every later write. An older copy stays: nothing stored is lost.
                qInfo("home: reply for channel %lld not cached: more than %lld bytes", qlonglong(channel),
                      qlonglong(kMaxCachedReply));
            }
        }
        if (self && self->isOpen())
            self->applyHomeReply(channel, usable ? data : QVariant());
    });
}

void HomeState::applyHomeReply(qint64 channel, const QVariant &data) {
    // A late reply for a channel left meanwhile only fills that channel's cache.
    if (channel != m_channelId)
        return;
    if (data.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = data.toMap();
        setHomeData(map);
        setChannelListFrom(map);
    }
    // With nothing to show, a failed first load offers a retry instead of a spinner for ever.
    setLoadFailed(m_homeData.typeId() != QMetaType::QVariantMap);
    setAwaitingData(false);
}

// A reply equal to the data already shown, for example the same as the cached copy, returns here
// and causes no rebuild. Otherwise the swiper, buttons and rows are rebuilt in that order.
void HomeState::setHomeData(const QVariantMap &data) {
    if (m_homeData.typeId() == QMetaType::QVariantMap && m_homeData.toMap() == data)
        return;
    m_homeData = data;
    rebuildSwiper();
    emit homeDataChanged();
    rebuildCateButtons();
    emit contentVisibleChanged();
    rebuildRows();
    emit slideChanged();
}

void HomeState::setChannelListFrom(const QVariantMap &data) {
    const QVariant channels = data.value(QStringLiteral("qogtur"));
    // A reply without "qogtur" keeps the current channel list; an unchanged list also skips the
    // side-menu rebuild.
    if (channels.isNull())
        return;
    const QVariantList list = Utils::recordList(channels);
    if (list == m_channelList)
        return;
    m_channelList = list;
    emit channelListChanged();
    rebuildSideMenu();
}

// The notifications are sent only on a real change; contentVisible depends on this flag too.
void HomeState::setAwaitingData(bool awaiting) {
    if (awaiting == m_awaitingData)
        return;
    m_awaitingData = awaiting;
    emit awaitingDataChanged();
    emit contentVisibleChanged();
}

void HomeState::setLoadFailed(bool failed) {
    if (failed == m_loadFailed)
        return;
    m_loadFailed = failed;
    emit loadFailedChanged();
}

QVariantMap HomeState::data() const {
    // Readers always get a map, empty when there is no record yet, so they need no type checks.
    return m_homeData.typeId() == QMetaType::QVariantMap ? m_homeData.toMap() : QVariantMap();
}

bool HomeState::contentVisible() const {
    return !m_awaitingData && m_homeData.typeId() == QMetaType::QVariantMap;
}

// ---- channels -------------------------------------------------------------------------

void HomeState::selectChannel(const QVariantMap &channel) {
    // Short films and programmes open their own screens and leave this screen's channel and page
    // untouched. Only LoadInPlace resets the page to 1 and reloads.
    switch (channelAction(channel)) {
    case ChannelAction::ShortFilms:
        openRoute(QStringLiteral("/shortfilms"), {{QStringLiteral("topactiv"), Utils::toInt(channel.value(kId))}});
        return;
    case ChannelAction::Programs:
        openRoute(QStringLiteral("/programs"));
        return;
    case ChannelAction::LoadInPlace:
        break;
    }
    const qint64 id = Utils::toInt(channel.value(kId));
    if (id != m_channelId) {
        m_channelId = id;
        emit channelIdChanged();
    }
    if (m_pageNumber != 1) {
        m_pageNumber = 1;
        emit pageNumberChanged();
    }
    GetHome();
    // The rows are rebuilt straight away because their layout depends on whether the new channel
    // is kFrontPage. Until the reply arrives they use whatever data is held.
    rebuildRows();
}

QVariantList HomeState::sideMenu() const { return m_sideMenuModel->records(); }

// Each entry gains the three fields the side-menu model's roles read. The caption comes from title
// or title_zh according to the translator's language.
void HomeState::rebuildSideMenu() {
    QVariantList menu = orderSideMenu(m_channelList);
    const bool uyghur = uyghurLocale();
    for (QVariant &entry : menu) {
        QVariantMap channel = entry.toMap();
        channel.insert(QStringLiteral("caption"), Utils::toText(channel.value(uyghur ? kTitle : kTitleZh)));
        channel.insert(QStringLiteral("channelNumber"), Utils::toInt(channel.value(kId)));
        channel.insert(QStringLiteral("picture"), Utils::toText(channel.value(kImg)));
        entry = channel;
    }
    // An unchanged menu keeps the model as it is and sends no signal.
    if (menu == m_sideMenuModel->records())
        return;
    m_sideMenuModel->setRecords(menu);
    emit sideMenuChanged();
}

// This reads the stored preference, which is separate from the translator's language used by
// uyghurLocale.
bool HomeState::storedChinese() const { return Utils::local(QStringLiteral("lang")) == QStringLiteral("zh"); }

// ---- user panel -------------------------------------------------------------------------

QVariantMap HomeState::userInfo() const {
    Controller *controller = Utils::Commoncontroller();
    if (!controller)
        return {};
    const QVariant user = (*controller)[QStringLiteral("userInfo")];
    // Anything other than a map, including a missing controller, gives an empty user; signedIn
    // applies the same test.
    return user.typeId() == QMetaType::QVariantMap ? user.toMap() : QVariantMap();
}

bool HomeState::signedIn() const {
    Controller *controller = Utils::Commoncontroller();
    return controller && (*controller)[QStringLiteral("userInfo")].typeId() == QMetaType::QVariantMap;
}

QString HomeState::userAvatar() const { return Utils::toText(userInfo().value(QStringLiteral("avatarUrl"))); }

// The "ID: " prefix is always there, even when the user has no id.
QString HomeState::userIdText() const { return QStringLiteral("ID: ") + Utils::toText(userInfo().value(kId)); }

QString HomeState::userName() const {
    const QVariant name = userInfo().value(QStringLiteral("nickName"));
    // Only a string nickname is shown; a number or a missing value gives an empty name.
    return name.typeId() == QMetaType::QString ? Utils::toText(name) : QString();
}

QString HomeState::membershipText() const {
    const qint64 days = Utils::toInt(userInfo().value(QStringLiteral("end_time")));
    // Only a positive end_time produces text; zero, a negative value or a missing value gives an
    // empty string.
    return days > 0 ? Lang::tr(QStringLiteral("aliaza"), {days}) : QString();
}

QString HomeState::membershipFont() const {
    return Theme::bodyFamilyFor(storedChinese() ? QStringLiteral("zh") : QStringLiteral("ug"));
}

void HomeState::signIn(const QString &type) { openRoute(QStringLiteral("/login"), {{QStringLiteral("type"), type}}); }

// ---- carousel ---------------------------------------------------------------------------

bool HomeState::hasSwiper() const { return isList(data().value(QStringLiteral("swiper"))); }

QVariantList HomeState::swiper() const { return m_swiperModel->records(); }

int HomeState::swiperCount() const { return m_swiperModel->count(); }

void HomeState::rebuildSwiper() {
    QVariantList slides = Utils::recordList(data().value(QStringLiteral("swiper")));
    for (QVariant &slide : slides) {
        QVariantMap entry = slide.toMap();
        entry.insert(QStringLiteral("picture"), Utils::toText(entry.value(kImg)));
        slide = entry;
    }
    m_swiperModel->setRecords(slides);
}

int HomeState::currentSlideIndex() const {
    const qsizetype count = swiperCount();
    // An index outside the current slides, for example after new data brings fewer of them, reads
    // as -1.
    return m_swiperIndex >= 0 && m_swiperIndex < count ? m_swiperIndex : -1;
}

QVariantMap HomeState::currentSlide() const {
    const int index = currentSlideIndex();
    return m_swiperModel->get(index);
}

QString HomeState::currentCaption() const { return Utils::toText(currentSlide().value(QStringLiteral("Video_Name"))); }

void HomeState::setSwiperIndex(int index) {
    if (index != m_swiperIndex) {
        m_swiperIndex = index;
        emit swiperIndexChanged();
        emit slideChanged();
    }
    // The background is refreshed on every call, even when the index is unchanged.
    BgImageManager::instance()->updateBgImage(currentSlide().value(kImg));
}

void HomeState::showSlide(int index) {
    const qsizetype count = swiperCount();
    if (count == 0)
        return;
    // An out-of-range index is clamped: showSlide(10) with 4 slides shows slide 3.
    setSwiperIndex(int(std::clamp<qsizetype>(index, 0, count - 1)));
}

void HomeState::nextSlide() {
    const qsizetype count = swiperCount();
    if (count > 0)
        setSwiperIndex(int((qsizetype(m_swiperIndex) + 1) % count));
}

void HomeState::previousSlide() {
    const qsizetype count = swiperCount();
    if (count > 0)
        setSwiperIndex(int((qsizetype(m_swiperIndex) + count - 1) % count));
}

void HomeState::openCurrentSlide() {
    const QVariantMap slide = currentSlide();
    if (!slide.isEmpty())
        openRoute(QStringLiteral("/detail"), TitleArgs::make(slide.value(QStringLiteral("url"))));
}

bool HomeState::stripKey(int qtKey) {
    // The strip runs in reading order: right to left, the next entry stands to the left. The
    // keys move its highlight the way they point.
    const bool mirrored = Translator::instance()->rightToLeft();
    // Returning true consumes the key; any other key is left for the focus system.
    switch (FocusSystem::remoteKey(qtKey)) {
    case RemoteKey::Left:
        mirrored ? nextSlide() : previousSlide();
        return true;
    case RemoteKey::Right:
        mirrored ? previousSlide() : nextSlide();
        return true;
    case RemoteKey::Down:
        // The first channel button carries m_firstButtonFocus, so Down lands on it.
        m_firstButtonFocus->requestFocus();
        return true;
    case RemoteKey::Select:
    case RemoteKey::Enter:
        openCurrentSlide();
        return true;
    default:
        return false;
    }
}

void HomeState::revealCarousel(QQuickItem *carouselBox) {
    if (!carouselBox || !carouselBox->window())
        return;
    const QPointer<QQuickItem> box(carouselBox);
    // The connection is held in a shared pointer so that the lambda can disconnect itself after
    // the first frame.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(carouselBox->window(), &QQuickWindow::frameSwapped, this, [box, connection] {
        QObject::disconnect(*connection);
        if (box)
            ScrollReveal::reveal(box, 0.0, 300, ScrollReveal::easeOut());
    }, Qt::QueuedConnection);
    // A redraw is requested so that a frame is really swapped and the wait ends.
    carouselBox->window()->update();
}

void HomeState::passUp(QQuickItem *from, QQuickItem *topBar) {
    // Under a button with no item of the bar right above it, the side menu's last entries
    // stand nearer than the bar: Up still leaves the content for the bar, as from the strip.
    if (from && from->window())
        FocusSystem::moveFocus(from->window(), RemoteKey::Up, topBar);
}

void HomeState::carouselTick() {
    // While the strip holds the focus the user is choosing there: the entry stays put, and
    // the timer, keeping its period, moves on once the focus left.
    if (!isOpen() || (stripFocus() && stripFocus()->hasFocus()))
        return;
    nextSlide();
}

// ---- channel buttons --------------------------------------------------------------------

bool HomeState::hasCateButtons() const { return isList(data().value(QStringLiteral("cates"))); }

QVariantList HomeState::cateButtons() const { return m_cateButtonModel->records(); }

void HomeState::rebuildCateButtons() {
    const QVariantList buttons = Utils::recordList(data().value(QStringLiteral("cates")));
    const bool uyghur = uyghurLocale();
    // The standard ground is the configured colour as eight zero-padded hex digits: a value of
    // 0x80ff0000 gives "#80ff0000".
    const QString standardGround = QStringLiteral("#%1").arg(Config::bg_tomig, 8, 16, QLatin1Char('0'));
    QVariantList result;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const QVariantMap button = buttons.at(i).toMap();
        const QString icons = Utils::toText(button.value(QStringLiteral("icons")));
        const QString picture = Utils::toText(button.value(QStringLiteral("bjimg")));
        const QString font = Utils::toText(button.value(QStringLiteral("fontFamly")));
        const std::optional<QString> ground = parseColor(button.value(QStringLiteral("bgcolor")));
        const std::optional<QString> focus = parseColor(button.value(QStringLiteral("focuscolor")));
        // A colour that cannot be formed is ignored: the standard tile ground stands in.
        const QString groundColor = ground.value_or(standardGround);
        result.append(QVariantMap{
            {QStringLiteral("title"), Utils::toText(button.value(kTitle))},
            {QStringLiteral("caption"), Utils::toText(button.value(uyghur ? kTitle : kTitleZh))},
            // The server may name a Uyghur font; otherwise the theme's calligraphy family.
            {QStringLiteral("fontFamily"),
             uyghur && !font.isEmpty()
                 ? font
                 : Theme::calligraphyFamilyFor(uyghur ? QStringLiteral("ug") : QStringLiteral("zh"))},
            {QStringLiteral("fontSize"), font == QLatin1String("Qaruvel") ? 44 : 62},
            {QStringLiteral("hasIcon"), !icons.isEmpty()},
            {QStringLiteral("icon"), icons.isEmpty() ? QString() : iconGlyph(icons)},
            {QStringLiteral("picture"), picture},
            {QStringLiteral("groundColor"), picture.isEmpty() ? groundColor : QStringLiteral("transparent")},
            {QStringLiteral("errorColor"), groundColor},
            {QStringLiteral("focusColor"), focus.value_or(QStringLiteral("#00ffffff"))},
            {QStringLiteral("textShadow"), !picture.isEmpty()},
            {QStringLiteral("focusNode"), i == 0 ? QVariant::fromValue<QObject *>(m_firstButtonFocus) : QVariant()},
        });
    }
    if (result == m_cateButtonModel->records())
        return;
    m_cateButtonModel->setRecords(result);
    emit cateButtonsChanged();
}

void HomeState::selectCateButton(int index) {
    const QVariantList buttons = Utils::recordList(data().value(QStringLiteral("cates")));
    // Buttons are indexed in the raw "cates" list, the same order the button model was built in.
    if (index < 0 || index >= buttons.size())
        return;
    const QVariantMap button = buttons.at(index).toMap();
    const QString pages = Utils::toText(button.value(QStringLiteral("pages")));
    const QString lowerPages = pages.toLower();
    QVariantMap arguments = Utils::PagesFn(pages, 2).toMap();
    // Any one of these signs marks a short-drama link: the icon key, the link text, or a title
    // word in either language.
    const bool shortDrama = Utils::toText(button.value(QStringLiteral("icons"))) == QLatin1String("kiska")
        || lowerPages.contains(QLatin1String("kiska")) || lowerPages.contains(QLatin1String("duanju"))
        || containsAny(Utils::toText(button.value(kTitle)), {u"قىسقا"})
        || containsAny(Utils::toText(button.value(kTitleZh)), {u"短剧"});
    if (shortDrama) {
        // The catalogue lists the channel it is told: the link names it, else the menu's
        // short-drama channel; the channel on show here is only a last resort.
        if (!arguments.contains(QStringLiteral("topactiv")))
            arguments.insert(QStringLiteral("topactiv"), shortDramaChannelId());
        openRoute(QStringLiteral("/shortfilms"), arguments);
        return;
    }
    // A link to a route the table lacks opens nothing.
    openRoute(Utils::PagesFn(pages, 1).toString(), arguments);
}

// ---- rows -------------------------------------------------------------------------------

int HomeState::columns() const {
    // Wide columns apply only on desktop with a window wider than kWideWindow; everything else
    // uses the narrow count.
    return PlatformInfo::isDesktop() && ScreenScaler::instance()->windowWidth() > kWideWindow ? kWideColumns
                                                                                              : kNarrowColumns;
}

void HomeState::rebuildRows() {
    m_columns = columns();
    const QVariantMap home = data();
    const int cols = m_columns;
    QVariantList rows;
    const auto add = [&rows](const QString &key, const QString &kind, const QString &title, int columns,
                             const QVariantList &items, const QString &moreRoute, const QVariantMap &moreArgs,
                             FocusHandle *focus) {
        // Empty rows are never added, so a row key exists only while the row has items.
        if (items.isEmpty())
            return;
        rows.append(QVariantMap{
            {QStringLiteral("key"), key},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("title"), title},
            {QStringLiteral("columns"), columns},
            {QStringLiteral("items"), items},
            {QStringLiteral("ismore"), !moreRoute.isEmpty()},
            {QStringLiteral("moreRoute"), moreRoute},
            {QStringLiteral("moreArgs"), moreArgs},
            {QStringLiteral("focusNode"), focus ? QVariant::fromValue<QObject *>(focus) : QVariant()},
        });
    };
    const auto member = [&home](const char *key) { return Utils::recordList(home.value(QLatin1String(key))); };
    const QString movie = QStringLiteral("movie");
    // The grid rows show two lines at most: with 6 columns, 12 items.
    const qsizetype twoLines = 2 * cols;

    add(QStringLiteral("tawsiya"), movie, QStringLiteral("remindianying"), cols, firstItems(member("tawsiya"), twoLines),
        {}, {}, m_recommendFocus);
    // The front page has fixed keys and layouts; the toplam and qolpan rows always use
    // kWideColumns, whatever the screen.
    if (m_channelId == kFrontPage) {
        const QString category = QStringLiteral("/category");
        const QString qogtur = QStringLiteral("qogtur");
        add(QStringLiteral("toplam"), QStringLiteral("toplam"), QStringLiteral("toplam"), kWideColumns,
            firstItems(member("toplam"), kWideColumns), QStringLiteral("/qolpantoplam"),
            {{QStringLiteral("type"), QStringLiteral("toplam")}}, m_toplamFocus);
        // The preview row exists only when the reply has "toplam"; its items come from
        // loadToplamPreview, once an entry of that row is focused.
        if (present(home, QStringLiteral("toplam")))
            add(QStringLiteral("preview"), movie, QString(), cols, firstItems(m_toplamPreview, cols), {}, {},
                m_previewFocus);
        add(QStringLiteral("jin_yigi"), movie, QStringLiteral("jinregengxin"), cols,
            firstItems(member("jin_yigi"), twoLines), {}, {}, m_todayFocus);
        add(QStringLiteral("qolpan"), QStringLiteral("qolpan"), QStringLiteral("qolpan"), kWideColumns,
            firstItems(member("qolpan"), kWideColumns), QStringLiteral("/qolpantoplam"),
            {{QStringLiteral("type"), QStringLiteral("qolpan")}}, m_qolpanFocus);
        add(QStringLiteral("kino"), movie, QStringLiteral("zuixindianying"), cols, firstItems(member("kino"), twoLines),
            category, {{qogtur, 54}}, m_kinoFocus);
        add(QStringLiteral("kiska"), QStringLiteral("kiska"), QStringLiteral("zuixinduanju"), cols,
            firstItems(member("kiska"), twoLines), QStringLiteral("/shortfilms"),
            {{QStringLiteral("topactiv"), shortDramaChannelId()}}, m_kiskaFocus);
        add(QStringLiteral("tiyatir"), movie, QStringLiteral("zuixindianshiju"), cols,
            firstItems(member("tiyatir"), twoLines), category, {{qogtur, 55}}, m_tiyatirFocus);
        add(QStringLiteral("kartun"), movie, QStringLiteral("zuixinkarton"), cols,
            firstItems(member("kartun"), twoLines), category, {{qogtur, 56}}, m_kartunFocus);
    } else {
        const bool chinese = storedChinese();
        const QVariantList sections = member("list");
        // Section rows are keyed by position ("section0", "section1", …), so a section at the same
        // position keeps its delegate across updates.
        for (qsizetype i = 0; i < sections.size(); ++i) {
            const QVariantMap section = sections.at(i).toMap();
            add(QStringLiteral("section%1").arg(i), movie, Utils::toText(section.value(chinese ? kTitleZh : kTitle)),
                cols, firstItems(Utils::recordList(section.value(QStringLiteral("list"))), twoLines),
                QStringLiteral("/category"),
                {{QStringLiteral("tur"), Utils::toInt(section.value(kId))}, {QStringLiteral("qogtur"), m_channelId}},
                nullptr);
        }
    }
    // An unchanged row set leaves the model untouched and sends no signal.
    if (rows == m_rows)
        return;
    m_rows = rows;
    m_rowModel->apply(rows);
    emit rowsChanged();
}

void HomeState::openMore(int rowIndex) {
    // rowIndex refers to m_rows, which is kept in the same order as the row model.
    if (rowIndex < 0 || rowIndex >= m_rows.size())
        return;
    const QVariantMap row = m_rows.at(rowIndex).toMap();
    if (row.value(QStringLiteral("ismore")).toBool())
        openRoute(row.value(QStringLiteral("moreRoute")).toString(), row.value(QStringLiteral("moreArgs")).toMap());
}

void HomeState::itemFocused(const QVariantMap &item, const QString &rowKey) {
    BgImageManager::instance()->updateBgImage(item.value(kImg));
    if (rowKey == QLatin1String("toplam"))
        loadToplamPreview(item);
}

void HomeState::loadToplamPreview(const QVariantMap &item) {
    const qint64 id = Utils::toInt(item.value(kId));
    // Focusing the same entry again sends no new request.
    if (m_previewToplamId == id)
        return;
    m_previewToplamId = id;
    // Not redrawn for this: the old titles stay until the new ones come.
    m_toplamPreview.clear();
    Utils::Krequest(guard(), QStringLiteral("index/toplaminfo"),
                    Utils::FormBody{{kId, id}, {QStringLiteral("type"), QStringLiteral("toplam")}},
                    [this, id](const QVariant &reply) {
                        // A reply for an entry that is no longer the latest focused one is
                        // dropped. A failed or malformed reply leaves the preview empty, and the
                        // same entry is not asked for again until another one has been focused.
                        if (!Utils::isOk(reply) || m_previewToplamId != id)
                            return;
                        const QVariant data = Utils::replyData(reply);
                        if (data.typeId() != QMetaType::QVariantMap)
                            return;
                        const QVariant movies = data.toMap().value(QStringLiteral("movie"));
                        if (!isList(movies))
                            return;
                        m_toplamPreview = Utils::recordList(movies);
                        rebuildRows();
                    });
}

// ---- leaving ----------------------------------------------------------------------------

bool HomeState::handleBack() {
    // Back belongs to the screen in front, or to a dialog open over this one.
    if (!isOnTop())
        return false;
    // The dialog gets this state as "homeState", so its buttons can call confirmExit and read the
    // texts.
    if (Navigator *nav = navigator())
        nav->showDialog(exitDialogUrl(), false, {{QStringLiteral("homeState"), QVariant::fromValue<QObject *>(this)}});
    // Without a confirmation the home screen stays: Back never pops it.
    return true;
}

void HomeState::confirmExit() {
    // Listeners hear exitRequested before the quit is posted.
    emit exitRequested();
    // Quitting closes the window, and the host takes the view and its engine down with it: not
    // from inside the handler of the button that asked, which would go with them.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

QString HomeState::exitMessage() const {
    // The exit texts follow the stored "lang" preference, not the translator's language.
    return storedChinese() ? QStringLiteral("您真的确定要退出电影院吗？")
                           : QStringLiteral("راسلا كىنوخانىمىزدىن چكىنىشنى جەزىملەشتۈرەمسىز ؟");
}

QString HomeState::exitConfirmText() const { return storedChinese() ? QStringLiteral("是") : QStringLiteral("ھەئە"); }

QString HomeState::exitCancelText() const { return storedChinese() ? QStringLiteral("不") : QStringLiteral("ياق"); }

QString HomeState::exitFont() const { return Theme::titleFamilyFor(storedChinese() ? QStringLiteral("zh") : QStringLiteral("ug")); }

QAbstractItemModel *HomeState::rowModel() const { return m_rowModel; }

// The strip's handle is the first entry of the focus node list; with an empty list it is null, and
// carouselTick then always advances.
FocusHandle *HomeState::stripFocus() const { return Utils::focusNodeList().value(0, nullptr); }

