/*
 * Holds a QVariantList of records behind a flat list model, with role RecordRole for the whole
 * record and RecordRole + 1 + i for key i of the list given at construction. setRecords and
 * replaceRecords compare the incoming list with the held one and choose the narrowest model
 * signals (inserted rows, rows changed in place, removed rows, or a reset). countChanged is
 * emitted only when the length actually differs.
 */
#include "components/RecordListModel.h"

#include <QtQml>

#include <algorithm>

RecordListModel::RecordListModel(const QByteArrayList &keys, QObject *parent)
    : QAbstractListModel(parent), m_keys(keys)
{
}

void RecordListModel::setRecords(const QVariantList &records)
{
    const qsizetype oldCount = m_records.size();
    // Both lists empty: no signal at all.
    if (oldCount == 0 && records.isEmpty())
        return;
    // Extends only when each held record equals the record at the same position of the new list;
    // the size test before std::equal ensures the new list has at least that many. Old [a,b] with
    // new [a,b,c] appends c; new [a,x,c] is a reset.
    const bool extends = oldCount > 0 && records.size() >= oldCount
                         && std::equal(m_records.cbegin(), m_records.cend(), records.cbegin());
    if (!extends)
        return reset(records);
    // Equal length with equal records: nothing is signalled.
    if (records.size() > oldCount)
        appendRecords(records.mid(oldCount));
}

void RecordListModel::reset(const QVariantList &records)
{
    const qsizetype before = m_records.size();
    beginResetModel();
    m_records = records;
    endResetModel();
    // A reset to a list of the same length does not emit countChanged.
    if (m_records.size() != before)
        emit countChanged();
}

void RecordListModel::replaceRecords(const QVariantList &records)
{
    const qsizetype oldCount = m_records.size();
    const qsizetype newCount = records.size();
    // Emptied, or filled from nothing: no delegate to keep, and the view at its start.
    if ((newCount == 0) != (oldCount == 0))
        return reset(records);
    // The rows both lists share at their start and at their end stay as they are.
    qsizetype head = 0;
    // head counts the leading rows both lists share.
    while (head < oldCount && head < newCount && m_records.at(head) == records.at(head))
        ++head;
    // Identical lists: no signal.
    if (head == oldCount && head == newCount)
        return;
    qsizetype tail = 0;
    // The tail is bounded by what remains after head, so head and tail never claim the same row:
    // old [a,b,a], new [a] gives head 1 and tail 0.
    while (tail < oldCount - head && tail < newCount - head
           && m_records.at(oldCount - 1 - tail) == records.at(newCount - 1 - tail))
        ++tail;
    // Example: old [a,b,c,d], new [a,x,y,z,d] gives head 1, tail 1, oldMiddle 2, newMiddle 3,
    // replaced 2; rows 1..2 become x,y with one dataChanged, then row 3 is inserted holding z.
    const qsizetype oldMiddle = oldCount - head - tail;
    const qsizetype newMiddle = newCount - head - tail;
    const qsizetype replaced = std::min(oldMiddle, newMiddle);
    for (qsizetype i = head; i < head + replaced; ++i)
        m_records[i] = records.at(i);
    if (replaced > 0)
        emit dataChanged(index(int(head)), index(int(head + replaced - 1)));
    const int from = int(head + replaced);
    if (newMiddle > oldMiddle) {
        beginInsertRows({}, from, int(head + newMiddle - 1));
        // Placeholders are inserted inside the insert bracket so the list length matches what the
        // view is told, then filled from the new list.
        m_records.insert(from, newMiddle - oldMiddle, QVariant());
        for (qsizetype i = from; i < head + newMiddle; ++i)
            m_records[i] = records.at(i);
        endInsertRows();
    } else if (oldMiddle > newMiddle) {
        beginRemoveRows({}, from, int(head + oldMiddle - 1));
        // Removes the surplus old middle rows that follow the ones replaced in place.
        m_records.remove(from, oldMiddle - newMiddle);
        endRemoveRows();
    }
    if (newCount != oldCount)
        emit countChanged();
}

void RecordListModel::appendRecords(const QVariantList &records)
{
    if (records.isEmpty())
        return;
    // New rows start right after the current last row.
    const int first = count();
    beginInsertRows({}, first, first + int(records.size()) - 1);
    m_records += records;
    endInsertRows();
    emit countChanged();
}

QVariantMap RecordListModel::get(int row) const
{
    return row >= 0 && row < m_records.size() ? m_records.at(row).toMap() : QVariantMap();
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes outside the list and any child index.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QVariant &record = m_records.at(index.row());
    if (role == RecordRole)
        return record;
    // Maps a role back to its key the same way roleNames numbers them; other roles give an invalid
    // QVariant.
    const int key = role - RecordRole - 1;
    if (key < 0 || key >= m_keys.size())
        return {};
    // A key missing from the record also gives an invalid QVariant.
    return record.toMap().value(QString::fromLatin1(m_keys.at(key)));
}

QHash<int, QByteArray> RecordListModel::roleNames() const
{
    QHash<int, QByteArray> names{{RecordRole, QByteArrayLiteral("record")}};
    for (int i = 0; i < m_keys.size(); ++i)
        names.insert(RecordRole + 1 + i, m_keys.at(i));
    return names;
}
