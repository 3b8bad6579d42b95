/*
 * Lists the collections of the kind given by the "type" argument: the kind Collections::kStars
 * reads "index/qolpan", any other reads "index/toplam". Each reload fills the list model, fetches
 * the first collection's info as the featured header, then asks for every collection's info in
 * turn, one reply before the next request, to record its film count under its id. m_generation,
 * shared by reload and the count loop, makes replies to an earlier load do nothing. The header is
 * rebuilt from the featured record and re-announced when the locale changes.
 */
#include "pages/qolpan_toplam/QolpanToplamState.h"

#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/Translator.h"
#include "components/Collections.h"
#include "platform/Navigator.h"

namespace {
const QString kId = QStringLiteral("id");
}

QolpanToplamState::QolpanToplamState(const QVariantMap &arguments, QObject *parent)
    : PageState(parent),
      m_kind(arguments.value(QStringLiteral("type"))),
      m_collections(new RecordListModel({"collectionId", "image", "nameUg", "nameZh"}, this)) {
    // The header holds no state of its own; the signal makes the view read it again in the new
    // language.
    connect(Translator::instance(), &Translator::localeChanged, this, &QolpanToplamState::headerChanged);
    reload();
}

bool QolpanToplamState::stars() const { return Utils::toText(m_kind) == Collections::kStars; }

QString QolpanToplamState::listPath() const {
    return stars() ? QStringLiteral("index/qolpan") : QStringLiteral("index/toplam");
}

QString QolpanToplamState::barTitle() const { return stars() ? QStringLiteral("qolpan") : QStringLiteral("toplam"); }

QVariantMap QolpanToplamState::header() const { return Collections::header(m_featured); }

void QolpanToplamState::setLoading(bool on) {
    // Emits only on a real change, so a repeated value causes no extra signal.
    if (on == m_loading)
        return;
    m_loading = on;
    emit loadingChanged();
}

void QolpanToplamState::reload() {
    // A second load ends the count loop of the first one.
    const int generation = ++m_generation;
    setLoading(true);
    Utils::Krequest(guard(), listPath(), [this, generation](const QVariant &reply) {
        if (generation != m_generation)
            return;
        if (Utils::isOk(reply)) {
            // The collections sit under "data" inside the reply's data.
            const QVariant data = Utils::replyData(reply).toMap().value(QStringLiteral("data"));
            // Anything but a list is a failure: what the screen shows stays.
            if (data.typeId() == QMetaType::QVariantList) {
                QVariantList rows;
                for (const QVariant &entry : Utils::recordList(data)) {
                    QVariantMap row = entry.toMap();
                    row.insert(QStringLiteral("collectionId"), Utils::toText(row.value(kId)));
                    row.insert(QStringLiteral("image"), Utils::toText(row.value(QStringLiteral("image"))));
                    row.insert(QStringLiteral("nameUg"), Utils::toText(row.value(QStringLiteral("title"))));
                    row.insert(QStringLiteral("nameZh"), Utils::toText(row.value(QStringLiteral("title_zh"))));
                    rows << row;
                }
                m_collections->setRecords(rows);
                // An empty list loads neither a featured record nor any counts, and the previous
                // featured record stays.
                if (!rows.isEmpty()) {
                    loadFeatured(rows.first().toMap());
                    loadCount(generation, 0);
                }
            }
        }
        // Only the current load clears loading; a stale reply returns before reaching this.
        setLoading(false);
    });
}

void QolpanToplamState::loadFeatured(const QVariantMap &collection) {
    Utils::Krequest(guard(), Collections::kInfoPath, Collections::infoBody(collection.value(kId), m_kind),
                    [this](const QVariant &reply) {
                        const QVariant data = Utils::replyData(reply);
                        if (!Utils::isOk(reply) || data.typeId() != QMetaType::QVariantMap)
                            return;
                        m_featured = data.toMap();
                        emit featuredChanged();
                        emit headerChanged();
                    });
}

void QolpanToplamState::loadCount(int generation, int index) {
    const QVariantList list = m_collections->records();
    // The loop ends past the last collection: with 3 collections, index 3 sends nothing.
    if (generation != m_generation || index >= list.size())
        return;
    const QVariantMap collection = list.at(index).toMap();
    // Strictly one after another: the next is asked for once this one answered. The guard ends
    // the loop when the screen closes, before anything more is sent.
    Utils::Krequest(guard(), Collections::kInfoPath, Collections::infoBody(collection.value(kId), m_kind),
                    [this, generation, index, key = Utils::toText(collection.value(kId))](const QVariant &reply) {
                        if (generation != m_generation)
                            return;
                        const QVariantMap data = Utils::replyData(reply).toMap();
                        const QVariant movies = data.value(QStringLiteral("movie"));
                        // A failed or malformed reply records no count but the loop still goes on
                        // to the next collection.
                        if (Utils::isOk(reply) && movies.typeId() == QMetaType::QVariantList) {
                            // In place: copying a map of thousands for every answer would
                            // make the whole loop quadratic.
                            m_filmCounts.insert(key, movies.toList().size());
                            emit filmCountsChanged();
                        }
                        loadCount(generation, index + 1);
                    });
}

void QolpanToplamState::toggleExpanded() {
    // Only flips the flag and announces it; nothing is reloaded.
    m_expanded = !m_expanded;
    emit expandedChanged();
}

void QolpanToplamState::openCollection(int index) {
    const QVariantMap collection = m_collections->get(index);
    if (collection.isEmpty())
        return;
    if (Navigator *nav = navigator())
        nav->push(QStringLiteral("/qolpantoplamitem"), {{kId, collection.value(kId)}, {QStringLiteral("type"), m_kind}});
}

int QolpanToplamState::starCount(qint64 films) { return Collections::starCount(films); }

QString QolpanToplamState::badgeText(qint64 films) { return Collections::badgeText(films); }
