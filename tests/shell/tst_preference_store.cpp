// The SQLite preference store: values, order of operations, damaged files and crashes.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include "file_permissions.h"
#include "preference_file_lock.h"
#include "preference_store.h"

namespace {

// Runs the event loop until the task is done, so that the tests can be written as plain sequential
// code. The task is taken by value and moved on, which lets callers pass the temporary that a
// store method returns.
template <typename T> T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}
void wait(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}

// The raw bytes of the folder's files joined together, SQLite's journal included, so that one
// search covers the places where a value may linger. A file that cannot be opened adds nothing.
QByteArray filesOf(const QString &folder)
{
    QByteArray all;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        QFile file(folder + u'/' + name);
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

// The folder's entries but SQLite's journal companions, which any reader may create.
QStringList filesIn(const QString &folder)
{
    // Sorted by name, so that two listings can be compared directly. Folders are listed too, so an
    // unexpected one shows up as a difference.
    QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    names.removeIf([](const QString &name) {
        return name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm"));
    });
    return names;
}

// An unreadable file gives the same empty result as an empty one; callers that compare contents
// must first check that they got something.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// When this variable is set, the test program runs as the writer child instead of running the
// tests; its value is the folder of the store.
constexpr const char *kWriterVariable = "VORNI_STORE_WRITER_FOLDER";
// Letters a to z take one byte each in UTF-8, so the value is also 4 MiB as UTF-8. The parent
// compares what it finds with the same constant.
constexpr qsizetype kBigValue = 4 * 1024 * 1024;

// The child of the crash test: rewrites one large value forever, each time all of one letter.
int runWriter(const QString &folder)
{
    // The parent starts its countdown to the kill at the "ready" line, so the line is printed
    // after the store has opened. The flush is needed because output to a pipe is held in a
    // buffer: without it the parent would wait in vain for the line.
    PreferenceStore store(folder);
    wait(store.opened());
    std::printf("ready\n");
    std::fflush(stdout);
    // Round 0 writes 'a', round 25 'z' and round 26 'a' again, so two successive values never
    // share a letter. The loop has no exit; the parent ends it by killing the process.
    for (int round = 0;; ++round)
        wait(store.setString(QStringLiteral("big"), QString(kBigValue, QChar(u'a' + round % 26))));
}

} // namespace

// Each test works in a temporary folder of its own or in memory. A second store opened on the same
// folder plays the part of the program's next run, which is why the first one is closed by an
// inner scope or a reset beforehand.
class TestPreferenceStore : public QObject {
    Q_OBJECT

private slots:
    void keepsTextsAndListsAcrossRuns()
    {
        QTemporaryDir folder;
        {
            // The scope ends before the second store opens, so what that one returns has to come
            // from the file and not from the first store's memory.
            PreferenceStore store(folder.path());
            QVERIFY(wait(store.opened()).setAsideFile.isEmpty());
            QCOMPARE(wait(store.getString(QStringLiteral("absent"))), std::nullopt);
            wait(store.setString(QStringLiteral("text"), QStringLiteral("è così ✓")));
            // The empty element must survive, and the order must be kept: sorted as text, the list
            // would come back as "", "10", "9".
            wait(store.setStringList(QStringLiteral("list"),
                                     {QStringLiteral("10"), QString(), QStringLiteral("9")}));
            wait(store.setString(QStringLiteral("gone"), QStringLiteral("x")));
            wait(store.remove(QStringLiteral("gone")));
        }
        PreferenceStore store(folder.path());
        QCOMPARE(wait(store.getString(QStringLiteral("text"))), QStringLiteral("è così ✓"));
        QCOMPARE(wait(store.getStringList(QStringLiteral("list"))),
                 (QStringList{QStringLiteral("10"), QString(), QStringLiteral("9")}));
        QCOMPARE(wait(store.getString(QStringLiteral("gone"))), std::nullopt);
        // A text is not a list and a list is not a text.
        QCOMPARE(wait(store.getStringList(QStringLiteral("text"))), std::nullopt);
        QCOMPARE(wait(store.getString(QStringLiteral("list"))), std::nullopt);
    }

