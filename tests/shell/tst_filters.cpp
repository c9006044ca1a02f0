// The derived lists the screens show, and the models that carry them to the views.
#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include "derived_lists.h"
#include "record_list_models.h"
#include "shell_fixture.h"
#include "shell_test_access.h"
#include "test_records.h"

using A = ShellTestAccess;

namespace {

// The movies of these tests are in category "10" unless they say otherwise.
VodMovie movie(qint64 id, const QString &name, const QString &category = QStringLiteral("10"))
{
    return testrecords::movie(id, name, std::nullopt, category);
}

using testrecords::channel;

// Keeps the order and any repeats of the records, so comparing two results checks the order of a
// list as well as its members. The generic parameter lets it take movies, channels and series
// alike, since it only reads their name.
QStringList names(const auto &records)
{
    QStringList out;
    for (const auto &record : records)
        out << record.name;
    return out;
}

// The rules written out the plain way, to hold the kept-between-calls version against.
QList<VodMovie> reference(const QList<VodMovie> &movies, const QString &category,
                          const QString &query, const QString &sort)
{
    // A query made only of blanks ends up empty here and so lets every name through. Blanks inside
    // the query are kept and have to match.
    const QString needle = query.trimmed().toLower();
    QList<VodMovie> out;
    for (const VodMovie &m : movies)
        if ((category.isEmpty() || m.categoryId == category) &&
            (needle.isEmpty() || m.name.toLower().contains(needle)))
            out << m;
    // Only the exact text "az" sorts; any other mode keeps the order of the input. The sort is
    // stable, so names that are equal once lower-cased, such as "alpha" and "Alpha", stay in the
    // order they came in.
    if (sort == QLatin1String("az"))
        std::stable_sort(out.begin(), out.end(), [](const VodMovie &a, const VodMovie &b) {
            const QString x = a.name.toLower(), y = b.name.toLower();
            // The views compare by the numeric value of each UTF-16 unit, with no locale rules.
            // They borrow the buffers of x and y, so both strings have to stay alive until the
            // comparison has returned.
            return std::u16string_view(reinterpret_cast<const char16_t *>(x.utf16()),
                                       size_t(x.size())) <
                   std::u16string_view(reinterpret_cast<const char16_t *>(y.utf16()),
                                       size_t(y.size()));
        });
    // The cut comes last, so a sorted list holds the first 175 names of the whole match and not a
    // sorted version of the first 175 found. A shorter list is returned whole.
    return out.mid(0, 175);
}

// Gives 1 to 6 characters, as the upper bound of 7 is excluded. A blank can land at either end of
// a name; the filter trims the query but not the name.
QString randomName(QRandomGenerator &random)
{
    // So few different letters make short queries hit often. Having both cases, accented letters
    // and a Greek one means that lower-casing changes both the matches and the order.
    static const QString letters = QStringLiteral("abcAB Zzèé1ÀΩ-");
    QString name;
    const int length = random.bounded(1, 7);
    for (int i = 0; i < length; ++i)
        name += letters.at(random.bounded(qsizetype(letters.size())));
    return name;
}

// Ids run from 1 to count without repeats, while names may repeat. Categories are "0", "1" and
// "2", so "3" is a category without any movie.
QList<VodMovie> randomMovies(QRandomGenerator &random, int count)
{
    QList<VodMovie> movies;
    for (int i = 0; i < count; ++i)
        movies << movie(i + 1, randomName(random), QString::number(random.bounded(3)));
    return movies;
}

} // namespace

// Each test writes inputs straight into the shell through A, then reads a derived list or a model
// and compares it with the expected records. Since Q_OBJECT stands in a .cpp file, the generated
// .moc has to be included at the end.
class TestFilters : public QObject {
    Q_OBJECT

private:
    // Owns the shell that the pointer below refers to.
    std::unique_ptr<ShellFixture> fixture;
    // Borrowed from the fixture and valid only between init() and cleanup().
    VorniNativeShellState *shell = nullptr;

private slots:
    // Qt Test runs this before each test function and again before each data row, so no category,
    // query or mark carries over from one case to the next.
    void init()
    {
        fixture = std::make_unique<ShellFixture>();
        shell = &fixture->start();
    }

