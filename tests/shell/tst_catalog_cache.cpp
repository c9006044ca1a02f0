// The catalogue cache text: what is written, and which stored texts count as a valid cache.
#include <QTest>

#include "catalog_cache.h"

namespace {

// The clock handed to each encode and decode call here, so that no result depends on the day the
// test runs. It is a local time with 123 milliseconds: the fraction shows how the text is written
// and lets the age limit be checked to one millisecond.
const QDateTime kNow(QDate(2026, 3, 1), QTime(20, 15, 30, 123));

// One catalogue with values that are easy to lose on the way: quotes, a line break, an empty list,
// a zero id, and an id of 2^53 + 1 that would come back as 9007199254740992 if a reader went
// through a double. The tests compare against a fresh call, and some of the expected texts below
// quote its first category, its first channel and the series id, so a change here must be made
// there too.
CatalogSnapshot sample()
{
    CatalogSnapshot lists;
    lists.liveCategories = {XtreamCategory{QStringLiteral("1"), QStringLiteral("Notizie")}};
    lists.movieCategories = {
        XtreamCategory{QStringLiteral("10"), QStringLiteral("Azione \"dura\"")}};
    lists.seriesCategories = {};
    LiveChannel archive;
    archive.id = 5;
    archive.name = QStringLiteral("Rai 1 HD");
    archive.catchup = QStringLiteral("xtream");
    archive.archiveDays = 7;
    LiveChannel shift;
    shift.id = 0; // what was written is read back, even an id the provider filter would drop
    // The last letter lies outside the 16-bit range: QString holds it as two units and UTF-8 as
    // four bytes, and the round trip must keep it whole.
    shift.name = QStringLiteral("Città ✓ 𝒜");
    shift.catchup = QStringLiteral("shift");
    shift.epgChannelId = QStringLiteral("42");
    lists.liveChannels = {archive, shift};
    VodMovie movie;
    movie.id = 9007199254740993; // beyond a double's exact integers
    movie.name = QStringLiteral("Film\n1");
    movie.containerExtension = QStringLiteral("mkv");
    movie.rating = QStringLiteral("6.4");
    movie.categoryId = QStringLiteral("10");
    lists.movies = {movie};
    SeriesShow show;
    show.id = 3;
    show.year = QStringLiteral("2020-05-01");
    lists.series = {show};
    return lists;
}

// Joins raw JSON pieces without quoting or checking them. The date brings its own quotes, so that
// a row can also pass a bare number, and the lists must begin with a comma because they follow the
// version's value.
QByteArray cacheText(const QByteArray &savedAt, const QByteArray &version, const QByteArray &lists)
{
    return "{\"savedAt\":" + savedAt + ",\"version\":" + version + lists + "}";
}

// Begins with a comma to fit after the version in cacheText. One movie is enough for a cache that
// is not empty, so a row that uses it can be refused for its date or its version alone.
const QByteArray kOneMovie = R"(,"movies":[{"stream_id":1,"name":"A"}])";

} // namespace

// Lets the type travel as a test data column. The macro has to stand at global scope, hence after
// the unnamed namespace is closed.
Q_DECLARE_METATYPE(CatalogProviderFacts)

