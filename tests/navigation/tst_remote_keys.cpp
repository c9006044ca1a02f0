/*
 * Drives the shell with remote-control keys and checks where the cursor, the section, the menu
 * mode, the focus and the status line end up. A typical case builds a Fixture, fills the lists,
 * arranges a start state, sends a key through handleShellKey() or runs the activation behind OK,
 * then compares the shell's state. The lists are filled before the key is sent, because item
 * counts, labels and clamping depend on them. A _data slot names the columns of a table and the
 * slot it belongs to fetches them by the same names and types. Tests that need a shell make their
 * own, so no navigation state passes from one to the next.
 */
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTask>

#include "fake_provider.h"
#include "navigation_fixture.h"
#include "remote_keys.h"
#include "test_recorders.h"
#include "test_records.h"

// QTest keeps the values of a data column through Qt's meta-type system, so the optional size is
// declared to it before the tables below use it. An empty optional stands for a shell that has no
// window.
Q_DECLARE_METATYPE(std::optional<QSizeF>)

namespace {

bool press(VorniNativeShellState &shell, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The last argument is the auto-repeat flag; false makes this a fresh press. The result tells
    // whether the shell took the key, which can be true even when nothing moved.
    return shell.handleShellKey(key, int(modifiers), false);
}

// The same number of items in every list a section shows: channels, movies (all marked as
// favourite and to watch), series; named "Canale i", "Film i", "Serie i".
void fillLists(VorniNativeShellState &shell, int items)
{
    QList<LiveChannel> channels;
    QList<VodMovie> movies;
    QList<SeriesShow> shows;
    for (int i = 0; i < items; ++i) {
        // Ids start at 100 for channels, 200 for movies and 300 for series, so an id found in a
        // stream address or a selection tells both the kind and the index: 102 is the channel at
        // index 2.
        channels << testrecords::channel(100 + i, QStringLiteral("Canale %1").arg(i));
        movies << testrecords::movie(200 + i, QStringLiteral("Film %1").arg(i));
        // The marks are added to the sets and nothing is removed, whereas the lists below are
        // replaced; call this once per shell. With 0 items the loop does not run and the three
        // lists become empty.
        Access::favoriteMovieIds(shell).insert(200 + i);
        Access::watchLaterMovieIds(shell).insert(200 + i);
        shows << testrecords::show(300 + i, QStringLiteral("Serie %1").arg(i));
    }
    Access::liveChannels(shell) = channels;
    Access::movies(shell) = movies;
    Access::series(shell) = shows;
}

XtreamProfile listAt(const QString &serverUrl, const QString &title = QStringLiteral("Casa"))
{
    XtreamProfile profile;
    // The id follows from the title, so two lists in one test need different titles to have
    // different ids.
    profile.id = QStringLiteral("list-") + title;
    profile.title = title;
    profile.serverUrl = serverUrl;
    profile.username = QStringLiteral("utente");
    profile.password = QStringLiteral("segreta-42");
    return profile;
}

// The same setup with the remote on another item.
Access::Setup atIndex(Access::Setup setup, int index)
{
    // The setup comes in by value, so the caller's own copy keeps its index and can be reused for
    // the next step.
    setup.tvContentIndex = index;
    return setup;
}

// Runs an activation to its end (its waits included).
void activate(VorniNativeShellState &shell)
{
    // The activation is a coroutine; waitFor() spins an event loop until it has finished, so the
    // checks after this call see its final state. Sending OK with press() gives no such wait.
    QCoro::waitFor(Access::activateTvContentSelection(shell));
}

} // namespace

class TestRemoteKeys : public QObject {
    Q_OBJECT

private slots:
    // The shell's debug trace lines are among those the tests read.
    void initTestCase()
    {
        // initTestCase runs once before the other slots and the rule holds for the whole process,
        // so each TraceRecorder created later can count on the debug lines being written.
        QLoggingCategory::setFilterRules(QStringLiteral("vorni.shell.debug=true"));
    }

    // Which key codes are remote keys: the table, the keypad flag and shortcut chords.
    void keyTable_data()
    {
        // The enum values travel as plain int, here and in the other tables, and are converted
        // back or compared as int in the test slot.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("action");
        const auto row = [](const char *name, int key, Qt::KeyboardModifiers modifiers,
                            RemoteKey action) {
            QTest::newRow(name) << key << int(modifiers) << int(action);
        };
        row("Up", Qt::Key_Up, Qt::NoModifier, RemoteKey::up);
        row("Down", Qt::Key_Down, Qt::NoModifier, RemoteKey::down);
        row("Left", Qt::Key_Left, Qt::NoModifier, RemoteKey::left);
        row("Right", Qt::Key_Right, Qt::NoModifier, RemoteKey::right);
        // The keypad flag does not count as a shortcut modifier: an arrow or Enter with it gives
        // the same action as without it, unlike the Ctrl and Alt rows at the end.
        row("keypad arrow", Qt::Key_Up, Qt::KeypadModifier, RemoteKey::up);
        row("Select", Qt::Key_Select, Qt::NoModifier, RemoteKey::ok);
        row("Enter", Qt::Key_Return, Qt::NoModifier, RemoteKey::ok);
        row("keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, RemoteKey::ok);
        row("Space", Qt::Key_Space, Qt::NoModifier, RemoteKey::ok);
        row("Escape", Qt::Key_Escape, Qt::NoModifier, RemoteKey::back);
        row("Back", Qt::Key_Back, Qt::NoModifier, RemoteKey::back);
        row("Tab", Qt::Key_Tab, Qt::NoModifier, RemoteKey::none);
        row("a letter", Qt::Key_A, Qt::NoModifier, RemoteKey::none);
        row("media key", Qt::Key_MediaPlay, Qt::NoModifier, RemoteKey::none);
        // Not a remote key in the default table; the next test adds it as a row and then expects
        // it to mean Back.
        row("Backspace", Qt::Key_Backspace, Qt::NoModifier, RemoteKey::none);
        row("Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, RemoteKey::none);
        row("Alt+Left", Qt::Key_Left, Qt::AltModifier, RemoteKey::none);
    }
    void keyTable()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, action);
        // Called without a table, so the default one is used.
        QCOMPARE(int(remoteKeyAction(key, Qt::KeyboardModifiers(modifiers))), action);
    }

    // A remote with other codes is served by a row of the table alone.
    void anotherRemoteIsARowOfTheTable()
    {
        // A local copy that is handed over explicitly; the shell's own table does not change, so
        // the other tests are unaffected.
        QList<RemoteKeyBinding> table = remoteKeyTable();
        table << RemoteKeyBinding{Qt::Key_Backspace, RemoteKey::back};
        QCOMPARE(remoteKeyAction(Qt::Key_Backspace, Qt::NoModifier, table), RemoteKey::back);
        // The list of move and OK keys leaves out the ones bound to Back, for an added row just as
        // for Escape in the default table.
        QVERIFY(!remoteMoveAndOkKeys(table).contains(Qt::Key_Backspace));
        QVERIFY(remoteMoveAndOkKeys().contains(Qt::Key_Select));
        QVERIFY(!remoteMoveAndOkKeys().contains(Qt::Key_Escape));
    }

