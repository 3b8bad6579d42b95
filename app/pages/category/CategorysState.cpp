/*
 * Loads the category filter lists once, then pages through matching titles. getCategory builds the
 * rows, adding an "all" chip with id 0 to each, applies the route's ids and only then allows
 * loadPage. loadPage keeps one request in flight. A chip change or Refresh made meanwhile sets
 * m_reloadWhenIdle, and applyPage then drops the reply and asks for page 1 again. m_items keeps
 * the server's records so that a locale change can redo the labels and tile captions without a
 * request.
 */
#include "pages/category/CategorysState.h"

#include "Utils/BgImageManager.h"
#include "Utils/Lang.h"
#include "Utils/LoadingService.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/Routes.h"
#include "Utils/Translator.h"
#include "platform/Navigator.h"
#include "platform/PlatformInfo.h"

namespace {

const QString kId = QStringLiteral("id");
const QString kTitle = QStringLiteral("title");
const QString kTitleZh = QStringLiteral("title_zh");

// Any language other than "ug" uses the "title_zh" names.
bool uyghurLocale() { return Translator::instance()->languageCode() == QLatin1String("ug"); }

// Returns -1 for a type outside kRowTypes; callers decide what that means.
int rowIndexOf(const QString &type) {
    for (size_t i = 0; i < CategorysState::kRowTypes.size(); ++i) {
        if (type == QLatin1String(CategorysState::kRowTypes[i]))
            return int(i);
    }
    return -1;
}

}  // namespace

CategorysState::CategorysState(const QVariantMap &arguments, QObject *parent)
    : PageState(parent),
      m_arguments(arguments),
      m_results(new RecordListModel({"picture", "caption", "vip", "episodes"}, this)) {
    // Only the boolean true: a text reading "true" from a server link is the ordinary form.
    const QVariant kiska = arguments.value(QStringLiteral("isKiska"));
    // A kiska of text "true" gives false here, because its type is a string.
    m_shortDrama = kiska.typeId() == QMetaType::Bool && kiska.toBool();
    connect(Translator::instance(), &Translator::localeChanged, this, [this] {
        rebuildRowLabels();
        // The raw records are decorated again, so captions and episode suffixes follow the new
        // language.
        m_results->replaceRecords(decorate(m_items));
    });
    refresh();
}

