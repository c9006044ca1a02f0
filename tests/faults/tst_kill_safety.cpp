// kill -9 in the middle of the program's writes: the preference store, the catalogue cache and
// a download. The test runs its own binary again as the writer, lets it write in a loop, kills
// it with SIGKILL after a random delay, and checks what a next run finds. The writers report
// each write that has finished, so the check knows which values count as old and new.
//
// VORNI_KILL_COUNT sets the kills per writer (default 34, about a hundred in all), VORNI_KILL_SEED
// the random seed. A thousand kills per writer take about 15 minutes here: raise QtTest's watchdog
// for that (QTEST_FUNCTION_TIMEOUT=7200000).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include "catalog_cache.h"
#include "credential_store.h"
#include "fake_provider.h"
#include "preference_store.h"
#include "shell_test_access.h"
#include "test_records.h"
#include "vorni_native_shell_state.h"

using A = ShellTestAccess;

namespace {

const QString kStringKey = QStringLiteral("vorni.native.profile");
const QString kFirstListKey = QStringLiteral("vorni.native.favorite_movies.casa");
const QString kSecondListKey = QStringLiteral("vorni.native.watch_later_movies.casa");
const QDateTime kNow = QDateTime(QDate(2026, 3, 1), QTime(20, 15, 30));
const QString kMovieName = QStringLiteral("Film scaricato");
const QString kMovieFile = kMovieName + QStringLiteral(".mkv");

// ---- What the writers write: every value says which write it came from. ----

// A text of about 256 KB for write n.
QString storeText(qint64 n)
{
    return QString::number(n) + u'|' + QString(QChar(u'a' + int(n % 26))).repeated(256 * 1024) +
           QStringLiteral("|fine");
}

// The write a text came from, or -1 when it is not one that was written whole.
qint64 storeTextWrite(const QString &text)
{
    const qint64 n = text.section(u'|', 0, 0).toLongLong();
    return text == storeText(n) ? n : -1;
}

QStringList storeList(qint64 n)
{
    QStringList list{QString::number(n)};
    for (int i = 1; i < 2000; ++i)
        list << QString::number(n * 7919 + i);
    return list;
}

qint64 storeListWrite(const QStringList &list)
{
    const qint64 n = list.value(0).toLongLong();
    return list == storeList(n) ? n : -1;
}

XtreamProfile cacheProfile(const QString &server = QStringLiteral("http://127.0.0.1:1"))
{
    XtreamProfile profile;
    profile.id = QStringLiteral("casa");
    profile.title = QStringLiteral("Casa");
    profile.serverUrl = server;
    profile.username = QStringLiteral("mario");
    profile.password = QStringLiteral("segreto-42");
    return profile;
}

// The catalogue of write g: its sizes and names change with every write.
CatalogSnapshot catalogue(qint64 g)
{
    CatalogSnapshot lists;
    lists.liveCategories = {{QStringLiteral("1"), QStringLiteral("Live %1").arg(g)}};
    lists.movieCategories = {{QStringLiteral("10"), QStringLiteral("Film %1").arg(g)}};
    lists.seriesCategories = {{QStringLiteral("20"), QStringLiteral("Serie %1").arg(g)}};
    for (int i = 1; i <= 400 + g % 50; ++i) {
        lists.liveChannels << testrecords::channel(i, QStringLiteral("Canale %1-%2").arg(g).arg(i),
                                                   QStringLiteral("1"));
    }
    for (int i = 1; i <= 1500 + g % 100; ++i) {
        lists.movies << testrecords::movie(i, QStringLiteral("Film %1-%2").arg(g).arg(i),
                                           QStringLiteral("mkv"), QStringLiteral("10"));
    }
    for (int i = 1; i <= 300 + g % 30; ++i) {
        SeriesShow show = testrecords::show(i, QStringLiteral("Serie %1-%2").arg(g).arg(i));
        show.categoryId = QStringLiteral("20");
        lists.series << show;
    }
    return lists;
}

qint64 catalogueWrite(const CatalogSnapshot &lists)
{
    if (lists.movies.isEmpty())
        return -1;
    const qint64 g = lists.movies.first().name.section(u' ', 1).section(u'-', 0, 0).toLongLong();
    // Compared with what the cache's own round trip makes of write g.
    const auto expected = catalogcache::decode(catalogcache::encode(catalogue(g), kNow), kNow);
    return expected && *expected == lists ? g : -1;
}

QByteArray movieBody()
{
    QByteArray body;
    body.reserve(4 << 20);
    for (int i = 0; body.size() < (4 << 20); ++i)
        body += QByteArray::number(i) + ' ';
    return body;
}

void report(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::unique_ptr<VorniNativeShellState> makeShell(ShellEnvironment environment)
{
    environment.clock = [] { return kNow; };
    environment.credentials = CredentialStore::memoryOnly();
    // Not waited for: with no saved lists, restoring changes nothing these checks look at (and
    // it may end inside the constructor, before anyone could listen for its end).
    return std::make_unique<VorniNativeShellState>(std::move(environment));
}

// ---- The writers, run in the child process. ----

int writeStore(const QString &folder)
{
    PreferenceStore store(folder);
    QCoro::waitFor(store.opened());
    // Go on from what the last run left.
    const qint64 text =
        storeTextWrite(QCoro::waitFor(store.getString(kStringKey)).value_or(QString()));
    const qint64 lists =
        storeListWrite(QCoro::waitFor(store.getStringList(kFirstListKey)).value_or(QStringList()));
    qint64 n = qMax<qint64>(qMax(text, lists), 0);
    report("ready " + QByteArray::number(n));
    for (;;) {
        ++n;
        QCoro::waitFor(store.setString(kStringKey, storeText(n)));
        report("string " + QByteArray::number(n));
        QCoro::waitFor(
            store.setStringLists({{kFirstListKey, storeList(n)}, {kSecondListKey, storeList(n)}}));
        report("lists " + QByteArray::number(n));
    }
}

int writeCache(const QString &folder)
{
    ShellEnvironment environment;
    environment.preferences = std::make_shared<PreferenceStore>(folder);
    auto shell = makeShell(environment);
    const XtreamProfile profile = cacheProfile();
    qint64 g = 0;
    if (const auto text =
            QCoro::waitFor(environment.preferences->getString(A::catalogCacheKey(profile))))
        if (const auto lists = catalogcache::decode(text->toUtf8(), kNow))
            g = qMax<qint64>(catalogueWrite(*lists), 0);
    report("ready " + QByteArray::number(g));
    for (;;) {
        ++g;
        const CatalogSnapshot lists = catalogue(g);
        shell->update([&] {
            A::liveCategories(*shell) = lists.liveCategories;
            A::movieCategories(*shell) = lists.movieCategories;
            A::seriesCategories(*shell) = lists.seriesCategories;
            A::liveChannels(*shell) = lists.liveChannels;
            A::movies(*shell) = lists.movies;
            A::series(*shell) = lists.series;
        });
        QCoro::waitFor(A::storeCatalogCache(*shell, profile));
        report("cache " + QByteArray::number(g));
    }
}

int writeDownload(const QString &folder, const QString &server, bool once)
{
    ShellEnvironment environment;
    environment.downloadFolder = folder;
    // The preferences, as in the program: they remember which file is whose across the kills.
    environment.preferences = std::make_shared<PreferenceStore>(folder + QStringLiteral("/store"));
    auto shell = makeShell(environment);
    shell->update([&] { A::activeProfile(*shell) = cacheProfile(server); });
    VodMovie movie;
    movie.id = 7;
    movie.name = kMovieName;
    movie.containerExtension = QStringLiteral("mkv");
    report("ready 0");
    for (qint64 n = 1;; ++n) {
        QCoro::waitFor(shell->downloadMovie(movie));
        if (shell->downloads().value(movie.id).status != DownloadStatus::completed) {
            std::fprintf(stderr, "download failed: %s\n",
                         qPrintable(shell->downloads().value(movie.id).error.value_or(QString())));
            return 2;
        }
        report("download " + QByteArray::number(n));
        if (once)
            return 0;
    }
}

int runWriter(const QStringList &arguments)
{
    const QString kind = arguments.value(0);
    if (kind == QLatin1String("store"))
        return writeStore(arguments.value(1));
    if (kind == QLatin1String("cache"))
        return writeCache(arguments.value(1));
    if (kind == QLatin1String("download"))
        return writeDownload(arguments.value(1), arguments.value(2),
                             arguments.value(3) == QLatin1String("once"));
    std::fprintf(stderr, "unknown writer %s\n", qPrintable(kind));
    return 2;
}

// ---- The parent's side. ----

// One run of a writer: started, killed, and what it said it had finished.
class Writer {
public:
    explicit Writer(QStringList arguments)
    {
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.setArguments(QStringList{QStringLiteral("--writer")} + arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
    }
    ~Writer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Waits (running the event loop) until the writer is ready to write.
    bool waitReady()
    {
        return QTest::qWaitFor(
                   [this] {
                       collect();
                       return last("ready") >= 0 || m_process.state() == QProcess::NotRunning;
                   },
                   30000) &&
               m_process.state() == QProcess::Running;
    }

    // SIGKILL, then everything the writer reported before it.
    bool kill()
    {
        m_process.kill();
        if (!m_process.waitForFinished(10000))
            return false;
        collect();
        return m_process.exitStatus() == QProcess::CrashExit;
    }

    bool waitFinished()
    {
        const bool ended =
            QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, 60000);
        collect();
        return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    // The number of the last "<what> n" line, or -1.
    qint64 last(const QByteArray &what) const
    {
        for (qsizetype i = m_lines.size() - 1; i >= 0; --i)
            if (m_lines.at(i).startsWith(what + ' '))
                return m_lines.at(i).mid(what.size() + 1).toLongLong();
        return -1;
    }

    QByteArray errors() { return m_process.readAllStandardError(); }

private:
    void collect()
    {
        m_pending += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            m_lines << m_pending.left(end);
            m_pending.remove(0, end + 1);
        }
    }

    QProcess m_process;
    QByteArray m_pending;
    QList<QByteArray> m_lines;
};

int killCount()
{
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("VORNI_KILL_COUNT", &ok);
    return ok && count > 0 ? count : 34;
}

// Whether `found` is the last finished write or the one after it (which may have reached the
// disk before its report did).
bool oldOrNew(qint64 found, qint64 lastFinished)
{
    return found == lastFinished || found == lastFinished + 1;
}

// The same for a writer that numbers its writes on from `start` and reported `reported` (-1 for
// none), where the run before left `before`.
bool oldOrNew(qint64 found, qint64 before, qint64 start, qint64 reported)
{
    if (reported > 0)
        return oldOrNew(found, reported);
    return found == before || found == start + 1;
}

} // namespace

class TestKillSafety : public QObject {
    Q_OBJECT

private:
    QRandomGenerator random;