    // Menu mode: the side bar cursor and the section it opens.
    void menuMode_data()
    {
        // The menu has two positions that change separately: menuSection is the highlighted entry
        // and section is the page shown. A row gives both before and after the key, and an empty
        // trace means that no line may be written.
        QTest::addColumn<int>("menuSection");
        QTest::addColumn<int>("section");
        QTest::addColumn<bool>("playerFocus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("wantMenuSection");
        QTest::addColumn<int>("wantSection");
        QTest::addColumn<bool>("wantMenuMode");
        QTest::addColumn<bool>("wantPlayerFocus");
        QTest::addColumn<QString>("trace");

        const int home = int(AppSection::home), live = int(AppSection::live),
                  movies = int(AppSection::movies), settings = int(AppSection::settings);
        const int none = int(Qt::NoModifier);
        // Already on the first entry, so nothing moves; the key still counts as handled and is not
        // passed on.
        QTest::newRow("Up on Home does nothing")
            << home << home << false << int(Qt::Key_Up) << none << true << home << home << true
            << false << QString();
        // Only the highlight moves, from home to live. The page stays on home until the entry is
        // opened with Right or OK.
        QTest::newRow("Down walks to Live TV")
            << home << home << false << int(Qt::Key_Down) << none << true << live << home << true
            << false << QStringLiteral("move menu from=AppSection.home to=AppSection.live delta=1");
        QTest::newRow("Left behaves like Up")
            << live << home << false << int(Qt::Key_Left) << none << true << home << home << true
            << false
            << QStringLiteral("move menu from=AppSection.live to=AppSection.home delta=-1");
        QTest::newRow("Down on the last entry does nothing")
            << settings << home << false << int(Qt::Key_Down) << none << true << settings << home
            << true << false << QString();
        // Opening makes the highlighted entry the page and leaves menu mode, so the next arrows
        // move inside the content. No "move menu" line is written, because the highlight stays
        // where it was.
        QTest::newRow("Right opens the highlighted section")
            << movies << home << false << int(Qt::Key_Right) << none << true << movies << movies
            << false << false << QString();
        QTest::newRow("Select opens it") << movies << home << false << int(Qt::Key_Select) << none
                                         << true << movies << movies << false << false << QString();
        QTest::newRow("keypad Enter opens it")
            << live << home << false << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true
            << live << live << false << false << QString();
        QTest::newRow("Space opens it")
            << settings << home << false << int(Qt::Key_Space) << none << true << settings
            << settings << false << false << QString();
        // What counts is the page, not the highlight: the highlight is on Live TV, but the page is
        // home, so Back has nowhere to go. This holds in the fixture's 1280x800 window;
        // backOnHomeMenu covers the other shapes.
        QTest::newRow("Back on home does nothing")
            << live << home << false << int(Qt::Key_Escape) << none << true << live << home << true
            << false << QString();
        // Goes to home in content mode: the highlight and the page both become home and menu mode
        // ends.
        QTest::newRow("Back elsewhere opens home")
            << movies << movies << false << int(Qt::Key_Back) << none << true << home << home
            << false << false << QString();
        // Player focus mode comes first: this Back ends it and leaves the page, the highlight and
        // menu mode alone. A second Back would be needed to go to home.
        QTest::newRow("Back in player focus mode only leaves it")
            << movies << movies << true << int(Qt::Key_Escape) << none << true << movies << movies
            << true << false << QString();
        // Not handled, so the caller can let Tab do its usual work; a key the shell takes would
        // never reach focus traversal.
        QTest::newRow("Tab is left to focus traversal")
            << live << home << false << int(Qt::Key_Tab) << none << false << live << home << true
            << false << QString();
        QTest::newRow("a shortcut chord is left alone")
            << live << home << false << int(Qt::Key_Down) << int(Qt::ControlModifier) << false
            << live << home << true << false << QString();
    }
    void menuMode()
    {
        QFETCH(int, menuSection);
        QFETCH(int, section);
        QFETCH(bool, playerFocus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, handled);
        QFETCH(int, wantMenuSection);
        QFETCH(int, wantSection);
        QFETCH(bool, wantMenuMode);
        QFETCH(bool, wantPlayerFocus);
        QFETCH(QString, trace);

        Fixture f;
        Access::Setup setup;
        setup.menuSection = AppSection(menuSection);
        setup.section = AppSection(section);
        setup.playerFocusMode = playerFocus;
        Access::arrange(*f.shell, setup);
        // Created after the state is arranged, so it holds only what the key press writes.
        TraceRecorder log;

        QCOMPARE(press(*f.shell, key, Qt::KeyboardModifiers(modifiers)), handled);
        QCOMPARE(f.shell->menuSectionIndex(), wantMenuSection);
        QCOMPARE(f.shell->sectionIndex(), wantSection);
        QCOMPARE(f.shell->menuMode(), wantMenuMode);
        QCOMPARE(f.shell->playerFocusMode(), wantPlayerFocus);
        // An empty expectation means an empty log, not "no check": a key that should be silent
        // fails here if it writes a line.
        QCOMPARE(log.untagged(), trace.isEmpty() ? QStringList() : QStringList{trace});
        // The side bar cursor never writes the status line.
        QCOMPARE(f.shell->status(), QStringLiteral("Pronto"));
    }

    // Back in the menu on home: a compact window shows the menu in a drawer over the page, and
    // Back leaves it for the page (the drawer closes with it); elsewhere it does nothing.
    void backOnHomeMenu_data()
    {
        QTest::addColumn<std::optional<QSizeF>>("window");
        QTest::addColumn<bool>("wantMenuMode");
        // Both small shapes count as compact, whether the window is low (1000x650) or narrow
        // (600x900). Without a window the shell behaves as in a wide one.
        QTest::newRow("compact window") << std::optional<QSizeF>(QSizeF(1000, 650)) << false;
        QTest::newRow("narrow and tall") << std::optional<QSizeF>(QSizeF(600, 900)) << false;
        QTest::newRow("wide window") << std::optional<QSizeF>(QSizeF(1280, 800)) << true;
        QTest::newRow("no window") << std::optional<QSizeF>() << true;
    }
    void backOnHomeMenu()
    {
        QFETCH(std::optional<QSizeF>, window);
        QFETCH(bool, wantMenuMode);
        Fixture f;
        // Can be set after the shell exists, because the fixture's callback returns the field's
        // present value each time it is asked.
        f.windowSize = window;
        Access::Setup setup;
        // The highlight and the content index differ from their defaults on purpose: if Back reset
        // either of them, the comparisons below would show it.
        setup.menuSection = AppSection::live;
        setup.section = AppSection::home;
        setup.tvContentIndex = 4;
        Access::arrange(*f.shell, setup);

        QVERIFY(press(*f.shell, Qt::Key_Escape));
        QCOMPARE(f.shell->menuMode(), wantMenuMode);
        QCOMPARE(f.shell->section(), AppSection::home);
        QCOMPARE(f.shell->menuSection(), AppSection::live);
        QCOMPARE(f.shell->tvContentIndex(), 4);
        QCOMPARE(f.shell->status(), QStringLiteral("Pronto"));
    }

    // Holding a key moves once: repeats and releases are not the shell's.
    void repeatsAndReleasesAreIgnored()
    {
        Fixture f;
        // True in the last argument marks an auto-repeat. The shell leaves it unhandled, so
        // holding Down cannot run through the whole menu.
        QVERIFY(!f.shell->handleShellKey(Qt::Key_Down, Qt::NoModifier, true));
        // Releases go through the overload that takes a QKeyEvent, since the one with a key code
        // has no way to tell a release from a press.
        const QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QVERIFY(!f.shell->handleShellKey(release));
        QCOMPARE(f.shell->menuSection(), AppSection::home);

        // The same key as a first press does move, which shows that the refusals above came from
        // the kind of event and not from the key.
        const QKeyEvent first(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QVERIFY(f.shell->handleShellKey(first));
        QCOMPARE(f.shell->menuSection(), AppSection::live);
    }

    // A text field keeps every key but Back, which returns focus to the shell in the same mode.
    void editingText_data()
    {
        QTest::addColumn<bool>("menuMode");
        QTest::newRow("content mode") << false;
        QTest::newRow("menu mode") << true;
    }
    void editingText()
    {
        QFETCH(bool, menuMode);
        Fixture f;
        fillLists(*f.shell, 5);
        Access::Setup setup;
        setup.section = setup.menuSection = AppSection::live;
        setup.menuMode = menuMode;
        setup.tvContentIndex = 2;
        Access::arrange(*f.shell, setup);
        // The shell asks the fixture's callback for this when a key arrives, so it must be set
        // before the first press.
        f.editingText = true;
        FocusLog focus(*f.shell);

        // Of these, Down, Left, Space and Return are remote keys and would move or activate if no
        // text were being edited. In content mode, for instance, Down would go from item 2 to item
        // 3. Here they must come back unhandled, so that the field gets them.
        for (int key : {int(Qt::Key_Down), int(Qt::Key_Left), int(Qt::Key_A), int(Qt::Key_Space),
                        int(Qt::Key_Return)})
            QVERIFY2(!press(*f.shell, key), qPrintable(remoteKeyLabel(key)));
        QCOMPARE(f.shell->tvContentIndex(), 2);
        QCOMPARE(f.shell->menuSection(), AppSection::live);
        // The refused keys must not ask for any focus change either, or the field would lose its
        // cursor while the user types.
        QVERIFY(focus.entries.isEmpty());

        QVERIFY(press(*f.shell, Qt::Key_Escape));
        // The order matters: the field gives up focus first, then the shell takes it. The null
        // node in the release request is what FocusLog writes as "release-focused".
        QCOMPARE(focus.entries,
                 (QStringList{QStringLiteral("release-focused"), QStringLiteral("shell")}));
        // Back was spent on leaving the field, so the mode, the section and the index are as
        // before; it does not also go one step back in the navigation.
        QCOMPARE(f.shell->menuMode(), menuMode);
        QCOMPARE(f.shell->section(), AppSection::live);
        QCOMPARE(f.shell->tvContentIndex(), 2);
    }

    // Content mode: moves by one item or one drawn row, clamped, and the ways back to the menu.
    void contentKeys_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("playerFocus");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("wantIndex");
        QTest::addColumn<bool>("wantMenuMode");
        QTest::addColumn<bool>("wantPlayerFocus");

        // The wide window draws five posters in a row and the narrow one four, as gridColumns
        // checks; the expected indexes below follow from these.
        const QSizeF wide(1280, 720), narrow(600, 900);
        const int movies = int(AppSection::movies);
        // Leaving to the side bar keeps the index, so the content cursor is still on item 0 when
        // the user returns.
        QTest::newRow("Left on the first item leaves to the side bar")
            << wide << movies << 10 << false << 0 << int(Qt::Key_Left) << 0 << true << false;
        QTest::newRow("Left elsewhere moves back one")
            << wide << movies << 10 << false << 3 << int(Qt::Key_Left) << 2 << false << false;
        QTest::newRow("Right on the last item does nothing")
            << wide << movies << 10 << false << 9 << int(Qt::Key_Right) << 9 << false << false;
        // One row down is the index plus the columns: 0 + 5 = 5.
        QTest::newRow("Down goes to the poster below in a 1280x720 window")
            << wide << movies << 10 << false << 0 << int(Qt::Key_Down) << 5 << false << false;
        // 8 + 4 = 12 lies past the last of ten items, so the cursor is clamped to 9 instead of
        // staying at 8.
        QTest::newRow("Down past the end stops on the last poster")
            << narrow << movies << 10 << false << 8 << int(Qt::Key_Down) << 9 << false << false;
        // The same at the other end: 2 - 4 = -2 becomes 0.
        QTest::newRow("Up past the start stops on the first poster")
            << narrow << movies << 10 << false << 2 << int(Qt::Key_Up) << 0 << false << false;
        // 1 + 4 = 5 in the narrow window.
        QTest::newRow("favourites step by the grid's row")
            << narrow << int(AppSection::favorites) << 10 << false << 1 << int(Qt::Key_Down) << 5
            << false << false;
        // 6 - 5 = 1 in the wide window.
        QTest::newRow("downloads step by the grid's row")
            << wide << int(AppSection::downloads) << 10 << false << 6 << int(Qt::Key_Up) << 1
            << false << false;
        // A list has one item per row, so Up goes from 3 to 2 even in a window whose grids have
        // five columns.
        QTest::newRow("Live TV steps one channel") << wide << int(AppSection::live) << 10 << false
                                                   << 3 << int(Qt::Key_Up) << 2 << false << false;
        // The fixture saves no lists here, so the page has only its six form rows, 0 to 5, and 3
        // goes to 4.
        QTest::newRow("settings step one row") << wide << int(AppSection::settings) << 0 << false
                                               << 3 << int(Qt::Key_Down) << 4 << false << false;
        // With no items there is no valid index to clamp to; the cursor stays at 0 and the key is
        // still handled.
        QTest::newRow("an empty section ignores moves")
            << wide << int(AppSection::favorites) << 0 << false << 0 << int(Qt::Key_Down) << 0
            << false << false;
        // The index survives the way back to the menu, so opening the content again could go on
        // from item 4.
        QTest::newRow("Back returns to the side bar")
            << wide << movies << 10 << false << 4 << int(Qt::Key_Escape) << 4 << true << false;
        // As in the menu, one Back does one thing: player focus mode ends and the content keeps
        // the remote.
        QTest::newRow("Back while the player fills the window only leaves it")
            << wide << movies << 10 << true << 4 << int(Qt::Key_Escape) << 4 << false << false;
        // 4 + 1 = 5, and player focus mode stays on: only Back leaves it.
        QTest::newRow("arrows still move in player focus mode")
            << wide << movies << 10 << true << 4 << int(Qt::Key_Right) << 5 << false << true;
    }
    void contentKeys()
    {
        QFETCH(QSizeF, window);
        QFETCH(int, section);
        QFETCH(int, items);
        QFETCH(bool, playerFocus);
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, wantIndex);
        QFETCH(bool, wantMenuMode);
        QFETCH(bool, wantPlayerFocus);

        Fixture f;
        // Set before the key, because the number of columns, and with it the length of a vertical
        // move, comes from the window.
        f.windowSize = window;
        fillLists(*f.shell, items);
        Access::Setup setup;
        setup.section = setup.menuSection = AppSection(section);
        setup.menuMode = false;
        setup.tvContentIndex = start;
        setup.playerFocusMode = playerFocus;
        Access::arrange(*f.shell, setup);

        // All rows expect the key to be handled, also those where nothing moves; an unhandled
        // arrow could otherwise act somewhere else in the window.
        QVERIFY(press(*f.shell, key));
        QCOMPARE(f.shell->tvContentIndex(), wantIndex);
        QCOMPARE(f.shell->menuMode(), wantMenuMode);
        QCOMPARE(f.shell->playerFocusMode(), wantPlayerFocus);
        QCOMPARE(f.shell->section(), AppSection(section));
    }

