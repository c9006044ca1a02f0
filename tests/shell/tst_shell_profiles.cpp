// Saved provider lists against a real keychain (gnome-keyring in a private D-Bus session, see
// run-with-keyring.sh), a store in a temporary folder and loopback providers.
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QTest>
#include <QUrl>

#include "shell_fixture.h"
#include "shell_test_access.h"

using A = ShellTestAccess;

namespace {

// The stores opened in these tests share this service name, which is how a separate reader finds
// what the shell's store wrote.
const QString kService = QStringLiteral("vorni-tests");
// A JSON array of the saved lists. It belongs in the keychain; the same key in the preferences is
// the older plain form, which is moved at start.
const QString kProfilesKey = QStringLiteral("vorni.native.profiles");
// A single JSON object, the active list. Like the array, it may be found in the preferences as an
// older value.
const QString kProfileKey = QStringLiteral("vorni.native.profile");
// Holds an id and no password, so it stays in the preferences.
const QString kActiveKey = QStringLiteral("vorni.native.active_profile_id");
// Receives a saved value that could not be parsed, unchanged.
const QString kUnreadableKey = QStringLiteral("vorni.native.profiles.unreadable");
const QString kKeychainNotice =
    QStringLiteral("Portachiavi non disponibile: le liste non verranno salvate.");

// Qt may call a message handler from whichever thread logs, so appending needs the lock. The test
// reads the list only after the previous handler is back.
QMutex g_logMutex;
QStringList g_log;

// Passes nothing on, so messages are collected instead of printed while it is installed.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker lock(&g_logMutex);
    g_log << message;
}

// Every spelling of a password that could end up in a text: as typed and encoded.
QStringList spellings(const QString &password)
{
    // Spaces are exempted from the encoding so that they can become plus signs afterwards. A plus
    // in the password is already %2B by then and cannot be confused with them: "a b+c" gives
    // "a+b%2Bc" here, against "a%20b%2Bc" in the second spelling.
    QString form = QString::fromLatin1(QUrl::toPercentEncoding(password, " "));
    form.replace(u' ', u'+');
    return {password, QString::fromLatin1(QUrl::toPercentEncoding(password)), form};
}

} // namespace

// Runs the shell through start, save, switch and delete, and checks each result in three places:
// the shell's own state, the keychain and the preferences. Providers and fixture are new for each
// test, while the keychain store is shared, so init() has to empty the entries a previous test may
// have left. The request log of each provider tells a load over the network from one out of the
// cache.
class TestShellProfiles : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeProvider> home;   // list "Casa"
    std::unique_ptr<FakeProvider> office; // list "Ufficio"
    std::unique_ptr<ShellFixture> fixture;
    // One store for the whole run, made in initTestCase(). Tests that need a failing keychain make
    // another and leave this one alone.
    std::shared_ptr<CredentialStore> keychain;
    // Lasts as long as the test object, since the preset table is written once and used by each
    // fixture that init() makes.
    QTemporaryDir presets;

    std::optional<QString> inKeychain(const QString &key)
    {
        // A store of its own, so nothing the shell's store remembers is read back.
        CredentialStore reader(kService);
        // No value can mean that the key is absent or that the keychain failed; the warning below
        // tells the two apart in the test output.
        const std::optional<QString> value = ShellFixture::wait(reader.read(key));
        if (!reader.available())
            qWarning("the keychain did not answer");
        return value;
    }

    std::optional<QString> inPreferences(const QString &key)
    {
        // Goes through the fixture's present store, so after reopenPreferences() it reads from the
        // reopened one.
        return ShellFixture::wait(fixture->preferences->getString(key));
    }

    void fillForm(VorniNativeShellState &shell, const QString &title, const QString &server,
                  const QString &user, const QString &password)
    {
        // The title goes first because a title that matches a preset code fills the other three
        // fields at once. Set last, it could overwrite what the caller asked for.
        shell.titleController()->setText(title);
        shell.serverController()->setText(server);
        shell.userController()->setText(user);
        shell.passController()->setText(password);
    }

    XtreamProfile homeList() const
    {
        // The id is added so that the result compares equal to a list the shell has saved, which
        // carries one too. The address comes from the running provider, so the helper works only
        // between init() and cleanup().
        return A::profileWithStableId(makeProfile(home->baseUrl(), QStringLiteral("mario"),
                                                  QStringLiteral("segreto-42"),
                                                  QStringLiteral("Casa")));
    }
    XtreamProfile officeList() const
    {
        return A::profileWithStableId(makeProfile(office->baseUrl(), QStringLiteral("anna"),
                                                  QStringLiteral("altro-7"),
                                                  QStringLiteral("Ufficio")));
    }

    void saveList(VorniNativeShellState &shell, const XtreamProfile &profile)
    {
        // The id is not passed on: the form has no field for it, so the shell has to arrive at the
        // same one by itself.
        fillForm(shell, profile.title, profile.serverUrl, profile.username, profile.password);
        // Waits for the load as well as the save, so callers can check the status and the
        // catalogue at once.
        ShellFixture::wait(A::saveAndLoadProfile(shell));
    }

