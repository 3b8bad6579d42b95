// A list of server records for a view to repeat: one row per record, one role per key of the
// record (named when the model is made), plus "record", the whole map. A view keeps its
// delegates (and the focus in them) across any change but a reset, and makes delegates only for
// the rows it shows, so the length of the list costs nothing but the list itself; a reset makes
// it destroy and re-create every delegate and start again at the top.
//  - setRecords: an equal list changes nothing, a list that only grows at its end (a next
//    page) is inserted rows, any other list is a reset (another list: the view starts over).
//  - A list filled from nothing or emptied is a reset whichever is called: there is no
//    delegate to keep, and the view starts at the top.
//  - replaceRecords: the same list told anew (a new search, another language): only the rows
//    that differ change, in place, and rows are inserted or removed where the lengths differ.
//  - appendRecords: a next page.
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
    void setRecords(const QVariantList &records);
    void replaceRecords(const QVariantList &records);
    void appendRecords(const QVariantList &records);

    // Record i, or an empty map outside the list.
    Q_INVOKABLE QVariantMap get(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    void reset(const QVariantList &records);

    QByteArrayList m_keys;
    QVariantList m_records;
};
