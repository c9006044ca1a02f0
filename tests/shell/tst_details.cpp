// Opening a movie or a series: what the detail shows at once, what the provider's answer fills
// in, and which late answers are dropped, against the loopback provider.
#include <QTest>

#include "media_labels.h"
#include "record_list_models.h"
#include "shell_fixture.h"
#include "shell_test_access.h"
#include "test_records.h"

using A = ShellTestAccess;

namespace {

// Part of each profile made here, so that the tests can look for it in places where it must not
// appear: the status after a failed load and the row of a saved list.
const QString kPassword = QStringLiteral("segreto-42");

using testrecords::movie;
using testrecords::show;

// Holds an answer back, so that a test can look at the shell while it waits or let a second
// request overtake the first.
FakeResponse later(FakeResponse response, int ms)
{
    response.delayMs = ms;
    return response;
}

// The text goes into the JSON as it is, so it must hold no quotes or backslashes.
FakeResponse description(const QString &text)
{
    return FakeProvider::json(QStringLiteral(R"({"info":{"plot":"%1"}})").arg(text).toUtf8());
}

// A series answer with `count` episodes of season 1, the plot given.
FakeResponse seriesAnswer(const QString &plot, int count)
{
    QString episodes;
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            episodes += u',';
        // One arg call replaces each %1, so episode 3 gets id "3", number 3 and title "Ep 3". The
        // season is not in the object: it is the key "1" of the list around it.
        episodes += QStringLiteral(R"({"id":"%1","episode_num":%1,"title":"Ep %1",)"
                                   R"("container_extension":"mkv"})")
                        .arg(i);
    }
    // Both texts go in with one arg call, so a %2 inside the plot would not be taken for the place
    // of the episodes.
    return FakeProvider::json(QStringLiteral(R"({"info":{"plot":"%1"},"episodes":{"1":[%2]}})")
                                  .arg(plot, episodes)
                                  .toUtf8());
}

// A record's one row as its list model gives it, checked against the record's own map (the
// detail screens' and the selected channel's); `display` gets the row's Qt::DisplayRole.
template <typename Record> QVariantMap listedRow(const Record &record, QVariant *display)
{
    // Reads the one record back by both ways a view can take, the map of the row and the display
    // role.
    RecordModel<Record> model;
    model.setItems({record});
    const QVariantMap row = model.get(0);
    if (row != recordMap(record))
        qWarning() << "the record's map differs from its row:" << recordMap(record) << row;
    *display = model.index(0).data(Qt::DisplayRole);
    // A data function has no good place for a check, so a mismatch is returned as an empty map,
    // which then fails against the expected row in the test itself.
    return row == recordMap(record) ? row : QVariantMap();
}

QStringList titles(const QList<SeriesEpisode> &episodes)
{
    QStringList list;
    for (const SeriesEpisode &episode : episodes)
        list << episode.title;
    return list;
}

} // namespace

// One loopback provider serves the whole run, while each test gets a new shell from init. A test
// sets the answers and their delays with serve, opens a record on the shell and compares the state
// while the request is pending and after it. The delays decide the order in which the answers
// come, so the tests about late answers rest on them.
class TestDetails : public QObject {
    Q_OBJECT

private:
    // Shared by the tests: init clears the recorded requests but not the handler, so a test that
    // needs certain answers calls serve first.
    FakeProvider provider;
    // Declared after the provider and so destroyed before it, and replaced for each test.
    std::unique_ptr<ShellFixture> fixture;
    // Points into the fixture and is valid from init until cleanup; it owns nothing.
    VorniNativeShellState *shell = nullptr;

    // Answers by the id the request names.
    void serve(QHash<QString, FakeResponse> movies, QHash<QString, FakeResponse> series)
    {
        // The handler outlives this call, so it holds copies of both tables.
        provider.setHandler(
            [movies, series](const RecordedRequest &request) -> std::optional<FakeResponse> {
                const QString action = request.queryValue(QStringLiteral("action"));
                // An id that is not in the table gets a 404, so a test makes a request fail by
                // leaving its id out.
                if (action == QLatin1String("get_vod_info"))
                    return movies.value(request.queryValue(QStringLiteral("vod_id")),
                                        FakeProvider::json("{}", 404));
                if (action == QLatin1String("get_series_info"))
                    return series.value(request.queryValue(QStringLiteral("series_id")),
                                        FakeProvider::json("{}", 404));
                // Other actions are left to the provider's own handling.
                return std::nullopt;
            });
    }

