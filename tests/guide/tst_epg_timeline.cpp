// The guide page's timeline rules at a fixed clock, and the grid model that applies them:
// rows, highlight, the window's shifts, and a page that follows the clock while it stays open.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "epg_grid_model.h"
#include "epg_timeline.h"
#include "test_records.h"

namespace {

// 15 December 2026, local time.
QDateTime local(int hour, int minute, int dayOffset = 0)
{
    // `dayOffset` counts from the 15th, so `local(2, 0, 1)` is 02:00 on the 16th, the end of a
    // window that opens at 18:00. The local time spec matters: labels and window starts are
    // expected in local time, and the UTC rows get theirs by converting these values.
    return QDateTime(QDate(2026, 12, 15).addDays(dayOffset), QTime(hour, minute), Qt::LocalTime);
}

// Every expected value in the tables hangs on this moment. Moving it changes which programmes
// count as past, live or coming, and with them the LIVE and REC headings, the visibility and the
// now line.
const QDateTime kNow = local(20, 47);
// Two hours before the hour of `kNow`, which is also what the grid model is expected to show after
// `showNow()`. The timeline functions take it as an argument, so their tables can test a window
// apart from the rule that picks it.
const QDateTime kWindow = local(18, 0); // 18:00 - 02:00

using testrecords::programme;

// "Canale <id>", with an archive of `archiveDays` days when there are any.
LiveChannel channel(qint64 id, qint64 archiveDays = 0)
{
    // The id is repeated in the name, so a row of the model can be matched to its channel by its
    // text.
    const LiveChannel c = testrecords::channel(id, QStringLiteral("Canale %1").arg(id));
    return archiveDays > 0 ? testrecords::withArchive(c, archiveDays) : c;
}

// Reduces programmes to their titles in order, so one comparison checks both which ones were kept
// and how they were sorted.
QStringList titles(const QList<EpgProgramme> &programmes)
{
    QStringList result;
    for (const EpgProgramme &p : programmes)
        result << p.title;
    return result;
}

// The width that gives hour columns of 120 (a channel column of 300).
constexpr double kWidthFor120 = 1316;

} // namespace

// Qt Test runs each private slot as a test and calls it once for every row of the `_data` slot of
// the same name. The table tests call the `EpgTimeline` functions directly with a fixed time; the
// `grid` tests drive an `EpgGridModel` through its setters and read it back through its roles.
// Each test builds its own objects, so none depends on the order of the slots. At an hour width of
// 120 a minute is 2 wide, which is the quickest way to check the positions by hand.
class TestEpgTimeline : public QObject {
    Q_OBJECT

private slots:
    void geometry_data()
    {
        QTest::addColumn<double>("available");
        QTest::addColumn<double>("usable");
        QTest::addColumn<double>("column");
        QTest::addColumn<double>("hour");
        // The numbers form a chain: 980 - 56 of margin = 924 usable, 24% of that is 221.76 for the
        // channel column, and the remaining 702.24 over 8 hours gives 87.78.
        QTest::newRow("wide window's content") << 980.0 << 924.0 << 221.76 << 87.78;
        // 600 - 56 = 544 is raised to 760. The column has a floor too: 24% of 760 would be 182.4,
        // but 210 is expected, which leaves 550 / 8 = 68.75 an hour.
        QTest::newRow("narrow: the 760 minimum") << 600.0 << 760.0 << 210.0 << 68.75;
        // 816 - 56 is exactly 760, so both sides of the minimum must give the same geometry here.
        QTest::newRow("at 816 the minimum is just met") << 816.0 << 760.0 << 210.0 << 68.75;
        // 24% of 1344 would be 322.56, so the cap of 300 applies and the hours share the other
        // 1044.
        QTest::newRow("wide: column capped at 300") << 1400.0 << 1344.0 << 300.0 << 130.5;
        QTest::newRow("hour width 120") << kWidthFor120 << 1260.0 << 300.0 << 120.0;
    }
    void geometry()
    {
        QFETCH(double, available);
        QFETCH(double, usable);
        QFETCH(double, column);
        QFETCH(double, hour);
        const EpgTimeline::Geometry g = EpgTimeline::geometry(available);
        QCOMPARE(g.usableWidth, usable);
        QCOMPARE(g.channelColumnWidth, column);
        QCOMPARE(g.hourWidth, hour);
    }