    void largeValuesAreReadWithRoomAfterThem()
    {
        QTemporaryDir folder;
        PreferenceStore store(folder.path());
        // The final letter takes two bytes in UTF-8, so the stored text is 3 * 1024 * 1024 + 2
        // bytes long. A reader that mistook characters for bytes would cut it short.
        const QString big = QString(3 * 1024 * 1024, u'x') + QStringLiteral("è");
        wait(store.setString(QStringLiteral("big"), big));
        wait(store.setStringList(QStringLiteral("list"), {QStringLiteral("a")}));
        // A job is handed the store's session and does its reads there in one go; its result comes
        // back through the task that run returns.
        std::function<QList<std::optional<QByteArray>>(PreferenceStore::Session &)> job =
            [](PreferenceStore::Session &session) {
                return QList<std::optional<QByteArray>>{
                    session.readLarge(QStringLiteral("big"), PreferenceStore::TextKind, 64),
                    session.readLarge(QStringLiteral("list"), PreferenceStore::TextKind, 64),
                    session.readLarge(QStringLiteral("absent"), PreferenceStore::TextKind, 64)};
            };
        const auto read = wait(store.run(std::move(job)));
        QVERIFY(read.at(0).has_value());
        QCOMPARE(QString::fromUtf8(*read.at(0)), big);
        // The spare 64 bytes must be real capacity behind the data, so that a caller can append
        // that much without the large buffer being reallocated and copied.
        QVERIFY(read.at(0)->capacity() - read.at(0)->size() >= 64);
        QCOMPARE(read.at(1), std::nullopt); // a list is not a text
        QCOMPARE(read.at(2), std::nullopt);
    }

    void aReadSeesEveryWriteQueuedBeforeIt()
    {
        QTemporaryDir folder;
        PreferenceStore store(folder.path());
        // Neither write is awaited before the read. The read must take its turn behind both:
        // overtaking one would give "one", overtaking both would give nothing.
        QCoro::Task<> first = store.setString(QStringLiteral("k"), QStringLiteral("one"));
        QCoro::Task<> second = store.setString(QStringLiteral("k"), QStringLiteral("two"));
        QCOMPARE(wait(store.getString(QStringLiteral("k"))), QStringLiteral("two"));
        wait(std::move(first));
        wait(std::move(second));
    }

    void writesQueuedBeforeTheEndStillReachTheDisk()
    {
        QTemporaryDir folder;
        {
            auto store = std::make_unique<PreferenceStore>(folder.path());
            // Started and not awaited, as a mark toggled just before the program quits.
            QCoro::Task<> last =
                store->setStringList(QStringLiteral("marks"), {QStringLiteral("7")});
            // Destroying the store must first finish the queued write. The task object outlives
            // the store here, so it also has to cope with being dropped afterwards.
            store.reset();
        }
        PreferenceStore store(folder.path());
        QCOMPARE(wait(store.getStringList(QStringLiteral("marks"))),
                 QStringList{QStringLiteral("7")});
    }

    void anEmptyFolderMeansMemoryOnly()
    {
        // The braces matter: with parentheses this line would declare a function taking a
        // function, not a store.
        PreferenceStore store{QString()};
        wait(store.setString(QStringLiteral("k"), QStringLiteral("v")));
        QCOMPARE(wait(store.getString(QStringLiteral("k"))), QStringLiteral("v"));
        QVERIFY(store.filePath().isEmpty());
    }

