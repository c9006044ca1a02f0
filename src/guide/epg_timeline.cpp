/*
 * Works out what one guide row draws from a channel's programmes and a window start: which
 * programmes appear, where their cells lie and which texts go with them. The date-time forms of
 * the visibility, overlap and cell rules convert through timed() and frame() and hand over to the
 * forms on instants, so each rule is written once. A row passes through timed(), then
 * visibleProgrammes(), then cellBoxes(), in that order, because the boxes are fitted against the
 * next programme of a sorted list without overlaps. Nothing is kept between calls: the present and
 * the window come in as arguments.
 */
#include "epg_timeline.h"

#include <algorithm>

#include "xmltv_guide_selector.h"
#include "xtream_client.h"

namespace {

// The optional may hold a date-time that is itself invalid, so both are checked. The dereferences
// in isLive() and timed() rest on this test.
bool known(const std::optional<QDateTime> &time)
{
    return time && time->isValid();
}

QString hourText(const QDateTime &time)
{
    // The minutes are written, not read: 18:40 also gives "18:00". The text is exact only for
    // windows that start on a full local hour, as defaultViewStart() gives.
    return time.toLocalTime().toString(QStringLiteral("HH")) + QStringLiteral(":00");
}

QString clockText(const std::optional<QDateTime> &time)
{
    if (!known(time))
        return QStringLiteral("--:--");
    return time->toLocalTime().toString(QStringLiteral("HH:mm"));
}

// The rules work on instants (milliseconds since 1970): local date-time arithmetic asks the
// system for the time zone each time, which a grid of a thousand programmes cannot afford.
constexpr qint64 kMinuteMs = 60 * 1000;
constexpr qint64 kWindowMs = qint64(EpgTimeline::kWindowHours) * 60 * kMinuteMs;

qint64 wholeMinutesMs(qint64 from, qint64 to)
{
    // The difference is cut, not each time: 90 seconds give 1, and 30 seconds either way give 0.
    return (to - from) / kMinuteMs;
}

// With an hour 100 wide, a time 90 minutes into the window lies at 150. Times before the window
// give negative offsets, so callers that need an edge clamp the time first.
double offsetMs(qint64 time, qint64 windowStart, double hourWidth)
{
    return double(wholeMinutesMs(windowStart, time)) / 60.0 * hourWidth;
}

} // namespace

EpgTimeline::Geometry EpgTimeline::geometry(double availableWidth)
{
    Geometry result;
    // A width of 1056 leaves 1000 usable: the channel column takes 240 and each hour 95. A width
    // of 500 is raised to 760 usable, the column to its least 210, and an hour gets 68.75, the
    // narrowest it becomes.
    result.usableWidth = std::max(availableWidth - kGridMargins, kMinUsableWidth);
    result.channelColumnWidth = std::clamp(0.24 * result.usableWidth, 210.0, 300.0);
    result.hourWidth = (result.usableWidth - result.channelColumnWidth) / kWindowHours;
    return result;
}

QString EpgTimeline::cleanTitle(const QString &title)
{
    // Counted by hand: every visible programme of the grid goes through here at each shift.
    int kept = 0;
    for (const QChar c : title) {
        if (c.isSpace() || c == u'.' || c == u'\u00B7' || c == u'-')
            continue;
        // The second counted character settles it, so "A1" is a title and "- A -" is not. UTF-16
        // units are counted, so a lone emoji outside the basic plane passes as two.
        if (++kept == 2)
            return title.trimmed();
    }
    return QString();
}

QDateTime EpgTimeline::defaultViewStart(const QDateTime &now)
{
    // The two hours come off before the hour is cut, and the date is read from the result: at
    // 01:20 the view starts at 23:00 of the day before.
    const QDateTime earlier = now.toLocalTime().addSecs(-2 * 3600);
    return QDateTime(earlier.date(), QTime(earlier.time().hour(), 0), Qt::LocalTime);
}

QDateTime EpgTimeline::windowEnd(const QDateTime &windowStart)
{
    // Adds elapsed time, so the window lasts eight real hours even across a clock change, in step
    // with kWindowMs in frame().
    return windowStart.addSecs(qint64(kWindowHours) * 3600);
}

QString EpgTimeline::windowLabel(const QDateTime &windowStart)
{
    return hourText(windowStart) + QStringLiteral(" - ") + hourText(windowEnd(windowStart));
}

QStringList EpgTimeline::hourLabels(const QDateTime &windowStart)
{
    QStringList labels;
    for (int hour = 0; hour < kWindowHours; ++hour)
        labels << hourText(windowStart.addSecs(qint64(hour) * 3600));
    return labels;
}

qint64 EpgTimeline::wholeMinutes(const QDateTime &from, const QDateTime &to)
{
    return wholeMinutesMs(from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch());
}

