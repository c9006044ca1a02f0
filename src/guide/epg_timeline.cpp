#include "epg_timeline.h"

#include <QRegularExpression>

#include <algorithm>

#include "xtream_client.h"

namespace {

bool known(const std::optional<QDateTime> &time)
{
    return time && time->isValid();
}

QString hourText(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("HH")) + QStringLiteral(":00");
}

QString clockText(const std::optional<QDateTime> &time)
{
    if (!known(time))
        return QStringLiteral("--:--");
    return time->toLocalTime().toString(QStringLiteral("HH:mm"));
}

qint64 lengthMs(const EpgProgramme &programme)
{
    return programme.start->msecsTo(*programme.end);
}

} // namespace

EpgTimeline::Geometry EpgTimeline::geometry(double availableWidth)
{
    Geometry result;
    result.usableWidth = std::max(availableWidth - kGridMargins, kMinUsableWidth);
    result.channelColumnWidth = std::clamp(0.24 * result.usableWidth, 210.0, 300.0);
    result.hourWidth = (result.usableWidth - result.channelColumnWidth) / kWindowHours;
    return result;
}

QString EpgTimeline::cleanTitle(const QString &title)
{
    static const QRegularExpression filler(QStringLiteral("[\\s.\\x{00B7}-]+"));
    QString rest = title;
    rest.remove(filler);
    return rest.size() >= 2 ? title.trimmed() : QString();
}

QDateTime EpgTimeline::defaultViewStart(const QDateTime &now)
{
    const QDateTime earlier = now.toLocalTime().addSecs(-2 * 3600);
    return QDateTime(earlier.date(), QTime(earlier.time().hour(), 0), Qt::LocalTime);
}

QDateTime EpgTimeline::windowEnd(const QDateTime &windowStart)
{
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
    return from.msecsTo(to) / 60000;
}

double EpgTimeline::offset(const QDateTime &time, const QDateTime &windowStart, double hourWidth)
{
    return double(wholeMinutes(windowStart, time)) / 60.0 * hourWidth;
}

bool EpgTimeline::isLive(const EpgProgramme &programme, const QDateTime &now)
{
    return known(programme.start) && known(programme.end) &&
           *programme.start<now && * programme.end> now;
}

bool EpgTimeline::canReplay(const LiveChannel &channel, const EpgProgramme &programme,
                            const QDateTime &now)
{
    return XtreamClient::canReplayProgramme(&channel, programme, now);
}

bool EpgTimeline::isVisible(const LiveChannel &channel, const EpgProgramme &programme,
                            const QDateTime &windowStart, double hourWidth, const QDateTime &now)
{
    if (cleanTitle(programme.title).isEmpty() || !known(programme.start) || !known(programme.end))
        return false;
    const QDateTime &start = *programme.start;
    const QDateTime &end = *programme.end;
    const bool important = isLive(programme, now) || canReplay(channel, programme, now);
    if (wholeMinutes(start, end) <= kShortProgrammeMinutes && !important)
        return false;
    const QDateTime windowEnd = EpgTimeline::windowEnd(windowStart);
    const QDateTime shownFrom = std::max(start, windowStart);
    const QDateTime shownTo = std::min(end, windowEnd);
    const double shownWidth = double(wholeMinutes(shownFrom, shownTo)) / 60.0 * hourWidth;
    return (shownWidth >= kLabelMinWidth || important) && end > windowStart && start < windowEnd;
}

QList<EpgProgramme> EpgTimeline::withoutVisualOverlaps(QList<EpgProgramme> programmes)
{
    EpgProgramme::sortByStart(programmes);
    QList<EpgProgramme> kept;
    std::optional<QDateTime> lastEnd;
    for (const EpgProgramme &programme : std::as_const(programmes)) {
        if (!known(programme.start) || !known(programme.end))
            continue;
        if (!lastEnd || *programme.start >= *lastEnd) {
            kept.append(programme);
            lastEnd = programme.end;
        } else if (lengthMs(kept.constLast()) < lengthMs(programme)) {
            kept.last() = programme;
            lastEnd = programme.end;
        }
    }
    return kept;
}

QList<EpgProgramme> EpgTimeline::visibleProgrammes(const LiveChannel &channel,
                                                   const QList<EpgProgramme> &programmes,
                                                   const QDateTime &windowStart, double hourWidth,
                                                   const QDateTime &now)
{
    QList<EpgProgramme> visible;
    for (const EpgProgramme &programme : programmes)
        if (isVisible(channel, programme, windowStart, hourWidth, now))
            visible.append(programme);
    return withoutVisualOverlaps(std::move(visible));
}

EpgTimeline::CellBox EpgTimeline::cellBox(const EpgProgramme &programme,
                                          const QDateTime &windowStart, double hourWidth)
{
    const QDateTime windowEnd = EpgTimeline::windowEnd(windowStart);
    const double left = offset(std::max(*programme.start, windowStart), windowStart, hourWidth);
    const double right = offset(std::min(*programme.end, windowEnd), windowStart, hourWidth);
    const double width =
        std::clamp(right - left, kCellMinWidth, std::max(kCellMinWidth, kWindowHours * hourWidth));
    return {left, width};
}

std::optional<double> EpgTimeline::nowLineX(const QDateTime &now, const QDateTime &windowStart,
                                            double hourWidth)
{
    const double x = offset(now, windowStart, hourWidth);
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