    // Also runs after a failed check. The shell goes away with the fixture, so the pointer is
    // cleared along with it.
    void cleanup()
    {
        fixture.reset();
        shell = nullptr;
    }

    void limitsTo175AfterSorting()
    {
        QList<VodMovie> movies;
        // Names run against the ids: id 1 is "Titolo 499" and id 500 is "Titolo 000". Padding to
        // three digits makes the text order equal to the numeric order.
        for (int i = 0; i < 500; ++i)
            movies << movie(i + 1, QStringLiteral("Titolo %1").arg(499 - i, 3, 10, QChar(u'0')));
        A::movies(*shell) = movies;
        QCOMPARE(A::filteredMovies(*shell).size(), 175);
        QCOMPARE(A::filteredMovies(*shell).first().id, 1); // provider order

        A::movieSort(*shell) = QStringLiteral("az");
        // Cutting before sorting would leave only the names 499 down to 325, and the first would
        // then be "Titolo 325" and not "Titolo 000".
        const QList<VodMovie> sorted = A::filteredMovies(*shell);
        QCOMPARE(sorted.size(), 175);
        QCOMPARE(sorted.first().name, QStringLiteral("Titolo 000"));
        QCOMPARE(sorted.last().name, QStringLiteral("Titolo 174"));

        A::movieSort(*shell) = QStringLiteral("rating"); // any other mode is the provider's order
        QCOMPARE(A::filteredMovies(*shell).first().id, 1);
    }

    void sortsByUtf16CodeUnitAfterLowerCasing()
    {
        // The lower-cased first units are 0x28 for "(", 0x31 for "1", 0x61 for "a", 0x7A for "z",
        // 0xE9 for "é", 0x3C9 for "ω", 0xD835 and 0xFB00, which gives the expected order. Ids 4
        // and 7 have the same key and keep their input order.
        const QList<VodMovie> movies = {
            movie(1, QStringLiteral("zeta")),  movie(2, QStringLiteral("Éclair")),
            movie(3, QStringLiteral("1917")),  movie(4, QStringLiteral("alpha")),
            movie(5, QStringLiteral("ﬀ")),     movie(6, QStringLiteral("𝒜")),
            movie(7, QStringLiteral("Alpha")), movie(8, QStringLiteral("(Extra)")),
            movie(9, QStringLiteral("Ωmega")),
        };
        const QList<VodMovie> sorted = A::sortMovies(movies, QStringLiteral("az"));
        // U+1D49C is a surrogate pair (0xD835 ...): before U+FB00 by code unit, after it by code
        // point.
        QCOMPARE(
            names(sorted),
            (QStringList{QStringLiteral("(Extra)"), QStringLiteral("1917"), QStringLiteral("alpha"),
                         QStringLiteral("Alpha"), QStringLiteral("zeta"), QStringLiteral("Éclair"),
                         QStringLiteral("Ωmega"), QStringLiteral("𝒜"), QStringLiteral("ﬀ")}));
        QCOMPARE(movies.first().name, QStringLiteral("zeta")); // the input is left alone
        QCOMPARE(A::sortMovies(movies, QStringLiteral("default")), movies);

        // The same records now go through the shell's own filtered list, which has to agree with
        // the direct call.
        A::movies(*shell) = movies;
        A::movieSort(*shell) = QStringLiteral("az");
        QCOMPARE(names(A::filteredMovies(*shell)), names(sorted));
        // Series follow the same rule. Without lower-casing, "Zorro" would come first, because "Z"
        // is 0x5A and "a" is 0x61.
        SeriesShow late, early;
        late.name = QStringLiteral("Zorro");
        early.name = QStringLiteral("anna");
        QCOMPARE(names(A::sortSeries({late, early}, QStringLiteral("az"))),
                 (QStringList{QStringLiteral("anna"), QStringLiteral("Zorro")}));
    }