    // The exact trace lines and the status line of a move, a key left alone and an activation.
    void traceLinesAndStatus()
    {
        Fixture f;
        // Five columns, so Down moves by 5 in the lines compared below.
        f.windowSize = QSizeF(1280, 720);
        fillLists(*f.shell, 10);
        Access::Setup setup;
        setup.section = setup.menuSection = AppSection::movies;
        setup.menuMode = false;
        Access::arrange(*f.shell, setup);
        TraceRecorder log;

        QVERIFY(press(*f.shell, Qt::Key_Down));
        // The key line comes first and describes the state before the move (index=0); the move
        // line follows with the result. Both orders and texts are compared exactly, so a change of
        // wording in the shell breaks this test.
        QCOMPARE(log.untagged(),
                 (QStringList{
                     QStringLiteral("content key=Down section=AppSection.movies index=0 count=10 "
                                    "menuMode=false playerFocus=false"),
                     QStringLiteral("move selection section=AppSection.movies from=0 to=5 "
                                    "delta=5 label=\"Film 5\""),
                 }));
        QCOMPARE(f.shell->status(), QStringLiteral("Selezionato: Film 5"));

        // A key then ignored still writes its line; a move onto the same item writes none and
        // leaves the status line.
        log.clear();
        // A state change without content must leave the cursor alone: the first Down after it
        // starts from 5.
        f.shell->update([] {});
        QVERIFY(!press(*f.shell, Qt::Key_Tab));
        QVERIFY(press(*f.shell, Qt::Key_Down));
        QVERIFY(press(*f.shell, Qt::Key_Down));
        // Tab writes its key line (1), the first Down a key line and a move line (2 and 3), and
        // the second Down, already on the last item, only its key line (4).
        QCOMPARE(log.untagged().size(), 4);
        QVERIFY(log.untagged().at(0).startsWith(QStringLiteral("content key=Tab ")));
        // The delta is the step asked for, not the distance covered: 5 + 5 = 10 is clamped to 9,
        // so the cursor moved by 4 while the line says delta=5.
        QCOMPARE(log.untagged().at(2),
                 QStringLiteral("move selection section=AppSection.movies from=5 to=9 delta=5 "
                                "label=\"Film 9\""));
        QVERIFY(log.untagged().at(3).startsWith(QStringLiteral("content key=Down ")));
        QCOMPARE(f.shell->status(), QStringLiteral("Selezionato: Film 9"));

        // OK opens the movie, with the cursor on "Play".
        log.clear();
        QVERIFY(press(*f.shell, Qt::Key_Return));
        // Entry 0 is the key line of Return; the activation writes its own after it.
        QCOMPARE(log.untagged().at(1),
                 QStringLiteral("activate section=AppSection.movies index=9 label=\"Film 9\""));
        QVERIFY(f.shell->movieDetailOpen());
        QCOMPARE(Access::selectedMovie(*f.shell)->name, QStringLiteral("Film 9"));
        // Index 0 of a movie's detail is "Indietro", so starting on "Play" means index 1. A series
        // detail starts on 0 instead, as activateAgainstAProvider checks.
        QCOMPARE(f.shell->tvContentIndex(), 1);
        QCOMPARE(Access::tvContentSelectionLabel(*f.shell, 1), QStringLiteral("Play"));
    }