double EpgTimeline::offset(const QDateTime &time, const QDateTime &windowStart, double hourWidth)
{
    return offsetMs(time.toMSecsSinceEpoch(), windowStart.toMSecsSinceEpoch(), hourWidth);
}

bool EpgTimeline::isLive(const EpgProgramme &programme, const QDateTime &now)
{
    // Both comparisons are strict: at 21:00 sharp neither the programme ending then nor the one
    // starting then is live.
    return known(programme.start) && known(programme.end) && now > *programme.start &&
           *programme.end > now;
}

bool EpgTimeline::canReplay(const LiveChannel &channel, const EpgProgramme &programme,
                            const QDateTime &now)
{
    return XtreamClient::canReplayProgramme(&channel, programme, now);
}

bool EpgTimeline::isVisible(const LiveChannel &channel, const EpgProgramme &programme,
                            const QDateTime &windowStart, double hourWidth, const QDateTime &now)
{
    // timed() drops a programme that lacks a time, so an empty list here means it cannot be drawn.
    const QList<TimedProgramme> one = timed({programme});
    return !one.isEmpty() && isVisible(channel, one.first(), frame(windowStart, hourWidth, now));
}

QList<EpgProgramme> EpgTimeline::withoutVisualOverlaps(QList<EpgProgramme> programmes)
{
    QList<EpgProgramme> kept;
    for (const TimedProgramme &programme : withoutVisualOverlaps(timed(programmes)))
        kept.append(programme.programme);
    return kept;
}

QList<EpgProgramme> EpgTimeline::visibleProgrammes(const LiveChannel &channel,
                                                   const QList<EpgProgramme> &programmes,
                                                   const QDateTime &windowStart, double hourWidth,
                                                   const QDateTime &now)
{
    QList<EpgProgramme> visible;
    for (const TimedProgramme &programme :
         visibleProgrammes(channel, timed(programmes), frame(windowStart, hourWidth, now)))
        visible.append(programme.programme);
    return visible;
}

EpgTimeline::CellBox EpgTimeline::cellBox(const EpgProgramme &programme,
                                          const QDateTime &windowStart, double hourWidth)
{
    // Both times must be set, since they are read without a check. The empty time range, the title
    // flag and the window start given as the present are fillers: the box depends on none of them.
    const TimedProgramme timedProgramme{programme, programme.start->toMSecsSinceEpoch(),
                                        programme.end->toMSecsSinceEpoch(), QString(), true};
    return cellBox(timedProgramme, frame(windowStart, hourWidth, windowStart));
}

QList<EpgTimeline::TimedProgramme> EpgTimeline::timed(const QList<EpgProgramme> &programmes)
{
    QList<TimedProgramme> result;
    result.reserve(programmes.size());
    for (const EpgProgramme &programme : programmes) {
        // The result can be shorter than the input, so positions in the two lists need not match.
        if (!known(programme.start) || !known(programme.end))
            continue;
        result.append({programme, programme.start->toMSecsSinceEpoch(),
                       programme.end->toMSecsSinceEpoch(), timeRange(programme),
                       !cleanTitle(programme.title).isEmpty()});
    }
    return result;
}

EpgTimeline::Frame EpgTimeline::frame(const QDateTime &windowStart, double hourWidth,
                                      const QDateTime &now)
{
    const qint64 start = windowStart.toMSecsSinceEpoch();
    return {start, start + kWindowMs, hourWidth, now.toMSecsSinceEpoch()};
}

bool EpgTimeline::isLive(const TimedProgramme &programme, const Frame &frame)
{
    return programme.start < frame.now && programme.end > frame.now;
}

bool EpgTimeline::canReplay(const LiveChannel &channel, const TimedProgramme &programme,
                            const Frame &frame)
{
    return canReplayAt(&channel, programme.start, programme.end, frame.now);
}

bool EpgTimeline::isVisible(const LiveChannel &channel, const TimedProgramme &programme,
                            const Frame &frame)
{
    // A title is required even of a live programme; the exceptions below do not lift this.
    if (!programme.titled)
        return false;
    const bool important = isLive(programme, frame) || canReplay(channel, programme, frame);
    // Seconds are cut, so 7 min 50 s still counts as short and 8 min does not.
    if (wholeMinutesMs(programme.start, programme.end) <= kShortProgrammeMinutes && !important)
        return false;
    const qint64 shownFrom = std::max(programme.start, frame.start);
    const qint64 shownTo = std::min(programme.end, frame.end);
    // Only the part inside the window counts. With an hour 95 wide, 34 minutes measure 53.8 and
    // are too narrow, while 35 measure 55.4. For a programme outside the window the width is zero
    // or negative, but an important one skips the width test, which is why the overlap with the
    // window is tested separately.
    const double shownWidth = double(wholeMinutesMs(shownFrom, shownTo)) / 60.0 * frame.hourWidth;
    return (shownWidth >= kLabelMinWidth || important) && programme.end > frame.start &&
           programme.start < frame.end;
}

