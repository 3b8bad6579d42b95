/*
 * Loads one collection by its route id and type from Collections::kInfoPath and gives the page the
 * record, its titles and the bar title. The constructor calls reload at once. Each reload raises a
 * generation counter, so only the reply to the newest request is applied. A locale change only
 * re-emits headerChanged, because header() is rebuilt from the stored record on every read.
 */
#include "pages/qolpan_toplam_item/QolpanToplamItemState.h"

#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/Translator.h"
#include "components/Collections.h"

QolpanToplamItemState::QolpanToplamItemState(const QVariantMap &arguments, QObject *parent)
    : PageState(parent), m_id(arguments.value(QStringLiteral("id"))), m_kind(arguments.value(QStringLiteral("type"))) {
    connect(Translator::instance(), &Translator::localeChanged, this, &QolpanToplamItemState::headerChanged);
    reload();
}

QVariantMap QolpanToplamItemState::header() const { return Collections::header(m_collection); }

QVariantList QolpanToplamItemState::movieLine(int line) const {
    if (line < 0 || line >= movieLines())
        return {};
    return m_movies.mid(qsizetype(line) * kColumns, kColumns);
}

void QolpanToplamItemState::setLoading(bool on) {
    if (on == m_loading)
        return;
    m_loading = on;
    emit loadingChanged();
}

void QolpanToplamItemState::setBarTitle(const QString &title) {
    if (title == m_barTitle)
        return;
    m_barTitle = title;
    emit barTitleChanged();
}

void QolpanToplamItemState::reload() {
    // The callback compares against this number to drop replies from an earlier reload that arrive
    // late.
    const int generation = ++m_generation;
    setLoading(true);
    Utils::Krequest(guard(), Collections::kInfoPath, Collections::infoBody(m_id, m_kind),
                    [this, generation](const QVariant &reply) {
                        if (generation != m_generation)
                            return;
                        // A reply that is not ok only ends loading, so the bar and any collection
                        // already shown stay as they are.
                        if (Utils::isOk(reply)) {
                            const QVariant data = Utils::replyData(reply);
                            const QVariant title = data.toMap().value(QStringLiteral("title"));
                            // The reply counts only when its data is a map whose title is text; a
                            // missing or numeric title takes the failed branch.
                            if (data.typeId() == QMetaType::QVariantMap && title.typeId() == QMetaType::QString) {
                                m_collection = data.toMap();
                                m_movies = Utils::recordList(m_collection.value(QStringLiteral("movie")));
                                setBarTitle(title.toString());
                                emit collectionChanged();
                                emit headerChanged();
                            } else if (m_collection.isEmpty()) {
                                // A record without a text title (or no record) is a failed load;
                                // a collection already shown stays.
                                setBarTitle(kFailedTitle);
                            }
                        }
                        setLoading(false);
                    });
}

void QolpanToplamItemState::toggleExpanded() {
    m_expanded = !m_expanded;
    emit expandedChanged();
}
