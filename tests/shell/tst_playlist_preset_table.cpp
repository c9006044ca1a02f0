// The preset table shipped with the installation.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "playlist_preset_table.h"

class TestPlaylistPresetTable : public QObject {
    Q_OBJECT

private slots:
    void theShippedTableHasTheDemoList()
    {
        // The source folder macro is joined to the path as adjacent string literals, so the file
        // in the source tree is read and not a copy in the build folder.
        const PlaylistPresetTable table = PlaylistPresetTable::load(
            QStringLiteral(VORNI_SOURCE_DIR "/config/playlist-presets.json"));
        // The lookup uses small letters while the code is listed in capitals, so codes are kept in
        // one letter case and typed text is adapted to it.
        const std::optional<XtreamProfile> demo = table.presetForCode(QStringLiteral("demo"));
        QVERIFY(demo.has_value());
        QVERIFY(demo->isComplete());
        QVERIFY(table.codes().contains(QStringLiteral("DEMO")));
        // The preset carries no id, so whoever turns it into a saved list has to assign one.
        QVERIFY(demo->id.isEmpty());
        QCOMPARE(demo->liveContainer, QStringLiteral("m3u8"));
        // Only loopback: no real provider and no real credential ships with the program.
        const QUrl server(demo->baseUrl());
        QVERIFY2(server.host() == QLatin1String("127.0.0.1") ||
                     server.host() == QLatin1String("localhost"),
                 qPrintable(server.host()));
    }

    // A build runs the program beside its copy of the table; an installation keeps the program
    // in bin and the table in share, wherever the prefix is.
    void theProgramFindsItsTableBesideItOrInTheInstalledDataFolder_data()
    {
        // Both columns hold paths relative to the prefix: the files to create, and the one that
        // must be found.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected");
        const QString name = PlaylistPresetTable::fileName();
        QTest::newRow("build folder") << QStringList{"bin/" + name} << "bin/" + name;
        QTest::newRow("installed")
            << QStringList{"share/dezav-eziv/" + name} << "share/dezav-eziv/" + name;
        QTest::newRow("beside wins")
            << QStringList{"bin/" + name, "share/dezav-eziv/" + name} << "bin/" + name;
        // With no table anywhere the path beside the program is still returned. Loading a file
        // that does not exist gives an empty table, so the caller needs no special case.
        QTest::newRow("none: beside") << QStringList{} << "bin/" + name;
    }
    void theProgramFindsItsTableBesideItOrInTheInstalledDataFolder()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        // Each row gets its own prefix, so a file created for one row cannot be found by another.
        QTemporaryDir prefix;
        // bin is created even when the row puts nothing in it, because the path "bin/../share"
        // resolves on Unix systems only if bin exists.
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
        for (const QString &file : std::as_const(files)) {
            QVERIFY(QDir(prefix.path()).mkpath(QFileInfo(file).path()));
            QFile out(prefix.filePath(file));
            // Opening for writing creates an empty file. That is enough, since the search goes by
            // the file being there and not by what it contains.
            QVERIFY(out.open(QIODevice::WriteOnly));
        }
        // The data folder is given relative to the program's folder, which is what lets the prefix
        // be anywhere.
        const QString found = PlaylistPresetTable::locate(prefix.filePath(QStringLiteral("bin")),
                                                          QStringLiteral("../share/dezav-eziv"));
        QCOMPARE(QFileInfo(found).absoluteFilePath(),
                 QFileInfo(prefix.filePath(expected)).absoluteFilePath());
    }

    void looksUpCodesTrimmedInAnyLetterCase_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        QTest::newRow("as written") << "CASA" << true;
        QTest::newRow("lower case with blanks") << "  casa " << true;
        QTest::newRow("mixed case") << "cAsA" << true;
        // The whole text has to match after trimming, so a code that is merely part of the text is
        // not found.
        QTest::newRow("code inside other text") << "la casa" << false;
        QTest::newRow("empty") << "" << false;
    }

    void looksUpCodesTrimmedInAnyLetterCase()
    {
        QFETCH(QString, typed);
        QFETCH(bool, found);
        // The code is written in small letters and has no title, so the title expected below,
        // "CASA", is the code after its change to capitals.
        const PlaylistPresetTable table = PlaylistPresetTable::fromJson(
            R"({"presets":[{"code":"casa","serverUrl":"127.0.0.1:9","username":"u","password":"p","liveContainer":"ts"}]})");
        const std::optional<XtreamProfile> preset = table.presetForCode(typed);
        QCOMPARE(preset.has_value(), found);
        // The optional may be read only when it holds a value, so the rows that find nothing stop
        // here.
        if (found) {
            QCOMPARE(preset->title, QStringLiteral("CASA")); // the code, when no title is given
            QCOMPARE(preset->liveContainer, QStringLiteral("ts"));
            QCOMPARE(preset->password, QStringLiteral("p"));
        }
    }

    void aBrokenTableIsEmpty_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("size");
        QTest::newRow("not JSON") << QByteArray("{\"presets\": [") << 0;
        QTest::newRow("a list") << QByteArray(R"([{"code":"A"}])") << 0;
        QTest::newRow("presets not a list") << QByteArray(R"({"presets":{"code":"A"}})") << 0;
        // Of the four entries the first has no code, the second is a number and the third has a
        // blank code. Only "B" remains, so the size is 1: a bad entry does not discard the good
        // ones.
        QTest::newRow("entries without a code are skipped")
            << QByteArray(
                   R"({"presets":[{"title":"x"},7,{"code":"  "},{"code":"B","title":"Bi"}]})")
            << 1;
    }

    void aBrokenTableIsEmpty()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, size);
        QCOMPARE(PlaylistPresetTable::fromJson(json).size(), size);
    }

    void aMissingFileIsAnEmptyTable()
    {
        QTemporaryDir folder;
        QVERIFY(PlaylistPresetTable::load(folder.filePath(QStringLiteral("none.json"))).isEmpty());
        // An empty path counts as a missing file, and both cases give an ordinary empty table.
        QVERIFY(PlaylistPresetTable::load(QString()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPlaylistPresetTable)
#include "tst_playlist_preset_table.moc"
