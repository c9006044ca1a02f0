/*
 * Turns channels, programmes, a time window and the present into grid rows that QML can draw. Each
 * input's setter ignores an equal value, stores a new one, emits its signal and then refreshes the
 * rows. Most of them go through rebuild(), which works out the now line and every row afresh but
 * publishes only the differences; selection changes take the shorter way of updateSelection(). A
 * timer calls rebuild() again as time passes, and the programmes' instants are cached per channel
 * so that these repeats stay cheap.
 */
#include "epg_grid_model.h"

#include <QJSValue>
#include <QVariantMap>

namespace {

using ProgrammeMap = QMap<qint64, QList<EpgProgramme>>;

// Through a QML property a value may arrive wrapped in a QJSValue.
QVariant plainValue(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

// The shell's list as it is, or, when it went through a QML property, the list QML made of it.
QList<LiveChannel> readChannels(const QVariant &value)
{
    const QVariant plain = plainValue(value);
    // The exact type comes out still sharing its data, which lets setChannels() recognise an
    // unchanged list without comparing channels.
    if (plain.metaType() == QMetaType::fromType<QList<LiveChannel>>())
        return plain.value<QList<LiveChannel>>();
    QList<LiveChannel> channels;
    const QVariantList entries = plain.toList();
    channels.reserve(entries.size());
    // Entries of another type are skipped, so the result can be shorter than the list given.
    for (const QVariant &entry : entries)
        if (entry.metaType() == QMetaType::fromType<LiveChannel>())
            channels.append(entry.value<LiveChannel>());
    return channels;
}

} // namespace

EpgGridModel::EpgGridModel(QObject *parent) : QAbstractListModel(parent)
{
    // Single shot, because each wait is worked out anew from the clock: a late tick does not push
    // the following ones off the minute.
    m_tick.setSingleShot(true);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        rebuild();
        scheduleTick();
    });
    m_geometry = EpgTimeline::geometry(0);
    // A first window from the system clock, so that the model has one even before
    // componentComplete() runs.
    m_viewStart = EpgTimeline::defaultViewStart(effectiveNow());
    scheduleTick();
}

int EpgGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant EpgGridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return row.channel.name;
    case ChannelIdRole:
        return row.channel.id;
    case StreamIconRole:
        return row.channel.streamIcon;
    case HasCatchupRole:
        return row.channel.hasCatchup();
    case SelectedRole:
        return row.selected;
    case CellsRole:
        return row.cellValues;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> EpgGridModel::roleNames() const
{
    return {{ChannelIdRole, "channelId"},   {NameRole, "name"},
            {StreamIconRole, "streamIcon"}, {HasCatchupRole, "hasCatchup"},
            {SelectedRole, "selected"},     {CellsRole, "cells"}};
}

void EpgGridModel::componentComplete()
{
    // A `now` given by the view counts from the start.
    m_viewStart = EpgTimeline::defaultViewStart(effectiveNow());
    emit windowChanged();
    // Setters called while QML assigned the properties have already built rows, but against the
    // constructor's window.
    rebuild();
}

QVariant EpgGridModel::channels() const
{
    return QVariant::fromValue(m_channels);
}

void EpgGridModel::setChannels(const QVariant &value)
{
    const QList<LiveChannel> channels = readChannels(value);
    if (channels.isSharedWith(m_channels) || channels == m_channels)
        return;
    m_channels = channels;
    emit channelsChanged();
    rebuild();
}

QVariant EpgGridModel::programmes() const
{
    return QVariant::fromValue(m_programmes);
}

void EpgGridModel::setProgrammes(const QVariant &value)
{
    const QVariant plain = plainValue(value);
    // A value that does not convert gives an empty map, which clears the programmes from the grid.
    const ProgrammeMap programmes = plain.value<ProgrammeMap>();
    // The shell hands out one shared map until its programmes change.
    if (programmes.isSharedWith(m_programmes) || programmes == m_programmes)
        return;
    m_programmes = programmes;
    emit programmesChanged();
    rebuild();
}

QVariant EpgGridModel::selectedChannelId() const
{
    return m_selectedChannelId ? QVariant(*m_selectedChannelId) : QVariant();
}