class TestCatalogCache : public QObject {
    Q_OBJECT

private slots:
    // Checks the written text literally first and the round trip after, because a writer and a
    // reader that changed together would still agree with each other while caches already stored
    // could no longer be read.
    void writesTheListsInTheirWrittenFormAndReadsThemBack()
    {
        const QByteArray text = catalogcache::encode(sample(), kNow);
        // The 123 milliseconds of kNow come out as six digits, .123000, with no zone behind them,
        // and the version is a number, not a text. On failure the first 200 bytes are printed.
        QVERIFY2(
            text.startsWith(
                R"({"savedAt":"2026-03-01T20:15:30.123000","version":3,"liveCategories":[{"category_id":"1","category_name":"Notizie"}],"movieCategories":)"),
            text.left(200).constData());
        // The quotes are part of what is searched, so that "series" is not found inside
        // "seriesCategories". A missing liveChannels, movies or series gives -1 and fails its
        // check too.
        const qsizetype live = text.indexOf("\"liveChannels\"");
        QVERIFY(live > text.indexOf("\"seriesCategories\""));
        QVERIFY(text.indexOf("\"movies\"") > live);
        QVERIFY(text.indexOf("\"series\"") > text.indexOf("\"movies\""));
        // The sample sets archiveDays to 7 and no separate flag, and the text carries both
        // tv_archive 1 and the duration 7. Fields left unset are written as empty texts, not left
        // out.
        QVERIFY(text.contains(
            R"({"stream_id":5,"name":"Rai 1 HD","stream_icon":"","category_id":"","epg_channel_id":"","catchup":"xtream","tv_archive":1,"tv_archive_duration":7})"));

        QDateTime savedAt;
        const std::optional<CatalogSnapshot> read = catalogcache::decode(text, kNow, &savedAt);
        QVERIFY(read.has_value());
        // The comparison covers the whole snapshot, so a field that is written but not read back
        // fails here.
        QCOMPARE(*read, sample());
        // The text names no zone, so it must be read as local time to give kNow again.
        QCOMPARE(savedAt, kNow);
    }