    // The rule has two parts: outer blanks go, and a title with too little in it besides blanks,
    // hyphens and dots becomes empty. An empty result is what hides a programme in the visibility
    // table below.
    void cleanTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("clean");
        QTest::newRow("two letters") << "TG"
                                     << "TG";
        QTest::newRow("trimmed") << "  Tg 1 sera \n"
                                 << "Tg 1 sera";
        QTest::newRow("hyphens and blanks") << " - -- - "
                                            << "";
        QTest::newRow("one dot") << "."
                                 << "";
        QTest::newRow("middle dots") << "·· · ·"
                                     << "";
        // A single letter is not enough, even though it isn't filler itself; the whole title is
        // dropped, not reduced to "A".
        QTest::newRow("one letter and filler") << "A.-"
                                               << "";
        // Filler between letters is kept. Only the ends are trimmed, and the two letters need not
        // be adjacent.
        QTest::newRow("two letters apart") << " T · G "
                                           << "T · G";
        QTest::newRow("empty") << ""
                               << "";
    }
    void cleanTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, clean);
        QCOMPARE(EpgTimeline::cleanTitle(title), clean);
    }

    void windowAndShifts_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("shift");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("firstHour");
        QTest::addColumn<QString>("lastHour");
        // The start is the current hour, cut to :00, less two hours: 20:47 gives 20:00, then
        // 18:00. The last label is the start of the eighth column, 01:00, not the window's end at
        // 02:00.
        QTest::newRow("20:47") << kNow << 0 << "18:00 - 02:00"
                               << "18:00"
                               << "01:00";
        QTest::newRow("20:47, 4h on") << kNow << 4 << "22:00 - 06:00"
                                      << "22:00"
                                      << "05:00";
        QTest::newRow("20:47, 4h back") << kNow << -4 << "14:00 - 22:00"
                                        << "14:00"
                                        << "21:00";
        // Two hours before 00:00 falls on the previous day, so the subtraction has to work on the
        // whole date and time, not on the hour number alone.
        QTest::newRow("00:30: yesterday's 22:00") << local(0, 30) << 0 << "22:00 - 06:00"
                                                  << "22:00"
                                                  << "05:00";
        // At exactly 09:00 the hour that has just begun counts as the current one, so the window
        // opens at 07:00, not 06:00.
        QTest::newRow("on the hour") << local(9, 0) << 0 << "07:00 - 15:00"
                                     << "07:00"
                                     << "14:00";
        // The clock's time must be turned to local time before it is cut to the hour, or the
        // window would open at the UTC hour wherever the two differ.
        QTest::newRow("UTC clock, local window") << kNow.toUTC() << 0 << "18:00 - 02:00"
                                                 << "18:00"
                                                 << "01:00";
    }
    void windowAndShifts()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, shift);
        QFETCH(QString, label);
        QFETCH(QString, firstHour);
        QFETCH(QString, lastHour);
        // The shift is added to the default start, so a negative one moves back; -4 takes 18:00 to
        // 14:00.
        const QDateTime start = EpgTimeline::defaultViewStart(now).addSecs(shift * 3600);
        QCOMPARE(EpgTimeline::windowLabel(start), label);
        const QStringList hours = EpgTimeline::hourLabels(start);
        QCOMPARE(hours.size(), 8);
        QCOMPARE(hours.first(), firstHour);
        QCOMPARE(hours.last(), lastHour);
    }

    // Window 18:00 - 02:00, now 20:47. `shown` is the visibility rule; left and width are the
    // cell's when shown.
    void visibilityAndCells_data()
    {
        QTest::addColumn<EpgProgramme>("programme");
        QTest::addColumn<qint64>("archiveDays");
        QTest::addColumn<double>("hourWidth");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("heading");

        // Both times fall on the base day. Rows that cross midnight or lack a time call
        // `programme` directly, since this helper can't express them.
        const auto p = [](int h1, int m1, int h2, int m2, const QString &title = "Film") {
            return programme(title, local(h1, m1), local(h2, m2));
        };
        // Only the part inside the window is measured, 18:00 to 18:30, or 30 minutes at 2 each =
        // 60. The heading still gives the programme's real start.
        QTest::newRow("starts before the window, hour 120")
            << p(17, 30, 18, 30) << qint64(0) << 120.0 << true << 0.0 << 60.0 << "17:30 - 18:30";
        // The same half hour at 80 an hour is 40 wide, which is too narrow. Visibility therefore
        // depends on the page's width as well as on the times.
        QTest::newRow("starts before the window, hour 80: 40 wide, hidden")
            << p(17, 30, 18, 30) << qint64(0) << 80.0 << false << 0.0 << 0.0 << "";
        QTest::newRow("5 minutes, neither live nor replayable")
            << p(19, 0, 19, 5) << qint64(0) << 120.0 << false << 0.0 << 0.0 << "";
        QTest::newRow("7 minutes in the future, hidden")
            << p(23, 0, 23, 7) << qint64(0) << 120.0 << false << 0.0 << 0.0 << "";
        QTest::newRow("8 minutes, too narrow at hour 120")
            << p(23, 0, 23, 8) << qint64(0) << 120.0 << false << 0.0 << 0.0 << "";
        QTest::newRow("30 minutes coming, 60 wide")
            << p(23, 0, 23, 30) << qint64(0) << 120.0 << true << 600.0 << 60.0 << "23:00 - 23:30";
        // Its own width would be 5 * 2 = 10. A live programme is exempt from the narrowness rule
        // and is widened to 44 instead, while its left edge stays at its true start: 165 minutes
        // after 18:00, so 330.
        QTest::newRow("5 minutes on the air: at least 44 wide")
            << p(20, 45, 20, 50) << qint64(0) << 120.0 << true << 330.0 << 44.0
            << "LIVE  20:45 - 20:50";
        QTest::newRow("title of hyphens and blanks")
            << p(21, 0, 22, 0, " - - ") << qint64(0) << 120.0 << false << 0.0 << 0.0 << "";
        QTest::newRow("title of one dot")
            << p(21, 0, 22, 0, ".") << qint64(0) << 120.0 << false << 0.0 << 0.0 << "";
        QTest::newRow("title TG") << p(21, 0, 22, 0, "TG") << qint64(0) << 120.0 << true << 360.0
                                  << 120.0 << "21:00 - 22:00";
        QTest::newRow("no start") << programme("Film", std::nullopt, local(22, 0)) << qint64(0)
                                  << 120.0 << false << 0.0 << 0.0 << "";
        QTest::newRow("no end") << programme("Film", local(21, 0), std::nullopt) << qint64(0)
                                << 120.0 << false << 0.0 << 0.0 << "";
        // The archive makes this one replayable, yet it stays hidden: being in the window comes
        // before the exemption for replayable programmes. The window's bounds are exclusive here,
        // as the next row shows for the other end.
        QTest::newRow("ends at the window start")
            << p(17, 0, 18, 0) << qint64(3) << 120.0 << false << 0.0 << 0.0 << "";
        QTest::newRow("starts at the window end")
            << programme("Film", local(2, 0, 1), local(3, 0, 1)) << qint64(0) << 120.0 << false
            << 0.0 << 0.0 << "";
        QTest::newRow("past, no archive: drawn plain")
            << p(19, 0, 20, 0) << qint64(0) << 120.0 << true << 120.0 << 120.0 << "19:00 - 20:00";
        QTest::newRow("past, 3-day archive: REC") << p(19, 0, 20, 0) << qint64(3) << 120.0 << true
                                                  << 120.0 << 120.0 << "REC  19:00 - 20:00";
        // Replayable programmes share the exemption of live ones: 10 wide by time, drawn at 44.
        // The same five minutes without an archive are hidden in an earlier row.
        QTest::newRow("past 5 minutes, archive: shown as REC")
            << p(19, 0, 19, 5) << qint64(3) << 120.0 << true << 120.0 << 44.0
            << "REC  19:00 - 19:05";
        // Cut at both ends, it fills the whole window: 8 * 120 = 960, starting at 0.
        QTest::newRow("on the air, longer than the window")
            << programme("Maratona", local(17, 0), local(3, 0, 1)) << qint64(0) << 120.0 << true
            << 0.0 << 960.0 << "LIVE  17:00 - 03:00";
        // The programme lasts 40 minutes, but only 01:50 to 02:00 is in the window, and 20 is too
        // narrow for one that is still to come.
        QTest::newRow("ten minutes in sight at the window end: hidden")
            << programme("Notte", local(1, 50, 1), local(2, 30, 1)) << qint64(0) << 120.0 << false
            << 0.0 << 0.0 << "";
        QTest::newRow("UTC times, drawn in local time")
            << programme("Film", local(21, 0).toUTC(), local(22, 0).toUTC()) << qint64(0) << 120.0
            << true << 360.0 << 120.0 << "21:00 - 22:00";
    }
    void visibilityAndCells()
    {
        QFETCH(EpgProgramme, programme);
        QFETCH(qint64, archiveDays);
        QFETCH(double, hourWidth);
        QFETCH(bool, shown);
        QFETCH(double, left);
        QFETCH(double, width);
        QFETCH(QString, heading);
        const LiveChannel c = channel(1, archiveDays);
        QCOMPARE(EpgTimeline::isVisible(c, programme, kWindow, hourWidth, kNow), shown);
        // Hidden rows carry zeros and an empty heading as fillers, so the comparisons below must
        // not run for them.
        if (!shown)
            return;
        // `cellBox` places one programme by itself and knows nothing of its neighbours; the limit
        // set by the next programme is tested with `cellBoxes` further down.
        const EpgTimeline::CellBox box = EpgTimeline::cellBox(programme, kWindow, hourWidth);
        QCOMPARE(box.left, left);
        QCOMPARE(box.width, width);
        // Live and replay are worked out separately and passed in, so this also checks that the
        // prefix of the heading agrees with both rules.
        QCOMPARE(EpgTimeline::cellHeading(EpgTimeline::isLive(programme, kNow),
                                          EpgTimeline::canReplay(c, programme, kNow),
                                          EpgTimeline::timeRange(programme)),
                 heading);
    }

    void replayIsBoundByTheArchive_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<bool>("replay");
        // 21:00 on the 13th is just under two days before 20:47 on the 15th, well within the three
        // days. The next row lies almost four days back.
        QTest::newRow("started within 3 days") << local(21, 0, -2) << true;
        QTest::newRow("started 4 days ago") << local(21, 0, -4) << false;
        // With its 30 minutes it runs until 21:00, past `kNow`. It began within the archive's
        // reach, but a programme must have ended before it can be replayed.
        QTest::newRow("on the air") << local(20, 30) << false;
    }
    void replayIsBoundByTheArchive()
    {
        QFETCH(QDateTime, start);
        QFETCH(bool, replay);
        const EpgProgramme p = programme("Film", start, start.addSecs(1800));
        QCOMPARE(EpgTimeline::canReplay(channel(1, 3), p, kNow), replay);
        // With no archive days nothing can be replayed, whatever the row's start, so this holds
        // for the `true` row as well.
        QVERIFY(!EpgTimeline::canReplay(channel(1, 0), p, kNow));
    }

    // The expected lists follow from one pass in order of start: a programme that begins before
    // the last kept one ends competes with it, and the longer of the two stays.
    void withoutVisualOverlaps_data()
    {
        using List = QList<EpgProgramme>;
        QTest::addColumn<List>("programmes");
        QTest::addColumn<QStringList>("kept");
        const auto p = [](const QString &title, int h1, int m1, int h2, int m2) {
            return programme(title, local(h1, m1), local(h2, m2));
        };
        // A lasts 60 minutes and B 90, and they share 20:30 to 21:00, so B takes A's place rather
        // than being cut.
        QTest::newRow("the longer second replaces the first")
            << List{p("A", 20, 0, 21, 0), p("B", 20, 30, 22, 0)} << QStringList{"B"};
        QTest::newRow("of equal length the earlier stays")
            << List{p("A", 20, 0, 21, 0), p("B", 20, 30, 21, 30)} << QStringList{"A"};
        // A start equal to the previous end is no overlap, so back-to-back programmes, the normal
        // case in a guide, all survive.
        QTest::newRow("touching ones both stay")
            << List{p("A", 20, 0, 21, 0), p("B", 21, 0, 22, 0)} << QStringList{"A", "B"};
        QTest::newRow("sorted by start first")
            << List{p("C", 22, 0, 23, 0), p("A", 20, 0, 21, 0), p("B", 21, 0, 22, 0)}
            << QStringList{"A", "B", "C"};
        // B (105 minutes) replaces A (30). C starts at 21:00, after A's end but before B's at
        // 22:00, so it has to be measured against B; against A's old end it would wrongly stay.
        QTest::newRow("a replacement's end is the new bound")
            << List{p("A", 20, 0, 20, 30), p("B", 20, 15, 22, 0), p("C", 21, 0, 21, 30)}
            << QStringList{"B"};
        QTest::newRow("a short one inside a long one goes")
            << List{p("Lungo", 18, 0, 23, 0), p("Tg", 20, 0, 20, 30), p("Dopo", 23, 0, 23, 30)}
            << QStringList{"Lungo", "Dopo"};
        QTest::newRow("empty") << List{} << QStringList{};
    }
    void withoutVisualOverlaps()
    {
        QFETCH(QList<EpgProgramme>, programmes);
        QFETCH(QStringList, kept);
        QCOMPARE(titles(EpgTimeline::withoutVisualOverlaps(programmes)), kept);
    }

    // What a row draws: the least width only as far as the room before the next programme (or
    // the window's end) goes, so no cell lies over its neighbour. Window 18:00 - 02:00 unless
    // said, hour 120, a 3-day archive, now 20:47.
    void cellBoxesKeepToTheirRoom_data()
    {
        using List = QList<EpgProgramme>;
        QTest::addColumn<QDateTime>("windowStart");
        QTest::addColumn<List>("programmes");
        // Left and width of each cell drawn, in order.
        QTest::addColumn<QList<double>>("boxes");
        const auto p = [](const QString &title, const QDateTime &start, const QDateTime &end) {
            return programme(title, start, end);
        };
        // Five minutes of the first are in sight, so 10, and the next starts right there. Widening
        // to 44 would cover 34 of its neighbour, so the least width gives way.
        QTest::newRow("REC ending 5 minutes into the window, then the next one")
            << kWindow
            << List{p("Rec", local(16, 0), local(18, 5)),
                    p("Pomeriggio", local(18, 5), local(19, 0))}
            << QList<double>{0, 10, 10, 110};
        QTest::newRow("REC ending 30 minutes in: the least width fits")
            << kWindow
            << List{p("Rec", local(16, 0), local(18, 30)), p("Dopo", local(18, 30), local(19, 0))}
            << QList<double>{0, 60, 60, 60};
        // By time 10, by the least width 44, but the next starts 15 minutes after this one, so 15
        // * 2 = 30 is all the room there is.
        QTest::newRow("a gap before the next one: widened into the gap only")
            << kWindow
            << List{p("Breve", local(19, 0), local(19, 5)), p("Dopo", local(19, 15), local(20, 0))}
            << QList<double>{120, 30, 150, 90};
        // Here the room is 30 minutes, or 60, so the full 44 fits and the rest of the gap stays
        // empty.
        QTest::newRow("a gap wide enough: the full least width")
            << kWindow
            << List{p("Breve", local(19, 0), local(19, 5)), p("Dopo", local(19, 30), local(20, 0))}
            << QList<double>{120, 44, 180, 60};
        QTest::newRow("live 5 minutes with nothing after")
            << kWindow << List{p("Flash", local(20, 45), local(20, 50))} << QList<double>{330, 44};
        // This window runs from 13:00 to 21:00. The cell starts at 465 * 2 = 930 and is 28 wide by
        // time; 44 would run past 960, so it gets the 30 that are left.
        QTest::newRow("live at the window's end: not past it")
            << local(13, 0) << List{p("Flash", local(20, 45), local(20, 59))}
            << QList<double>{930, 30};
        QTest::newRow("long ones keep their own width")
            << kWindow
            << List{p("Prima", local(18, 0), local(19, 0)), p("Dopo", local(19, 0), local(21, 0))}
            << QList<double>{0, 120, 120, 240};
    }
    void cellBoxesKeepToTheirRoom()
    {
        QFETCH(QDateTime, windowStart);
        QFETCH(QList<EpgProgramme>, programmes);
        QFETCH(QList<double>, boxes);
        // The frame carries the window start, the hour width and the time together, so the filter
        // and the placing below work from the same values.
        const EpgTimeline::Frame frame = EpgTimeline::frame(windowStart, 120, kNow);
        const QList<EpgTimeline::TimedProgramme> visible =
            EpgTimeline::visibleProgrammes(channel(1, 3), EpgTimeline::timed(programmes), frame);
        // Lefts and widths go into one flat list, so a missing or extra cell fails the comparison
        // as surely as a wrong position does.
        QList<double> drawn;
        for (const EpgTimeline::CellBox &box : EpgTimeline::cellBoxes(visible, frame))
            drawn << box.left << box.width;
        QCOMPARE(drawn, boxes);
    }

    void nowLine_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<double>("x");
        // 18:00 to 20:47 is 167 minutes, at 2 each 334.
        QTest::newRow("20:47") << kNow << true << 334.0;
        QTest::newRow("seconds do not count") << kNow.addSecs(59) << true << 334.0;
        QTest::newRow("at the window start") << kWindow << true << 0.0;
        // Unlike programmes, the now line treats the window's end as inside, so it may stand on
        // the right edge at 960. One minute later there is no value at all.
        QTest::newRow("at the window end") << local(2, 0, 1) << true << 960.0;
        QTest::newRow("a minute past the end") << local(2, 1, 1) << false << 0.0;
        QTest::newRow("a minute before the start") << local(17, 59) << false << 0.0;
    }
    void nowLine()
    {
        QFETCH(QDateTime, now);
        QFETCH(bool, drawn);
        QFETCH(double, x);
        const std::optional<double> line = EpgTimeline::nowLineX(now, kWindow, 120);
        QCOMPARE(line.has_value(), drawn);
        if (drawn)
            QCOMPARE(*line, x);
    }

    void timeRangeAndCaption()
    {
        QCOMPARE(EpgTimeline::timeRange(programme("Film", local(9, 5), local(10, 0))),
                 QStringLiteral("09:05 - 10:00"));
        // A missing time is written as dashes, so the other one keeps its place in the text.
        QCOMPARE(EpgTimeline::timeRange(programme("Film", std::nullopt, local(10, 0))),
                 QStringLiteral("--:-- - 10:00"));
        // While loading, the count is ignored, even when there already is one.
        QCOMPARE(EpgTimeline::pageCaption(true, 45), QStringLiteral("Caricamento programmi..."));
        QCOMPARE(EpgTimeline::pageCaption(false, 45), QStringLiteral("45 canali"));
    }

    // The grid: one row per channel, the cells of its window, the highlight.
    void gridRowsAndCells()
    {
        EpgGridModel model;
        // Checks the model's signals and indexes as the setters below change it, and reports a
        // breach as a test failure. It is declared after the model so that it is destroyed first.
        QAbstractItemModelTester tester(&model);
        // The time is set before `showNow()`, which derives the window from it.
        model.setNow(kNow);
        model.showNow();
        model.setAvailableWidth(kWidthFor120);
        QCOMPARE(model.hourWidth(), 120.0);
        QCOMPARE(model.channelColumnWidth(), 300.0);
        QCOMPARE(model.timelineWidth(), 960.0);
        model.setChannels(QVariant::fromValue(QList<LiveChannel>{channel(1), channel(2, 3)}));
        // Keyed by channel id. Channel 2 has no entry and must still get its row, with an empty
        // list of cells.
        const QMap<qint64, QList<EpgProgramme>> programmes{
            {1,
             {programme("Tg", local(20, 30), local(21, 0)),
              programme(" Film ", local(21, 0), local(23, 0), " Un film. "),
              programme("Dentro", local(21, 30), local(22, 0))}}};
        model.setProgrammes(QVariant::fromValue(programmes));
        QCOMPARE(model.count(), 2);
        QCOMPARE(model.windowLabel(), QStringLiteral("18:00 - 02:00"));
        QVERIFY(model.nowLineVisible());
        QCOMPARE(model.nowLineX(), 334.0);

        const QModelIndex first = model.index(0);
        QCOMPARE(first.data(EpgGridModel::NameRole).toString(), QStringLiteral("Canale 1"));
        QVERIFY(!first.data(EpgGridModel::HasCatchupRole).toBool());
        QVERIFY(model.index(1).data(EpgGridModel::HasCatchupRole).toBool());
        const QVariantList cells = first.data(EpgGridModel::CellsRole).toList();
        // Three programmes go in, but "Dentro" lies inside the longer " Film " and is dropped, so
        // the row draws two. In the first cell, `left` is 300 because 20:30 is 150 minutes into
        // the window; it is measured from the start of the timeline and does not include the
        // channel column, which happens to be 300 wide too.
        QCOMPARE(cells.size(), 2);
        // Every key the cell's delegate reads.
        QCOMPARE(cells.at(0).toMap(), (QVariantMap{{"left", 300.0},
                                                   {"width", 60.0},
                                                   {"heading", "LIVE  20:30 - 21:00"},
                                                   {"badge", "LIVE"},
                                                   {"title", "Tg"},
                                                   {"timeRange", "20:30 - 21:00"},
                                                   {"description", ""},
                                                   {"live", true},
                                                   {"replay", false},
                                                   {"interactive", true}}));
        const QVariantMap film = cells.at(1).toMap();
        QCOMPARE(film.value("title").toString(), QStringLiteral("Film"));
        QCOMPARE(film.value("description").toString(), QStringLiteral("Un film."));
        QCOMPARE(film.value("heading").toString(), QStringLiteral("21:00 - 23:00"));
        // Film has not begun and its channel has no archive, so it is neither live nor replayable,
        // and only those two make a cell interactive.
        QVERIFY(!film.value("interactive").toBool());
        // `programmeAt` counts the drawn cells, not the programmes passed in, and returns the
        // record as it came, blanks included; the trimming above is for display only. Index 2 is
        // therefore out of range and gives an invalid variant.
        QCOMPARE(model.programmeAt(0, 1).value<EpgProgramme>().title, QStringLiteral(" Film "));
        QVERIFY(!model.programmeAt(0, 2).isValid());
        QVERIFY(model.index(1).data(EpgGridModel::CellsRole).toList().isEmpty());
    }

    void gridHighlightKeepsTheCells()
    {
        EpgGridModel model;
        model.setNow(kNow);
        model.setChannels(
            QVariant::fromValue(QList<LiveChannel>{channel(1), channel(2), channel(3)}));
        // Done before the spy exists, so that a change signalled here can't add to the count
        // below.
        model.setSelectedIndex(-1);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setSelectedChannelId(QVariant(qint64(3)));
        model.setSelectedIndex(1);
        // Reads the flags from the model anew at each call, so it can be used both before and
        // after the highlight is cleared.
        const auto selected = [&] {
            QList<bool> flags;
            for (int i = 0; i < model.count(); ++i)
                flags << model.index(i).data(EpgGridModel::SelectedRole).toBool();
            return flags;
        };
        // Two independent marks light a row: channel id 3 is the third row, index 1 the second.
        // Both stay lit, since neither setter clears the other's mark.
        QCOMPARE(selected(), (QList<bool>{false, true, true}));
        QCOMPARE(changes.count(), 2);
        // The third argument of `dataChanged` lists the changed roles. Naming `SelectedRole` alone
        // tells a view that the cells are still good; an empty list would mean that everything
        // changed and have each row's cells read again.
        for (const QList<QVariant> &change : std::as_const(changes))
            QCOMPARE(change.at(2).value<QList<int>>(), QList<int>{EpgGridModel::SelectedRole});
        // An invalid variant clears the id and -1 clears the index. Both calls are needed, as each
        // removes only its own mark.
        model.setSelectedChannelId(QVariant());
        model.setSelectedIndex(-1);
        QCOMPARE(selected(), (QList<bool>{false, false, false}));
    }

    void gridShiftsAndReturns()
    {
        EpgGridModel model;
        model.setNow(kNow);
        model.showNow();
        model.setAvailableWidth(kWidthFor120);
        model.setChannels(QVariant::fromValue(QList<LiveChannel>{channel(1)}));
        model.setProgrammes(QVariant::fromValue(QMap<qint64, QList<EpgProgramme>>{
            {1, {programme("Notte", local(23, 0), local(4, 0, 1))}}}));
        const auto firstCell = [&] {
            const QVariantList cells = model.index(0).data(EpgGridModel::CellsRole).toList();
            return cells.isEmpty() ? QVariantMap() : cells.first().toMap();
        };
        // 23:00 is five hours into the window, so 600, and the cell is cut at 02:00: three hours,
        // 360.
        QCOMPARE(firstCell().value("left").toDouble(), 600.0);
        QCOMPARE(firstCell().value("width").toDouble(), 360.0);
        model.shiftWindow(EpgTimeline::kShiftHours);
        QCOMPARE(model.windowLabel(), QStringLiteral("22:00 - 06:00"));
        // The window now opens at 22:00. The cell moves to one hour in and, as 04:00 is in sight,
        // shows all five of its hours. The cells must be worked out again at each shift, not just
        // moved.
        QCOMPARE(firstCell().value("left").toDouble(), 120.0);
        QCOMPARE(firstCell().value("width").toDouble(), 600.0);
        QVERIFY(!model.nowLineVisible());
        // Shifts add up from the window in view, not from the default one: 22:00 less eight hours
        // is 14:00. That window ends at 22:00, before the programme starts, hence the empty row.
        model.shiftWindow(-2 * EpgTimeline::kShiftHours);
        QCOMPARE(model.windowLabel(), QStringLiteral("14:00 - 22:00"));
        QVERIFY(firstCell().isEmpty());
        model.showNow();
        QCOMPARE(model.windowLabel(), QStringLiteral("18:00 - 02:00"));
        QCOMPARE(model.hourLabels().first(), QStringLiteral("18:00"));
    }

    // A page left open: the programme that has ended is no longer LIVE and the now line moves
    // on, without anything else changing.
    void gridFollowsTheClock()
    {
        QDateTime clock = kNow;
        EpgGridModel model;
        // The lambda reads `clock` by reference, so assigning to the variable later moves the
        // model's time. `clock` is declared before the model and so outlives it.
        model.setClock([&clock] { return clock; });
        model.showNow();
        model.setAvailableWidth(kWidthFor120);
        model.setChannels(QVariant::fromValue(QList<LiveChannel>{channel(1)}));
        model.setProgrammes(QVariant::fromValue(QMap<qint64, QList<EpgProgramme>>{
            {1, {programme("Tg", local(20, 0), local(20, 50))}}}));
        const auto heading = [&] {
            const QVariantList cells = model.index(0).data(EpgGridModel::CellsRole).toList();
            return cells.isEmpty() ? QString() : cells.first().toMap().value("heading").toString();
        };
        QCOMPARE(heading(), QStringLiteral("LIVE  20:00 - 20:50"));
        QCOMPARE(model.nowLineX(), 334.0);

        // The tick needs the event loop, which does not run before `QTRY_COMPARE`. By then the
        // clock already says 20:55, so the first tick sees the new time.
        model.setTickInterval(20);
        clock = local(20, 55);
        // Keeps processing events and comparing until the values match or the time limit runs out.
        // The channel has no archive, so the ended programme loses LIVE without gaining REC.
        QTRY_COMPARE(heading(), QStringLiteral("20:00 - 20:50"));
        // 175 minutes after 18:00, at 2 each. The window itself stays put, as 20:55 is still in
        // the same hour.
        QCOMPARE(model.nowLineX(), 350.0);
        QCOMPARE(model.windowLabel(), QStringLiteral("18:00 - 02:00"));
    }
};

// No GUI is needed, only the core application whose event loop drives the tick. The `.moc` include
// after it is required because the `Q_OBJECT` class is declared in a source file.
QTEST_GUILESS_MAIN(TestEpgTimeline)
#include "tst_epg_timeline.moc"
