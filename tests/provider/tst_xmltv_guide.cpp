/*
 * Checks how an XMLTV guide is read and reduced to the programmes wanted for a list of channels:
 * dates, names, matching, the time window, encodings, malformed documents, entities, and the whole
 * download through the client. Many tests build a small document, load it and compare the titles
 * kept under each stream id; the last group serves the document from a loopback provider and looks
 * at requests, log and errors too. The present is fixed, so windows can be counted in exact
 * minutes. It is a local time while many expected values are UTC, so the process must run in a
 * zone two hours ahead of UTC in May 2024.
 */
#include <QDir>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QTest>

#include "fake_provider.h"
#include "fixture_files.h"
#include "provider_test_support.h"
#include "test_records.h"
#include "xmltv_reader.h"
#include "xtream_client.h"

namespace {

// The present of the rule tests: 1 May 2024, 20:00 in Rome (18:00 UTC).
const QDateTime kNow = QDateTime(QDate(2024, 5, 1), QTime(20, 0), Qt::LocalTime);

// Converted to UTC and written with an explicit offset, so the text names the same instant
// whatever zone the time is in: kNow becomes 20240501180000 +0000.
QString xmlTvTime(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(" +0000");
}

// An invalid start or end leaves that attribute out of the document, which is how a test writes a
// programme without one. The default title serves tests that only count programmes.
struct Programme {
    QString channel;
    QDateTime start;
    QDateTime end;
    QString title = QStringLiteral("Programma");
};

// A guide with the given channels (id, display name or "" for none) and programmes.
QByteArray guide(const QList<QPair<QString, QString>> &channels, const QList<Programme> &programmes)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n");
    for (const auto &[id, name] : channels) {
        // Ids, names and titles are escaped here, so tests can pass text with & or < in it, and
        // the reader has to give it back unescaped.
        xml += QStringLiteral("<channel id=\"%1\">").arg(id.toHtmlEscaped());
        if (!name.isEmpty())
            xml += QStringLiteral("<display-name>%1</display-name>").arg(name.toHtmlEscaped());
        xml += QStringLiteral("</channel>\n");
    }
    for (const Programme &p : programmes) {
        xml += QStringLiteral("<programme channel=\"%1\"").arg(p.channel.toHtmlEscaped());
        if (p.start.isValid())
            xml += QStringLiteral(" start=\"%1\"").arg(xmlTvTime(p.start));
        if (p.end.isValid())
            xml += QStringLiteral(" stop=\"%1\"").arg(xmlTvTime(p.end));
        xml += QStringLiteral("><title>%1</title></programme>\n").arg(p.title.toHtmlEscaped());
    }
    return (xml + QStringLiteral("</tv>\n")).toUtf8();
}

// With the defaults the channel has no catch-up, so of the past it keeps only programmes that
// ended in the last 30 minutes.
LiveChannel channel(qint64 id, const QString &epgId, const QString &name = QStringLiteral("Canale"),
                    const QString &catchup = QString(), qint64 archiveDays = 0)
{
    return testrecords::withArchive(testrecords::withGuideId(testrecords::channel(id, name), epgId),
                                    archiveDays, catchup);
}

// Hands the document over as one chunk, with no charset from the answer unless one is given. Tests
// about split bodies call XmlTvReader::load themselves.
XmlTvLoadResult load(const QByteArray &document, const QList<LiveChannel> &channels,
                     qsizetype limit = 48, const QDateTime &now = kNow,
                     const QByteArray &encoding = QByteArray())
{
    return XmlTvReader::load({document}, encoding, channels, limit, now);
}

// Keeps the order of the list, so a comparison with it checks the sorting as well as the
// selection.
QStringList titles(const QList<EpgProgramme> &programmes)
{
    QStringList out;
    for (const EpgProgramme &p : programmes)
        out << p.title;
    return out;
}

// Records every channel and programme a reader reports, all programmes wanted.
class RecordingSink : public XmlTvSink {
public:
    // Ids as the reader reports them, repeats included; the fixture test sorts the repeats out.
    QStringList channelIds;
    QStringList programmes;
    void addChannel(std::string_view id, const QString &name) override
    {
        // A string_view promises no closing zero, so its length has to be passed along.
        channelIds << QString::fromUtf8(id.data(), qsizetype(id.size()));
        Q_UNUSED(name);
    }
    bool beginProgramme(std::string_view, std::string_view, std::string_view) override
    {
        return true;
    }
    void endProgramme(const QString &title, const QString &description) override
    {
        programmes << title + u'|' + description;
    }
};

QString fixture(const QString &relative)
{
    // The macro has to expand to a string literal, as it is joined to the next literal at compile
    // time.
    return QStringLiteral(VORNI_FIXTURES_DIR "/xmltv/") + relative;
}

QByteArray readFile(const QString &path)
{
    return providertest::fixtureBytes(path);
}

} // namespace

class XmlTvGuideTest : public QObject {
    Q_OBJECT

private slots:
    // Set for the whole process, so a proxy configured on the machine can't come between the
    // client and the loopback provider.
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    // ---- Dates and names ----

    void xmlTvDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc");    // the instant, or "none"
        QTest::addColumn<bool>("localKind"); // held as local time

