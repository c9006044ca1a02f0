#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "record_fields.h"
#include "xtream_records.h"

// A list the views show, kept as one object for the life of the shell. It only tells the views
// what really changed: nothing for the same list, changed rows when the rows are the same
// records in the same places, a reset otherwise, so a status update never resets a grid.
class RecordListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Every row as get() gives it, for views that take a list value (a select's options);
    // it tells its change whenever the rows do.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
public:
    explicit RecordListModel(QObject *parent = nullptr);

    int count() const { return rowCount(); }
    // One row as a map from role name to value, for views that need an item outside a
    // delegate.
    Q_INVOKABLE QVariantMap get(int row) const;
    QVariantList rows() const;

signals:
    void countChanged();
    void rowsChanged();
};

// A role the views get computed from a record's fields rather than held in it.
template <typename Record> struct ComputedRole {
    const char *role;
    QVariant (*value)(const Record &record);
    // Also the list's Qt::DisplayRole.
    bool display = false;
};

// The computed roles of a record, after its fields' roles; none for most records.
template <typename Record> struct ComputedRoles {
    static constexpr std::tuple<> roles{};
};
template <> struct ComputedRoles<XtreamProfile> {
    static constexpr std::tuple roles{
        ComputedRole<XtreamProfile>{
            "displayName", [](const XtreamProfile &p) { return QVariant(p.displayName()); }, true},
    };
};
template <> struct ComputedRoles<SeriesEpisode> {
    // With the tile's code and subtitle, so the view draws them as given.
    static QVariant code(const SeriesEpisode &episode);
    static QVariant subtitle(const SeriesEpisode &episode);
    static constexpr std::tuple roles{
        ComputedRole<SeriesEpisode>{"code", code},
        ComputedRole<SeriesEpisode>{"subtitle", subtitle},
    };
};

// The roles of a record's list: the fields of its table (recordfields) that have a role name,
// then its computed roles, numbered from Qt::UserRole + 1 in that order.
template <typename Record> struct RecordRoles {
    static QHash<int, QByteArray> names()
    {
        static const QHash<int, QByteArray> names = [] {
            QHash<int, QByteArray> table;
            int role = Qt::UserRole + 1;
            forEach([&](const auto &entry) { table.insert(role++, QByteArray(entry.role)); });
            return table;
        }();
        return names;
    }

    static QVariant value(const Record &record, int role)
    {
        QVariant result;
        int at = Qt::UserRole + 1;
        forEach([&](const auto &entry) {
            if (at++ == role || (role == Qt::DisplayRole && entry.display))
                result = valueOf(record, entry);
        });
        return result;
    }

    static auto identity(const Record &record) { return record.id; }

private:
    template <typename Visit> static void forEach(Visit &&visit)
    {
        recordfields::forEach<Record>([&](const auto &field) {
            if (field.role)
                visit(field);
        });
        std::apply([&](const auto &...computed) { (visit(computed), ...); },
                   ComputedRoles<Record>::roles);
    }
    template <typename T>
    static QVariant valueOf(const Record &record, const recordfields::Field<Record, T> &field)
    {
        return recordfields::value(record, field);
    }
    static QVariant valueOf(const Record &record, const ComputedRole<Record> &computed)
    {
        return computed.value(record);
    }
};

// One record as a map from role name to value, for views that show a record outside a list.
template <typename Record> QVariantMap recordMap(const Record &record)
{
    QVariantMap map;
    const QHash<int, QByteArray> names = RecordRoles<Record>::names();
    for (auto role = names.cbegin(); role != names.cend(); ++role)
        map.insert(QString::fromLatin1(role.value()),
                   RecordRoles<Record>::value(record, role.key()));
    return map;
}

template <typename Record> class RecordModel : public RecordListModel {
public:
    using RecordListModel::RecordListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_items.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return QVariant();
        return RecordRoles<Record>::value(m_items.at(index.row()), role);
    }

    QHash<int, QByteArray> roleNames() const override { return RecordRoles<Record>::names(); }

    const QList<Record> &items() const { return m_items; }

    // Whether a new list that keeps some rows in their order is told as the rows that went and
    // came (the views keep the rest, and their place in the list) rather than as a reset (the
    // views build everything again and start from the top). For the poster grids, whose cards
    // are dear to build.
    void setMovesRows(bool moves) { m_movesRows = moves; }

    void setItems(const QList<Record> &items)
    {
        if (m_items == items) {
            m_items = items; // share the storage; same content
            return;
        }
        if (sameIdentities(items)) {
            qsizetype first = -1, last = -1;
            for (qsizetype i = 0; i < items.size(); ++i) {
                if (!(items.at(i) == m_items.at(i))) {
                    if (first < 0)
                        first = i;
                    last = i;
                }
            }
            m_items = items;
            if (first >= 0)
                emit dataChanged(index(int(first)), index(int(last)));
            return;
        }
        const bool countChanges = items.size() != m_items.size();
        if (!m_movesRows || !moveRows(items)) {
            beginResetModel();
            m_items = items;
            endResetModel();
        }
        if (countChanges)
            emit countChanged();
    }

