// What the shell tells the user when its preference file cannot be used at start, with the
// real SQLite store: a sound file it cannot open now stays where it is, a damaged one is moved
// aside, and either way the status line says what this run does.
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include "file_permissions.h"
#include "preference_file_lock.h"
#include "shell_fixture.h"

class TestPreferenceFailures : public QObject {
    Q_OBJECT

private slots:
    void theStatusSaysWhatHappenedToTheFile_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("statusStart");
        // Searched for anywhere in the status and not just at its end, because the name of a moved
        // file goes on after ".damaged-".
        QTest::addColumn<QString>("statusEnd");
        QTest::addColumn<bool>("fileKept");
        const QString kept = QStringLiteral(
            ". Il file resta intatto; le modifiche di questa sessione non verranno salvate.");
        QTest::newRow("locked by another program")
            << "lock"
            << "Preferenze non accessibili: " << kept << true;
        QTest::newRow("read-only file") << "read-only file"
                                        << "Preferenze non accessibili: " << kept << true;
        // The moved file stays under the temporary folder, beside the original, so the status must
        // go on with that path.
        QTest::newRow("damaged") << "damaged"
                                 << "Preferenze danneggiate, spostate in: " + QDir::tempPath()
                                 << ".damaged-" << false;
        // The file is damaged but stays in place, so the row expects it kept, with a text of its
        // own.
        QTest::newRow("damaged in a read-only folder")
            << "damaged, read-only folder"
            << "Preferenze danneggiate, non spostate: "
            << ". Le modifiche di questa sessione non verranno salvate." << true;
    }

    void theStatusSaysWhatHappenedToTheFile()
    {
        QFETCH(QString, problem);
        QFETCH(QString, statusStart);
        QFETCH(QString, statusEnd);
        QFETCH(bool, fileKept);

        ShellFixture fixture;
        // A short wait for the lock, so that the locked row gives up after a fifth of a second.
        fixture.busyTimeout = std::chrono::milliseconds(200);
        const QString path = fixture.storePath();
        const QString folder = QFileInfo(path).absolutePath();
        if (problem.startsWith(QLatin1String("damaged"))) {
            // The store is closed before its file is overwritten, so it cannot write over the
            // garbage afterwards.
            fixture.preferences.reset();
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(8192, '\x5a'));
        } else {
            // One real write makes the file a proper database with something to lose. Closing the
            // store then leaves it ready for the obstacle.
            ShellFixture::wait(fixture.preferences->setStringList(
                QStringLiteral("vorni.native.favorite_movies.x"), {QStringLiteral("7")}));
            fixture.preferences.reset();
        }

        QSqlDatabase locker;
        if (problem == QLatin1String("lock")) {
            QVERIFY(holdExclusiveLock(locker, path));
        } else if (problem == QLatin1String("read-only file")) {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        } else if (problem == QLatin1String("damaged, read-only folder")) {
            // Moving a file needs write permission on its folder. Without it the damaged file can
            // be read but not renamed.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
        const QByteArray bytesBefore = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        // The texts are copied out of the block so they can be checked after the shell has stopped
        // and the obstacle is gone.
        QString status;
        QString notice;
        {
            FilePermissionsApply permissions;
            fixture.reopenPreferences();
            VorniNativeShellState &shell = fixture.start();
            status = shell.status();
            notice = shell.storageNotice();
            fixture.stop();
            // The store is closed inside the block, so the permissions object outlives every use
            // of the file.
            fixture.preferences.reset();
        }
        if (locker.isValid()) {
            QSqlQuery(locker).exec(QStringLiteral("ROLLBACK"));
            locker.close();
            // Qt wants no handle left on a connection when it is removed by name, so the variable
            // is emptied first.
            locker = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("lock"));
        }
        // Access is restored before the first check. A failed check returns at once and would
        // leave a folder that cannot be deleted. Rows that changed nothing, or whose file has
        // moved, pass through here too.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

        QVERIFY2(status.startsWith(statusStart), qPrintable(status));
        QVERIFY2(status.contains(statusEnd), qPrintable(status));
        // No list is stored, so no catalogue message follows the notice and the two texts are the
        // same.
        QCOMPARE(notice, status);
        QFile file(path);
        // Kept means the same bytes under the same name, and no set-aside file next to it.
        if (fileKept) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), bytesBefore);
            QCOMPARE(QDir(folder).entryList({QStringLiteral("*.damaged-*")}, QDir::Files),
                     QStringList());
        }
    }
};

QTEST_GUILESS_MAIN(TestPreferenceFailures)
#include "tst_preference_failures.moc"
