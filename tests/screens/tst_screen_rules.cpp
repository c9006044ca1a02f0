/*
 * Checks the rule functions behind the screens as plain calls, with no window: sizes, flags, ids
 * and texts go in, and numbers, labels or maps of look values come out. Many slots read their
 * cases from a _data partner and compare each result with a named column through QTEST. The
 * background test goes further and rebuilds the drawn picture from the triangles to compare it
 * with the ideal gradient. The tests share no state, so they can run alone or in any order.
 */
#include <QStandardItemModel>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "catalog_toolbar_rules.h"
#include "radial_backdrop.h"
#include "screen_rules.h"
#include "settings_rules.h"

namespace {

// Ids go up in tens and names in letters, so the third entry is "30", "Categoria C". An id
// therefore cannot be mistaken for a position. Keep count at 26 or less to stay within the
// letters.
QVariantList categoryList(int count)
{
    QVariantList list;
    for (int i = 1; i <= count; ++i)
        list.append(QVariantMap{{"id", QString::number(i * 10)},
                                {"name", QStringLiteral("Categoria %1").arg(QChar(u'A' + i - 1))}});
    return list;
}

// A chip without a "label" key gives an empty text, so a renamed key shows up as a mismatch.
QStringList chipLabels(const QVariantList &chips)
{
    QStringList labels;
    for (const QVariant &chip : chips)
        labels << chip.toMap().value("label").toString();
    return labels;
}

// Gives one flag per chip in chip order, so a test sees both which chip is selected and that no
// other one is.
QList<bool> chipSelection(const QVariantList &chips)
{
    QList<bool> selected;
    for (const QVariant &chip : chips)
        selected << chip.toMap().value("selected").toBool();
    return selected;
}

// The page background's colour at `point`: the gradient's, from the top left corner.
QColor backdropColor(QPointF point, qreal radius, const QColor &inner, const QColor &outer)
{
    // t is the share of the way from inner to outer: 0 in the corner, 0.5 at half the radius, and
    // held at 1 beyond the circle, where the outer colour is flat.
    const qreal t = std::min<qreal>(1, std::hypot(point.x(), point.y()) / radius);
    return QColor::fromRgbF(float(inner.redF() + (outer.redF() - inner.redF()) * t),
                            float(inner.greenF() + (outer.greenF() - inner.greenF()) * t),
                            float(inner.blueF() + (outer.blueF() - inner.blueF()) * t));
}

qreal cross(QPointF a, QPointF b, QPointF c)
{
    return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

} // namespace

class TestScreenRules : public QObject {
    Q_OBJECT

private slots:
    void sectionDispatch_data()
    {
        // Section and screen travel as int because the rule takes and returns plain numbers; the
        // rows cast the enum values.
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("movieOpen");
        QTest::addColumn<bool>("seriesOpen");
        QTest::addColumn<int>("screen");
        using S = ScreenRules::Screen;
        QTest::newRow("home") << int(AppSection::home) << "" << false << false << int(S::Home);
        // A query of blanks counts as no search, so Home stays.
        QTest::newRow("home, blank query")
            << int(AppSection::home) << "   " << false << false << int(S::Home);
        QTest::newRow("home, query")
            << int(AppSection::home) << " rai " << false << false << int(S::SearchResults);
        // A query replaces the Home screen with the results, but Live and Settings keep theirs, as
        // this row and the settings row show.
        QTest::newRow("live keeps its screen while searching")
            << int(AppSection::live) << "rai" << false << false << int(S::Live);
        // The open series is set on purpose: each section looks at its own flag alone, so Movies
        // ignores it. The series row does the same with an open movie.
        QTest::newRow("movies") << int(AppSection::movies) << "" << false << true << int(S::Movies);
        QTest::newRow("movie open")
            << int(AppSection::movies) << "" << true << false << int(S::MovieDetail);
        QTest::newRow("series") << int(AppSection::series) << "" << true << false << int(S::Series);
        QTest::newRow("series open")
            << int(AppSection::series) << "" << false << true << int(S::SeriesDetail);
        // Both flags are set and neither matters, since no detail screen opens from this section.
        QTest::newRow("favourites")
            << int(AppSection::favorites) << "" << true << true << int(S::Favorites);
        QTest::newRow("watch later")
            << int(AppSection::watchLater) << "" << false << false << int(S::WatchLater);
        QTest::newRow("recent") << int(AppSection::recentlyAdded) << "" << false << false
                                << int(S::RecentlyAdded);
        QTest::newRow("guide") << int(AppSection::epg) << "" << false << false << int(S::Epg);
        QTest::newRow("downloads")
            << int(AppSection::downloads) << "" << false << false << int(S::Downloads);
        QTest::newRow("settings") << int(AppSection::settings) << "x" << false << false
                                  << int(S::Settings);
        // A number that belongs to no section falls back to Home instead of giving an invalid
        // screen.
        QTest::newRow("out of range is home") << 12 << "" << false << false << int(S::Home);
    }
    void sectionDispatch()
    {
        QFETCH(int, section);
        QFETCH(QString, query);
        QFETCH(bool, movieOpen);
        QFETCH(bool, seriesOpen);
        QFETCH(int, screen);
        QCOMPARE(ScreenRules::sectionScreen(section, query, movieOpen, seriesOpen), screen);
    }