    // The column live is the expected list after category and search; epg is the expected list of
    // guide channels, which follows the category but ignores the search.
    void filtersByCategoryAndSearch_data()
    {
        QTest::addColumn<QString>("liveCategory");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("live");
        QTest::addColumn<QStringList>("epg");
        QTest::newRow("everything")
            << ""
            << "" << QStringList{"RAI 1 HD", "Rai News", "Canale 5", "Città TV"}
            << QStringList{"RAI 1 HD", "Rai News", "Canale 5", "Città TV"};
        QTest::newRow("a category") << "news"
                                    << "" << QStringList{"Rai News"} << QStringList{"Rai News"};
        QTest::newRow("a category that no longer exists means all")
            << "sport"
            << "" << QStringList{"RAI 1 HD", "Rai News", "Canale 5", "Città TV"}
            << QStringList{"RAI 1 HD", "Rai News", "Canale 5", "Città TV"};
        QTest::newRow("search ignores case and blanks")
            << ""
            << "  rAi " << QStringList{"RAI 1 HD", "Rai News"}
            << QStringList{"RAI 1 HD", "Rai News", "Canale 5", "Città TV"};
        QTest::newRow("search within a category")
            << "gen"
            << "rai" << QStringList{"RAI 1 HD"} << QStringList{"RAI 1 HD", "Canale 5", "Città TV"};
        // Lower-casing leaves "à" as it is, so "citta" is not part of "città tv".
        QTest::newRow("accents are not folded")
            << ""
            << "citta" << QStringList{}
            << QStringList{"RAI 1 HD", "Rai News", "Canale 5", "Città TV"};
        QTest::newRow("an accented search")
            << ""
            << "CITTÀ" << QStringList{"Città TV"}
            << QStringList{"RAI 1 HD", "Rai News", "Canale 5", "Città TV"};
        // "RAI 1 HD" and "Rai News" are neighbours in the list. Joined without a separator they
        // would read "rai 1 hdrai news", which contains "hdrai", so a match has to lie inside a
        // single name.
        QTest::newRow("a search across two neighbouring names finds neither")
            << ""
            << "hdrai" << QStringList{}
            << QStringList{"RAI 1 HD", "Rai News", "Canale 5", "Città TV"};
        QTest::newRow("nothing matches")
            << ""
            << "xyz" << QStringList{}
            << QStringList{"RAI 1 HD", "Rai News", "Canale 5", "Città TV"};
    }

    void filtersByCategoryAndSearch()
    {
        QFETCH(QString, liveCategory);
        QFETCH(QString, query);
        QFETCH(QStringList, live);
        QFETCH(QStringList, epg);
        // Only these two ids exist, which is what makes "sport" in the data an outdated category.
        A::liveCategories(*shell) = {
            XtreamCategory{QStringLiteral("news"), QStringLiteral("News")},
            XtreamCategory{QStringLiteral("gen"), QStringLiteral("Generali")}};
        A::liveChannels(*shell) = {channel(1, QStringLiteral("RAI 1 HD"), QStringLiteral("gen")),
                                   channel(2, QStringLiteral("Rai News"), QStringLiteral("news")),
                                   channel(3, QStringLiteral("Canale 5"), QStringLiteral("gen")),
                                   channel(4, QStringLiteral("Città TV"), QStringLiteral("gen"))};
        A::liveCategoryId(*shell) = liveCategory;
        A::searchQuery(*shell) = query;
        QCOMPARE(names(A::filteredLive(*shell)), live);
        QCOMPARE(names(A::epgChannels(*shell)), epg);
        // An id that is not among the categories reads back as empty, and empty means all. That is
        // why the "sport" row expects the full lists.
        QCOMPARE(A::validLiveCategoryId(*shell),
                 liveCategory == QLatin1String("sport") ? QString() : liveCategory);
    }