    // Runs `kills` writers, each killed after a random delay of up to `maxDelayMs` once ready,
    // calling `check` after each kill with the writer's reports.
    template <typename Check>
    void killRepeatedly(const QStringList &arguments, int maxDelayMs, Check check)
    {
        const int kills = killCount();
        for (int i = 0; i < kills; ++i) {
            Writer writer(arguments);
            QVERIFY2(writer.waitReady(), writer.errors().constData());
            // A random moment of the writer's work: the kill must be safe at any of them.
            QTest::qWait(int(random.bounded(maxDelayMs + 1)));
            QVERIFY2(writer.kill(), writer.errors().constData());
            check(writer);
            if (QTest::currentTestFailed()) {
                qWarning("failed after kill %d", i + 1);
                return;
            }
        }
        qInfo("%s: %d kills survived", qPrintable(arguments.value(0)), kills);
    }

private slots:
    void initTestCase()
    {
        bool ok = false;
        const quint32 seed = quint32(qEnvironmentVariableIntValue("VORNI_KILL_SEED", &ok));
        const quint32 used = ok ? seed : QRandomGenerator::global()->generate();
        random.seed(used);
        qInfo("seed %u (VORNI_KILL_SEED to repeat)", used);
    }

    // A text and, in one transaction, two lists, written over and over.
    void storeWrites()
    {
        QTemporaryDir folder;
        qint64 textSeen = 0;
        qint64 listsSeen = 0;
        int writesSeen = 0;
        killRepeatedly({QStringLiteral("store"), folder.path()}, 40, [&](const Writer &writer) {
            PreferenceStore store(folder.path());
            const PreferenceStore::OpenResult opened = QCoro::waitFor(store.opened());
            QVERIFY2(opened.error.isEmpty() && opened.setAsideFile.isEmpty(),
                     qPrintable(opened.error + opened.setAsideFile));

            const qint64 start = writer.last("ready");
            // Nothing at all is a value too: the one before the first write.
            const std::optional<QString> text = QCoro::waitFor(store.getString(kStringKey));
            const qint64 foundText = text ? storeTextWrite(*text) : 0;
            QVERIFY2(oldOrNew(foundText, textSeen, start, writer.last("string")),
                     qPrintable(QStringLiteral("text of write %1 after %2, run from %3")
                                    .arg(foundText)
                                    .arg(qMax(textSeen, writer.last("string")))
                                    .arg(start)));
            textSeen = foundText;

            const auto first = QCoro::waitFor(store.getStringList(kFirstListKey));
            const auto second = QCoro::waitFor(store.getStringList(kSecondListKey));
            // Written together, found together.
            QCOMPARE(first, second);
            const qint64 foundLists = first ? storeListWrite(*first) : 0;
            QVERIFY2(oldOrNew(foundLists, listsSeen, start, writer.last("lists")),
                     qPrintable(QStringLiteral("lists of write %1 after %2, run from %3")
                                    .arg(foundLists)
                                    .arg(qMax(listsSeen, writer.last("lists")))
                                    .arg(start)));
            listsSeen = foundLists;
            writesSeen = int(textSeen + listsSeen);
        });
        // The kills did not all fall before the first write.
        QVERIFY(writesSeen > 0);
    }