    void pageFramesOfScreensBuiltLater()
    {
        using S = ScreenRules::Screen;
        // The tuples hold screen, title and caption. The two detail screens are not in this table,
        // and an empty caption is an expected result, not a gap.
        const QList<std::tuple<S, QString, QString>> expected{
            {S::Home, "Dezav EZIV", "In evidenza"},
            {S::SearchResults, "Cerca", ""},
            {S::Live, "Live TV", ""},
            {S::Movies, "Film", ""},
            {S::Series, "Serie", ""},
            {S::Favorites, "Preferiti", ""},
            {S::WatchLater, "Da vedere", ""},
            {S::RecentlyAdded, "Aggiunti di recente", ""},
            {S::Epg, "Guida TV", ""},
            {S::Downloads, "Download", "Offline"},
            {S::Settings, "Impostazioni", "Provider"}};
        for (const auto &[screen, title, caption] : expected) {
            QCOMPARE(ScreenRules::screenTitle(int(screen)), title);
            QCOMPARE(ScreenRules::screenCaption(int(screen)), caption);
        }
    }

    void narrowRuleAndPageHeader_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<int>("titleSize");
        QTest::addColumn<QList<int>>("margins");
        // 759 and 760 lie on either side of the break: 759 is the last narrow width and 760 the
        // first wide one. The toolbar has the same break, so the two should move together.
        QTest::newRow("759") << 759.0 << true << 38 << QList<int>{16, 14, 16, 8};
        QTest::newRow("760") << 760.0 << false << 54 << QList<int>{28, 24, 28, 10};
        QTest::newRow("400") << 400.0 << true << 38 << QList<int>{16, 14, 16, 8};
    }
    void narrowRuleAndPageHeader()
    {
        QFETCH(double, width);
        QFETCH(bool, narrow);
        QFETCH(int, titleSize);
        QFETCH(QList<int>, margins);
        QCOMPARE(ScreenRules::isNarrowWindow(width), narrow);
        QCOMPARE(ScreenRules::pageTitleSize(width), titleSize);
        // The margins come as a map with a key per side. A misspelt key would read as 0, which
        // differs from every expected margin.
        const QVariantMap m = ScreenRules::pageHeaderMargins(width);
        // The extra brackets are needed because the macro would otherwise split the braced list at
        // its commas.
        QCOMPARE((QList<int>{m["left"].toInt(), m["top"].toInt(), m["right"].toInt(),
                             m["bottom"].toInt()}),
                 margins);
    }

    void captionInCapitals()
    {
        // Digits and blanks pass through; just the letters change.
        QCOMPARE(ScreenRules::pageCaptionText("123 di 4567 nel catalogo"),
                 QStringLiteral("123 DI 4567 NEL CATALOGO"));
    }

    void compactWindow()
    {
        QVERIFY(ScreenRules::isCompactWindow(1000, 650));
        // At a width of 1000, a height of 699 is compact and 700 is not, so the height sets the
        // limit here.
        QVERIFY(ScreenRules::isCompactWindow(1000, 699));
        QVERIFY(!ScreenRules::isCompactWindow(1000, 700));
        QVERIFY(!ScreenRules::isCompactWindow(1280, 800));
    }

    void sidebarMetrics()
    {
        // The argument is the compact flag, so false gives the larger set of sizes.
        const QVariantMap wide = ScreenRules::sidebarMetrics(false);
        const QVariantMap compact = ScreenRules::sidebarMetrics(true);
        QCOMPARE(wide["brandMarkSize"].toInt(), 42);
        QCOMPARE(compact["brandMarkSize"].toInt(), 34);
        QCOMPARE(wide["topMargin"].toInt(), 22);
        QCOMPARE(compact["topMargin"].toInt(), 12);
        QCOMPARE(wide["gapAfterBrand"].toInt(), 28);
        QCOMPARE(compact["gapAfterBrand"].toInt(), 18);
        QCOMPARE(wide["brandTextSize"].toInt(), 18);
        QCOMPARE(compact["brandTextSize"].toInt(), 16);
        QCOMPARE(wide["brandGap"].toInt(), 12);
        QCOMPARE(compact["brandGap"].toInt(), 10);
    }

