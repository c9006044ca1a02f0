// Favourite and watch-later marks, kept per list in the preferences.
#include <QTest>

#include "shell_fixture.h"
#include "shell_test_access.h"
#include "test_records.h"

using A = ShellTestAccess;

namespace {

using testrecords::movie;

} // namespace

// Toggles favourite and watch-later movies on a real shell and compares the ids held in memory
// with the string lists read back from its preference store. Before each test init() builds a new
// fixture and makes `first` the active list, so no marks carry over. Tests switch lists by loading
// the other list's marks and then changing the active profile, since a toggle is stored under the
// active list's key.
class TestUserLists : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ShellFixture> fixture;
    VorniNativeShellState *shell = nullptr;
    // makeProfile() sets no id, yet the preference keys end in it, so both profiles are given one
    // here.
    const XtreamProfile first = A::profileWithStableId(makeProfile(QStringLiteral("127.0.0.1:1")));
    const XtreamProfile second =
        A::profileWithStableId(makeProfile(QStringLiteral("127.0.0.1:2"), QStringLiteral("luigi")));

    // Gives nullopt for a key that was never written, which the last test tells apart from a
    // stored list.
    std::optional<QStringList> stored(const QString &key)
    {
        return ShellFixture::wait(fixture->preferences->getStringList(key));
    }

private slots:
    void init()
    {
        fixture = std::make_unique<ShellFixture>();
        shell = &fixture->start();
        // Set only after start() has waited for the restore, so that the restore does not replace
        // it.
        A::activeProfile(*shell) = first;
    }

    void cleanup() { fixture.reset(); }

    void keysNameTheList()
    {
        QCOMPARE(A::favoriteMoviesKey(first),
                 QStringLiteral("vorni.native.favorite_movies.") + first.id);
        QCOMPARE(A::watchLaterMoviesKey(first),
                 QStringLiteral("vorni.native.watch_later_movies.") + first.id);
    }

    void storesIdsAsSortedTexts()
    {
        // Memory keeps the order of toggling (9, 100, 10), while the store sorts the ids as texts:
        // "10", "100", "9".
        for (qint64 id : {9, 100, 10})
            A::toggleFavoriteMovie(*shell, movie(id));
        A::toggleWatchLaterMovie(*shell, movie(10)); // both marks on one movie
        QCOMPARE(stored(A::favoriteMoviesKey(first)),
                 (QStringList{QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("9")}));
        QCOMPARE(stored(A::watchLaterMoviesKey(first)), QStringList{QStringLiteral("10")});
        QCOMPARE(A::favoriteMovieIds(*shell).values(), (QList<qint64>{9, 100, 10}));
    }

    void markingTwiceLeavesTheListsAsBefore()
    {
        A::toggleFavoriteMovie(*shell, movie(5));
        A::toggleWatchLaterMovie(*shell, movie(6));
        A::toggleFavoriteMovie(*shell, movie(7));
        // The second toggle of 7 takes the mark away, so only 5 is left.
        A::toggleFavoriteMovie(*shell, movie(7));
        QCOMPARE(stored(A::favoriteMoviesKey(first)), QStringList{QStringLiteral("5")});
        QCOMPARE(stored(A::watchLaterMoviesKey(first)), QStringList{QStringLiteral("6")});
    }

    void eachListHasItsOwnMarks()
    {
        A::toggleFavoriteMovie(*shell, movie(1));
        A::toggleWatchLaterMovie(*shell, movie(2));
        // Loading replaces the marks in memory, so those of `first` must be gone before 3 is
        // toggled for `second`.
        ShellFixture::wait(A::loadUserLists(*shell, second));
        A::activeProfile(*shell) = second;
        QVERIFY(A::favoriteMovieIds(*shell).isEmpty());
        QVERIFY(A::watchLaterMovieIds(*shell).isEmpty());
        A::toggleFavoriteMovie(*shell, movie(3));

        // The active profile is still `second`: the marks loaded are those of the profile passed
        // in.
        ShellFixture::wait(A::loadUserLists(*shell, first));
        QCOMPARE(A::favoriteMovieIds(*shell).values(), QList<qint64>{1});
        QCOMPARE(A::watchLaterMovieIds(*shell).values(), QList<qint64>{2});
        QCOMPARE(stored(A::favoriteMoviesKey(second)), QStringList{QStringLiteral("3")});
    }

    void entriesThatAreNotNumbersAreDroppedAndVanishAtTheNextWrite()
    {
        ShellFixture::wait(fixture->preferences->setStringList(
            A::favoriteMoviesKey(first),
            {QStringLiteral("12"), QStringLiteral("dodici"), QStringLiteral(" 13 "), QString(),
             QStringLiteral("1.5"), QStringLiteral("0x10")}));
        ShellFixture::wait(A::loadUserLists(*shell, first));
        // " 13 " is trimmed and "0x10" is read as hexadecimal 16; "dodici", the empty text and
        // "1.5" are dropped.
        QCOMPARE(A::favoriteMovieIds(*shell).values(), (QList<qint64>{12, 13, 16}));
        A::toggleWatchLaterMovie(*shell, movie(4)); // any toggle writes both lists
        QCOMPARE(stored(A::favoriteMoviesKey(first)),
                 (QStringList{QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("16")}));
    }

    void bothListsReachTheDiskWhenTheProgramEndsRightAfterAToggle()
    {
        A::toggleFavoriteMovie(*shell, movie(5));
        ShellFixture::wait(A::persistUserLists(*shell));
        // Nothing waits for this toggle's write, so it has to survive the teardown that follows.
        A::toggleWatchLaterMovie(*shell, movie(6));
        // The shell and its store end before the event loop runs again, as at quitting.
        fixture->reopenPreferences();
        // reopenPreferences() has destroyed the shell, so the old pointer must not be used again.
        shell = nullptr;
        QCOMPARE(stored(A::watchLaterMoviesKey(first)), QStringList{QStringLiteral("6")});
        QCOMPARE(stored(A::favoriteMoviesKey(first)), QStringList{QStringLiteral("5")});
    }

    void withoutAnActiveListNothingIsWritten()
    {
        // With no active profile there is no key to store under, so the toggle changes memory
        // only.
        A::activeProfile(*shell).reset();
        A::toggleFavoriteMovie(*shell, movie(8));
        ShellFixture::wait(A::persistUserLists(*shell));
        QVERIFY(A::favoriteMovieIds(*shell).contains(8)); // kept in memory
        QCOMPARE(stored(A::favoriteMoviesKey(first)), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestUserLists)
#include "tst_user_lists.moc"
