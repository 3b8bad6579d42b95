// The collection list: every compilation (or every star) as a grid of picture tiles under the
// first collection shown large. The list comes from "index/toplam" / "index/qolpan"; the
// featured collection and each tile's film count come from "index/toplaminfo", the counts one
// request at a time in list order. Counts still left when the screen closes are not sent.
#pragma once

#include "components/RecordListModel.h"
#include "platform/PageState.h"

#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QolpanToplamState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /qolpantoplam route")
    // The route's "type" as given: "qolpan" lists stars, anything else compilations.
    Q_PROPERTY(QVariant kind READ kind CONSTANT)
    // Translation key of the bar's title: "qolpan" or "toplam".
    Q_PROPERTY(QString barTitle READ barTitle CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The collections; roles: collectionId (decimal text), image, nameUg, nameZh.
    Q_PROPERTY(RecordListModel *collectionModel READ collectionModel CONSTANT)
    // The featured (first) collection as "index/toplaminfo" gave it; empty until it came.
    Q_PROPERTY(QVariantMap featured READ featured NOTIFY featuredChanged)
    Q_PROPERTY(bool hasFeatured READ hasFeatured NOTIFY featuredChanged)
    // The featured header's texts in the current locale (Collections::header).
    Q_PROPERTY(QVariantMap header READ header NOTIFY headerChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY expandedChanged)
    // Film count by collection id (decimal text); a collection without one shows no badge.
    Q_PROPERTY(QVariantMap filmCounts READ filmCounts NOTIFY filmCountsChanged)
    // How many counts are known; a view's badges ask filmCount again when it changes, without
    // taking the whole map over for every answer.
    Q_PROPERTY(int countsKnown READ countsKnown NOTIFY filmCountsChanged)
public:
    explicit QolpanToplamState(const QVariantMap &arguments = {}, QObject *parent = nullptr);

    QVariant kind() const { return m_kind; }
    bool stars() const;
    QString listPath() const;
    QString barTitle() const;
    bool loading() const { return m_loading; }
    RecordListModel *collectionModel() const { return m_collections; }
    QVariantList collections() const { return m_collections->records(); }
    QVariantMap featured() const { return m_featured; }
    bool hasFeatured() const { return !m_featured.isEmpty(); }
    QVariantMap header() const;
    bool expanded() const { return m_expanded; }
    QVariantMap filmCounts() const { return m_filmCounts; }
    int countsKnown() const { return int(m_filmCounts.size()); }
    // The film count of a collection, or nothing (undefined in QML) while it is not known.
    Q_INVOKABLE QVariant filmCount(const QString &collectionId) const { return m_filmCounts.value(collectionId); }

    // `_loadDetailData`: the list, then the featured collection and the counts.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void toggleExpanded();
    // A grid tile: opens "/qolpantoplamitem" with its id and this screen's kind.
    Q_INVOKABLE void openCollection(int index);
    // The badge of a film count.
    Q_INVOKABLE static int starCount(qint64 films);
    Q_INVOKABLE static QString badgeText(qint64 films);

signals:
    void loadingChanged();
    void featuredChanged();
    void headerChanged();
    void expandedChanged();
    void filmCountsChanged();

private:
    void setLoading(bool on);
    void loadFeatured(const QVariantMap &collection);
    void loadCount(int generation, int index);

    QVariant m_kind;
    bool m_loading = true;
    bool m_expanded = false;
    int m_generation = 0;
    RecordListModel *m_collections;
    QVariantMap m_featured;
    QVariantMap m_filmCounts;
};