        // The compact form is held as local time whatever its offset, while an ISO date that names
        // a zone stays in UTC; the third column checks this apart from the instant.
        QTest::newRow("no offset is UTC") << "20240501203000"
                                          << "2024-05-01T20:30:00Z" << true;
        // The offset is subtracted to reach UTC: 20:30 at -0100 is 21:30Z, and 20:30 at +0200 is
        // 18:30Z.
        QTest::newRow("minus one hour") << "20240501203000 -0100"
                                        << "2024-05-01T21:30:00Z" << true;
        QTest::newRow("plus two hours") << "20240501203000 +0200"
                                        << "2024-05-01T18:30:00Z" << true;
        QTest::newRow("offset without blank") << "20240501203000+0530"
                                              << "2024-05-01T15:00:00Z" << true;
        // An offset needs its four digits. With only two it is passed over and the time is read as
        // UTC, instead of the whole date being refused.
        QTest::newRow("offset too short is ignored") << "20240501203000 +01"
                                                     << "2024-05-01T20:30:00Z" << true;
        QTest::newRow("seconds that are not 00") << " 20240501203017 +0000 "
                                                 << "2024-05-01T20:30:17Z" << true;
        QTest::newRow("anything after the match is ignored") << "20240501203000 +0200 CEST"
                                                             << "2024-05-01T18:30:00Z" << true;
        // April has 30 days, so day 31 runs on into 1 May instead of making the date invalid.
        QTest::newRow("day overflow carries") << "20240431000000"
                                              << "2024-05-01T00:00:00Z" << true;
        QTest::newRow("ISO with zone stays UTC") << "2024-05-01T20:30:00+02:00"
                                                 << "2024-05-01T18:30:00Z" << false;
        // An ISO date without a zone is read on the local clock, so 20:30 is 18:30Z here, whereas
        // the compact form without an offset is read as UTC: the same digits give instants two
        // hours apart.
        QTest::newRow("ISO without zone is local wall clock") << "2024-05-01 20:30"
                                                              << "2024-05-01T18:30:00Z" << true;
        // Without seconds the compact form is not recognised, and the text is no ISO date either.
        // In the rows that expect none the third column is not looked at.
        QTest::newRow("twelve digits are neither") << "202405012030"
                                                   << "none" << true;
        QTest::newRow("empty") << "  "
                               << "none" << true;
        QTest::newRow("a word") << "domani"
                                << "none" << true;
    }

    void xmlTvDate()
    {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        QFETCH(bool, localKind);
        const std::optional<QDateTime> time = EpgProgramme::parseXmlTvDate(text);
        if (utc == QLatin1String("none")) {
            QVERIFY(!time);
            return;
        }
        QVERIFY(time);
        QCOMPARE(time->toUTC().toString(Qt::ISODate), utc);
        // QDateTime compares by instant, so equality alone would not show whether the value is
        // held as local time or as UTC.
        QCOMPARE(time->timeSpec() == Qt::LocalTime, localKind);
    }

    void programmeFromXml()
    {
        // Times stay text in this element until fromXml parses them. The title loses the blanks
        // around it, and a stop that was not given leaves the end empty instead of being made up.
        XmlTvProgrammeElement element;
        element.title = QStringLiteral("  Il film ");
        element.description = QStringLiteral("Trama");
        element.start = QStringLiteral("20240501203000 +0200");
        const EpgProgramme p = EpgProgramme::fromXml(element);
        QCOMPARE(p.title, QStringLiteral("Il film"));
        QCOMPARE(p.description, QStringLiteral("Trama"));
        QVERIFY(p.start);
        QCOMPARE(p.start->toUTC(), QDateTime(QDate(2024, 5, 1), QTime(18, 30), Qt::UTC));
        QVERIFY(!p.end); // absent attribute
    }

    void normalizeGuideName_data()
    {
        // Two names match when they reduce to the same text. The first pair of bars and bracketed
        // tags go with what they hold, capitals become small letters, and blanks, punctuation and
        // accented letters are dropped: |IT| Rai 1 [HD] and RAI 1 both end as rai1.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("country tag and quality tag") << "|IT| Rai 1 [HD]"
                                                     << "rai1";
        QTest::newRow("plain") << "RAI 1"
                               << "rai1";
        // HD goes only as a bracketed tag. As a plain word it stays, so Rai 1 HD and Rai 1 are
        // different names.
        QTest::newRow("quality word stays") << "Rai 1 HD"
                                            << "rai1hd";
        QTest::newRow("several brackets") << "TF1 [FR] [4K]"
                                          << "tf1";
        QTest::newRow("punctuation") << "Canale 5 (+1)"
                                     << "canale51";
        QTest::newRow("accented letters are removed") << "Perché TV"
                                                      << "perchtv";
        // A name can reduce to nothing; uniqueNameIndex below checks that such a name gets no
        // entry in the index.
        QTest::newRow("only a tag") << "[HD]"
                                    << "";
        QTest::newRow("empty brackets are not a tag") << "A [] B"
                                                      << "ab";
        // A single bar makes no pair, so the letters on both sides stay. In the next row |a| goes
        // as a pair, and of the remaining b| only the letter is left.
        QTest::newRow("one bar") << "A|B"
                                 << "ab";
        QTest::newRow("first bar pair only") << "|a|b|"
                                             << "b";
    }

    void normalizeGuideName()
    {
        QFETCH(QString, name);
        QTEST(XtreamClient::normalizeGuideName(name), "normalized");
    }

    void resolveXmlTvKey_data()
    {
        // The ways to a key have an order: the channel's guide id, then its stream id as text,
        // then its name if just one guide channel has it. An empty key means no match.
        QTest::addColumn<LiveChannel>("channel");
        QTest::addColumn<QString>("key");
        QTest::newRow("guide id, trimmed and lower-cased")
            << channel(1, "RAI1.it ", "x") << "rai1.it";
        QTest::newRow("stream id") << channel(1234, "", "x") << "1234";
        QTest::newRow("unknown guide id falls back to the stream id")
            << channel(1234, "nope.it", "x") << "1234";
        QTest::newRow("guide id before stream id") << channel(1234, "rai1.it", "x") << "rai1.it";
        QTest::newRow("unique name") << channel(7, "", "|IT| Canale 5 [FHD]") << "c5.it";
        // Rai 2 and RAI 2 [HD] both reduce to rai2 in the names below, so the name could mean
        // either guide channel and is not used.
        QTest::newRow("ambiguous name matches nothing") << channel(7, "", "Rai 2") << "";
        // This guide channel is listed with its id in place of a name, and Nameless.IT reduces to
        // the same text as nameless.it.
        QTest::newRow("channel without display name, by its id")
            << channel(7, "", "Nameless.IT") << "nameless.it";
        QTest::newRow("nothing") << channel(8, "", "Sconosciuto") << "";
    }

    void resolveXmlTvKey()
    {
        QFETCH(LiveChannel, channel);
        XmlTvChannelNames names;
        names.insert(QStringLiteral("rai1.it"), QStringLiteral("Rai 1"));
        names.insert(QStringLiteral("1234"), QStringLiteral("Canale numerato"));
        names.insert(QStringLiteral("c5.it"), QStringLiteral("Canale 5"));
        names.insert(QStringLiteral("rai2.it"), QStringLiteral("Rai 2"));
        names.insert(QStringLiteral("rai2hd.it"), QStringLiteral("RAI 2 [HD]"));
        names.insert(QStringLiteral("nameless.it"), QStringLiteral("nameless.it"));
        const QHash<QString, QString> unique = XtreamClient::buildUniqueNameIndex(names);
        // An ambiguous name must be absent from the index, not present with one of its two ids.
        QVERIFY(!unique.contains(QStringLiteral("rai2")));
        QCOMPARE(unique.value(QStringLiteral("rai1")), QStringLiteral("rai1.it"));
        QTEST(XtreamClient::resolveXmlTvKey(channel, names, unique), "key");
    }

    void uniqueNameIndex()
    {
        XmlTvChannelNames names;
        names.insert(QStringLiteral("a"), QStringLiteral("Uno"));
        names.insert(QStringLiteral("b"), QStringLiteral("UNO"));
        names.insert(QStringLiteral("c"), QStringLiteral("Tre"));
        names.insert(QStringLiteral("d"), QStringLiteral("[HD]"));
        // From here on a is called Due, so uno belongs to b alone and is no longer ambiguous: the
        // index has to follow the final names. The name of d reduces to nothing and gets no entry.
        names.insert(QStringLiteral("a"),
                     QStringLiteral("Due")); // a repeated id takes the new name
        const QHash<QString, QString> index = XtreamClient::buildUniqueNameIndex(names);
        QCOMPARE(index, (QHash<QString, QString>{{"due", "a"}, {"uno", "b"}, {"tre", "c"}}));
        // The repeated id keeps its first place and is not listed twice.
        QCOMPARE(names.ids(), (QStringList{"a", "b", "c", "d"}));
    }

    // ---- Selection rules ----

    void pastProgrammes_data()
    {
        // The rows close in on each limit. Without an archive 30 minutes back is kept and 40 is
        // not; with one archive day or the default count the limit lies between 7 and 9 hours, and
        // with three days between 23 and 25 hours.
        QTest::addColumn<QString>("catchup");
        QTest::addColumn<qint64>("archiveDays");
        QTest::addColumn<int>("endedMinutesAgo");
        QTest::addColumn<bool>("kept");

        QTest::newRow("no archive, ended 20 minutes ago") << "" << qint64(0) << 20 << true;
        QTest::newRow("no archive, ended exactly 30 minutes ago") << "" << qint64(0) << 30 << true;
        QTest::newRow("no archive, ended 40 minutes ago") << "" << qint64(0) << 40 << false;
        QTest::newRow("archive, ended 40 minutes ago") << "xtream" << qint64(0) << 40 << true;
        QTest::newRow("one day of archive, ended 7 hours ago")
            << "xtream" << qint64(1) << 7 * 60 << true;
        QTest::newRow("one day of archive, ended 9 hours ago: out of the window")
            << "xtream" << qint64(1) << 9 * 60 << false;
        QTest::newRow("default archive, 8 hours back at most")
            << "shift" << qint64(0) << 9 * 60 << false;
        QTest::newRow("three days, ended 23 hours ago") << "xtream" << qint64(3) << 23 * 60 << true;
        QTest::newRow("three days, ended 25 hours ago")
            << "xtream" << qint64(3) << 25 * 60 << false;
        QTest::newRow("archive days alone give catch-up") << "" << qint64(2) << 20 * 60 << true;
        // It ended 47 and a half hours ago, within two days, but it began an hour earlier, 48 and
        // a half hours ago, and the replay rule counts from the start.
        QTest::newRow("two days of archive but no longer replayable")
            << "" << qint64(2) << 2 * 24 * 60 - 30 << false;
    }

    void pastProgrammes()
    {
        QFETCH(QString, catchup);
        QFETCH(qint64, archiveDays);
        QFETCH(int, endedMinutesAgo);
        const QDateTime end = kNow.addSecs(-60 * endedMinutesAgo);
        const QByteArray doc = guide({{"a.it", "A"}}, {{"a.it", end.addSecs(-3600), end}});
        const XmlTvLoadResult result = load(doc, {channel(5, "a.it", "A", catchup, archiveDays)});
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        // A matched channel has an entry even when its only programme is dropped, so a channel
        // with nothing on can be told from one the guide doesn't know.
        QVERIFY(result.selection.programmes.contains(5));
        QTEST(result.selection.programmes.value(5).size() == 1, "kept");
    }

    void windowEnd()
    {
        // The window closes 24 hours after now, and a start exactly on that point is out: Ultimo
        // starts a minute before it and stays, Troppo tardi starts on it and goes. The programme
        // on air is written last and comes first in the result, so the list is sorted by start.
        const QByteArray doc =
            guide({{"a.it", "A"}},
                  {{"a.it", kNow.addSecs(24 * 3600 - 60), kNow.addSecs(25 * 3600), "Ultimo"},
                   {"a.it", kNow.addSecs(24 * 3600), kNow.addSecs(25 * 3600), "Troppo tardi"},
                   {"a.it", kNow.addSecs(-600), kNow.addSecs(600), "In onda"}});
        const XmlTvLoadResult result = load(doc, {channel(5, "a.it")});
        QCOMPARE(titles(result.selection.programmes.value(5)), (QStringList{"In onda", "Ultimo"}));
    }

    void limitKeepsTheEarliest()
    {
        // Sixty programmes of ten minutes, the last starting 590 minutes from now, all fit in the
        // window, so only the limit of 48 removes any. Read in document order the first 48 would
        // be P59 down to P12; P0 to P47 are expected, so the reader can't just stop at the limit.
        QList<Programme> programmes;
        for (int i = 59; i >= 0; --i) // written latest first
            programmes.append({"a.it", kNow.addSecs(i * 600), kNow.addSecs(i * 600 + 600),
                               QStringLiteral("P%1").arg(i)});
        const XmlTvLoadResult result =
            load(guide({{"a.it", "A"}}, programmes), {channel(5, "a.it")}, 48);
        QStringList expected;
        for (int i = 0; i < 48; ++i)
            expected << QStringLiteral("P%1").arg(i);
        QCOMPARE(titles(result.selection.programmes.value(5)), expected);
        // The count is of the programmes kept, not of the 60 read.
        QCOMPARE(result.selection.programmeCount, 48);
    }

    void programmesWithoutTimesOrTitle()
    {
        const QDateTime start = kNow.addSecs(600);
        const QDateTime end = kNow.addSecs(3600);
        // A programme needs a start, an end and a title that isn't blank, so three of these five
        // are dropped. Fine prima starts an hour from now and ends 50 minutes before that; it is
        // sorted by its start, after Completo.
        const QByteArray doc = guide({{"a.it", "A"}}, {{"a.it", start, QDateTime(), "Senza fine"},
                                                       {"a.it", QDateTime(), end, "Senza inizio"},
                                                       {"a.it", start, end, "   "},
                                                       {"a.it", start, end, "Completo"},
                                                       {"a.it", end, start, "Fine prima"}});
        const XmlTvLoadResult result = load(doc, {channel(5, "a.it")});
        // A stop before the start is no reason to drop a programme that is in the window.
        QCOMPARE(titles(result.selection.programmes.value(5)),
                 (QStringList{"Completo", "Fine prima"}));
    }

    void titleAndDescriptionChildren()
    {
        const QString s = xmlTvTime(kNow.addSecs(600));
        const QString e = xmlTvTime(kNow.addSecs(1200));
        // The first title and the first description that aren't blank win, whatever their
        // language: the blank Italian title and the empty desc are passed over, Dopo and Altro
        // come too late. Text inside the b element belongs to the title, but a title inside
        // sub-title is no child of the programme. CDATA keeps its < and & as plain text. The
        // second programme has only blank titles and is dropped.
        const QByteArray doc = QStringLiteral(R"(<tv><channel id="a.it"/>
            <programme channel="a.it" start="%1" stop="%2">
              <title lang="it">  </title><title lang="en">Il <b>grande</b> film</title><title>Dopo</title>
              <sub-title><title>nested is not a child</title></sub-title>
              <desc/><desc lang="it"><![CDATA[Un <film> & altro]]></desc><desc>Altro</desc>
            </programme>
            <programme channel="a.it" start="%1" stop="%2"><title/><title> </title></programme>
            </tv>)")
                                   .arg(s, e)
                                   .toUtf8();
        const XmlTvLoadResult result = load(doc, {channel(5, "a.it")});
        const QList<EpgProgramme> programmes = result.selection.programmes.value(5);
        QCOMPARE(programmes.size(), 1);
        QCOMPARE(programmes[0].title, QStringLiteral("Il grande film"));
        QCOMPARE(programmes[0].description, QStringLiteral("Un <film> & altro"));
    }

    void matchingInTheDocument()
    {
        const QDateTime s = kNow.addSecs(600);
        const QDateTime e = kNow.addSecs(1200);
        // Ids are compared without surrounding blanks and without regard to case, beyond ASCII
        // too: the radio's id is written in three different ways by its channel element, its
        // programme and the requested channel. Its & is escaped in the document, so ids must be
        // unescaped before they are compared.
        const QByteArray doc = guide({{" RAI1.it ", "Rai 1"},
                                      {"1234", ""},
                                      {"c5.it", "Canale 5"},
                                      {"r2a", "Rai 2"},
                                      {"r2b", "RAI 2"},
                                      {"empty.it", "Vuoto"},
                                      {"Ràdio&TV.it", "Radio"}},
                                     {{"rai1.it", s, e, "Uno"},
                                      {"RÀDIO&tv.IT", s, e, "Escapes and accents"},
                                      {"1234", s, e, "Numerato"},
                                      {"C5.IT", s, e, "Cinque"},
                                      {"r2a", s, e, "Due"}});
        const XmlTvLoadResult result =
            load(doc, {channel(1, "Rai1.IT"), channel(1234, ""),
                       channel(3, "", "|IT| Canale 5 [HD]"), channel(4, "", "Rai 2"),
                       channel(5, "empty.it"), channel(6, "none"), channel(7, "ràdio&tv.it")});
        const auto &programmes = result.selection.programmes;
        // Channel 4 is missing because two guide channels are called Rai 2, and channel 6 because
        // its id is unknown and no name matches. Channel 3 has no guide id and is found by name.
        QCOMPARE(programmes.keys(), (QList<qint64>{1, 3, 5, 7, 1234}));
        QCOMPARE(titles(programmes.value(7)), QStringList{"Escapes and accents"});
        QCOMPARE(titles(programmes.value(1)), QStringList{"Uno"});
        QCOMPARE(titles(programmes.value(1234)), QStringList{"Numerato"});
        QCOMPARE(titles(programmes.value(3)), QStringList{"Cinque"});
        QVERIFY(programmes.value(5).isEmpty()); // matched, nothing on
        // This counts the guide's channels, the one without a display name included. The next
        // figure counts the requested channels that found one: 1, 1234, 3, 5 and 7.
        QCOMPARE(result.selection.channelNames, 7);
        QCOMPARE(result.selection.mapped, 5);
    }

    void duplicatedChannelIdTakesTheLaterName()
    {
        // Since x.it ends up as Nuovo nome, the channel asking for the old name finds nothing,
        // even though that name was read first. The repeated id is counted once, so the guide has
        // two channels and not three.
        const QByteArray doc =
            guide({{"x.it", "Vecchio nome"}, {"y.it", "Altro"}, {"x.it", "Nuovo nome"}},
                  {{"x.it", kNow.addSecs(60), kNow.addSecs(120), "P"}});
        const XmlTvLoadResult result =
            load(doc, {channel(1, "", "Vecchio nome"), channel(2, "", "Nuovo nome")});
        QCOMPARE(result.selection.programmes.keys(), QList<qint64>{2});
        QCOMPARE(result.selection.channelNames, 2);
    }

    void sharedGuideChannelKeepsEachWindow()
    {
        // Ended twelve hours ago: outside the window of a one-day archive, inside that of a
        // three-day one. Both requested channels use the same guide channel, so the programme has
        // to be judged for each of them and not once for the guide channel.
        const QDateTime end = kNow.addSecs(-12 * 3600);
        const QByteArray doc = guide({{"a.it", "A"}}, {{"a.it", end.addSecs(-3600), end, "Ieri"},
                                                       {"a.it", kNow, kNow.addSecs(600), "Ora"}});
        const XmlTvLoadResult result =
            load(doc, {channel(1, "a.it", "A", "xtream", 1), channel(2, "a.it", "A", "xtream", 3)});
        QCOMPARE(titles(result.selection.programmes.value(1)), QStringList{"Ora"});
        QCOMPARE(titles(result.selection.programmes.value(2)), (QStringList{"Ieri", "Ora"}));
    }

    void duplicatedStreamIds()
    {
        const QByteArray doc =
            guide({{"a.it", "A"}, {"b.it", "B"}}, {{"a.it", kNow, kNow.addSecs(600), "Su A"},
                                                   {"b.it", kNow, kNow.addSecs(600), "Su B"}});
        // Both requested channels have stream id 1. The later one replaces the earlier, so the
        // programmes come from b.it and the id counts as mapped once.
        const XmlTvLoadResult result = load(doc, {channel(1, "a.it"), channel(1, "b.it")});
        QCOMPARE(result.selection.mapped, 1);
        QCOMPARE(titles(result.selection.programmes.value(1)), QStringList{"Su B"});
    }

    void channelsAfterTheProgrammes()
    {
        const QString s = xmlTvTime(kNow.addSecs(60));
        const QString e = xmlTvTime(kNow.addSecs(600));
        // The programme of late.it comes before its channel element, and Presto can be matched
        // only by a name that appears halfway through. A programme must not be lost because its
        // channel hasn't been listed yet.
        const QByteArray doc = QStringLiteral(R"(<tv>
            <programme channel="late.it" start="%1" stop="%2"><title>Prima</title></programme>
            <channel id="early.it"><display-name>Presto</display-name></channel>
            <programme channel="early.it" start="%1" stop="%2"><title>Presto</title></programme>
            <channel id="late.it"><display-name>Tardi</display-name></channel>
            </tv>)")
                                   .arg(s, e)
                                   .toUtf8();
        const XmlTvLoadResult result = load(doc, {channel(1, "late.it"), channel(2, "", "Presto")});
        QCOMPARE(titles(result.selection.programmes.value(1)), QStringList{"Prima"});
        QCOMPARE(titles(result.selection.programmes.value(2)), QStringList{"Presto"});
    }

    // ---- The real guides ----

    void fixtures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("now"); // Unix seconds
        QTest::addColumn<int>("channelNames");
        QTest::addColumn<int>("programmes");
        // This and the next two columns describe the first programme of the first requested
        // channel that has any. The guide with no programmes leaves them empty, and the test
        // returns before it looks at them.
        QTest::addColumn<QString>("firstTitle");
        QTest::addColumn<qint64>("firstStart");
        QTest::addColumn<qint64>("firstEnd");

        // Expected figures from an independent reading of the rules (Python's ElementTree), with
        // every channel requested by its guide id and three days of archive.
        QTest::newRow("energeek") << "iptv-org/energeek.cl.content.xml" << qint64(1669816800) << 5
                                  << 200 << "Estanteria Retro" << qint64(1669723200)
                                  << qint64(1669732200);
        QTest::newRow("iptvx https DTD, +0300, Russian")
            << "iptv-org/epg.iptvx.one.content.xml" << qint64(1758819600) << 1 << 69
            << QStringLiteral("х/ф Три в одном 7. 1 с.") << qint64(1758733200)
            << qint64(1758736500);
        QTest::newRow("tmacaraibes")
            << "iptv-org/epg.tmacaraibes.com.content.xml" << qint64(1778680800) << 1 << 36
            << QStringLiteral("Tématik Kompa") << qint64(1778594400) << qint64(1778595600);
        QTest::newRow("epgshare01")
            << "iptv-org/epgshare01.online.content.xml" << qint64(1739138400) << 2 << 100
            << QStringLiteral("نشرة الأخبار") << qint64(1739052000) << qint64(1739055600);
        QTest::newRow("single quotes, -0500")
            << "iptv-org/makrodigitaltelevision.com.content.xml" << qint64(1739822400) << 1 << 53
            << "Gino Freire Presenta" << qint64(1739732400) << qint64(1739737800);
        QTest::newRow("nzxmltv") << "iptv-org/nzxmltv.com.content.xml" << qint64(1700560800) << 1
                                 << 2 << "Sunday" << qint64(1700562600) << qint64(1700565900);
        QTest::newRow("four titles with lang")
            << "iptv-org/tests_expected_epg_grab_multilang.guide.xml" << qint64(1666281600) << 2
            << 4 << "Programme1 (example.com)" << qint64(1666240200) << qint64(1666249800);
        QTest::newRow("multiple channels")
            << "iptv-org/tests_expected_epg_grab_multiple_channels.guide.xml" << qint64(1666281600)
            << 6 << 12 << "Program1 (example.com)" << qint64(1666240260) << qint64(1666249800);
        QTest::newRow("Greek") << "iptv-org/tests_input_workers_load_guide.xml"
                               << qint64(1770948000) << 1 << 27 << QStringLiteral("ΚΑΛΗΜΕΡΑ ΕΛΛΑΔΑ")
                               << qint64(1770868800) << qint64(1770879600);
        QTest::newRow("vantagetv")
            << "iptv-org/vantagetv.ee.content.xml" << qint64(1769986800) << 3 << 52
            << "Partyzone Reloaded" << qint64(1769900400) << qint64(1769907600);
        QTest::newRow("comments, seconds, -0300")
            << "iptv-org/x1co.com.br.content.xml" << qint64(1777849200) << 1 << 91 << "Bob Esponja"
            << qint64(1777808570) << qint64(1777809142);
        QTest::newRow("channel only") << "library-samples/channel-only.xml" << qint64(1648738800)
                                      << 1 << 0 << "" << qint64(0) << qint64(0);
        QTest::newRow("comments, no declaration")
            << "library-samples/comments.xml" << qint64(1648738800) << 1 << 1 << "Breaking Bad"
            << qint64(1648738800) << qint64(1648742400);
        QTest::newRow("every element, one without stop")
            << "library-samples/example.xml" << qint64(1648749600) << 2 << 4 << "Programme One"
            << qint64(1648749600) << qint64(1648753200);
        QTest::newRow("no time zone")
            << "library-samples/invalid.xml" << qint64(1648738800) << 1 << 1 << "Breaking Bad"
            << qint64(1648738800) << qint64(1648742400);
        QTest::newRow("ISO-8859-1, -0600")
            << "nz-freeview-2021/basic.xml" << qint64(1216101600) << 2 << 1 << "NOW on PBS"
            << qint64(1216103400) << qint64(1216105200);
        QTest::newRow("10 MB guide")
            << "nz-freeview-2021/large.xml" << qint64(1611180000) << 85 << 3510 << "The Chase"
            << qint64(1611093600) << qint64(1611097200);
    }

    void fixtures()
    {
        QFETCH(QString, file);
        QFETCH(qint64, now);
        QFETCH(int, programmes);
        const QByteArray document = readFile(fixture(file));

        RecordingSink recorded;
        // The guide is read once with the recording sink just to learn its channel ids; the result
        // is the error text, empty on success.
        QCOMPARE(XmlTvReader::read({document}, QByteArray(), recorded, true), QString());
        QList<LiveChannel> requested;
        QSet<QString> seen;
        for (const QString &id : std::as_const(recorded.channelIds)) {
            if (seen.contains(id))
                continue; // a guide may repeat a channel
            seen.insert(id);
            // Stream ids count up from 1, and the name says nothing about the channel, so the
            // match has to come from the guide id. The archive matters for the first programme: in
            // the energeek row it ended 23 and a half hours before now, far outside the half hour
            // a channel without an archive gets.
            requested.append(channel(requested.size() + 1, id, QStringLiteral("x"), "xtream", 3));
        }

        const XmlTvLoadResult result =
            XmlTvReader::load({document}, QByteArray(), requested, 1000,
                              QDateTime::fromSecsSinceEpoch(now, Qt::LocalTime));
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QTEST(int(result.selection.channelNames), "channelNames");
        QCOMPARE(int(result.selection.programmeCount), programmes);
        if (programmes == 0)
            return;
        // The channels are tried in the guide's order, and those with no programme in the window
        // are passed over; the first with any is compared and ends the loop.
        for (const LiveChannel &c : std::as_const(requested)) {
            const QList<EpgProgramme> list = result.selection.programmes.value(c.id);
            if (list.isEmpty())
                continue;
            QTEST(list.first().title, "firstTitle");
            QTEST(list.first().start->toSecsSinceEpoch(), "firstStart");
            QTEST(list.first().end->toSecsSinceEpoch(), "firstEnd");
            QCOMPARE(list.first().start->timeSpec(), Qt::LocalTime);
            break;
        }
    }

    void brokenFixture()
    {
        const XmlTvLoadResult result =
            load(readFile(fixture(QStringLiteral("library-samples/broken.xml"))),
                 {channel(1, "channel_one")});
        // The error has a fixed prefix and names the line of the fault, and the selection stays
        // empty: a guide that breaks off gives no partial result.
        QVERIFY(result.error.startsWith(QStringLiteral("xmltv parse error: ")));
        QVERIFY2(result.error.contains(QStringLiteral("line 9")), qPrintable(result.error));
        QVERIFY(result.selection.programmes.isEmpty());
    }

    void gzipCopyIsNoGuide()
    {
        // Compressed bytes handed over as they are must end in a parse error, not in an empty
        // guide that would look like a success.
        const XmlTvLoadResult result =
            load(readFile(fixture(QStringLiteral("iptv-org/epg.iptvx.one.content.xml.gz"))),
                 {channel(1, "x")});
        QVERIFY(result.error.startsWith(QStringLiteral("xmltv parse error: ")));
    }

    // ---- Encodings ----

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QByteArray>("encoding"); // what the answer named
        QTest::addColumn<QString>("title");

        // The programme runs from 18:05 to 19:00 UTC, so it starts five minutes after kNow and
        // lies in the window. The rows put raw title bytes between this text and the closing tags.
        const QByteArray tail =
            "<tv><channel id=\"a\"/><programme channel=\"a\" start=\"20240501180500 +0000\" "
            "stop=\"20240501190000 +0000\"><title>";
        const QByteArray end = "</title></programme></tv>";
        // The first escaped pair is é in UTF-8; the four bytes after the blank are one character,
        // which takes two UTF-16 units in a QString.
        QTest::newRow("no declaration: UTF-8") << tail + "Perch\xC3\xA9 \xF0\x9F\x8E\xAC" + end
                                               << QByteArray() << QStringLiteral("Perché 🎬");
        QTest::newRow("declared ISO-8859-1")
            << "<?xml version='1.0' encoding='ISO-8859-1'?>" + tail + "Perch\xE9" + end
            << QByteArray() << QStringLiteral("Perché");
        // Byte 80 is the euro sign in windows-1252 but a control character in ISO-8859-1, so the
        // one encoding can't stand in for the other.
        QTest::newRow("declared windows-1252")
            << "<?xml version='1.0' encoding='windows-1252'?>" + tail + "5 \x80" + end
            << QByteArray() << QStringLiteral("5 €");
        // A lone E9 before a tag is not valid UTF-8, so a reader that followed the declaration
        // would not get this title from it.
        QTest::newRow("the answer's charset wins over the declaration")
            << "<?xml version='1.0' encoding='UTF-8'?>" + tail + "Perch\xE9" + end
            << QByteArray("ISO-8859-1") << QStringLiteral("Perché");
        // The three bytes of the mark come before the first tag and must not count as text of the
        // document.
        QTest::newRow("UTF-8 with a byte order mark")
            << "\xEF\xBB\xBF" + tail + "Perch\xC3\xA9" + end << QByteArray()
            << QStringLiteral("Perché");
    }

    void encodings()
    {
        QFETCH(QByteArray, document);
        QFETCH(QByteArray, encoding);
        const XmlTvLoadResult result = load(document, {channel(1, "a")}, 48, kNow, encoding);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.selection.programmes.value(1).size(), 1);
        QTEST(result.selection.programmes.value(1).first().title, "title");
    }

    // Bytes that are not UTF-8 in a guide whose answer names no charset: the guide is read as
    // Latin-1 rather than lost. A charset the answer names is kept to strictly.
    void bytesThatAreNotUtf8_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QByteArray>("encoding"); // what the answer named
        QTest::addColumn<QString>("title");       // "" when the guide is an error
        // Counts the UTF-16 units of the decoded text. Latin-1 makes one unit of each byte, so the
        // figure is the size in bytes, less 3 when a byte order mark comes first.
        QTest::addColumn<qsizetype>("textLength");

        // The display name already holds a lone E9, so whatever is built on this text stops being
        // UTF-8 well before the title.
        const QByteArray head = "<tv><channel id=\"a\"><display-name>Caf\xE9</display-name>"
                                "</channel><programme channel=\"a\" "
                                "start=\"20240501180500 +0000\" stop=\"20240501190000 +0000\">";
        // Once one byte is not UTF-8, the UTF-8 sequences are Latin-1 characters too.
        const QByteArray stray = head + "<title>Perch\xE9 \xC3\xA9</title></programme></tv>";
        // The single byte E9 gives é, while the pair C3 A9, which UTF-8 would read as one é, gives
        // the two characters Ã and ©.
        const QString latin1 = QStringLiteral("Perché Ã©");
        QTest::newRow("no declaration")
            << QList<QByteArray>{stray} << QByteArray() << latin1 << stray.size();
        const QByteArray declared = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + stray;
        QTest::newRow("declared UTF-8")
            << QList<QByteArray>{declared} << QByteArray() << latin1 << declared.size();
        // Cut right after the stray byte and inside the two bytes of "é".
        const qsizetype afterStray = stray.indexOf('\xE9') + 1;
        // The first E9 is the one in the display name, so the first cut falls there; this second
        // cut falls in the title, between C3 and A9.
        const qsizetype insideE = stray.indexOf('\xC3') + 1;
        QTest::newRow("in pieces")
            << QList<QByteArray>{stray.left(afterStray),
                                 stray.mid(afterStray, insideE - afterStray), stray.mid(insideE)}
            << QByteArray() << latin1 << stray.size();
        // With the display name made valid, the E9 at the end of the first piece is the only bad
        // byte. In UTF-8 it would open a sequence of three bytes, so it proves wrong only when the
        // next piece begins with a tag.
        QByteArray utf8Head = head;
        utf8Head.replace("Caf\xE9", "Caf\xC3\xA9");
        // The expected length adds up bytes, as the é of the valid display name becomes two
        // characters in Latin-1 too. sizeof includes the literal's closing zero, hence the 1 taken
        // off.
        QTest::newRow("the one stray byte ends a piece")
            << QList<QByteArray>{utf8Head + "<title>Perch\xE9", "</title></programme></tv>"}
            << QByteArray() << QStringLiteral("Perché")
            << utf8Head.size() + qsizetype(sizeof "<title>Perch\xE9</title></programme></tv>") - 1;
        const QByteArray bom = "\xEF\xBB\xBF" + stray;
        QTest::newRow("after a byte order mark")
            << QList<QByteArray>{bom} << QByteArray() << latin1 << bom.size() - 3;
        // The first piece may end inside the mark: it is still the mark, not three characters.
        QTest::newRow("a byte order mark in pieces")
            << QList<QByteArray>{bom.left(1), bom.mid(1, 1), bom.mid(2)} << QByteArray() << latin1
            << bom.size() - 3;
        // A channel after the programmes changes the matching: the programmes are read twice.
        const QByteArray late =
            "<tv><programme channel=\"b\" start=\"20240501180500 +0000\" "
            "stop=\"20240501190000 +0000\"><title>Perch\xE9</title></programme>"
            "<channel id=\"b\"><display-name>Canale</display-name></channel></tv>";
        // Channel b is found only through the name Canale, which comes after its programme, so the
        // choice of Latin-1 has to hold for the second pass as well.
        QTest::newRow("two passes")
            << QList<QByteArray>{late} << QByteArray() << QStringLiteral("Perché") << late.size();
        QTest::newRow("the answer named UTF-8")
            << QList<QByteArray>{stray} << QByteArray("UTF-8") << QString() << qsizetype(0);
        QTest::newRow("the answer named Latin-1")
            << QList<QByteArray>{stray} << QByteArray("ISO-8859-1") << latin1 << stray.size();
        // Valid UTF-8 with a character XML forbids is no encoding fault: still an error.
        QTest::newRow("a control character")
            << QList<QByteArray>{head + "<title>Perch\xC3\xA9 \x01</title></programme></tv>"}
            << QByteArray() << QString() << qsizetype(0);
    }
    void bytesThatAreNotUtf8()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QByteArray, encoding);
        QFETCH(QString, title);
        // Requested by name, not by guide id, so "two passes" needs the channel listed last.
        const XmlTvLoadResult result = XmlTvReader::load(
            chunks, encoding,
            {channel(1, "a", QStringLiteral("Uno")), channel(2, "", QStringLiteral("Canale"))}, 48,
            kNow);
        if (title.isEmpty()) {
            QVERIFY(result.error.startsWith(QStringLiteral("xmltv parse error: ")));
            return;
        }
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        // In the readable rows one of the two requested channels has the programme: the second in
        // the row with two passes, the first in the others. Joining both lists saves a column for
        // the id.
        const QList<EpgProgramme> programmes =
            result.selection.programmes.value(1) + result.selection.programmes.value(2);
        QCOMPARE(titles(programmes), QStringList{title});
        QTEST(result.textLength, "textLength");
    }

    void textLength()
    {
        // The emoji is four bytes in UTF-8 and two units in UTF-16, while é and the Greek letters
        // are two bytes and one unit. A count of bytes or of whole characters would give another
        // figure.
        const QByteArray utf8 = guide({{"a", "Perché 🎬 ΚΑΛΗΜΕΡΑ"}}, {});
        QCOMPARE(load(utf8, {channel(1, "a")}).textLength, QString::fromUtf8(utf8).size());
        // Here one byte is one unit, so the length has to follow the declared encoding and come
        // out as the size in bytes.
        const QByteArray latin1 = "<?xml version='1.0' encoding='ISO-8859-1'?><tv>\xE9\xE8</tv>";
        QCOMPARE(load(latin1, {channel(1, "a")}).textLength, latin1.size());
        // Split anywhere, even inside a character, the count is the same.
        const QList<QByteArray> pieces{utf8.left(41), utf8.mid(41, 1), utf8.mid(42)};
        QCOMPARE(XmlTvReader::utf16Length(pieces), QString::fromUtf8(utf8).size());
    }

    void bodyInPieces()
    {
        const QByteArray doc =
            guide({{"a.it", "Perché"}}, {{"a.it", kNow, kNow.addSecs(60), "Già"}});
        QList<QByteArray> pieces;
        // Seven bytes are less than a whole channel or programme tag, so tags and attributes are
        // cut across pieces and the parser has to carry its state from one to the next. The
        // channel is requested by name, so the display name must be put together again too.
        for (qsizetype i = 0; i < doc.size(); i += 7)
            pieces.append(doc.mid(i, 7));
        const XmlTvLoadResult result =
            XmlTvReader::load(pieces, QByteArray(), {channel(1, "", "Perché")}, 48, kNow);
        QCOMPARE(titles(result.selection.programmes.value(1)), QStringList{"Già"});
    }

    // ---- Documents from outside ----

    void entityExpansionIsBounded_data()
    {
        QTest::addColumn<QByteArray>("document");
        QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE tv [<!ENTITY l0 \"lol\">";
        // Each entity is ten references to the one before it, so l10 stands for ten to the tenth
        // copies of a three-letter text: about 30 GB out of a document of less than a kilobyte.
        for (int i = 1; i <= 10; ++i) {
            laughs += "<!ENTITY l" + QByteArray::number(i) + " \"";
            for (int k = 0; k < 10; ++k)
                laughs += "&l" + QByteArray::number(i - 1) + ";";
            laughs += "\">";
        }
        laughs += "]><tv><channel id=\"a\"><display-name>&l10;</display-name></channel></tv>";
        QTest::newRow("billion laughs") << laughs;

        // One large entity referenced again and again: no nesting, but the same blow-up.
        QByteArray quadratic = "<?xml version=\"1.0\"?><!DOCTYPE tv [<!ENTITY big \"" +
                               QByteArray(100000, 'x') +
                               "\">]><tv><channel id=\"a\"><display-name>";
        // 20,000 references to 100,000 characters would make 2 GB from a document of about 200 KB.
        // A limit on the depth of nesting alone would let this through.
        for (int i = 0; i < 20000; ++i)
            quadratic += "&big;";
        quadratic += "</display-name></channel></tv>";
        QTest::newRow("one entity, many references") << quadratic;

        QByteArray elements = "<?xml version=\"1.0\"?><!DOCTYPE tv [<!ENTITY e \"";
        // The entity holds 20,000 empty elements and is referenced 20,000 times: 400 million
        // elements without any text, so a limit on the length of text alone would not stop it.
        for (int i = 0; i < 20000; ++i)
            elements += "<x/>";
        elements += "\">]><tv>";
        for (int i = 0; i < 20000; ++i)
            elements += "&e;";
        elements += "</tv>";
        QTest::newRow("an entity of elements, many references") << elements;

        QByteArray attributes = "<?xml version=\"1.0\"?><!DOCTYPE tv [<!ENTITY big \"" +
                                QByteArray(100000, 'x') + "\">]><tv>";
        // Each id would grow to ten times 100,000 characters, so the 2,000 channels come to 2 GB,
        // this time in attribute values and not between tags.
        for (int i = 0; i < 2000; ++i)
            attributes += "<channel id=\"&big;&big;&big;&big;&big;&big;&big;&big;&big;&big;\"/>";
        attributes += "</tv>";
        QTest::newRow("an entity in attribute values, many references") << attributes;
    }

    void entityExpansionIsBounded()
    {
        QFETCH(QByteArray, document);
        const XmlTvLoadResult result = load(document, {channel(1, "a")});
        // Too much expansion is reported as a parse error, so the document is refused as a whole
        // instead of passing for a shorter guide.
        QVERIFY(result.error.startsWith(QStringLiteral("xmltv parse error: ")));
    }

    void declaredEntitiesStillExpand()
    {
        // The bounds checked above must leave ordinary entities working: &rete; expands to Rete &
        // Co, with the &amp; inside it resolved too, and the numeric reference gives é.
        const QByteArray doc =
            "<?xml version=\"1.0\"?><!DOCTYPE tv [<!ENTITY rete \"Rete &amp; Co\">]>"
            "<tv><channel id=\"a\"/><programme channel=\"a\" start=\"20240501180500 +0000\" "
            "stop=\"20240501190000 +0000\"><title>&rete; &#233;</title></programme></tv>";
        const XmlTvLoadResult result = load(doc, {channel(1, "a")});
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(titles(result.selection.programmes.value(1)), QStringList{"Rete & Co é"});
    }

    // No external entity or DTD is ever read, whatever names it: a local file (absolute or
    // relative), a file whose declarations would turn into programme titles, or a network
    // address. Each reference reads as nothing; the declared internal entities still expand.
    void externalEntitiesAreNeverRead_data()
    {
        // The part of the DOCTYPE between the square brackets. FILEURL and NETURL in it stand for
        // the temporary folder and the provider, whose addresses are known only while the test
        // runs.
        QTest::addColumn<QByteArray>("subset");
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("general, absolute file")
            << QByteArray("<!ENTITY s SYSTEM \"FILEURL/secret.txt\">") << QByteArray("Titolo &s;")
            << "Titolo";
        QTest::newRow("general, relative file") << QByteArray("<!ENTITY s SYSTEM \"secret.txt\">")
                                                << QByteArray("Titolo &s;") << "Titolo";
        // In XML the first declaration of an entity is the one that counts. If the file were read,
        // its own leaked would come first and the title would end in SEGRETO; niente appears only
        // when the file's declarations are not taken in.
        QTest::newRow("parameter, absolute file, its declarations")
            << QByteArray(
                   "<!ENTITY % x SYSTEM \"FILEURL/decls.ent\"> %x; <!ENTITY leaked \"niente\">")
            << QByteArray("Titolo &leaked;") << "Titolo niente";
        QTest::newRow("parameter, relative file, its declarations")
            << QByteArray("<!ENTITY % x SYSTEM \"decls.ent\"> %x; <!ENTITY leaked \"niente\">")
            << QByteArray("Titolo &leaked;") << "Titolo niente";
        QTest::newRow("parameter, public id and file")
            << QByteArray("<!ENTITY % x PUBLIC \"-//X//EN\" \"FILEURL/decls.ent\"> %x; "
                          "<!ENTITY leaked \"niente\">")
            << QByteArray("Titolo &leaked;") << "Titolo niente";
        QTest::newRow("general, network") << QByteArray("<!ENTITY s SYSTEM \"NETURL/entity\">")
                                          << QByteArray("Titolo &s;") << "Titolo";
        QTest::newRow("parameter, network")
            << QByteArray("<!ENTITY % x SYSTEM \"NETURL/decls\"> %x; <!ENTITY leaked \"niente\">")
            << QByteArray("Titolo &leaked;") << "Titolo niente";
    }
    void externalEntitiesAreNeverRead()
    {
        QFETCH(QByteArray, subset);
        QFETCH(QByteArray, title);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const auto write = [&](const QString &name, const QByteArray &text) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        // SEGRETO is written only to these files and to the provider's answer, so finding it in a
        // title would mean that one of them had been read.
        write(QStringLiteral("secret.txt"), "SEGRETO");
        write(QStringLiteral("decls.ent"), "<!ENTITY leaked \"SEGRETO\">");
        FakeProvider provider;
        QVERIFY(provider.listen());
        FakeResponse declarations;
        declarations.body = "<!ENTITY leaked \"SEGRETO\">";
        provider.setResponse(QStringLiteral("/decls"), declarations);
        // A relative name resolves against the working folder, usually the user's home.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        subset.replace("FILEURL", QUrl::fromLocalFile(dir.path()).toEncoded());
        subset.replace("NETURL", provider.baseUrl().toUtf8());
        const QByteArray doc = "<?xml version=\"1.0\"?><!DOCTYPE tv [" + subset +
                               "]><tv><channel id=\"a\"/><programme channel=\"a\" "
                               "start=\"20240501180500 +0000\" stop=\"20240501190000 +0000\">"
                               "<title>" +
                               title + "</title></programme></tv>";
        const XmlTvLoadResult result = load(doc, {channel(1, "a")});
        // Put back before the checks: a failed check returns at once, and the later tests would
        // then run in a folder that is deleted together with dir.
        QDir::setCurrent(before);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(titles(result.selection.programmes.value(1)), QStringList{expected});
        // The title alone could not show a fetch whose result was thrown away; the provider's list
        // of requests would.
        QVERIFY(provider.requests().isEmpty());
    }

    // A document that names an external DTD is read without it.
    void externalDtdIsNeverRead()
    {
        QTemporaryDir dir;
        QFile dtd(dir.filePath(QStringLiteral("tv.dtd")));
        QVERIFY(dtd.open(QIODevice::WriteOnly));
        dtd.write("<!ENTITY leaked \"SEGRETO\">");
        // Closing writes out what is still buffered, so the DTD is complete on disk when the
        // document is read.
        dtd.close();
        const QByteArray doc = "<?xml version=\"1.0\"?><!DOCTYPE tv SYSTEM \"" +
                               QUrl::fromLocalFile(dtd.fileName()).toEncoded() +
                               "\"><tv><channel id=\"a\"/><programme channel=\"a\" "
                               "start=\"20240501180500 +0000\" stop=\"20240501190000 +0000\">"
                               "<title>Titolo</title></programme></tv>";
        const XmlTvLoadResult result = load(doc, {channel(1, "a")});
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(titles(result.selection.programmes.value(1)), QStringList{"Titolo"});
    }

    // ---- The whole call ----

    void noChannelsMakeNoRequest()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        XtreamClient client(profileFor(provider));
        // With no channels to fill there is nothing to look for in a guide, so the call succeeds
        // with an empty map and the download is skipped.
        const auto result = providertest::run(client.xmlTvEpgForChannels({}, 48));
        QVERIFY(result.value);
        QVERIFY(result.value->isEmpty());
        QVERIFY(provider.requests().isEmpty());
    }

    void wholeCall()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        // The DTD the guide names is on the provider, so a fetch would show in its requests.
        const QByteArray dtd = provider.baseUrl().toUtf8() + "/xmltv.dtd";
        QByteArray doc = guide({{"a.it", "Perché"}, {"b.it", "B"}},
                               {{"a.it", kNow.addSecs(-600), kNow.addSecs(600), "Già in onda"},
                                {"a.it", kNow.addSecs(600), kNow.addSecs(1200), "Dopo"},
                                {"b.it", kNow, kNow.addSecs(600), "Altro"}});
        doc.replace("<tv>", "<!DOCTYPE tv SYSTEM \"" + dtd + "\">\n<tv>");
        FakeResponse answer;
        answer.headers = {{"Content-Type", "application/xml"}};
        answer.body = doc;
        // A chunked answer announces no length, so the client can't know the size of the guide
        // before it has arrived.
        answer.chunked = true;
        provider.setResponse(QStringLiteral("/xmltv.php"), answer);

        QStringList log;
        XtreamClient client(profileFor(provider), environment(&log));
        // Channel 7 is found by name: once its tags and the accented letter are gone, both sides
        // reduce to perch. Channel 8 asks for an id the guide doesn't have and gets no entry in
        // the result.
        const auto result = providertest::run(client.xmlTvEpgForChannels(
            {channel(7, "", "|IT| Perché [HD]"), channel(8, "none.it")}, 32));
        QVERIFY2(result.value, qPrintable(result.error.value_or(QString())));
        QCOMPARE(result.value->keys(), QList<qint64>{7});
        QCOMPARE(titles(result.value->value(7)), (QStringList{"Già in onda", "Dopo"}));

        const QList<RecordedRequest> requests = provider.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].path, QStringLiteral("/xmltv.php"));
        // The password contains an &, which would break the query in two if it went out unescaped,
        // so this comparison covers the encoding as well.
        QCOMPARE(requests[0].query,
                 (QList<QPair<QString, QString>>{{"username", "utente"}, {"password", kPassword}}));
        QCOMPARE(requests[0].header("User-Agent"), XtreamClient::userAgent());

        // The figure after bytes= is the number of UTF-16 units of the decoded guide, which its
        // accented letters make smaller than the number of bytes. The two programmes are those of
        // a.it; the one of b.it was not asked for and is not counted.
        QCOMPARE(log, (QStringList{QStringLiteral("[vorni:epg] xmltv bytes=%1 channels=2")
                                       .arg(QString::fromUtf8(doc).size()),
                                   "[vorni:epg] xmltv channelNames=2 mapped=1",
                                   "[vorni:epg] xmltv programmes=2"}));
    }

    void nothingMatched()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        provider.setResponse(
            QStringLiteral("/xmltv.php"),
            FakeProvider::file(fixture(QStringLiteral("library-samples/example.xml")), "text/xml"));
        QStringList log;
        XtreamClient client(profileFor(provider), environment(&log));
        const auto result = providertest::run(client.xmlTvEpgForChannels({channel(1, "x")}, 48));
        // A guide in which no requested channel is found is a success with an empty map, not an
        // error. The log then stops after the line with the names, without one for programmes.
        QVERIFY(result.value && result.value->isEmpty());
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[1], QStringLiteral("[vorni:epg] xmltv channelNames=2 mapped=0"));
    }

    void failures_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("error");
        // Shows how far the call got: 0 when the transfer itself failed, 1 when the body arrived
        // and its size was logged before the parser gave up.
        QTest::addColumn<int>("logLines");

        FakeResponse missing;
        missing.status = 404;
        missing.body = "no";
        QTest::newRow("HTTP status") << missing << "xmltv HTTP 404: 127.0.0.1/xmltv.php" << 0;
        // Part of the guide arrives, then nothing: the time-out still ends the call.
        FakeResponse stalled;
        stalled.body = guide({{"a.it", "A"}}, {});
        stalled.stallAfterBytes = 20;
        // The message names the nominal 120 seconds, though the scale of 0.002 set in the test
        // shortens the real wait to 0.24 s.
        QTest::newRow("time-out") << stalled << "xmltv timed out after 120s: 127.0.0.1" << 0;
        FakeResponse cut;
        cut.body = guide({{"a.it", "A"}}, {});
        cut.dropAfterBytes = 20;
        QTest::newRow("connection lost") << cut << "xmltv network error: " << 0;
        FakeResponse broken;
        broken.headers = {{"Content-Type", "text/xml"}};
        broken.body = readFile(fixture(QStringLiteral("library-samples/broken.xml")));
        QTest::newRow("not well-formed") << broken
                                         << "xmltv parse error: Opening and ending tag mismatch: "
                                            "title line 8 and programme (line 9, column 15)"
                                         << 1;
        // An answer without a body completes as a transfer and fails only in the parser, so its
        // size has been logged by then.
        FakeResponse empty;
        QTest::newRow("empty body")
            << empty << "xmltv parse error: Document is empty (line 1, column 1)" << 1;
    }

    void failures()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(int, logLines);
        FakeProvider provider;
        QVERIFY(provider.listen());
        provider.setResponse(QStringLiteral("/xmltv.php"), answer);
        QStringList log;
        XtreamClientEnvironment shortWaits = environment(&log);
        shortWaits.timeoutScale = 0.002;
        XtreamClient client(profileFor(provider), shortWaits);
        const auto result =
            providertest::run(client.xmlTvEpgForChannels({channel(1, "channel_one")}, 48));
        QVERIFY(!result.value);
        QFETCH(QString, error);
        if (error.endsWith(u' ')) // the network stack's own text follows
            QVERIFY2(result.error.value_or(QString()).startsWith(error), qPrintable(*result.error));
        else
            QCOMPARE(result.error.value_or(QString()), error);
        QCOMPARE(log.size(), logLines);
        // The error joins the log lines so that the loop searches them all for the start of the
        // password, which was part of the address requested and must not show in any of them.
        log << *result.error;
        for (const QString &line : std::as_const(log))
            QVERIFY(!line.contains(QStringLiteral("s3cr")));
    }

    // Latin-1 bytes under a UTF-8 declaration: read as the answer's charset says, and without
    // one, a stray byte no longer loses the whole guide.
    void latin1BytesInTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("the answer's charset wins") << QByteArray("text/xml; charset=ISO-8859-1");
        QTest::newRow("no charset, a stray byte") << QByteArray("text/xml");
    }
    void latin1BytesInTheAnswer()
    {
        QFETCH(QByteArray, contentType);
        FakeProvider provider;
        QVERIFY(provider.listen());
        FakeResponse answer;
        // Only this header differs between the rows. With a charset in it the declaration inside
        // the document is overruled; without one the lone E9 sends the reader to Latin-1. The
        // title comes out the same both ways.
        answer.headers = {{"Content-Type", contentType}};
        answer.body = "<?xml version='1.0' encoding='UTF-8'?><tv><channel id='a'/>"
                      "<programme channel='a' start='" +
                      xmlTvTime(kNow).toLatin1() + "' stop='" +
                      xmlTvTime(kNow.addSecs(60)).toLatin1() +
                      "'><title>Perch\xE9</title></programme></tv>";
        provider.setResponse(QStringLiteral("/xmltv.php"), answer);
        XtreamClient client(profileFor(provider), environment(nullptr));
        const auto result = providertest::run(client.xmlTvEpgForChannels({channel(1, "a")}, 48));
        QVERIFY2(result.value, qPrintable(result.error.value_or(QString())));
        QCOMPARE(titles(result.value->value(1)), QStringList{"Perché"});
    }

    // The guide has a limit of its own, apart from that of the other answers; a guide over it
    // ends the transfer as soon as the bytes received pass it.
    void guideSizeLimit()
    {
        FakeProvider provider;
        QVERIFY(provider.listen());
        XtreamClientEnvironment limits = environment(nullptr);
        limits.timeoutScale = 0.02; // a stalled guide ends in a time-out after 2.4 s
        limits.maxAnswerBytes = 1024;
        // Sixty-four times the limit for other answers, which leaves room for a guide that is over
        // the one and under the other.
        limits.maxGuideBytes = 64 * 1024;
        XtreamClient client(profileFor(provider), limits);

        QList<Programme> programmes;
        for (int i = 0; i < 40; ++i)
            programmes.append({"a.it", kNow.addSecs(i * 600), kNow.addSecs(i * 600 + 600)});
        FakeResponse small;
        small.body = guide({{"a.it", "A"}}, programmes);
        // The premise of the first half: unless the guide lies between the two limits, reading it
        // would not show that it has a limit of its own.
        QVERIFY(small.body.size() > 1024 && small.body.size() < 64 * 1024);
        provider.setResponse(QStringLiteral("/xmltv.php"), small);
        const auto read = providertest::run(client.xmlTvEpgForChannels({channel(1, "a.it")}, 48));
        QVERIFY2(read.value, qPrintable(read.error.value_or(QString())));
        // Forty programmes ten minutes apart are over in less than seven hours, inside the window
        // and below the limit of 48, so none is dropped.
        QCOMPARE(read.value->value(1).size(), 40);

        for (int i = 40; i < 4000; ++i)
            programmes.append({"a.it", kNow.addSecs(i * 600), kNow.addSecs(i * 600 + 600)});
        FakeResponse large;
        large.body = guide({{"a.it", "A"}}, programmes);
        large.chunked = true;
        // The server falls silent after 256 KiB, four times the limit, with more of the guide
        // still to send. A client that waited for the end would get the time-out error instead, so
        // the size error can come only from a check made while the bytes arrive.
        large.stallAfterBytes = 4 * 64 * 1024;
        QVERIFY(large.body.size() > large.stallAfterBytes);
        provider.setResponse(QStringLiteral("/xmltv.php"), large);
        const auto refused =
            providertest::run(client.xmlTvEpgForChannels({channel(1, "a.it")}, 48));
        QCOMPARE(
            refused.error.value_or(QString()),
            QStringLiteral("xmltv risposta troppo grande (oltre 64 KiB): 127.0.0.1/xmltv.php"));
        // The server notices the closed connection only once its events have been processed, so
        // the count is tried again until it reaches zero.
        QTRY_COMPARE(provider.connectionCount(), 0);
    }

private:
    // The failures test searches for the beginning of this value, so the two have to change
    // together.
    static inline const QString kPassword = QStringLiteral("s3cr3t&pw");

    // The address includes the port the provider listens on, so the tests call this after listen.
    static XtreamProfile profileFor(const FakeProvider &provider)
    {
        XtreamProfile profile;
        profile.serverUrl = provider.baseUrl();
        profile.username = QStringLiteral("utente");
        profile.password = kPassword;
        return profile;
    }

    // Fixes the client's present at kNow, as for the tests that call the reader directly. The list
    // is held by pointer and has to outlive the client; with a null pointer the lines are dropped.
    static XtreamClientEnvironment environment(QStringList *log)
    {
        XtreamClientEnvironment environment;
        environment.clock = [] { return kNow; };
        environment.epgLog = [log](const QString &line) {
            if (log)
                log->append(line);
        };
        return environment;
    }
};

QTEST_GUILESS_MAIN(XmlTvGuideTest)
#include "tst_xmltv_guide.moc"