    void anUnknownMovieCategoryShowsNothing()
    {
        A::movies(*shell) = {movie(1, QStringLiteral("Uno"), QStringLiteral("10"))};
        A::series(*shell) = {};
        // Unlike a live category, an unknown movie category does not fall back to all movies: no
        // movie has the id "99", so the list is empty.
        A::movieCategoryId(*shell) = QStringLiteral("99");
        QVERIFY(A::filteredMovies(*shell).isEmpty());
        A::movieCategoryId(*shell) = QStringLiteral("10");
        QCOMPARE(A::filteredMovies(*shell).size(), 1);
    }

    void markedMoviesFollowTheCatalogue()
    {
        A::movies(*shell) = {movie(1, QStringLiteral("Uno")), movie(2, QStringLiteral("Due")),
                             movie(3, QStringLiteral("Tre"))};
        // The marks go in as 3, 99, 1, yet the result is "Uno", "Tre": the order comes from the
        // catalogue and not from the marking. Id 99 has no movie and is left out without leaving a
        // gap.
        for (qint64 id : {3, 99, 1})
            A::favoriteMovieIds(*shell).insert(id);
        A::watchLaterMovieIds(*shell).insert(2);
        QCOMPARE(names(A::favoriteMovies(*shell)),
                 (QStringList{QStringLiteral("Uno"), QStringLiteral("Tre")}));
        QCOMPARE(names(A::watchLaterMovies(*shell)), QStringList{QStringLiteral("Due")});
    }