    // Another user on the same server makes another list, which is how the tests switch lists
    // without a second provider.
    XtreamProfile profile(const QString &user = QStringLiteral("mario"))
    {
        return A::profileWithStableId(makeProfile(provider.baseUrl(), user, kPassword));
    }

private slots:
    void initTestCase() { QVERIFY(provider.listen()); }

    // The profile is set directly, without loading a catalogue, so the requests a test sees are
    // its own.
    void init()
    {
        provider.clearRequests();
        fixture = std::make_unique<ShellFixture>();
        shell = &fixture->start();
        A::activeProfile(*shell) = profile();
    }

    // Ends the shell while the provider still listens.
    void cleanup() { fixture.reset(); }

    void openingAMovieShowsItsDetailThenItsDescription()
    {
        serve({{QStringLiteral("7"), later(description(QStringLiteral("Una trama.")), 100)}}, {});
        // Starting from another section shows that opening a movie changes it, while the menu and
        // the search text are set to values that must survive.
        A::section(*shell) = AppSection::favorites;
        A::menuMode(*shell) = true;
        A::searchQuery(*shell) = QStringLiteral("cerca");
        A::playerFocusMode(*shell) = false;
        // Returns when the whole task is done, so the description, held back for 100 ms, has
        // arrived by the checks below.
        ShellFixture::wait(shell->openMovie(movie(7, QStringLiteral("Il film"))));
        // At once: the movies section with the detail, the title and the status.
        QCOMPARE(shell->section(), AppSection::movies);
        QCOMPARE(shell->selectedMovie()->id, 7);
        QCOMPARE(shell->nowPlayingTitle(), QStringLiteral("Il film"));
        QCOMPARE(shell->status(), QStringLiteral("Dettaglio film: Il film"));
        QCOMPARE(shell->movieDescription(), QStringLiteral("Una trama."));
        // Nothing else moved.
        QVERIFY(shell->menuMode());
        QCOMPARE(shell->searchQuery(), QStringLiteral("cerca"));
        QCOMPARE(shell->selectedMovieValue().toMap().value(QStringLiteral("name")),
                 QVariant(QStringLiteral("Il film")));
    }

