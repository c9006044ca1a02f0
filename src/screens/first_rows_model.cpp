#include "first_rows_model.h"

#include <algorithm>

FirstRowsModel::FirstRowsModel(QObject *parent) : QAbstractListModel(parent) {}

void FirstRowsModel::setSource(QAbstractItemModel *source)
{
    if (source == m_source)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    // Another source may have other roles: the views start again.
    beginResetModel();
    m_source = source;
    m_rows = sourceRows();
    endResetModel();
    if (source) {
        using M = QAbstractItemModel;
        auto rebuildNow = [this] { rebuild(); };
        m_connections = {
            connect(source, &M::modelReset, this, rebuildNow),
            connect(source, &M::rowsInserted, this, rebuildNow),
            connect(source, &M::rowsRemoved, this, rebuildNow),
            connect(source, &M::rowsMoved, this, rebuildNow),
            connect(source, &M::layoutChanged, this, rebuildNow),
            connect(source, &M::dataChanged, this, &FirstRowsModel::sourceDataChanged),
            connect(source, &QObject::destroyed, this,
                    [this] {
                        m_source = nullptr;
                        m_connections.clear();
                        rebuild();
                    }),
        };
    }
    emit countChanged();
    emit sourceChanged();
}

void FirstRowsModel::setLimit(int limit)
{
    limit = std::max(0, limit);
    if (limit == m_limit)
        return;
    m_limit = limit;
    rebuild();
    emit limitChanged();
}

int FirstRowsModel::sourceRows() const
{
    return m_source ? std::min(m_source->rowCount(), m_limit) : 0;
}

int FirstRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant FirstRowsModel::data(const QModelIndex &index, int role) const
{
    if (!m_source ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    return m_source->data(m_source->index(index.row(), 0), role);
}

QHash<int, QByteArray> FirstRowsModel::roleNames() const
{
    return m_source ? m_source->roleNames() : QHash<int, QByteArray>();
}

void FirstRowsModel::rebuild()
{
    // The rows stay and only change their content (then their views keep their delegates, and
    // typing a search rebinds a few texts instead of building every row again); only the rows
    // past the old or the new end come and go.
    const int before = m_rows;
    const int after = sourceRows();
    const int kept = std::min(before, after);
    if (after < before) {
        beginRemoveRows(QModelIndex(), after, before - 1);
        m_rows = after;
        endRemoveRows();
    } else if (after > before) {
        beginInsertRows(QModelIndex(), before, after - 1);
        m_rows = after;
        endInsertRows();
    }
    if (kept > 0)
        emit dataChanged(index(0), index(kept - 1));
    if (m_rows != before)
        emit countChanged();
}

void FirstRowsModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                       const QList<int> &roles)
{
    // Changed rows in place (a mark flipped): only the shown ones matter, and they keep their
    // delegates.
    if (topLeft.row() >= m_rows)
        return;
    emit dataChanged(index(topLeft.row()), index(std::min(bottomRight.row(), m_rows - 1)), roles);
}
