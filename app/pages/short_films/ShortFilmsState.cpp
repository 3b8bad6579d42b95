/*
 * Drives one channel's short-film screen: a card carousel that steps on a timer and a
 * category-filtered grid, both built from one tv/gethome record. loadData shows any copy stored
 * for the channel at once, then requests a fresh one. Each record goes through parseData, which
 * rebuilds the category labels, the cards and the grid. A locale change rebuilds all three from
 * m_homeData, because captions and labels pick Uyghur or Chinese fields.
 */
#include "pages/short_films/ShortFilmsState.h"

#include "Utils/BgImageManager.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/Routes.h"
#include "Utils/Translator.h"
#include "platform/FocusHandle.h"
#include "platform/Navigator.h"
#include "platform/PlatformInfo.h"
#include "platform/TimeService.h"

#include <QJsonDocument>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {

const QString kId = QStringLiteral("id");
const QString kList = QStringLiteral("list");
const QString kTawsiya = QStringLiteral("tawsiya");

// A reply whose JSON text is longer than this is shown but not stored.
constexpr qsizetype kMaxStoredReply = 2 * 1024 * 1024;

bool isList(const QVariant &value) { return value.typeId() == QMetaType::QVariantList; }

// Read at every call, so decorate and rebuildLabels follow the current language; any language but
// "ug" uses the _zh fields.
bool uyghurLocale() { return Translator::instance()->languageCode() == QLatin1String("ug"); }

}  // namespace

ShortFilmsState::ShortFilmsState(const QVariantMap &arguments, QObject *parent)
    : PageState(parent),
      m_channel(Utils::toInt(arguments.value(QStringLiteral("topactiv")))),
      m_grid(new RecordListModel({"picture", "caption", "episodes"}, this)),
      m_cards(new RecordListModel({"picture", "caption", "episodes"}, this)),
      m_timer(makeTimer()),
      m_carouselFocus(new FocusHandle(this)),
      m_firstButtonFocus(new FocusHandle(this)),
      m_firstCellFocus(new FocusHandle(this)) {
    // Until a record has arrived only the labels are rebuilt; the cards and the grid wait for
    // m_hasData.
    connect(Translator::instance(), &Translator::localeChanged, this, [this] {
        rebuildLabels();
        if (m_hasData) {
            m_cards->setRecords(decorate(cardList(m_homeData), true));
            updateContentList();
        }
    });
    connect(m_timer, &ServiceTimer::timeout, this, &ShortFilmsState::advance);
    loadData();
    // The timer runs from the start; advance ignores its ticks until there are data and at least
    // two cards.
    m_timer->start(kAdvanceMs);
}

ShortFilmsState::~ShortFilmsState() {
    m_timer->stop();
    for (FocusHandle *handle : {m_carouselFocus, m_firstButtonFocus, m_firstCellFocus})
        handle->dispose();
}

// Channel 3 is stored under "short_films_cache_3".
QString ShortFilmsState::cacheKey(qint64 channel) {
    // Per channel, so that one channel's titles never show on another.
    return QStringLiteral("short_films_cache_") + QString::number(channel);
}

// A non-empty tawsiya list gives the cards, cut to kMaxCards. Otherwise cards are taken in order
// across each section's list until kMaxCards is reached. Sections without a list are skipped, and
// a record with neither gives no cards.
QVariantList ShortFilmsState::cardList(const QVariantMap &homeData) {
    const QVariant tawsiya = homeData.value(kTawsiya);
    if (isList(tawsiya) && !tawsiya.toList().isEmpty())
        return tawsiya.toList().mid(0, kMaxCards);
    const QVariant sections = homeData.value(kList);
    if (!isList(sections))
        return {};
    QVariantList cards;
    for (const QVariant &section : sections.toList()) {
        const QVariant list = section.toMap().value(kList);
        if (!isList(list))
            continue;
        for (const QVariant &item : list.toList()) {
            if (cards.size() >= kMaxCards)
                return cards;
            cards.append(item);
        }
    }
    return cards;
}

