// The start page's and the search results' texts and metrics, and the head-of-list model both
// pages show their rows through.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <cmath>
#include <limits>

#include "app_section.h"
#include "first_rows_model.h"
#include "home_rules.h"
#include "search_rules.h"

namespace {

// Checks the texts, icons, target sections and layout numbers that HomeRules and SearchRules hand
// to QML, then drives a FirstRowsModel through changes of its source. The rules return lists of
// maps, so the helpers here pull one key out of every map, and a test compares the result as a
// plain list in which both order and length count. Most rule tests are table-driven: a slot ending
// in _data fills the rows, and the slot of the same name runs once for each row. The model test is
// one long sequence instead, in which each step relies on the rows left by the step before.
QStringList field(const QVariantList &items, const char *name)
{
    QStringList values;
    for (const QVariant &item : items)
        values << item.toMap().value(QString::fromLatin1(name)).toString();
    return values;
}

// A missing or unreadable section becomes 0 here, the same as an enumerator with the value 0, so a
// wrong key shows up only where another value is expected.
QList<int> sections(const QVariantList &items)
{
    QList<int> values;
    for (const QVariant &item : items)
        values << item.toMap().value(QStringLiteral("section")).toInt();
    return values;
}

// The returned model belongs to `parent`, and the model in turn owns the items appended to it, so
// callers free nothing themselves.
QStandardItemModel *names(int count, QObject *parent)
{
    auto *model = new QStandardItemModel(parent);
    for (int i = 1; i <= count; ++i)
        model->appendRow(new QStandardItem(QStringLiteral("Film %1").arg(i)));
    return model;
}

// Reads through rowCount, index and data as a view would, so the result holds what the model
// exposes and not what its source holds.
QStringList shown(const FirstRowsModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.data(model.index(row), Qt::DisplayRole).toString();
    return rows;
}

} // namespace

class TestHomeRules : public QObject {
    Q_OBJECT

private slots:
    void hubTiles_data()
    {
        // The three counts stand in the order of the hubTiles arguments: channels, movies, series.
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QStringList>("subtitles");
        QTest::newRow("nothing loaded")
            << QList<int>{0, 0, 0}
            << QStringList{"0 canali e cosa va in onda adesso.", "0 titoli nel catalogo.",
                           "0 serie e stagioni complete."};
        // 100000 checks that a large count is written without a thousands separator.
        QTest::newRow("a catalogue")
            << QList<int>{30, 100000, 7}
            << QStringList{"30 canali e cosa va in onda adesso.", "100000 titoli nel catalogo.",
                           "7 serie e stagioni complete."};
    }
    void hubTiles()
    {
        QFETCH(QList<int>, counts);
        QFETCH(QStringList, subtitles);
        const QVariantList tiles = HomeRules::hubTiles(counts[0], counts[1], counts[2]);
        QCOMPARE(field(tiles, "title"), (QStringList{"Live TV", "Film", "Serie"}));
        QCOMPARE(field(tiles, "subtitle"), subtitles);
        QCOMPARE(field(tiles, "icon"), (QStringList{"liveTv", "movie", "layers"}));
        // The flag is compared as text because field turns each value into a string, and a bool
        // becomes "true" or "false".
        QCOMPARE(field(tiles, "primary"), (QStringList{"true", "false", "false"}));
        QCOMPARE(sections(tiles), (QList<int>{int(AppSection::live), int(AppSection::movies),
                                              int(AppSection::series)}));
    }