    // The home screen's wide and compact maps, chosen by the window's shape.
    void homeMaps_data()
    {
        QTest::addColumn<std::optional<QSizeF>>("window");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("want"); // -1: the side bar

        // The tiles and actions are numbered 0 Live TV, 1 Film, 2 Serie, 3 Preferiti, 4 Da vedere,
        // 5 Guida TV, 6 Download, 7 Impostazioni. In the wide map 0 to 2 lie above 3 to 7.
        const std::optional<QSizeF> wide = QSizeF(1280, 800), compact = QSizeF(1000, 650),
                                    none = std::nullopt;
        const int up = Qt::Key_Up, down = Qt::Key_Down, left = Qt::Key_Left, right = Qt::Key_Right;
        QTest::newRow("wide: Down from Live TV to Preferiti") << wide << 0 << down << 3;
        QTest::newRow("wide: Right from Live TV to Film") << wide << 0 << right << 1;
        QTest::newRow("wide: Right from Film stays") << wide << 1 << right << 1;
        QTest::newRow("wide: Down from Serie to Download") << wide << 2 << down << 6;
        QTest::newRow("wide: Up from Download to Serie") << wide << 6 << up << 2;
        // Up and Down are not exact opposites: Down from Serie goes to Download, yet Up from both
        // Download and Impostazioni goes to Serie, since five actions lie under three tiles.
        QTest::newRow("wide: Up from Impostazioni to Serie") << wide << 7 << up << 2;
        QTest::newRow("wide: Up from Da vedere to Live TV") << wide << 4 << up << 0;
        QTest::newRow("wide: Down from Guida TV stays") << wide << 5 << down << 5;
        QTest::newRow("wide: Left from Live TV to the side bar") << wide << 0 << left << -1;
        QTest::newRow("wide: Left from Preferiti to the side bar") << wide << 3 << left << -1;
        // The same move as in the wide rows above, 2 to 6; the compact map would give 3.
        QTest::newRow("no window: the wide map") << none << 2 << down << 6;
        // In the compact map the side bar is reached by Up from the first tile as well as by Left
        // from a tile.
        QTest::newRow("compact: Up from Live TV to the side bar") << compact << 0 << up << -1;
        QTest::newRow("compact: Left from Serie to the side bar") << compact << 2 << left << -1;
        QTest::newRow("compact: Right from Film stays") << compact << 1 << right << 1;
        QTest::newRow("compact: Down from Serie to Preferiti") << compact << 2 << down << 3;
        // Here too the way back differs: Down from Preferiti (3) lands on Guida TV (5), but Up
        // from there goes to Da vedere (4). Don't derive one direction of the map from the other.
        QTest::newRow("compact: Down from Preferiti to Guida TV") << compact << 3 << down << 5;
        QTest::newRow("compact: Up from Guida TV to Da vedere") << compact << 5 << up << 4;
        QTest::newRow("compact: Up from Download to Da vedere") << compact << 6 << up << 4;
        QTest::newRow("compact: Up from Impostazioni to Da vedere") << compact << 7 << up << 4;
        QTest::newRow("compact: Down from Impostazioni stays") << compact << 7 << down << 7;
        QTest::newRow("compact: Left from Da vedere to Preferiti") << compact << 4 << left << 3;
    }
    void homeMaps()
    {
        QFETCH(std::optional<QSizeF>, window);
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, want);

