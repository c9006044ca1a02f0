// The preset table shipped with the installation.
#include <QTemporaryDir>
#include <QTest>

#include "playlist_preset_table.h"

class TestPlaylistPresetTable : public QObject {
    Q_OBJECT

private slots:
    void theShippedTableHasTheDemoList()
    {
        const PlaylistPresetTable table = PlaylistPresetTable::load(
            QStringLiteral(VORNI_SOURCE_DIR "/config/playlist-presets.json"));
        const std::optional<XtreamProfile> demo = table.presetForCode(QStringLiteral("demo"));
        QVERIFY(demo.has_value());
        QVERIFY(demo->isComplete());
        QVERIFY(demo->id.isEmpty());
        QCOMPARE(demo->liveContainer, QStringLiteral("m3u8"));
        // Only loopback: no real provider and no real credential ships with the program.
        const QUrl server(demo->baseUrl());
        QVERIFY2(server.host() == QLatin1String("127.0.0.1") ||
                     server.host() == QLatin1String("localhost"),
                 qPrintable(server.host()));
    }

    void looksUpCodesTrimmedInAnyLetterCase_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        QTest::newRow("as written") << "CASA" << true;
        QTest::newRow("lower case with blanks") << "  casa " << true;
        QTest::newRow("mixed case") << "cAsA" << true;
        QTest::newRow("code inside other text") << "la casa" << false;
        QTest::newRow("empty") << "" << false;
    }

    void looksUpCodesTrimmedInAnyLetterCase()
    {
        QFETCH(QString, typed);
        QFETCH(bool, found);
        const PlaylistPresetTable table = PlaylistPresetTable::fromJson(
            R"({"presets":[{"code":"casa","serverUrl":"127.0.0.1:9","username":"u","password":"p","liveContainer":"ts"}]})");
        const std::optional<XtreamProfile> preset = table.presetForCode(typed);
        QCOMPARE(preset.has_value(), found);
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
        QVERIFY(PlaylistPresetTable::load(QString()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPlaylistPresetTable)
#include "tst_playlist_preset_table.moc"