// Category 0 is the "all" view: tawsiya first, then every section's list in order. Any other
// category gives the list of the first section whose id converts to it. It gives nothing when no
// section matches or the matching section has no list.
QVariantList ShortFilmsState::gridList(const QVariantMap &homeData, qint64 category) {
    const QVariant sections = homeData.value(kList);
    const QVariantList sectionList = isList(sections) ? sections.toList() : QVariantList();
    if (category != 0) {
        for (const QVariant &section : sectionList) {
            const QVariantMap map = section.toMap();
            if (Utils::toInt(map.value(kId)) == category)
                return isList(map.value(kList)) ? map.value(kList).toList() : QVariantList();
        }
        return {};
    }
    QVariantList items;
    if (isList(homeData.value(kTawsiya)))
        items = homeData.value(kTawsiya).toList();
    for (const QVariant &section : sectionList) {
        const QVariant list = section.toMap().value(kList);
        if (isList(list))
            items += list.toList();
    }
    return items;
}

// d is the signed offset from the current card. With areaWidth 1000 and cardWidth 200, the card
// two after current gets scale 0.8, opacity 0.7, width 160 and x = 500 - 80 + 240 = 660. It is
// also centred vertically in cardHeight. Scale stops at 0.5, opacity at 0.3, and only cards within
// four of current are visible.
QVariantMap ShortFilmsState::cardLayout(int index, int current, qreal areaWidth, qreal cardWidth, qreal cardHeight) {
    const int d = index - current;
    const int distance = std::abs(d);
    const qreal scale = d == 0 ? 1.0 : std::clamp(1.0 - 0.1 * distance, 0.5, 1.0);
    const qreal opacity = d == 0 ? 1.0 : std::clamp(1.0 - 0.15 * distance, 0.3, 1.0);
    const qreal width = cardWidth * scale;
    const qreal height = cardHeight * scale;
    // z values: the current card gets 20. At distance 2 the card after it gets 17 and the card
    // before it 16. From distance 10 on, cards get 0 or 1.
    return {
        {QStringLiteral("visible"), distance <= 4},
        {QStringLiteral("x"), areaWidth / 2 - width / 2 + d * 0.6 * cardWidth},
        {QStringLiteral("y"), (cardHeight - height) / 2},
        {QStringLiteral("width"), width},
        {QStringLiteral("height"), height},
        {QStringLiteral("scale"), scale},
        {QStringLiteral("opacity"), opacity},
        // Farthest first, the current card last; at equal distance the lower index first.
        {QStringLiteral("z"), (10 - std::min(distance, 10)) * 2 + (d > 0 ? 1 : 0)},
    };
}

QVariantList ShortFilmsState::colourPair(int index) {
    static const unsigned pairs[10][2] = {
        {0xFF1A0530, 0xFF6B2FA0}, {0xFF0D1B4C, 0xFF1E3A8A}, {0xFFB84C2A, 0xFFC06030}, {0xFF0B5E3A, 0xFF15803D},
        {0xFF5B2170, 0xFF9333EA}, {0xFF7C2D12, 0xFFDC2626}, {0xFF0E4D6E, 0xFF0891B2}, {0xFF4A1D6A, 0xFFDB2777},
        {0xFF1E3A2F, 0xFF059669}, {0xFF3B1A5C, 0xFF7C3AED},
    };
    // The double modulo also maps negative indices into 0 to 9. Index -3 gives (-3 + 10) % 10 = 7,
    // and index 23 gives 3.
    const auto &pair = pairs[((index % 10) + 10) % 10];
    return {QColor::fromRgba(pair[0]), QColor::fromRgba(pair[1])};
}

