// A list of server records for a view to repeat: one row per record, one role per key of the
// record (named when the model is made), plus "record", the whole map. A new list is told to
// the view as the rows that changed: a list that grows at its end (the next page) is inserted
// rows, one that shrinks loses only its missing rows, and rows at the same place with a new
// record change in place; only an emptied list is a reset. So a view keeps its delegates (and the focus in them) and makes new
// ones only for new rows; a reset would make it destroy and re-create every delegate. Views
// make delegates only for the rows they show, so the length of the list costs nothing but the
// list itself.
#pragma once

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class RecordListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by a screen's state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    // The role that holds the whole record.
    static constexpr int RecordRole = Qt::UserRole;

    explicit RecordListModel(const QByteArrayList &keys, QObject *parent = nullptr);

    int count() const { return int(m_records.size()); }
    const QVariantList &records() const { return m_records; }
    // Replaces the list, telling the view only the rows that differ (none when it is equal).
    void setRecords(const QVariantList &records);
    // Adds rows at the end: a next page.
    void appendRecords(const QVariantList &records);

    // Record i, or an empty map outside the list.
    Q_INVOKABLE QVariantMap get(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QByteArrayList m_keys;
    QVariantList m_records;
};
