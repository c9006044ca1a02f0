#include "app_window_fixture.h"
#include "remote_keys.h"
#include <QAccessible>

// The remote in the application's window: keys sent to the window reach the shell's handler on
// every screen, whatever control focus landed on, and do what the key tables say and nothing
// else.

namespace {

// Movies "Film 1".."Film 60" (1 to 12 favourites, 3 to 14 to watch), series "Serie 1".."Serie
// 60", channels "Canale 1".."Canale 60".
void fillCatalogue(VorniNativeShellState &shell)
{
    WindowShell::setLiveCatalogue(shell, 60);
    WindowShell::setMoviesAndSeries(shell, 60);
    QList<qint64> favourites, toWatch;
    for (qint64 id = 1; id <= 12; ++id) {
        favourites << id;
        toWatch << id + 2;
    }
    WindowShell::markFavourites(shell, favourites);
    WindowShell::markToWatch(shell, toWatch);
}

QObject *drawer(const Application &a)
{
    return a.window->findChild<QObject *>(QStringLiteral("drawer"));
}

// Types into the side bar's search field as a user reaches it: a click (in the drawer, opened
// from "Menu", on a compact window), then the keys.
bool typeInTheSearch(const Application &a, bool compact, const char *text)
{
    if (compact) {
        a.click(a.item("menuButton"));
        if (!QTest::qWaitFor([&] { return drawer(a)->property("opened").toBool(); }))
            return false;
    }
    QQuickItem *search = a.visibleItem(QStringLiteral("searchField"));
    if (!search)
        return false;
    a.click(search);
    if (!QTest::qWaitFor([&] { return search->hasActiveFocus(); }))
        return false;
    for (const char *letter = text; *letter; ++letter)
        QTest::keyClick(a.window, *letter);
    return true;
}

// The side bar entry around one of its buttons (it knows whether it is highlighted).
QQuickItem *navItemOf(QQuickItem *button)
{
    QQuickItem *item = button;
    while (item && !item->property("highlighted").isValid())
        item = item->parentItem();
    return item;
}

// The screen the content area shows now.
QQuickItem *shownScreen(const Application &a, const char *name)
{
    return a.visibleItem(QString::fromLatin1(name));
}

struct Section {
    AppSection section;
    const char *screen;     // its screen's object name
    const char *gridScreen; // the screen whose poster columns Up and Down step by, or nullptr
};

const Section kSections[] = {
    {AppSection::home, "homeScreen", nullptr},
    {AppSection::live, "liveScreen", nullptr},
    {AppSection::movies, "moviesScreen", "moviesScreen"},
    {AppSection::series, "seriesScreen", "seriesScreen"},
    {AppSection::favorites, "moviesScreen", "moviesScreen"},
    {AppSection::watchLater, "moviesScreen", "moviesScreen"},
    {AppSection::recentlyAdded, "moviesScreen", "moviesScreen"},
    {AppSection::epg, "epgScreen", nullptr},
    {AppSection::downloads, "downloadsScreen", "downloadsScreen"},
    {AppSection::settings, "settingsScreen", nullptr},
};

} // namespace

class TestRemoteWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeProvider> m_provider;

    XtreamProfile providerList() const
    {
        XtreamProfile profile;
        profile.serverUrl = m_provider->baseUrl();
        profile.username = QStringLiteral("u");
        profile.password = QStringLiteral("p");
        return profile;
    }

    // Opens the section as the side bar does, and waits until focus has landed in it.
    static bool arrive(Application &a, AppSection section)
    {
        a.shell->requestChangeSection(
            int(section == AppSection::home ? AppSection::settings : AppSection::home));
        a.shell->requestChangeSection(int(section));
        // Focus moves to the first control once the frame after the change is drawn.
        return frameDrawn(a.window) && frameDrawn(a.window) && firstContentFocus(a);
    }

