#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "programme_list_model.h"
#include "test_records.h"

namespace {

// The present of these tests: 1 May 2024, 20:30, local time (Europe/Rome).
const QDateTime kNow(QDate(2024, 5, 1), QTime(20, 30));

// Local time, like kNow, with the year fixed at 2024, so comparisons between the two involve no
// zone shift.
QDateTime at(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, minute));
}

using testrecords::programme;

// Past, live, coming and incomplete programmes around kNow, deliberately out of order.
QList<EpgProgramme> evening()
{
    // At 20:30 on 1 May only "On the air" has both a start behind and an end ahead. A 3-day
    // archive reaches back to 28 April and so holds the programme of the 29th; a 7-day one reaches
    // 24 April and adds the 26th, but not the 20th.
    return {
        programme("Coming", at(5, 1, 21), at(5, 1, 22)),
        programme("No times", std::nullopt, std::nullopt),
        programme("Eleven days ago", at(4, 20, 20), at(4, 20, 21)),
        programme("On the air", at(5, 1, 20), at(5, 1, 21)),
        programme("Two days ago", at(4, 29, 20), at(4, 29, 21)),
        programme("Five days ago", at(4, 26, 20), at(4, 26, 21)),
        programme("Started, no end", at(5, 1, 19), std::nullopt),
        programme("Earlier today", at(5, 1, 18), at(5, 1, 19)),
        programme("Late, no end", at(5, 1, 22), std::nullopt),
    };
}

// Builds a new map on each call, so two calls with the same arguments are equal in content but
// separate objects. The scroll test relies on this.
QVariant channelMap(qint64 id, const QString &catchup, qint64 archiveDays)
{
    return QVariantMap{{"id", id},           {"name", QStringLiteral("Canale %1").arg(id)},
                       {"catchup", catchup}, {"archiveDays", archiveDays},
                       {"categoryId", "1"},  {"streamIcon", ""}};
}

// "title badge interactive" for every row, in order.
QStringList rows(const ProgrammeListModel &model)
{
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        QString line = index.data(ProgrammeListModel::TitleRole).toString();
        const QString badge = index.data(ProgrammeListModel::BadgeRole).toString();
        // An entry without a badge gets no extra space, so a plain row is just its title and a
        // full one reads "On the air LIVE tap".
        if (!badge.isEmpty())
            line += u' ' + badge;
        if (index.data(ProgrammeListModel::InteractiveRole).toBool())
            line += QStringLiteral(" tap");
        shown << line;
    }
    return shown;
}

// A list as the shell hands it out: one shared QList in a QVariant.
QVariant shellList(const QList<EpgProgramme> &programmes)
{
    // Copying a QList shares its storage until one side changes, so wrapping the same list twice
    // gives the model the same data, while a new call of evening() does not.
    return QVariant::fromValue(programmes);
}

} // namespace

class TestProgrammeListModel : public QObject {
    Q_OBJECT

private slots:
    // The role names the delegates bind to, each with its row's value.
    void rolesByName()
    {
        ProgrammeListModel model;
        model.setNow(kNow);
        model.setChannel(channelMap(1, "", 0));
        model.setProgrammes(QVariant::fromValue(
            QList<EpgProgramme>{programme("On the air", at(5, 1, 20), at(5, 1, 21), " Notizie ")}));
        QCOMPARE(model.rowCount(), 1);
        const QModelIndex row = model.index(0);
        QVariantMap byName;
        const QHash<int, QByteArray> names = model.roleNames();
        for (auto name = names.cbegin(); name != names.cend(); ++name)
            byName.insert(QString::fromLatin1(name.value()), row.data(name.key()));
        QCOMPARE(byName, (QVariantMap{{"title", "On the air"},
                                      {"description", " Notizie "},
                                      {"timeRange", "20:00 - 21:00"},
                                      {"badge", "LIVE"},
                                      {"heading", "LIVE 20:00 - 21:00"},
                                      {"day", "Oggi"},
                                      {"live", true},
                                      {"replayable", false},
                                      {"interactive", true}}));
        QCOMPARE(row.data(Qt::DisplayRole), QVariant("On the air"));
        QVERIFY(!row.data(ProgrammeListModel::DayRole + 1).isValid());
    }