void EpgGridModel::setSelectedChannelId(const QVariant &value)
{
    const QVariant plain = plainValue(value);
    std::optional<qint64> id;
    // Without this check a null would convert to 0 and could select a channel with that id.
    if (plain.isValid() && !plain.isNull())
        id = plain.toLongLong();
    if (id == m_selectedChannelId)
        return;
    m_selectedChannelId = id;
    emit selectedChannelIdChanged();
    updateSelection();
}

void EpgGridModel::setSelectedIndex(int index)
{
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    emit selectedIndexChanged();
    updateSelection();
}

void EpgGridModel::setAvailableWidth(double width)
{
    if (width == m_availableWidth)
        return;
    m_availableWidth = width;
    const EpgTimeline::Geometry geometry = EpgTimeline::geometry(width);
    // The width can change while the geometry stays equal. The signal is still due, since
    // availableWidth shares it, but the rows would come out the same.
    if (geometry == m_geometry) {
        emit geometryChanged();
        return;
    }
    m_geometry = geometry;
    emit geometryChanged();
    rebuild();
}

// Moves the now line and the marks but not the window, which stays where it is until showNow() or
// shiftWindow(). An invalid value hands the present back to the clock.
void EpgGridModel::setNow(const QDateTime &now)
{
    if (now == m_now)
        return;
    m_now = now;
    emit nowChanged();
    rebuild();
}

QString EpgGridModel::windowLabel() const
{
    return EpgTimeline::windowLabel(m_viewStart);
}

QStringList EpgGridModel::hourLabels() const
{
    return EpgTimeline::hourLabels(m_viewStart);
}

void EpgGridModel::shiftWindow(int hours)
{
    // Negative hours go back in time: -4 moves the start by -14400 seconds.
    m_viewStart = m_viewStart.addSecs(qint64(hours) * 3600);
    emit windowChanged();
    rebuild();
}

void EpgGridModel::showNow()
{
    const QDateTime start = EpgTimeline::defaultViewStart(effectiveNow());
    if (start == m_viewStart)
        return;
    m_viewStart = start;
    emit windowChanged();
    rebuild();
}

QVariant EpgGridModel::programmeAt(int row, int cell) const
{
    // The row is checked before its cells are reached, as at() must not be given an index out of
    // range. The indices are those of the latest rebuild.
    if (row < 0 || row >= m_rows.size() || cell < 0 || cell >= m_rows.at(row).cells.size())
        return QVariant();
    return QVariant::fromValue(m_rows.at(row).cells.at(cell).entry.programme);
}

void EpgGridModel::setClock(std::function<QDateTime()> clock)
{
    // Only the timer is set again here; the rows keep the old present until the next rebuild.
    m_clock = std::move(clock);
    scheduleTick();
}

void EpgGridModel::setTickInterval(int milliseconds)
{
    m_tickInterval = milliseconds;
    scheduleTick();
}

QDateTime EpgGridModel::effectiveNow() const
{
    if (m_now.isValid())
        return m_now;
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void EpgGridModel::scheduleTick()
{
    int interval = m_tickInterval;
    if (interval <= 0) {
        // Just past the next whole minute, where the now line moves on by a minute.
        const qint64 intoMinute = effectiveNow().toMSecsSinceEpoch() % 60000;
        // At 20 seconds past the minute intoMinute is 20000 and the wait is 40005 ms. Exactly on
        // the minute it is 60005, never zero, so the timer cannot spin.
        interval = int(60000 - intoMinute) + 5;
    }
    // Starting a running timer restarts it, so there is one pending tick at most.
    m_tick.start(interval);
}

bool EpgGridModel::isSelected(const LiveChannel &channel, qsizetype index) const
{
    // The two marks are independent: with channel 7 in row 0 selected and the remote on row 3,
    // both rows are selected. An index of -1 matches no row.
    return (m_selectedChannelId && *m_selectedChannelId == channel.id) || index == m_selectedIndex;
}

// The remote moves the highlight often; the cells stay as they are.
void EpgGridModel::updateSelection()
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        const bool selected = isSelected(row.channel, i);
        if (selected == row.selected)
            continue;
        row.selected = selected;
        emit dataChanged(index(int(i)), index(int(i)), {SelectedRole});
    }
}