void ShortFilmsState::loadData() {
    setLoading(true);
    // The stored copy is parsed before the request goes out, so the screen fills without waiting;
    // loading stays on until the reply.
    if (const std::optional<QString> stored = Utils::local(cacheKey(m_channel))) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
        // A copy that does not decode to a record is skipped.
        if (error.error == QJsonParseError::NoError && doc.isObject())
            parseData(doc.toVariant().toMap());
    }
    // Copied so the callback can build the cache key without reading the state, which may already
    // be gone.
    const qint64 channel = m_channel;
    Utils::ApiCall *call = Utils::Krequest(QStringLiteral("tv/gethome"),
                                           Utils::FormBody{{QStringLiteral("page"), 1}, {QStringLiteral("topactiv"), channel}});
    // The stored copy is refreshed even when the screen closed meanwhile.
    QObject::connect(call, &Utils::ApiCall::finished, call, [self = QPointer<ShortFilmsState>(this), channel](const QVariant &reply) {
        const QVariant data = Utils::replyData(reply);
        // Only a record is kept and shown; anything else leaves what is there.
        if (data.typeId() == QMetaType::QVariantMap) {
            const QByteArray text = QJsonDocument::fromVariant(data).toJson(QJsonDocument::Compact);
            // An encoded record over kMaxStoredReply bytes is not stored, but it is still shown
            // below. The copy stored earlier is then left untouched.
            if (text.size() <= kMaxStoredReply)
                Utils::local(cacheKey(channel), QStringLiteral("get"), QString::fromUtf8(text));
        }
        // The screen is checked only after storing: a closed or destroyed state takes nothing
        // further from the reply.
        if (!self || !self->isOpen())
            return;
        if (data.typeId() == QMetaType::QVariantMap)
            self->parseData(data.toMap());
        // Loading ends for every reply to an open screen, so a failed request leaves the stored
        // copy on show.
        self->setLoading(false);
    });
}

void ShortFilmsState::parseData(const QVariantMap &data) {
    // The whole record is kept so the grid can be rebuilt when the category or the locale changes.
    m_homeData = data;
    // Categories are replaced only when the record has a section list. The leading entry with id 0
    // matches gridList's "all" view.
    if (isList(data.value(kList))) {
        QVariantList categories{QVariantMap{{kId, 0},
                                            {QStringLiteral("title"), QStringLiteral("بارلىقى")},
                                            {QStringLiteral("title_zh"), QStringLiteral("全部")}}};
        categories += Utils::recordList(data.value(kList));
        m_rawCategories = categories;
        rebuildLabels();
    }
    m_cards->setRecords(decorate(cardList(data), true));
    updateContentList();
    // m_hasData only ever turns on. Locale changes, category choices and advance wait for it.
    if (!m_hasData) {
        m_hasData = true;
    }
    emit homeDataChanged();
}

void ShortFilmsState::rebuildLabels() {
    const bool uyghur = uyghurLocale();
    QVariantList labels;
    for (const QVariant &entry : std::as_const(m_rawCategories)) {
        const QVariantMap map = entry.toMap();
        labels.append(QVariantMap{
            {kId, Utils::toInt(map.value(kId))},
            {QStringLiteral("label"), Utils::toText(map.value(uyghur ? QStringLiteral("title") : QStringLiteral("title_zh")))}});
    }
    // Equal labels emit nothing, so a record with the same categories leaves the category bar
    // undisturbed.
    if (labels == m_categories)
        return;
    m_categories = labels;
    emit categoriesChanged();
}

void ShortFilmsState::updateContentList() { m_grid->setRecords(decorate(gridList(m_homeData, m_selected), false)); }