    void rowsForChannel_data()
    {
        QTest::addColumn<QVariant>("channel");
        QTest::addColumn<bool>("chronological");
        QTest::addColumn<QStringList>("expected");

        // An invalid QVariant stands for no channel selected.
        const QVariant none;
        const QVariant noArchive = channelMap(1, "", 0);
        const QVariant threeDays = channelMap(2, "xtream", 3);
        // Has the same depth of 0 as noArchive; the catchup value alone makes the difference
        // between no archive and one of default depth.
        const QVariant defaultDepth = channelMap(3, "xtream", 0);

        // The list: on the air, coming, and what the archive still holds.
        QTest::newRow("list, no channel: nothing reacts")
            << none << true << QStringList{"On the air LIVE", "Coming", "Late, no end"};
        // "Started, no end" began at 19:00 and is missing from the list: without an end it is
        // neither live nor replayable. "Late, no end" stays because its start at 22:00 is still
        // ahead.
        QTest::newRow("list, channel without archive: no past programmes")
            << noArchive << true << QStringList{"On the air LIVE tap", "Coming", "Late, no end"};
        QTest::newRow("list, 3-day archive: older ones hidden")
            << threeDays << true
            << QStringList{"Two days ago REC tap", "Earlier today REC tap", "On the air LIVE tap",
                           "Coming", "Late, no end"};
        QTest::newRow("list, archive without a depth keeps 7 days")
            << defaultDepth << true
            << QStringList{"Five days ago REC tap",
                           "Two days ago REC tap",
                           "Earlier today REC tap",
                           "On the air LIVE tap",
                           "Coming",
                           "Late, no end"};

        // The rail: everything by start, no start last; only live and replayable react.
        QTest::newRow("rail, channel without archive")
            << noArchive << false
            << QStringList{"Eleven days ago", "Five days ago",   "Two days ago",
                           "Earlier today",   "Started, no end", "On the air LIVE tap",
                           "Coming",          "Late, no end",    "No times"};
        // The archive hides nothing in the rail: the same nine rows appear as without one, and
        // only the two past programmes within three days gain the badge and react.
        QTest::newRow("rail, 3-day archive") << threeDays << false
                                             << QStringList{"Eleven days ago",
                                                            "Five days ago",
                                                            "Two days ago REC tap",
                                                            "Earlier today REC tap",
                                                            "Started, no end",
                                                            "On the air LIVE tap",
                                                            "Coming",
                                                            "Late, no end",
                                                            "No times"};
    }
    void rowsForChannel()
    {
        QFETCH(QVariant, channel);
        QFETCH(bool, chronological);
        ProgrammeListModel model;
        // Attached before the first input, so it checks that the model's signals and row counts
        // agree during every change that follows.
        QAbstractItemModelTester tester(&model);
        model.setNow(kNow);
        model.setChronological(chronological);
        model.setChannel(channel);
        model.setProgrammes(shellList(evening()));
        QTEST(rows(model), "expected");
        QCOMPARE(model.count(), model.rowCount());
        // Counts the programmes handed in, not the rows shown: it stays 9 even where the list
        // shows three.
        QCOMPARE(model.programmeCount(), 9);
    }