private slots:
    void initTestCase()
    {
        DezavEzivNativeApp::prepareTheme();
        m_provider = std::make_unique<FakeProvider>();
        QVERIFY(m_provider->listen());
        m_provider->setAction(QStringLiteral("get_vod_info"), FakeProvider::json("{}"));
        m_provider->setAction(QStringLiteral("get_short_epg"),
                              FakeProvider::json(R"({"epg_listings":[]})"));
        m_provider->setResponse(QStringLiteral("/xmltv.php"),
                                {200, {}, {{"Content-Type", "application/xml"}}, "<tv></tv>"});
        m_provider->setAction(
            QStringLiteral("get_series_info"),
            FakeProvider::json(R"({"episodes":{"1":[{"id":"5","episode_num":1,"title":"Pilota",)"
                               R"("container_extension":"mkv"}]}})"));
    }

    // Each section, wide and compact: Down, Up and the three OK keys, each from the section's
    // first item as focus left it on arrival. Down moves one item, or one drawn row of posters;
    // Up stays (or leaves the compact home for the side bar); OK runs the first item. Nothing
    // else changes: no category, no mark, no list, no playback but the one OK starts.
    void keysInEverySection_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QSize>("size");
        for (int i = 0; i < int(std::size(kSections)); ++i) {
            const QString name = appSectionText(kSections[i].section).mid(11);
            QTest::addRow("%s wide", qPrintable(name)) << i << QSize(1280, 800);
            QTest::addRow("%s compact", qPrintable(name)) << i << QSize(1000, 650);
        }
    }
    void keysInEverySection()
    {
        QFETCH(int, row);
        QFETCH(QSize, size);
        const Section &s = kSections[row];
        const bool compact = size.height() < 700;

        FakePlayer *player = nullptr;
        Application a(recordingPlayer(player));
        QVERIFY(a.run());
        a.window->resize(size);
        WindowShell::setActiveProfile(*a.shell, providerList());
        fillCatalogue(*a.shell);
        QTRY_COMPARE(a.window->size(), size);

        for (const int key : {int(Qt::Key_Down), int(Qt::Key_Up), int(Qt::Key_Space),
                              int(Qt::Key_Return), int(Qt::Key_Select)}) {
            const QString what = remoteKeyLabel(key);
            QVERIFY2(arrive(a, s.section), qPrintable(what));
            QVERIFY(shownScreen(a, s.screen));
            KeyRecorder shellKeys(a.item("shellFrame"));
            QTest::keyClick(a.window, Qt::Key(key));
            // The arrows always reach the shell. An OK key may stop at the remote's own item
            // when that item holds focus (it runs the same action); the outcome below is the
            // same either way.
            if (key == Qt::Key_Down || key == Qt::Key_Up)
                QVERIFY2(shellKeys.keys == QList<int>{key},
                         qPrintable(what + QStringLiteral(": the key did not reach the shell")));

            // Nothing the remote does not own changed.
            QCOMPARE(a.shell->liveCategoryId(), QString());
            QCOMPARE(a.shell->movieCategoryId(), QString());
            QCOMPARE(a.shell->seriesCategoryId(), QString());
            QCOMPARE(a.shell->favoriteMovieCount(), 12);
            QCOMPARE(a.shell->watchLaterMovieCount(), 12);
            QVERIFY(a.shell->profiles().isEmpty());
            QVERIFY(a.shell->downloads().isEmpty());

            if (key == Qt::Key_Down || key == Qt::Key_Up) {
                QCOMPARE(a.shell->section(), s.section);
                QVERIFY(player->loadedMedia().isEmpty());
                int want = 0;
                bool menu = false;
                if (key == Qt::Key_Down) {
                    if (s.section == AppSection::home)
                        want = compact ? 1 : 3;
                    else if (s.gridScreen)
                        want = shownScreen(a, s.gridScreen)->property("columns").toInt();
                    else
                        want = 1;
                } else if (s.section == AppSection::home && compact) {
                    menu = true;
                }
                QCOMPARE(a.shell->tvContentIndex(), want);
                QCOMPARE(a.shell->menuMode(), menu);
                if (s.gridScreen && key == Qt::Key_Down) {
                    // The step is the row the grid draws.
                    QVERIFY(want > 1);
                    QCOMPARE(want, a.shell->catalogGridColumns());
                }
                continue;
            }

            // OK on the first item.
            switch (s.section) {
            case AppSection::home:
                QTRY_COMPARE(a.shell->section(), AppSection::live);
                QVERIFY(player->loadedMedia().isEmpty());
                break;
            case AppSection::live:
            case AppSection::epg:
                QTRY_COMPARE(player->loadedMedia().size(), 1);
                QVERIFY(
                    player->loadedMedia().constFirst().contains(QStringLiteral("/live/u/p/1.")));
                QCOMPARE(a.shell->section(), AppSection::live);
                // Without a player card on the page, the player shows alone.
                QCOMPARE(a.shell->playerFocusMode(), compact);
                break;
            case AppSection::movies:
            case AppSection::favorites:
            case AppSection::recentlyAdded:
                QTRY_COMPARE(a.pageTitle(), QStringLiteral("Film 1"));
                // On "Play", the detail's second button.
                QCOMPARE(a.shell->tvContentIndex(), 1);
                QVERIFY(player->loadedMedia().isEmpty());
                break;
            case AppSection::watchLater:
            case AppSection::downloads:
                QTRY_COMPARE(a.pageTitle(), QStringLiteral("Film 3"));
                QCOMPARE(a.shell->section(), AppSection::movies);
                QVERIFY(player->loadedMedia().isEmpty());
                break;
            case AppSection::series:
                QTRY_COMPARE(a.pageTitle(), QStringLiteral("Serie 1"));
                QTRY_VERIFY(!a.shell->loadingSeries());
                QCOMPARE(a.shell->tvContentIndex(), 0);
                QVERIFY(player->loadedMedia().isEmpty());
                break;
            case AppSection::settings: {
                // No saved list: the first row is the list's name, which takes the keys.
                QCOMPARE(a.shell->status(), QStringLiteral("Modifica Nome lista"));
                QTRY_VERIFY(isInside(a.window->activeFocusItem(), QStringLiteral("titleField")));
                QVERIFY(a.shell->isEditingText());
                QTest::keyClick(a.window, Qt::Key_Down);
                for (const char letter : {'c', 'a', 's', 'a'})
                    QTest::keyClick(a.window, letter);
                QCOMPARE(a.shell->tvContentIndex(), 0);
                QCOMPARE(a.shell->titleController()->text(), QStringLiteral("casa"));
                // Escape gives the keys back to the shell, in the same mode.
                QTest::keyClick(a.window, Qt::Key_Escape);
                QTRY_COMPARE(a.window->activeFocusItem(), a.item("shellFrame"));
                QVERIFY(!a.shell->menuMode());
                QTest::keyClick(a.window, Qt::Key_Down);
                QCOMPARE(a.shell->tvContentIndex(), 1);
                a.shell->titleController()->setText(QString());
                break;
            }
            }
            // Leave whatever opened for the next key's arrival.
            if (a.shell->playerFocusMode())
                a.shell->togglePlayerFocusMode();
            player->stop();
        }
    }

    // Keyboard only, from the start: the side bar, the Film grid, a movie's detail and its
    // actions, and Back to the side bar; the remote's card is always in view.
    void keyboardOnlyWalk_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1280, 800);
        QTest::newRow("compact") << QSize(1000, 650);
    }
    void keyboardOnlyWalk()
    {
        QFETCH(QSize, size);
        FakePlayer *player = nullptr;
        Application a(recordingPlayer(player));
        QVERIFY(a.run());
        a.window->resize(size);
        QTRY_COMPARE(a.window->size(), size);
        WindowShell::setActiveProfile(*a.shell, providerList());
        fillCatalogue(*a.shell);
        QVERIFY(a.shell->menuMode());

        // Down twice on the side bar reaches Film; Right opens it.
        QTest::keyClick(a.window, Qt::Key_Down);
        QTest::keyClick(a.window, Qt::Key_Down);
        QCOMPARE(a.shell->menuSection(), AppSection::movies);
        QTest::keyClick(a.window, Qt::Key_Right);
        QTRY_COMPARE(a.pageTitle(), QStringLiteral("Film"));
        QVERIFY(firstContentFocus(a));

        // The card under the cursor is drawn whole inside the grid and the window, also after
        // quick presses that start a scroll and change the card before it ends.
        const int columns = a.shell->catalogGridColumns();
        QQuickItem *grid = a.visibleItem(QStringLiteral("movieGrid"));
        QVERIFY(grid);
        const auto cardInView = [&](int index) {
            QQuickItem *card = a.visibleItem(QStringLiteral("movieCard%1").arg(index));
            const QRectF shown = grid->mapRectToScene(grid->boundingRect())
                                     .intersected(QRectF(QPointF(0, 0), a.window->size()));
            return card && shown.contains(card->mapRectToScene(card->boundingRect()));
        };
        QTest::keyClick(a.window, Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(cardInView(columns), 3000);
        QTest::keyClick(a.window, Qt::Key_Right);
        QCOMPARE(a.shell->tvContentIndex(), columns + 1);
        QTRY_VERIFY_WITH_TIMEOUT(cardInView(columns + 1), 3000);
        QTest::keyClick(a.window, Qt::Key_Left);
        QTest::keyClick(a.window, Qt::Key_Up);
        QTRY_VERIFY_WITH_TIMEOUT(cardInView(0), 3000);
        // Five rows down in a row: cards far from the view are reached too.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(a.window, Qt::Key_Down);
        const int index = 5 * columns;
        QVERIFY(index < 60);
        QCOMPARE(a.shell->tvContentIndex(), index);
        QTRY_VERIFY_WITH_TIMEOUT(cardInView(index), 3000);
        // A change of the shell that leaves the list as it is keeps the view where it is.
        a.shell->changeSearchQuery(a.shell->searchQuery());
        // A fixed pause: the view must not move meanwhile.
        QTest::qWait(300);
        QVERIFY(cardInView(index));
        // Up again: the first row comes back into view.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(a.window, Qt::Key_Up);
        QTRY_VERIFY_WITH_TIMEOUT(cardInView(0), 3000);

        // OK opens the movie on "Play"; Right walks to "Download"; OK runs Play from "Play".
        QTest::keyClick(a.window, Qt::Key_Right);
        QTest::keyClick(a.window, Qt::Key_Return);
        QTRY_COMPARE(a.pageTitle(), QStringLiteral("Film 2"));
        QCOMPARE(a.shell->status(), QStringLiteral("Dettaglio film: Film 2"));
        QTest::keyClick(a.window, Qt::Key_Right);
        QCOMPARE(a.shell->status(), QStringLiteral("Selezionato: Download"));
        QTest::keyClick(a.window, Qt::Key_Left);
        QCOMPARE(a.shell->status(), QStringLiteral("Selezionato: Play"));
        QTest::keyClick(a.window, Qt::Key_Return);
        QTRY_COMPARE(player->loadedMedia().size(), 1);
        QVERIFY(player->loadedMedia().constFirst().contains(QStringLiteral("/movie/u/p/2.mkv")));
        QCOMPARE(a.shell->playerFocusMode(), size.height() < 700);

        // Back leaves the player alone first, then the content for the side bar.
        if (a.shell->playerFocusMode()) {
            QTest::keyClick(a.window, Qt::Key_Escape);
            QTRY_VERIFY(!a.shell->playerFocusMode());
            QVERIFY(!a.shell->menuMode());
        }
        // "Indietro", left of "Play", closes the detail; the cursor is back on the card that
        // opened it.
        QTest::keyClick(a.window, Qt::Key_Left);
        QCOMPARE(a.shell->status(), QStringLiteral("Selezionato: Indietro"));
        QTest::keyClick(a.window, Qt::Key_Return);
        QTRY_COMPARE(a.pageTitle(), QStringLiteral("Film"));
        QCOMPARE(a.shell->tvContentIndex(), 1);
        QCOMPARE(a.shell->status(), QStringLiteral("Selezionato: Film 2"));
        QTest::keyClick(a.window, Qt::Key_Escape);
        QVERIFY(a.shell->menuMode());
        QCOMPARE(a.shell->menuSection(), AppSection::movies);
        // The shell's listener has the keys: the frame's, or the drawer's with the menu in it.
        QTRY_COMPARE(a.window->activeFocusItem(),
                     a.item(size.height() < 700 ? "drawerSidebar" : "shellFrame"));
        // Back on the side bar opens home.
        QTest::keyClick(a.window, Qt::Key_Escape);
        QTRY_COMPARE(a.shell->section(), AppSection::home);
    }

    // The movie detail, keyboard only, opened with OK from the grid's third card: the remote's
    // buttons go in the order they are drawn ("Film", "Play", "Download"), the outlined one is
    // the status line's, and Back by "Film" or by a click on it returns the highlight to the
    // third card, with the status naming it.
    void movieDetailFollowsTheDrawnOrder_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("byClick");
        QTest::newRow("compact, keyboard") << QSize(1000, 650) << false;
        QTest::newRow("wide, keyboard") << QSize(1280, 800) << false;
        QTest::newRow("wide, mouse back") << QSize(1280, 800) << true;
    }
    void movieDetailFollowsTheDrawnOrder()
    {
        QFETCH(QSize, size);
        QFETCH(bool, byClick);
        FakePlayer *player = nullptr;
        Application a(recordingPlayer(player));
        QVERIFY(a.run());
        a.window->resize(size);
        QTRY_COMPARE(a.window->size(), size);
        WindowShell::setActiveProfile(*a.shell, providerList());
        fillCatalogue(*a.shell);
        QVERIFY(arrive(a, AppSection::movies));
        QTest::keyClick(a.window, Qt::Key_Right);
        QTest::keyClick(a.window, Qt::Key_Right);
        QCOMPARE(a.shell->tvContentIndex(), 2);
        QTest::keyClick(a.window, Qt::Key_Return);
        QTRY_COMPARE(a.pageTitle(), QStringLiteral("Film 3"));

        QQuickItem *back = a.visibleItem(QStringLiteral("backButton"));
        QQuickItem *play = a.visibleItem(QStringLiteral("playButton"));
        QQuickItem *download = a.visibleItem(QStringLiteral("downloadButton"));
        QVERIFY(back && play && download);
        // Reading order: left to right on one row, or the next row below.
        const auto before = [](QQuickItem *first, QQuickItem *second) {
            const QPointF p = first->mapToScene(QPointF(0, 0));
            const QPointF q = second->mapToScene(QPointF(0, 0));
            return p.y() < q.y() - 1 || (qAbs(p.y() - q.y()) <= 1 && p.x() < q.x());
        };
        QVERIFY(before(back, play));
        QVERIFY(before(play, download));
        // The one drawn outlined in the accent, and only that one.
        const auto outlined = [&] {
            QList<QQuickItem *> marked;
            for (QQuickItem *button : {back, play, download})
                if (button->property("outlineWidth").toInt() == 2)
                    marked << button;
            return marked.size() == 1 ? marked.constFirst() : nullptr;
        };
        // It opens on "Play"; Right walks on the way the buttons are drawn, Left back.
        QTRY_COMPARE(outlined(), play);
        QTest::keyClick(a.window, Qt::Key_Right);
        QCOMPARE(a.shell->status(), QStringLiteral("Selezionato: Download"));
        QTRY_COMPARE(outlined(), download);
        QTest::keyClick(a.window, Qt::Key_Right);
        QCOMPARE(a.shell->status(), QStringLiteral("Selezionato: Download"));
        QTest::keyClick(a.window, Qt::Key_Left);
        QTest::keyClick(a.window, Qt::Key_Left);
        QCOMPARE(a.shell->status(), QStringLiteral("Selezionato: Indietro"));
        QTRY_COMPARE(outlined(), back);
        QVERIFY(!a.shell->menuMode());

        if (byClick)
            a.click(back);
        else
            QTest::keyClick(a.window, Qt::Key_Return);
        QTRY_COMPARE(a.pageTitle(), QStringLiteral("Film"));
        QVERIFY(player->loadedMedia().isEmpty());
        QCOMPARE(a.shell->tvContentIndex(), 2);
        QCOMPARE(a.shell->status(), QStringLiteral("Selezionato: Film 3"));
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = a.visibleItem(QStringLiteral("movieCard2"))));
        QTRY_VERIFY(card->property("selected").toBool());
        QVERIFY(!a.visibleItem(QStringLiteral("movieCard0"))->property("selected").toBool());
        // The remote goes on from there.
        QTest::keyClick(a.window, Qt::Key_Right);
        QCOMPARE(a.shell->status(), QStringLiteral("Selezionato: Film 4"));
    }

    // The series detail draws "Serie" above its episodes, and the remote counts them so: Right
    // and Down go from "Serie" to the first episode. Back returns to the series' card.
    void seriesDetailFollowsTheDrawnOrder_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("compact") << QSize(1000, 650);
        QTest::newRow("wide") << QSize(1280, 800);
    }
    void seriesDetailFollowsTheDrawnOrder()
    {
        QFETCH(QSize, size);
        Application a;
        QVERIFY(a.run());
        a.window->resize(size);
        QTRY_COMPARE(a.window->size(), size);
        WindowShell::setActiveProfile(*a.shell, providerList());
        fillCatalogue(*a.shell);
        QVERIFY(arrive(a, AppSection::series));
        QTest::keyClick(a.window, Qt::Key_Right);
        QTest::keyClick(a.window, Qt::Key_Right);
        QTest::keyClick(a.window, Qt::Key_Return);
        QTRY_COMPARE(a.pageTitle(), QStringLiteral("Serie 3"));
        QTRY_VERIFY(!a.shell->loadingSeries());
        QCOMPARE(a.shell->tvContentIndex(), 0);

        QQuickItem *back = a.visibleItem(QStringLiteral("backButton"));
        QQuickItem *episode = nullptr;
        QTRY_VERIFY((episode = a.visibleItem(QStringLiteral("episodeTile0"))));
        QVERIFY(back->mapToScene(QPointF(0, 0)).y() < episode->mapToScene(QPointF(0, 0)).y());
        QCOMPARE(back->property("outlineWidth").toInt(), 2);
        QTest::keyClick(a.window, Qt::Key_Right);
        QCOMPARE(a.shell->status(), QStringLiteral("Selezionato: Pilota"));
        QTRY_VERIFY(episode->property("selected").toBool());
        QCOMPARE(back->property("outlineWidth").toInt(), 1);
        QTest::keyClick(a.window, Qt::Key_Left);
        QTest::keyClick(a.window, Qt::Key_Return);
        QTRY_COMPARE(a.pageTitle(), QStringLiteral("Serie"));
        QCOMPARE(a.shell->tvContentIndex(), 2);
        QCOMPARE(a.shell->status(), QStringLiteral("Selezionato: Serie 3"));
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = a.visibleItem(QStringLiteral("seriesCard2"))));
        QTRY_VERIFY(card->property("selected").toBool());
    }

    // A channel the mouse chose, or one played from the guide page, is the remote's row: it is
    // highlighted, and Down selects the next one.
    void chosenChannelIsTheRemotesRow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("fromGuide");
        QTest::newRow("wide, click") << QSize(1280, 800) << false;
        QTest::newRow("compact, click") << QSize(1000, 650) << false;
        QTest::newRow("wide, guide page OK") << QSize(1280, 800) << true;
        QTest::newRow("compact, guide page OK") << QSize(1000, 650) << true;
    }
    void chosenChannelIsTheRemotesRow()
    {
        QFETCH(QSize, size);
        QFETCH(bool, fromGuide);
        FakePlayer *player = nullptr;
        Application a(recordingPlayer(player));
        QVERIFY(a.run());
        a.window->resize(size);
        QTRY_COMPARE(a.window->size(), size);
        WindowShell::setActiveProfile(*a.shell, providerList());
        fillCatalogue(*a.shell);
        // The rows are rebuilt as the page changes: each look finds them anew.
        const auto rowSelected = [&](int row) {
            QQuickItem *tile = a.visibleItem(QStringLiteral("channelTile%1").arg(row));
            return tile && tile->property("selected").toBool();
        };

        // The second row, in sight under the compact page's panels too.
        const int row = fromGuide ? 3 : 1;
        if (fromGuide) {
            QVERIFY(arrive(a, AppSection::epg));
            for (int i = 0; i < row; ++i)
                QTest::keyClick(a.window, Qt::Key_Down);
            QCOMPARE(a.shell->status(), QStringLiteral("Selezionato: Canale 4"));
            QTest::keyClick(a.window, Qt::Key_Return);
            QTRY_COMPARE(a.shell->section(), AppSection::live);
            QTRY_COMPARE(player->loadedMedia().size(), 1);
            QVERIFY(player->loadedMedia().constFirst().contains(QStringLiteral("/live/u/p/4.")));
            // Leave the player alone (compact) for the page.
            if (a.shell->playerFocusMode())
                a.shell->togglePlayerFocusMode();
        } else {
            QVERIFY(arrive(a, AppSection::live));
            QQuickItem *tile = nullptr;
            QTRY_VERIFY((tile = a.visibleItem(QStringLiteral("channelTile%1").arg(row))));
            QVERIFY(QRectF(QPointF(0, 0), a.window->size())
                        .contains(tile->mapRectToScene(tile->boundingRect())));
            // The name, away from the row's play button.
            a.click(tile->findChild<QQuickItem *>(QStringLiteral("tileTitle")));
            QTRY_VERIFY(a.shell->selectedChannel() && a.shell->selectedChannel()->id == row + 1);
        }
        QCOMPARE(a.shell->tvContentIndex(), row);
        QVERIFY(!a.shell->menuMode());
        QTRY_VERIFY(rowSelected(row));

        QTest::keyClick(a.window, Qt::Key_Down);
        QCOMPARE(a.shell->tvContentIndex(), row + 1);
        QCOMPARE(a.shell->status(), QStringLiteral("Selezionato: Canale %1").arg(row + 2));
        QTRY_VERIFY(rowSelected(row + 1));
        QVERIFY(!rowSelected(row));
    }

    // The Downloads page's grid, keyboard only: the card under the cursor (the one the status
    // line names) is the one OK opens, past the first row too, and walking the grid prints no
    // warning. With focus on the remote's card, a click on another card's buttons acts on that
    // other card; the opened movie's "Download" downloads it.
    void downloadsGridOpensTheCursorsCard_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1280, 800);
        QTest::newRow("compact") << QSize(1000, 650);
    }
    void downloadsGridOpensTheCursorsCard()
    {
        QFETCH(QSize, size);
        // No warning from the application's views (a script error while the cards were left).
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^qrc:/Vorni/.*\\.qml")));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (int id = 3; id <= 14; ++id)
            m_provider->setResponse(QStringLiteral("/movie/u/p/%1.mkv").arg(id),
                                    {200, {}, {{"Content-Type", "video/x-matroska"}}, "film"});
        FakePlayer *player = nullptr;
        Application a(recordingPlayer(player), folder.path());
        QVERIFY(a.run());
        a.window->resize(size);
        QTRY_COMPARE(a.window->size(), size);
        WindowShell::setActiveProfile(*a.shell, providerList());
        fillCatalogue(*a.shell);
        QVERIFY(arrive(a, AppSection::downloads));
        QVERIFY(shownScreen(a, "downloadsScreen"));

        // Down the grid and back to the first card, then to the second card of the second row.
        const int columns = a.shell->catalogGridColumns();
        QVERIFY(columns > 1 && columns + 2 < 12);
        QQuickItem *page = a.visibleItem(QStringLiteral("downloadsScroller"));
        QVERIFY(page);
        // The remote's card is drawn whole inside the page and the window.
        const auto cardInView = [&](int index) {
            QQuickItem *card = a.visibleItem(QStringLiteral("readyCard%1").arg(index));
            const QRectF shown = page->mapRectToScene(page->boundingRect())
                                     .intersected(QRectF(QPointF(0, 0), a.window->size()));
            return card && shown.contains(card->mapRectToScene(card->boundingRect()));
        };
        // Each step waits until the page has brought the card into sight, so the next one
        // leaves a card whose scroll has ended.
        for (const int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down,
                              Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
            QTest::keyClick(a.window, Qt::Key(key));
            QTRY_VERIFY_WITH_TIMEOUT(cardInView(a.shell->tvContentIndex()), 3000);
            QVERIFY(frameDrawn(a.window));
            QVERIFY(frameDrawn(a.window));
        }
        const int index = columns + 1;
        QCOMPARE(a.shell->tvContentIndex(), index);
        const QString status = a.shell->status();
        QVERIFY2(status.startsWith(QStringLiteral("Selezionato: Film ")), qPrintable(status));
        const QString name = status.mid(13);
        QQuickItem *card = a.visibleItem(QStringLiteral("readyCard%1").arg(index));
        QVERIFY(card);
        QCOMPARE(card->findChild<QQuickItem *>(QStringLiteral("cardTitle"))->property("text"),
                 QVariant(name));
        QTRY_VERIFY(
            isInside(a.window->activeFocusItem(), QStringLiteral("readyCard%1").arg(index)));

        // With focus on the remote's card, a click on the star and the Download of the next
        // card marks and downloads that card's movie, and the cursor stays.
        QTRY_VERIFY_WITH_TIMEOUT(cardInView(index + 1), 3000);
        QQuickItem *next = a.visibleItem(QStringLiteral("readyCard%1").arg(index + 1));
        const qint64 nextId = next->findChild<QQuickItem *>(QStringLiteral("cardTitle"))
                                  ->property("text")
                                  .toString()
                                  .mid(5)
                                  .toLongLong();
        const qint64 id = name.mid(5).toLongLong();
        QVERIFY(nextId > 0 && nextId != id);
        const bool wasFavourite = a.shell->favoriteMovieIds().contains(nextId);
        a.click(next->findChild<QQuickItem *>(QStringLiteral("favoriteButton")));
        QTRY_COMPARE(a.shell->favoriteMovieIds().contains(nextId), !wasFavourite);
        a.click(next->findChild<QQuickItem *>(QStringLiteral("downloadButton")));
        QTRY_COMPARE(a.shell->downloads().value(nextId).status, DownloadStatus::completed);
        QCOMPARE(a.shell->downloads().size(), 1);
        QCOMPARE(a.shell->tvContentIndex(), index);
        QCOMPARE(a.pageTitle(), QStringLiteral("Download"));

        QTest::keyClick(a.window, Qt::Key_Return);
        QTRY_COMPARE(a.pageTitle(), name);
        QCOMPARE(a.shell->section(), AppSection::movies);
        QVERIFY(player->loadedMedia().isEmpty());

        // The detail's cursor starts on "Play"; its "Download" downloads the movie.
        QTest::keyClick(a.window, Qt::Key_Right);
        QCOMPARE(a.shell->status(), QStringLiteral("Selezionato: Download"));
        QTest::keyClick(a.window, Qt::Key_Return);
        QTRY_COMPARE(a.shell->downloads().value(id).status, DownloadStatus::completed);
        QCOMPARE(a.shell->downloads().size(), 2);
    }

    // The side bar's search field submits on Return, and that Return is the field's: it does not
    // go on to the shell as the remote's OK (on home that opened Live TV; on Settings it chose
    // the list under the cursor, which cleared the search and loaded the list again).
    void searchReturnOnlySubmits_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QSize>("size");
        for (const AppSection section : {AppSection::home, AppSection::settings}) {
            const QString name = appSectionText(section).mid(11);
            QTest::addRow("%s wide", qPrintable(name)) << int(section) << QSize(1280, 800);
            QTest::addRow("%s compact", qPrintable(name)) << int(section) << QSize(1000, 650);
        }
    }
    void searchReturnOnlySubmits()
    {
        QFETCH(int, section);
        QFETCH(QSize, size);
        const bool compact = size.height() < 700;
        FakePlayer *player = nullptr;
        Application a(recordingPlayer(player));
        QVERIFY(a.run());
        a.window->resize(size);
        QTRY_COMPARE(a.window->size(), size);
        XtreamProfile list = providerList();
        list.id = QStringLiteral("casa");
        list.title = QStringLiteral("Casa");
        WindowShell::setOneList(*a.shell, list);
        fillCatalogue(*a.shell);
        QVERIFY(arrive(a, AppSection(section)));

        QVERIFY(typeInTheSearch(a, compact, "film"));
        QQuickItem *search = a.visibleItem(QStringLiteral("searchField"));
        const QString status = a.shell->status();
        QTest::keyClick(a.window, Qt::Key_Return);

        // Submitted: the text stays, the field gives up focus, the drawer closes.
        QTRY_VERIFY(!search->hasActiveFocus());
        if (compact)
            QTRY_VERIFY(!drawer(a)->property("visible").toBool());
        // A fixed pause: no load, section change or playback may follow meanwhile.
        QTest::qWait(200);
        QCOMPARE(a.shell->searchQuery(), QStringLiteral("film"));
        QCOMPARE(a.shell->searchController()->text(), QStringLiteral("film"));
        QCOMPARE(a.shell->section(), AppSection(section));
        QCOMPARE(a.shell->tvContentIndex(), 0);
        QVERIFY(player->loadedMedia().isEmpty());
        QVERIFY(!a.shell->loadingCatalog());
        QCOMPARE(a.shell->status(), status);
        QCOMPARE(a.pageTitle(), section == int(AppSection::home) ? QStringLiteral("Cerca")
                                                                 : QStringLiteral("Impostazioni"));
        // The keys still reach the remote.
        QTest::keyClick(a.window, Qt::Key_Down);
        QCOMPARE(a.shell->tvContentIndex(), section == int(AppSection::home) && !compact ? 3 : 1);
    }

    // On a compact window the drawer is the side bar, by keyboard too: Return or Space on "Menu"
    // opens it with the menu's cursor in it; the arrows move that cursor and not the page behind
    // it; OK opens the highlighted section and Back does what it does on the side bar, each
    // closing the drawer.
    void compactDrawerByKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void compactDrawerByKeyboard()
    {
        QFETCH(int, key);
        FakePlayer *player = nullptr;
        Application a(recordingPlayer(player));
        QVERIFY(a.run());
        a.window->resize(1000, 650);
        QTRY_COMPARE(a.window->size(), QSize(1000, 650));
        WindowShell::setActiveProfile(*a.shell, providerList());
        fillCatalogue(*a.shell);
        QVERIFY(arrive(a, AppSection::movies));
        QTest::keyClick(a.window, Qt::Key_Right);
        QCOMPARE(a.shell->tvContentIndex(), 1);
        QObject *drawerPopup = drawer(a);
        QVERIFY(!drawerPopup->property("visible").toBool());

        // "Menu" holds focus as Tab brings it there.
        QQuickItem *menu = a.item("menuButton");
        menu->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(menu->hasActiveFocus());
        QTest::keyClick(a.window, Qt::Key(key));
        QTRY_VERIFY(drawerPopup->property("opened").toBool());
        QVERIFY(a.shell->menuMode());
        QCOMPARE(a.shell->menuSection(), AppSection::movies);
        QVERIFY(isInside(a.navButton(QStringLiteral("Film")), QStringLiteral("drawerSidebar")));

        // Inside: the cursor moves along the drawer's entries; the page stays as it was.
        QTest::keyClick(a.window, Qt::Key_Down);
        QTest::keyClick(a.window, Qt::Key_Down);
        QTest::keyClick(a.window, Qt::Key_Up);
        QCOMPARE(a.shell->menuSection(), AppSection::series);
        QCOMPARE(a.shell->section(), AppSection::movies);
        QCOMPARE(a.shell->tvContentIndex(), 1);
        QVERIFY(!a.shell->selectedMovie());
        // OK opens the highlighted section and closes the drawer; no movie opened behind it.
        QTest::keyClick(a.window, Qt::Key(key));
        QTRY_COMPARE(a.pageTitle(), QStringLiteral("Serie"));
        QTRY_VERIFY(!drawerPopup->property("visible").toBool());
        QVERIFY(!a.shell->menuMode());
        QVERIFY(!a.shell->selectedMovie());
        QVERIFY(!a.shell->selectedSeries());
        QVERIFY(firstContentFocus(a));

        // Back in the drawer, as on the side bar: home, and the drawer closes.
        menu->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(a.window, Qt::Key(key));
        QTRY_VERIFY(drawerPopup->property("opened").toBool());
        QTest::keyClick(a.window, Qt::Key_Escape);
        QTRY_COMPARE(a.shell->section(), AppSection::home);
        QTRY_VERIFY(!drawerPopup->property("visible").toBool());
        QVERIFY(!a.shell->menuMode());
        // On home Back only closes it, back to the page as it was.
        menu->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(a.window, Qt::Key(key));
        QTRY_VERIFY(drawerPopup->property("opened").toBool());
        QTest::keyClick(a.window, Qt::Key_Escape);
        QTRY_VERIFY(!drawerPopup->property("visible").toBool());
        QVERIFY(!a.shell->menuMode());
        QCOMPARE(a.shell->section(), AppSection::home);
        QVERIFY(player->loadedMedia().isEmpty());
        QTest::keyClick(a.window, Qt::Key_Down);
        QCOMPARE(a.shell->tvContentIndex(), 1);
    }

    // On a compact window the menu's cursor is never hidden: entering the menu (Back, Left on a
    // page's first item, Up or Left on the home tiles) opens the drawer with the cursor and the
    // status line in sight, and leaving it closes the drawer.
    void compactMenuModeOpensTheDrawer_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("entry"); // the section's entry, where the cursor appears
        QTest::addColumn<QString>("next");  // the entry below it
        QTest::newRow("Back on Film") << int(AppSection::movies) << 7 << int(Qt::Key_Escape)
                                      << QStringLiteral("Film") << QStringLiteral("Serie");
        QTest::newRow("Left on the first poster")
            << int(AppSection::movies) << 0 << int(Qt::Key_Left) << QStringLiteral("Film")
            << QStringLiteral("Serie");
        QTest::newRow("Up on the Live TV tile")
            << int(AppSection::home) << 0 << int(Qt::Key_Up) << QStringLiteral("Home")
            << QStringLiteral("Live TV");
        QTest::newRow("Back on Live TV") << int(AppSection::live) << 3 << int(Qt::Key_Escape)
                                         << QStringLiteral("Live TV") << QStringLiteral("Film");
    }
    void compactMenuModeOpensTheDrawer()
    {
        QFETCH(int, section);
        QFETCH(int, index);
        QFETCH(int, key);
        QFETCH(QString, entry);
        QFETCH(QString, next);
        Application a;
        QVERIFY(a.run());
        a.window->resize(1000, 650);
        QTRY_COMPARE(a.window->size(), QSize(1000, 650));
        WindowShell::setActiveProfile(*a.shell, providerList());
        fillCatalogue(*a.shell);
        QVERIFY(arrive(a, AppSection(section)));
        WindowShell::setContentIndex(*a.shell, index);
        QObject *drawerPopup = drawer(a);
        QVERIFY(!drawerPopup->property("visible").toBool());

        QTest::keyClick(a.window, Qt::Key(key));
        QVERIFY(a.shell->menuMode());
        QTRY_VERIFY(drawerPopup->property("opened").toBool());
        const QRectF shown(QPointF(0, 0), a.window->size());
        // The entry under the cursor is drawn highlighted, inside the window.
        const auto cursorShown = [&](const QString &label) {
            QQuickItem *button = a.navButton(label);
            return button && isInside(button, QStringLiteral("drawerSidebar")) &&
                   navItemOf(button)->property("highlighted").toBool() &&
                   shown.contains(button->mapRectToScene(button->boundingRect()));
        };
        QTRY_VERIFY(cursorShown(entry));
        QQuickItem *status = a.visibleItem(QStringLiteral("statusText"));
        QVERIFY(status);
        QVERIFY(isInside(status, QStringLiteral("drawerSidebar")));
        QVERIFY(shown.contains(status->mapRectToScene(status->boundingRect())));
        QCOMPARE(status->property("text").toString(), a.shell->status());

        // Down moves the cursor in sight; Right leaves the menu for that section and the drawer
        // closes.
        QTest::keyClick(a.window, Qt::Key_Down);
        QTRY_VERIFY(cursorShown(next));
        QTest::keyClick(a.window, Qt::Key_Right);
        QTRY_VERIFY(!a.shell->menuMode());
        QTRY_VERIFY(!drawerPopup->property("visible").toBool());
        QCOMPARE(a.shell->sectionIndex(), section + 1);
    }

    // "Reset ricerca" and the search field's clear button, reached with Tab from the field:
    // the OK keys on them clear the search, as a click does, and nothing else happens (Return on
    // "Reset ricerca" opened Live TV; Space on the clear button typed a blank).
    void searchClearByKeyboard_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<QSize>("size");
        for (const QString &button :
             {QStringLiteral("resetSearchButton"), QStringLiteral("clearSearchButton")}) {
            for (const int key : {int(Qt::Key_Return), int(Qt::Key_Space)}) {
                const QString name = button + u' ' + remoteKeyLabel(key);
                QTest::addRow("%s wide", qPrintable(name)) << button << key << QSize(1280, 800);
                QTest::addRow("%s compact", qPrintable(name)) << button << key << QSize(1000, 650);
            }
        }
    }
    void searchClearByKeyboard()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(QSize, size);
        const bool compact = size.height() < 700;
        FakePlayer *player = nullptr;
        Application a(recordingPlayer(player));
        QVERIFY(a.run());
        a.window->resize(size);
        QTRY_COMPARE(a.window->size(), size);
        WindowShell::setActiveProfile(*a.shell, providerList());
        fillCatalogue(*a.shell);
        QVERIFY(arrive(a, AppSection::home));

        QVERIFY(typeInTheSearch(a, compact, "film"));
        QCOMPARE(a.shell->searchQuery(), QStringLiteral("film"));
        // "Reset ricerca" stands before the field, the clear button inside it, after its text.
        QTest::keyClick(a.window, Qt::Key_Tab,
                        button == QLatin1String("resetSearchButton") ? Qt::ShiftModifier
                                                                     : Qt::NoModifier);
        QTRY_VERIFY(isInside(a.window->activeFocusItem(), button));

        QTest::keyClick(a.window, Qt::Key(key));
        QTRY_COMPARE(a.shell->searchQuery(), QString());
        QCOMPARE(a.shell->searchController()->text(), QString());
        QCOMPARE(a.shell->section(), AppSection::home);
        QCOMPARE(a.shell->tvContentIndex(), 0);
        QCOMPARE(a.shell->status(), QStringLiteral("Home"));
        QVERIFY(!a.shell->menuMode());
        if (compact)
            QTRY_VERIFY(!drawer(a)->property("visible").toBool());
        QTRY_COMPARE(a.pageTitle(), QStringLiteral("Dezav EZIV"));
        // A fixed pause: no section change or playback may follow meanwhile.
        QTest::qWait(200);
        QCOMPARE(a.shell->section(), AppSection::home);
        QVERIFY(player->loadedMedia().isEmpty());
        // The remote goes on from the home page's first tile.
        QTest::keyClick(a.window, Qt::Key_Down);
        QCOMPARE(a.shell->tvContentIndex(), compact ? 1 : 3);
    }

    // Return in a field of the settings form saves the form and loads the list, as its Part
    // says, at both sizes.
    void returnInTheSettingsFormSaves_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1280, 800);
        QTest::newRow("compact") << QSize(1000, 650);
    }
    void returnInTheSettingsFormSaves()
    {
        QFETCH(QSize, size);
        FakePlayer *player = nullptr;
        Application a(recordingPlayer(player));
        QVERIFY(a.run());
        a.window->resize(size);
        QTRY_COMPARE(a.window->size(), size);
        QVERIFY(arrive(a, AppSection::settings));
        QQuickItem *field =
            a.visibleItem(QStringLiteral("passwordField"))->findChild<QQuickItem *>("input");
        QVERIFY(field);
        a.click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        a.shell->titleController()->setProperty("text", QStringLiteral("Casa"));
        a.shell->serverController()->setProperty("text", m_provider->baseUrl());
        a.shell->userController()->setProperty("text", QStringLiteral("u"));
        for (const char letter : {'p', 'w'})
            QTest::keyClick(a.window, letter);
        QTest::keyClick(a.window, Qt::Key_Return);
        QTRY_COMPARE(a.shell->profiles().size(), 1);
        QCOMPARE(a.shell->profiles().constFirst().title, QStringLiteral("Casa"));
        QCOMPARE(a.shell->profiles().constFirst().password, QStringLiteral("pw"));
        QVERIFY(player->loadedMedia().isEmpty());
    }

    // The side bar's search buttons and the compact "Menu" say what they are to a screen reader,
    // and its Press does what a click does.
    void sideBarButtonsAreNamedAndPressable_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("compact");
        QTest::newRow("Reset ricerca") << "resetSearchButton"
                                       << "Reset ricerca" << false;
        QTest::newRow("clear button") << "clearSearchButton"
                                      << "Pulisci ricerca" << false;
        QTest::newRow("Menu") << "menuButton"
                              << "Menu" << true;
    }
    void sideBarButtonsAreNamedAndPressable()
    {
        QFETCH(QString, button);
        QFETCH(QString, name);
        QFETCH(bool, compact);
        FakePlayer *player = nullptr;
        Application a(recordingPlayer(player));
        QVERIFY(a.run());
        const QSize size = compact ? QSize(1000, 650) : QSize(1280, 800);
        a.window->resize(size);
        QTRY_COMPARE(a.window->size(), size);
        WindowShell::setActiveProfile(*a.shell, providerList());
        fillCatalogue(*a.shell);
        QVERIFY(arrive(a, AppSection::home));
        if (!compact) {
            QVERIFY(typeInTheSearch(a, compact, "film"));
            QCOMPARE(a.shell->searchQuery(), QStringLiteral("film"));
        }
        QQuickItem *control = a.visibleItem(button);
        QVERIFY(control);

        QAccessible::setActive(true);
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(control);
        QVERIFY(node);
        QCOMPARE(node->text(QAccessible::Name), name);
        QCOMPARE(node->role(), QAccessible::Button);
        QAccessibleActionInterface *actions = node->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        if (compact) {
            QTRY_VERIFY(drawer(a)->property("opened").toBool());
            QVERIFY(a.shell->menuMode());
        } else {
            QTRY_COMPARE(a.shell->searchQuery(), QString());
            QCOMPARE(a.shell->section(), AppSection::home);
        }
        QVERIFY(player->loadedMedia().isEmpty());
    }
};

QTEST_MAIN(TestRemoteWindow)
#include "tst_remote_window.moc"
