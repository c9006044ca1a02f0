#include "programme_list_model.h"

#include <QJSValue>
#include <QVariantMap>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "record_fields.h"
#include "xtream_client.h"

namespace {

// Every entry of the list is 94 high with 10 between entries.
constexpr double kEntryStride = 104;
constexpr double kEntryGap = 10;
// How far above the top edge the programme on the air lands: the entry before it and a bit.
constexpr double kLeadIn = 124.8;

// Values from QML may come wrapped in a QJSValue, which would fail the comparisons of exact types
// below.
QVariant plainValue(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

// Absent, null and unreadable values all become an empty optional, so no invalid date gets into a
// programme built from a map.
std::optional<QDateTime> dateValue(const QVariant &value)
{
    const QVariant plain = plainValue(value);
    if (!plain.isValid() || plain.isNull())
        return std::nullopt;
    const QDateTime time = plain.toDateTime();
    if (!time.isValid())
        return std::nullopt;
    return time;
}

EpgProgramme programmeFromMap(const QVariantMap &map)
{
    return recordfields::fromMap<EpgProgramme>(map, dateValue);
}

// The shell's list as it is (so its identity survives), or a list read from maps.
QList<EpgProgramme> readProgrammes(const QVariant &value, bool *isShellList)
{
    *isShellList = false;
    // Through a QML property the shell's list arrives wrapped in a QJSValue.
    const QVariant plain = plainValue(value);
    if (plain.metaType() == QMetaType::fromType<QList<EpgProgramme>>()) {
        *isShellList = true;
        // The copy still shares its data with the shell's list, which setProgrammes() relies on
        // for its quick comparison.
        return plain.value<QList<EpgProgramme>>();
    }
    QList<EpgProgramme> programmes;
    const QVariantList entries = plain.toList();
    programmes.reserve(entries.size());
    // Entries are judged one by one, so records and plain maps may be mixed in one list.
    for (const QVariant &entry : entries) {
        const QVariant item = plainValue(entry);
        if (item.metaType() == QMetaType::fromType<EpgProgramme>())
            programmes.append(item.value<EpgProgramme>());
        else
            programmes.append(programmeFromMap(item.toMap()));
    }
    return programmes;
}

std::optional<LiveChannel> readChannel(const QVariant &value)
{
    const QVariant plain = plainValue(value);
    if (plain.metaType() == QMetaType::fromType<LiveChannel>())
        return plain.value<LiveChannel>();
    if (!plain.isValid() || plain.isNull())
        return std::nullopt;
    const QVariantMap map = plain.toMap();
    if (map.isEmpty())
        return std::nullopt;
    return recordfields::fromMap<LiveChannel>(map);
}

// The roles are numbered as the table lists them.
static_assert(std::string_view(kProgrammeValues[ProgrammeListModel::DescriptionRole -
                                                ProgrammeListModel::TitleRole]
                                   .listRole) == "description");
static_assert(
    std::string_view(kProgrammeValues[ProgrammeListModel::BadgeRole - ProgrammeListModel::TitleRole]
                         .listRole) == "badge");
static_assert(std::string_view(kProgrammeValues[ProgrammeListModel::InteractiveRole -
                                                ProgrammeListModel::TitleRole]
                                   .listRole) == "interactive");
static_assert(
    std::string_view(kProgrammeValues[ProgrammeListModel::DayRole - ProgrammeListModel::TitleRole]
                         .listRole) == "day");
static_assert(std::size(kProgrammeValues) ==
              ProgrammeListModel::DayRole - ProgrammeListModel::TitleRole + 1);

} // namespace

ProgrammeListModel::ProgrammeListModel(QObject *parent) : QAbstractListModel(parent) {}

int ProgrammeListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, and Qt expects a list model to answer 0 for a valid parent.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProgrammeListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    if (role == Qt::DisplayRole)
        role = TitleRole;
    const qsizetype at = role - TitleRole;
    if (at < 0 || at >= qsizetype(std::size(kProgrammeValues)))
        return QVariant();
    return kProgrammeValues[at].value(m_rows.at(index.row()));
}

QHash<int, QByteArray> ProgrammeListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (qsizetype at = 0; at < qsizetype(std::size(kProgrammeValues)); ++at)
        names.insert(TitleRole + int(at), kProgrammeValues[at].listRole);
    return names;
}

QVariant ProgrammeListModel::programmes() const
{
    return QVariant::fromValue(m_programmes);
}

