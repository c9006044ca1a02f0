// The trace's file in the state folder: where it appears, how it rotates, and that no password
// reaches it.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "trace.h"
#include "trace_log.h"

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestTraceLog : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { installTraceLog(nullptr); }

    void theStateFolderFollowsXdgStateHome_data()
    {
        QTest::addColumn<QByteArray>("stateHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set") << QByteArray("/tmp/vorni-state") << "/tmp/vorni-state/dezav-eziv";
        QTest::newRow("unset") << QByteArray() << QDir::homePath() + "/.local/state/dezav-eziv";
        // The base directory rules ignore a relative path.
        QTest::newRow("relative") << QByteArray("state")
                                  << QDir::homePath() + "/.local/state/dezav-eziv";
    }
    void theStateFolderFollowsXdgStateHome()
    {
        QFETCH(QByteArray, stateHome);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("XDG_STATE_HOME");
        if (stateHome.isEmpty())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", stateHome);
        const QString folder = TraceLogFile::defaultFolder();
        qputenv("XDG_STATE_HOME", saved);
        QCOMPARE(folder, expected);
    }

    // Both kinds of trace line land in the file, the folder made on the way, readable by the
    // user alone.
    void traceAndGuideLinesReachTheFile()
    {
        QTemporaryDir state;
        const QString folder = state.filePath(QStringLiteral("deep/dezav-eziv"));
        auto log = std::make_shared<TraceLogFile>(folder);
        installTraceLog(log);
        traceTv(QStringLiteral("play live channel=Uno\nid=1"));
        traceEpgLine(QStringLiteral("[vorni:epg] guide loaded channels=3"));
        QCOMPARE(log->path(), folder + QStringLiteral("/dezav-eziv.log"));
        QCOMPARE(readAll(log->path()), QByteArray("[vorni-tv] play live channel=Uno\\nid=1\n"
                                                  "[vorni:epg] guide loaded channels=3\n"));
        QCOMPARE(QFile(log->path()).permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        // Without a file installed the trace goes on, to the debug log only.
        installTraceLog(nullptr);
        traceTv(QStringLiteral("not kept"));
        QVERIFY(!readAll(log->path()).contains("not kept"));
    }

    // Past the cap the file moves to ".1", ".1" to ".2", and the oldest beyond the kept count
    // goes; no file grows past the cap, and the newest lines are in the current file.
    void rotatesAtTheCapKeepingTwoOldFiles()
    {
        QTemporaryDir state;
        const qint64 cap = 1000;
        TraceLogFile log(state.path(), cap, 2);
        QStringList written;
        for (int i = 0; i < 100; ++i) {
            const QString line = QStringLiteral("[vorni-tv] line %1 ").arg(i, 3, 10, QChar(u'0')) +
                                 QString(60, u'x');
            written << line;
            log.write(line);
        }
        const QString path = log.path();
        QVERIFY(QFile::exists(path + ".1"));
        QVERIFY(QFile::exists(path + ".2"));
        QVERIFY(!QFile::exists(path + ".3"));
        QByteArray kept;
        for (const QString &file : {path + ".2", path + ".1", path}) {
            const QByteArray bytes = readAll(file);
            QVERIFY2(bytes.size() <= cap, qPrintable(file));
            QVERIFY(bytes.endsWith('\n'));
            kept += bytes;
        }
        // The three files hold the newest lines, in order and whole: both old files full.
        const QList<QByteArray> lines = kept.trimmed().split('\n');
        const qsizetype perFile = cap / (written.constFirst().size() + 1);
        QVERIFY2(lines.size() > 2 * perFile, qPrintable(QString::number(lines.size())));
        for (qsizetype i = 0; i < lines.size(); ++i)
            QCOMPARE(QString::fromUtf8(lines.at(i)), written.at(written.size() - lines.size() + i));
    }

    // A file left by an earlier run counts towards the cap.
    void anEarlierRunsFileCountsTowardsTheCap()
    {
        QTemporaryDir state;
        {
            TraceLogFile first(state.path(), 200, 1);
            first.write(QString(150, u'a'));
        }
        TraceLogFile second(state.path(), 200, 1);
        second.write(QString(100, u'b'));
        QCOMPARE(readAll(second.path() + ".1"), QByteArray(150, 'a') + '\n');
        QCOMPARE(readAll(second.path()), QByteArray(100, 'b') + '\n');
    }

    // Provider texts in a trace (names, titles, error pages) cannot break a line, rewrite a
    // terminal or forge an entry: what a terminal or a viewer would act on is written escaped.
    void controlCharactersAreWrittenEscaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain text stays") << "play movie=\"Città è\" id=3"
                                          << "play movie=\"Città è\" id=3";
        QTest::newRow("terminal colours") << "play live channel=\"\x1b[31mRai\x1b[0m\""
                                          << "play live channel=\"\\x1b[31mRai\\x1b[0m\"";
        QTest::newRow("carriage return over the line")
            << "play movie=\"Film\r[vorni-tv] download completed\""
            << "play movie=\"Film\\r[vorni-tv] download completed\"";
        QTest::newRow("a forged second line") << "play movie=\"Film\n[vorni-tv] play live\""
                                              << "play movie=\"Film\\n[vorni-tv] play live\"";
        QTest::newRow("tab, bell, backspace and delete") << "a\tb\x07"
                                                            "c\x08"
                                                            "d\x7f"
                                                         << "a\\tb\\x07c\\x08d\\x7f";
        QTest::newRow("the eight-bit control sequence introducer")
            << QStringLiteral("a") + QChar(0x9B) + QStringLiteral("2Jb") << "a\\x9b2Jb";
        QTest::newRow("line separator and a right-to-left override")
            << QStringLiteral("a") + QChar(0x2028) + u'b' + QChar(0x202E) + u'c'
            << "a\\u2028b\\u202ec";
    }
    void controlCharactersAreWrittenEscaped()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QTemporaryDir state;
        auto log = std::make_shared<TraceLogFile>(state.path());
        installTraceLog(log);
        traceTv(text);
        traceEpgLine(QStringLiteral("[vorni:epg] ") + text);
        // Also a line handed to the file directly.
        log->write(QStringLiteral("[vorni-tv] ") + text);
        const QString written = QString::fromUtf8(readAll(log->path()));
        QCOMPARE(written, QStringLiteral("[vorni-tv] ") + expected +
                              QStringLiteral("\n[vorni:epg] ") + expected +
                              QStringLiteral("\n[vorni-tv] ") + expected + u'\n');
    }

    // Escaping keeps the password masked, also one that holds a character written escaped.
    void escapedLinesStillHideThePassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("beside an escape sequence") << "p@ss/w0rd!"
                                                   << "error pass=p@ss/w0rd!\x1b[2K\r"
                                                   << "error pass=***\\x1b[2K\\r";
        QTest::newRow("in a query, with a line break after it")
            << "p@ss/w0rd!"
            << "open http://127.0.0.1:9/x?password=p%40ss%2Fw0rd%21 ok\n"
            << "open http://127.0.0.1:9/x?password=*** ok\\n";
        QTest::newRow("a password with a tab in it") << "tab\tpw"
                                                     << "error pass=tab\tpw end"
                                                     << "error pass=*** end";
    }
    void escapedLinesStillHideThePassword()
    {
        QFETCH(QString, password);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QTemporaryDir state;
        auto log = std::make_shared<TraceLogFile>(state.path());
        log->setSecrets({password});
        installTraceLog(log);
        traceTv(text);
        const QString written = QString::fromUtf8(readAll(log->path()));
        QCOMPARE(written, QStringLiteral("[vorni-tv] ") + expected + u'\n');
        QVERIFY(!written.contains(password));
    }

    void noPasswordReachesTheFile_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // Known as a saved list's password, in any spelling an address gives it.
        QTest::newRow("as typed") << "[vorni-tv] error pass=p@ss/w0rd!"
                                  << "[vorni-tv] error pass=***";
        QTest::newRow("percent-encoded")
            << "[vorni-tv] open http://127.0.0.1:9/x?u=utente&p=p%40ss%2Fw0rd%21"
            << "[vorni-tv] open http://127.0.0.1:9/x?u=utente&p=***";
        // Unknown passwords, recognised by where an address puts them.
        QTest::newRow("query")
            << "[vorni:epg] GET http://127.0.0.1:9/xmltv.php?username=u&password=other-1&x=2"
            << "[vorni:epg] GET http://127.0.0.1:9/xmltv.php?username=u&password=***&x=2";
        QTest::newRow("stream path") << "[vorni-tv] open http://127.0.0.1:9/live/u/zz9/7.m3u8"
                                     << "[vorni-tv] open http://127.0.0.1:9/live/u/***/7.m3u8";
        QTest::newRow("replay path")
            << "[vorni-tv] open http://127.0.0.1:9/timeshift/u/zz9/60/2026-01-01:10-00/7.ts"
            << "[vorni-tv] open http://127.0.0.1:9/timeshift/u/***/60/2026-01-01:10-00/7.ts";
        QTest::newRow("plain text stays") << "[vorni-tv] play movie=Il film id=3"
                                          << "[vorni-tv] play movie=Il film id=3";
    }
    void noPasswordReachesTheFile()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QTemporaryDir state;
        auto log = std::make_shared<TraceLogFile>(state.path());
        log->setSecrets({QStringLiteral("p@ss/w0rd!"), QString()});
        installTraceLog(log);
        if (line.startsWith(QLatin1String("[vorni:epg] ")))
            traceEpgLine(line);
        else
            traceTv(line.mid(11));
        const QByteArray content = readAll(log->path());
        QCOMPARE(QString::fromUtf8(content), expected + u'\n');
        for (const char *secret : {"p@ss", "p%40ss", "other-1", "zz9"})
            QVERIFY2(!content.contains(secret), secret);
    }
};

QTEST_GUILESS_MAIN(TestTraceLog)
#include "tst_trace_log.moc"
