/*
 * Keeps the playing episode's qualities as model rows. setEpisode stores the episode and choose
 * records a quality by name, and each of them then calls rebuild, which replaces the model's
 * records and emits changed. The quality in use is kept only as a name, so it carries over to a
 * new episode that lists a quality of the same name; an empty name stands for the first row.
 */
#include "playback/rules/QualityList.h"

#include "Utils/Records.h"
#include "components/RecordListModel.h"
#include "playback/rules/PlaybackRules.h"

namespace {

QString text(const QVariantMap &record, const char *key) { return Utils::toText(record.value(QLatin1String(key))); }

QVariantList qualitiesOf(const QVariantMap &episode)
{
    return Utils::recordList(episode.value(QStringLiteral("UrlHDRlist")));
}

}  // namespace

QualityList::QualityList(QObject *parent)
    : QObject(parent), m_model(new RecordListModel({"name", "subtitle", "vip", "current"}, this))
{
}

const QVariantList &QualityList::rows() const { return m_model->records(); }

void QualityList::setEpisode(const QVariantMap &episode)
{
    m_episode = episode;
    rebuild();
}

QString QualityList::firstName(const QVariantMap &episode) { return playback::firstQualityName(episode); }

// The row is looked up in m_episode's current list, so a row past its end returns empty and leaves
// the name and the rows as they were.
QString QualityList::choose(int row)
{
    const QVariantList list = qualitiesOf(m_episode);
    if (row < 0 || row >= list.size())
        return {};
    const QVariantMap entry = list.at(row).toMap();
    const QString url = text(entry, "url");
    // A row without an address has nothing to switch to.
    if (url.trimmed().isEmpty())
        return {};
    m_currentName = text(entry, "name");
    rebuild();
    return url;
}

void QualityList::rebuild()
{
    const QVariantList list = qualitiesOf(m_episode);
    const bool paid = playback::isPaidEpisode(m_episode);
    QVariantList rows;
    rows.reserve(list.size());
    m_currentRow = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QVariantMap entry = list.at(i).toMap();
        const QString name = text(entry, "name");
        // Every row whose name equals m_currentName is marked current, but m_currentRow takes the
        // first: names a, b, a with "a" in use mark rows 0 and 2, and currentRow is 0. A name that
        // matches nothing marks no row and leaves -1.
        const bool current = name == m_currentName || (i == 0 && m_currentName.isEmpty());
        if (current && m_currentRow < 0)
            m_currentRow = int(i);
        rows.append(QVariantMap{
            {QStringLiteral("name"), name},
            {QStringLiteral("subtitle"), text(entry, "HDRtitle")},
            {QStringLiteral("vip"), paid && i > 0},
            {QStringLiteral("current"), current},
        });
    }
    m_model->setRecords(rows);
    emit changed();
}