    void categoryName_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("none") << ""
                              << "Tutte le categorie";
        QTest::newRow("known") << "2"
                               << "Seconda";
        QTest::newRow("first of two with the id") << "1"
                                                  << "Prima";
        // An id that no category has still gets a readable label, built from the id itself.
        QTest::newRow("unknown") << "77"
                                 << "Categoria 77";
    }

    void categoryName()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        // The id "1" appears twice, and the first entry, "Prima", decides the name.
        const QList<XtreamCategory> categories = {{QStringLiteral("1"), QStringLiteral("Prima")},
                                                  {QStringLiteral("2"), QStringLiteral("Seconda")},
                                                  {QStringLiteral("1"), QStringLiteral("Doppia")}};
        QCOMPARE(A::categoryName(categories, id), name);
    }

    void unchangedInputsCostNoWork()
    {
        QRandomGenerator random(7);
        A::movies(*shell) = randomMovies(random, 2000);
        A::searchQuery(*shell) = QStringLiteral("a");
        A::movieSort(*shell) = QStringLiteral("az");
        // The first read fills the kept result. The inputs were set directly, outside update(), so
        // the read itself has to notice what changed.
        const QList<VodMovie> first = A::filteredMovies(*shell);
        // Taken after that first read, so the checks below depend only on how far the counter
        // moves and not on where it starts.
        const int work = A::derivedLists(*shell).movies.recomputations();
        // A status update, another list's change: nothing this list depends on.
        shell->update([&] { A::liveChannels(*shell) = {channel(1, QStringLiteral("x"), {})}; });
        QCOMPARE(A::filteredMovies(*shell), first);
        QCOMPARE(A::filteredMovies(*shell), first);
        QCOMPARE(A::derivedLists(*shell).movies.recomputations(), work);
        A::searchQuery(*shell) = QStringLiteral(" A ");
        QCOMPARE(A::filteredMovies(*shell), first); // the same search text once trimmed
        QCOMPARE(A::derivedLists(*shell).movies.recomputations(), work);
        // A query that differs after trimming and lower-casing must cost exactly one new
        // computation. The read below is made for that effect and its result is dropped.
        A::searchQuery(*shell) = QStringLiteral("ab");
        A::filteredMovies(*shell);
        QCOMPARE(A::derivedLists(*shell).movies.recomputations(), work + 1);
    }

    void keptResultsMatchThePlainRules()
    {
        // Typing, deleting, switching category and sort, and new catalogues in random order.
        QRandomGenerator random(20260301);
        QList<VodMovie> movies = randomMovies(random, 3000);
        A::movies(*shell) = movies;
        QString query;
        // State carries over from step to step, so each read starts from whatever the earlier
        // steps left behind. A kept result that is reused wrongly shows up as a difference from
        // the plain rules.
        for (int step = 0; step < 400; ++step) {
            switch (random.bounded(8)) {
            case 0:
            case 1:
            case 2:
                // One character at a time, like typing. It may be a blank, which counts only once
                // something follows it.
                query += randomName(random).left(1);
                break;
            case 3:
                // On an empty query this does nothing, so the step repeats the read with unchanged
                // inputs.
                query.chop(1);
                break;
            case 4:
                // One time in four the category is cleared. Otherwise it is "0" to "3", where "3"
                // matches no movie and has to give an empty list.
                A::movieCategoryId(*shell) =
                    random.bounded(4) == 0 ? QString() : QString::number(random.bounded(4));
                break;
            case 5:
                A::movieSort(*shell) = A::movieSort(*shell) == QLatin1String("az")
                                           ? QStringLiteral("default")
                                           : QStringLiteral("az");
                break;
            case 6:
                // Half the time a new catalogue of 1 to 2999 movies; otherwise a copy built
                // element by element, equal in content but with storage of its own.
                movies = random.bounded(2) ? randomMovies(random, int(random.bounded(1, 3000)))
                                           : QList<VodMovie>(movies.cbegin(), movies.cend());
                A::movies(*shell) = movies;
                break;
            case 7:
                // Either clears the query or writes it in upper case with blanks around it, which
                // leaves the trimmed, lower-cased search text the same. Letters typed later land
                // after the added blank, which then becomes part of the search.
                query = random.bounded(2)
                            ? QString()
                            : QStringLiteral(" ") + query.toUpper() + QStringLiteral(" ");
                break;
            }
            A::searchQuery(*shell) = query;
            // Worked out afresh from the local copy of the movies and the category and sort now
            // set in the shell. The comparison covers whole records and their order.
            const QList<VodMovie> expected =
                reference(movies, A::movieCategoryId(*shell), query, A::movieSort(*shell));
            QVERIFY2(A::filteredMovies(*shell) == expected,
                     qPrintable(QStringLiteral("step %1, query \"%2\"").arg(step).arg(query)));
        }
    }

    void modelsKeepTheirIdentityAndOnlyReportRealChanges()
    {
        auto *movies = dynamic_cast<MovieListModel *>(shell->filteredMoviesModel());
        QVERIFY(movies);
        // Asking twice has to give the same object, because views hold on to the model they were
        // bound to.
        QCOMPARE(shell->filteredMoviesModel(), static_cast<QObject *>(movies));
        // The testers listen to the models from before the first change to the end of the test and
        // report an inconsistent signal or row count as a test failure.
        std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
        for (QObject *model :
             {shell->profilesModel(), shell->liveCategoriesModel(), shell->movieCategoriesModel(),
              shell->seriesCategoriesModel(), shell->filteredLiveModel(),
              shell->filteredMoviesModel(), shell->filteredSeriesModel(), shell->epgChannelsModel(),
              shell->favoriteMoviesModel(), shell->watchLaterMoviesModel()})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                qobject_cast<QAbstractItemModel *>(model),
                QAbstractItemModelTester::FailureReportingMode::QtTest));

        shell->update([&] {
            A::movies(*shell) = {movie(1, QStringLiteral("Uno")), movie(2, QStringLiteral("Due"))};
        });
        QCOMPARE(movies->rowCount(), 2);
        QCOMPARE(movies->get(1).value(QStringLiteral("name")).toString(), QStringLiteral("Due"));

        // The spies start after the first fill, so only the later changes are counted.
        QSignalSpy resets(movies, &QAbstractItemModel::modelReset);
        QSignalSpy changes(movies, &QAbstractItemModel::dataChanged);
        shell->update([] {}); // a status change and nothing else
        // The list is built anew with equal records. Silence here means that contents are
        // compared, not whether the list was assigned.
        shell->update([&] {
            A::movies(*shell) = {movie(1, QStringLiteral("Uno")), movie(2, QStringLiteral("Due"))};
        });
        QCOMPARE(resets.size(), 0);
        QCOMPARE(changes.size(), 0);

        // The same movies in the same places with a new name: the row changes, no reset.
        shell->update([&] {
            A::movies(*shell) = {movie(1, QStringLiteral("Uno")),
                                 movie(2, QStringLiteral("Due (nuovo)"))};
        });
        QCOMPARE(resets.size(), 0);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().at(0).toModelIndex().row(), 1);

        // A mark: the favourite role of the rows.
        QSignalSpy favoriteRows(movies, &QAbstractItemModel::dataChanged);
        // The new spy starts at zero, while the earlier one already holds the rename. Id 2 sits in
        // row 1, so the role turns true there and stays false in row 0.
        shell->toggleFavoriteMovieById(2);
        QCOMPARE(favoriteRows.size(), 1);
        QCOMPARE(favoriteRows.first().at(2).value<QList<int>>(),
                 QList<int>{MovieListModel::FavoriteRole});
        QCOMPARE(movies->data(movies->index(1), MovieListModel::FavoriteRole).toBool(), true);
        QCOMPARE(movies->data(movies->index(0), MovieListModel::FavoriteRole).toBool(), false);
        auto *favorites = dynamic_cast<MovieListModel *>(shell->favoriteMoviesModel());
        QCOMPARE(favorites->rowCount(), 1);
        QCOMPARE(shell->favoriteMovieCount(), 1);

        // A search that changes which movies are shown removes the rows that went, so the
        // cards of the rows that stay are kept.
        QSignalSpy removals(movies, &QAbstractItemModel::rowsRemoved);
        // "Due (nuovo)" does not contain "uno", so row 1 goes in a single removal and row 0 is
        // left untouched.
        shell->update([&] { A::searchQuery(*shell) = QStringLiteral("uno"); });
        QCOMPARE(resets.size(), 0);
        QCOMPARE(removals.size(), 1);
        QCOMPARE(removals.first().at(1).toInt(), 1);
        QCOMPARE(movies->rowCount(), 1);
        QCOMPARE(shell->filteredMoviesModel(), static_cast<QObject *>(movies));

        // Another category builds the list anew, even where it keeps a row.
        shell->update([&] { A::searchQuery(*shell).clear(); });
        QCOMPARE(resets.size(), 0);
        QCOMPARE(movies->rowCount(), 2);
        shell->update([&] {
            A::movies(*shell) = {movie(1, QStringLiteral("Uno")),
                                 movie(2, QStringLiteral("Due"), QStringLiteral("20"))};
        });
        // Drops whatever the catalogue change just above may have signalled, so the count below
        // belongs to the category switch alone.
        resets.clear();
        shell->update([&] { A::movieCategoryId(*shell) = QStringLiteral("10"); });
        QCOMPARE(resets.size(), 1);
        QCOMPARE(movies->rowCount(), 1);
    }

    // A new list is told as the rows that went and came when the rows that stay keep their
    // order; a reorder, or a list that keeps nothing, is a reset.
    void aNewListMovesOnlyTheRowsThatChanged_data()
    {
        QTest::addColumn<QList<qint64>>("before");
        QTest::addColumn<QList<qint64>>("after");
        QTest::addColumn<bool>("reset");
        // This and the next column count rows, not signals. A reset sends neither kind of row
        // signal, so both are 0 in the reset rows.
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("inserted");

        using L = QList<qint64>;
        QTest::newRow("narrowed") << L{1, 2, 3, 4, 5, 6} << L{2, 4, 5} << false << 3 << 0;
        QTest::newRow("widened") << L{2, 4} << L{1, 2, 3, 4, 5} << false << 0 << 3;
        // Ids 1 and 3 go, 5 and 6 come, and 2 stays ahead of 4, so no reset is needed.
        QTest::newRow("some went, some came") << L{1, 2, 3, 4} << L{2, 5, 4, 6} << false << 2 << 2;
        QTest::newRow("the same rows reordered") << L{1, 2, 3} << L{3, 2, 1} << true << 0 << 0;
        QTest::newRow("nothing kept") << L{1, 2} << L{3, 4} << true << 0 << 0;
        // With id 1 twice before and once after, the id alone cannot tell which row stayed.
        QTest::newRow("a repeated id") << L{1, 1, 2} << L{1, 2} << true << 0 << 0;
    }

    void aNewListMovesOnlyTheRowsThatChanged()
    {
        QFETCH(QList<qint64>, before);
        QFETCH(QList<qint64>, after);
        QFETCH(bool, reset);
        QFETCH(int, removed);
        QFETCH(int, inserted);

        // The name is derived from the id, so the same id always gives an equal record and the two
        // lists differ only in which rows they hold and where.
        auto records = [](const QList<qint64> &ids) {
            QList<VodMovie> list;
            for (qint64 id : ids)
                list << movie(id, QStringLiteral("Film %1").arg(id));
            return list;
        };
        MovieListModel model;
        model.setMovesRows(true);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setItems(records(before));
        // Where each row that stays is now, followed through the signals as a view would.
        QList<QPersistentModelIndex> rows;
        for (int row = 0; row < model.rowCount(); ++row)
            rows << QPersistentModelIndex(model.index(row));

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy counts(&model, &RecordListModel::countChanged);
        model.setItems(records(after));

        QCOMPARE(model.items(), records(after));
        QCOMPARE(resets.size(), reset ? 1 : 0);
        // Both signals carry the parent, the first row and the last row. Summing last - first + 1
        // makes the total independent of how the rows are grouped: one signal for rows 2 to 4
        // counts as three.
        auto rowsIn = [](const QSignalSpy &spy) {
            int total = 0;
            for (const QList<QVariant> &signal : spy)
                total += signal.at(2).toInt() - signal.at(1).toInt() + 1;
            return total;
        };
        QCOMPARE(rowsIn(removals), removed);
        QCOMPARE(rowsIn(insertions), inserted);
        // The count is announced only when the size differs, even with a reset: two rows replaced
        // by two others send nothing, while three becoming two send one signal.
        QCOMPARE(counts.size(), before.size() == after.size() ? 0 : 1);
        // A reset invalidates persistent indexes, so they can only be followed when rows were
        // moved one by one.
        if (!reset) {
            for (qsizetype i = 0; i < before.size(); ++i) {
                // A row that went gives -1 and its index has to be invalid; one that stayed has to
                // point at its new place. In "narrowed", id 4 moves from row 3 to row 1. The ids
                // are unique in the rows without a reset, so the lookup is unambiguous.
                const qsizetype now = after.indexOf(before.at(i));
                QCOMPARE(rows.at(i).isValid(), now >= 0);
                if (now >= 0)
                    QCOMPARE(rows.at(i).row(), int(now));
            }
        }
    }

    // A row that stays but whose record changed is told as changed after the moves.
    void aKeptRowWithANewRecordIsChanged()
    {
        MovieListModel model;
        model.setMovesRows(true);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setItems({movie(1, QStringLiteral("Uno")), movie(2, QStringLiteral("Due")),
                        movie(3, QStringLiteral("Tre"))});
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // Id 3 was in row 2 and slides to row 1 once id 2 has gone. The change therefore has to
        // name row 1 as both its first and last row, leaving out the unchanged "Uno".
        model.setItems({movie(1, QStringLiteral("Uno")), movie(3, QStringLiteral("Tre (nuovo)"))});
        QCOMPARE(resets.size(), 0);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(changes.first().at(1).toModelIndex().row(), 1);
        QCOMPARE(model.get(1).value(QStringLiteral("name")).toString(),
                 QStringLiteral("Tre (nuovo)"));
    }
};

// Runs the tests under a QCoreApplication, so there is an event loop but no display is needed.
QTEST_GUILESS_MAIN(TestFilters)
#include "tst_filters.moc"
