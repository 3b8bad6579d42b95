// The collection page: one compilation or star from "index/toplaminfo" with its header and all
// its titles as a content row in box form. The bar shows the collection's "title" as the server
// sent it, in both languages.
#pragma once

#include "platform/PageState.h"

#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QolpanToplamItemState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /qolpantoplamitem route")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The bar's text: the collection's "title", "تەپسىلات يۈكلەنمىدى" after a failed load, empty
    // before the first reply.
    Q_PROPERTY(QString barTitle READ barTitle NOTIFY barTitleChanged)
    Q_PROPERTY(bool hasCollection READ hasCollection NOTIFY collectionChanged)
    Q_PROPERTY(QVariantMap collection READ collection NOTIFY collectionChanged)
    // The header's texts in the current locale (Collections::header).
    Q_PROPERTY(QVariantMap header READ header NOTIFY headerChanged)
    // The titles of the collection ("movie"; none when it has no list).
    Q_PROPERTY(QVariantList movies READ movies NOTIFY collectionChanged)
    // The titles in lines of kColumns, for a view that makes only the lines in view.
    Q_PROPERTY(int movieLines READ movieLines NOTIFY collectionChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY expandedChanged)
public:
    static inline const QString kFailedTitle = QStringLiteral("تەپسىلات يۈكلەنمىدى");
    static constexpr int kColumns = 5;

    explicit QolpanToplamItemState(const QVariantMap &arguments = {}, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    QString barTitle() const { return m_barTitle; }
    bool hasCollection() const { return !m_collection.isEmpty(); }
    QVariantMap collection() const { return m_collection; }
    QVariantMap header() const;
    QVariantList movies() const { return m_movies; }
    int movieLines() const { return int((m_movies.size() + kColumns - 1) / kColumns); }
    // The titles of line `line` (empty outside the list).
    Q_INVOKABLE QVariantList movieLine(int line) const;
    bool expanded() const { return m_expanded; }

    // `_loadDetailData`.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void toggleExpanded();

signals:
    void loadingChanged();
    void barTitleChanged();
    void collectionChanged();
    void headerChanged();
    void expandedChanged();

private:
    void setLoading(bool on);
    void setBarTitle(const QString &title);

    QVariant m_id;
    QVariant m_kind;
    bool m_loading = true;
    bool m_expanded = false;
    int m_generation = 0;
    QString m_barTitle;
    QVariantMap m_collection;
    QVariantList m_movies;
};
