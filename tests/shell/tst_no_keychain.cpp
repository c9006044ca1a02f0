// Without any keychain (no session bus): the lists work for the run, in memory only.
#include <QTest>

#include "shell_fixture.h"
#include "shell_test_access.h"

using A = ShellTestAccess;

namespace {
// Expected alone right after a start without lists, and as the prefix of the status once a
// catalogue has loaded.
const QString kNotice =
    QStringLiteral("Portachiavi non disponibile: le liste non verranno salvate.");
}

class TestNoKeychain : public QObject {
    Q_OBJECT

private slots:
    void listsLiveInMemoryOnly()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        // The counts 3, 4 and 2 come back in the status text below as channels, films and series.
        fakecatalog::serve(provider, 3, 4, 2);
        auto keychain = std::make_shared<CredentialStore>(QStringLiteral("vorni-tests"));
        keychain->setTimeout(std::chrono::seconds(10));
        ShellFixture fixture(keychain);

        VorniNativeShellState &shell = fixture.start();
        // The warning is due at the start, before the user has typed in a list that would be lost.
        QCOMPARE(shell.status(), kNotice);
        QCOMPARE(shell.storageNotice(), kNotice);

        shell.titleController()->setText(QStringLiteral("Casa"));
        shell.serverController()->setText(provider.baseUrl());
        shell.userController()->setText(QStringLiteral("mario"));
        shell.passController()->setText(QStringLiteral("segreto-42"));
        // Saving is a coroutine. Waiting for it here lets the checks below see both the new
        // profile and the finished load.
        ShellFixture::wait(A::saveAndLoadProfile(shell));
        QCOMPARE(A::profiles(shell).size(), 1);
        QVERIFY(shell.hasActiveProfile());
        // The load's own last word does not hide that the list will be lost.
        QCOMPARE(shell.status(), kNotice + QStringLiteral(" Caricati 3 canali, 4 film e 2 serie."));
        QCOMPARE(shell.storageNotice(), kNotice);
        // The password must not reach the disk in any form, and the key itself must be absent:
        // without a keychain there is no fallback to plain text.
        QVERIFY(!fixture.storeBytes().contains("segreto-42"));
        QCOMPARE(ShellFixture::wait(
                     fixture.preferences->getString(QStringLiteral("vorni.native.profiles"))),
                 std::nullopt);

        // The next run has nothing to restore.
        fixture.reopenPreferences();
        // A new credential store takes the place of the first one, so nothing the old object still
        // held in memory can reach the second run.
        fixture.credentials = std::make_shared<CredentialStore>(QStringLiteral("vorni-tests"));
        VorniNativeShellState &again = fixture.start();
        QVERIFY(!again.hasActiveProfile());
        QCOMPARE(again.status(), kNotice);
    }

    void anOlderPlainListStaysUntilAKeychainTakesIt()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        fakecatalog::serve(provider, 3, 4, 2);
        ShellFixture fixture(std::make_shared<CredentialStore>(QStringLiteral("vorni-tests")));
        // The id is assigned before the profile is written, so the profile read back at start can
        // be compared as equal to this one.
        const XtreamProfile old = A::profileWithStableId(makeProfile(provider.baseUrl()));
        // One profile in brackets makes the stored value a JSON array with a single element.
        const QString stored = QStringLiteral("[") + QString::fromUtf8(old.toJson()) + u']';
        ShellFixture::wait(
            fixture.preferences->setString(QStringLiteral("vorni.native.profiles"), stored));

        VorniNativeShellState &shell = fixture.start();
        QCOMPARE(A::profiles(shell), QList<XtreamProfile>{old});
        // The catalogue loaded; the notice leads the last word of the start.
        QCOMPARE(A::movies(shell).size(), 4);
        QCOMPARE(shell.status(), kNotice + QStringLiteral(" Caricati 3 canali, 4 film e 2 serie."));
        // The stored text must be unchanged to the letter. It is the one lasting copy of the list,
        // and this run has no keychain to move it to.
        QCOMPARE(ShellFixture::wait(
                     fixture.preferences->getString(QStringLiteral("vorni.native.profiles"))),
                 stored);
    }

    void deletingEveryListRemovesTheOlderPlainCopies()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        fakecatalog::serve(provider, 3, 4, 2);
        ShellFixture fixture(std::make_shared<CredentialStore>(QStringLiteral("vorni-tests")));
        const XtreamProfile first = A::profileWithStableId(makeProfile(provider.baseUrl()));
        // The second list has its own password, so the searches in the files below can tell which
        // of the two left a copy behind.
        const XtreamProfile second = A::profileWithStableId(
            makeProfile(provider.baseUrl(), QStringLiteral("luigi"), QStringLiteral("altra-99")));
        // arg() with two arguments fills both places in one pass, so a percent sign inside the
        // first profile's JSON is not taken for a placeholder.
        ShellFixture::wait(fixture.preferences->setString(
            QStringLiteral("vorni.native.profiles"),
            QStringLiteral("[%1,%2]").arg(QString::fromUtf8(first.toJson()),
                                          QString::fromUtf8(second.toJson()))));
        // The second profile is stored under this other key as well. The start must still show two
        // lists and not three, and deleting must empty both places.
        ShellFixture::wait(fixture.preferences->setString(QStringLiteral("vorni.native.profile"),
                                                          QString::fromUtf8(second.toJson())));

        VorniNativeShellState &shell = fixture.start();
        QCOMPARE(A::profiles(shell), (QList<XtreamProfile>{first, second}));
        // The deletions are awaited one after the other, so the second one starts from the list
        // that the first one left.
        ShellFixture::wait(A::deleteProfile(shell, first));
        ShellFixture::wait(A::deleteProfile(shell, second));
        QVERIFY(A::profiles(shell).isEmpty());

        const QByteArray files = fixture.storeBytes();
        // Without this check the two searches below would also pass if no file had been read at
        // all.
        QVERIFY(!files.isEmpty());
        QVERIFY(!files.contains("segreto-42"));
        QVERIFY(!files.contains("altra-99"));
        // A second run on the same files shows that no deleted list comes back, from either key.
        fixture.reopenPreferences();
        fixture.credentials = std::make_shared<CredentialStore>(QStringLiteral("vorni-tests"));
        VorniNativeShellState &again = fixture.start();
        QVERIFY(!again.hasActiveProfile());
        QVERIFY(!fixture.storeBytes().contains("segreto-42"));
    }
};

QTEST_GUILESS_MAIN(TestNoKeychain)
#include "tst_no_keychain.moc"