void ProgrammeListModel::setProgrammes(const QVariant &value)
{
    bool isShellList = false;
    const QList<EpgProgramme> programmes = readProgrammes(value, &isShellList);
    // The shell hands out one shared list until its programmes change, but a list that went
    // through a QML property comes back as a copy; equal programmes count as the same list.
    // Every guide load empties the list first, so a reload still counts as new programmes.
    const bool same =
        (isShellList && programmes.isSharedWith(m_programmes)) || programmes == m_programmes;
    // Stored even when equal: the model then shares data with the list just handed in, and the
    // next call with that list needs no comparison programme by programme.
    m_programmes = programmes;
    if (!same) {
        inputChanged();
        emit programmesChanged();
    }
    // Runs for an equal list too, since the present may have moved on and changed which row is
    // live.
    rebuild();
}

// Tells two changes apart. Another id means a new channel, so the list may scroll again; the same
// id with other details, such as its archive days, only rebuilds the rows and leaves the scroll
// alone.
void ProgrammeListModel::setChannel(const QVariant &value)
{
    const std::optional<LiveChannel> channel = readChannel(value);
    const bool sameId =
        (!channel && !m_channel) || (channel && m_channel && channel->id == m_channel->id);
    const bool sameChannel = sameId && channel == m_channel;
    // Kept as handed in, even when the channel it describes is the same and no signal follows.
    m_channelValue = value;
    if (sameChannel)
        return;
    m_channel = channel;
    if (!sameId)
        inputChanged();
    emit channelChanged();
    rebuild();
}

void ProgrammeListModel::setChronological(bool chronological)
{
    if (m_chronological == chronological)
        return;
    m_chronological = chronological;
    emit chronologicalChanged();
    rebuild();
}

void ProgrammeListModel::setNow(const QDateTime &now)
{
    if (m_now == now)
        return;
    m_now = now;
    emit nowChanged();
    rebuild();
}

void ProgrammeListModel::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged();
    if (m_shown && !m_rows.isEmpty())
        scheduleDisplay();
}

void ProgrammeListModel::currentScrollMissed(int index)
{
    if (index != m_lastScrolledIndex)
        return;
    // The next display asks again: the view's showing, or the next rebuild.
    m_lastScrolledIndex = -1;
    emit lastScrolledIndexChanged();
}

QVariant ProgrammeListModel::programme(int row) const
{
    // A row from the view may be out of date after a rebuild; an invalid value is returned instead
    // of reading past the end.
    if (row < 0 || row >= m_rows.size())
        return QVariant();
    return QVariant::fromValue(m_rows.at(row).programme);
}

void ProgrammeListModel::refresh()
{
    // With no present set, this reads the system clock again and so moves the live and replay
    // marks on.
    rebuild();
}

double ProgrammeListModel::currentScrollOffset(int index, int headings, double maxExtent)
{
    return std::clamp(index * kEntryStride + headings * kDayHeadingHeight - kLeadIn, 0.0,
                      std::max(0.0, maxExtent));
}

double ProgrammeListModel::currentScrollOffset(int index, double maxExtent) const
{
    int headings = 0;
    for (qsizetype i = 0; i <= index && i < m_rows.size(); ++i)
        if (i == 0 || m_rows.at(i).day != m_rows.at(i - 1).day)
            ++headings;
    return currentScrollOffset(index, headings, maxExtent);
}

double ProgrammeListModel::listHeight() const
{
    if (m_rows.isEmpty())
        return 0;
    int headings = 0;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (i == 0 || m_rows.at(i).day != m_rows.at(i - 1).day)
            ++headings;
    return m_rows.size() * kEntryStride - kEntryGap + headings * kDayHeadingHeight;
}

QString ProgrammeListModel::dayHeading(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time || !time->isValid())
        return QString();
    static const char *const weekdays[] = {"Lunedì",  "Martedì", "Mercoledì", "Giovedì",
                                           "Venerdì", "Sabato",  "Domenica"};
    static const char *const months[] = {"gennaio",   "febbraio", "marzo",    "aprile",
                                         "maggio",    "giugno",   "luglio",   "agosto",
                                         "settembre", "ottobre",  "novembre", "dicembre"};
    const QDate day = time->toLocalTime().date();
    const qint64 fromToday = now.toLocalTime().date().daysTo(day);
    if (fromToday == 0)
        return QStringLiteral("Oggi");
    if (fromToday == -1)
        return QStringLiteral("Ieri");
    if (fromToday == 1)
        return QStringLiteral("Domani");
    return QString::fromUtf8(weekdays[day.dayOfWeek() - 1]) + u' ' + QString::number(day.day()) +
           u' ' + QLatin1String(months[day.month() - 1]);
}

QString ProgrammeListModel::timeText(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return QStringLiteral("--:--");
    // Shows the clock time the QDateTime carries, without converting it to local time.
    return time->time().toString(QStringLiteral("hh:mm"));
}

QString ProgrammeListModel::timeRange(const EpgProgramme &programme)
{
    return timeText(programme.start) + QStringLiteral(" - ") + timeText(programme.end);
}