    void texts_data()
    {
        // The present is 20:30, so programme A (20:00 to 21:05) gets LIVE before its heading,
        // while those starting later have a heading equal to the time range. A missing end is
        // shown as "--:--". The trimming of descriptions depends on the form: the rail trims, the
        // list does not.
        QTest::addColumn<EpgProgramme>("input");
        QTest::addColumn<bool>("chronological");
        QTest::addColumn<QString>("timeRange");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("description");

        QTest::newRow("live, list keeps the description as given")
            << programme("A", at(5, 1, 20), at(5, 1, 21, 5), "  Notizie  ") << true
            << "20:00 - 21:05"
            << "LIVE 20:00 - 21:05"
            << "  Notizie  ";
        QTest::newRow("rail trims the description")
            << programme("A", at(5, 1, 20), at(5, 1, 21, 5), "  Notizie  ") << false
            << "20:00 - 21:05"
            << "LIVE 20:00 - 21:05"
            << "Notizie";
        QTest::newRow("plain programme: the heading is the time range")
            << programme("B", at(5, 1, 21), at(5, 1, 22), " ") << false << "21:00 - 22:00"
            << "21:00 - 22:00"
            << "";
        QTest::newRow("no end") << programme("C", at(5, 1, 22, 7), std::nullopt) << true
                                << "22:07 - --:--"
                                << "22:07 - --:--"
                                << "";
        QTest::newRow("single-digit hour padded")
            << programme("D", at(5, 2, 7, 5), at(5, 2, 8)) << true << "07:05 - 08:00"
            << "07:05 - 08:00"
            << "";
        // A time marked UTC shows its own fields; no zone conversion happens here.
        QTest::newRow("UTC time shows its own hour")
            << programme("E", QDateTime(QDate(2024, 5, 1), QTime(21, 0), Qt::UTC),
                         QDateTime(QDate(2024, 5, 1), QTime(22, 0), Qt::UTC))
            << true << "21:00 - 22:00"
            << "21:00 - 22:00"
            << "";
    }
    void texts()
    {
        QFETCH(EpgProgramme, input);
        QFETCH(bool, chronological);
        ProgrammeListModel model;
        model.setNow(kNow);
        model.setChronological(chronological);
        model.setProgrammes(shellList({input}));
        // Makes sure the row exists before its roles are read; an invalid index would only give
        // empty values.
        QCOMPARE(model.rowCount(), 1);
        const QModelIndex index = model.index(0);
        QTEST(index.data(ProgrammeListModel::TimeRangeRole).toString(), "timeRange");
        QTEST(index.data(ProgrammeListModel::HeadingRole).toString(), "heading");
        QTEST(index.data(ProgrammeListModel::DescriptionRole).toString(), "description");
    }

    void programmeWithoutEndIsNeverLive()
    {
        ProgrammeListModel model;
        model.setNow(kNow);
        // The list form would drop a started programme without an end, leaving no row to examine;
        // the rail keeps it.
        model.setChronological(false);
        // The programme began half an hour ago and the archive goes back 7 days, so the missing
        // end is the one thing that rules out live and replay here.
        model.setChannel(channelMap(1, "xtream", 7));
        model.setProgrammes(shellList({programme("Open", at(5, 1, 20), std::nullopt)}));
        const QModelIndex index = model.index(0);
        QVERIFY(!index.data(ProgrammeListModel::LiveRole).toBool());
        QVERIFY(!index.data(ProgrammeListModel::ReplayableRole).toBool());
        QCOMPARE(index.data(ProgrammeListModel::BadgeRole).toString(), QString());
        QVERIFY(!index.data(ProgrammeListModel::InteractiveRole).toBool());
    }

