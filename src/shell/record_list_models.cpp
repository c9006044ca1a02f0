/*
 * Gives the list models their map access for views and the roles that depend on state outside the
 * records. Reads by role go through data(), which answers the added roles from the marks or the
 * active id and passes the rest to RecordModel. The setters store that state and announce it with
 * dataChanged, which the base constructor turns into the rows notification.
 */
#include "record_list_models.h"

#include "media_labels.h"

RecordListModel::RecordListModel(QObject *parent) : QAbstractListModel(parent)
{
    connect(this, &QAbstractItemModel::modelReset, this, &RecordListModel::rowsChanged);
    connect(this, &QAbstractItemModel::dataChanged, this, &RecordListModel::rowsChanged);
    // Rows that went or came tell it once, after the whole change (see RecordModel::moveRows).
}

QVariantList RecordListModel::rows() const
{
    QVariantList list;
    list.reserve(rowCount());
    for (int row = 0; row < rowCount(); ++row)
        list.append(get(row));
    return list;
}

QVariantMap RecordListModel::get(int row) const
{
    QVariantMap map;
    // A list of three answers rows 0 to 2; -1 or 3 gives an empty map.
    if (row < 0 || row >= rowCount())
        return map;
    const QModelIndex at = index(row);
    // roleNames() and data() are virtual, so a subclass's added roles land in the map too.
    const QHash<int, QByteArray> roles = roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        map.insert(QString::fromUtf8(it.value()), data(at, it.key()));
    return map;
}

QVariant ComputedRoles<SeriesEpisode>::code(const SeriesEpisode &episode)
{
    return medialabels::episodeCode(episode.season, episode.episodeNum);
}

QVariant ComputedRoles<SeriesEpisode>::subtitle(const SeriesEpisode &episode)
{
    return medialabels::episodeSubtitle(episode.duration, episode.containerExtension);
}

QVariant MovieListModel::data(const QModelIndex &index, int role) const
{
    if (role == FavoriteRole || role == WatchLaterRole) {
        // The base class checks the index only on its own path, so this branch must do so before
        // items().at().
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return QVariant();
        const qint64 id = items().at(index.row()).id;
        return role == FavoriteRole ? m_favorites.contains(id) : m_watchLater.contains(id);
    }
    return RecordModel<VodMovie>::data(index, role);
}

QHash<int, QByteArray> MovieListModel::roleNames() const
{
    QHash<int, QByteArray> names = RecordModel<VodMovie>::roleNames();
    names.insert(FavoriteRole, "favorite");
    names.insert(WatchLaterRole, "watchLater");
    return names;
}

// Compares the lists in order, so the same ids rearranged also count as a change. The sets serve
// the lookups in data() and must be rebuilt whenever their list is replaced.
void MovieListModel::setMarks(const QList<qint64> &favorites, const QList<qint64> &watchLater)
{
    QList<int> roles;
    if (favorites != m_favoriteList) {
        m_favoriteList = favorites;
        m_favorites = QSet<qint64>(favorites.cbegin(), favorites.cend());
        roles << FavoriteRole;
    }
    if (watchLater != m_watchLaterList) {
        m_watchLaterList = watchLater;
        m_watchLater = QSet<qint64>(watchLater.cbegin(), watchLater.cend());
        roles << WatchLaterRole;
    }
    if (!roles.isEmpty())
        rowsChanged(roles);
}

QVariant ProfileListModel::data(const QModelIndex &index, int role) const
{
    if (role == ActiveRole) {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return QVariant();
        // With no active id no row is active, not even a record whose own id is empty.
        return !m_activeId.isEmpty() && items().at(index.row()).id == m_activeId;
    }
    return RecordModel<XtreamProfile>::data(index, role);
}

QHash<int, QByteArray> ProfileListModel::roleNames() const
{
    QHash<int, QByteArray> names = RecordModel<XtreamProfile>::roleNames();
    names.insert(ActiveRole, "active");
    return names;
}

void ProfileListModel::setActiveId(const QString &id)
{
    if (id == m_activeId)
        return;
    m_activeId = id;
    // Both the row that was active and the one that becomes so change, so the whole list is told,
    // for this role alone.
    rowsChanged({ActiveRole});
}