    // The shell's catalogue cache of a changing catalogue, written over and over.
    void cacheWrites()
    {
        QTemporaryDir folder;
        qint64 seen = 0;
        int restored = 0;
        int ignored = 0;
        killRepeatedly({QStringLiteral("cache"), folder.path()}, 150, [&](const Writer &writer) {
            const qint64 lastWrite = qMax(writer.last("cache"), seen);
            ShellEnvironment environment;
            environment.preferences = std::make_shared<PreferenceStore>(folder.path());
            const PreferenceStore::OpenResult opened =
                QCoro::waitFor(environment.preferences->opened());
            QVERIFY2(opened.error.isEmpty() && opened.setAsideFile.isEmpty(),
                     qPrintable(opened.error + opened.setAsideFile));
            auto shell = makeShell(environment);
            // The next start: the cache, or the provider (which is not there).
            QCoro::waitFor(A::loadCatalog(*shell, cacheProfile(), false));
            QVERIFY(!shell->loadingCatalog());
            if (shell->status().startsWith(QLatin1String("Errore catalogo: "))) {
                ++ignored;
                QVERIFY(A::movies(*shell).isEmpty());
                // Only a cache never written whole may be passed over.
                QCOMPARE(lastWrite, 0);
                return;
            }
            ++restored;
            const CatalogSnapshot shown{A::liveCategories(*shell),   A::movieCategories(*shell),
                                        A::seriesCategories(*shell), A::liveChannels(*shell),
                                        A::movies(*shell),           A::series(*shell)};
            const qint64 found = catalogueWrite(shown);
            QVERIFY2(
                oldOrNew(found, lastWrite),
                qPrintable(
                    QStringLiteral("catalogue of write %1 after %2").arg(found).arg(lastWrite)));
            QCOMPARE(shell->status(),
                     QStringLiteral("Catalogo caricato dalla cache (%1 canali, %2 film, %3 serie).")
                         .arg(shown.liveChannels.size())
                         .arg(shown.movies.size())
                         .arg(shown.series.size()));
            seen = found;
        });
        qInfo("cache restored after %d kills, passed over after %d", restored, ignored);
        QVERIFY(restored > 0);
    }