    // The bounds are strict: on the air only between start and end, not at either.
    void liveBounds_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("live");
        QTest::newRow("at the start") << at(5, 1, 20) << false;
        // One millisecond inside either bound is enough to be live, which pins the comparison as
        // start < now < end.
        QTest::newRow("just after the start") << at(5, 1, 20).addMSecs(1) << true;
        QTest::newRow("just before the end") << at(5, 1, 21).addMSecs(-1) << true;
        QTest::newRow("at the end") << at(5, 1, 21) << false;
    }
    void liveBounds()
    {
        QFETCH(QDateTime, now);
        ProgrammeListModel model;
        // The rail keeps the row at all four times. In the list form, a programme that has ended
        // would vanish without an archive and there would be no row to read.
        model.setChronological(false);
        model.setNow(now);
        model.setProgrammes(shellList({programme("P", at(5, 1, 20), at(5, 1, 21))}));
        QTEST(model.index(0).data(ProgrammeListModel::LiveRole).toBool(), "live");
    }

    // The row hands out the programme itself, for the shell's play request.
    void programmeOfARow()
    {
        ProgrammeListModel model;
        model.setNow(kNow);
        model.setChannel(channelMap(2, "xtream", 3));
        model.setProgrammes(shellList(evening()));
        // The form is not set here, so this also fixes the default as the chronological list:
        // there "On the air" is row 2, after the two replayable programmes, whereas in the rail it
        // would be row 5.
        const QVariant value = model.programme(2);
        QVERIFY(value.canConvert<EpgProgramme>());
        QCOMPARE(value.value<EpgProgramme>(), programme("On the air", at(5, 1, 20), at(5, 1, 21)));
        // Rows just outside either end give an invalid value instead of a programme.
        QVERIFY(!model.programme(-1).isValid());
        QVERIFY(!model.programme(model.rowCount()).isValid());
    }

    void scrollOffset_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("headings");
        QTest::addColumn<double>("maxExtent");
        QTest::addColumn<double>("offset");
        QTest::newRow("sixth entry, no heading") << 5 << 0 << 5000.0 << 395.2;
        QTest::newRow("sixth entry under one heading") << 5 << 1 << 5000.0 << 429.2;
        QTest::newRow("sixth entry under two headings") << 5 << 2 << 5000.0 << 463.2;
        QTest::newRow("first entry stays at the top") << 0 << 1 << 5000.0 << 0.0;
        QTest::newRow("second entry stays at the top") << 1 << 0 << 5000.0 << 0.0;
        QTest::newRow("second entry under a heading: a little") << 1 << 1 << 5000.0 << 13.2;
        QTest::newRow("third entry") << 2 << 0 << 5000.0 << 83.2;
        QTest::newRow("short list stops at its end") << 5 << 1 << 300.0 << 300.0;
        QTest::newRow("list shorter than its view") << 5 << 1 << -40.0 << 0.0;
    }
    void scrollOffset()
    {
        QFETCH(int, index);
        QFETCH(int, headings);
        QFETCH(double, maxExtent);
        QFETCH(double, offset);
        QCOMPARE(ProgrammeListModel::currentScrollOffset(index, headings, maxExtent), offset);
    }

    // The day headings above the rows count in the scroll: the evening's rows with a 3-day
    // archive lie under "Lunedì 29 aprile", "Oggi" and "Domani".
    void scrollOffsetCountsTheHeadingsAbove()
    {
        ProgrammeListModel model;
        model.setNow(kNow);
        model.setChannel(channelMap(2, "xtream", 3));
        QList<EpgProgramme> programmes = evening();
        programmes << programme("Tomorrow", at(5, 2, 9), at(5, 2, 10));
        model.setProgrammes(shellList(programmes));
        QStringList days;
        for (int row = 0; row < model.rowCount(); ++row)
            days << model.index(row).data(ProgrammeListModel::DayRole).toString();
        QCOMPARE(days, (QStringList{"Lunedì 29 aprile", "Oggi", "Oggi", "Oggi", "Oggi", "Domani"}));
        // "On the air" is row 2, under the second heading.
        QCOMPARE(model.currentScrollOffset(2, 5000), 2 * 104 + 2 * 34 - 124.8);
        QCOMPARE(model.currentScrollOffset(5, 5000), 5 * 104 + 3 * 34 - 124.8);
        // Six entries 94 high, 10 apart, under three headings.
        QCOMPARE(model.listHeight(), 6 * 94 + 5 * 10 + 3 * 34.0);
    }

    // Relative to 1 May 2024 (a Wednesday), 20:30, in the machine's zone (Europe/Rome).
    void dayHeading_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("heading");
        QTest::newRow("today, at midnight") << at(5, 1, 0) << "Oggi";
        QTest::newRow("today, late") << at(5, 1, 23, 59) << "Oggi";
        QTest::newRow("yesterday's 22:45") << at(4, 30, 22, 45) << "Ieri";
        QTest::newRow("tomorrow, at midnight") << at(5, 2, 0) << "Domani";
        QTest::newRow("two days ago") << at(4, 29, 20) << "Lunedì 29 aprile";
        QTest::newRow("in two days") << at(5, 3, 6) << "Venerdì 3 maggio";
        QTest::newRow("a week on, accented weekday") << at(5, 8, 6) << "Mercoledì 8 maggio";
        QTest::newRow("a Thursday") << at(5, 9, 6) << "Giovedì 9 maggio";
        QTest::newRow("a Sunday") << at(5, 5, 6) << "Domenica 5 maggio";
        QTest::newRow("a Saturday in another month") << at(6, 1, 6) << "Sabato 1 giugno";
        QTest::newRow("a January date")
            << QDateTime(QDate(2024, 1, 4), QTime(12, 0)) << "Giovedì 4 gennaio";
        // 22:30 UTC on 30 April is 00:30 on 1 May in Rome.
        QTest::newRow("a UTC time counts in the machine's zone")
            << QDateTime(QDate(2024, 4, 30), QTime(22, 30), Qt::UTC) << "Oggi";
        QTest::newRow("no time") << QDateTime() << "";
    }
    void dayHeading()
    {
        QFETCH(QDateTime, time);
        const std::optional<QDateTime> start =
            time.isValid() ? std::optional<QDateTime>(time) : std::nullopt;
        QTEST(ProgrammeListModel::dayHeading(start, kNow), "heading");
    }

    // Just after midnight yesterday's evening is "Ieri" and today's "Oggi": the same hours on
    // two days no longer read as one programme twice.
    void theDaysFollowTheClock()
    {
        ProgrammeListModel model;
        model.setChannel(channelMap(2, "xtream", 3));
        const QDateTime afterMidnight(QDate(2024, 5, 2), QTime(0, 10));
        model.setNow(afterMidnight);
        model.setProgrammes(shellList({programme("Notte", at(5, 1, 22, 45), at(5, 2, 0)),
                                       programme("Notte", at(5, 2, 0), at(5, 2, 1)),
                                       programme("Notte", at(5, 2, 22, 45), at(5, 3, 0))}));
        QStringList days;
        for (int row = 0; row < model.rowCount(); ++row)
            days << model.index(row).data(ProgrammeListModel::DayRole).toString();
        QCOMPARE(days, (QStringList{"Ieri", "Oggi", "Oggi"}));
        model.setNow(afterMidnight.addDays(1));
        days.clear();
        for (int row = 0; row < model.rowCount(); ++row)
            days << model.index(row).data(ProgrammeListModel::DayRole).toString();
        QCOMPARE(days, (QStringList{"Mercoledì 1 maggio", "Ieri", "Ieri"}));
    }

    // The list scrolls once to the programme on the air; a rebuild with the same inputs does
    // not scroll again, new programmes or another channel do, and so does the next programme
    // going on the air.
    void scrollsOnlyWhenTheInputOrTheLiveIndexChanges()
    {
        ProgrammeListModel model;
        QAbstractItemModelTester tester(&model);
        QSignalSpy scrolls(&model, &ProgrammeListModel::currentScrollRequested);
        model.setNow(kNow);
        model.setChannel(channelMap(2, "xtream", 3));
        // Kept in one variable so that later calls hand over the same shared storage.
        const QList<EpgProgramme> programmes = evening();
        model.setProgrammes(shellList(programmes));
        // wait() counts only signals that arrive after it is called, so its success also shows
        // that the setters do not emit at once but leave it to the event loop.
        QVERIFY(scrolls.wait(1000));
        // With a 3-day archive, "Two days ago" and "Earlier today" come first, which puts the live
        // programme at index 2. Taking the entry out leaves the spy empty for the next check.
        QCOMPARE(scrolls.takeFirst().at(0).toInt(), 2);
        QCOMPARE(model.lastScrolledIndex(), 2);

        // The shell's next state change: the same shared list, the channel map made anew.
        model.setProgrammes(shellList(programmes));
        model.setChannel(channelMap(2, "xtream", 3));
        model.refresh();
        QVERIFY(!scrolls.wait(100));

        // Through QML the same list comes back as a copy: still the same programmes.
        QList<EpgProgramme> copy = programmes;
        // Forces separate storage, so the model cannot recognise the list by its shared data and
        // has to find the content equal.
        copy.detach();
        model.setProgrammes(shellList(copy));
        QVERIFY(!scrolls.wait(100));

        // The same channel's guide loaded again: the shell empties the list first.
        model.setProgrammes(shellList({}));
        // Both calls run before the event loop does, yet the step through an empty list must count
        // as a change: the same programmes at the same index scroll again.
        model.setProgrammes(shellList(programmes));
        QVERIFY(scrolls.wait(1000));
        QCOMPARE(scrolls.takeFirst().at(0).toInt(), 2);

        // Another channel with the same list: the archive differs, so does the index.
        model.setChannel(channelMap(1, "", 0));
        QVERIFY(scrolls.wait(1000));
        // Without an archive the two past rows disappear, and the live programme moves from index
        // 2 to 0.
        QCOMPARE(scrolls.takeFirst().at(0).toInt(), 0);

        // Later the next programme goes on the air at another index.
        model.setChannel(channelMap(2, "xtream", 3));
        QVERIFY(scrolls.wait(1000));
        // Discards the scroll caused by restoring the first channel, so that the next entry
        // belongs to the clock change.
        scrolls.clear();
        // At 21:30 "On the air" has ended and turns replayable, and "Coming" (21:00 to 22:00) is
        // live behind three past rows, hence index 3.
        model.setNow(at(5, 1, 21, 30));
        QVERIFY(scrolls.wait(1000));
        QCOMPARE(scrolls.takeFirst().at(0).toInt(), 3);
    }

    // A scroll counts once the view has made it: none is asked for while the view is hidden,
    // one it missed is asked for again when it is next shown, and one it made is not asked for
    // again on a later showing.
    void scrollsWhenTheViewCanScroll()
    {
        ProgrammeListModel model;
        QSignalSpy scrolls(&model, &ProgrammeListModel::currentScrollRequested);
        model.setShown(false);
        model.setNow(kNow);
        model.setChannel(channelMap(2, "xtream", 3));
        model.setProgrammes(shellList(evening()));
        QVERIFY(!scrolls.wait(100));
        QCOMPARE(model.lastScrolledIndex(), -1);

        model.setShown(true);
        QVERIFY(scrolls.wait(1000));
        QCOMPARE(scrolls.takeFirst().at(0).toInt(), 2);

        // Hidden before the frame: the view could not scroll.
        model.setShown(false);
        model.currentScrollMissed(2);
        QCOMPARE(model.lastScrolledIndex(), -1);
        model.setShown(true);
        QVERIFY(scrolls.wait(1000));
        QCOMPARE(scrolls.takeFirst().at(0).toInt(), 2);

        // Made: hiding and showing the list again leaves it where the user put it.
        model.setShown(false);
        model.setShown(true);
        QVERIFY(!scrolls.wait(100));
        // A late miss of an older request does not undo the newer scroll.
        model.currentScrollMissed(0);
        QCOMPARE(model.lastScrolledIndex(), 2);
    }

    // Several inputs set one after another scroll once, for all of them together.
    void inputsSetTogetherScrollOnce()
    {
        ProgrammeListModel model;
        QSignalSpy scrolls(&model, &ProgrammeListModel::currentScrollRequested);
        model.setNow(kNow);
        // Set before the channel on purpose: with no channel yet the live index would be 0. The
        // single request carries 2, so the index is worked out only after all inputs are in.
        model.setProgrammes(shellList(evening()));
        model.setChannel(channelMap(2, "xtream", 3));
        QVERIFY(scrolls.wait(1000));
        // Gives a second, late request time to appear before the count is checked.
        QVERIFY(!scrolls.wait(100));
        QCOMPARE(scrolls.size(), 1);
        QCOMPARE(scrolls.at(0).at(0).toInt(), 2);
    }

    void noLiveProgrammeNoScroll()
    {
        ProgrammeListModel model;
        QSignalSpy scrolls(&model, &ProgrammeListModel::currentScrollRequested);
        model.setNow(kNow);
        model.setProgrammes(shellList({programme("Coming", at(5, 1, 21), at(5, 1, 22))}));
        QVERIFY(!scrolls.wait(100));
        // -1 means that no scroll has been requested yet.
        QCOMPARE(model.lastScrolledIndex(), -1);
    }

    // Lists read from maps (the QML form) have no identity: equal content is the same list.
    void mapListsCompareByContent()
    {
        ProgrammeListModel model;
        QSignalSpy scrolls(&model, &ProgrammeListModel::currentScrollRequested);
        model.setNow(kNow);
        // Each call builds a new list of maps, so only the content can show that two of them are
        // the same.
        const auto maps = [](const QString &title) {
            return QVariantList{QVariantMap{{"title", title},
                                            {"description", "d"},
                                            {"start", at(5, 1, 20)},
                                            {"end", at(5, 1, 21)}}};
        };
        model.setProgrammes(maps("News"));
        QVERIFY(scrolls.wait(1000));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0).data(ProgrammeListModel::TimeRangeRole).toString(),
                 "20:00 - 21:00");
        model.setProgrammes(maps("News"));
        QVERIFY(!scrolls.wait(100));
        // The live index is 0 before and after, so the scroll here comes from the changed title
        // alone.
        model.setProgrammes(maps("Sport"));
        QVERIFY(scrolls.wait(1000));
        QCOMPARE(model.index(0).data(ProgrammeListModel::TitleRole).toString(), "Sport");
    }

    // Time moving on changes the rail's rows in place, so its scroll position stays.
    void clockMovesRowsInPlace()
    {
        ProgrammeListModel model;
        QAbstractItemModelTester tester(&model);
        // The rail drops no programme as time passes, so its rows keep their number and order and
        // can be updated without a reset.
        model.setChronological(false);
        model.setNow(kNow);
        model.setChannel(channelMap(1, "", 0));
        model.setProgrammes(shellList(evening()));
        // The spies start after the model is filled, so the signals of the first load are not
        // counted.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setNow(at(5, 1, 21, 30));
        QCOMPARE(resets.size(), 0);
        // Two neighbouring rows change, one leaving the air and one going on, and a single signal
        // covers both.
        QCOMPARE(changes.size(), 1);
        // Sorted by start, rows 5 and 6 are these two. This channel has no archive, so the ended
        // programme keeps neither badge nor reaction.
        QCOMPARE(rows(model).mid(5, 2), (QStringList{"On the air", "Coming LIVE tap"}));

        // Nothing changed: nothing is signalled.
        changes.clear();
        model.refresh();
        QCOMPARE(changes.size(), 0);
        QCOMPARE(resets.size(), 0);
    }

    void emptyAndCleared()
    {
        ProgrammeListModel model;
        QAbstractItemModelTester tester(&model);
        QSignalSpy counts(&model, &ProgrammeListModel::countChanged);
        model.setNow(kNow);
        model.setProgrammes(shellList(evening()));
        // No channel is set, so past programmes are hidden and only the live one and the two still
        // to come remain.
        QCOMPARE(model.rowCount(), 3);
        model.setProgrammes(shellList({}));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.programmeCount(), 0);
        // One signal for going from 0 to 3 rows and one for going back to 0.
        QCOMPARE(counts.size(), 2);
        // An invalid value is accepted and treated like an empty list.
        model.setProgrammes(QVariant());
        QCOMPARE(model.rowCount(), 0);
    }
};

// Runs with a core application and no GUI, which still provides the event loop that the delayed
// scroll requests need.
QTEST_GUILESS_MAIN(TestProgrammeListModel)
#include "tst_programme_list_model.moc"
