/*
 * Holds the state of the programmes screen: one request for channel 70's home data fills the
 * carousel cards from "tawsiya" and the categories from "list", from which the chips and the grid
 * are built. selectedIndex 0 is the all-titles chip, and index i is category i-1. The carousel
 * index changes through the keys, the 4 s timer or the view, always via moveSwiper, which sets the
 * move duration before the single change signal. The chips' focus handles are made anew with each
 * category list and released on rebuild and in the destructor.
 */
#include "pages/programs/ProgramsState.h"

#include "Utils/BgImageManager.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/Routes.h"
#include "components/TopBarActions.h"
#include "platform/FocusHandle.h"
#include "platform/FocusSystem.h"
#include "platform/Navigator.h"
#include "platform/TimeService.h"

namespace {

// Field names shared by the title cards, the chips and the heading.
const QString kTitle = QStringLiteral("title");
const QString kTitleZh = QStringLiteral("title_zh");

// A title card for a view: the record with its picture and names as text.
QVariantMap card(const QVariant &entry) {
    // The whole record is kept, so "id" and "img" stay available to openCard, openContent and
    // focusContent.
    QVariantMap row = entry.toMap();
    row.insert(QStringLiteral("picture"), Utils::toText(row.value(QStringLiteral("img"))));
    row.insert(QStringLiteral("nameUg"), Utils::toText(row.value(kTitle)));
    row.insert(QStringLiteral("nameZh"), Utils::toText(row.value(kTitleZh)));
    return row;
}

QVariantList cards(const QVariantList &entries) {
    QVariantList rows;
    rows.reserve(entries.size());
    for (const QVariant &entry : entries)
        rows << card(entry);
    return rows;
}

bool isList(const QVariant &value) { return value.typeId() == QMetaType::QVariantList; }

}  // namespace

// The route's arguments are not used.
ProgramsState::ProgramsState(const QVariantMap &, QObject *parent)
    : PageState(parent),
      m_cards(new RecordListModel({"picture", "nameUg", "nameZh"}, this)),
      m_chips(new RecordListModel({"nameUg", "nameZh", "pictogram", "handle"}, this)),
      m_content(new RecordListModel({"picture", "nameUg", "nameZh"}, this)),
      m_swiperFocusNode(new FocusHandle(this)),
      m_advance(makeTimer()) {
    loadData();
    // A fixed rhythm from the start to the close; focus and keys neither pause nor restart it.
    connect(m_advance, &ServiceTimer::timeout, this, &ProgramsState::advance);
    m_advance->start(kAdvancePeriodMs);
    // The timer keeps firing after the close; advance returns at once because auto-play is off.
    connect(this, &PageState::closed, this, [this] { m_autoPlay = false; });
}

ProgramsState::~ProgramsState() {
    m_autoPlay = false;
    m_swiperFocusNode->dispose();
    releaseCategoryNodes();
}

// Any stored language other than "zh" gets the Uyghur label.
QString ProgramsState::watchLabel() const {
    return Utils::local(QStringLiteral("lang")) == QStringLiteral("zh") ? QStringLiteral("立即观看")
                                                                        : QStringLiteral("كۆرۈش");
}

void ProgramsState::loadData() {
    m_loading = true;
    Utils::Krequest(guard(), QStringLiteral("tv/gethome"),
                    Utils::FormBody{{QStringLiteral("page"), 1}, {QStringLiteral("topactiv"), kChannel}},
                    [this](const QVariant &reply) {
                        // The code is not looked at: a reply with a record under "data" is used.
                        const QVariant data = Utils::replyData(reply);
                        // Data that is not a map only ends loading; nothing shown changes.
                        if (data.typeId() == QMetaType::QVariantMap) {
                            const QVariantMap home = data.toMap();
                            // A field of the wrong shape ends the handling there, as a failure.
                            const QVariant tawsiya = home.value(QStringLiteral("tawsiya"));
                            const QVariant list = home.value(QStringLiteral("list"));
                            // A missing "tawsiya" leaves the cards as they are and the categories
                            // may still load; a present "tawsiya" that is not a list blocks both.
                            const bool cardsOk = !home.contains(QStringLiteral("tawsiya")) || isList(tawsiya);
                            if (cardsOk && home.contains(QStringLiteral("tawsiya")))
                                m_cards->setRecords(cards(Utils::recordList(tawsiya)));
                            if (cardsOk && isList(list)) {
                                m_categories = Utils::recordList(list);
                                rebuildChips();
                                updateContent();
                            }
                        }
                        // Reached on every path, so loading always ends once the reply arrives.
                        m_loading = false;
                        emit loadingChanged();
                    });
}

void ProgramsState::releaseCategoryNodes() {
    for (FocusHandle *handle : std::as_const(m_categoryFocusNodes)) {
        handle->dispose();
        // Disposed first, then deleted later, since QML may still hold the handle during the
        // current event.
        handle->deleteLater();
    }
    m_categoryFocusNodes.clear();
}

void ProgramsState::rebuildChips() {
    // One handle per chip, the all-titles chip included, made anew with every category list.
    releaseCategoryNodes();
    QVariantList chips;
    // One more handle than categories: for 3 categories, 4 chips, index 0 being all titles and
    // chip 3 showing category 2.
    for (qsizetype i = 0; i <= m_categories.size(); ++i) {
        auto *handle = new FocusHandle(this);
        m_categoryFocusNodes << handle;
        // The pictogram cycles through 12: chip 12 gets 0 again.
        const QVariantMap category = i == 0 ? QVariantMap() : m_categories.at(i - 1).toMap();
        chips << QVariantMap{
            {QStringLiteral("nameUg"), i == 0 ? QStringLiteral("بارلىق") : Utils::toText(category.value(kTitle))},
            {QStringLiteral("nameZh"), i == 0 ? QStringLiteral("全部") : Utils::toText(category.value(kTitleZh))},
            {QStringLiteral("pictogram"), int(i % kPictograms)},
            {QStringLiteral("handle"), QVariant::fromValue<QObject *>(handle)},
        };
    }
    // Without categories the bar shows nothing, not even the all-titles chip.
    m_chips->setRecords(m_categories.isEmpty() ? QVariantList() : chips);
}