protected:
    // For subclasses that add roles: the rows whose role values may have changed.
    void rowsChanged(const QList<int> &roles)
    {
        if (!m_items.isEmpty())
            emit dataChanged(index(0), index(int(m_items.size() - 1)), roles);
    }

private:
    using Identity = std::decay_t<decltype(RecordRoles<Record>::identity(std::declval<Record>()))>;

    // Tells a new list as the rows that went and the rows that came, and then the rows that
    // stayed with a new record, so a view keeps what it built for the rows that stay (a search
    // character that narrows or widens the grid). Only when the rows in both lists keep their
    // order and some stay; false, with nothing changed, when a reset is the better news.
    bool moveRows(const QList<Record> &items)
    {
        if (m_items.isEmpty() || items.isEmpty())
            return false;
        QHash<Identity, qsizetype> newRows;
        newRows.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Identity id = RecordRoles<Record>::identity(items.at(i));
            if (newRows.contains(id))
                return false;
            newRows.insert(id, i);
        }
        QSet<Identity> oldIds;
        oldIds.reserve(m_items.size());
        std::vector<bool> stays(size_t(m_items.size()), false);
        qsizetype lastRow = -1, kept = 0, runs = 0;
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            const Identity id = RecordRoles<Record>::identity(m_items.at(i));
            if (oldIds.contains(id))
                return false;
            oldIds.insert(id);
            const auto row = newRows.constFind(id);
            if (row != newRows.cend()) {
                if (*row <= lastRow)
                    return false; // reordered
                lastRow = *row;
                stays[size_t(i)] = true;
                ++kept;
            } else if (i == 0 || stays[size_t(i - 1)]) {
                ++runs;
            }
        }
        if (kept == 0)
            return false;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (!oldIds.contains(RecordRoles<Record>::identity(items.at(i))) &&
                (i == 0 || oldIds.contains(RecordRoles<Record>::identity(items.at(i - 1)))))
                ++runs;
        // Each run shifts the rows after it once; past this a reset costs less.
        if (runs * (m_items.size() + items.size()) > kMaxMovedRows)
            return false;

        // The rows that went, from the end, so the rows before a run keep their numbers.
        for (qsizetype end = m_items.size(); end > 0;) {
            if (stays[size_t(end - 1)]) {
                --end;
                continue;
            }
            qsizetype first = end - 1;
            while (first > 0 && !stays[size_t(first - 1)])
                --first;
            beginRemoveRows(QModelIndex(), int(first), int(end - 1));
            m_items.remove(first, end - first);
            endRemoveRows();
            end = first;
        }
        // The rows that came, from the start: the rows before a run are already the new ones.
        for (qsizetype first = 0; first < items.size();) {
            if (oldIds.contains(RecordRoles<Record>::identity(items.at(first)))) {
                ++first;
                continue;
            }
            qsizetype end = first + 1;
            while (end < items.size() &&
                   !oldIds.contains(RecordRoles<Record>::identity(items.at(end))))
                ++end;
            beginInsertRows(QModelIndex(), int(first), int(end - 1));
            m_items.insert(first, end - first, Record());
            std::copy(items.cbegin() + first, items.cbegin() + end, m_items.begin() + first);
            endInsertRows();
            first = end;
        }
        qsizetype firstChanged = -1, lastChanged = -1;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (!(items.at(i) == m_items.at(i))) {
                if (firstChanged < 0)
                    firstChanged = i;
                lastChanged = i;
            }
        }
        m_items = items;
        if (firstChanged >= 0)
            emit dataChanged(index(int(firstChanged)), index(int(lastChanged)));
        else
            emit RecordListModel::rowsChanged();
        return true;
    }
    static constexpr qsizetype kMaxMovedRows = 1 << 22;

    bool sameIdentities(const QList<Record> &items) const
    {
        if (items.size() != m_items.size())
            return false;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (RecordRoles<Record>::identity(items.at(i)) !=
                RecordRoles<Record>::identity(m_items.at(i)))
                return false;
        return true;
    }

    QList<Record> m_items;
    bool m_movesRows = false;
};

// Movies with their two marks as roles, so a card's buttons follow a toggle.
class MovieListModel : public RecordModel<VodMovie> {
public:
    enum { FavoriteRole = Qt::UserRole + 100, WatchLaterRole };
    using RecordModel<VodMovie>::RecordModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setMarks(const QList<qint64> &favorites, const QList<qint64> &watchLater);

private:
    QList<qint64> m_favoriteList;
    QList<qint64> m_watchLaterList;
    QSet<qint64> m_favorites;
    QSet<qint64> m_watchLater;
};

// The saved lists, with whether each is the active one.
class ProfileListModel : public RecordModel<XtreamProfile> {
public:
    enum { ActiveRole = Qt::UserRole + 100 };
    using RecordModel<XtreamProfile>::RecordModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setActiveId(const QString &id);

private:
    QString m_activeId;
};