// Booleans and every other type give no id, and so leave the default 0 in place.
std::optional<qint64> CategorysState::routeId(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        // JSON integers arrive as doubles; a fraction is no id.
        const double d = value.toDouble();
        // Example: 3.0 gives 3, while 3.5 fails the round trip and gives no id.
        if (d == double(qint64(d)))
            return qint64(d);
        return std::nullopt;
    }
    case QMetaType::QString: {
        bool ok = false;
        // Surrounding spaces are allowed: " 7 " gives 7, but "7a" gives no id.
        const qint64 id = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(id) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QVariantMap CategorysState::selection() const {
    QVariantMap map;
    for (size_t i = 0; i < kRowTypes.size(); ++i)
        map.insert(QLatin1String(kRowTypes[i]), m_selected[i]);
    return map;
}

qint64 CategorysState::selectedId(const QString &type) const {
    const int i = rowIndexOf(type);
    // An unknown type reads row 0.
    return m_selected[i < 0 ? 0 : i];
}

bool CategorysState::isSelected(const QString &type, const QVariant &id) const {
    return Utils::toInt(id) == selectedId(type);
}

// If the lists request failed, m_listsArrived stays false and Refresh asks for the lists again.
void CategorysState::refresh() {
    // The lists once per screen; once they are there, Refresh reloads the first page.
    if (m_listsArrived) {
        // The grid empties at once, even while a page is on its way.
        m_items.clear();
        m_results->setRecords({});
        m_loaded = 0;
        emit pageNumberChanged();
        setHasMore(true);
        if (m_loading) {
            // The reply on its way is a next page of the list just dropped.
            m_reloadWhenIdle = true;
            return;
        }
        loadPage(1, false);
        return;
    }
    getCategory();
}

void CategorysState::getCategory() {
    Utils::Krequest(guard(), QStringLiteral("tv/KinoCateList"), [this](const QVariant &reply) {
        if (!Utils::isOk(reply)) {
            // The loading animation stays and no titles are asked for.
            return;
        }
        const QVariantMap top = reply.toMap();
        QVariantList rows;
        // Id 0 matches the zero-initialised m_selected, so "all" is chosen in each row until the
        // route or a chip says otherwise.
        const QVariantMap all{{kId, 0}, {kTitle, QStringLiteral("بارلىق")}, {kTitleZh, QStringLiteral("全部")}};
        for (const char *type : kRowTypes) {
            const QVariant list = top.value(QLatin1String(type));
            // A row the reply lacks is left out, so filterRows may hold fewer than five rows,
            // still in kRowTypes order.
            if (list.isNull())
                continue;
            QVariantList items{all};
            items += Utils::recordList(list);
            rows.append(QVariantMap{{QStringLiteral("type"), QLatin1String(type)}, {QStringLiteral("items"), items}});
        }
        m_rawRows = rows;
        rebuildRowLabels();

        // The route's ids, once the rows are there; keys it does not know are skipped.
        for (auto it = m_arguments.cbegin(); it != m_arguments.cend(); ++it) {
            const int i = rowIndexOf(it.key());
            if (i < 0)
                continue;
            if (const std::optional<qint64> id = routeId(it.value()))
                m_selected[i] = *id;
        }
        emit selectionChanged();
        // Only now: a scroll while the rows were being drawn must not ask before the ids are in.
        m_listsArrived = true;
        loadPage(1, false);
    });
}

void CategorysState::rebuildRowLabels() {
    const bool uyghur = uyghurLocale();
    QVariantList rows;
    for (const QVariant &row : std::as_const(m_rawRows)) {
        QVariantMap map = row.toMap();
        QVariantList items = map.value(QStringLiteral("items")).toList();
        for (QVariant &item : items) {
            QVariantMap entry = item.toMap();
            entry.insert(QStringLiteral("label"), Utils::toText(entry.value(uyghur ? kTitle : kTitleZh)));
            item = entry;
        }
        map.insert(QStringLiteral("items"), items);
        rows.append(map);
    }
    m_rows = rows;
    emit filterRowsChanged();
}

QVariantList CategorysState::decorate(const QVariantList &items) const {
    const bool uyghur = uyghurLocale();
    const bool chinese = Translator::instance()->languageCode() == QLatin1String("zh");
    QVariantList records;
    records.reserve(items.size());
    for (const QVariant &item : items) {
        QVariantMap entry = item.toMap();
        const QVariant count = entry.contains(QStringLiteral("qisim_count")) ? entry.value(QStringLiteral("qisim_count"))
                                                                              : entry.value(QStringLiteral("total"));
        const bool hasCount = entry.contains(QStringLiteral("qisim_count")) || entry.contains(QStringLiteral("total"));
        entry.insert(QStringLiteral("picture"), Utils::toText(entry.value(QStringLiteral("img"))));
        entry.insert(QStringLiteral("caption"), Utils::toText(entry.value(uyghur ? kTitle : kTitleZh)));
        entry.insert(QStringLiteral("vip"), Utils::toInt(entry.value(QStringLiteral("pul"))) > 0);
        entry.insert(QStringLiteral("episodes"),
                     hasCount ? Utils::toText(count) + (chinese ? QStringLiteral(" 集全") : QStringLiteral(" قىسىم"))
                              : QString());
        records.append(entry);
    }
    return records;
}

void CategorysState::selectChip(const QString &type, const QVariantMap &item) {
    const int i = rowIndexOf(type);
    m_items.clear();
    m_results->setRecords({});
    m_loaded = 0;
    emit pageNumberChanged();
    setHasMore(true);
    // The id is written before the lists check, so a chip chosen early is used by the first page
    // request.
    m_selected[i < 0 ? 0 : i] = Utils::toInt(item.value(kId));
    emit selectionChanged();
    if (!m_listsArrived)
        return;
    if (m_loading) {
        // The reply on its way is for the earlier choice.
        m_reloadWhenIdle = true;
        return;
    }
    loadPage(1, false);
}

void CategorysState::loadPage(int page, bool more) {
    // A first-page call (more false) ignores hasMore, so a new choice can ask again after an empty
    // page.
    if (m_loading || (more && !m_hasMore))
        return;
    setLoading(true);
    Utils::FormBody body{{QStringLiteral("page"), page}};
    // kFields and kRowTypes share indexes, so each request field carries the id chosen in the
    // matching row.
    for (size_t i = 0; i < kFields.size(); ++i)
        body.append({QLatin1String(kFields[i]), m_selected[i]});
    Utils::Krequest(guard(), QStringLiteral("tv/KinoCate"), body,
                    [this, page, more](const QVariant &reply) { applyPage(page, more, reply); });
}

void CategorysState::applyPage(int page, bool more, const QVariant &reply) {
    if (m_reloadWhenIdle) {
        m_reloadWhenIdle = false;
        // Loading is cleared first, otherwise loadPage's own guard would refuse the reload.
        setLoading(false);
        loadPage(1, false);
        return;
    }
    const QVariant data = Utils::replyData(reply);
    // No list (a failure, or a "data" of another shape): what is shown stays, and the page
    // number too, so the next scroll to the end asks for this page again.
    if (data.typeId() == QMetaType::QVariantList) {
        const QVariantList list = Utils::recordList(data);
        // An empty page ends paging; only a first page also shows the no-content toast.
        if (list.isEmpty()) {
            setHasMore(false);
            if (!more)
                LoadingService::toast(Lang::tr(QStringLiteral("munasiwatlikmazmunyok")));
        }
        if (more) {
            // Only the new rows: the tiles drawn already stay.
            m_items += list;
            m_results->appendRecords(decorate(list));
        } else {
            m_items = list;
            m_results->setRecords(decorate(m_items));
        }
        // Example: page 3 arrives after m_loaded 2, so m_loaded becomes 3 and the next scroll asks
        // for 4.
        if (page != m_loaded) {
            m_loaded = page;
            emit pageNumberChanged();
        }
    }
    setLoading(false);
}

void CategorysState::scrolled(qreal position, qreal maxExtent) {
    // Example: with maxExtent 2000, any position from 1900 on asks for more.
    if (position >= maxExtent - kLoadAhead && !m_loading && m_hasMore)
        loadMore();
}

void CategorysState::loadMore() {
    // No titles before the lists came.
    if (m_loading || !m_hasMore || !m_listsArrived)
        return;
    // Before the first page arrived there is nothing to add to: that page is asked for again.
    loadPage(m_loaded + 1, m_loaded > 0);
}

void CategorysState::tileFocused(int index) {
    // The decorated record keeps every server field, so "img" is still there.
    BgImageManager::instance()->updateBgImage(m_results->get(index).value(QStringLiteral("img")));
}

void CategorysState::openTile(int index) {
    const QVariantMap item = m_results->get(index);
    if (item.isEmpty())
        return;
    // Short-drama tiles open the player that fits the platform; every other tile opens the detail
    // page, each with the title's "id".
    const QString route = !m_shortDrama                ? QStringLiteral("/detail")
                          : PlatformInfo::isDesktop() ? QStringLiteral("/windowsshortplayer")
                                                      : QStringLiteral("/shortplayer");
    if (Navigator *nav = navigator())
        nav->push(route, TitleArgs::make(item.value(kId)));
}

void CategorysState::setLoading(bool on) {
    if (m_loading == on)
        return;
    m_loading = on;
    emit loadingChanged();
}

void CategorysState::setHasMore(bool on) {
    if (m_hasMore == on)
        return;
    m_hasMore = on;
    emit hasMoreChanged();
}
