// The qualities of the playing episode ("UrlHDRlist") as a quality chooser shows them: one row
// per quality (roles name, subtitle, vip, current), built once per change because an episode may
// list thousands and a chooser's view reads only the rows it shows; the quality in use by name;
// and the address a choice opens. Every quality but the first of a paid episode is marked vip.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class RecordListModel;

class QualityList : public QObject {
    Q_OBJECT
public:
    explicit QualityList(QObject *parent = nullptr);

    RecordListModel *model() const { return m_model; }
    const QVariantList &rows() const;
    // The quality in use; empty: the first.
    QString currentName() const { return m_currentName; }
    // The first row marked current; -1 when none is.
    int currentRow() const { return m_currentRow; }

    // The episode whose qualities are listed; the quality in use stays by name.
    void setEpisode(const QVariantMap &episode);
    // The quality in use becomes the episode's first (the rows follow at the next setEpisode).
    void useFirstOf(const QVariantMap &episode) { m_currentName = firstName(episode); }
    // Row's address, now the quality in use; empty (and nothing changed) for a row outside the
    // list or without an address.
    QString choose(int row);

signals:
    void changed();

private:
    static QString firstName(const QVariantMap &episode);
    void rebuild();

    QVariantMap m_episode;
    QString m_currentName;
    int m_currentRow = -1;
    RecordListModel *m_model;
};
