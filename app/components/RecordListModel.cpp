#include "components/RecordListModel.h"

#include <algorithm>

#include <QtQml>

RecordListModel::RecordListModel(const QByteArrayList &keys, QObject *parent)
    : QAbstractListModel(parent), m_keys(keys)
{
}

void RecordListModel::setRecords(const QVariantList &records)
{
    if (records == m_records)
        return;
    const int before = count();
    // A list that only grew at its end (the next page of a list) keeps the views' delegates,
    // and the focus in them.
    if (before > 0 && records.size() > m_records.size() && std::equal(m_records.cbegin(), m_records.cend(), records.cbegin())) {
        beginInsertRows({}, before, int(records.size()) - 1);
        m_records = records;
        endInsertRows();
        emit countChanged();
        return;
    }
    beginResetModel();
    m_records = records;
    endResetModel();
    if (count() != before)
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
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QVariant &record = m_records.at(index.row());
    if (role == RecordRole)
        return record;
    const int key = role - RecordRole - 1;
    if (key < 0 || key >= m_keys.size())
        return {};
    return record.toMap().value(QString::fromLatin1(m_keys.at(key)));
}

QHash<int, QByteArray> RecordListModel::roleNames() const
{
    QHash<int, QByteArray> names{{RecordRole, QByteArrayLiteral("record")}};
    for (int i = 0; i < m_keys.size(); ++i)
        names.insert(RecordRole + 1 + i, m_keys.at(i));
    return names;
}