    void quickActions_data()
    {
        QTest::addColumn<int>("favorites");
        QTest::addColumn<int>("watchLater");
        QTest::addColumn<QStringList>("subtitles");
        // Only the first two subtitles depend on the marks. Appending the fixed three to them
        // gives the five texts in chip order.
        const QStringList fixed{"Timeline e archivio", "Offline e coda", "Provider e catalogo"};
        QTest::newRow("no marks") << 0 << 0 << (QStringList{"0 salvati", "0 titoli"} + fixed);
        QTest::newRow("marks") << 12 << 1 << (QStringList{"12 salvati", "1 titoli"} + fixed);
    }
    void quickActions()
    {
        QFETCH(int, favorites);
        QFETCH(int, watchLater);
        QFETCH(QStringList, subtitles);
        const QVariantList chips = HomeRules::quickActions(favorites, watchLater);
        QCOMPARE(field(chips, "title"),
                 (QStringList{"Preferiti", "Da vedere", "Guida TV", "Download", "Impostazioni"}));
        QCOMPARE(field(chips, "subtitle"), subtitles);
        QCOMPARE(field(chips, "icon"),
                 (QStringList{"star", "bookmark", "calendar", "download", "settings"}));
        // The order here has to agree with quickActionIndex: home index 6 gives chip 3, which is
        // the downloads entry of this list.
        QCOMPARE(sections(chips),
                 (QList<int>{int(AppSection::favorites), int(AppSection::watchLater),
                             int(AppSection::epg), int(AppSection::downloads),
                             int(AppSection::settings)}));
    }

    // The row's own index is the home index less the three tiles; nothing outside 3..7.
    void quickActionIndex_data()
    {
        QTest::addColumn<int>("homeIndex");
        QTest::addColumn<int>("chip");
        // -1 has two meanings in this table: as a home index it is menu mode, as a result it means
        // that no chip is focused.
        QTest::newRow("menu mode") << -1 << -1;
        QTest::newRow("Live TV") << 0 << -1;
        QTest::newRow("Serie") << 2 << -1;
        QTest::newRow("Preferiti") << 3 << 0;
        QTest::newRow("Download") << 6 << 3;
        QTest::newRow("Impostazioni") << 7 << 4;
        // 8 less the three tiles would be 5, one past the last chip, so the upper end needs its
        // own check.
        QTest::newRow("past the end") << 8 << -1;
    }
    void quickActionIndex()
    {
        QFETCH(int, homeIndex);
        QFETCH(int, chip);
        QCOMPARE(HomeRules::quickActionIndex(homeIndex), chip);
    }