    // The rows are judged at kNow, 20:15:30.123 on 1 March 2026. They cover the date, the version,
    // the content of the lists and the form of the whole text.
    void acceptsOnlyAFreshCacheOfThisVersion_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        // Six fraction digits, as the program writes them; the last three are finer than the
        // milliseconds QDateTime keeps.
        const QByteArray at = R"("2026-03-01T20:15:30.123456")";
        QTest::newRow("valid") << cacheText(at, "3", kOneMovie) << true;
        // One filled list is enough, whichever of the lists it is; movies are not required.
        QTest::newRow("only series")
            << cacheText(at, "3", R"(,"series":[{"series_id":2}])") << true;
        QTest::newRow("saved without fraction")
            << cacheText(R"("2026-03-01T20:15:30")", "3", kOneMovie) << true;
        // Holds in whatever zone the machine is: kNow lies between 06:15 UTC that day (zone +14)
        // and 08:15 UTC the next (zone -12), so this date is at most about 13 hours old.
        QTest::newRow("saved with a zone")
            << cacheText(R"("2026-03-01T19:15:30Z")", "3", kOneMovie) << true;
        // The limit itself still counts as fresh: .123 one day earlier is exactly 24 hours, and
        // the next row, one millisecond older, is refused.
        QTest::newRow("exactly 24 hours")
            << cacheText(R"("2026-02-28T20:15:30.123")", "3", kOneMovie) << true;
        QTest::newRow("24 hours and 1 ms")
            << cacheText(R"("2026-02-28T20:15:30.122")", "3", kOneMovie) << false;
        // Age is limited on one side only: a date ahead of the clock gives a negative age and is
        // accepted.
        QTest::newRow("a year in the future")
            << cacheText(R"("2027-03-01T20:15:30")", "3", kOneMovie) << true;
        QTest::newRow("version 2") << cacheText(at, "2", kOneMovie) << false;
        // The version must be the integer 3: the same digit as a text, or 3.0, does not count.
        QTest::newRow("version as text") << cacheText(at, R"("3")", kOneMovie) << false;
        QTest::newRow("version as a fraction") << cacheText(at, "3.0", kOneMovie) << false;
        // Written out by hand because cacheText puts a version in each text it makes.
        QTest::newRow("no version")
            << QByteArray(R"({"savedAt":"2026-03-01T20:15:30","movies":[{"stream_id":1}]})")
            << false;
        QTest::newRow("date that does not parse")
            << cacheText(R"("ieri sera")", "3", kOneMovie) << false;
        QTest::newRow("date out of range")
            << cacheText(R"("2026-13-45T20:15:30")", "3", kOneMovie) << false;
        QTest::newRow("date as a number") << cacheText("1772392530", "3", kOneMovie) << false;
        // A well-formed cache with nothing in it is no cache, even with the right version and a
        // fresh date.
        QTest::newRow("every list empty")
            << cacheText(at, "3", R"(,"liveChannels":[],"movies":[],"series":[])") << false;
        QTest::newRow("lists that are not lists")
            << cacheText(at, "3", R"(,"liveChannels":{},"movies":"x","series":7)") << false;
        // None of the four elements is an object, so no movie comes of them and the cache counts
        // as empty.
        QTest::newRow("elements that are not objects")
            << cacheText(at, "3", R"(,"movies":[1,"a",null,[]])") << false;
        QTest::newRow("not JSON")
            << QByteArray(R"({"savedAt":"2026-03-01T20:15:30","version":3,"movies":[)") << false;
        QTest::newRow("a list") << QByteArray("[1,2,3]") << false;
        QTest::newRow("blank") << QByteArray("  ") << false;
    }

    // Looks only at whether decode returns something; what it returns is compared in the other
    // tests.
    void acceptsOnlyAFreshCacheOfThisVersion()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QCOMPARE(catalogcache::decode(text, kNow).has_value(), valid);
    }

    // The flag tells whether the one-pass reader takes the text on, not whether the cache is
    // valid: the stale row is true and still gives no catalogue. False means that it leaves the
    // text to the general reader.
    void bothReadersAgree_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ownForm"); // the one-pass reader takes it on
        // Left without its closing brace: each row that uses it adds its members and the brace.
        // The date is 123 ms before kNow and the version is right, so neither stops a reader.
        const QByteArray head = R"({"savedAt":"2026-03-01T20:15:30.000000","version":3)";
        QTest::newRow("written by this program") << catalogcache::encode(sample(), kNow) << true;
        // The empty objects have no id and no name, and both readers must fill in the same
        // defaults.
        QTest::newRow("members missing, defaults apply")
            << head +
                   R"(,"liveChannels":[{"stream_id":4,"tv_archive":1},{}],"movies":[{}],"series":[{"series_id":2}]})"
            << true;
        QTest::newRow("catchup blank with an archive")
            << head +
                   R"(,"liveChannels":[{"stream_id":4,"catchup":"  ","tv_archive":2},{"catchup":" shift "}]})"
            << true;
        QTest::newRow("escaped texts")
            << head +
                   ",\"movies\":[{\"stream_id\":1,\"name\":\"Il \\\"Film\\\" \\u00e8 \\\\ qui\"}]}"
            << true;
        // The version and the date come after the movies here, so a reader cannot count on having
        // checked them before it meets a list.
        QTest::newRow("members in another order")
            << QByteArray(
                   R"({"movies":[{"name":"B","stream_id":2}],"version":3,"savedAt":"2026-03-01T20:00:00"})")
            << true;
        // The movie's id is a text, which makes the one-pass reader give up in the row "an id as
        // text" below. That it takes this text on shows that it stops at the date, four weeks old,
        // before it gets to the movies.
        QTest::newRow("a stale cache stops at the date")
            << QByteArray(
                   R"({"savedAt":"2026-02-01T20:00:00","version":3,"movies":[{"stream_id":"x"}]})")
            << true;
        // Forms only the general reader knows.
        QTest::newRow("elements that are not objects are skipped")
            << head + R"(,"movies":[1,{"stream_id":2},"x",null],"series":{}})" << false;
        QTest::newRow("a member this program does not write")
            << QByteArray(
                   R"({"movies":[{"name":"B","stream_id":2}],"version":3,"extra":[1],"savedAt":"2026-03-01T20:00:00"})")
            << false;
        // Members inside a list: not JSON, though a reader that skips the list's text unread
        // would find a series after it.
        QTest::newRow("members inside a list")
            << head +
                   R"(,"liveChannels":["epg_listings","name":"Rai 1 HD"],"series":[{"series_id":2}]})"
            << false;
        // The brackets inside the quoted text look like the start of a list, and the stray one
        // after "b" like its end. A reader that looked for brackets without heeding the quotes
        // could go on to the series.
        QTest::newRow("a list written as a text, then text that is not JSON")
            << head + ",\"liveCategories\":\"tc[{a\",\"b\":],\"series\":[{\"series_id\":2}]}"
            << false;
        // The broken part sits in a member whose value is not needed, and the text must still not
        // be taken on.
        QTest::newRow("text that is not JSON in a member not read")
            << head + R"(,"extra":[{:}],"series":[{"series_id":2}]})" << false;
        QTest::newRow("the movie's other name key")
            << head + R"(,"movies":[{"id":7,"title":"X"}]})" << false;
        QTest::newRow("an id as text") << head + R"(,"movies":[{"stream_id":"7"}]})" << false;
        QTest::newRow("a number as a text")
            << head + R"(,"movies":[{"stream_id":1,"rating":6.5}]})" << false;
        QTest::newRow("a null") << head + R"(,"movies":[{"stream_id":1,"name":null}]})" << false;
        // Which of the two names counts is a choice the readers could make differently, so the
        // one-pass reader leaves such a text alone.
        QTest::newRow("a key twice")
            << head + R"(,"movies":[{"stream_id":1,"name":"A","name":"B"}]})" << false;
        QTest::newRow("a list twice")
            << head + R"(,"movies":[{"stream_id":1}],"movies":[]})" << false;
        // This is 2^64 - 1, above 9223372036854775807, the largest signed 64-bit id.
        QTest::newRow("an id too large")
            << head + R"(,"movies":[{"stream_id":18446744073709551615}]})" << false;
        QTest::newRow("text after the object")
            << head + R"(,"movies":[{"stream_id":1}]} [])" << false;
        QTest::newRow("cut short") << head + R"(,"movies":[{"stream_id":1})" << false;
        // What the panel said.
        QTest::newRow("a panel's zone and limit")
            << head +
                   R"(,"movies":[{"stream_id":1}],"provider":{"timeZone":"Europe/Rome","maxConnections":1}})"
            << true;
        QTest::newRow("a zone no longer known")
            << head + R"(,"movies":[{"stream_id":1}],"provider":{"timeZone":"Mars/Olympus"}})"
            << true;
        // 90000 seconds are 25 hours. A value out of range is still a number where a number
        // belongs, so the one-pass reader keeps the text, unlike the rows below with a wrong type.
        QTest::newRow("an offset beyond any zone, a negative limit")
            << head +
                   R"(,"movies":[{"stream_id":1}],"provider":{"utcOffset":90000,"maxConnections":-1}})"
            << true;
        // With both a zone and an offset given, the outcome must not depend on the reader; the
        // next row has them in the other order.
        QTest::newRow("a zone no longer known, then an offset")
            << head +
                   R"(,"movies":[{"stream_id":1}],"provider":{"timeZone":"Mars/Olympus","utcOffset":3600}})"
            << true;
        QTest::newRow("an offset, then a zone")
            << head +
                   R"(,"movies":[{"stream_id":1}],"provider":{"utcOffset":3600,"timeZone":"UTC"}})"
            << true;
        QTest::newRow("a zone as a number")
            << head + R"(,"movies":[{"stream_id":1}],"provider":{"timeZone":2,"utcOffset":3600}})"
            << false;
        QTest::newRow("an account's end")
            << head +
                   R"(,"movies":[{"stream_id":1}],"provider":{"maxConnections":2,"expiresAt":1798761600}})"
            << true;
        QTest::newRow("an account's end as a text")
            << head + R"(,"movies":[{"stream_id":1}],"provider":{"expiresAt":"1798761600"}})"
            << false;
        QTest::newRow("what the panel said, not an object")
            << head + R"(,"movies":[{"stream_id":1}],"provider":"Europe/Rome"})" << false;
    }

    // The panel's zone, connection limit and the account's end are kept with the lists; a
    // catalogue without them is written as before.
    void thePanelsWordTravelsWithTheLists_data()
    {
        QTest::addColumn<CatalogProviderFacts>("facts");
        QTest::addColumn<QByteArray>("member");
        QTest::newRow("named zone and limit")
            << CatalogProviderFacts{ProviderTimeZone::named(u"Europe/Rome"), 1}
            << QByteArray(R"(,"provider":{"timeZone":"Europe/Rome","maxConnections":1}})");
        // -4 * 3600 is -14400. A limit of 0 is something the panel said and is written, while a
        // limit that is not set leaves its key out, as in the row for the account's end.
        QTest::newRow("offset, no limit")
            << CatalogProviderFacts{ProviderTimeZone::offset(-4 * 3600), 0}
            << QByteArray(R"(,"provider":{"utcOffset":-14400,"maxConnections":0}})");
        QTest::newRow("limit alone") << CatalogProviderFacts{std::nullopt, 3}
                                     << QByteArray(R"(,"provider":{"maxConnections":3}})");
        // 2027-01-01T00:00:00Z, whatever this machine's zone.
        QTest::newRow("the account's end alone")
            << CatalogProviderFacts{std::nullopt, std::nullopt,
                                    QDateTime::fromSecsSinceEpoch(1798761600, Qt::LocalTime)}
            << QByteArray(R"(,"provider":{"expiresAt":1798761600}})");
        // Looks for the series list, which is there in any case; the check that tells here is the
        // one that no provider member was written.
        QTest::newRow("nothing said")
            << CatalogProviderFacts{} << QByteArray(R"(,"series":[{"series_id":3,)");
    }
    void thePanelsWordTravelsWithTheLists()
    {
        QFETCH(CatalogProviderFacts, facts);
        QFETCH(QByteArray, member);
        CatalogSnapshot lists = sample();
        lists.provider = facts;
        // In the rows with facts the text searched for ends in two braces, the member's own and
        // the cache's, so the member must also be the last one.
        const QByteArray text = catalogcache::encode(lists, kNow);
        QVERIFY2(text.contains(member), text.right(200).constData());
        // The member must be absent, not written empty, when there are no facts.
        QCOMPARE(text.contains("\"provider\""), !facts.isEmpty());
        // Each reader is called directly, since decode alone would not show which of the two had
        // lost the facts.
        const auto own = catalogcache::detail::decodeOwnForm(text, kNow);
        QVERIFY(own.has_value());
        QCOMPARE(*own, lists);
        QCOMPARE(catalogcache::detail::decodeGeneral(text, kNow), lists);
    }

    // The general reader sets the measure: what the one-pass reader returns, and what decode
    // returns, must equal its result, refusals included.
    void bothReadersAgree()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ownForm);
        QDateTime generalSavedAt;
        const std::optional<CatalogSnapshot> general =
            catalogcache::detail::decodeGeneral(text, kNow, &generalSavedAt);
        // The date starts out invalid and must stay so for a refused text, so that a caller never
        // gets the date of a cache it cannot use.
        QCOMPARE(generalSavedAt.isValid(), general.has_value());
        const auto own = catalogcache::detail::decodeOwnForm(text, kNow);
        QCOMPARE(own.has_value(), ownForm);
        // Two answers lie one inside the other: the outer says that the text was taken on, the
        // inner is the catalogue or nothing. For the stale row the outer is filled and the inner
        // empty.
        if (own)
            QCOMPARE(*own, general);
        QDateTime savedAt;
        QCOMPARE(catalogcache::decode(text, kNow, &savedAt), general);
        QCOMPARE(savedAt, generalSavedAt);
        // With spare room after the text the readers use it in place.
        QByteArray padded = text;
        // simdjson may read past the end of its input and needs spare bytes there. The spare room
        // must change nothing in the result.
        padded.reserve(text.size() + 64);
        QCOMPARE(catalogcache::decode(padded, kNow), general);
    }

    void decodeListKeepsEveryObjectAndSkipsTheRest()
    {
        // An element refers to memory of its parser, and a second parse would overwrite it, hence
        // the separate parser further down.
        simdjson::dom::parser parser;
        const simdjson::dom::element mixed = jsonfields::parse(
            parser, R"([{"stream_id":"7","name":"Uno"},1,"x",null,[],{"stream_id":"abc"}])");
        const QList<VodMovie> movies = decodeList<VodMovie>(mixed);
        // Two of the six elements are objects. The one whose id is not a number is kept, with id
        // 0.
        QCOMPARE(movies.size(), 2);
        QCOMPARE(movies.at(0).id, 7);
        QCOMPARE(movies.at(1).id, 0); // read as it is: no filter besides "is an object"
        simdjson::dom::parser other;
        // An object instead of an array gives an empty list, not an error.
        QVERIFY(decodeList<VodMovie>(jsonfields::parse(other, R"({"movies":[]})")).isEmpty());
    }
};

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestCatalogCache)
#include "tst_catalog_cache.moc"