    // The same movie downloaded over and over from the loopback provider.
    void downloadWrites()
    {
        QTemporaryDir folder;
        FakeProvider provider;
        QVERIFY(provider.listen());
        const QByteArray body = movieBody();
        FakeResponse answer;
        answer.headers = {{"Content-Type", "video/x-matroska"}};
        answer.body = body;
        provider.setHandler([answer](const RecordedRequest &request) {
            return request.path.endsWith(QLatin1String("/7.mkv")) ? std::optional(answer)
                                                                  : std::nullopt;
        });
        const QString target = folder.filePath(kMovieFile);
        const QString partial = target + QStringLiteral(".part");
        int complete = 0;
        int partialLeft = 0;
        killRepeatedly(
            {QStringLiteral("download"), folder.path(), provider.baseUrl()}, 250,
            [&](const Writer &writer) {
                const QStringList entries =
                    QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
                for (const QString &entry : entries)
                    QVERIFY2(entry == kMovieFile || entry == kMovieFile + ".part",
                             qPrintable(entry));
                partialLeft += entries.contains(kMovieFile + ".part");
                if (writer.last("download") > 0)
                    QVERIFY(QFile::exists(target));
                if (!QFile::exists(target))
                    return;
                ++complete;
                QFile file(target);
                QVERIFY(file.open(QIODevice::ReadOnly));
                // Under its own name a movie is whole.
                QCOMPARE(file.size(), qint64(body.size()));
                QVERIFY(file.readAll() == body);
            });
        qInfo("download: whole file found after %d kills, partial file left after %d", complete,
              partialLeft);
        QVERIFY(complete > 0);

        // The next download of the movie after all of that works, and leaves no partial file.
        Writer next({QStringLiteral("download"), folder.path(), provider.baseUrl(),
                     QStringLiteral("once")});
        QVERIFY2(next.waitFinished(), next.errors().constData());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{kMovieFile});
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == body);
        QVERIFY(!QFile::exists(partial));
    }
};

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], "--writer") == 0) {
        QCoreApplication app(argc, argv);
        return runWriter(app.arguments().mid(2));
    }
    QCoreApplication app(argc, argv);
    TestKillSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kill_safety.moc"