    void hubTileMetrics_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("primary");
        QTest::addColumn<QList<int>>("metrics"); // minHeight, iconSize, titleSize, subtitleLines
        // 519.5 here and 520.0 below enclose the limit: a tile counts as narrow below 520, and 520
        // itself is already wide.
        QTest::newRow("narrow primary") << 519.5 << true << QList<int>{180, 54, 42, 3};
        QTest::newRow("narrow other") << 302.0 << false << QList<int>{128, 34, 24, 2};
        QTest::newRow("wide primary") << 520.0 << true << QList<int>{220, 74, 72, 2};
        QTest::newRow("wide other") << 968.0 << false << QList<int>{150, 42, 30, 2};
    }
    void hubTileMetrics()
    {
        QFETCH(double, width);
        QFETCH(bool, primary);
        QFETCH(QList<int>, metrics);
        // The width reaches the metrics only through isNarrowHubTile, so one row tests both the
        // limit and the numbers chosen for that form.
        const QVariantMap m = HomeRules::hubTileMetrics(HomeRules::isNarrowHubTile(width), primary);
        // A key missing from the map would read as 0. No expected number is 0, so a renamed key
        // fails the comparison.
        QCOMPARE((QList<int>{m.value("minHeight").toInt(), m.value("iconSize").toInt(),
                             m.value("titleSize").toInt(), m.value("subtitleLines").toInt()}),
                 metrics);
    }

    // The layout follows the window's compact rule (shorter side under 700).
    void layout_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QList<int>>("metrics"); // margin, heroGap, quick row, strip title,
                                                 // strip height
        const QList<int> wide{28, 16, 82, 22, 290};
        const QList<int> compact{16, 14, 72, 18, 240};
        // A window without bounds has no side under 700 and must get the wide layout.
        const double unbounded = std::numeric_limits<double>::infinity();
        QTest::newRow("1280x800") << 1280.0 << 800.0 << false << wide;
        QTest::newRow("1000x650") << 1000.0 << 650.0 << true << compact;
        // The shorter side is exactly 700 here, which is still wide. The next row has 699 as its
        // shorter side and is compact, although its height is 1000.
        QTest::newRow("1000x700") << 1000.0 << 700.0 << false << wide;
        QTest::newRow("tall and narrow") << 699.0 << 1000.0 << true << compact;
        QTest::newRow("unbounded") << unbounded << unbounded << false << wide;
    }
    void layout()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, compact);
        QFETCH(QList<int>, metrics);
        // A failed QCOMPARE leaves the test function, so the metrics below are read only when the
        // computed form equals the expected one.
        QCOMPARE(HomeRules::isCompactLayout(width, height), compact);
        const QVariantMap m = HomeRules::metrics(compact);
        QCOMPARE((QList<int>{m.value("sideMargin").toInt(), m.value("heroGap").toInt(),
                             m.value("quickRowHeight").toInt(), m.value("stripTitleSize").toInt(),
                             m.value("stripHeight").toInt()}),
                 metrics);
        // These four values are the same in both forms, so they are checked on every row and have
        // no column in the table.
        QCOMPARE(m.value("heroHeight").toInt(), 360);
        QCOMPARE(m.value("quickChipWidth").toInt(), 240);
        QCOMPARE(m.value("quickChipGap").toInt(), 12);
        QCOMPARE(m.value("stripGap").toInt(), 14);
    }

    void strips()
    {
        const QVariantList strips = HomeRules::movieStrips();
        QCOMPARE(field(strips, "title"),
                 (QStringList{"Preferiti", "Da vedere", "Aggiunti di recente"}));
        // Each text belongs to the strip at the same position in the title list above, so
        // reordering the strips means changing both lists.
        QCOMPARE(field(strips, "emptyText"),
                 (QStringList{"Nessun preferito salvato.", "Nessun titolo in Da vedere.",
                              "Carica una playlist in Impostazioni."}));
        QCOMPARE(HomeRules::stripLength(), 6);
    }

    // The query shows as typed, blanks and case kept, in straight quotes.
    void searchCaption_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("caption");
        QTest::newRow("plain") << 23 << "tele"
                               << "23 risultati per \"tele\"";
        QTest::newRow("blanks kept") << 5 << "  Tele "
                                     << "5 risultati per \"  Tele \"";
        QTest::newRow("no match") << 0 << "zzz"
                                  << "0 risultati per \"zzz\"";
        // A quote inside the query is neither escaped nor replaced, so the caption holds three
        // quotes.
        QTest::newRow("quote inside") << 1 << "a\"b"
                                      << "1 risultati per \"a\"b\"";
    }
    void searchCaption()
    {
        QFETCH(int, total);
        QFETCH(QString, query);
        QFETCH(QString, caption);
        QCOMPARE(SearchRules::caption(total, query), caption);
    }

    void searchSections()
    {
        const QVariantList sections = SearchRules::sections();
        QCOMPARE(field(sections, "title"), (QStringList{"Live TV", "Film", "Serie"}));
        QCOMPARE(field(sections, "emptyText"),
                 (QStringList{"Nessun canale trovato.", "Nessun film trovato.",
                              "Nessuna serie trovata."}));
        // This is the number of rows that a search section shows at most; firstRows below uses 9
        // as a limit too.
        QCOMPARE(SearchRules::rowLimit(), 9);
        QCOMPARE(SearchRules::movieSubtitle(QStringLiteral("mkv")), QStringLiteral("MKV"));
        // A movie without a container extension gets an empty subtitle.
        QCOMPARE(SearchRules::movieSubtitle(QString()), QString());
    }

    // The head follows every kind of change of its source, and only the rows it shows.
    void firstRows()
    {
        // Owns both source models. It is declared before `head`, so it is destroyed after it, and
        // a source still attached at the end outlives the head.
        QObject owner;
        QStandardItemModel *source = names(5, &owner);
        FirstRowsModel head;
        // Attached while the head is still empty, the tester checks every later signal against the
        // model's actual rows and reports a mismatch as a test failure.
        QAbstractItemModelTester tester(&head,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy counts(&head, &FirstRowsModel::countChanged);
        head.setLimit(3);
        head.setSource(source);
        QCOMPARE(shown(head), (QStringList{"Film 1", "Film 2", "Film 3"}));
        QCOMPARE(head.roleNames(), source->roleNames());

        // A changed source changes the rows in place: views keep their rows' delegates.
        QSignalSpy resets(&head, &QAbstractItemModel::modelReset);
        QSignalSpy rowChanges(&head, &QAbstractItemModel::dataChanged);
        // The source drops from five rows to four, but the head still shows three. It therefore
        // reports new contents for rows 0 to 2 and no removal; the two arguments read below are
        // the first and last changed index.
        source->removeRow(0);
        QCOMPARE(shown(head), (QStringList{"Film 2", "Film 3", "Film 4"}));
        QCOMPARE(rowChanges.count(), 1);
        QCOMPARE(rowChanges.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(rowChanges.first().at(1).toModelIndex().row(), 2);
        // The source now holds Film 2, Nuovo, Film 3, Film 4 and Film 5, so the new row pushes
        // Film 4 out of the head.
        source->insertRow(1, new QStandardItem(QStringLiteral("Nuovo")));
        QCOMPARE(shown(head), (QStringList{"Film 2", "Nuovo", "Film 3"}));

        // A new spy starts from zero, while `rowChanges` already holds the signals of the removal
        // and the insertion.
        QSignalSpy changed(&head, &QAbstractItemModel::dataChanged);
        // Row 4 lies beyond the limit of 3, so its change must not reach the views. Row 1, changed
        // next, is shown and must be reported once.
        source->item(4)->setText(QStringLiteral("fuori vista"));
        QCOMPARE(changed.count(), 0);
        source->item(1)->setText(QStringLiteral("Cambiato"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(shown(head), (QStringList{"Film 2", "Cambiato", "Film 3"}));

        QSignalSpy removed(&head, &QAbstractItemModel::rowsRemoved);
        // Only the last source row is left, the one renamed out of view before. The head shrinks
        // from three rows to one and reports rows 1 and 2 as removed, with row 0 taking the new
        // text.
        source->removeRows(0, 4);
        QCOMPARE(shown(head), (QStringList{"fuori vista"}));
        QCOMPARE(head.rowCount(), 1);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.first().at(1).toInt(), 1);
        QCOMPARE(removed.first().at(2).toInt(), 2);
        // This check has to come before the clear below, because QStandardItemModel::clear resets
        // the source itself.
        QCOMPARE(resets.count(), 0);
        head.setLimit(0);
        QCOMPARE(head.rowCount(), 0);
        // Raising the limit again lets the one remaining row back in, so the clear has something
        // to take away.
        head.setLimit(9);
        source->clear();
        QCOMPARE(head.rowCount(), 0);
        // The size has gone from 0 to 3, to 1, to 0, back to 1 and to 0 by now; the test asks for
        // at least four notifications.
        QVERIFY(counts.count() >= 4);

        // Twelve rows are more than the limit of 9, which is still in force from above, so the new
        // source is cut to nine.
        QStandardItemModel *other = names(12, &owner);
        head.setSource(other);
        QCOMPARE(head.rowCount(), 9);
        // Deleting a child takes it off its parent's list, so `owner` does not delete it again.
        // The head must notice the loss by itself: it drops its rows and its source pointer.
        delete other;
        QCOMPARE(head.rowCount(), 0);
        QCOMPARE(head.source(), nullptr);
    }
};

QTEST_MAIN(TestHomeRules)
#include "tst_home_rules.moc"