void ProgramsState::updateContent() {
    const int i = m_selectedIndex;
    QVariantList list;
    // All titles: the carousel cards followed by each category's "list" in order.
    if (i == 0) {
        list = m_cards->records();
        for (const QVariant &category : std::as_const(m_categories))
            list += cards(Utils::recordList(category.toMap().value(QStringLiteral("list"))));
    } else if (i - 1 < m_categories.size()) {
        list = cards(Utils::recordList(m_categories.at(i - 1).toMap().value(QStringLiteral("list"))));
    } else {
        return;
    }
    m_content->setRecords(list);
}

QString ProgramsState::sectionTitle(const QString &languageCode) const {
    const bool uyghur = languageCode == QLatin1String("ug");
    if (m_selectedIndex == 0)
        return uyghur ? QStringLiteral("بارلىق") : QStringLiteral("全部");
    // An index past the categories gives an empty heading.
    if (m_selectedIndex - 1 < m_categories.size())
        return Utils::toText(m_categories.at(m_selectedIndex - 1).toMap().value(uyghur ? kTitle : kTitleZh));
    return {};
}

void ProgramsState::selectCategory(int index) {
    // There is no upper bound; a larger index is stored and the grid stays unchanged.
    if (index == m_selectedIndex || index < 0)
        return;
    m_selectedIndex = index;
    emit selectedIndexChanged();
    updateContent();
}

void ProgramsState::chipFocused(int index) { selectCategory(index); }

void ProgramsState::moveSwiper(int index, int durationMs) {
    // The duration is set first because swiperMoveMs shares the index's change signal.
    m_swiperMoveMs = durationMs;
    m_currentSwiperIndex = index;
    emit currentSwiperIndexChanged();
}

void ProgramsState::swiperNext() {
    const int count = m_cards->count();
    if (count == 0)
        return;
    // Wraps from the last card to the first.
    moveSwiper(m_currentSwiperIndex + 1 < count ? m_currentSwiperIndex + 1 : 0, kKeyMoveMs);
}

void ProgramsState::swiperPrev() {
    const int count = m_cards->count();
    if (count == 0)
        return;
    // Wraps to the last card from 0, and also from an index past the end: index 5 with 3 cards
    // gives 2.
    moveSwiper(m_currentSwiperIndex - 1 >= 0 && m_currentSwiperIndex - 1 < count ? m_currentSwiperIndex - 1 : count - 1,
               kKeyMoveMs);
}

void ProgramsState::advance() {
    if (!m_autoPlay || !isOpen())
        return;
    const int count = m_cards->count();
    if (count == 0)
        return;
    // The timer's move, 500 ms instead of the keys' 400 ms.
    moveSwiper(m_currentSwiperIndex + 1 < count ? m_currentSwiperIndex + 1 : 0, kAdvanceMs);
}

void ProgramsState::setCurrentSwiperIndex(int index) {
    // Duration 0 because the view is already on that card.
    if (index == m_currentSwiperIndex || index < 0 || index >= m_cards->count())
        return;
    moveSwiper(index, 0);
}

bool ProgramsState::carouselKey(int qtKey) {
    const RemoteKey key = FocusSystem::remoteKey(qtKey);
    switch (key) {
    case RemoteKey::Left:
        swiperPrev();
        return true;
    case RemoteKey::Right:
        swiperNext();
        return true;
    case RemoteKey::Down:
        // Down is consumed even when there is no chip to focus.
        if (!m_categoryFocusNodes.isEmpty() && m_chips->count() > 0) {
            // selectCategory does not bound the index, so a value past the handles falls back to
            // the first chip.
            const bool inside = m_selectedIndex >= 0 && m_selectedIndex < m_categoryFocusNodes.size();
            m_categoryFocusNodes.at(inside ? m_selectedIndex : 0)->requestFocus();
        }
        return true;
    default:
        // Any activation key opens the card the carousel is on.
        if (FocusSystem::isActivation(key)) {
            openCard(m_currentSwiperIndex);
            return true;
        }
        return false;
    }
}

void ProgramsState::openCard(int index) {
    const QVariantMap entry = m_cards->get(index);
    // An empty record ends the call, so no route is pushed.
    if (entry.isEmpty())
        return;
    if (Navigator *nav = navigator())
        nav->push(QStringLiteral("/detail"), TitleArgs::make(entry.value(QStringLiteral("id"))));
}

void ProgramsState::openContent(int index) {
    const QVariantMap entry = m_content->get(index);
    if (entry.isEmpty())
        return;
    if (Navigator *nav = navigator())
        nav->push(QStringLiteral("/detail"), TitleArgs::make(entry.value(QStringLiteral("id"))));
}

void ProgramsState::focusContent(int index) {
    const QVariantMap entry = m_content->get(index);
    // Only the focused title's picture changes the background; nothing is opened.
    if (!entry.isEmpty())
        BgImageManager::instance()->updateBgImage(entry.value(QStringLiteral("img")));
}

void ProgramsState::barButton(const QString &name) {
    if (Navigator *nav = navigator())
        TopBar::run(name, *nav);
}