    // Three ways in which the detail that asked is no longer the one shown when the answer comes.
    void aMovieDescriptionThatAnswersLateIsDropped_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("another movie opened") << QStringLiteral("other");
        QTest::newRow("back to the grid") << QStringLiteral("back");
        QTest::newRow("another list") << QStringLiteral("list");
    }
    void aMovieDescriptionThatAnswersLateIsDropped()
    {
        QFETCH(QString, meanwhile);
        // A answers after 400 ms and B after 1200, so A's answer comes while B's is still out. An
        // empty description then shows that A's text was dropped, not that B's had replaced it.
        serve({{QStringLiteral("1"), later(description(QStringLiteral("Trama di A")), 400)},
               {QStringLiteral("2"), later(description(QStringLiteral("Trama di B")), 1200)}},
              {});
        auto first = shell->openMovie(movie(1, QStringLiteral("A")));
        if (meanwhile == QLatin1String("other")) {
            // The returned task is let go at once. This does not cancel it: a QCoro coroutine runs
            // on to its end, and B's description is waited for below.
            shell->openMovie(movie(2, QStringLiteral("B")));
        } else if (meanwhile == QLatin1String("back")) {
            shell->requestCloseMovieDetail();
        } else {
            // The same id in another list is another movie.
            A::activeProfile(*shell) = profile(QStringLiteral("luigi"));
        }
        // A QCoro task can be moved but not copied. Once it is done, A's answer has come and been
        // judged.
        ShellFixture::wait(std::move(first));
        QCOMPARE(shell->movieDescription(), QString());
        if (meanwhile == QLatin1String("other")) {
            // B's own answer must still be taken: dropping the old one must not end the new one.
            QTRY_COMPARE_WITH_TIMEOUT(shell->movieDescription(), QStringLiteral("Trama di B"),
                                      5000);
            QCOMPARE(shell->selectedMovie()->id, 2);
        }
    }

    // Both tables are empty, so the request gets a 404. The failure does not reach the status
    // line, which keeps the title of the detail.
    void aFailedDescriptionLeavesTheDetailAsItIs()
    {
        serve({}, {});
        ShellFixture::wait(shell->openMovie(movie(3, QStringLiteral("C"))));
        QCOMPARE(shell->status(), QStringLiteral("Dettaglio film: C"));
        QCOMPARE(shell->movieDescription(), QString());
        QVERIFY(shell->movieDetailOpen());
    }

    // The detail can be shown from the record alone; with no list there is no provider to ask, so
    // no request goes out.
    void withoutAListTheMovieDetailStillOpens()
    {
        A::activeProfile(*shell).reset();
        ShellFixture::wait(shell->openMovie(movie(3, QStringLiteral("C"))));
        QVERIFY(shell->movieDetailOpen());
        QVERIFY(provider.requests().isEmpty());
    }

    void openingASeriesLoadsItsEpisodes()
    {
        // Twelve episodes give codes with two-digit numbers, and the 200 ms leave time to look at
        // the loading state.
        serve({}, {{QStringLiteral("5"), later(seriesAnswer(QStringLiteral("Trama"), 12), 200)}});
        // The coroutine runs up to its first wait before the call returns, so the flag and the
        // status can be checked without running the event loop.
        auto open = shell->openSeries(show(5, QStringLiteral("Saga")));
        // While it loads: the detail with no episodes, the flag and the status.
        QVERIFY(shell->loadingSeries());
        QVERIFY(shell->busy());
        QCOMPARE(shell->selectedSeries()->id, 5);
        QCOMPARE(shell->status(), QStringLiteral("Caricamento episodi: Saga"));
        QVERIFY(shell->episodes().isEmpty());
        // The event loop runs in here; no answer can arrive before this line.
        ShellFixture::wait(std::move(open));
        QVERIFY(!shell->loadingSeries());
        QCOMPARE(shell->status(), QStringLiteral("Episodi caricati: Saga (12)"));
        QCOMPARE(shell->seriesPlot(), QStringLiteral("Trama"));
        QCOMPARE(shell->episodes().size(), 12);
        // The list the view shows carries the tile's code.
        auto *model = qobject_cast<QAbstractItemModel *>(shell->episodesModel());
        QCOMPARE(model->rowCount(), 12);
        // Roles are found by name, as the views do, so the test does not depend on their numbers.
        const int codeRole = model->roleNames().key("code");
        // Row 9 is the tenth episode: season 1 and number 10 give S01E10.
        QCOMPARE(model->index(9, 0).data(codeRole), QVariant(QStringLiteral("S01E10")));
        // Back: no series, no episodes; the plot stays.
        shell->requestCloseSeriesDetail();
        QVERIFY(!shell->seriesDetailOpen());
        // The model taken before is still the one in use and is emptied, not replaced.
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(shell->seriesPlot(), QStringLiteral("Trama"));
    }

    // The request carries the account's login, so the reason shown to the user must not repeat it.
    // The detail stays open, without episodes.
    void aFailedSeriesLoadSaysSoWithoutThePassword()
    {
        serve({}, {{QStringLiteral("5"), FakeProvider::json("{}", 500)}});
        ShellFixture::wait(shell->openSeries(show(5, QStringLiteral("Saga"))));
        QVERIFY(!shell->loadingSeries());
        QVERIFY2(shell->status().startsWith(QStringLiteral("Episodi non caricati: ")),
                 qPrintable(shell->status()));
        QVERIFY(!shell->status().contains(kPassword));
        QVERIFY(shell->seriesDetailOpen());
        QVERIFY(shell->episodes().isEmpty());
    }

    // The answer for a series the user has left behind must not fill the one now open, nor end
    // its loading.
    void aSeriesAnswerAfterAnotherSeriesWasOpenedIsDropped()
    {
        // A answers at 300 ms and B at 1200, so the checks after the first wait fall in the time
        // when only B is still loading.
        serve({}, {{QStringLiteral("1"), later(seriesAnswer(QStringLiteral("Trama A"), 3), 300)},
                   {QStringLiteral("2"), later(seriesAnswer(QStringLiteral("Trama B"), 2), 1200)}});
        auto first = shell->openSeries(show(1, QStringLiteral("A")));
        auto second = shell->openSeries(show(2, QStringLiteral("B")));
        ShellFixture::wait(std::move(first));
        QCOMPARE(shell->selectedSeries()->id, 2);
        QVERIFY(shell->episodes().isEmpty());
        QCOMPARE(shell->seriesPlot(), QString());
        QCOMPARE(shell->status(), QStringLiteral("Caricamento episodi: B"));
        // The flag belongs to the series opened last. If A's answer cleared it, the view would
        // show B as loaded and empty for the rest of the wait.
        QVERIFY(shell->loadingSeries());
        ShellFixture::wait(std::move(second));
        QCOMPARE(titles(shell->episodes()), (QStringList{"Ep 1", "Ep 2"}));
        QCOMPARE(shell->status(), QStringLiteral("Episodi caricati: B (2)"));
        QVERIFY(!shell->loadingSeries());
    }

    // Here no newer series has taken over the flag, so the late answer must still clear it, or the
    // shell would stay busy; its episodes and plot are dropped.
    void aSeriesAnswerAfterAListSwitchOnlyEndsTheLoading()
    {
        serve({}, {{QStringLiteral("1"), later(seriesAnswer(QStringLiteral("Trama A"), 3), 300)}});
        auto open = shell->openSeries(show(1, QStringLiteral("A")));
        A::activeProfile(*shell) = profile(QStringLiteral("luigi"));
        // Called after the new profile is set, so the open request now belongs to a list that is
        // no longer active.
        A::resetProfileScopedState(*shell);
        ShellFixture::wait(std::move(open));
        QVERIFY(!shell->loadingSeries());
        QVERIFY(shell->episodes().isEmpty());
        QCOMPARE(shell->seriesPlot(), QString());
    }

    // Unlike a movie, a series without a provider has no episodes to show, so nothing opens and
    // the status keeps its text.
    void withoutAListASeriesDoesNotOpen()
    {
        A::activeProfile(*shell).reset();
        const QString before = shell->status();
        ShellFixture::wait(shell->openSeries(show(1, QStringLiteral("A"))));
        QVERIFY(!shell->seriesDetailOpen());
        QVERIFY(!shell->loadingSeries());
        QCOMPARE(shell->status(), before);
    }

    void requestsFindTheRecordById()
    {
        serve({}, {});
        // The lists are filled directly; a request by id looks the record up in them.
        A::movies(*shell) = {movie(1, QStringLiteral("Uno")), movie(2, QStringLiteral("Due"))};
        A::series(*shell) = {show(9, QStringLiteral("Nove"))};
        // A value other than the expected 1, so that the move of the cursor shows.
        A::tvContentIndex(*shell) = 5;
        shell->requestOpenMovie(2);
        QCOMPARE(shell->selectedMovie()->name, QStringLiteral("Due"));
        // The detail's cursor on "Play", its second button, not on the grid's index.
        QCOMPARE(shell->tvContentIndex(), 1);
        shell->requestCloseMovieDetail();
        QVERIFY(!shell->movieDetailOpen());
        shell->requestOpenMovie(404); // not in the catalogue: nothing
        QVERIFY(!shell->movieDetailOpen());
        shell->requestOpenSeries(9);
        QCOMPARE(shell->selectedSeries()->name, QStringLiteral("Nove"));
        // Series 9 has no answer prepared and gets a 404. Waiting for the flag lets the load end
        // before cleanup takes the shell away.
        QTRY_VERIFY(!shell->loadingSeries());
    }

    void recentlyAddedIsTheCatalogueHeadWhateverTheFilters()
    {
        QList<VodMovie> catalogue;
        // Names run against ids: id 1 is "Film 200" and id 200 is "Film 1". A list sorted by name
        // would therefore not begin with id 1.
        for (int i = 1; i <= 200; ++i)
            catalogue << movie(i, QStringLiteral("Film %1").arg(201 - i));
        A::movies(*shell) = catalogue;
        A::movieCategoryId(*shell) = QStringLiteral("99");
        A::movieSort(*shell) = QStringLiteral("az");
        // No title contains this text, so a list that followed the search would be empty.
        shell->changeSearchQuery(QStringLiteral("zzz"));
        auto *model = qobject_cast<QAbstractItemModel *>(shell->recentlyAddedMoviesModel());
        // Of the 200 movies the first 175 are shown, in catalogue order: row 0 has id 1 and row
        // 174 has id 175.
        QCOMPARE(model->rowCount(), 175);
        const int idRole = model->roleNames().key("id");
        QCOMPARE(model->index(0, 0).data(idRole).toLongLong(), 1);
        QCOMPARE(model->index(174, 0).data(idRole).toLongLong(), 175);
        // Its cards show the marks like every other movie list.
        shell->toggleFavoriteMovieById(3);
        // Row 2 holds id 3, the movie just marked; the model must show the change without being
        // filled again.
        QCOMPARE(model->index(2, 0).data(model->roleNames().key("favorite")), QVariant(true));
    }

    // The role names the views bind to, each with its field's value, and nothing more: the
    // saved list's password never reaches a view.
    void everyRecordListShowsItsFieldsUnderTheirRoleNames_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QVariant>("display");
        QTest::addColumn<QVariantMap>("expected");
        QTest::addColumn<QString>("expectedDisplay");
        // Filled by listedRow and read by the next column of the same row. The chain runs from
        // left to right, so the value is set before it is added, and one variable serves all the
        // rows.
        QVariant display;

        // The password is set here and missing from the expected map. The maps are compared whole,
        // so a role that exposed it would fail the row. The display name equals the title because
        // a title is given.
        XtreamProfile profile;
        profile.id = QStringLiteral("p1");
        profile.title = QStringLiteral("Casa");
        profile.serverUrl = QStringLiteral("http://127.0.0.1:8080");
        profile.username = QStringLiteral("mario");
        profile.password = kPassword;
        profile.liveContainer = QStringLiteral("ts");
        QTest::newRow("saved list") << listedRow(profile, &display) << display
                                    << QVariantMap{{"id", "p1"},
                                                   {"title", "Casa"},
                                                   {"displayName", "Casa"},
                                                   {"serverUrl", "http://127.0.0.1:8080"},
                                                   {"username", "mario"},
                                                   {"liveContainer", "ts"}}
                                    << "Casa";

        const XtreamCategory category{QStringLiteral("7"), QStringLiteral("Sport")};
        QTest::newRow("category") << listedRow(category, &display) << display
                                  << QVariantMap{{"id", "7"}, {"name", "Sport"}} << "Sport";

        // The values are given in the order of the fields, so a field added in the middle of the
        // record would shift those after it; here and in the records below each value differs from
        // the others, and a swap shows.
        const LiveChannel channel{42,
                                  QStringLiteral("Canale Uno"),
                                  QStringLiteral("http://127.0.0.1/1.png"),
                                  QStringLiteral("7"),
                                  QStringLiteral("uno.it"),
                                  QStringLiteral("xtream"),
                                  3};
        QTest::newRow("channel") << listedRow(channel, &display) << display
                                 << QVariantMap{{"id", qint64(42)},
                                                {"name", "Canale Uno"},
                                                {"streamIcon", "http://127.0.0.1/1.png"},
                                                {"categoryId", "7"},
                                                {"epgChannelId", "uno.it"},
                                                {"catchup", "xtream"},
                                                {"archiveDays", qint64(3)}}
                                 << "Canale Uno";

        // The display text is the name; the rating is a text, not a number, and is passed on as
        // the provider wrote it.
        const VodMovie film{5,
                            QStringLiteral("Film"),
                            QStringLiteral("http://127.0.0.1/5.jpg"),
                            QStringLiteral("mkv"),
                            QStringLiteral("7.5"),
                            QStringLiteral("3")};
        QTest::newRow("movie") << listedRow(film, &display) << display
                               << QVariantMap{{"id", qint64(5)},
                                              {"name", "Film"},
                                              {"streamIcon", "http://127.0.0.1/5.jpg"},
                                              {"containerExtension", "mkv"},
                                              {"rating", "7.5"},
                                              {"categoryId", "3"}}
                               << "Film";

        const SeriesShow series{9,
                                QStringLiteral("Serie"),
                                QStringLiteral("http://127.0.0.1/9.jpg"),
                                QStringLiteral("8"),
                                QStringLiteral("4"),
                                QStringLiteral("2020")};
        QTest::newRow("series") << listedRow(series, &display) << display
                                << QVariantMap{{"id", qint64(9)},
                                               {"name", "Serie"},
                                               {"cover", "http://127.0.0.1/9.jpg"},
                                               {"rating", "8"},
                                               {"categoryId", "4"},
                                               {"year", "2020"}}
                                << "Serie";

        // The row has two entries that are no fields of the record: season 1 and number 3 give the
        // code S01E03, and "45 min" with "mkv" gives the subtitle "45 min · MKV".
        const SeriesEpisode episode{11, QStringLiteral("Pilota"), 1,
                                    3,  QStringLiteral("mkv"),    QStringLiteral("45 min")};
        QTest::newRow("episode") << listedRow(episode, &display) << display
                                 << QVariantMap{{"id", qint64(11)},
                                                {"title", "Pilota"},
                                                {"season", qint64(1)},
                                                {"episodeNum", qint64(3)},
                                                {"containerExtension", "mkv"},
                                                {"duration", "45 min"},
                                                {"code", "S01E03"},
                                                {"subtitle", "45 min · MKV"}}
                                 << "Pilota";
    }
    // A row that listedRow found to differ from the record's own map arrives here empty and fails.
    void everyRecordListShowsItsFieldsUnderTheirRoleNames()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QVariant, display);
        QFETCH(QVariantMap, expected);
        QFETCH(QString, expectedDisplay);
        QCOMPARE(row, expected);
        QCOMPARE(display, QVariant(expectedDisplay));
    }

    // Each number is padded to two digits and written in full when longer. A number of zero or
    // less leaves its part out, letter included, and with both parts gone the code is "EP".
    void episodeCodesAndSubtitles_data()
    {
        QTest::addColumn<qint64>("season");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("code");
        QTest::newRow("season and number") << qint64(1) << qint64(3) << "S01E03";
        QTest::newRow("two digits each") << qint64(2) << qint64(10) << "S02E10";
        QTest::newRow("no season") << qint64(0) << qint64(7) << "E07";
        QTest::newRow("no number") << qint64(12) << qint64(0) << "S12";
        QTest::newRow("neither") << qint64(0) << qint64(0) << "EP";
        QTest::newRow("numbers over 99 in full") << qint64(100) << qint64(1234) << "S100E1234";
        QTest::newRow("negative as none") << qint64(-1) << qint64(-5) << "EP";
    }
    void episodeCodesAndSubtitles()
    {
        QFETCH(qint64, season);
        QFETCH(qint64, number);
        QFETCH(QString, code);
        QCOMPARE(medialabels::episodeCode(season, number), code);
    }

    // What plays is called series - episode, unless the provider's title names the series.
    void episodePlayTitles_data()
    {
        // The first column is the name of the series, the second the provider's title for the
        // episode, the third what is shown while it plays.
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("episode");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain episode title") << "Commissario Lanza"
                                             << "Il ritorno"
                                             << "Commissario Lanza - Il ritorno";
        QTest::newRow("already named") << "Commissario Lanza"
                                       << "Commissario Lanza - S01E02 - Il ritorno"
                                       << "Commissario Lanza - S01E02 - Il ritorno";
        // Blanks around both names and the difference in case are ignored for the comparison. The
        // result is the episode's title in its own spelling, without the blanks.
        QTest::newRow("other case and blanks") << " Commissario Lanza "
                                               << "  commissario lanza: S01E02"
                                               << "commissario lanza: S01E02";
        // A title that is just the name of the series is not doubled to "Lanza - Lanza".
        QTest::newRow("only the name") << "Lanza"
                                       << "Lanza"
                                       << "Lanza";
        // The title begins with the same letters, but the word goes on, so the name counts as
        // missing and is put in front.
        QTest::newRow("a longer word is no repeat") << "Lanza"
                                                    << "Lanzarote di notte"
                                                    << "Lanza - Lanzarote di notte";
        // Only a name at the start counts as already there.
        QTest::newRow("name elsewhere") << "Lanza"
                                        << "Il ritorno di Lanza"
                                        << "Lanza - Il ritorno di Lanza";
        // With no name there is no separator either.
        QTest::newRow("no series name") << ""
                                        << "Il ritorno"
                                        << "Il ritorno";
    }
    void episodePlayTitles()
    {
        QFETCH(QString, series);
        QFETCH(QString, episode);
        QFETCH(QString, title);
        QCOMPARE(medialabels::episodePlayTitle(series, episode), title);
    }

    // The container is put in capitals. The dot stands between two parts, so a missing duration
    // leaves "MKV" alone with nothing before it.
    void episodeSubtitles()
    {
        QCOMPARE(medialabels::episodeSubtitle(QString(), QStringLiteral("mkv")),
                 QStringLiteral("MKV"));
        QCOMPARE(medialabels::episodeSubtitle(QStringLiteral("45 min"), QStringLiteral("mp4")),
                 QStringLiteral("45 min · MP4"));
    }
};

// Needs no GUI application: the models are read directly, without a view.
QTEST_GUILESS_MAIN(TestDetails)
#include "tst_details.moc"