QVariantList ShortFilmsState::decorate(const QVariantList &items, bool card) const {
    const bool uyghur = uyghurLocale();
    QVariantList records;
    records.reserve(items.size());
    for (const QVariant &item : items) {
        QVariantMap entry = item.toMap();
        QString caption;
        // Cards try Video_Name or Video_Name_zh first and fall back to the title fields when that
        // is empty; grid cells use the title fields alone.
        if (card)
            caption = Utils::toText(entry.value(uyghur ? QStringLiteral("Video_Name") : QStringLiteral("Video_Name_zh")));
        if (caption.isEmpty())
            caption = Utils::toText(entry.value(uyghur ? QStringLiteral("title") : QStringLiteral("title_zh")));
        // qisim_count wins over total. Unlike search, the episodes suffix here is the same in
        // every language.
        const bool hasCount = entry.contains(QStringLiteral("qisim_count")) || entry.contains(QStringLiteral("total"));
        const QVariant count = entry.contains(QStringLiteral("qisim_count")) ? entry.value(QStringLiteral("qisim_count"))
                                                                              : entry.value(QStringLiteral("total"));
        entry.insert(QStringLiteral("picture"), Utils::toText(entry.value(QStringLiteral("img"))));
        entry.insert(QStringLiteral("caption"), caption);
        entry.insert(QStringLiteral("episodes"), hasCount ? Utils::toText(count) + QStringLiteral(" قىسىم") : QString());
        records.append(entry);
    }
    return records;
}

// The choice is stored even before data arrive. The grid is rebuilt only once a record exists, and
// it is rebuilt again even when the same category is chosen.
void ShortFilmsState::chooseCategory(const QVariant &id) {
    const qint64 category = Utils::toInt(id);
    if (category != m_selected) {
        m_selected = category;
        emit selectedCategoryChanged();
    }
    if (m_hasData)
        updateContentList();
}

bool ShortFilmsState::carouselResting() const {
    return m_carouselFocus->hasFocus() || m_carouselPointed || status() == Covered;
}

void ShortFilmsState::setCarouselPointed(bool on) {
    if (m_carouselPointed == on)
        return;
    m_carouselPointed = on;
    emit carouselPointedChanged();
}

void ShortFilmsState::advance() {
    // Steps only on an open page with data, at least two cards and a carousel that is not resting;
    // after the last card it wraps to 0.
    if (!isOpen() || !m_hasData || m_cards->count() < 2 || carouselResting())
        return;
    setCurrent(m_current + 1 >= m_cards->count() ? 0 : m_current + 1);
}

void ShortFilmsState::previousCard() {
    // min pulls an index left past a shorter list back inside it: with current 7 and 5 cards, the
    // step goes to 4.
    if (m_current > 0)
        setCurrent(std::min(m_current, m_cards->count()) - 1);
}

void ShortFilmsState::nextCard() {
    // Stops at the last card; only advance wraps around.
    if (m_current < m_cards->count() - 1)
        setCurrent(m_current + 1);
}

void ShortFilmsState::openCurrentCard() {
    // A current card past a shorter list opens nothing until the next step wraps to 0.
    if (m_current < 0 || m_current >= m_cards->count())
        return;
    const QVariantMap card = m_cards->get(m_current);
    const QVariant url = card.value(QStringLiteral("url"));
    // A card's url is opened in place of its id when the url is present and non-empty as text.
    openTitle(url.isNull() || Utils::toText(url).isEmpty() ? card.value(kId) : url);
}

void ShortFilmsState::openGridItem(int index) {
    const QVariantMap item = m_grid->get(index);
    if (!item.isEmpty())
        openTitle(item.value(kId));
}

void ShortFilmsState::cellFocused(int index) {
    BgImageManager::instance()->updateBgImage(m_grid->get(index).value(QStringLiteral("img")));
}

void ShortFilmsState::openTitle(const QVariant &id) {
    // Desktop opens the windows short-player route and every other platform the short-player
    // route; both get the id as title arguments.
    const QString route = PlatformInfo::isDesktop() ? QStringLiteral("/windowsshortplayer") : QStringLiteral("/shortplayer");
    if (Navigator *nav = navigator())
        nav->push(route, TitleArgs::make(id));
}

void ShortFilmsState::setCurrent(int index) {
    if (index == m_current)
        return;
    m_current = index;
    emit currentCardChanged();
}

void ShortFilmsState::setLoading(bool on) {
    if (m_loading == on)
        return;
    m_loading = on;
    emit loadingChanged();
}