QList<EpgTimeline::TimedProgramme>
EpgTimeline::withoutVisualOverlaps(QList<TimedProgramme> programmes)
{
    std::stable_sort(
        programmes.begin(), programmes.end(),
        [](const TimedProgramme &a, const TimedProgramme &b) { return a.start < b.start; });
    QList<TimedProgramme> kept;
    std::optional<qint64> lastEnd;
    for (const TimedProgramme &programme : std::as_const(programmes)) {
        // A programme starting exactly when the last one ends does not overlap it.
        if (!lastEnd || programme.start >= *lastEnd) {
            kept.append(programme);
            lastEnd = programme.end;
        } else if (kept.constLast().end - kept.constLast().start <
                   programme.end - programme.start) {
            // Comparing with the last kept one is enough: the replacement starts no earlier than
            // the one it displaces, so it cannot reach back into the one before. After
            // 20:00-21:00, a programme at 20:30-22:00 takes its place, and one at 21:30-22:00 is
            // then dropped. Programmes dropped earlier do not come back.
            kept.last() = programme;
            lastEnd = programme.end;
        }
    }
    return kept;
}

QList<EpgTimeline::TimedProgramme>
EpgTimeline::visibleProgrammes(const LiveChannel &channel, const QList<TimedProgramme> &programmes,
                               const Frame &frame)
{
    QList<TimedProgramme> visible;
    for (const TimedProgramme &programme : programmes)
        if (isVisible(channel, programme, frame))
            visible.append(programme);
    // Filtering comes first, so a programme that is not drawn cannot push out one that is.
    return withoutVisualOverlaps(std::move(visible));
}

EpgTimeline::CellBox EpgTimeline::cellBox(const TimedProgramme &programme, const Frame &frame)
{
    const double left =
        offsetMs(std::max(programme.start, frame.start), frame.start, frame.hourWidth);
    const double right = offsetMs(std::min(programme.end, frame.end), frame.start, frame.hourWidth);
    // std::clamp needs its upper bound to be no less than the lower. The inner max ensures that
    // when the whole window is narrower than 44, as with an hour of 5.
    const double width = std::clamp(right - left, kCellMinWidth,
                                    std::max(kCellMinWidth, kWindowHours * frame.hourWidth));
    return {left, width};
}

QList<EpgTimeline::CellBox> EpgTimeline::cellBoxes(const QList<TimedProgramme> &visible,
                                                   const Frame &frame)
{
    const double windowWidth = kWindowHours * frame.hourWidth;
    QList<CellBox> boxes;
    boxes.reserve(visible.size());
    for (qsizetype i = 0; i < visible.size(); ++i) {
        CellBox box = cellBox(visible.at(i), frame);
        // With an hour 95 wide, a programme from minute 30 to 40 starts at 47.5 and is widened
        // from 15.8 to 44. If the next one starts at minute 40, at 63.3, the width goes back to
        // 15.8. The last cell is held to the window's end in the same way.
        const double roomEnd = i + 1 < visible.size()
                                   ? offsetMs(std::max(visible.at(i + 1).start, frame.start),
                                              frame.start, frame.hourWidth)
                                   : windowWidth;
        box.width = std::max(0.0, std::min(box.width, roomEnd - box.left));
        boxes.append(box);
    }
    return boxes;
}

std::optional<double> EpgTimeline::nowLineX(const QDateTime &now, const QDateTime &windowStart,
                                            double hourWidth)
{
    const double x = offset(now, windowStart, hourWidth);
    // Both edges belong to the window. As the offset counts whole minutes, the line moves in
    // minute steps and still shows at an edge when the time is less than a minute outside.
    if (x < 0 || x > kWindowHours * hourWidth)
        return std::nullopt;
    return x;
}

QString EpgTimeline::timeRange(const EpgProgramme &programme)
{
    return clockText(programme.start) + QStringLiteral(" - ") + clockText(programme.end);
}

QString EpgTimeline::cellHeading(bool live, bool replay, const QString &timeRange)
{
    if (live)
        return QStringLiteral("LIVE  ") + timeRange;
    if (replay)
        return QStringLiteral("REC  ") + timeRange;
    return timeRange;
}

QString EpgTimeline::pageCaption(bool loading, int channelCount)
{
    if (loading)
        return QStringLiteral("Caricamento programmi...");
    return QString::number(channelCount) + QStringLiteral(" canali");
}