bool ProgrammeListModel::isLive(const EpgProgramme &programme, const QDateTime &now)
{
    return programme.start && programme.end && programme.start->isValid() &&
           programme.end->isValid() && *programme.start<now && * programme.end> now;
}

QDateTime ProgrammeListModel::effectiveNow() const
{
    // An invalid m_now, the state before anyone sets one, means the system clock.
    return m_now.isValid() ? m_now : QDateTime::currentDateTime();
}

bool ProgrammeListModel::canReplay(const EpgProgramme &programme, const QDateTime &now) const
{
    return m_channel && XtreamClient::canReplayProgramme(&*m_channel, programme, now);
}

// Keeps what can still be watched: programmes to come, live ones and past ones the channel can
// replay. At 21:00 one that ended at 20:30 stays only if it is replayable.
QList<EpgProgramme> ProgrammeListModel::chronologicalProgrammes(const QDateTime &now) const
{
    QList<EpgProgramme> kept;
    for (const EpgProgramme &programme : m_programmes) {
        const bool coming = programme.start && programme.start->isValid() && *programme.start > now;
        if (coming || isLive(programme, now) || canReplay(programme, now))
            kept.append(programme);
    }
    EpgProgramme::sortByStart(kept);
    return kept;
}

QList<EpgProgramme> ProgrammeListModel::sortedProgrammes() const
{
    // Sorts a copy. Sorting m_programmes itself would detach it from the shell's list and defeat
    // the sharing test in setProgrammes(), besides changing what programmes() returns.
    QList<EpgProgramme> sorted = m_programmes;
    EpgProgramme::sortByStart(sorted);
    return sorted;
}

void ProgrammeListModel::rebuild()
{
    const QDateTime now = effectiveNow();
    const QList<EpgProgramme> shown =
        m_chronological ? chronologicalProgrammes(now) : sortedProgrammes();

    QList<Row> rows;
    rows.reserve(shown.size());
    for (const EpgProgramme &programme : shown) {
        const bool live = isLive(programme, now);
        const bool replayable = canReplay(programme, now);
        Row row = ProgrammeEntry::of(programme, timeRange(programme), live, replayable,
                                     m_channel && (live || replayable));
        row.heading = (row.badge + u' ' + row.timeRange).trimmed();
        if (m_chronological)
            row.day = dayHeading(programme.start, now);
        // The list shows the description as given, the rail trimmed.
        if (!m_chronological)
            row.description = row.description.trimmed();
        rows.append(row);
    }

    if (rows != m_rows) {
        const bool sameProgrammes =
            rows.size() == m_rows.size() &&
            std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
                       [](const Row &a, const Row &b) { return a.programme == b.programme; });
        if (sameProgrammes) {
            qsizetype first = -1, last = -1;
            for (qsizetype i = 0; i < rows.size(); ++i) {
                if (!(rows.at(i) == m_rows.at(i))) {
                    if (first < 0)
                        first = i;
                    last = i;
                }
            }
            m_rows = rows;
            emit dataChanged(index(int(first)), index(int(last)));
        } else {
            const bool countChanges = rows.size() != m_rows.size();
            beginResetModel();
            m_rows = rows;
            endResetModel();
            if (countChanges)
                emit countChanged();
        }
    }
    if (!m_rows.isEmpty())
        scheduleDisplay();
}

// Forgets the last scroll target, so the next display may scroll even to the same index. -1 means
// none, and clearing it twice gives no second signal.
void ProgrammeListModel::inputChanged()
{
    if (m_lastScrolledIndex == -1)
        return;
    m_lastScrolledIndex = -1;
    emit lastScrolledIndexChanged();
}

void ProgrammeListModel::scheduleDisplay()
{
    // Bindings set the inputs one after another; the scroll looks at them all together.
    if (m_displayPending)
        return;
    // Further rebuilds before the event loop runs are covered by the one call already queued. Qt
    // drops that call if the model is destroyed first.
    m_displayPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so a change made by a receiver of the scroll signals can queue
            // another pass.
            m_displayPending = false;
            scheduleCurrentScroll();
        },
        Qt::QueuedConnection);
}

void ProgrammeListModel::scheduleCurrentScroll()
{
    // A hidden view cannot scroll; it asks again when it is shown.
    if (!m_shown)
        return;
    const auto live =
        std::find_if(m_rows.cbegin(), m_rows.cend(), [](const Row &row) { return row.live; });
    if (live == m_rows.cend())
        return;
    const int index = int(live - m_rows.cbegin());
    if (index == m_lastScrolledIndex)
        return;
    m_lastScrolledIndex = index;
    emit lastScrolledIndexChanged();
    emit currentScrollRequested(index);
}