    void navigationItemsInOrder()
    {
        // Labels and section numbers are gathered in step, so entry n of one list belongs to entry
        // n of the other. Comparing whole lists checks order and count too.
        QStringList labels;
        QList<int> sections;
        for (const QVariant &entry : ScreenRules::navigationItems()) {
            labels << entry.toMap()["label"].toString();
            sections << entry.toMap()["section"].toInt();
        }
        QCOMPARE(labels, (QStringList{"Home", "Live TV", "Film", "Serie", "Preferiti", "Da vedere",
                                      "Aggiunti di recente", "Guida TV", "Download"}));
        QCOMPARE(sections, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})); // settings has no entry
    }

    void navItemLook_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("highlighted");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<double>("borderOpacity");
        QTest::addColumn<bool>("accentIcon");
        QTest::addColumn<bool>("lightLabel");
        QTest::addColumn<bool>("bold");
        // The four rows are the full truth table. Fill, accent icon and bold need either flag,
        // while the light label follows "selected" alone.
        QTest::newRow("neither") << false << false << false << 0.0 << false << false << false;
        QTest::newRow("selected") << true << false << true << 0.45 << true << true << true;
        // The highlight outranks the selection at the border: 1.0 as soon as it is set, 0.45 for a
        // selection without it.
        QTest::newRow("highlighted") << false << true << true << 1.0 << true << false << true;
        QTest::newRow("both") << true << true << true << 1.0 << true << true << true;
    }
    void navItemLook()
    {
        QFETCH(bool, selected);
        QFETCH(bool, highlighted);
        const QVariantMap look = ScreenRules::navItemLook(selected, highlighted);
        QTEST(look["filled"].toBool(), "filled");
        QTEST(look["borderOpacity"].toDouble(), "borderOpacity");
        QTEST(look["accentIcon"].toBool(), "accentIcon");
        QTEST(look["lightLabel"].toBool(), "lightLabel");
        QTEST(look["bold"].toBool(), "bold");
    }

    void settingsButtonLabel_data()
    {
        QTest::addColumn<QVariant>("title");
        QTest::addColumn<QString>("label");
        // An invalid variant means that there is no active list, which is not the same as a list
        // whose title is empty or blank; those get a stand-by label in the next two rows.
        QTest::newRow("no active list") << QVariant() << "Impostazioni";
        QTest::newRow("blank title") << QVariant(QStringLiteral("   ")) << "Lista attiva";
        QTest::newRow("empty title") << QVariant(QString()) << "Lista attiva";
        QTest::newRow("title trimmed") << QVariant(QStringLiteral("  Casa ")) << "Casa";
    }
    void settingsButtonLabel()
    {
        QFETCH(QVariant, title);
        QTEST(ScreenRules::settingsButtonLabel(title), "label");
    }

    void accountExpiryLine_data()
    {
        QTest::addColumn<QVariant>("expiresAt");
        QTest::addColumn<QString>("line");
        QTest::newRow("no expiry") << QVariant() << "";
        // Day and month are written without padding, so 5 March gives 5/3 and not 05/03.
        QTest::newRow("no leading zeros")
            << QVariant(QDateTime(QDate(2027, 3, 5), QTime(12, 0))) << "Account scade il 5/3/2027";
        QTest::newRow("two-digit day and month")
            << QVariant(QDateTime(QDate(2026, 12, 31), QTime(8, 0)))
            << "Account scade il 31/12/2026";
        // 23:30 UTC on 31 December is already 1 January in Rome (the tests run there).
        QTest::newRow("local date of a UTC time")
            << QVariant(QDateTime(QDate(2026, 12, 31), QTime(23, 30), Qt::UTC))
            << "Account scade il 1/1/2027";
    }
    void accountExpiryLine()
    {
        QFETCH(QVariant, expiresAt);
        QTEST(ScreenRules::accountExpiryLine(expiresAt), "line");
    }

    void searchText()
    {
        QVERIFY(!ScreenRules::hasSearchText(""));
        // A tab counts as blank, just like a space.
        QVERIFY(!ScreenRules::hasSearchText("   \t"));
        QVERIFY(ScreenRules::hasSearchText(" a "));
    }

    // The catalogue toolbar.
    void categoryValuesAndLabels()
    {
        const QVariantList categories = categoryList(2);
        // An empty value leads the list and stands for "all categories".
        QCOMPARE(CatalogToolbarRules::categoryValues(categories), (QStringList{"", "10", "20"}));
        // Even with no categories the list holds that one value, so a selector always has
        // something to show.
        QCOMPARE(CatalogToolbarRules::categoryValues(QVariantList{}), QStringList{""});
        QCOMPARE(CatalogToolbarRules::currentCategoryValue(categories, "20"), QStringLiteral("20"));
        // An id that is not in the list falls back to the empty value, that is, to all categories.
        QCOMPARE(CatalogToolbarRules::currentCategoryValue(categories, "99"), QString());
        QCOMPARE(CatalogToolbarRules::categoryLabel(categories, ""),
                 QStringLiteral("Tutte le categorie"));
        QCOMPARE(CatalogToolbarRules::categoryLabel(categories, "10"),
                 QStringLiteral("Categoria A"));
        // The label behaves differently from the value: an unknown id is shown as "Categoria" plus
        // the id, not replaced by the text for all.
        QCOMPARE(CatalogToolbarRules::categoryLabel(categories, "99"),
                 QStringLiteral("Categoria 99"));
    }

    void categoriesFromAListModel()
    {
        QStandardItemModel model;
        // The rules must find the fields by role name, since these role numbers are chosen freely
        // by the test.
        model.setItemRoleNames({{Qt::UserRole + 1, "id"}, {Qt::UserRole + 2, "name"}});
        for (const auto &[id, name] : {std::pair{"7", "Sport"}, std::pair{"8", "News"}}) {
            // appendRow() hands the item over to the model, which deletes it, so there is no
            // delete here.
            auto *item = new QStandardItem;
            item->setData(QString::fromLatin1(id), Qt::UserRole + 1);
            item->setData(QString::fromLatin1(name), Qt::UserRole + 2);
            model.appendRow(item);
        }
        // The cast makes the variant hold a QObject pointer rather than the model's own class, so
        // the rule has to find out for itself that the object is a model. The variant does not own
        // it; the model on the stack outlives both calls.
        const QVariant asVariant = QVariant::fromValue(static_cast<QObject *>(&model));
        QCOMPARE(CatalogToolbarRules::categoryValues(asVariant), (QStringList{"", "7", "8"}));
        QCOMPARE(CatalogToolbarRules::categoryLabel(asVariant, "8"), QStringLiteral("News"));
    }

    void sortModes()
    {
        QCOMPARE(CatalogToolbarRules::sortModes(), (QStringList{"default", "az"}));
        QCOMPARE(CatalogToolbarRules::sortLabel("default"), QStringLiteral("Recenti"));
        QCOMPARE(CatalogToolbarRules::sortLabel("az"), QStringLiteral("A-Z"));
        // An unknown mode gets the label of the default one rather than an empty text.
        QCOMPARE(CatalogToolbarRules::sortLabel("za"), QStringLiteral("Recenti"));
        // The sort selector needs both a value and the flag. The two lines below take away one
        // condition each.
        QVERIFY(CatalogToolbarRules::showsSort(QStringLiteral("az"), true));
        QVERIFY(!CatalogToolbarRules::showsSort(QStringLiteral("az"), false));
        QVERIFY(!CatalogToolbarRules::showsSort(QVariant(), true));
    }

    void toolbarLayout_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<int>("sideMargin");
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("sortWidth");
        // In the column layout the sort width is -1 instead of a real width; the row layout fixes
        // it at 210.
        QTest::newRow("759: column") << 759.0 << true << 16 << 12 << -1;
        QTest::newRow("760: row") << 760.0 << false << 20 << 14 << 210;
    }
    void toolbarLayout()
    {
        QFETCH(double, width);
        const QVariantMap layout = CatalogToolbarRules::toolbarLayout(width);
        QTEST(layout["narrow"].toBool(), "narrow");
        QTEST(layout["sideMargin"].toInt(), "sideMargin");
        QTEST(layout["gap"].toInt(), "gap");
        QTEST(layout["sortWidth"].toInt(), "sortWidth");
        // The margins above and below are the same at both widths, so they are compared here and
        // have no column.
        QCOMPARE(layout["topMargin"].toInt(), 8);
        QCOMPARE(layout["bottomMargin"].toInt(), 18);
    }

    void quickChips_data()
    {
        QTest::addColumn<int>("categories");
        QTest::addColumn<QString>("selectedId");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<bool>>("selected");
        // The leading chip is there without any category, and the empty id selects it.
        QTest::newRow("no categories") << 0 << "" << QStringList{"Tutte"} << QList<bool>{true};
        // Six categories plus the leading chip make seven. The id "30" is the third category, so
        // the flag stands at index 3.
        QTest::newRow("nine categories, the first six shown")
            << 9 << "30" << QStringList{"Tutte",       "Categoria A", "Categoria B", "Categoria C",
                                        "Categoria D", "Categoria E", "Categoria F"}
            << QList<bool>{false, false, false, true, false, false, false};
        // "80" is the eighth category and has no chip. The leading chip must stay unselected as
        // well, because a filter is active.
        QTest::newRow("selection beyond the sixth selects no chip")
            << 9 << "80" << QStringList{"Tutte",       "Categoria A", "Categoria B", "Categoria C",
                                        "Categoria D", "Categoria E", "Categoria F"}
            << QList<bool>(7, false);
    }
    void quickChips()
    {
        QFETCH(int, categories);
        QFETCH(QString, selectedId);
        const QVariantList chips =
            CatalogToolbarRules::quickChips(categoryList(categories), selectedId);
        QTEST(chipLabels(chips), "labels");
        QTEST(chipSelection(chips), "selected");
    }

    // The settings screen.
    void remoteSelectionOrder_data()
    {
        QTest::addColumn<int>("profiles");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("index");
        // The index runs through the saved lists first and then through the form, so it is the
        // number of lists plus the row's place: reload is 0 + 5 here and 3 + 5 = 8 with three
        // lists.
        QTest::newRow("no lists: title field first") << 0 << int(SettingsRules::Row::Title) << 0;
        QTest::newRow("no lists: password") << 0 << int(SettingsRules::Row::Password) << 3;
        QTest::newRow("no lists: save") << 0 << int(SettingsRules::Row::SaveAndLoad) << 4;
        QTest::newRow("no lists: reload") << 0 << int(SettingsRules::Row::Reload) << 5;
        QTest::newRow("three lists: title after them") << 3 << int(SettingsRules::Row::Title) << 3;
        QTest::newRow("three lists: reload") << 3 << int(SettingsRules::Row::Reload) << 8;
    }
    void remoteSelectionOrder()
    {
        QFETCH(int, profiles);
        QFETCH(int, row);
        QFETCH(int, index);
        QCOMPARE(SettingsRules::rowIndex(profiles, row), index);
        QVERIFY(SettingsRules::rowSelected(index, profiles, row));
        // The next index must not select the same row, or two rows would light up at once.
        QVERIFY(!SettingsRules::rowSelected(index + 1, profiles, row));
        QVERIFY(!SettingsRules::rowSelected(QVariant(), profiles, row)); // menu mode: none
        QVERIFY(!SettingsRules::rowSelected(-1, profiles, row));
    }

    void tileSelection()
    {
        QVERIFY(SettingsRules::tileSelected(1, 1));
        QVERIFY(!SettingsRules::tileSelected(2, 1));
        // A null variant converts to 0, so a plain comparison of numbers would select tile 0 when
        // nothing is selected. This line demands a check for null first.
        QVERIFY(!SettingsRules::tileSelected(QVariant(), 0));
        QVERIFY(!SettingsRules::tileSelected(-1, 0));
    }

    void outlines()
    {
        // The key is a parameter because the outlines name their colour flag differently: "accent"
        // for the fields and the reload button, "light" for the save button.
        auto check = [](const QVariantMap &outline, int width, const char *key, bool on) {
            return outline["width"].toInt() == width && outline[key].toBool() == on;
        };
        // Either of the two flags is enough for the strong outline of a field; the third line has
        // neither.
        QVERIFY(check(SettingsRules::fieldOutline(true, false), 2, "accent", true));
        QVERIFY(check(SettingsRules::fieldOutline(false, true), 2, "accent", true));
        QVERIFY(check(SettingsRules::fieldOutline(false, false), 1, "accent", false));
        QVERIFY(check(SettingsRules::saveButtonOutline(true), 2, "light", true));
        // Unselected, the save button has no outline at all, whereas the reload button and the
        // fields keep a thin one.
        QVERIFY(check(SettingsRules::saveButtonOutline(false), 0, "light", false));
        QVERIFY(check(SettingsRules::reloadButtonOutline(true), 2, "accent", true));
        QVERIFY(check(SettingsRules::reloadButtonOutline(false), 1, "accent", false));
        QCOMPARE(SettingsRules::contentMargin(true), 16);
        QCOMPARE(SettingsRules::contentMargin(false), 28);
    }

    void profileTileLook_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("raised");
        QTest::addColumn<int>("borderWidth");
        QTest::addColumn<QString>("borderColor");
        QTest::addColumn<double>("borderOpacity");
        QTest::addColumn<QString>("buttonLabel");
        QTest::addColumn<bool>("buttonEnabled");
        // The four rows cover both flags fully. The button depends on "active" alone: a list
        // already in use has it switched off.
        QTest::newRow("other list")
            << false << false << false << 1 << "line" << 1.0 << "Usa" << true;
        QTest::newRow("active") << true << false << true << 1 << "accent" << 0.55 << "Attiva"
                                << false;
        QTest::newRow("selected") << false << true << true << 2 << "accent" << 1.0 << "Usa" << true;
        // The selection wins over the active state: width 2 and full opacity, not the 1 and 0.55
        // of an active tile.
        QTest::newRow("active and selected")
            << true << true << true << 2 << "accent" << 1.0 << "Attiva" << false;
    }
    void profileTileLook()
    {
        QFETCH(bool, active);
        QFETCH(bool, selected);
        const QVariantMap look = SettingsRules::profileTileLook(active, selected);
        QTEST(look["raised"].toBool(), "raised");
        QTEST(look["borderWidth"].toInt(), "borderWidth");
        QTEST(look["borderColor"].toString(), "borderColor");
        QTEST(look["borderOpacity"].toDouble(), "borderOpacity");
        QTEST(look["buttonLabel"].toString(), "buttonLabel");
        QTEST(look["buttonEnabled"].toBool(), "buttonEnabled");
        // These two follow directly from the inputs, so they are worked out here and not listed in
        // the rows.
        QCOMPARE(look["activeIcon"].toBool(), active);
        QCOMPARE(look["accentIcon"].toBool(), active || selected);
    }

    void profileSubtitle_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("subtitle");
        // Both final slashes go and the port stays, since two lists may differ in nothing else.
        QTest::newRow("scheme and slashes dropped") << "http://tv.example.org:8080//"
                                                    << "tv.example.org:8080 · mario";
        // The scheme is recognised whatever its case.
        QTest::newRow("https") << "HTTPS://secure.example.org"
                               << "secure.example.org · mario";
        QTest::newRow("no scheme") << " host.example.org/ "
                                   << "host.example.org · mario";
    }
    void profileSubtitle()
    {
        QFETCH(QString, server);
        QTEST(SettingsRules::profileSubtitle(server, "mario"), "subtitle");
    }

    void connectionsText_data()
    {
        QTest::addColumn<QVariant>("active");
        QTest::addColumn<QVariant>("max");
        QTest::addColumn<QString>("text");
        QTest::newRow("one of two")
            << QVariant(qint64(1)) << QVariant(qint64(2)) << "Connessioni: 1 di 2";
        QTest::newRow("none open of one")
            << QVariant(qint64(0)) << QVariant(qint64(1)) << "Connessioni: 0 di 1";
        // A maximum of 0 means no limit, so "di 0" is left out. An absent maximum is another
        // matter and leaves the whole line empty two rows below.
        QTest::newRow("no limit") << QVariant(qint64(3)) << QVariant(qint64(0)) << "Connessioni: 3";
        // Both numbers must be known; with one of them absent the text is empty rather than half a
        // sentence.
        QTest::newRow("no count") << QVariant() << QVariant(qint64(2)) << "";
        QTest::newRow("no limit given") << QVariant(qint64(1)) << QVariant() << "";
        QTest::newRow("nothing") << QVariant() << QVariant() << "";
    }
    void connectionsText()
    {
        QFETCH(QVariant, active);
        QFETCH(QVariant, max);
        QTEST(SettingsRules::connectionsText(active, max), "text");
    }

    void libraryPills()
    {
        QStringList shown;
        // The five counts are all different, so two arguments in the wrong order would show. The
        // last two pills have no matching argument.
        for (const QVariant &pill : SettingsRules::libraryPills(340, 1200, 85, 14, 3))
            shown << pill.toMap()["label"].toString() + "=" + pill.toMap()["value"].toString();
        QCOMPARE(shown, (QStringList{"Live TV=340", "Film=1200", "Serie=85", "Preferiti=14",
                                     "Da vedere=3", "Cache=24h", "Player=mpv"}));
    }

    void liveCaption_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("caption");
        QTest::newRow("filtered") << 12 << 340 << "12 di 340 canali";
        // Zero counts are written out, not hidden.
        QTest::newRow("nothing loaded") << 0 << 0 << "0 di 0 canali";
    }
    void liveCaption()
    {
        QFETCH(int, shown);
        QFETCH(int, total);
        QTEST(ScreenRules::liveScreenCaption(shown, total), "caption");
    }

    // The search results give no label; a channel without a category gets none either.
    void channelTileSubtitle_data()
    {
        QTest::addColumn<QVariant>("label");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("category") << QVariant("Sport") << QString::fromUtf8("Sport · #42");
        QTest::newRow("unknown category named by its id")
            << QVariant("Categoria 99") << QString::fromUtf8("Categoria 99 · #42");
        // Three ways of having no label: an empty text, an invalid variant, and a variant that
        // holds a null pointer, which is how a null from QML arrives. None may leave a separator
        // before the number.
        QTest::newRow("empty label") << QVariant("") << "#42";
        QTest::newRow("no label") << QVariant() << "#42";
        QTest::newRow("null label") << QVariant::fromValue(nullptr) << "#42";
    }
    void channelTileSubtitle()
    {
        QFETCH(QVariant, label);
        QTEST(ScreenRules::channelTileSubtitle(label, 42), "subtitle");
    }

    // The grid's width is the content area less its two margins: 980 - 2 * 28 in a wide
    // 1280-wide window.
    // The page background's triangles cover the page once, and their colours, blended across
    // each triangle as drawn, give the gradient within a step of 8-bit colour.
    void backdropTriangles_data()
    {
        QTest::addColumn<QSizeF>("size");
        // Reach is the circle's radius as a multiple of the page's shorter side.
        QTest::addColumn<qreal>("reach");
        // The radius is 1.1 * 800 = 880: more than the height of 800 but less than the width of
        // 980, so the circle leaves the page at the bottom edge alone.
        QTest::newRow("wide page, circle past the bottom") << QSizeF(980, 800) << 1.1;
        QTest::newRow("tall page, circle past the right") << QSizeF(400, 900) << 1.1;
        // A radius of 550 passes both sides of 500, yet the far corner, about 707 away, is still
        // outside the circle.
        QTest::newRow("square, past both") << QSizeF(500, 500) << 1.1;
        QTest::newRow("narrow band") << QSizeF(2000, 120) << 1.1;
        // A radius of 500 against a far corner about 361 away: the whole page lies inside the
        // circle and no flat outer part is left.
        QTest::newRow("circle beyond the far corner") << QSizeF(300, 200) << 2.5;
        // A radius of 200 on a page of 600 by 400, so the circle ends before it reaches the right
        // or the bottom edge.
        QTest::newRow("circle inside the page") << QSizeF(600, 400) << 0.5;
        QTest::newRow("one pixel") << QSizeF(1, 1) << 1.1;
    }
    void backdropTriangles()
    {
        QFETCH(QSizeF, size);
        QFETCH(qreal, reach);
        const QColor inner("#0D2A34");
        const QColor outer("#081016");
        // This has to be the same radius that the triangles are built with, including the floor of
        // 1 for the shorter side; otherwise the expected colours drift from the drawn ones.
        const qreal radius = reach * std::max<qreal>(1, std::min(size.width(), size.height()));
        const QList<RadialBackdrop::Corner> corners =
            RadialBackdrop::triangles(size, reach, inner, outer);
        QVERIFY(!corners.isEmpty());
        // Every three corners form one triangle on their own, with no shared or indexed corners.
        QCOMPARE(corners.size() % 3, 0);

        qreal area = 0;
        for (qsizetype i = 0; i < corners.size(); i += 3) {
            const qreal twice = cross(corners[i].point, corners[i + 1].point, corners[i + 2].point);
            // All triangles must turn the same way, or a negative area could cancel an overlap in
            // the sum. The small tolerance lets in triangles that rounding has made flat.
            QVERIFY2(twice >= -1e-6, "triangles wound both ways overlap");
            area += twice / 2;
        }
        // Corners on the page edge may miss it by a rounding error, hence the slightly widened
        // page.
        for (const RadialBackdrop::Corner &corner : corners)
            QVERIFY(QRectF(QPointF(0, 0), size)
                        .adjusted(-1e-6, -1e-6, 1e-6, 1e-6)
                        .contains(corner.point));
        // The tolerance grows with the page: for 980 by 800 it is 0.784 square pixels of 784000.
        // The right sum with no corner outside still leaves room for an overlap that hides a gap,
        // so the samples below look for gaps.
        QVERIFY2(
            qAbs(area - size.width() * size.height()) < 1e-6 * size.width() * size.height(),
            qPrintable(
                QStringLiteral("covered %1 of %2").arg(area).arg(size.width() * size.height())));

        const int samples = 41;
        for (int row = 0; row < samples; ++row) {
            for (int column = 0; column < samples; ++column) {
                // The added half puts each sample in the middle of its cell, away from the page
                // edges, and makes column 20 of 41 the exact centre.
                const QPointF p(size.width() * (column + 0.5) / samples,
                                size.height() * (row + 0.5) / samples);
                bool found = false;
                for (qsizetype i = 0; i < corners.size() && !found; i += 3) {
                    const QPointF a = corners[i].point, b = corners[i + 1].point,
                                  c = corners[i + 2].point;
                    const qreal whole = cross(a, b, c);
                    // A flat triangle covers nothing, and its area is the divisor below.
                    if (whole <= 1e-9)
                        continue;
                    // Each weight is the area opposite a corner divided by the whole: 1 at that
                    // corner, 0 on the far side, and the three add up to 1. A negative weight
                    // means that the point lies outside.
                    const qreal wa = cross(p, b, c) / whole;
                    const qreal wb = cross(a, p, c) / whole;
                    const qreal wc = cross(a, b, p) / whole;
                    // The tolerance keeps a point on the edge between two triangles from being
                    // refused by both.
                    if (wa < -1e-9 || wb < -1e-9 || wc < -1e-9)
                        continue;
                    // The first triangle that holds the point ends the search through the loop
                    // condition, after its colour has been checked.
                    found = true;
                    // Mixes the corner colours by weight, as a renderer does between vertices. The
                    // channel is passed as a function so that one lambda serves red, green and
                    // blue.
                    auto blend = [&](auto channel) {
                        return wa * channel(corners[i].color) + wb * channel(corners[i + 1].color) +
                               wc * channel(corners[i + 2].color);
                    };
                    const QColor expected = backdropColor(p, radius, inner, outer);
                    const qreal step = 1.0 / 255;
                    QVERIFY2(qAbs(blend([](const QColor &c) { return c.redF(); }) -
                                  expected.redF()) < step &&
                                 qAbs(blend([](const QColor &c) { return c.greenF(); }) -
                                      expected.greenF()) < step &&
                                 qAbs(blend([](const QColor &c) { return c.blueF(); }) -
                                      expected.blueF()) < step,
                             qPrintable(QStringLiteral("at %1,%2").arg(p.x()).arg(p.y())));
                }
                QVERIFY2(found,
                         qPrintable(QStringLiteral("%1,%2 uncovered").arg(p.x()).arg(p.y())));
            }
        }
    }
    void backdropTrianglesForAnEmptyPage()
    {
        // Without width or height there is nothing to cover, so the list is empty, even though the
        // radius has a floor of 1.
        QVERIFY(RadialBackdrop::triangles(QSizeF(0, 600), 1.1, Qt::black, Qt::white).isEmpty());
        QVERIFY(RadialBackdrop::triangles(QSizeF(800, 0), 1.1, Qt::black, Qt::white).isEmpty());
    }

    void catalogGridColumns_data()
    {
        QTest::addColumn<double>("gridWidth");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("columns");
        // The wide rows fit a step of 228 per column, rounded up: 924 / 228 is 4.05 and gives 5.
        // Rounding up keeps the cards at or below their maximum width.
        QTest::newRow("wide 1280: 924") << 924.0 << false << 5;
        QTest::newRow("wide 800: 444") << 444.0 << false << 2;
        QTest::newRow("wide 1024: 668") << 668.0 << false << 3;
        QTest::newRow("wide 1600: 1244") << 1244.0 << false << 6;
        // 912 is 4 * 228 exactly and stays at four; half a pixel more, in the next row, needs a
        // fifth column.
        QTest::newRow("wide, exactly four columns") << 912.0 << false << 4;
        QTest::newRow("wide, just over four") << 912.5 << false << 5;
        QTest::newRow("compact 1000: 968") << 968.0 << true << 6;
        // The compact step is 182, a card of 170 plus a gap of 12: 358 / 182 is 1.97, so two
        // columns.
        QTest::newRow("compact phone 390: 358") << 358.0 << true << 2;
        QTest::newRow("compact, exactly one") << 182.0 << true << 1;
        QTest::newRow("below one card") << 120.0 << false << 1;
        // Before the first layout the width can be 0. At least one column must come out, also for
        // a negative width, so that nothing divides by zero later.
        QTest::newRow("no width yet") << 0.0 << false << 1;
        QTest::newRow("negative") << -50.0 << true << 1;
    }
    void catalogGridColumns()
    {
        QFETCH(double, gridWidth);
        QFETCH(bool, compact);
        QTEST(ScreenRules::catalogGridColumns(gridWidth, compact), "columns");
    }

    void catalogGridMetrics()
    {
        const QVariantMap wide = ScreenRules::catalogGridMetrics(false);
        const QVariantMap compact = ScreenRules::catalogGridMetrics(true);
        QCOMPARE(wide.value("maxCardWidth").toDouble(), 210);
        QCOMPARE(wide.value("movieCardHeight").toDouble(), 332);
        QCOMPARE(wide.value("seriesCardHeight").toDouble(), 320);
        QCOMPARE(wide.value("margin").toDouble(), 28);
        // This width and the column gap of 12 add up to the 182 on which the compact column counts
        // rest, so changing one of them moves those counts too.
        QCOMPARE(compact.value("maxCardWidth").toDouble(), 170);
        QCOMPARE(compact.value("movieCardHeight").toDouble(), 288);
        QCOMPARE(compact.value("seriesCardHeight").toDouble(), 280);
        QCOMPARE(compact.value("rowGap").toDouble(), 14);
        QCOMPARE(compact.value("columnGap").toDouble(), 12);
    }

    void catalogCaption_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("caption");
        QTest::newRow("film") << 175 << 4000 << "175 di 4000 nel catalogo";
        // A total of -1 means that there is none, and the "di" part goes. A total of 0 is a real
        // number and stays in the text, as the next row shows.
        QTest::newRow("marked list, no total") << 3 << -1 << "3 nel catalogo";
        QTest::newRow("empty catalogue") << 0 << 0 << "0 di 0 nel catalogo";
    }
    void catalogCaption()
    {
        QFETCH(int, shown);
        QFETCH(int, total);
        QTEST(ScreenRules::catalogCaption(shown, total), "caption");
    }

    void movieDetailCaption_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("rating");
        QTest::addColumn<QString>("caption");
        // The parts are joined by a dot, the star belongs to the rating, and the extension is
        // passed as "mkv" and shown in capitals.
        QTest::newRow("all three") << "Azione"
                                   << "7.5" << QString::fromUtf8("Azione · ★ 7.5 · MKV");
        QTest::newRow("no rating") << "Azione"
                                   << "" << QString::fromUtf8("Azione · MKV");
        // An empty part takes its separator with it, so the line does not start with a dot.
        QTest::newRow("no label") << ""
                                  << "8" << QString::fromUtf8("★ 8 · MKV");
        QTest::newRow("extension alone") << ""
                                         << ""
                                         << "MKV";
    }
    void movieDetailCaption()
    {
        QFETCH(QString, label);
        QFETCH(QString, rating);
        QTEST(ScreenRules::movieDetailCaption(label, rating, QStringLiteral("mkv")), "caption");
    }

    void seriesCardLine_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("line");
        QTest::newRow("both") << "2019"
                              << "Drammi" << QString::fromUtf8("2019 · Drammi");
        QTest::newRow("year only") << "2019"
                                   << ""
                                   << "2019";
        QTest::newRow("label only") << ""
                                    << "Drammi"
                                    << "Drammi";
        // With both parts empty the line is empty, with no lone separator.
        QTest::newRow("neither") << ""
                                 << ""
                                 << "";
    }
    void seriesCardLine()
    {
        QFETCH(QString, year);
        QFETCH(QString, label);
        QTEST(ScreenRules::seriesCardLine(year, label), "line");
    }
};

// Colours, points and item models are plain value and core types here, so no display or GUI
// application is needed.
QTEST_GUILESS_MAIN(TestScreenRules)
#include "tst_screen_rules.moc"
