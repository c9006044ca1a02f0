#include <QAccessible>
#include <QTemporaryDir>

#include "app_section.h"
#include "app_window_fixture.h"
#include "trace.h"
#include "trace_log.h"

using namespace Qt::StringLiterals;

namespace {

// Every node a screen reader can reach in the window, from the window down.
QList<QAccessibleInterface *> accessibleTree(QQuickWindow *window)
{
    QAccessible::setActive(true);
    QList<QAccessibleInterface *> nodes;
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        nodes << node;
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface *child = node->child(i))
                walk(child);
    };
    if (QAccessibleInterface *root = QAccessible::queryAccessibleInterface(window))
        walk(root);
    return nodes;
}

// Each text a client can ask a node for: its texts, its whole text and its value.
QStringList accessibleTexts(QAccessibleInterface *node)
{
    QStringList texts;
    for (const QAccessible::Text kind :
         {QAccessible::Name, QAccessible::Value, QAccessible::Description, QAccessible::Help,
          QAccessible::Accelerator})
        texts << node->text(kind);
    if (QAccessibleTextInterface *text = node->textInterface()) {
        int start = 0;
        int end = 0;
        texts << text->text(0, text->characterCount())
              << text->textAtOffset(0, QAccessible::LineBoundary, &start, &end)
              << text->textAtOffset(0, QAccessible::WordBoundary, &start, &end);
    }
    if (QAccessibleValueInterface *value = node->valueInterface())
        texts << value->currentValue().toString();
    return texts;
}

bool saysAnywhere(QAccessibleInterface *node, const QString &word)
{
    const QStringList texts = accessibleTexts(node);
    return std::any_of(texts.cbegin(), texts.cend(),
                       [&](const QString &text) { return text.contains(word); });
}

QString describe(QAccessibleInterface *node)
{
    const QObject *object = node->object();
    return QStringLiteral("%1 \"%2\" (role %3)")
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?"),
             object ? object->objectName() : QString())
        .arg(int(node->role()));
}

// A node the user sees: shown, on the window, and with some size.
bool shownOnScreen(QAccessibleInterface *node, QQuickWindow *window)
{
    const auto *item = qobject_cast<const QQuickItem *>(node->object());
    if (!item || !item->isVisible() || node->state().invisible)
        return false;
    // A faded-out overlay (the player's controls while the pointer is away) is not in sight.
    for (const QQuickItem *up = item; up; up = up->parentItem())
        if (up->opacity() <= 0)
            return false;
    const QRectF onScene = item->mapRectToScene(item->boundingRect());
    return onScene.width() > 0 && onScene.height() > 0 &&
           onScene.intersects(QRectF(QPointF(0, 0), window->size()));
}

// The shown node with this role and name, or null.
QAccessibleInterface *shownNode(QQuickWindow *window, QAccessible::Role role, const QString &name)
{
    for (QAccessibleInterface *node : accessibleTree(window))
        if (node->role() == role && node->text(QAccessible::Name) == name &&
            shownOnScreen(node, window))
            return node;
    return nullptr;
}

// Runs the node's Press as a screen reader does; false when it has none.
bool press(QAccessibleInterface *node)
{
    QAccessibleActionInterface *actions = node ? node->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        return false;
    actions->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

} // namespace

class TestAppWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { DezavEzivNativeApp::prepareTheme(); }

    void windowOpensOnHomeWithTheSideBar()
    {
        Application a;
        QVERIFY(a.run());
        QCOMPARE(a.window->title(), QStringLiteral("Dezav EZIV"));
        QCOMPARE(a.window->color(), QColor(0x08, 0x10, 0x16));
        QVERIFY(a.windowManager.isAttached());

        QVERIFY(a.item("wideSidebar")->isVisible());
        QVERIFY(!a.item("topBar")->isVisible());
        QCOMPARE(a.item("wideSidebar")->width(), 300.0);
        QCOMPARE(a.pageTitle(), QStringLiteral("Dezav EZIV"));

        auto *status = a.item("statusText");
        QVERIFY(status);
        QCOMPARE(status->property("text").toString(), QStringLiteral("Pronto"));
        QCOMPARE(status->property("font").value<QFont>().family(), QStringLiteral("Inter"));
        // The key listener around the window holds focus at start.
        QVERIFY(a.item("shellFrame")->hasActiveFocus());
        QVERIFY(a.shell->shellFocusNode()->hasFocus());
    }

    // A window whose shorter side is under 700 gets the top bar and the drawer.
    void compactLayoutAndDrawer()
    {
        Application a;
        QVERIFY(a.run());
        a.window->resize(1000, 650);
        QTRY_VERIFY(a.item("topBar")->isVisible());
        QVERIFY(!a.item("wideSidebar")->isVisible());
        QCOMPARE(a.item("topBar")->height(), 52.0);
        QCOMPARE(a.item("contentArea")->y(), 52.0);

        // The drawer shows the menu exactly while the remote is in it: open at the start, closed
        // with the remote in the page, and opened by hand it takes the remote into the menu.
        QObject *drawer = a.window->findChild<QObject *>("drawer");
        QVERIFY(drawer);
        QVERIFY(a.shell->menuMode());
        QTRY_VERIFY(drawer->property("opened").toBool());
        a.shell->requestEnterContentMode();
        QTRY_VERIFY(!drawer->property("visible").toBool());
        QVERIFY(QMetaObject::invokeMethod(drawer, "open"));
        QTRY_VERIFY(drawer->property("opened").toBool());
        QVERIFY(a.shell->menuMode());

        // Choosing a section in the drawer closes it and shows the section.
        a.shell->requestChangeSection(
            int(AppSection::settings)); // as the side bar would after closing
        QVERIFY(QMetaObject::invokeMethod(drawer, "close"));
        QTRY_COMPARE(a.pageTitle(), QStringLiteral("Impostazioni"));
        QTRY_VERIFY(!drawer->property("visible").toBool());

        // Clearing the search closes an open drawer on a window narrower than 900.
        a.window->resize(800, 600);
        QVERIFY(QMetaObject::invokeMethod(drawer, "open"));
        QTRY_VERIFY(drawer->property("opened").toBool());
        a.shell->requestClearSearchAndReturnHome();
        QTRY_VERIFY(!drawer->property("visible").toBool());
        QTRY_COMPARE(a.pageTitle(), QStringLiteral("Dezav EZIV"));

        a.window->resize(1280, 800);
        QTRY_VERIFY(a.item("wideSidebar")->isVisible());
        QVERIFY(!a.item("topBar")->isVisible());
    }

    // A long status fills the status box's two lines; at the default window sizes every side
    // bar entry and the settings button are in sight at once all the same, beside the content
    // (1280x800) and in the drawer (1000x650).
    void sideBarShowsEveryEntryWithALongStatus_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("drawer");
        QTest::newRow("wide 1280x800") << QSize(1280, 800) << false;
        QTest::newRow("drawer 1000x650") << QSize(1000, 650) << true;
    }
    void sideBarShowsEveryEntryWithALongStatus()
    {
        QFETCH(QSize, size);
        QFETCH(bool, drawer);
        Application a;
        QVERIFY(a.run());
        a.window->resize(size);
        XtreamProfile profile;
        profile.id = QStringLiteral("casa");
        profile.title = QStringLiteral("Casa");
        WindowShell::setOneList(*a.shell, profile);
        a.shell->update([&] {
            XtreamAccountInfo account;
            account.expiresAt = QDateTime(QDate(2027, 3, 5), QTime(12, 0));
            WindowShell::accountInfo(*a.shell) = account;
            WindowShell::status(*a.shell) =
                QStringLiteral("Download completato: Fuga da Portofino (2019), salvato nella "
                               "cartella dei download");
        });

        QQuickItem *bar = nullptr;
        if (drawer) {
            QObject *popup = a.window->findChild<QObject *>(QStringLiteral("drawer"));
            QTRY_VERIFY(popup->property("opened").toBool());
            bar = a.item("drawerSidebar")->property("item").value<QQuickItem *>();
        } else {
            bar = a.item("wideSidebar")->property("item").value<QQuickItem *>();
        }
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible() && bar->height() == size.height());
        auto *status = bar->findChild<QQuickItem *>(QStringLiteral("statusText"));
        QTRY_COMPARE(status->property("lineCount").toInt(), 2);
        QVERIFY(frameDrawn(a.window));

        auto *list = bar->findChild<QQuickItem *>(QStringLiteral("navigationList"));
        const QRectF viewport =
            list->mapRectToItem(bar, QRectF(0, 0, list->width(), list->height()));
        QList<QQuickItem *> entries;
        std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String("navButton"))
                entries << item;
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(list);
        QCOMPARE(entries.size(), 9);
        for (QQuickItem *entry : std::as_const(entries)) {
            const QRectF r =
                entry->mapRectToItem(bar, QRectF(0, 0, entry->width(), entry->height()));
            const QString label = entry->findChild<QQuickItem *>(QStringLiteral("navLabel"))
                                      ->property("text")
                                      .toString();
            QVERIFY2(r.top() >= viewport.top() - 0.5 && r.bottom() <= viewport.bottom() + 0.5,
                     qPrintable(label + QStringLiteral(" out of sight")));
        }
        auto *settings = bar->findChild<QQuickItem *>(QStringLiteral("settingsButton"));
        const QRectF s =
            settings->mapRectToItem(bar, QRectF(0, 0, settings->width(), settings->height()));
        QVERIFY(s.top() >= viewport.bottom());
        QVERIFY(s.bottom() <= bar->height());
        QVERIFY(bar->findChild<QQuickItem *>(QStringLiteral("expiryLine"))->isVisible());
    }

    // Every section without its own screen yet shows its page frame with its title.
    void sectionDispatch()
    {
        Application a;
        QVERIFY(a.run());
        const QList<std::pair<AppSection, QString>> sections{
            {AppSection::live, "Live TV"},
            {AppSection::movies, "Film"},
            {AppSection::series, "Serie"},
            {AppSection::favorites, "Preferiti"},
            {AppSection::watchLater, "Da vedere"},
            {AppSection::recentlyAdded, "Aggiunti di recente"},
            {AppSection::epg, "Guida TV"},
            {AppSection::downloads, "Download"},
            {AppSection::settings, "Impostazioni"},
            {AppSection::home, "Dezav EZIV"}};
        for (const auto &[section, title] : sections) {
            a.shell->requestChangeSection(int(section));
            QTRY_COMPARE(a.pageTitle(), title);
        }
        a.shell->changeSearchQuery(QStringLiteral("rai"));
        QTRY_COMPARE(a.pageTitle(), QStringLiteral("Cerca"));
        a.shell->changeSearchQuery(QStringLiteral("   "));
        QTRY_COMPARE(a.pageTitle(), QStringLiteral("Dezav EZIV"));
    }

    // Entering a section moves keyboard focus to its first control that is not a text field (a
    // field would type the remote's keys); Back to the menu takes it away from the content,
    // which then refuses it.
    void contentFocus()
    {
        Application a;
        QVERIFY(a.run());
        a.shell->requestChangeSection(int(AppSection::settings));
        QTRY_VERIFY(a.item("contentArea")->hasActiveFocus());
        QQuickItem *focused = a.window->activeFocusItem();
        QVERIFY(focused);
        // No saved list: the form's four fields come first, then "Salva e carica".
        QVERIFY(isInside(focused, QStringLiteral("saveButton")));
        QVERIFY(!a.shell->isEditingText());
        QVERIFY(a.shell->contentFocusScopeNode()->hasFocus());

        a.shell->requestShellKeyboardFocus();
        QTRY_VERIFY(a.item("shellFrame")->hasActiveFocus());
        QVERIFY(!a.item("contentArea")->hasActiveFocus());
        // In menu mode a control of the content cannot take focus.
        focused->forceActiveFocus();
        QTRY_VERIFY(a.item("shellFrame")->hasActiveFocus());
    }

    void playerFocusModeShowsOnlyThePlayer()
    {
        Application a;
        QVERIFY(a.run());
        QVERIFY(QMetaObject::invokeMethod(a.shell.get(), "togglePlayerFocusMode"));
        QTRY_VERIFY(a.window->findChild<QQuickItem *>("focusPlayerCard"));
        QVERIFY(!a.item("wideSidebar")->isVisible());
        QVERIFY(!a.item("contentArea")->isVisible());
        QTRY_VERIFY(a.windowManager.isFullScreen());
        QCOMPARE(a.shell->status(), QStringLiteral("Pronto"));

        QVERIFY(QMetaObject::invokeMethod(a.shell.get(), "togglePlayerFocusMode"));
        QTRY_VERIFY(a.item("wideSidebar")->isVisible());
        QVERIFY(a.item("contentArea")->isVisible());
        QTRY_VERIFY(!a.windowManager.isFullScreen());
    }

    // The side bar's controls reach the shell: an entry changes the section and hands the keys
    // to the content (in the drawer, the drawer closes first); clearing the search returns home.
    void sideBarDrivesTheShell_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        QTest::newRow("wide") << QSize(1280, 800) << false;
        QTest::newRow("compact") << QSize(800, 600) << true;
    }
    void sideBarDrivesTheShell()
    {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        Application a;
        QVERIFY(a.run());
        a.window->resize(size);
        QTRY_COMPARE(a.item("topBar")->isVisible(), compact);
        QVERIFY(a.shell->menuMode());
        QObject *drawer = a.window->findChild<QObject *>("drawer");
        auto openDrawer = [&] {
            if (!compact)
                return true;
            a.click(a.item("menuButton"));
            return QTest::qWaitFor([&] { return drawer->property("opened").toBool(); });
        };

        // The remote starts in the menu, which a compact window shows in the drawer.
        if (compact)
            QTRY_VERIFY(drawer->property("opened").toBool());
        QQuickItem *films = nullptr;
        QTRY_VERIFY((films = a.navButton(QStringLiteral("Film"))));
        a.click(films);
        QTRY_COMPARE(a.shell->section(), AppSection::movies);
        QVERIFY(!a.shell->menuMode());
        QTRY_COMPARE(a.pageTitle(), QStringLiteral("Film"));
        QTRY_VERIFY(!drawer->property("visible").toBool());
        QTRY_VERIFY(a.item("contentArea")->hasActiveFocus());

        // A search typed in the side bar, then its clear button.
        QVERIFY(openDrawer());
        QQuickItem *search = nullptr;
        QTRY_VERIFY((search = a.item("searchField")) && search->isVisible());
        a.click(search);
        QTRY_VERIFY(search->hasActiveFocus());
        for (const char key : {'r', 'a', 'i'})
            QTest::keyClick(a.window, key);
        QCOMPARE(a.shell->searchQuery(), QStringLiteral("rai"));
        QCOMPARE(a.pageTitle(), QStringLiteral("Film")); // only home gives way to the results
        QQuickItem *clear = a.item("clearSearchButton");
        QTRY_VERIFY(clear->isVisible());
        a.click(clear);
        QTRY_COMPARE(a.shell->section(), AppSection::home);
        QCOMPARE(a.shell->searchQuery(), QString());
        QCOMPARE(a.shell->searchController()->text(), QString());
        QCOMPARE(a.shell->status(), QStringLiteral("Home"));
        QVERIFY(!a.shell->menuMode());
        QCOMPARE(a.shell->tvContentIndex(), 0);
        QTRY_VERIFY(!drawer->property("visible").toBool()); // narrower than 900: it closes
        QTRY_COMPARE(a.pageTitle(), QStringLiteral("Dezav EZIV"));

        // The settings button at the foot of the side bar.
        QVERIFY(openDrawer());
        QQuickItem *settings = nullptr;
        QTRY_VERIFY((settings = a.item("settingsButton")) && settings->isVisible());
        a.click(settings);
        QTRY_COMPARE(a.shell->section(), AppSection::settings);
        QTRY_COMPARE(a.pageTitle(), QStringLiteral("Impostazioni"));
        QTRY_VERIFY(!drawer->property("visible").toBool());
    }

    // While the player fills the window nothing of the frame shows, in either layout; its close
    // button stops playback and brings the frame back on the same section.
    void focusModeReplacesTheFrame_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        QTest::newRow("wide") << QSize(1280, 800) << false;
        QTest::newRow("compact") << QSize(1000, 650) << true;
    }
    void focusModeReplacesTheFrame()
    {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        FakePlayer *player = nullptr;
        Application a(recordingPlayer(player));
        QVERIFY(a.run());
        QVERIFY(player);
        a.window->resize(size);
        QTRY_COMPARE(a.item("topBar")->isVisible(), compact);
        a.shell->requestChangeSection(int(AppSection::live));
        QTRY_COMPARE(a.pageTitle(), QStringLiteral("Live TV"));
        player->loadMedia(QStringLiteral("http://127.0.0.1:9/live/u/p/1.m3u8"));

        QObject *drawer = a.window->findChild<QObject *>("drawer");
        if (compact) { // an open drawer does not stay over the player
            QVERIFY(QMetaObject::invokeMethod(drawer, "open"));
            QTRY_VERIFY(drawer->property("opened").toBool());
        }
        QVERIFY(QMetaObject::invokeMethod(a.shell.get(), "togglePlayerFocusMode"));
        QTRY_VERIFY(a.window->findChild<QQuickItem *>("focusPlayerCard"));
        auto *layout = a.item("playerFocusLayout");
        QTRY_VERIFY(layout->isVisible());
        QTRY_COMPARE(layout->size(), QSizeF(a.window->size()));
        QVERIFY(!a.item("wideSidebar")->isVisible());
        QVERIFY(!a.item("topBar")->isVisible());
        QVERIFY(!a.item("contentArea")->isVisible());
        QTRY_VERIFY(!drawer->property("visible").toBool());
        QVERIFY(!drawer->property("interactive").toBool());
        // Keys still reach the shell's listener around the layout.
        QVERIFY(a.item("shellFrame")->hasActiveFocus());

        auto *close = a.window->findChild<QQuickItem *>("closePlayerButton");
        QVERIFY(close && close->isVisible());
        QCOMPARE(close->property("text").toString(), QStringLiteral("Chiudi player"));
        const QPointF centre = close->mapToScene(QPointF(close->width() / 2, close->height() / 2));
        QTest::mouseClick(a.window, Qt::LeftButton, {}, centre.toPoint());

        QTRY_VERIFY(!a.shell->playerFocusMode());
        QCOMPARE(player->calls, (QStringList{"stop", "stopped"}));
        QVERIFY(player->loadedMedia().isEmpty());
        QCOMPARE(a.shell->status(), QStringLiteral("Riproduzione chiusa"));
        QCOMPARE(a.shell->nowPlayingTitle(), QStringLiteral("Scegli qualcosa da guardare."));
        QTRY_VERIFY(!a.window->findChild<QQuickItem *>("focusPlayerCard"));
        QCOMPARE(a.item("wideSidebar")->isVisible(), !compact);
        QCOMPARE(a.item("topBar")->isVisible(), compact);
        QVERIFY(a.item("contentArea")->isVisible());
        QCOMPARE(a.pageTitle(), QStringLiteral("Live TV"));
        QTRY_VERIFY(!a.windowManager.isFullScreen());
    }

    // After a load from the provider, the active list's tile in Impostazioni says what its
    // account answer says of the account's connections.
    void settingsShowTheActiveListsConnections()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        provider.setAction(
            QStringLiteral("get_account_info"),
            FakeProvider::json(
                R"({"user_info":{"auth":1,"active_cons":"1","max_connections":"2"},"server_info":{"timezone":"Europe\/Rome"}})"));
        for (const char *action :
             {"get_live_categories", "get_vod_categories", "get_series_categories",
              "get_live_streams", "get_vod_streams", "get_series"})
            provider.setAction(QString::fromLatin1(action), FakeProvider::json("[]"));
        XtreamProfile list;
        list.id = QStringLiteral("casa");
        list.title = QStringLiteral("Casa");
        list.serverUrl = provider.baseUrl();
        list.username = QStringLiteral("mario");
        list.password = QStringLiteral("segreta");

        Application a;
        QVERIFY(a.run());
        WindowShell::setOneList(*a.shell, list);
        a.shell->requestChangeSection(int(AppSection::settings));
        QQuickItem *tile = nullptr;
        QTRY_VERIFY((tile = a.visibleItem(QStringLiteral("profileTile0"))));
        auto *line = tile->findChild<QQuickItem *>(QStringLiteral("tileConnections"));
        QVERIFY(line);
        QVERIFY(!line->isVisible()); // nothing said yet

        a.shell->requestReloadCatalog();
        QTRY_VERIFY(a.shell->status().startsWith(QStringLiteral("Caricati 0 canali")));
        a.shell->requestChangeSection(int(AppSection::settings));
        QTRY_VERIFY((tile = a.visibleItem(QStringLiteral("profileTile0"))));
        line = tile->findChild<QQuickItem *>(QStringLiteral("tileConnections"));
        QVERIFY(line);
        QTRY_COMPARE(line->property("text").toString(), QStringLiteral("Connessioni: 1 di 2"));
        QVERIFY(line->isVisible());
    }

    // Whatever control takes keyboard focus on arriving in Settings, the remote's keys pass it
    // to the shell's listener, and none of them removes the one saved list: its remove button
    // never holds focus.
    // A screen reader sees the password field's name, role and mask, never what was typed.
    void thePasswordReachesNoAccessibilityClient()
    {
        const QString password = QStringLiteral("Zq9!segreto");
        Application a;
        QVERIFY(a.run());
        a.shell->requestChangeSection(int(AppSection::settings));
        QTRY_VERIFY(a.visibleItem(QStringLiteral("passwordField")));
        a.shell->passController()->setProperty("text", password);
        QQuickItem *row = a.visibleItem(QStringLiteral("passwordField"));
        auto *input = row->findChild<QQuickItem *>(QStringLiteral("input"));
        QVERIFY(input);
        QTRY_COMPARE(input->property("text").toString(), password);

        QAccessibleInterface *passwordNode = nullptr;
        const QList<QAccessibleInterface *> nodes = accessibleTree(a.window);
        QVERIFY(nodes.size() > 10);
        for (QAccessibleInterface *node : nodes) {
            QVERIFY2(!saysAnywhere(node, QStringLiteral("segreto")), qPrintable(describe(node)));
            if (node->object() == input)
                passwordNode = node;
        }
        QVERIFY(passwordNode);
        QCOMPARE(passwordNode->role(), QAccessible::EditableText);
        QCOMPARE(passwordNode->text(QAccessible::Name), QStringLiteral("Password"));
        QVERIFY(passwordNode->state().passwordEdit);
        QCOMPARE(passwordNode->text(QAccessible::Value), QString(password.size(), u'•'));
    }

    // On each section a screen reader reaches, every shown control has a name, the page title
    // and the status read as static text, and the password typed in Settings is nowhere.
    void everyShownControlIsNamed_data()
    {
        QTest::addColumn<int>("section");
        QTest::newRow("Home") << int(AppSection::home);
        QTest::newRow("Film") << int(AppSection::movies);
        QTest::newRow("Live TV") << int(AppSection::live);
        QTest::newRow("Impostazioni") << int(AppSection::settings);
    }
    void everyShownControlIsNamed()
    {
        QFETCH(int, section);
        Application a;
        QVERIFY(a.run());
        WindowShell::setLiveCatalogue(*a.shell, 8);
        WindowShell::setMoviesAndSeries(*a.shell, 8);
        a.shell->passController()->setProperty("text", QStringLiteral("Zq9!segreto"));
        a.shell->requestChangeSection(
            int(section == int(AppSection::home) ? AppSection::settings : AppSection::home));
        a.shell->requestChangeSection(section);
        QTRY_COMPARE(int(a.shell->section()), section);
        QVERIFY(frameDrawn(a.window) && frameDrawn(a.window));

        static const QSet<QAccessible::Role> controls = {
            QAccessible::Button,     QAccessible::EditableText, QAccessible::Slider,
            QAccessible::ComboBox,   QAccessible::CheckBox,     QAccessible::RadioButton,
            QAccessible::SpinBox,    QAccessible::PageTab,      QAccessible::MenuItem,
            QAccessible::ButtonMenu, QAccessible::ListItem};
        QStringList unnamed;
        int shownControls = 0;
        for (QAccessibleInterface *node : accessibleTree(a.window)) {
            QVERIFY2(!saysAnywhere(node, QStringLiteral("segreto")), qPrintable(describe(node)));
            if (!controls.contains(node->role()) || !shownOnScreen(node, a.window))
                continue;
            ++shownControls;
            if (node->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << describe(node);
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
        QVERIFY(shownControls > 5);
        // Every side bar entry, by its label.
        for (int entry = int(AppSection::home); entry <= int(AppSection::downloads); ++entry) {
            const QString label = appSectionLabel(AppSection(entry));
            QVERIFY2(shownNode(a.window, QAccessible::Button, label), qPrintable(label));
        }
        QVERIFY(shownNode(a.window, QAccessible::EditableText, QStringLiteral("Cerca")));
        QVERIFY(!a.pageTitle().isEmpty());
        QVERIFY(shownNode(a.window, QAccessible::StaticText, a.pageTitle()));
        QVERIFY(shownNode(a.window, QAccessible::StaticText, a.shell->status()));
    }

    // The fields of the settings form are named by their visible labels.
    void theSettingsFieldsAreNamedByTheirLabels()
    {
        Application a;
        QVERIFY(a.run());
        a.shell->requestChangeSection(int(AppSection::settings));
        QTRY_VERIFY(a.visibleItem(QStringLiteral("passwordField")));
        QVERIFY(frameDrawn(a.window));
        for (const char *label : {"Nome lista", "Server URL", "Username", "Password"})
            QVERIFY2(shownNode(a.window, QAccessible::EditableText, QString::fromUtf8(label)),
                     label);
    }

    // A screen reader's Press does what a click does: a side bar entry opens its section, a
    // card's star marks its movie, a channel's play button plays it, "Impostazioni" opens the
    // settings and "Salva e carica" saves the form.
    void pressDoesWhatAClickDoes()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        FakePlayer *player = nullptr;
        Application a(recordingPlayer(player));
        QVERIFY(a.run());
        WindowShell::setLiveCatalogue(*a.shell, 8);
        WindowShell::setMoviesAndSeries(*a.shell, 8);
        a.shell->update([&] { WindowShell::movies(*a.shell)[2].name = u"Notte di tempesta"_s; });
        QVERIFY(!a.shell->favoriteMovieIds().contains(3));
        QCOMPARE(a.shell->section(), AppSection::home);

        QVERIFY(press(shownNode(a.window, QAccessible::Button, QStringLiteral("Film"))));
        QTRY_COMPARE(a.shell->section(), AppSection::movies);
        QTRY_COMPARE(a.pageTitle(), QStringLiteral("Film"));
        QVERIFY(frameDrawn(a.window));
        QAccessibleInterface *star = shownNode(a.window, QAccessible::Button,
                                               QStringLiteral("Preferiti: Notte di tempesta"));
        QVERIFY(star);
        QVERIFY(press(star));
        QTRY_VERIFY(a.shell->favoriteMovieIds().contains(3));
        for (const char *other : {"Da vedere", "Download", "Dettagli"})
            QVERIFY2(shownNode(a.window, QAccessible::Button,
                               QString::fromUtf8(other) + QStringLiteral(": Notte di tempesta")),
                     other);

        QVERIFY(press(shownNode(a.window, QAccessible::Button, QStringLiteral("Impostazioni"))));
        QTRY_COMPARE(a.shell->section(), AppSection::settings);
        QTRY_VERIFY(a.visibleItem(QStringLiteral("saveButton")));
        QVERIFY(frameDrawn(a.window));
        a.shell->titleController()->setProperty("text", QStringLiteral("Casa"));
        a.shell->serverController()->setProperty("text", provider.baseUrl());
        a.shell->userController()->setProperty("text", QStringLiteral("u"));
        a.shell->passController()->setProperty("text", QStringLiteral("pw"));
        QVERIFY(press(shownNode(a.window, QAccessible::Button, QStringLiteral("Salva e carica"))));
        QTRY_COMPARE(a.shell->profiles().size(), 1);
        QCOMPARE(a.shell->profiles().constFirst().title, QStringLiteral("Casa"));
        QVERIFY(player == nullptr || player->loadedMedia().isEmpty());
    }

    // A channel row's play button plays the channel for a screen reader too; the player's
    // controls are then named, and its Fullscreen presses as a click does.
    void thePlayerIsNamedAndPressable()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        FakePlayer *player = nullptr;
        Application a(recordingPlayer(player));
        QVERIFY(a.run());
        XtreamProfile profile;
        profile.serverUrl = provider.baseUrl();
        profile.username = QStringLiteral("u");
        profile.password = QStringLiteral("Zq9!segreto");
        WindowShell::setActiveProfile(*a.shell, profile);
        WindowShell::setLiveCatalogue(*a.shell, 8);
        a.shell->requestChangeSection(int(AppSection::live));
        QTRY_COMPARE(a.shell->section(), AppSection::live);
        QVERIFY(frameDrawn(a.window) && frameDrawn(a.window));

        QVERIFY(shownNode(a.window, QAccessible::Button, QStringLiteral("Canale 2")));
        QVERIFY(
            press(shownNode(a.window, QAccessible::Button, QStringLiteral("Riproduci: Canale 1"))));
        QTRY_VERIFY(player && player->calls.contains(QStringLiteral("open")));
        // The controls show while the pointer rests on the picture.
        QQuickItem *card = a.visibleItem(QStringLiteral("livePlayerCard"));
        QVERIFY(card);
        QTest::mouseMove(
            a.window, card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint());
        QTRY_VERIFY(shownNode(a.window, QAccessible::Button, QStringLiteral("Fullscreen")));

        for (const auto &[role, name] :
             {std::pair{QAccessible::Slider, QStringLiteral("Posizione")},
              std::pair{QAccessible::Slider, QStringLiteral("Volume")},
              std::pair{QAccessible::Button, QStringLiteral("Fullscreen")}})
            QVERIFY2(shownNode(a.window, role, name), qPrintable(name));
        QStringList unnamed;
        for (QAccessibleInterface *node : accessibleTree(a.window)) {
            QVERIFY2(!saysAnywhere(node, QStringLiteral("segreto")), qPrintable(describe(node)));
            const bool control =
                node->role() == QAccessible::Button || node->role() == QAccessible::Slider;
            if (control && shownOnScreen(node, a.window) &&
                node->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << describe(node);
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));

        // The track and speed menus, by their chips' words; Press opens the menu.
        for (const char *menu : {"Audio", "Sub", "Velocita"})
            QVERIFY2(shownNode(a.window, QAccessible::Button, QString::fromUtf8(menu)), menu);
        QAccessibleInterface *speed =
            shownNode(a.window, QAccessible::Button, QStringLiteral("Velocita"));
        const auto *speedButton = qobject_cast<QQuickItem *>(speed->object());
        QVERIFY(speedButton && speedButton->parentItem());
        auto *speedMenu = speedButton->parentItem()->property("popup").value<QObject *>();
        QVERIFY(speedMenu);
        QVERIFY(!speedMenu->property("opened").toBool());
        QVERIFY(press(speed));
        QTRY_VERIFY(speedMenu->property("opened").toBool());
        QVERIFY(QMetaObject::invokeMethod(speedMenu, "close"));
        QTRY_VERIFY(!speedMenu->property("visible").toBool());
        // The closed menu leaves the controls hidden until the pointer moves again.
        QTest::mouseMove(
            a.window, card->mapToScene(QPointF(card->width() / 3, card->height() / 3)).toPoint());
        QTRY_VERIFY(shownNode(a.window, QAccessible::Button, QStringLiteral("Fullscreen")));

        QVERIFY(!a.shell->playerFocusMode());
        QVERIFY(press(shownNode(a.window, QAccessible::Button, QStringLiteral("Fullscreen"))));
        QTRY_VERIFY(a.shell->playerFocusMode());
    }

    // The status box is named by the status, so each new status reaches a screen reader as a
    // change of name.
    void theStatusBoxIsNamedByTheStatus()
    {
        Application a;
        QVERIFY(a.run());
        QQuickItem *box = a.item("statusText")->parentItem();
        QAccessible::setActive(true);
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(box);
        QVERIFY(node);
        QCOMPARE(node->role(), QAccessible::StaticText);
        QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Pronto"));
        a.shell->update([&] { WindowShell::status(*a.shell) = u"Catalogo caricato"_s; });
        QTRY_COMPARE(node->text(QAccessible::Name), QStringLiteral("Catalogo caricato"));
    }

    void settingsArrivalKeysKeepTheList_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Down") << int(Qt::Key_Down);
        QTest::newRow("Select") << int(Qt::Key_Select);
    }
    void settingsArrivalKeysKeepTheList()
    {
        QFETCH(int, key);
        Application a;
        QVERIFY(a.run());
        XtreamProfile profile;
        profile.id = QStringLiteral("casa");
        profile.title = QStringLiteral("Casa");
        profile.serverUrl = QStringLiteral("http://127.0.0.1:9");
        profile.username = QStringLiteral("u");
        profile.password = QStringLiteral("p");
        WindowShell::setOneList(*a.shell, profile);

        a.shell->requestChangeSection(int(AppSection::settings));
        QQuickItem *first = firstContentFocus(a);
        QVERIFY(first);
        QVERIFY2(!isInside(first, QStringLiteral("removeButton")), "focus on the remove button");
        QQuickItem *remove = a.visibleItem(QStringLiteral("removeButton"));
        QVERIFY(remove);
        QSignalSpy removed(remove, SIGNAL(clicked()));

        KeyRecorder shellKeys(a.item("shellFrame"));
        QTest::keyClick(a.window, Qt::Key(key));
        QCOMPARE(shellKeys.keys, QList<int>{key});
        QCOMPARE(removed.count(), 0);
        QCOMPARE(a.shell->profiles().size(), 1);
        // OK chooses the list under the remote, which opens home.
        if (key != Qt::Key_Down) {
            QTRY_COMPARE(a.shell->section(), AppSection::home);
            QCOMPARE(a.shell->activeProfileId(), QStringLiteral("casa"));
            return;
        }
        // Down moves to the next row.
        QCOMPARE(a.shell->section(), AppSection::settings);
        QCOMPARE(a.shell->tvContentIndex(), 1);
        // A click on the remove button only asks, and leaves focus where it was; "Annulla"
        // keeps the list.
        QQuickItem *focused = a.window->activeFocusItem();
        a.click(remove);
        QCOMPARE(removed.count(), 1);
        QVERIFY(a.window->activeFocusItem() != remove);
        QQuickItem *confirm = a.visibleItem(QStringLiteral("confirmRemoveButton"));
        QVERIFY(confirm);
        QVERIFY(!remove->isVisible());
        QCOMPARE(a.window->activeFocusItem(), focused);
        a.click(a.visibleItem(QStringLiteral("cancelRemoveButton")));
        QVERIFY(remove->isVisible());
        QVERIFY(!a.visibleItem(QStringLiteral("confirmRemoveButton")));
        QCOMPARE(a.shell->profiles().size(), 1);

        // Asked again and confirmed, the list goes and the status says so; the OK keys never
        // reach the confirmation, which takes no focus.
        a.click(remove);
        confirm = a.visibleItem(QStringLiteral("confirmRemoveButton"));
        QVERIFY(confirm);
        QVERIFY(!isInside(a.window->activeFocusItem(), QStringLiteral("confirmRemoveButton")));
        QCOMPARE(confirm->property("focusPolicy").value<Qt::FocusPolicy>(), Qt::NoFocus);
        QCOMPARE(a.shell->profiles().size(), 1);
        a.click(confirm);
        QTRY_VERIFY(a.shell->profiles().isEmpty());
        QCOMPARE(a.shell->status(), QStringLiteral("Lista Casa rimossa."));
    }

    // On arriving on home focus lands on the Live TV tile: the arrows pass it to the shell's
    // listener and move the remote. With the remote on a tile, focus follows it and OK on the
    // tile opens it; on a quick action the OK keys pass (a chip takes none) and the shell opens
    // its section.
    void homeArrivalKeysReachTheShell_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("okKey");
        QTest::newRow("wide, Space") << QSize(1280, 800) << int(Qt::Key_Space);
        QTest::newRow("compact, Return") << QSize(1000, 650) << int(Qt::Key_Return);
        QTest::newRow("wide, Select") << QSize(1280, 800) << int(Qt::Key_Select);
        QTest::newRow("compact, keypad Enter") << QSize(1000, 650) << int(Qt::Key_Enter);
    }
    void homeArrivalKeysReachTheShell()
    {
        QFETCH(QSize, size);
        QFETCH(int, okKey);
        Application a;
        QVERIFY(a.run());
        a.window->resize(size);
        WindowShell::setLiveCatalogue(*a.shell, 4);
        WindowShell::setMoviesAndSeries(*a.shell, 8);
        a.shell->requestEnterContentMode();
        QQuickItem *first = firstContentFocus(a);
        QVERIFY(first);
        QVERIFY(isInside(first, QStringLiteral("hubTile0")));

        // Down, Up, Right: Film in the wide map, back on Live TV in the compact one.
        KeyRecorder shellKeys(a.item("shellFrame"));
        QList<int> keys{Qt::Key_Down, Qt::Key_Up, Qt::Key_Right};
        for (const int key : keys)
            QTest::keyClick(a.window, Qt::Key(key));
        QCOMPARE(shellKeys.keys, keys);
        QCOMPARE(a.shell->section(), AppSection::home);
        QCOMPARE(a.shell->tvContentIndex(), size.height() < 700 ? 0 : 1);

        WindowShell::setContentIndex(*a.shell, 2);
        QTRY_VERIFY(isInside(a.window->activeFocusItem(), QStringLiteral("hubTile2")));
        QTest::keyClick(a.window, Qt::Key(okKey));
        QTRY_COMPARE(a.shell->section(), AppSection::series);
        QTRY_COMPARE(a.pageTitle(), QStringLiteral("Serie"));

        a.shell->requestChangeSection(int(AppSection::home));
        QVERIFY(firstContentFocus(a));
        WindowShell::setContentIndex(*a.shell, 5);
        QTRY_VERIFY(!isInside(a.window->activeFocusItem(), QStringLiteral("hubTile0")));
        shellKeys.keys.clear();
        QTest::keyClick(a.window, Qt::Key(okKey));
        QCOMPARE(shellKeys.keys, QList<int>{okKey});
        QTRY_COMPARE(a.shell->section(), AppSection::epg);
    }

    // On arriving in Live TV focus lands on the closed category select: the arrows and OK keys
    // pass it to the shell's listener and the category stays. Opened (a click, F4), the select
    // still takes the arrows, Return and Escape.
    void liveArrivalKeysLeaveTheCategory_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1280, 800);
        QTest::newRow("compact") << QSize(1000, 650);
    }
    void liveArrivalKeysLeaveTheCategory()
    {
        QFETCH(QSize, size);
        Application a;
        QVERIFY(a.run());
        a.window->resize(size);
        WindowShell::setLiveCatalogue(*a.shell, 4);
        a.shell->requestChangeSection(int(AppSection::live));
        QQuickItem *first = firstContentFocus(a);
        QVERIFY(first);
        QQuickItem *select = a.visibleItem(QStringLiteral("categorySelect"));
        QVERIFY(select);
        auto *popup = select->property("popup").value<QObject *>();
        QVERIFY(popup);

        KeyRecorder shellKeys(a.item("shellFrame"));
        const QList<int> keys{Qt::Key_Up,    Qt::Key_Down,   Qt::Key_Down, Qt::Key_Return,
                              Qt::Key_Space, Qt::Key_Select, Qt::Key_Enter};
        for (const int key : keys)
            QTest::keyClick(a.window, Qt::Key(key));
        QCOMPARE(shellKeys.keys, keys);
        QCOMPARE(a.shell->liveCategoryId(), QString());
        QCOMPARE(select->property("displayText").toString(), QStringLiteral("Tutte le categorie"));
        QVERIFY(!popup->property("visible").toBool());

        a.click(select);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::keyClick(a.window, Qt::Key_Down);
        QTest::keyClick(a.window, Qt::Key_Return);
        QTRY_COMPARE(a.shell->liveCategoryId(), QStringLiteral("1"));
        QTRY_VERIFY(!popup->property("visible").toBool());
        // From the keyboard, F4 opens it.
        select->forceActiveFocus();
        QTest::keyClick(a.window, Qt::Key_F4);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::keyClick(a.window, Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());
        QCOMPARE(a.shell->liveCategoryId(), QStringLiteral("1"));
    }

    // The compact live screen has no player of its own: opening one from it shows the player
    // alone, with its picture, from "Apri player", a row's play button and a programme of the
    // rail that plays.
    void compactLiveOpensThePlayerAlone_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("Apri player") << QStringLiteral("openPlayerButton");
        QTest::newRow("row play button") << QStringLiteral("playButton");
        QTest::newRow("rail programme") << QStringLiteral("programmeCard0");
    }
    void compactLiveOpensThePlayerAlone()
    {
        QFETCH(QString, control);
        FakeProvider provider;
        QVERIFY(provider.listen());
        provider.setAction(QStringLiteral("get_short_epg"),
                           FakeProvider::json("{\"epg_listings\": []}"));
        provider.setResponse(QStringLiteral("/xmltv.php"),
                             {200, {}, {{"Content-Type", "application/xml"}}, "<tv></tv>"});
        FakePlayer *player = nullptr;
        Application a(recordingPlayer(player));
        QVERIFY(a.run());
        a.window->resize(1000, 650);
        QTRY_VERIFY(a.item("topBar")->isVisible());
        XtreamProfile profile;
        profile.serverUrl = provider.baseUrl();
        profile.username = QStringLiteral("u");
        profile.password = QStringLiteral("p");
        WindowShell::setActiveProfile(*a.shell, profile);
        WindowShell::setLiveCatalogue(*a.shell, 4);
        a.shell->requestChangeSection(int(AppSection::live));
        QTRY_COMPARE(a.pageTitle(), QStringLiteral("Live TV"));
        const QDateTime now = QDateTime::currentDateTime();
        WindowShell::setGuide(
            *a.shell, a.shell->liveChannels().at(1),
            {{QStringLiteral("In onda"), QString(), now.addSecs(-1800), now.addSecs(1800)}});

        // Tapped where it shows, once the page has laid out the channel's card above the rows
        // and drawn it.
        const QQuickItem *area = a.item("contentArea");
        QQuickItem *page = nullptr;
        QQuickItem *item = nullptr;
        QTRY_VERIFY(frameDrawn(a.window) && (page = a.visibleItem(QStringLiteral("channelList"))) &&
                    pageSettled(page) && (item = a.visibleItem(control)) &&
                    area->mapRectToScene(area->boundingRect())
                        .contains(item->mapRectToScene(item->boundingRect())));
        a.click(item);
        QTRY_VERIFY(a.shell->playerFocusMode());
        QTRY_COMPARE(player->loadedMedia().size(), 1);
        QVERIFY(player->loadedMedia().constFirst().contains(QStringLiteral("/live/u/p/")));
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = a.visibleItem(QStringLiteral("focusPlayerCard"))));
        QVERIFY(card->findChild<QQuickItem *>(QStringLiteral("video")));
        QVERIFY(!a.item("contentArea")->isVisible());
    }

    // At 1000×650 with a channel selected, the compact live screen scrolls as one page: the
    // channel rows are not squeezed into a strip of their own under the channel's card. The
    // page shows at least three rows' height, and scrolled to its end, the last row whole.
    void compactLiveChannelRowsStayUsable()
    {
        Application a;
        QVERIFY(a.run());
        a.window->resize(1000, 650);
        QTRY_VERIFY(a.item("topBar")->isVisible());
        WindowShell::setLiveCatalogue(*a.shell, 12);
        a.shell->requestChangeSection(int(AppSection::live));
        WindowShell::setGuide(*a.shell, a.shell->liveChannels().at(0), {});

        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = a.visibleItem(QStringLiteral("selectedChannelCard"))));
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = a.visibleItem(QStringLiteral("channelTile0"))));
        QQuickItem *scroller = row->parentItem();
        while (scroller && !scroller->inherits("QQuickFlickable"))
            scroller = scroller->parentItem();
        QVERIFY(scroller);
        QVERIFY2(scroller->isAncestorOf(card), "the rows scroll on their own, under the card");

        const QQuickItem *area = a.item("contentArea");
        const QRectF shown =
            scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()))
                .intersected(area->mapRectToScene(area->boundingRect()));
        QVERIFY2(shown.height() >= 3 * 72 + 2 * 8, qPrintable(QString::number(shown.height())));

        const qreal end = scroller->property("contentHeight").toReal() - scroller->height() +
                          scroller->property("originY").toReal();
        QVERIFY(end > scroller->property("contentY").toReal());
        scroller->setProperty("contentY", end);
        QQuickItem *last = nullptr;
        QTRY_VERIFY((last = a.visibleItem(QStringLiteral("channelTile11"))));
        const QRectF lastRect = last->mapRectToScene(last->boundingRect());
        QVERIFY2(shown.contains(lastRect), "the last row is cut");
    }

    // Arriving on the movie and series screens, focus lands where the remote's keys pass on:
    // the arrows reach the shell's listener and change nothing on the way (no category, no
    // detail opened or closed, nothing played, no mark). In Preferiti focus lands on the first
    // card, the remote's card: the arrows pass it, and OK opens the movie under the remote.
    void movieAndSeriesArrivalKeysReachTheShell_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QSize>("size");
        // Where focus lands first.
        QTest::addColumn<QString>("landing");
        const QSize wide(1280, 800);
        const QSize compact(1000, 650);
        const QString select = QStringLiteral("categorySelect");
        const QString back = QStringLiteral("backButton");
        QTest::newRow("Film") << QStringLiteral("Film") << wide << select;
        QTest::newRow("Film compact") << QStringLiteral("Film") << compact << select;
        QTest::newRow("Preferiti")
            << QStringLiteral("Preferiti") << wide << QStringLiteral("movieCard0");
        QTest::newRow("Serie") << QStringLiteral("Serie") << wide << select;
        QTest::newRow("movie detail") << QStringLiteral("movie") << wide << back;
        QTest::newRow("movie detail compact") << QStringLiteral("movie") << compact << back;
        QTest::newRow("series detail") << QStringLiteral("series") << wide << back;
        QTest::newRow("series detail compact") << QStringLiteral("series") << compact << back;
    }
    void movieAndSeriesArrivalKeysReachTheShell()
    {
        QFETCH(QString, screen);
        QFETCH(QSize, size);
        QFETCH(QString, landing);
        FakeProvider provider;
        QVERIFY(provider.listen());
        provider.setAction(QStringLiteral("get_vod_info"), FakeProvider::json("{}"));
        provider.setAction(
            QStringLiteral("get_series_info"),
            FakeProvider::json(R"({"episodes":{"1":[{"id":"5","episode_num":1,"title":"Pilota",)"
                               R"("container_extension":"mkv"}]}})"));
        FakePlayer *player = nullptr;
        Application a(recordingPlayer(player));
        QVERIFY(a.run());
        a.window->resize(size);
        XtreamProfile profile;
        profile.serverUrl = provider.baseUrl();
        profile.username = QStringLiteral("u");
        profile.password = QStringLiteral("p");
        WindowShell::setActiveProfile(*a.shell, profile);
        WindowShell::setMoviesAndSeries(*a.shell, 12);

        QString title = screen;
        if (screen == QLatin1String("Film") || screen == QLatin1String("movie"))
            a.shell->requestChangeSection(int(AppSection::movies));
        else if (screen == QLatin1String("Preferiti"))
            a.shell->requestChangeSection(int(AppSection::favorites));
        else
            a.shell->requestChangeSection(int(AppSection::series));
        if (screen == QLatin1String("movie")) {
            QVERIFY(firstContentFocus(a));
            a.shell->requestOpenMovie(3);
            a.shell->requestEnterContentMode();
            title = QStringLiteral("Film 3");
        } else if (screen == QLatin1String("series")) {
            QVERIFY(firstContentFocus(a));
            a.shell->requestOpenSeries(3);
            QTRY_VERIFY(!a.shell->loadingSeries());
            QCOMPARE(a.shell->episodes().size(), 1);
            a.shell->requestEnterContentMode();
            title = QStringLiteral("Serie 3");
        }
        QTRY_COMPARE(a.pageTitle(), title);
        QTRY_VERIFY(isInside(a.window->activeFocusItem(), landing));
        const bool onCard = screen == QLatin1String("Preferiti");

        KeyRecorder shellKeys(a.item("shellFrame"));
        // The arrows only move the remote (Down, Right, Left end one row down); what the OK
        // keys run is the remote window test's.
        const QList<int> keys{Qt::Key_Up, Qt::Key_Down, Qt::Key_Right, Qt::Key_Left};
        for (const int key : keys)
            QTest::keyClick(a.window, Qt::Key(key));
        QCOMPARE(shellKeys.keys, keys);
        QCOMPARE(a.pageTitle(), title);
        QCOMPARE(a.shell->movieCategoryId(), QString());
        QCOMPARE(a.shell->seriesCategoryId(), QString());
        QCOMPARE(a.shell->movieDetailOpen(), screen == QLatin1String("movie"));
        QCOMPARE(a.shell->seriesDetailOpen(), screen == QLatin1String("series"));
        QVERIFY(player->loadedMedia().isEmpty());
        QCOMPARE(a.shell->favoriteMovieCount(), 2);
        QCOMPARE(a.shell->watchLaterMovieCount(), 0);

        if (onCard) {
            QTest::keyClick(a.window, Qt::Key_Return);
            QTRY_COMPARE(a.pageTitle(), QStringLiteral("Film 1"));
            QCOMPARE(a.shell->section(), AppSection::movies);
        }
    }

    void fullScreenWithoutWindowFails()
    {
        WindowManager manager;
        QVERIFY(!manager.windowSize());
        bool failed = false;
        auto attempt = [&]() -> QCoro::Task<> {
            try {
                co_await manager.requestFullScreen(true);
            } catch (const WindowError &) {
                failed = true;
            }
        };
        QCoro::waitFor(attempt());
        QVERIFY(failed);
    }

    // The trace's file hides the password of the saved list, even in a text a caller forgot to
    // mask, and follows the lists as they change.
    void theTraceFileHidesTheSavedListsPassword()
    {
        QTemporaryDir state;
        auto log = std::make_shared<TraceLogFile>(state.path());
        installTraceLog(log);
        Application a;
        XtreamProfile profile;
        profile.id = QStringLiteral("one");
        profile.serverUrl = QStringLiteral("http://127.0.0.1:9");
        profile.username = QStringLiteral("u");
        profile.password = QStringLiteral("zeta 9!pw");
        WindowShell::setOneList(*a.shell, profile);
        traceTv(QStringLiteral("refused: zeta 9!pw"));
        profile.id = QStringLiteral("two");
        profile.password = QStringLiteral("omega-7");
        WindowShell::setOneList(*a.shell, profile);
        traceTv(QStringLiteral("refused: omega-7"));
        installTraceLog(nullptr);
        QFile file(log->path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("[vorni-tv] refused: ***\n[vorni-tv] refused: ***\n"));
    }

    // Artwork goes out with the provider's User-Agent and, on the provider's own host while a
    // list is active, its Referer: a provider that checks them refuses the image otherwise. An
    // image on another host gets the User-Agent only, so that host does not learn which
    // provider the user watches. The window's own engine draws the posters.
    void imagesCarryTheProviderHeaders()
    {
        const QByteArray userAgent = "VLC/3.0.20 LibVLC/3.0.20";
        FakeProvider provider;
        QVERIFY(provider.listen());
        provider.setResponse("/art/logo.png",
                             {200, {}, {{"Content-Type", "image/png"}}, pngBytes()});
        provider.setRequiredHeaders(
            {{"User-Agent", userAgent}, {"Referer", (provider.baseUrl() + "/").toUtf8()}});
        FakeProvider elsewhere;
        QVERIFY(elsewhere.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        elsewhere.setResponse("/art/logo.png",
                              {200, {}, {{"Content-Type", "image/png"}}, pngBytes()});
        elsewhere.setRequiredHeaders({{"User-Agent", userAgent}});
        const QString elsewhereBase = QStringLiteral("http://127.0.0.2:%1").arg(elsewhere.port());

        Application a;
        QVERIFY(a.run());
        // The poster's image status once settled: 1 shown, 3 failed.
        auto loadStatus = [&](const QString &address) {
            QQmlComponent component(&a.app->engine());
            component.setData("import QtQuick\nimport Vorni.Screens\n"
                              "Poster { width: 64; height: 64 }",
                              QUrl());
            std::unique_ptr<QObject> poster(component.create());
            if (!poster)
                return -1;
            poster->setProperty("address", address);
            auto *image = poster->findChild<QObject *>(QStringLiteral("posterImage"));
            if (!image || !QTest::qWaitFor([&] {
                    const int status = image->property("status").toInt();
                    return status == 1 || status == 3;
                }))
                return -1;
            return image->property("status").toInt();
        };
        QCOMPARE(loadStatus(provider.baseUrl() + "/art/logo.png?without-list"), 3);

        XtreamProfile profile;
        profile.serverUrl = provider.baseUrl() + "//";
        profile.username = "u";
        profile.password = "p";
        WindowShell::setActiveProfile(*a.shell, profile);
        QCOMPARE(loadStatus(provider.baseUrl() + "/art/logo.png?with-list"), 1);
        QCOMPARE(provider.requests().constLast().header("User-Agent"), userAgent);
        QVERIFY(provider.requests().constLast().header("Cookie").isEmpty());

        QCOMPARE(loadStatus(elsewhereBase + "/art/logo.png?with-list"), 1);
        QCOMPARE(elsewhere.requests().size(), 1);
        QCOMPARE(elsewhere.requests().constLast().header("User-Agent"), userAgent);
        QVERIFY(elsewhere.requests().constLast().header("Referer").isEmpty());

        WindowShell::setActiveProfile(*a.shell, std::nullopt);
        QCOMPARE(loadStatus(provider.baseUrl() + "/art/logo.png?after-list"), 3);
    }
};

QTEST_MAIN(TestAppWindow)
#include "tst_app_window.moc"
