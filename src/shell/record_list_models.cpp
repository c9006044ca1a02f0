/*
 * Turns typed records into Qt list model rows that views read by role name. Each record type has a
 * pair of static functions, one naming its roles and one picking the value for a role, and
 * RecordModel forwards roleNames() and data() to them. The movie and profile models answer extra
 * roles from state kept beside the rows and leave the other roles to that base. When such state
 * changes, only the roles it feeds are announced, and that signal also refreshes the rows
 * property.
 */
#include "record_list_models.h"

#include "media_labels.h"

namespace {

// One set of numbers serves all the record types, so a role means the same in each table. They run
// from Qt::UserRole + 1 to + 21, while the subclasses number their own roles from Qt::UserRole +
// 100: this list must stay below that, or a subclass would answer a record's role itself.
enum : int {
    IdRole = Qt::UserRole + 1,
    NameRole,
    TitleRole,
    DisplayNameRole,
    ServerUrlRole,
    UsernameRole,
    LiveContainerRole,
    StreamIconRole,
    CategoryIdRole,
    EpgChannelIdRole,
    CatchupRole,
    ArchiveDaysRole,
    ContainerExtensionRole,
    RatingRole,
    CoverRole,
    YearRole,
    SeasonRole,
    EpisodeNumRole,
    DurationRole,
    CodeRole,
    SubtitleRole,
};

} // namespace

RecordListModel::RecordListModel(QObject *parent) : QAbstractListModel(parent)
{
    // Qt lets a signal with arguments drive one without, so both changes end in the plain
    // rowsChanged() that notifies the rows property. A change of marks or of the active profile
    // comes through dataChanged as well.
    connect(this, &QAbstractItemModel::modelReset, this, &RecordListModel::rowsChanged);
    connect(this, &QAbstractItemModel::dataChanged, this, &RecordListModel::rowsChanged);
    // Rows that went or came tell it once, after the whole change (see RecordModel::moveRows).
}

QVariantList RecordListModel::rows() const
{
    QVariantList list;
    list.reserve(rowCount());
    // Each get() builds the role table and a whole map again, so the cost is rows times roles on
    // every read of the property.
    for (int row = 0; row < rowCount(); ++row)
        list.append(get(row));
    return list;
}

QVariantMap RecordListModel::get(int row) const
{
    QVariantMap map;
    // A row outside the list, such as -1 or rowCount() itself, gives an empty map rather than an
    // error.
    if (row < 0 || row >= rowCount())
        return map;
    const QModelIndex at = index(row);
    // Both roleNames() and data() are virtual, so a movie's map also holds favorite and
    // watchLater, and a profile's holds active. recordMap() reads the record's own table and has
    // none of these.
    const QHash<int, QByteArray> roles = roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        map.insert(QString::fromUtf8(it.value()), data(at, it.key()));
    return map;
}

QHash<int, QByteArray> RecordRoles<XtreamProfile>::names()
{
    return {{IdRole, "id"},
            {TitleRole, "title"},
            {DisplayNameRole, "displayName"},
            {ServerUrlRole, "serverUrl"},
            {UsernameRole, "username"},
            {LiveContainerRole, "liveContainer"}};
}