    void aDamagedFileIsSetAsideAndANewOneStarted_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("database cut in half") << "truncated";
        QTest::newRow("table of another shape") << "schema";
    }

    void aDamagedFileIsSetAsideAndANewOneStarted()
    {
        QFETCH(QString, damage);
        QTemporaryDir folder;
        const QString path = folder.filePath(PreferenceStore::fileName());
        if (damage == QLatin1String("garbage")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Filled with one repeated byte, the file lacks the header that SQLite looks for at
            // the start.
            file.write(QByteArray(8192, '\x5a'));
        } else if (damage == QLatin1String("truncated")) {
            {
                PreferenceStore store(folder.path());
                // Forty values of 3000 characters make about 120 kB, enough for the cut to take
                // away real content.
                for (int i = 0; i < 40; ++i)
                    wait(store.setString(QStringLiteral("k%1").arg(i),
                                         QString(3000, QChar(u'a' + i % 26))));
            }
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // More than 8192 bytes in the main file means that over 4096 remain after halving: the
            // SQLite header survives, and the damage lies in what is missing behind it.
            QVERIFY(file.size() > 8192);
            file.resize(file.size() / 2);
        } else {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            // A perfectly valid database whose table has the expected name and a single column, so
            // SQLite opens it without complaint and the store must check the shape itself.
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE preferences (name TEXT)")));
            db.close();
            // Qt requires that no handle still refers to a connection when it is removed, so the
            // variable is emptied first.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("other"));
        }
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        // Taken before the store sees the file, to be compared with what it sets aside.
        const QByteArray damagedBytes = original.readAll();
        original.close();

        PreferenceStore store(folder.path());
        const PreferenceStore::OpenResult opened = wait(store.opened());
        QVERIFY2(opened.setAsideFile.startsWith(path + QStringLiteral(".damaged-")),
                 qPrintable(opened.setAsideFile));
        QVERIFY(opened.error.isEmpty());
        QFile aside(opened.setAsideFile);
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), damagedBytes); // moved, not deleted or changed
        // Setting the old file aside must leave a working store, not just a renamed file.
        wait(store.setString(QStringLiteral("k"), QStringLiteral("v")));
        QCOMPARE(wait(store.getString(QStringLiteral("k"))), QStringLiteral("v"));
    }

    // A file that is sound but cannot be used now (another program holds it, no permission)
    // stays where it is, untouched, and this run keeps its values in memory.
    void aSoundFileThatCannotBeOpenedIsLeftAlone_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("locked by another connection") << "lock";
        QTest::newRow("read-only file") << "read-only file";
        QTest::newRow("read-only folder") << "read-only folder";
    }

    void aSoundFileThatCannotBeOpenedIsLeftAlone()
    {
        QFETCH(QString, obstacle);
        QTemporaryDir folder;
        const QString path = folder.filePath(PreferenceStore::fileName());
        {
            PreferenceStore store(folder.path());
            // The value the last part of the test looks for; the store is closed again before the
            // obstacle is put in place.
            wait(store.setStringList(QStringLiteral("marks"), {QStringLiteral("7")}));
        }
        const QStringList filesBefore = filesIn(folder.path());
        const QByteArray bytesBefore = readAll(path);
        QVERIFY(!bytesBefore.isEmpty());

        // Both are declared outside the inner scope because the obstacle has to last as long as
        // the store under test, and is taken away explicitly after it.
        QSqlDatabase locker;
        std::optional<FilePermissionsApply> permissions;
        if (obstacle == QLatin1String("lock")) {
            QVERIFY(holdExclusiveLock(locker, path));
        } else {
            const QString target =
                obstacle == QLatin1String("read-only file") ? path : folder.path();
            // Write permission is left out. The execute bit stays because a folder without it
            // could not be entered at all, which would be a different obstacle.
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
            permissions.emplace();
        }

        {
            PreferenceStore store(folder.path(), std::chrono::milliseconds(200));
            const PreferenceStore::OpenResult opened = wait(store.opened());
            // The three results together tell this case from damage: there is an error, but no
            // file was moved and none is reported as damaged.
            QVERIFY2(!opened.error.isEmpty(), "the store claims to use the file");
            QVERIFY2(opened.setAsideFile.isEmpty(), qPrintable(opened.setAsideFile));
            QVERIFY(!opened.damagedKept);
            // The run goes on in memory.
            wait(store.setString(QStringLiteral("k"), QStringLiteral("v")));
            QCOMPARE(wait(store.getString(QStringLiteral("k"))), QStringLiteral("v"));
        }
        permissions.reset();
        if (locker.isValid()) {
            // The order is fixed: end the transaction, close the connection, drop the handle, then
            // remove the name from Qt's list.
            QSqlQuery(locker).exec(QStringLiteral("ROLLBACK"));
            locker.close();
            locker = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("lock"));
        }
        // Given back before the comparisons, since a failed check leaves the function at once and
        // the temporary folder could not then be emptied.
        QFile::setPermissions(folder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

        QCOMPARE(filesIn(folder.path()), filesBefore);
        // Identical bytes also show that "k", written while the store ran in memory, was not
        // carried over into the file.
        QCOMPARE(readAll(path), bytesBefore);
        // The next run finds everything.
        PreferenceStore store(folder.path());
        QVERIFY(wait(store.opened()).error.isEmpty());
        QCOMPARE(wait(store.getStringList(QStringLiteral("marks"))),
                 QStringList{QStringLiteral("7")});
    }

    void aDamagedFileThatCannotBeMovedIsReported()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(PreferenceStore::fileName());
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(8192, '\x5a'));
        }
        // Renaming a file needs write permission on its folder, not on the file, so this is what
        // keeps the damaged file from being set aside.
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        // Kept outside the scope so that these results are checked once the folder is writable
        // again.
        PreferenceStore::OpenResult opened;
        {
            FilePermissionsApply permissions;
            PreferenceStore store(folder.path());
            opened = wait(store.opened());
            wait(store.setString(QStringLiteral("k"), QStringLiteral("v")));
            QCOMPARE(wait(store.getString(QStringLiteral("k"))), QStringLiteral("v"));
        }
        QFile::setPermissions(folder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Unlike the sound file that could not be opened, this one is reported as damaged and
        // still in place.
        QVERIFY(opened.damagedKept);
        QVERIFY(opened.setAsideFile.isEmpty());
        QVERIFY(!opened.error.isEmpty());
        // Neither a half-made copy nor a second database may be left beside the damaged file.
        QCOMPARE(filesIn(folder.path()), QStringList{PreferenceStore::fileName()});
    }

    void scrubbingLeavesNoCopyOfTheValueInTheFiles()
    {
        QTemporaryDir folder;
        const QString secret = QStringLiteral("pw-0123456789-abcdef");
        PreferenceStore store(folder.path());
        // Older copies of the value end up in free pages and the journal.
        for (int i = 0; i < 5; ++i)
            wait(store.setString(QStringLiteral("vorni.native.profiles"),
                                 QString(2000 * (i + 1), u'x') + secret));
        wait(store.setString(QStringLiteral("other"), QStringLiteral("kept")));
        // The precondition of the test: if the text could not be found on disk now, its absence
        // after the scrub would prove nothing.
        QVERIFY(filesOf(folder.path()).contains(secret.toUtf8()));

        wait(store.scrub(QStringLiteral("vorni.native.profiles")));

        // Checked with the store still open, so the journal as well as the main file must already
        // be rid of the value.
        QVERIFY(!filesOf(folder.path()).contains(secret.toUtf8()));
        QCOMPARE(wait(store.getString(QStringLiteral("other"))), QStringLiteral("kept"));
        QCOMPARE(wait(store.getString(QStringLiteral("vorni.native.profiles"))), std::nullopt);
    }

    void aKilledWriterLeavesTheOldOrTheNewValue()
    {
        QTemporaryDir folder;
        // The attempts share one folder, so a later writer starts from whatever the killed one
        // before it left behind.
        for (int attempt = 0; attempt < 6; ++attempt) {
            QProcess writer;
            // The system's environment is extended, not replaced, so the child still finds what it
            // needs to start.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(kWriterVariable), folder.path());
            writer.setProcessEnvironment(environment);
            writer.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(writer.waitForReadyRead(20000));
            // A random moment of the writer's work: the kill must be safe at any of them.
            QTest::qWait(int(QRandomGenerator::global()->bounded(100, 700)));
            writer.kill(); // SIGKILL: no chance to finish anything
            // The writer must be gone, and its file locks with it, before the store is opened
            // here.
            QVERIFY(writer.waitForFinished(20000));

            PreferenceStore store(folder.path());
            // What a kill leaves behind must be recovered as normal, not mistaken for damage:
            // setting the file aside would lose the user's values.
            QVERIFY(wait(store.opened()).setAsideFile.isEmpty());
            const std::optional<QString> value = wait(store.getString(QStringLiteral("big")));
            if (!value)
                continue; // killed before the first commit
            QCOMPARE(value->size(), kBigValue);
            // Old and new rounds differ in their letter, so a value of the right length made of
            // two rounds would have fewer copies of its first letter than characters.
            QCOMPARE(value->count(value->front()), kBigValue);
        }
    }
};

// Written out instead of using Qt's macro because the same executable is also the writer child.
// The variable must be looked at before the tests start, or the child would run them too and start
// children of its own.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kWriterVariable))
        return runWriter(qEnvironmentVariable(kWriterVariable));
    TestPreferenceStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preference_store.moc"
