#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "xtream_records.h"

// The rules of the guide page's timeline: its geometry, which programmes a row draws and
// where, the now line, and the window's texts. Times are compared as instants; texts show
// local time.
class EpgTimeline : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // For the views: the grid's margins together, and the step of the window's shifts.
    Q_PROPERTY(double gridMargins READ gridMargins CONSTANT)
    Q_PROPERTY(int shiftHours READ shiftHours CONSTANT)

public:
    static constexpr int kWindowHours = 8;
    static constexpr int kShiftHours = 4;
    static constexpr int kRowHeight = 96;
    static constexpr double kCellMinWidth = 44;
    // A short programme narrower than this on screen is left out unless it matters.
    static constexpr double kLabelMinWidth = 54;
    static constexpr qint64 kShortProgrammeMinutes = 7;
    // The grid's own margins and the least width its channel column and timeline share.
    static constexpr double kGridMargins = 56;
    static constexpr double kMinUsableWidth = 760;

    struct Geometry {
        double usableWidth = 0;
        double channelColumnWidth = 0;
        double hourWidth = 0;
        bool operator==(const Geometry &) const = default;
    };
    struct CellBox {
        double left = 0;
        double width = 0;
        bool operator==(const CellBox &) const = default;
    };
    // A programme with both times, its times as instants (milliseconds since 1970), its time
    // range and whether it has a title worked out once: a grid needs them for a thousand
    // programmes at each shift, and local date-time arithmetic asks the system for the time
    // zone every time.
    struct TimedProgramme {
        EpgProgramme programme;
        qint64 start = 0;
        qint64 end = 0;
        QString timeRange;
        bool titled = false;
        bool operator==(const TimedProgramme &other) const { return programme == other.programme; }
    };
    // The window and the present as instants.
    struct Frame {
        qint64 start = 0;
        qint64 end = 0;
        double hourWidth = 0;
        qint64 now = 0;
    };

    using QObject::QObject;

    double gridMargins() const { return kGridMargins; }
    int shiftHours() const { return kShiftHours; }

    // From the width the grid is given.
    static Geometry geometry(double availableWidth);

    // The trimmed title, or "" when fewer than two characters remain once blanks, dots, middle
    // dots and hyphens are taken out.
    Q_INVOKABLE static QString cleanTitle(const QString &title);

    // Two hours before `now`, on the full (local) hour.
    static QDateTime defaultViewStart(const QDateTime &now);
    static QDateTime windowEnd(const QDateTime &windowStart);
    // "18:00 - 02:00".
    static QString windowLabel(const QDateTime &windowStart);
    // The header's eight hours, "18:00" to "01:00".
    static QStringList hourLabels(const QDateTime &windowStart);

    // Minutes from `from` to `to`, whole ones (towards zero).
    static qint64 wholeMinutes(const QDateTime &from, const QDateTime &to);
    // Where a time lies on the timeline, from its left edge.
    static double offset(const QDateTime &time, const QDateTime &windowStart, double hourWidth);

    static bool isLive(const EpgProgramme &programme, const QDateTime &now);
    static bool canReplay(const LiveChannel &channel, const EpgProgramme &programme,
                          const QDateTime &now);
    // Whether a row draws the programme in the window, before overlaps are settled.
    static bool isVisible(const LiveChannel &channel, const EpgProgramme &programme,
                          const QDateTime &windowStart, double hourWidth, const QDateTime &now);
    // Of programmes that overlap, the longer one stays (the earlier of two equally long);
    // sorted by start.
    static QList<EpgProgramme> withoutVisualOverlaps(QList<EpgProgramme> programmes);
    // What a row draws: the visible programmes without overlaps.
    static QList<EpgProgramme> visibleProgrammes(const LiveChannel &channel,
                                                 const QList<EpgProgramme> &programmes,
                                                 const QDateTime &windowStart, double hourWidth,
                                                 const QDateTime &now);
    static CellBox cellBox(const EpgProgramme &programme, const QDateTime &windowStart,
                           double hourWidth);
    // Nothing when now lies before the window or past its end.
    static std::optional<double> nowLineX(const QDateTime &now, const QDateTime &windowStart,
                                          double hourWidth);

    // "20:30 - 21:15" in local time, "--:--" for a time not known.
    static QString timeRange(const EpgProgramme &programme);
    // The cell's first line: "LIVE" or "REC" and the time range, two blanks apart.
    static QString cellHeading(bool live, bool replay, const QString &timeRange);

    // The same rules on instants, for the grid.
    static QList<TimedProgramme> timed(const QList<EpgProgramme> &programmes);
    static Frame frame(const QDateTime &windowStart, double hourWidth, const QDateTime &now);
    static bool isLive(const TimedProgramme &programme, const Frame &frame);
    static bool canReplay(const LiveChannel &channel, const TimedProgramme &programme,
                          const Frame &frame);
    static bool isVisible(const LiveChannel &channel, const TimedProgramme &programme,
                          const Frame &frame);
    static QList<TimedProgramme> withoutVisualOverlaps(QList<TimedProgramme> programmes);
    static QList<TimedProgramme> visibleProgrammes(const LiveChannel &channel,
                                                   const QList<TimedProgramme> &programmes,
                                                   const Frame &frame);
    static CellBox cellBox(const TimedProgramme &programme, const Frame &frame);
    // The boxes of what a row draws (visibleProgrammes' answer): each widened to the least
    // width only as far as the room before the next programme or the window's end allows, so a
    // cell never covers its neighbour.
    static QList<CellBox> cellBoxes(const QList<TimedProgramme> &visible, const Frame &frame);

    // The page's upper line.
    Q_INVOKABLE static QString pageCaption(bool loading, int channelCount);
};
