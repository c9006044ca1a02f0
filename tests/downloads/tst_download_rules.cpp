// The rules of the downloads that need no transfer: names, extensions, addresses, the folder,
// the task texts, the host's progress reports and the opener.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "download_fixture.h"
#include "download_texts.h"
#include "fake_player.h"
#include "method_channel.h"

using namespace StandardMethodCodec;

// The data tables below hold whole tasks in one column, and QTest finds a column's type through
// the metatype system. The declaration has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(DownloadTask)

namespace {

// Every task built here belongs to movie id 7, titled "Film", so the tests look it up and report
// on it with 7. The path is only text: no file is made for it, which openingAFileGoneFromTheDisk
// relies on.
DownloadTask taskOf(DownloadStatus status, double progress, std::optional<QString> error = {})
{
    return {DownloadFixture::movie(7, QStringLiteral("Film"), QStringLiteral("mkv")), status,
            progress, QStringLiteral("/home/viewer/Downloads/DezavEZIV/Film.mkv"), error};
}

} // namespace

// QTest runs the slots in the order they are declared, and a slot with a `_data` partner runs once
// for each row of that partner's table. Most tests call a static rule directly; those that need
// state build their own shell, so no task passes from one test to the next. The environment
// variable HOME is the one thing they share.
class TestDownloadRules : public QObject {
    Q_OBJECT

private slots:
    // theFolderFollowsHome overwrites HOME and then unsets it. The value kept here is put back
    // only in cleanupTestCase, so the tests that run in between find HOME unset.
    void initTestCase() { m_home = qgetenv("HOME"); }