private slots:
    void initTestCase()
    {
        keychain = std::make_shared<CredentialStore>(kService);
        // Availability is known only after the store has been used, hence a write whose value does
        // not matter. A failure in this function makes Qt Test skip the tests that follow.
        ShellFixture::wait(keychain->write(QStringLiteral("probe"), QStringLiteral("x")));
        QVERIFY2(keychain->available(), "no keychain: run this test through run-with-keyring.sh");
        QFile table(presets.filePath(QStringLiteral("playlist-presets.json")));
        QVERIFY(table.open(QIODevice::WriteOnly));
        // The file is flushed and closed when table goes out of scope, before a shell looks for
        // it.
        table.write(
            R"({"presets":[{"code":"DEMO","title":"DEMO","serverUrl":"127.0.0.1:9","username":"demo","password":"demo-pw"}]})");
    }

    void init()
    {
        // Done before a shell exists, so none can restore lists from the test before. The active
        // id is not among the keys because it is kept in the preferences.
        for (const QString &key : {kProfilesKey, kProfileKey, kUnreadableKey})
            ShellFixture::wait(keychain->remove(key));
        home = std::make_unique<FakeProvider>();
        office = std::make_unique<FakeProvider>();
        QVERIFY(home->listen());
        QVERIFY(office->listen());
        // The two catalogues differ in size, 3 channels, 4 films and 2 series against 1 of each,
        // so a count is enough to tell whose catalogue was loaded.
        fakecatalog::serve(*home, 3, 4, 2);
        fakecatalog::serve(*office, 1, 1, 1);
        fixture = std::make_unique<ShellFixture>(keychain);
        fixture->presetsPath = presets.filePath(QStringLiteral("playlist-presets.json"));
    }

    void cleanup()
    {
        // The shell goes first, while the providers it may still be talking to exist.
        fixture.reset();
        home.reset();
        office.reset();
    }

    void firstStartWithNothingStored()
    {
        VorniNativeShellState &shell = fixture->start();
        QCOMPARE(shell.status(), QStringLiteral("Pronto"));
        QVERIFY(!shell.hasActiveProfile());
        QVERIFY(A::profiles(shell).isEmpty());
        QVERIFY(shell.menuMode());
        QVERIFY(shell.storageNotice().isEmpty());
        // With no saved list there is nothing to load, so the provider must not have been
        // contacted.
        QVERIFY(home->requests().isEmpty());
    }

    void theOlderSingleProfileValueIsMigrated()
    {
        XtreamProfile old = homeList();
        // Without an id in the stored value the shell has to work one out while migrating.
        old.id.clear();
        old.title = QStringLiteral("Vecchia");
        ShellFixture::wait(
            fixture->preferences->setString(kProfileKey, QString::fromUtf8(old.toJson())));

        VorniNativeShellState &shell = fixture->start();

        // Computed from the same stored fields, so it must equal the id the shell came to.
        const QString id = A::profileWithStableId(old).id;
        QCOMPARE(A::profiles(shell).size(), 1);
        QCOMPARE(A::profiles(shell).first().id, id);
        QCOMPARE(shell.activeProfileId(), id);
        QCOMPARE(shell.status(), QStringLiteral("Caricati 3 canali, 4 film e 2 serie."));
        // After the move the keychain holds the array and the single value, the preferences hold
        // the active id, and the plain value is gone from them.
        QVERIFY(inKeychain(kProfilesKey)->contains(id));
        QVERIFY(inKeychain(kProfileKey).has_value());
        QCOMPARE(inPreferences(kActiveKey), id);
        QCOMPARE(inPreferences(kProfileKey), std::nullopt);
        // Searches the raw bytes, not the keys: a removed entry can no longer be read by key, yet
        // its text could still be in the file.
        QVERIFY(!fixture->storeBytes().contains("segreto-42"));
    }

    void anOlderPlainListIsMigratedAndAnUnknownActiveIdPicksTheFirst()
    {
        // Two of the four elements are no usable lists, a number and an object with neither
        // password nor title. They must be skipped without losing the two after them. The
        // two-argument arg() fills both places in one pass, so a percent sign inside the first
        // list is not taken for a placeholder.
        const QString stored = QStringLiteral("[7,{\"serverUrl\":\"x\",\"username\":\"u\"},%1,%2]")
                                   .arg(QString::fromUtf8(homeList().toJson()),
                                        QString::fromUtf8(officeList().toJson()));
        ShellFixture::wait(fixture->preferences->setString(kProfilesKey, stored));
        // Matches the id of neither list, so the first in stored order has to be chosen.
        ShellFixture::wait(fixture->preferences->setString(kActiveKey, QStringLiteral("nessuno")));

        VorniNativeShellState &shell = fixture->start();

        QCOMPARE(A::profiles(shell), (QList<XtreamProfile>{homeList(), officeList()}));
        QCOMPARE(shell.activeProfileId(), homeList().id);
        // At a start the form shows the active list, password included.
        QCOMPARE(shell.titleController()->text(), QStringLiteral("Casa"));
        QCOMPARE(shell.passController()->text(), QStringLiteral("segreto-42"));
        QCOMPARE(inPreferences(kProfilesKey), std::nullopt);
        QVERIFY(inKeychain(kProfilesKey)->contains(officeList().id));
        QVERIFY(!fixture->storeBytes().contains("altro-7"));
    }

    void anInvalidSavedProfileIsReported_data()
    {
        QTest::addColumn<bool>("inKeychainStore");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("status");
        // The closing brace is missing, so parsing fails; the expected text stops at the bracket
        // because the parser's own detail follows it. The second row is valid JSON of the wrong
        // kind, an array where an object is needed.
        QTest::newRow("broken JSON left by an older version")
            << false << R"({"serverUrl":"h","password":"segreto-42")"
            << "Profilo salvato non valido: JSON non valido (";
        QTest::newRow("a list in the keychain")
            << true << R"([{"password":"segreto-42"}])"
            << "Profilo salvato non valido: il valore non è un oggetto JSON";
    }

    void anInvalidSavedProfileIsReported()
    {
        QFETCH(bool, inKeychainStore);
        QFETCH(QString, value);
        QFETCH(QString, status);
        if (inKeychainStore)
            ShellFixture::wait(keychain->write(kProfileKey, value));
        else
            ShellFixture::wait(fixture->preferences->setString(kProfileKey, value));
        VorniNativeShellState &shell = fixture->start();
        QVERIFY2(shell.status().startsWith(status), qPrintable(shell.status()));
        // Both stored values contain this password, so an error text that quoted its input would
        // show it.
        QVERIFY(!shell.status().contains(QStringLiteral("segreto")));
        QVERIFY(!shell.hasActiveProfile());
        // A rejected value must not lead to a load.
        QVERIFY(home->requests().isEmpty());
    }

    void savedListsSurviveARestartAndUseTheCache()
    {
        VorniNativeShellState &shell = fixture->start();
        saveList(shell, homeList());
        saveList(shell, officeList());
        // The list saved last is the active one, while the array keeps the order of saving.
        QCOMPARE(shell.activeProfileId(), officeList().id);
        QCOMPARE(shell.status(), QStringLiteral("Caricati 1 canali, 1 film e 1 serie."));
        QVERIFY(shell.titleController()->text().isEmpty()); // the form is cleared after saving
        // The single entry follows the active list and holds its full JSON, password included.
        QCOMPARE(inKeychain(kProfileKey), QString::fromUtf8(officeList().toJson()));

        // Stands for a restart: the preferences are opened again and the requests made so far are
        // forgotten, so that a new one would show.
        fixture->reopenPreferences();
        office->clearRequests();
        VorniNativeShellState &again = fixture->start();
        QCOMPARE(A::profiles(again), (QList<XtreamProfile>{homeList(), officeList()}));
        QCOMPARE(again.activeProfileId(), officeList().id);
        QCOMPARE(again.status(),
                 QStringLiteral("Catalogo caricato dalla cache (1 canali, 1 film, 1 serie)."));
        // Not even the account is asked for when the catalogue comes from the cache.
        QVERIFY(office->requests().isEmpty());
    }

    // The cache is read as the program starts, before the saved lists are known; whether it is
    // fresh is decided at the time it is used, not the time it was read.
    void aCacheThatAgesDuringTheStartIsNotUsed_data()
    {
        // The cache is one hour old when read in both rows. At 2 hours it may be used; at 25 it
        // must be loaded again, although it was still fresh when it was read.
        QTest::addColumn<int>("hoursAtUse");
        QTest::addColumn<bool>("fromCache");
        QTest::newRow("still fresh") << 2 << true;
        QTest::newRow("too old by then") << 25 << false;
    }
    void aCacheThatAgesDuringTheStartIsNotUsed()
    {
        QFETCH(int, hoursAtUse);
        QFETCH(bool, fromCache);
        // The fixture's clock dates the cache that the next line saves, so the ages below are
        // counted from here.
        const QDateTime savedAt = fixture->clock;
        saveList(fixture->start(), officeList());
        fixture->reopenPreferences();
        office->clearRequests();

        // The clock refers to this flag, so it is declared before the shell and outlives it.
        bool started = false;
        ShellEnvironment environment = fixture->environment();
        // Up to the flag the clock says one hour after saving, 3600 seconds; afterwards it says
        // hoursAtUse, which for 25 is 90000 seconds.
        environment.clock = [&] { return savedAt.addSecs(3600 * (started ? hoursAtUse : 1)); };
        // Built directly and not through fixture->start(), so that the clock can be replaced and
        // the flag set as soon as the constructor returns.
        VorniNativeShellState shell(std::move(environment));
        started = true;
        // Attached before the event loop runs again, so the signal cannot be missed; wait() is
        // what lets the restore go on.
        QSignalSpy restored(&shell, &VorniNativeShellState::restoreFinished);
        QVERIFY(restored.wait(20000));
        QCOMPARE(shell.status().startsWith(QStringLiteral("Catalogo caricato dalla cache")),
                 fromCache);
        QCOMPARE(office->requests().isEmpty(), fromCache);
        // Holds in both rows, as the cache and the provider give the same single film.
        QCOMPARE(A::movies(shell).size(), 1);
    }

    void savingTheSameServerAndUserUpdatesInPlace_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("serverForm"); // %1: host and port of the provider
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("storedTitle");
        // The address lacks its scheme and ends in two slashes, and the user has blanks around it.
        // All of that must be evened out for the entry to count as the same list, leaving 2 lists
        // and the old name.
        QTest::newRow("blank name keeps the stored one") << "  "
                                                         << "%1//"
                                                         << " mario " << 2 << "Casa";
        QTest::newRow("a new name replaces it") << "Salotto"
                                                << "http://%1/"
                                                << "mario" << 2 << "Salotto";
        // The same server with another user has an identity of its own, so the count rises to 3.
        QTest::newRow("another user is another list") << "Ospite"
                                                      << "%1"
                                                      << "ospite" << 3 << "Ospite";
    }

    void savingTheSameServerAndUserUpdatesInPlace()
    {
        QFETCH(QString, title);
        QFETCH(QString, serverForm);
        QFETCH(QString, user);
        QFETCH(int, count);
        QFETCH(QString, storedTitle);
        VorniNativeShellState &shell = fixture->start();
        saveList(shell, homeList());
        saveList(shell, officeList());

        // Just host and port, so that each row can put its own scheme and slashes around them.
        const QString hostPort = QUrl(home->baseUrl()).authority();
        // The password changes in each row, which shows that it takes no part in deciding whether
        // two lists are the same.
        fillForm(shell, title, serverForm.arg(hostPort), user, QStringLiteral("nuova password"));
        ShellFixture::wait(A::saveAndLoadProfile(shell));

        const QList<XtreamProfile> profiles = A::profiles(shell);
        QCOMPARE(profiles.size(), count);
        // An update stays at position 0, where the list was first saved; a new list is appended at
        // position 2.
        const XtreamProfile &saved = count == 2 ? profiles.at(0) : profiles.at(2);
        QCOMPARE(saved.title, storedTitle);
        QCOMPARE(saved.password, QStringLiteral("nuova password"));
        QCOMPARE(shell.activeProfileId(), saved.id);
        QCOMPARE(profiles.at(1).id, officeList().id); // the order of first saving is kept
        QVERIFY(inKeychain(kProfilesKey)->contains(QStringLiteral("nuova password")));
    }

    void aBlankPasswordIsRefused()
    {
        VorniNativeShellState &shell = fixture->start();
        fillForm(shell, QStringLiteral("Casa"), home->baseUrl(), QStringLiteral("mario"),
                 QString());
        ShellFixture::wait(A::saveAndLoadProfile(shell));
        QCOMPARE(shell.status(), QStringLiteral("Server, username e password sono obbligatori."));
        QVERIFY(A::profiles(shell).isEmpty());
        // The refusal comes before anything is written, so neither the keychain nor the
        // preferences gain an entry.
        QCOMPARE(inKeychain(kProfilesKey), std::nullopt);
        // No value at all, unlike the empty text that remains once the last list has been deleted.
        QCOMPARE(inPreferences(kActiveKey), std::nullopt);
        QCOMPARE(shell.titleController()->text(), QStringLiteral("Casa")); // the form is kept
    }

    void aPresetCodeFillsTheForm_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("upper case") << "DEMO";
        QTest::newRow("lower case with blanks") << "  demo ";
        QTest::newRow("mixed case") << "DeMo";
    }

    void aPresetCodeFillsTheForm()
    {
        QFETCH(QString, typed);
        VorniNativeShellState &shell = fixture->start();
        // Drops what the start reported, so that the comparison below sees the preset's message
        // alone.
        fixture->statuses.clear();
        // The fields are read on the next lines without waiting, so the fill has to happen inside
        // setText().
        shell.titleController()->setText(typed);
        QCOMPARE(shell.serverController()->text(), QStringLiteral("127.0.0.1:9"));
        QCOMPARE(shell.userController()->text(), QStringLiteral("demo"));
        QCOMPARE(shell.passController()->text(), QStringLiteral("demo-pw"));
        // Exactly one message, although three fields change.
        QCOMPARE(fixture->statuses,
                 QStringList{QStringLiteral("Lista DEMO compilata automaticamente.")});

        // Typed again once the fields hold the preset: nothing changes, nothing is said.
        fixture->statuses.clear();
        // The added blank makes the text differ, so this counts as an edit, yet it still matches
        // the same code once trimmed.
        shell.titleController()->setText(typed + QStringLiteral(" "));
        QVERIFY(fixture->statuses.isEmpty());

        // Saving takes the preset's server and account whatever the fields show now.
        shell.serverController()->setText(QStringLiteral("altro.example"));
        const XtreamProfile fromForm = A::readProfileFromForm(shell);
        // The name stays as it was typed: "DeMo" is not turned into the preset's "DEMO".
        QCOMPARE(fromForm.title, typed.trimmed());
        QCOMPARE(fromForm.serverUrl, QStringLiteral("127.0.0.1:9"));
        QCOMPARE(fromForm.password, QStringLiteral("demo-pw"));
        // The preset table names no container, so this value has to be filled in by the shell.
        QCOMPARE(fromForm.liveContainer, QStringLiteral("m3u8"));
        // Reading the form gives no id; that comes at a later step of saving.
        QVERIFY(fromForm.id.isEmpty());
    }

    void selectingAListLoadsItsMarksAndCatalogue()
    {
        VorniNativeShellState &shell = fixture->start();
        saveList(shell, homeList());
        // Marked while home is active, so the mark belongs to that list. It has to vanish when
        // office is saved and return when home is selected again.
        shell.toggleFavoriteMovieById(2);
        saveList(shell, officeList());
        QVERIFY(A::favoriteMovieIds(shell).isEmpty());
        // The accessor gives a reference, so this sets the shell's own field. A value other than
        // the default is needed to see that switching lists resets it.
        A::movieSort(shell) = QStringLiteral("az");
        fixture->statuses.clear();

        ShellFixture::wait(A::selectProfile(shell, homeList()));

        // The switch is announced before the load reports anything.
        QCOMPARE(fixture->statuses.first(), QStringLiteral("Cambio lista: Casa"));
        QCOMPARE(A::movieSort(shell), QStringLiteral("default"));
        QCOMPARE(shell.activeProfileId(), homeList().id);
        QCOMPARE(A::favoriteMovieIds(shell).values(), QList<qint64>{2});
        QCOMPARE(A::movies(shell).size(), 4);
        QCOMPARE(shell.serverController()->text(), home->baseUrl());
        QCOMPARE(inPreferences(kActiveKey), homeList().id);
        // The single entry in the keychain is rewritten on a switch too, not just on a save.
        QCOMPARE(inKeychain(kProfileKey), QString::fromUtf8(homeList().toJson()));
    }

    void deletingListsSelectsTheFirstRemaining()
    {
        VorniNativeShellState &shell = fixture->start();
        // Shares the office server and differs in user, so deleting office must not take this list
        // with it.
        const XtreamProfile guest =
            A::profileWithStableId(makeProfile(office->baseUrl(), QStringLiteral("ospite"),
                                               QStringLiteral("x1"), QStringLiteral("Ospite")));
        saveList(shell, homeList());
        saveList(shell, officeList());
        saveList(shell, guest);

        // Not the active one: the first remaining list is selected all the same.
        fixture->statuses.clear();
        // Guest is active at this point, being the list saved last.
        ShellFixture::wait(A::deleteProfile(shell, officeList()));
        QCOMPARE(A::profiles(shell), (QList<XtreamProfile>{homeList(), guest}));
        QCOMPARE(shell.activeProfileId(), homeList().id);
        // The status says what was removed before the switch it led to.
        QVERIFY(fixture->statuses.contains(
            QStringLiteral("Lista Ufficio rimossa. Cambio lista: Casa")));
        QCOMPARE(A::movies(shell).size(), 4);

        // The active one.
        ShellFixture::wait(A::deleteProfile(shell, homeList()));
        // With home gone, guest is the first list that remains.
        QCOMPARE(shell.activeProfileId(), guest.id);
        QCOMPARE(inPreferences(kActiveKey), guest.id);

        // The last one: nothing is loaded after it, and the status says it went.
        ShellFixture::wait(A::deleteProfile(shell, guest));
        QVERIFY(A::profiles(shell).isEmpty());
        QVERIFY(!shell.hasActiveProfile());
        QVERIFY(A::movies(shell).isEmpty());
        QVERIFY(A::liveChannels(shell).isEmpty());
        QVERIFY(shell.titleController()->text().isEmpty());
        QVERIFY(shell.passController()->text().isEmpty());
        QCOMPARE(shell.status(), QStringLiteral("Lista Ospite rimossa."));
        // Three different empty states are left: the single entry is removed, the array is stored
        // with no elements, and the active id is stored as empty text.
        QCOMPARE(inKeychain(kProfileKey), std::nullopt);
        QCOMPARE(inKeychain(kProfilesKey), QStringLiteral("[]"));
        QCOMPARE(inPreferences(kActiveKey), QString());
        // The deleted lists' caches stay.
        QVERIFY(inPreferences(A::catalogCacheKey(homeList())).has_value());
    }

    void theAccountShownIsTheActiveListsOwn()
    {
        // The office account ends at another time than the home one.
        office->setAction(
            QStringLiteral("get_account_info"),
            FakeProvider::json(
                R"({"user_info":{"auth":1,"exp_date":"1767225600","max_connections":"2"}})"));
        const QVariant officeEnd(QDateTime::fromSecsSinceEpoch(1767225600));
        // Nothing in this test sets the home account, so this is the end that the fake catalogue
        // gives by itself.
        const QVariant homeEnd(QDateTime::fromSecsSinceEpoch(1735689600));
        VorniNativeShellState &shell = fixture->start();
        saveList(shell, officeList());
        QCOMPARE(shell.accountExpiresAt(), officeEnd);
        saveList(shell, homeList());
        QCOMPARE(shell.accountExpiresAt(), homeEnd);

        // The same list again, from its cache: its account stays.
        ShellFixture::wait(A::selectProfile(shell, homeList()));
        // Makes sure the step below really tests the cache; a fresh load would bring the account
        // back in any case.
        QVERIFY(shell.status().startsWith(QStringLiteral("Catalogo caricato dalla cache")));
        QCOMPARE(shell.accountExpiresAt(), homeEnd);

        // Another list from its cache: its own account, as its cache kept it, never the one
        // shown before.
        ShellFixture::wait(A::selectProfile(shell, officeList()));
        QVERIFY(shell.status().startsWith(QStringLiteral("Catalogo caricato dalla cache")));
        QCOMPARE(shell.accountExpiresAt(), officeEnd);
        // The provider sends the number as text, "2"; the shell keeps it as an integer, and so
        // does the cached copy.
        QCOMPARE(shell.accountMaxConnections(), QVariant(qint64(2)));
        // The streams open at the time were news of that moment: not shown from a cache.
        QVERIFY(!shell.accountActiveConnections().isValid());

        // Back to a list that loads from the provider, then delete every list.
        ShellFixture::wait(A::loadCatalog(shell, officeList(), true));
        // The last argument of loadCatalog() forces a load from the provider; with false, a fresh
        // cache would have been used.
        QVERIFY(shell.accountExpiresAt().isValid());
        ShellFixture::wait(A::deleteProfile(shell, homeList()));
        ShellFixture::wait(A::deleteProfile(shell, officeList()));
        QVERIFY(!shell.hasActiveProfile());
        // With no list left, the account of the last one must not stay on show.
        QVERIFY(!shell.accountExpiresAt().isValid());
    }

    void aFailedKeychainWriteStaysInSightUntilOneSucceeds()
    {
        // A store of its own: this test makes it fail.
        auto flaky = std::make_shared<CredentialStore>(kService);
        // Replaces the fixture from init() with one whose shell uses the store that can be made to
        // fail. The providers stay.
        fixture = std::make_unique<ShellFixture>(flaky);
        VorniNativeShellState &shell = fixture->start();
        QVERIFY(shell.storageNotice().isEmpty());

        // The keychain does not answer in time (an unlock prompt nobody answers).
        flaky->setTimeout(std::chrono::milliseconds(0));
        // With no time allowed the keychain write counts as unanswered. The list is still taken
        // over in memory and its catalogue loaded, so one failure does not stop the save halfway.
        saveList(shell, homeList());
        flaky->setTimeout(std::chrono::seconds(30));
        QCOMPARE(shell.storageNotice(), kKeychainNotice);
        QCOMPARE(shell.status(),
                 kKeychainNotice + QStringLiteral(" Caricati 3 canali, 4 film e 2 serie."));
        // A later load still ends with the notice in front.
        ShellFixture::wait(A::loadCatalog(shell, homeList(), false));
        // The catalogue cache lives in the preferences, so it works although the keychain write
        // failed.
        QCOMPARE(shell.status(),
                 kKeychainNotice + QStringLiteral(" Catalogo caricato dalla cache (3 canali, 4 "
                                                  "film, 2 serie)."));

        // The keychain answers again: the next save reaches it and the notice goes.
        saveList(shell, officeList());
        QVERIFY(shell.storageNotice().isEmpty());
        QCOMPARE(shell.status(), QStringLiteral("Caricati 1 canali, 1 film e 1 serie."));
        const std::optional<QString> saved = inKeychain(kProfilesKey);
        QVERIFY(saved.has_value());
        // Home was never written while the keychain was silent. It is here because a save writes
        // the whole array from memory, not just the list being added.
        QVERIFY(saved->contains(homeList().id));
        QVERIFY(saved->contains(officeList().id));
    }

    void listsThatCouldNotBeReadAreNotWrittenOver()
    {
        const QString stored = u'[' + QString::fromUtf8(homeList().toJson()) + u']';
        // Written through the working store, so the entry exists before the failing one is asked
        // for it.
        ShellFixture::wait(keychain->write(kProfilesKey, stored));
        auto flaky = std::make_shared<CredentialStore>(kService);
        // Set before the start, so it is the read during the restore that goes unanswered.
        flaky->setTimeout(std::chrono::milliseconds(0));
        fixture = std::make_unique<ShellFixture>(flaky);
        VorniNativeShellState &shell = fixture->start();
        QVERIFY(!shell.hasActiveProfile());
        QCOMPARE(shell.storageNotice(), kKeychainNotice);

        // The keychain answers again, but what it holds was never seen: a save keeps off it.
        flaky->setTimeout(std::chrono::seconds(30));
        // The shell knows only of office now. Writing its array would replace the stored one and
        // lose home for good.
        saveList(shell, officeList());
        QCOMPARE(shell.storageNotice(), kKeychainNotice);
        // Compared in full, so even a rewrite with the same lists in another form would fail.
        QCOMPARE(inKeychain(kProfilesKey), stored);
    }

    void anUnreadableSavedListIsKeptAside_data()
    {
        QTest::addColumn<QString>("value");
        // The array never closes, so parsing fails as a whole, although its first element is
        // complete. The other row parses but is an object where an array is needed.
        QTest::newRow("cut off") << R"([{"title":"Casa","password":"segreto-42"},)";
        QTest::newRow("not a list") << R"({"title":"Casa","password":"segreto-42"})";
    }

    void anUnreadableSavedListIsKeptAside()
    {
        QFETCH(QString, value);
        ShellFixture::wait(keychain->write(kProfilesKey, value));

        VorniNativeShellState &shell = fixture->start();
        QVERIFY(!shell.hasActiveProfile());
        const QString kept = QStringLiteral("Liste salvate illeggibili: copia conservata nel "
                                            "portachiavi come vorni.native.profiles.unreadable.");
        // The status is the notice alone, because no list was restored and so no load adds its own
        // text.
        QCOMPARE(shell.status(), kept);
        QCOMPARE(shell.storageNotice(), kept);
        // Kept character for character, so the lists could still be recovered by hand.
        QCOMPARE(inKeychain(kUnreadableKey), value);

        saveList(shell, homeList());
        // Saving may replace the array here, unlike after a failed read, because the old value has
        // been seen and put aside first.
        QVERIFY(inKeychain(kProfilesKey)->contains(homeList().id));
        QCOMPARE(inKeychain(kUnreadableKey), value);

        // The copy is made once: a later run that reads the lists well leaves it alone.
        fixture->reopenPreferences();
        VorniNativeShellState &again = fixture->start();
        QCOMPARE(A::profiles(again), QList<XtreamProfile>{homeList()});
        QVERIFY(again.storageNotice().isEmpty());
        QCOMPARE(inKeychain(kUnreadableKey), value);
    }

    void noPasswordReachesTheStoreTheLogOrTheStatus()
    {
        // The blank, the signs and the accented letter make the three spellings differ from each
        // other, so each search below looks for something else.
        const QString password = QStringLiteral("p@ss w&rd+è/1");
        // Turns on debug output for the logging categories, so that messages normally left out are
        // searched as well.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        g_log.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);

        // Answers that carry the address or the password back.
        home->setHandler([password](const RecordedRequest &request) -> std::optional<FakeResponse> {
            const QString action = request.queryValue(QStringLiteral("action"));
            if (action == QLatin1String("get_live_streams")) {
                // The body repeats the password as typed and the query string in its encoded form.
                // It is no JSON, so the error text that quotes it has to mask both.
                FakeResponse echo = FakeProvider::json("<p>bad login " + password.toUtf8() + " " +
                                                       request.rawQuery + "</p>");
                echo.headers = {{"Content-Type", "text/html; charset=utf-8"}};
                return echo;
            }
            if (action == QLatin1String("get_series")) {
                FakeResponse drop;
                // A dropped connection gives a network error instead of a parse error, a second
                // path by which the request address could reach a text.
                drop.dropConnection = true;
                return drop;
            }
            return std::nullopt;
        });

        {
            VorniNativeShellState &shell = fixture->start();
            XtreamProfile profile = homeList();
            profile.password = password;
            // Both failing requests happen in this load, which still finishes and reports each
            // stage.
            saveList(shell, profile);
            // Both failures end the load's text, the live stage's first.
            QVERIFY2(shell.status().startsWith(QStringLiteral("Live non caricata: ")) &&
                         shell.status().contains(QStringLiteral(" · Serie non caricate: ")),
                     qPrintable(shell.status()));
            // Makes the shell store something more under this list before the files are searched.
            shell.toggleFavoriteMovieById(1);
            saveList(shell, officeList());
            ShellFixture::wait(A::selectProfile(shell, A::profiles(shell).first()));
            // Without a list given, the active one is loaded, here home once more and from the
            // provider.
            ShellFixture::wait(A::loadCatalog(shell, std::nullopt, true));
        }
        fixture->reopenPreferences();
        // A restart reads the password back from the keychain, so the restore is covered as well.
        fixture->start();
        // The shell ends while the messages are still being captured, so those of its shutdown are
        // included.
        fixture->stop();

        // Put back before the checks, so that their failures are printed as usual and the captured
        // list no longer grows while it is read.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        // Shows that statuses really were recorded; without it the searches below could pass on an
        // empty list.
        QVERIFY(fixture->statuses.contains(QStringLiteral("Cambio lista: Casa")));
        QVERIFY(
            std::any_of(fixture->statuses.cbegin(), fixture->statuses.cend(), [](const QString &s) {
                // The asterisks stand where the password was, so the text was quoted and masked,
                // not just left out.
                return s.startsWith(QStringLiteral(
                    "Live non caricata: get_live_streams invalid JSON: <p>bad login ***"));
            }));
        const QByteArray files = fixture->storeBytes();
        for (const QString &spelling : spellings(password)) {
            for (const QString &status : std::as_const(fixture->statuses))
                QVERIFY2(!status.contains(spelling), qPrintable(status));
            for (const QString &line : std::as_const(g_log))
                QVERIFY2(!line.contains(spelling), qPrintable(line));
            // The files are searched as bytes, so the spelling is converted to UTF-8 first.
            QVERIFY(!files.contains(spelling.toUtf8()));
        }
        QVERIFY(inKeychain(kProfilesKey)->contains(password)); // where it belongs
    }
};

// The event loop that the waits depend on comes from a core application; no GUI is needed.
QTEST_GUILESS_MAIN(TestShellProfiles)
#include "tst_shell_profiles.moc"