        Fixture f;
        f.windowSize = window;
        // The section is left at its default, home, which is the page these maps belong to.
        Access::Setup setup;
        setup.menuMode = false;
        setup.tvContentIndex = start;
        Access::arrange(*f.shell, setup);

        QVERIFY(press(*f.shell, key));
        QCOMPARE(f.shell->menuMode(), want < 0);
        // When the remote goes to the side bar the content cursor stays on the item it left, so
        // the start index is expected, not -1.
        QCOMPARE(f.shell->tvContentIndex(), want < 0 ? start : want);
        QCOMPARE(f.shell->section(), AppSection::home);
    }

    // How many items each section offers the remote, and how far Up and Down go.
    void countsAndSteps_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("step");

        const auto row = [](const char *name, AppSection section, int items, bool detail, int count,
                            int step) {
            QTest::newRow(name) << int(section) << items << detail << count << step;
        };
        // 1280x800: five grid columns.
        row("home", AppSection::home, 0, false, 8, 1);
        // The count is capped at 175 of the 200 channels, so the remote cannot reach the others
        // from this page.
        row("live, at most 175 channels", AppSection::live, 200, false, 175, 1);
        row("movies", AppSection::movies, 12, false, 12, 5);
        // An open detail replaces the grid as the thing the remote walks on: the twelve movies no
        // longer count, and its three buttons are stepped one by one.
        row("movie detail: Indietro, Play, Download", AppSection::movies, 12, true, 3, 1);
        row("series", AppSection::series, 12, false, 12, 5);
        // "Indietro" and the two blank episodes that arrange() puts in make 1 + 2 = 3.
        row("series detail: Indietro and two episodes", AppSection::series, 12, true, 3, 1);
        row("favourites", AppSection::favorites, 12, false, 12, 5);
        row("watch later", AppSection::watchLater, 12, false, 12, 5);
        row("recently added, at most 175", AppSection::recentlyAdded, 200, false, 175, 5);
        // The guide has its own, lower limit of 40, below that of the other pages; seven channels
        // stay seven.
        row("guide page, only its drawn rows", AppSection::epg, 50, false, 40, 1);
        row("guide page with few channels", AppSection::epg, 7, false, 7, 1);
        row("downloads: the titles ready to download", AppSection::downloads, 12, false, 12, 5);
        // 2 saved lists + 6 form rows = 8. The lists are set for all rows of this table, but only
        // this count includes them.
        row("settings: two lists and six rows", AppSection::settings, 0, false, 8, 1);
        // The step depends on the section and the window, not on the number of items, so an empty
        // grid still reports five.
        row("empty favourites", AppSection::favorites, 0, false, 0, 5);
    }
    void countsAndSteps()
    {
        QFETCH(int, section);
        QFETCH(int, items);
        QFETCH(bool, detail);
        QFETCH(int, count);
        QFETCH(int, step);

        Fixture f;
        fillLists(*f.shell, items);
        Access::profiles(*f.shell) = {listAt(QStringLiteral("http://127.0.0.1:1"), "A"),
                                      listAt(QStringLiteral("http://127.0.0.1:1"), "B")};
        Access::Setup setup;
        setup.section = setup.menuSection = AppSection(section);
        setup.menuMode = false;
        // The flag opens only the detail that belongs to the row's section.
        setup.movieOpen = detail && AppSection(section) == AppSection::movies;
        setup.seriesOpen = detail && AppSection(section) == AppSection::series;
        Access::arrange(*f.shell, setup);

        QCOMPARE(f.shell->tvContentItemCount(), count);
        QCOMPARE(f.shell->verticalTvStep(), step);
    }

    // The guide's cursor stops on its last drawn row.
    void guideCursorStaysOnDrawnRows()
    {
        Fixture f;
        fillLists(*f.shell, 50);
        Access::Setup setup;
        setup.section = setup.menuSection = AppSection::epg;
        setup.menuMode = false;
        // One before the last drawn row: the first Down reaches 39 and the second must stay there,
        // although the catalogue holds 50 channels.
        setup.tvContentIndex = 38;
        Access::arrange(*f.shell, setup);
        QVERIFY(press(*f.shell, Qt::Key_Down));
        QVERIFY(press(*f.shell, Qt::Key_Down));
        QCOMPARE(f.shell->tvContentIndex(), 39);
        // The label and the limit agree: index 39 names "Canale 39", the last of the 40 rows.
        QCOMPARE(f.shell->status(), QStringLiteral("Selezionato: Canale 39"));
    }

    // The grids' columns in windows of each shape.
    void gridColumns_data()
    {
        QTest::addColumn<std::optional<QSizeF>>("window");
        QTest::addColumn<int>("columns");
        const auto row = [](int w, int h, int columns) {
            // addRow() builds the row's name from the size, so a failure reads like "1280x720".
            QTest::addRow("%dx%d", w, h) << std::optional<QSizeF>(QSizeF(w, h)) << columns;
        };
        row(800, 800, 2);
        row(1024, 768, 3);
        row(1280, 720, 5);
        row(1600, 900, 6);
        row(1920, 1080, 7);
        row(2560, 1440, 10);
        row(600, 900, 4);
        // More columns than the wider 1024x768 above, which has 3: the shape of the window decides
        // the layout first, so the count does not simply grow with the width.
        row(1000, 650, 6);
        row(320, 480, 2);
        // However small the window is, one column remains; a step of zero would stop Up and Down
        // from moving.
        row(100, 480, 1);
        // The same five columns as at 1280x720.
        QTest::newRow("no window") << std::optional<QSizeF>() << 5;
    }
    void gridColumns()
    {
        QFETCH(std::optional<QSizeF>, window);
        QFETCH(int, columns);
        Fixture f;
        f.windowSize = window;
        QCOMPARE(f.shell->catalogGridColumns(), columns);
    }

    // The label of every section's items, empty lists and clamping included.
    void labels_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");

        const auto row = [](const char *name, AppSection section, int items, bool detail, int index,
                            const char *label) {
            // The labels come in as UTF-8 literals and are converted here once for all rows.
            QTest::newRow(name) << int(section) << items << detail << index
                                << QString::fromUtf8(label);
        };
        // Below zero there is a general word instead of the first item's label; too large an index
        // is treated differently and clamped.
        row("a negative index", AppSection::live, 3, false, -1, "Contenuto");
        row("home hub tile", AppSection::home, 0, false, 2, "Serie");
        row("home quick action", AppSection::home, 0, false, 5, "Guida TV");
        // 11 is clamped to 7, the last of the eight home items.
        row("home past the end", AppSection::home, 0, false, 11, "Impostazioni");
        row("a channel", AppSection::live, 3, false, 1, "Canale 1");
        // An empty list has no last item to clamp to, so each section supplies a text of its own.
        row("no channels", AppSection::live, 0, false, 0, "Nessun canale");
        // 8 is clamped to 2, the last of the three channels.
        row("a channel past the end", AppSection::live, 3, false, 8, "Canale 2");
        row("a movie", AppSection::movies, 3, false, 2, "Film 2");
        row("no movies", AppSection::movies, 0, false, 0, "Nessun film");
        row("detail: Indietro, drawn first", AppSection::movies, 3, true, 0, "Indietro");
        row("detail: Play", AppSection::movies, 3, true, 1, "Play");
        row("detail: Download", AppSection::movies, 3, true, 2, "Download");
        // The clamp uses the detail's three buttons, not the three movies behind it: 6 becomes 2,
        // "Download".
        row("detail: past the end", AppSection::movies, 3, true, 6, "Download");
        row("a series", AppSection::series, 3, false, 0, "Serie 0");
        row("no series", AppSection::series, 0, false, 0, "Nessuna serie");
        row("series detail: Indietro", AppSection::series, 3, true, 0, "Indietro");
        // "Indietro" takes index 0, so episode n (from 0) sits at index n + 1 and index 2 is the
        // second one.
        row("series detail: an episode", AppSection::series, 3, true, 2, "Secondo");
        row("a favourite", AppSection::favorites, 3, false, 1, "Film 1");
        row("no favourites", AppSection::favorites, 0, false, 0, "Nessun preferito");
        row("nothing to watch", AppSection::watchLater, 0, false, 0, "Nessun titolo");
        row("a recent movie", AppSection::recentlyAdded, 3, false, 0, "Film 0");
        row("no recent movies", AppSection::recentlyAdded, 0, false, 0, "Nessun titolo");
        row("a guide channel", AppSection::epg, 3, false, 2, "Canale 2");
        row("no guide channels", AppSection::epg, 0, false, 0, "Nessun canale");
        row("a title to download", AppSection::downloads, 3, false, 1, "Film 1");
        row("nothing to download", AppSection::downloads, 0, false, 0, "Nessun download");
    }
    void labels()
    {
        QFETCH(int, section);
        QFETCH(int, items);
        QFETCH(bool, detail);
        QFETCH(int, index);
        QFETCH(QString, label);

        Fixture f;
        fillLists(*f.shell, items);
        Access::Setup setup;
        setup.section = setup.menuSection = AppSection(section);
        setup.menuMode = false;
        setup.movieOpen = detail && AppSection(section) == AppSection::movies;
        setup.seriesOpen = detail && AppSection(section) == AppSection::series;
        Access::arrange(*f.shell, setup);
        // arrange() has just put in two blank episodes; they are replaced by titled ones, which
        // therefore has to happen after it.
        if (setup.seriesOpen) {
            SeriesEpisode first, second;
            first.title = QStringLiteral("Primo");
            second.title = QStringLiteral("Secondo");
            Access::episodes(*f.shell) = {first, second};
        }
        // The label is asked for by index and does not use the cursor, which is why the table can
        // pass indexes the remote itself could never reach.
        QCOMPARE(Access::tvContentSelectionLabel(*f.shell, index), label);
    }

    // The settings page: the saved lists by title (or their server), then the form's rows.
    void settingsLabels_data()
    {
        QTest::addColumn<int>("lists");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        QTest::newRow("no lists: the first row is the title field")
            << 0 << 0 << QStringLiteral("Nome lista");
        QTest::newRow("a list by its title, trimmed") << 2 << 0 << QStringLiteral("Casa");
        QTest::newRow("a list without a title by its server")
            << 2 << 1 << QStringLiteral("esempio.it:8080");
        QTest::newRow("the first form row after the lists")
            << 2 << 2 << QStringLiteral("Nome lista");
        // The form starts after the saved lists, so its rows shift with their number: Password is
        // form row 3, hence 2 + 3 = 5.
        QTest::newRow("Password") << 2 << 5 << QStringLiteral("Password");
        QTest::newRow("the last row") << 2 << 7 << QStringLiteral("Ricarica dal provider");
        // 30 is clamped to 7, the last form row: 2 lists + 6 rows - 1.
        QTest::newRow("past the last row") << 2 << 30 << QStringLiteral("Ricarica dal provider");
    }
    void settingsLabels()
    {
        QFETCH(int, lists);
        QFETCH(int, index);
        QFETCH(QString, label);
        Fixture f;
        // The first title has spaces around it that the label must drop; the second list is shown
        // by host and port, without the scheme of its address.
        const QList<XtreamProfile> saved = {listAt(QStringLiteral("http://127.0.0.1:1"), "  Casa "),
                                            listAt(QStringLiteral("http://esempio.it:8080"), "")};
        // first(n) takes the leading n entries, so n may not exceed the two lists defined here; 0
        // gives the page without lists.
        Access::profiles(*f.shell) = saved.first(lists);
        Access::Setup setup;
        setup.section = setup.menuSection = AppSection::settings;
        setup.menuMode = false;
        Access::arrange(*f.shell, setup);
        QCOMPARE(Access::tvContentSelectionLabel(*f.shell, index), label);
    }

    // OK on home opens the item's section.
    void activateHome_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("section");
        // In the order of the home items, so the position in this array is the index the remote is
        // on. A new item has to be added here and to the loop's limit.
        const AppSection targets[] = {AppSection::live,       AppSection::movies,
                                      AppSection::series,     AppSection::favorites,
                                      AppSection::watchLater, AppSection::epg,
                                      AppSection::downloads,  AppSection::settings};
        for (int i = 0; i < 8; ++i)
            QTest::addRow("item %d", i) << i << int(targets[i]);
        // 12 is clamped to the last item like the labels are, so OK opens the section whose name
        // is shown.
        QTest::newRow("past the end") << 12 << int(AppSection::settings);
    }
    void activateHome()
    {
        QFETCH(int, index);
        QFETCH(int, section);
        Fixture f;
        Access::Setup setup;
        setup.menuMode = false;
        setup.tvContentIndex = index;
        Access::arrange(*f.shell, setup);
        activate(*f.shell);
        QCOMPARE(f.shell->sectionIndex(), section);
        // The opened section gets the remote straight away; the side bar does not take it back.
        QVERIFY(!f.shell->menuMode());
    }

    // The movie detail's three actions and the series detail's way back.
    void activateDetails()
    {
        Fixture f;
        fillLists(*f.shell, 4);
        // Playing needs a list to take the server and the account of the stream address from.
        Access::activeProfile(*f.shell) = listAt(QStringLiteral("http://127.0.0.1:9"));
        Access::Setup setup;
        setup.section = setup.menuSection = AppSection::movies;
        setup.menuMode = false;
        setup.movieOpen = true;
        // Play, the second button drawn.
        Access::arrange(*f.shell, atIndex(setup, 1));
        activate(*f.shell);
        QVERIFY(f.player->calls.contains(QStringLiteral("open")));
        // value(0) gives an empty string when nothing was loaded, so the check fails cleanly
        // instead of reading past the end of the list.
        QVERIFY(f.player->loadedMedia().value(0).contains(QStringLiteral("/movie/")));
        QVERIFY(f.shell->movieDetailOpen());

        // Indietro, the first: the grid again. The open movie is not among its cards, so the
        // cursor goes to the first.
        Access::arrange(*f.shell, atIndex(setup, 0));
        // arrange() opened the movie with id 7 again, while the grid holds ids 200 to 203. No card
        // matches, so the cursor falls back to 0.
        activate(*f.shell);
        QVERIFY(!f.shell->movieDetailOpen());
        QCOMPARE(f.shell->tvContentIndex(), 0);
        QCOMPARE(f.shell->section(), AppSection::movies);
        QCOMPARE(f.shell->status(), QStringLiteral("Selezionato: Film 0"));

        // Series detail: "Indietro" closes it.
        Access::Setup series;
        // A fresh setup, so the movie flag and index are not carried over; arrange() opens the
        // series with id 9 and two blank episodes.
        series.section = series.menuSection = AppSection::series;
        series.menuMode = false;
        series.seriesOpen = true;
        Access::arrange(*f.shell, series);
        activate(*f.shell);
        QVERIFY(!f.shell->seriesDetailOpen());
        // Closing also drops the episodes, so those of one series cannot show up under the next
        // one opened.
        QVERIFY(Access::episodes(*f.shell).isEmpty());
        QCOMPARE(f.shell->tvContentIndex(), 0);
    }

    // Leaving a detail, by its "Indietro" or by a click on its back button, puts the cursor back
    // on the card of what was open and the status line names that card, not "Indietro".
    void backFromADetailReturnsToItsCard_data()
    {
        QTest::addColumn<bool>("series");
        QTest::addColumn<bool>("byClick");
        QTest::addColumn<QString>("search"); // narrows the grid the detail returns to
        QTest::addColumn<int>("want");
        QTest::addColumn<QString>("status");
        // The detail is opened from the card at index 2, so returning to it means 2 and its name,
        // whether the remote or the mouse closed it.
        QTest::newRow("movie, remote")
            << false << false << QString() << 2 << QStringLiteral("Selezionato: Film 2");
        QTest::newRow("movie, click")
            << false << true << QString() << 2 << QStringLiteral("Selezionato: Film 2");
        QTest::newRow("series, remote")
            << true << false << QString() << 2 << QStringLiteral("Selezionato: Serie 2");
        QTest::newRow("series, click")
            << true << true << QString() << 2 << QStringLiteral("Selezionato: Serie 2");
        // The search left only other titles: the first card, named as such.
        QTest::newRow("movie no longer in the grid") << false << false << QStringLiteral("Film 3")
                                                     << 0 << QStringLiteral("Selezionato: Film 3");
        // The search matches nothing, so there is no card to name; the status line shows the
        // section's name without "Selezionato".
        QTest::newRow("empty grid")
            << false << true << QStringLiteral("zzz") << 0 << QStringLiteral("Film");
    }
    void backFromADetailReturnsToItsCard()
    {
        QFETCH(bool, series);
        QFETCH(bool, byClick);
        QFETCH(QString, search);
        QFETCH(int, want);
        QFETCH(QString, status);
        Fixture f;
        fillLists(*f.shell, 6);
        Access::Setup setup;
        setup.section = setup.menuSection = series ? AppSection::series : AppSection::movies;
        setup.menuMode = false;
        setup.searchQuery = search;
        // The detail of the grid's third card, the cursor on its first item ("Indietro").
        Access::arrange(*f.shell, setup);
        if (series) {
            // Taken from the list itself rather than from arrange(), whose series has an id the
            // grid doesn't hold: only a listed title has a card to return to.
            Access::selectedSeries(*f.shell) = Access::series(*f.shell).at(2);
            Access::episodes(*f.shell) = {SeriesEpisode{}};
        } else {
            Access::selectedMovie(*f.shell) = Access::movies(*f.shell).at(2);
        }
        // The detail was written straight into the members, so an empty update() takes the shell
        // through a state change before the checks.
        f.shell->update([] {});
        // Makes sure of the start: the cursor's item is "Indietro". A status line that still named
        // it after closing would be the stale text this test guards against.
        QCOMPARE(Access::tvContentSelectionLabel(*f.shell, 0), QStringLiteral("Indietro"));

        // The click paths call the request methods directly; otherwise OK on index 0 does the
        // closing. All three must end in the same state.
        if (byClick && series)
            f.shell->requestCloseSeriesDetail();
        else if (byClick)
            f.shell->requestCloseMovieDetail();
        else
            activate(*f.shell);
        QVERIFY(!f.shell->movieDetailOpen());
        QVERIFY(!f.shell->seriesDetailOpen());
        QCOMPARE(f.shell->tvContentIndex(), want);
        QCOMPARE(f.shell->status(), status);
        QVERIFY(!f.shell->menuMode());
    }

    // What the mouse or the guide page chose becomes the remote's item: the next key goes on
    // from it, on Live TV and on the guide page.
    void chosenChannelsBecomeTheRemotesRow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("from"); // the section it starts in
        QTest::addColumn<bool>("menuMode");
        // The word in the first column chooses the branch of the test that acts; the last branch
        // takes whatever is not named, here "guide OK".
        QTest::newRow("Live TV row played") << "play" << int(AppSection::live) << false;
        QTest::newRow("Live TV row played, side bar holding the remote")
            << "play" << int(AppSection::live) << true;
        QTest::newRow("compact Live TV row selected") << "select" << int(AppSection::live) << false;
        QTest::newRow("guide page channel name") << "guide name" << int(AppSection::epg) << false;
        QTest::newRow("guide page programme") << "guide cell" << int(AppSection::epg) << false;
        QTest::newRow("guide page OK") << "guide OK" << int(AppSection::epg) << false;
    }
    void chosenChannelsBecomeTheRemotesRow()
    {
        QFETCH(QString, how);
        QFETCH(int, from);
        QFETCH(bool, menuMode);
        // Replaces the guide's log function with one that does nothing, so the output of the guide
        // loads stays out of the test's own.
        Fixture f(true, [](ShellEnvironment &environment) {
            environment.client.epgLog = [](const QString &) {};
        });
        fillLists(*f.shell, 6);
        Access::activeProfile(*f.shell) = listAt(QStringLiteral("http://127.0.0.1:9"));
        Access::Setup setup;
        setup.section = setup.menuSection = AppSection(from);
        setup.menuMode = menuMode;
        // "guide OK" acts on the item under the cursor, so it must start on the channel it is to
        // choose. The others start on 1, so that arriving at 4 proves the cursor moved.
        setup.tvContentIndex = how == QLatin1String("guide OK") ? 4 : 1;
        Access::arrange(*f.shell, setup);
        // The channel at index 4 has the id 104; the calls below use the id, and the shell has to
        // find its row again.
        const LiveChannel channel = Access::liveChannels(*f.shell).at(4);

        if (how == QLatin1String("play")) {
            f.shell->requestPlayLive(channel.id);
        } else if (how == QLatin1String("select")) {
            f.shell->requestSelectLiveChannel(channel.id);
        } else if (how == QLatin1String("guide name")) {
            f.shell->requestChooseGuideChannel(channel.id);
        } else if (how == QLatin1String("guide cell")) {
            // From ten minutes ago to ten minutes ahead, so the programme is on the air whenever
            // the test runs.
            const QDateTime now = QDateTime::currentDateTime();
            QCoro::waitFor(f.shell->openLiveProgrammeFromGuide(
                channel, testrecords::programme(QStringLiteral("Ora"), now.addSecs(-600),
                                                now.addSecs(600))));
        } else {
            activate(*f.shell);
        }
        // The guide page's name only chooses; everything else ends on Live TV.
        const AppSection where =
            how == QLatin1String("guide name") ? AppSection::epg : AppSection::live;
        // The request methods return before their work is done, so the section and the index are
        // polled; after the two awaited branches the first look already succeeds.
        QTRY_COMPARE(f.shell->section(), where);
        QTRY_COMPARE(f.shell->tvContentIndex(), 4);
        QVERIFY(!f.shell->menuMode());
        // The real point of the test: the next key starts from the chosen row, 4 + 1 = 5, and not
        // from the row the remote was on before.
        QVERIFY(press(*f.shell, Qt::Key_Down));
        QCOMPARE(f.shell->tvContentIndex(), 5);
        QCOMPARE(f.shell->status(), QStringLiteral("Selezionato: Canale 5"));
    }

    // An empty page: OK writes its line and does nothing else.
    void activateEmptyFavourites()
    {
        Fixture f;
        Access::Setup setup;
        setup.section = setup.menuSection = AppSection::favorites;
        setup.menuMode = false;
        Access::arrange(*f.shell, setup);
        TraceRecorder log;
        // Connected after the setup, so it counts only signals caused by the key.
        QSignalSpy changed(f.shell.get(), &VorniNativeShellState::changed);
        // The key is handled although there is nothing to open.
        QVERIFY(press(*f.shell, Qt::Key_Space));
        // Compared with the last line, because the key's own trace line comes before it.
        QCOMPARE(log.untagged().last(),
                 QStringLiteral("activate section=AppSection.favorites index=0 "
                                "label=\"Nessun preferito\""));
        // Not even a change signal without effect: listeners must not be woken by OK on an empty
        // page.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.shell->section(), AppSection::favorites);
    }

    // The settings form's rows: the fields take focus, "Salva e carica" checks the form.
    void activateSettingsRows()
    {
        Fixture f;
        Access::profiles(*f.shell) = {listAt(QStringLiteral("http://127.0.0.1:1"))};
        Access::Setup setup;
        setup.section = setup.menuSection = AppSection::settings;
        setup.menuMode = false;
        Access::arrange(*f.shell, setup);

        // The test has no text fields, so focus is observed as the request the shell sends to each
        // field's node.
        QSignalSpy server(f.shell->settingsServerFocusNode(), &FocusNode::focusRequested);
        QSignalSpy pass(f.shell->settingsPassFocusNode(), &FocusNode::focusRequested);
        // one list, then "Nome lista", "Server URL"
        Access::arrange(*f.shell, atIndex(setup, 2));
        activate(*f.shell);
        // Exactly one request, for the server field: the one saved list takes index 0, "Nome
        // lista" 1 and "Server URL" 2.
        QCOMPARE(server.count(), 1);
        QCOMPARE(f.shell->status(), QStringLiteral("Modifica Server URL"));

        Access::arrange(*f.shell, atIndex(setup, 4));
        activate(*f.shell);
        // Password is form row 3 after one list, hence index 4.
        QCOMPARE(pass.count(), 1);
        QCOMPARE(f.shell->status(), QStringLiteral("Modifica Password"));

        // An empty form is refused with the form's own text.
        Access::arrange(*f.shell, atIndex(setup, 5));
        activate(*f.shell);
        // Index 5 is "Salva e carica", form row 4. The saved list does not fill the form, so its
        // fields are still empty and the check refuses them before anything is loaded.
        QCOMPARE(f.shell->status(),
                 QStringLiteral("Server, username e password sono obbligatori."));
    }

    // Against a loopback provider: a live channel plays, a series opens with the cursor on
    // "Indietro" and its episode plays, a guide channel loads its guide and plays in Live TV.
    void activateAgainstAProvider()
    {
        // Declared before the fixture, so it is destroyed after the shell that talks to it.
        FakeProvider provider;
        QVERIFY(provider.listen());
        // Chosen by the request's action, so the same answer serves whichever series is opened:
        // one season with a single episode, id 501.
        provider.setAction(QStringLiteral("get_series_info"),
                           FakeProvider::json(R"({"info":{"plot":"Trama"},"episodes":{"1":[
                               {"id":"501","title":"Pilota","episode_num":1,"season":1,
                                "container_extension":"mkv"}]}})"));
        provider.setAction(QStringLiteral("get_short_epg"),
                           FakeProvider::json(R"({"epg_listings":[]})"));
        Fixture f(true, [](ShellEnvironment &environment) {
            environment.client.epgLog = [](const QString &) {};
        });
        fillLists(*f.shell, 3);
        // Points the active list at the loopback server; its address is known only after listen().
        Access::activeProfile(*f.shell) = listAt(provider.baseUrl());

        // Live TV: the channel under the cursor plays.
        Access::Setup live;
        live.section = live.menuSection = AppSection::live;
        live.menuMode = false;
        live.tvContentIndex = 1;
        Access::arrange(*f.shell, live);
        activate(*f.shell);
        QVERIFY(f.player->loadedMedia().value(0).contains(QStringLiteral("/live/")));
        // Index 1 is the channel with id 101, which appears as the last part of the stream
        // address.
        QVERIFY(f.player->loadedMedia().value(0).contains(QStringLiteral("/101.")));

        // A series opens on "Indietro"; OK on its episode plays it.
        Access::Setup series;
        series.section = series.menuSection = AppSection::series;
        series.menuMode = false;
        series.tvContentIndex = 2;
        Access::arrange(*f.shell, series);
        activate(*f.shell);
        QVERIFY(f.shell->seriesDetailOpen());
        QCOMPARE(f.shell->tvContentIndex(), 0);
        // "Indietro" plus the one episode the provider returned; two items therefore also prove
        // that the answer was read.
        QCOMPARE(f.shell->tvContentItemCount(), 2);
        // Moves from "Indietro" to the episode at index 1, since a detail is stepped one item at a
        // time.
        QVERIFY(press(*f.shell, Qt::Key_Down));
        QCOMPARE(f.shell->status(), QStringLiteral("Selezionato: Pilota"));
        activate(*f.shell);
        // The first loaded entry is now the episode and no longer the channel played before it.
        QVERIFY(f.player->loadedMedia().value(0).contains(QStringLiteral("/series/")));
        // The episode's id and its container_extension from the answer make up the end of the
        // address.
        QVERIFY(f.player->loadedMedia().value(0).contains(QStringLiteral("/501.mkv")));

        // The guide page: the channel is chosen, its guide asked for, and it plays in Live TV.
        provider.clearRequests();
        Access::Setup guide;
        guide.section = guide.menuSection = AppSection::epg;
        guide.menuMode = false;
        guide.tvContentIndex = 2;
        Access::arrange(*f.shell, guide);
        activate(*f.shell);
        // The cursor was on index 2, so the channel with id 102 must be the selected one.
        QCOMPARE(Access::selectedChannel(*f.shell)->id, 102);
        // The requests were cleared before this step, so a match can only come from choosing the
        // guide channel and not from the live channel played earlier.
        bool askedGuide = false;
        for (const RecordedRequest &request : provider.requests())
            askedGuide =
                askedGuide || request.queryValue(QStringLiteral("action")) == u"get_short_epg";
        QVERIFY(askedGuide);
        QCOMPARE(f.shell->section(), AppSection::live);
        QVERIFY(f.player->loadedMedia().value(0).contains(QStringLiteral("/102.")));
    }
};

// Runs on a QCoreApplication, without a display: keys are passed to the shell as calls, and the
// event loop is there for the awaited work and the polling checks.
QTEST_GUILESS_MAIN(TestRemoteKeys)
#include "tst_remote_keys.moc"