    void safeFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        // The colon turns into a blank and then merges with the blank after it, so "Film: parte"
        // has one blank and not two.
        QTest::newRow("colon and slash") << "Film: parte 1/2"
                                         << "Film parte 1 2";
        QTest::newRow("every forbidden sign") << "a\\b/c:d*e?f\"g<h>i|j"
                                              << "a b c d e f g h i j";
        QTest::newRow("runs of white space") << "  Il \t grande\n\nfilm  "
                                             << "Il grande film";
        QTest::newRow("empty") << ""
                               << "video";
        // Every sign becomes a blank and the blanks at the ends are cut, so nothing is left and
        // the fallback name for an empty title applies.
        QTest::newRow("only forbidden signs") << " /:*? "
                                              << "video";
        // Dots stay, but each slash becomes a blank. The result holds no separator, so it remains
        // one name inside the folder and cannot climb out of it.
        QTest::newRow("climbing out") << "../../.config/autostart/x"
                                      << ".. .. .config autostart x";
        QTest::newRow("control characters")
            << QStringLiteral("a\u0000b\u001bc\u007fd") << "a b c d";
        // QStringLiteral takes its length from the array, so the text after the embedded nul
        // survives. A plain C string would end after the "a".
        QTest::newRow("accents kept") << "Città è già"
                                      << "Città è già";
        // The limit counts characters, not bytes: 150 letters are cut to 100. Each è takes two
        // bytes in UTF-8, so the name on disk has 200 bytes, which leaves room for the extension
        // and a number under the usual limit of 255.
        QTest::newRow("long name cut at a character")
            << QString(150, QChar(0x00E8)) << QString(100, QChar(0x00E8));
    }
    void safeFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(VorniNativeShellState::safeFileName(name), safe);
    }

    // A provider must not be able to have a script or a launcher saved and then opened.
    void fileExtensions_data()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("extension");
        // The dot and the blanks go, but the capitals stay: the known extensions are matched
        // whatever their case, and the spelling given is kept.
        QTest::newRow("dot and blanks") << " .MKV "
                                        << "MKV";
        QTest::newRow("plain") << "mp4"
                               << "mp4";
        QTest::newRow("empty") << ""
                               << "mp4";
        QTest::newRow("digit first") << "3gp"
                                     << "3gp";
        QTest::newRow("ogv") << "ogv"
                             << "ogv";
        QTest::newRow("desktop launcher") << "desktop"
                                          << "mp4";
        QTest::newRow("shell script") << "sh"
                                      << "mp4";
        // The signs are removed before the lookup, so this becomes "mkvsh", which is no known
        // extension. Cutting at the first dot would have let "mkv" through.
        QTest::newRow("script behind a known one") << "mkv.sh"
                                                   << "mp4";
        QTest::newRow("known after removing signs") << "m.k/v"
                                                    << "mkv";
        QTest::newRow("path") << "../../.bashrc"
                              << "mp4";
        QTest::newRow("command") << "mp4;rm -rf ~"
                                 << "mp4";
        // This row expects "mp4" whether the blanks are removed or the fallback is used, so it
        // does not tell the two apart.
        QTest::newRow("blank inside") << "m p 4"
                                      << "mp4";
        // The nul must not end the comparison early: the whole text is judged, including the
        // launcher extension behind it.
        QTest::newRow("nul") << QStringLiteral("mkv\u0000.desktop") << "mp4";
        // The last two letters are Cyrillic. They look like an extension but match none of the
        // Latin ones.
        QTest::newRow("look-alike letters") << QStringLiteral("mк\u0432") << "mp4";
        QTest::newRow("exe") << "exe"
                             << "mp4";
    }
    void fileExtensions()
    {
        QFETCH(QString, container);
        QFETCH(QString, extension);
        QCOMPARE(VorniNativeShellState::downloadFileExtension(container), extension);
    }

    void knownContainersAreKept()
    {
        // For each entry but "mp4", a container dropped from the known list would come back as the
        // fallback "mp4" and fail here.
        for (const char *known : {"mp4", "mkv", "avi", "ts", "m4v", "mov", "webm", "mpg", "mpeg",
                                  "flv", "wmv", "3gp", "ogv"})
            QCOMPARE(VorniNativeShellState::downloadFileExtension(QString::fromLatin1(known)),
                     QString::fromLatin1(known));
    }

    void addressCandidates_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("candidates");
        // Only the scheme changes in the second candidate. Port 8080 is kept, so one server port
        // has to answer both schemes for the fallback to work.
        QTest::newRow("http then https") << "http://p.example:8080/movie/u/p/1.mp4"
                                         << QStringList{"http://p.example:8080/movie/u/p/1.mp4",
                                                        "https://p.example:8080/movie/u/p/1.mp4"};
        // An https address gets no second candidate, since plain http would show the password in
        // the path to the network.
        QTest::newRow("https alone") << "https://p.example/movie/u/p/1.mp4"
                                     << QStringList{"https://p.example/movie/u/p/1.mp4"};
        // The scheme is recognised in any case. The first candidate stays exactly as written, and
        // the second starts with a lower-case https.
        QTest::newRow("scheme in capitals")
            << "HTTP://p.example/1.mp4"
            << QStringList{"HTTP://p.example/1.mp4", "https://p.example/1.mp4"};
        QTest::newRow("HTTPS in capitals")
            << "HTTPS://p.example/1.mp4" << QStringList{"HTTPS://p.example/1.mp4"};
        QTest::newRow("other scheme")
            << "ftp://p.example/1.mp4" << QStringList{"ftp://p.example/1.mp4"};
        QTest::newRow("no scheme") << "p.example/1.mp4" << QStringList{"p.example/1.mp4"};
    }
    void addressCandidates()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, candidates);
        QCOMPARE(VorniNativeShellState::downloadUrlCandidates(address), candidates);
    }

    void theFolderFollowsHome()
    {
        // The shell is built before HOME is changed, which shows that the folder is worked out at
        // each call and not stored at construction.
        VorniNativeShellState shell{ShellEnvironment{}};
        qputenv("HOME", "/home/viewer");
        QCOMPARE(shell.downloadBaseDirectory(), QStringLiteral("/home/viewer/Downloads/DezavEZIV"));
        qunsetenv("HOME");
        QCOMPARE(shell.downloadBaseDirectory(),
                 QDir::currentPath() + QStringLiteral("/Downloads/DezavEZIV"));
        // A folder set in the environment structure is taken as it is, with nothing appended, and
        // HOME plays no part: it is still unset here.
        ShellEnvironment environment;
        environment.downloadFolder = QStringLiteral("/tmp/elsewhere");
        QCOMPARE(VorniNativeShellState(environment).downloadBaseDirectory(),
                 QStringLiteral("/tmp/elsewhere"));
    }
    void cleanupTestCase() { qputenv("HOME", m_home); }

    void taskStatusTexts_data()
    {
        QTest::addColumn<DownloadTask>("task");
        QTest::addColumn<QString>("text");
        QTest::newRow("queued") << taskOf(DownloadStatus::queued, 0) << "In coda";
        // 0.426 is 42.6 percent, which is rounded to 43 and not cut to 42.
        QTest::newRow("running") << taskOf(DownloadStatus::downloading, 0.426) << "43%";
        QTest::newRow("running past the end") << taskOf(DownloadStatus::downloading, 1.7) << "100%";
        QTest::newRow("not started")
            << taskOf(DownloadStatus::downloading, 0) << "Scaricamento in corso...";
        // A progress of -1 stands for a transfer whose total length is unknown. Like 0, it gives
        // the general text instead of a percentage.
        QTest::newRow("unknown length")
            << taskOf(DownloadStatus::downloading, -1) << "Scaricamento in corso...";
        QTest::newRow("completed")
            << taskOf(DownloadStatus::completed, 1) << "/home/viewer/Downloads/DezavEZIV/Film.mkv";
        QTest::newRow("failed") << taskOf(DownloadStatus::failed, 0, QStringLiteral("HTTP 404: x"))
                                << "HTTP 404: x";
        QTest::newRow("failed without text")
            << taskOf(DownloadStatus::failed, 0) << "Errore download";
    }
    void taskStatusTexts()
    {
        QFETCH(DownloadTask, task);
        QFETCH(QString, text);
        QCOMPARE(downloadtexts::taskStatus(task), text);
    }

    // What the native host's "downloadProgress" does to a running task of "Film".
    void progressReports_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("progress"); // -9: unchanged
        QTest::addColumn<QString>("status");  // "": unchanged

        // An invalid QVariant leaves its key out, so passing `{}` means "key missing". A key that
        // is present with a null value cannot be made this way, which is why the "null progress"
        // row builds its map by hand.
        auto report = [](QVariant id, QVariant progress) {
            QVariantMap map;
            if (id.isValid())
                map.insert(QStringLiteral("movieId"), id);
            if (progress.isValid())
                map.insert(QStringLiteral("progress"), progress);
            return QVariant(map);
        };
        QTest::newRow("fraction") << report(7, 0.426) << true << 0.426 << "Download 43%: Film";
        QTest::newRow("past the end") << report(7, 1.7) << true << 1.0 << "Download 100%: Film";
        QTest::newRow("whole number") << report(7, 1) << true << 1.0 << "Download 100%: Film";
        QTest::newRow("64-bit id")
            << report(qlonglong(7), 0.5) << true << 0.5 << "Download 50%: Film";
        // The fraction is cut off, not rounded: 7.9 still means movie 7. Rounding would give 8,
        // for which there is no task.
        QTest::newRow("id as a fraction")
            << report(7.9, 0.5) << true << 0.5 << "Download 50%: Film";
        QTest::newRow("zero") << report(7, 0.0) << true << 0.0 << "Download in preparazione: Film";
        // Values below zero are raised to 0, so a report cannot set the -1 that marks an unknown
        // length.
        QTest::newRow("negative") << report(7, -0.3) << true << 0.0
                                  << "Download in preparazione: Film";
        // A missing or null value, or an id without a task, is accepted and changes nothing. A
        // value of the wrong type is refused, as the rows further down show.
        QTest::newRow("no progress") << report(7, {}) << true << -9.0 << "";
        QTest::newRow("no id") << report({}, 0.5) << true << -9.0 << "";
        QTest::newRow("null progress")
            << QVariant(QVariantMap{{QStringLiteral("movieId"), 7},
                                    {QStringLiteral("progress"), QVariant()}})
            << true << -9.0 << "";
        QTest::newRow("unknown movie") << report(8, 0.5) << true << -9.0 << "";
        QTest::newRow("progress as text")
            << report(7, QStringLiteral("0.5")) << false << -9.0 << "";
        QTest::newRow("id as text") << report(QStringLiteral("7"), 0.5) << false << -9.0 << "";
        // QVariant would convert true to 1 if asked, so the type has to be checked before any
        // conversion.
        QTest::newRow("id as boolean") << report(true, 0.5) << false << -9.0 << "";
        QTest::newRow("not a number") << report(7, qQNaN()) << false << -9.0 << "";
        QTest::newRow("infinite") << report(7, qInf()) << false << -9.0 << "";
        QTest::newRow("arguments a list") << QVariant(QVariantList{7, 0.5}) << false << -9.0 << "";
        QTest::newRow("no arguments") << QVariant() << false << -9.0 << "";
    }
    void progressReports()
    {
        QFETCH(QVariant, arguments);
        QFETCH(bool, accepted);
        QFETCH(double, progress);
        QFETCH(QString, status);

        VorniNativeShellState shell{ShellEnvironment{}};
        // The starting progress of 0.2 differs from every value the rows set, so a report that is
        // wrongly ignored or wrongly applied shows up in the comparison.
        ShellTestAccess::setTask(shell, taskOf(DownloadStatus::downloading, 0.2));
        const DownloadTask before = shell.downloads().value(7);
        const QString statusBefore = shell.status();

        // The report goes through the shared messenger and not through the shell object. Building
        // the shell is all the test does to have it received, so the shell must exist before this
        // call.
        const Envelope reply = NativeMessenger::instance().invokeMethod(
            kNativeStorageChannel, QStringLiteral("downloadProgress"), arguments);

        QCOMPARE(reply.success, accepted);
        if (accepted)
            QVERIFY(reply.result.isNull());
        QCOMPARE(shell.downloads().size(), 1);
        // Comparing doubles exactly is fine here: -9.0 comes straight from the table and is never
        // computed.
        if (progress == -9.0) {
            QCOMPARE(shell.downloads().value(7), before);
            QCOMPARE(shell.status(), statusBefore);
        } else {
            // The empty first field leaves the status alone: a report moves the progress of a
            // running task but does not finish it, not even at 1.0.
            QCOMPARE(shell.downloads().value(7), before.copyWith({std::nullopt, progress, {}}));
            QCOMPARE(shell.status(), status);
        }
    }

    void reportsForFinishedTasksAreIgnored_data()
    {
        QTest::addColumn<DownloadTask>("task");
        QTest::newRow("completed") << taskOf(DownloadStatus::completed, 1.0);
        QTest::newRow("failed") << taskOf(DownloadStatus::failed, 0.3, QStringLiteral("HTTP 500"));
        QTest::newRow("queued") << taskOf(DownloadStatus::queued, 0.0);
    }
    void reportsForFinishedTasksAreIgnored()
    {
        QFETCH(DownloadTask, task);
        VorniNativeShellState shell{ShellEnvironment{}};
        ShellTestAccess::setTask(shell, task);
        // The spy starts after setTask, so a signal sent while the task was put in place is not
        // counted.
        QSignalSpy changed(&shell, &VorniNativeShellState::changed);
        const Envelope reply = NativeMessenger::instance().invokeMethod(
            kNativeStorageChannel, QStringLiteral("downloadProgress"),
            QVariantMap{{QStringLiteral("movieId"), 7}, {QStringLiteral("progress"), 0.8}});
        QVERIFY(reply.success);
        QCOMPARE(shell.downloads().value(7), task);
        QCOMPARE(shell.status(), QStringLiteral("Pronto"));
        QCOMPARE(changed.count(), 0);
    }

    // "Apri" plays a finished file in the shell's own player, under the movie's name, with
    // the player filling the window; "Apri cartella" gives the opener the file's folder as its
    // only argument, read by no shell. Nothing is opened for a task that is not finished.
    void openingAFinishedFile()
    {
        QTemporaryDir folder;
        const QString record = folder.filePath(QStringLiteral("opened.txt"));
        const QString opener = folder.filePath(QStringLiteral("opener.sh"));
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes the number of its arguments and then each argument on its own line. It
        // writes to a temporary name and renames at the end, so once the record exists it is
        // complete and the polling below cannot read half of it.
        script.write("#!/bin/sh\n{ echo \"$#\"; printf '%s\\n' \"$@\"; } > '" + record.toUtf8() +
                     ".tmp'\nmv '" + record.toUtf8() + ".tmp' '" + record.toUtf8() + "'\n");
        // The script has to be closed before it is run: the text must reach the disk, and Linux
        // refuses to execute a file that is still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // If a shell ever read this folder name, it would run the command inside it and leave a
        // file called "pwned" behind.
        const QString movies = folder.filePath(QStringLiteral("Film $(touch pwned) ; x"));
        QVERIFY(QDir().mkpath(movies));
        const QString hostile = movies + QStringLiteral("/Film.mkv");
        QFile file(hostile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("video");
        file.close();

        ShellEnvironment environment;
        environment.fileOpener = opener;
        environment.playerFactory = [] { return std::make_unique<FakePlayer>(); };
        VorniNativeShellState shell(environment);
        // The cast holds because the factory above makes nothing but a FakePlayer.
        auto *player = static_cast<FakePlayer *>(shell.player());
        DownloadTask running = taskOf(DownloadStatus::downloading, 0.5);
        running.filePath = hostile;
        ShellTestAccess::setTask(shell, running);

        TraceRecorder traces;
        // Movie 7 is still downloading although its file is on disk, and movie 99 has no task.
        // Neither may open anything, so the status decides and not the file.
        shell.requestOpenDownload(7);
        shell.requestOpenDownloadFolder(7);
        shell.requestOpenDownload(99);
        shell.requestOpenDownloadFolder(99);
        // A fixed pause: no opener may run meanwhile, and none says it did not.
        QTest::qWait(300);
        QVERIFY(!QFile::exists(record));
        QVERIFY(player->calls.isEmpty());
        QVERIFY(TraceRecorder::lines().isEmpty());

        ShellTestAccess::setTask(shell, running.copyWith({DownloadStatus::completed, 1.0, {}}));
        shell.requestOpenDownload(7);
        QTRY_COMPARE(player->loadedMedia(), QStringList{hostile});
        QCOMPARE(player->calls, QStringList{QStringLiteral("open")});
        QCOMPARE(shell.nowPlayingTitle(), QStringLiteral("Film"));
        QTRY_VERIFY(shell.playerFocusMode());
        QVERIFY(!QFile::exists(record));

        shell.requestOpenDownloadFolder(7);
        QTRY_VERIFY(QFile::exists(record));
        QFile opened(record);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        // The "1" is the argument count: the folder arrived as a single argument, with its blanks,
        // semicolon and `$(...)` unchanged.
        QCOMPARE(QString::fromUtf8(opened.readAll()), QStringLiteral("1\n") + movies + u'\n');
        // The command in the folder name would have created its file in the working directory of
        // whoever ran it, so both likely places are checked.
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("pwned"))));
        QVERIFY(!QFile::exists(QStringLiteral("pwned")));
        QCOMPARE(
            TraceRecorder::lines(),
            (QStringList{"[vorni-tv] open download requested path=\"" + hostile + "\"",
                         "[vorni-tv] open download folder requested path=\"" + movies + "\""}));
    }

    // A finished file deleted since is not handed to the player; the user is told.
    void openingAFileGoneFromTheDisk()
    {
        ShellEnvironment environment;
        environment.playerFactory = [] { return std::make_unique<FakePlayer>(); };
        VorniNativeShellState shell(environment);
        // The task says completed, but nothing was ever written at the path taskOf gives it, which
        // is the same as a file deleted later.
        ShellTestAccess::setTask(shell, taskOf(DownloadStatus::completed, 1.0));
        shell.requestOpenDownload(7);
        QTRY_COMPARE(shell.status(), QStringLiteral("File non trovato sul disco: Film"));
        QVERIFY(static_cast<FakePlayer *>(shell.player())->calls.isEmpty());
        QVERIFY(!shell.playerFocusMode());
    }

private:
    QByteArray m_home;
};

// The test needs an event loop for its waits but no display, so it runs on a core application.
QTEST_GUILESS_MAIN(TestDownloadRules)
#include "tst_download_rules.moc"