QVariant RecordRoles<XtreamProfile>::value(const XtreamProfile &record, int role)
{
    switch (role) {
    case IdRole:
        return record.id;
    case TitleRole:
        return record.title;
    // Qt::DisplayRole is answered here but not listed in names(), so a view that asks for the
    // standard text gets one while get() does not carry it as a second key.
    case Qt::DisplayRole:
    case DisplayNameRole:
        return record.displayName();
    case ServerUrlRole:
        return record.serverUrl;
    case UsernameRole:
        return record.username;
    case LiveContainerRole:
        return record.liveContainer;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> RecordRoles<XtreamCategory>::names()
{
    return {{IdRole, "id"}, {NameRole, "name"}};
}

QVariant RecordRoles<XtreamCategory>::value(const XtreamCategory &record, int role)
{
    switch (role) {
    case IdRole:
        return record.id;
    case Qt::DisplayRole:
    case NameRole:
        return record.name;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> RecordRoles<LiveChannel>::names()
{
    return {{IdRole, "id"},
            {NameRole, "name"},
            {StreamIconRole, "streamIcon"},
            {CategoryIdRole, "categoryId"},
            {EpgChannelIdRole, "epgChannelId"},
            {CatchupRole, "catchup"},
            {ArchiveDaysRole, "archiveDays"}};
}

QVariant RecordRoles<LiveChannel>::value(const LiveChannel &record, int role)
{
    switch (role) {
    case IdRole:
        return record.id;
    case Qt::DisplayRole:
    case NameRole:
        return record.name;
    case StreamIconRole:
        return record.streamIcon;
    case CategoryIdRole:
        return record.categoryId;
    case EpgChannelIdRole:
        return record.epgChannelId;
    case CatchupRole:
        return record.catchup;
    case ArchiveDaysRole:
        return record.archiveDays;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> RecordRoles<VodMovie>::names()
{
    return {{IdRole, "id"},
            {NameRole, "name"},
            {StreamIconRole, "streamIcon"},
            {ContainerExtensionRole, "containerExtension"},
            {RatingRole, "rating"},
            {CategoryIdRole, "categoryId"}};
}

QVariant RecordRoles<VodMovie>::value(const VodMovie &record, int role)
{
    switch (role) {
    case IdRole:
        return record.id;
    case Qt::DisplayRole:
    case NameRole:
        return record.name;
    case StreamIconRole:
        return record.streamIcon;
    case ContainerExtensionRole:
        return record.containerExtension;
    case RatingRole:
        return record.rating;
    case CategoryIdRole:
        return record.categoryId;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> RecordRoles<SeriesShow>::names()
{
    return {{IdRole, "id"},
            {NameRole, "name"},
            {CoverRole, "cover"},
            {RatingRole, "rating"},
            {CategoryIdRole, "categoryId"},
            {YearRole, "year"}};
}

QVariant RecordRoles<SeriesShow>::value(const SeriesShow &record, int role)
{
    switch (role) {
    case IdRole:
        return record.id;
    case Qt::DisplayRole:
    case NameRole:
        return record.name;
    case CoverRole:
        return record.cover;
    case RatingRole:
        return record.rating;
    case CategoryIdRole:
        return record.categoryId;
    case YearRole:
        return record.year;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> RecordRoles<SeriesEpisode>::names()
{
    return {{IdRole, "id"},
            {TitleRole, "title"},
            {SeasonRole, "season"},
            {EpisodeNumRole, "episodeNum"},
            {DurationRole, "duration"},
            {ContainerExtensionRole, "containerExtension"},
            {CodeRole, "code"},
            {SubtitleRole, "subtitle"}};
}

QVariant RecordRoles<SeriesEpisode>::value(const SeriesEpisode &record, int role)
{
    switch (role) {
    case IdRole:
        return record.id;
    case Qt::DisplayRole:
    case TitleRole:
        return record.title;
    case SeasonRole:
        return record.season;
    case EpisodeNumRole:
        return record.episodeNum;
    case DurationRole:
        return record.duration;
    case ContainerExtensionRole:
        return record.containerExtension;
    // Code and subtitle are worked out on each read from other fields of the record. A changed
    // season needs no signal of its own: setItems() announces the row without a role list, which
    // Qt takes as all roles.
    case CodeRole:
        return medialabels::episodeCode(record.season, record.episodeNum);
    case SubtitleRole:
        return medialabels::episodeSubtitle(record.duration, record.containerExtension);
    default:
        return QVariant();
    }
}

QVariant MovieListModel::data(const QModelIndex &index, int role) const
{
    if (role == FavoriteRole || role == WatchLaterRole) {
        // The base checks the index only for roles passed on to it, so the two marks need their
        // own check before items().at(), which must have a row in range.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return QVariant();
        // Marks are found by movie id, not by row, so they stay right when the list is replaced or
        // rows move.
        const qint64 id = items().at(index.row()).id;
        return role == FavoriteRole ? m_favorites.contains(id) : m_watchLater.contains(id);
    }
    return RecordModel<VodMovie>::data(index, role);
}

QHash<int, QByteArray> MovieListModel::roleNames() const
{
    // Start from the base table: Qt takes the returned names as the full set, so the marks alone
    // would hide the record's own roles.
    QHash<int, QByteArray> names = RecordModel<VodMovie>::roleNames();
    names.insert(FavoriteRole, "favorite");
    names.insert(WatchLaterRole, "watchLater");
    return names;
}

void MovieListModel::setMarks(const QList<qint64> &favorites, const QList<qint64> &watchLater)
{
    QList<int> roles;
    // The lists are compared in order, so going from [1, 2] to [2, 1] counts as a change although
    // the set answers the same. The list is kept for this comparison, the set for quick lookups
    // from data(); both must be replaced together.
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
    // Sent after both sets are in place, so a view that reads back at once sees the new marks, and
    // a change of both costs one signal. An empty model only stores them; rows that arrive later
    // read them.
    if (!roles.isEmpty())
        rowsChanged(roles);
}

QVariant ProfileListModel::data(const QModelIndex &index, int role) const
{
    if (role == ActiveRole) {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return QVariant();
        // With no active id no row is active, even one whose own id is empty.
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
    // The signal covers all rows because two may differ: the one that was active and the one that
    // is now.
    rowsChanged({ActiveRole});
}