// The reference points into m_timed, so it is to be used before the next call, which may insert
// another channel and move the entries.
const QList<EpgTimeline::TimedProgramme> &EpgGridModel::timedProgrammes(qint64 channelId) const
{
    const QList<EpgProgramme> source = m_programmes.value(channelId);
    TimedEntry &entry = m_timed[channelId];
    // The entry's copy shares its data with the list in m_programmes, so an unchanged channel
    // usually costs a pointer check. A channel without programmes equals the new, empty entry and
    // needs no work.
    if (!source.isSharedWith(entry.source) && source != entry.source) {
        entry.source = source;
        entry.timed = EpgTimeline::timed(source);
    }
    return entry.timed;
}

EpgGridModel::Row EpgGridModel::buildRow(const LiveChannel &channel, qsizetype index,
                                         const EpgTimeline::Frame &frame) const
{
    Row row;
    row.channel = channel;
    row.selected = isSelected(channel, index);
    const QList<EpgTimeline::TimedProgramme> visible =
        EpgTimeline::visibleProgrammes(channel, timedProgrammes(channel.id), frame);
    row.cells.reserve(visible.size());
    row.cellValues.reserve(visible.size());
    // Boxes and programmes are matched by position, so `visible` must not be filtered or reordered
    // after this call.
    const QList<EpgTimeline::CellBox> boxes = EpgTimeline::cellBoxes(visible, frame);
    for (qsizetype i = 0; i < visible.size(); ++i) {
        const EpgTimeline::TimedProgramme &programme = visible.at(i);
        const EpgTimeline::CellBox &box = boxes.at(i);
        const bool live = EpgTimeline::isLive(programme, frame);
        const bool replay = EpgTimeline::canReplay(channel, programme, frame);
        Cell cell{ProgrammeEntry::of(programme.programme, programme.timeRange, live, replay,
                                     live || replay),
                  box.left, box.width};
        // The heading uses the time range that of() has put in the entry, so it can only be set
        // afterwards.
        cell.entry.heading = EpgTimeline::cellHeading(live, replay, cell.entry.timeRange);
        cell.entry.title = cell.entry.title.trimmed();
        cell.entry.description = cell.entry.description.trimmed();
        // The map is made from the finished entry: a change to the entry after this line would not
        // reach the view. The cell itself is kept for comparing rows and for programmeAt().
        row.cellValues.append(programmeCellMap(cell.entry, cell.left, cell.width));
        row.cells.append(cell);
    }
    return row;
}

void EpgGridModel::rebuild()
{
    // Read once, so that the now line and the marks of every row agree on the same instant.
    const QDateTime now = effectiveNow();

    const std::optional<double> nowLine =
        EpgTimeline::nowLineX(now, m_viewStart, m_geometry.hourWidth);
    if (nowLine != m_nowLineX) {
        m_nowLineX = nowLine;
        emit nowLineChanged();
    }

    const EpgTimeline::Frame frame = EpgTimeline::frame(m_viewStart, m_geometry.hourWidth, now);
    QList<Row> rows;
    rows.reserve(m_channels.size());
    for (qsizetype i = 0; i < m_channels.size(); ++i)
        rows.append(buildRow(m_channels.at(i), i, frame));

    // The same ids in the same order allow an update in place. Anything else, even two channels
    // swapped, resets the model. The sizes are compared first because std::equal takes its length
    // from `rows` alone.
    const bool sameChannels =
        rows.size() == m_rows.size() &&
        std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
                   [](const Row &a, const Row &b) { return a.channel.id == b.channel.id; });
    if (!sameChannels) {
        // Has to be worked out before m_rows is replaced, when both sizes are still known.
        const bool countChanges = rows.size() != m_rows.size();
        beginResetModel();
        m_rows = rows;
        endResetModel();
        if (countChanges)
            emit countChanged();
        return;
    }
    // Only what really changed is drawn again: a moved highlight keeps the row's cells.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &before = m_rows.at(i);
        const Row &after = rows.at(i);
        if (after == before)
            continue;
        // An empty list tells the view that every role may have changed. That is meant for a
        // channel with the same id but other details, such as a new name; otherwise the row
        // differs in its selection or cells, and at least one role is named.
        QList<int> roles;
        if (after.channel == before.channel) {
            if (after.selected != before.selected)
                roles << SelectedRole;
            if (after.cells != before.cells)
                roles << CellsRole;
        }
        // Stored before the signal, because views call data() while handling it. `before` refers
        // to this same row and must not be read from here on.
        m_rows[i] = after;
        emit dataChanged(index(int(i)), index(int(i)), roles);
    }
}
