// The guide page's load against the loopback provider: the status line of each path, the
// limits, force, its callers, and what happens when the list or the shell goes away meanwhile.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <algorithm>

#include "fake_provider.h"
#include "shell_test_access.h"
#include "test_recorders.h"
#include "test_records.h"
#include "vorni_native_shell_state.h"

using A = ShellTestAccess;

namespace {

// The list, the live categories and channels, and the category chosen, as a catalogue load
// leaves them.
void arrange(VorniNativeShellState &shell, std::optional<XtreamProfile> profile,
             QList<XtreamCategory> categories, QList<LiveChannel> channels,
             QString categoryId = QString())
{
    // These go straight into the shell's state through the access class. Tests that expect an
    // empty request list rely on this step asking the provider for nothing. An empty category id
    // selects the channels of the whole list, as the 3/3 count for three channels without a
    // category shows.
    A::activeProfile(shell) = std::move(profile);
    A::liveCategories(shell) = std::move(categories);
    A::liveChannels(shell) = std::move(channels);
    A::liveCategoryId(shell) = std::move(categoryId);
}

// The shell's clock and the programme times both derive from this instant, so what falls in the
// guide's window does not depend on the day the test runs.
const QDateTime kNow = QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
// The ampersand separates parameters in a URL query, so a password that holds one must be encoded
// there. The password test searches the status texts for this plain form.
const QString kPassword = QStringLiteral("s3cret&pw");

// Offsets are relative to kNow and may be negative: -60 and 0 give 09:00 to 10:00, a programme
// that ends exactly now. The cast comes before the multiplication, so the seconds are computed in
// 64 bits.
EpgProgramme programme(const QString &title, int fromMinutes, int toMinutes)
{
    return testrecords::programme(title, kNow.addSecs(qint64(fromMinutes) * 60),
                                  kNow.addSecs(qint64(toMinutes) * 60));
}

// `count` programmes of `minutes` each from now on, titled after the channel.
QList<EpgProgramme> hours(const QString &name, int count, int minutes = 60)
{
    // The programmes lie back to back, each starting where the one before ends: hours("Uno", 3)
    // gives "Uno 0" from 10:00, "Uno 1" from 11:00 and "Uno 2" from 12:00 to 13:00. A count of 0
    // gives an empty list.
    QList<EpgProgramme> list;
    for (int i = 0; i < count; ++i)
        list << programme(name + QStringLiteral(" %1").arg(i), i * minutes, (i + 1) * minutes);
    return list;
}

// Keeps the order and any duplicates, so one comparison checks the content, the sorting and the
// merging of a channel's programmes.
QStringList titles(const QList<EpgProgramme> &programmes)
{
    QStringList result;
    for (const EpgProgramme &p : programmes)
        result << p.title;
    return result;
}

// Channel i (from 1): stream id i, guide id "c<i>.it", in category "1" when odd, "2" when even.
QList<LiveChannel> channels(int count)
{
    // The guide id must have the same form as the one xmlTv() writes, because that is how a
    // channel is matched to its programmes in the XMLTV document.
    QList<LiveChannel> list = testrecords::numberedChannels(count);
    for (LiveChannel &c : list)
        c = testrecords::withGuideId(c, QStringLiteral("c%1.it").arg(c.id));
    return list;
}

// Category "3" is listed, but channels() puts nothing in it, which gives the tests a category that
// exists and is empty.
const QList<XtreamCategory> kCategories{{QStringLiteral("1"), QStringLiteral("Dispari")},
                                        {QStringLiteral("2"), QStringLiteral("Pari")},
                                        {QStringLiteral("3"), QStringLiteral("Vuota")}};

// The conversion to UTC comes first because the offset is written as a fixed +0000. kNow becomes
// "20261215100000 +0000".
QByteArray xmlTime(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toUtf8() + " +0000";
}

// A guide with programmes per stream id (guide id "c<id>.it"); a channel given with no
// programmes is still listed in the guide.
FakeResponse xmlTv(const QMap<qint64, QList<EpgProgramme>> &guide)
{
    // Start and end must be set, as both are dereferenced below. Titles go into the XML as they
    // are, so they have to be plain text without markup characters.
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    // Two passes over the map put the channel elements ahead of the programme elements. An empty
    // map leaves a bare tv element, a valid guide that matches no channel.
    for (auto entry = guide.cbegin(); entry != guide.cend(); ++entry)
        body += "<channel id=\"c" + QByteArray::number(entry.key()) +
                ".it\"><display-name>x</display-name></channel>\n";
    for (auto entry = guide.cbegin(); entry != guide.cend(); ++entry)
        for (const EpgProgramme &p : entry.value())
            body += "<programme channel=\"c" + QByteArray::number(entry.key()) + ".it\" start=\"" +
                    xmlTime(*p.start) + "\" stop=\"" + xmlTime(*p.end) + "\"><title>" +
                    p.title.toUtf8() + "</title></programme>\n";
    FakeResponse response;
    response.headers = {{"Content-Type", "application/xml"}};
    response.body = body + "</tv>\n";
    return response;
}

FakeResponse shortGuide(const QList<EpgProgramme> &programmes)
{
    // Titles are sent in base64 and times as Unix seconds inside strings, the form in which
    // get_short_epg answers. An empty list gives a well-formed answer with no listings, which the
    // tests use as "answered, but nothing there", unlike an HTTP error.
    QByteArray body = "{\"epg_listings\":[";
    for (qsizetype i = 0; i < programmes.size(); ++i) {
        const EpgProgramme &p = programmes.at(i);
        // The explicit QByteArray turns the first plus into a concatenation of byte arrays; two
        // plain C strings cannot be added. The comma goes before an entry rather than after it, so
        // none trails at the end.
        body += (i > 0 ? "," : "") + QByteArray("{\"title\":\"") + p.title.toUtf8().toBase64() +
                "\",\"start_timestamp\":\"" + QByteArray::number(p.start->toSecsSinceEpoch()) +
                "\",\"stop_timestamp\":\"" + QByteArray::number(p.end->toSecsSinceEpoch()) + "\"}";
    }
    return FakeProvider::json(body + "]}");
}

FakeResponse status(int code)
{
    FakeResponse response;
    response.status = code;
    response.body = "error";
    return response;
}

// Every status text and busy-flag value the shell shows, in order.
struct ShellLog {
    // Create the log before starting the load, or its first texts are missed. The connection
    // captures this, so the log has to stay at its address while the shell can still emit; the
    // tests keep it as a local next to the shell.
    explicit ShellLog(VorniNativeShellState &shell)
    {
        StatusRecorder::follow(shell, statuses);
        QObject::connect(&shell, &VorniNativeShellState::changed, &shell, [this, &shell] {
            // The changed signal also fires for other reasons, so a value is stored only when it
            // differs from the last one. One load therefore reads {true, false} however many
            // signals it sends, and a flicker in between would show as extra entries. The empty
            // check comes first because constLast() needs an element.
            if (busy.isEmpty() || busy.constLast() != shell.loadingGuide())
                busy << shell.loadingGuide();
        });
    }
    QStringList statuses;
    QList<bool> busy;
};

// The expected error texts name the request, the HTTP status, the host and the path, with no port
// and no query string.
const QString kXmlTv500 = QStringLiteral("xmltv HTTP 500: 127.0.0.1/xmltv.php");
const QString kShort500 = QStringLiteral("get_short_epg HTTP 500: 127.0.0.1/player_api.php");
const QString kShort429 = QStringLiteral("get_short_epg HTTP 429: 127.0.0.1/player_api.php");

} // namespace

// The tests share one loopback provider. A test sets its answers with serve(), builds a shell with
// makeShell(), starts a load directly or through one of the shell's signals and requests, then
// compares the status texts, the programmes held and the requests the provider recorded. init()
// resets the provider in between, so no test depends on the one before.
class TestGuidePageLoading : public QObject {
    Q_OBJECT

private:
    FakeProvider m_provider;

    // Lists built here differ only in their id. A list with another id therefore has the same
    // server and login, and the shell can tell the two apart by the id alone.
    XtreamProfile profile(const QString &id = QStringLiteral("list")) const
    {
        XtreamProfile p;
        p.id = id;
        p.title = QStringLiteral("Lista");
        p.serverUrl = m_provider.baseUrl();
        p.username = QStringLiteral("utente");
        p.password = kPassword;
        return p;
    }

    std::unique_ptr<VorniNativeShellState> makeShell(QList<LiveChannel> live,
                                                     const QString &categoryId = QString(),
                                                     const QString &guideFolder = QString())
    {
        // The clock is pinned to kNow and the guide log is swallowed. The guide folder stays empty
        // except in the test of the kept guide, which passes a temporary one.
        ShellEnvironment environment;
        environment.clock = [] { return kNow; };
        environment.client.epgLog = [](const QString &) {};
        environment.client.guideFolder = guideFolder;
        auto shell = std::make_unique<VorniNativeShellState>(std::move(environment));
        // The spy is connected before the event loop runs again, so a restore that ends during the
        // wait is seen.
        QSignalSpy restored(shell.get(), &VorniNativeShellState::restoreFinished);
        // A warning instead of QVERIFY, because that macro leaves with a bare return, which does
        // not compile in a function that returns a value.
        if (!restored.wait(20000))
            qWarning("the shell did not finish restoring");
        // Set only after the wait, so that a restore still under way cannot replace this state.
        arrange(*shell, profile(), kCategories, std::move(live), categoryId);
        return shell;
    }

    // The guide document for every request; short guides per stream id (404 for the rest).
    void serve(FakeResponse guide, QHash<QString, FakeResponse> shortGuides = {})
    {
        // The answers are captured by value: they outlive this call, and a later serve() installs
        // a new handler without altering what an earlier one holds. The overlapping loads test
        // relies on that to give its two loads different answers.
        m_provider.setHandler(
            [guide, shortGuides](const RecordedRequest &request) -> std::optional<FakeResponse> {
                if (request.path == QLatin1String("/xmltv.php"))
                    return guide;
                if (request.queryValue(QStringLiteral("action")) == QLatin1String("get_short_epg"))
                    return shortGuides.value(request.queryValue(QStringLiteral("stream_id")),
                                             status(404));
                // Other requests, such as those of a catalogue load, get no answer from this
                // handler and are left to the provider's own default.
                return std::nullopt;
            });
    }

    QStringList shortGuideStreams() const
    {
        // Ids come in order of arrival and repeats are kept, so a comparison also shows a channel
        // asked twice or out of turn.
        QStringList ids;
        for (const RecordedRequest &request : m_provider.requests())
            if (request.queryValue(QStringLiteral("action")) == QLatin1String("get_short_epg"))
                ids << request.queryValue(QStringLiteral("stream_id"));
        return ids;
    }

    int xmlTvRequests() const
    {
        // The comparison adds 1 for a match and 0 otherwise.
        int count = 0;
        for (const RecordedRequest &request : m_provider.requests())
            count += request.path == QLatin1String("/xmltv.php");
        return count;
    }

    static void load(VorniNativeShellState &shell, bool force = false)
    {
        // waitFor runs an event loop until the load has ended, so the caller sees the final state.
        // Tests that must act during a load start it through the shell's own requests instead.
        QCoro::waitFor(shell.loadEpgPage(force));
    }

private slots:
    // When this check fails, Qt Test runs none of the test functions, so the others can count on a
    // listening provider.
    void initTestCase() { QVERIFY(m_provider.listen()); }
    void init()
    {
        // Runs before each test function and each data row. It forgets the requests recorded so
        // far and replaces the handler of the previous test with a guide that lists no channels.
        m_provider.clearRequests();
        serve(xmlTv({}));
    }

    void nothingHappensWithoutAListOrACatalogue_data()
    {
        // Each row lacks just one of the two things a load needs, so either alone must be enough
        // to stop it.
        QTest::addColumn<bool>("withList");
        QTest::addColumn<int>("channelCount");
        QTest::newRow("no active list") << false << 3;
        QTest::newRow("catalogue not loaded") << true << 0;
    }
    void nothingHappensWithoutAListOrACatalogue()
    {
        QFETCH(bool, withList);
        QFETCH(int, channelCount);
        auto shell = makeShell(channels(channelCount));
        // makeShell() puts a list in place, so the row without one has to take it away again.
        if (!withList)
            arrange(*shell, std::nullopt, kCategories, channels(channelCount));
        const QString before = shell->status();
        QSignalSpy changes(shell.get(), &VorniNativeShellState::changed);
        // Forced on purpose: even the load that would drop held programmes must leave the shell
        // silent, with no signal, no new status and no request.
        load(*shell, true);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(shell->status(), before);
        QVERIFY(m_provider.requests().isEmpty());
    }

    void aCategoryWithoutChannelsEndsAtOnce()
    {
        auto shell = makeShell(channels(4), QStringLiteral("3"));
        ShellLog log(*shell);
        load(*shell);
        QCOMPARE(log.statuses,
                 (QStringList{"Caricamento guida TV...", "Guida TV: nessun canale per la categoria "
                                                         "selezionata."}));
        // The busy flag also has to go off on this early way out, before any request is made.
        QCOMPARE(log.busy, (QList<bool>{true, false}));
        QVERIFY(m_provider.requests().isEmpty());
    }

    void anXmlTvCoveringEveryChannelNeedsNoShortGuide()
    {
        serve(xmlTv({{1, hours("Uno", 3)}, {2, hours("Due", 2)}, {3, hours("Tre", 4)}}));
        auto shell = makeShell(channels(3));
        ShellLog log(*shell);
        load(*shell);
        // The total adds up the three channels: 3 + 2 + 4 = 9. With programmes for all of them the
        // fallback has nothing to ask, so its texts are absent.
        QCOMPARE(
            log.statuses,
            (QStringList{"Caricamento guida TV...", "Guida TV: caricamento XMLTV...",
                         "XMLTV: 3/3 canali, 9 programmi", "Guida TV caricata (9 programmi)"}));
        QCOMPARE(log.busy, (QList<bool>{true, false}));
        QCOMPARE(xmlTvRequests(), 1);
        QVERIFY(shortGuideStreams().isEmpty());
        QCOMPARE(titles(shell->guideProgrammes().value(2)), (QStringList{"Due 0", "Due 1"}));
    }

    // Only the first 6 empty channels are asked, one after another with a pause between them,
    // 12 programmes each; when none gives anything the XMLTV error is the last word.
    void aFailedXmlTvFallsBackForSixOfTenEmptyChannels()
    {
        QHash<QString, FakeResponse> empty;
        for (int i = 1; i <= 10; ++i)
            empty.insert(QString::number(i), shortGuide({}));
        // The channels answer properly but with no listings. They count as tried rather than
        // failed, so no "limitato" text appears.
        serve(status(500), empty);
        auto shell = makeShell(channels(10));
        ShellLog log(*shell);
        QList<qint64> arrivals;
        QElapsedTimer clock;
        clock.start();
        connect(
            &m_provider, &FakeProvider::requestReceived, this, [&](const RecordedRequest &request) {
                if (request.queryValue(QStringLiteral("action")) == QLatin1String("get_short_epg"))
                    arrivals << clock.elapsed();
            });
        load(*shell);
        // The provider and the test object both outlive this function, so the connection must be
        // cut before the locals its lambda refers to go away.
        disconnect(&m_provider, &FakeProvider::requestReceived, this, nullptr);

        // The first answer already reads 5/10 because the channels past the limit are counted from
        // the start: 10 - 6 = 4, then one more for each answer, up to 10/10.
        QCOMPARE(log.statuses,
                 (QStringList{"Caricamento guida TV...", "Guida TV: caricamento XMLTV...",
                              "XMLTV non caricato: " + kXmlTv500,
                              "Guida TV fallback: 5/10 canali (0 da get_short_epg)",
                              "Guida TV fallback: 6/10 canali (0 da get_short_epg)",
                              "Guida TV fallback: 7/10 canali (0 da get_short_epg)",
                              "Guida TV fallback: 8/10 canali (0 da get_short_epg)",
                              "Guida TV fallback: 9/10 canali (0 da get_short_epg)",
                              "Guida TV fallback: 10/10 canali (0 da get_short_epg)",
                              "XMLTV non caricato: " + kXmlTv500}));
        QCOMPARE(shortGuideStreams(), (QStringList{"1", "2", "3", "4", "5", "6"}));
        for (const RecordedRequest &request : m_provider.requests())
            if (request.queryValue(QStringLiteral("action")) == QLatin1String("get_short_epg"))
                QCOMPARE(request.queryValue(QStringLiteral("limit")), QStringLiteral("12"));
        QCOMPARE(arrivals.size(), 6);
        // Six arrivals give five gaps. Only a lower bound is checked, so a slow machine that
        // stretches the pauses does not fail the test.
        for (qsizetype i = 1; i < arrivals.size(); ++i)
            QVERIFY2(arrivals.at(i) - arrivals.at(i - 1) >= 115,
                     qPrintable(QStringLiteral("request %1 after %2 ms")
                                    .arg(i)
                                    .arg(arrivals.at(i) - arrivals.at(i - 1))));
        // The channels tried hold an empty entry and are tried again next time; the others
        // have none.
        QCOMPARE(shell->guideProgrammes().keys(), (QList<qint64>{1, 2, 3, 4, 5, 6}));
        // value() also returns an empty list for a missing key, so it is the comparison of the
        // keys above that proves the entries exist.
        QVERIFY(shell->guideProgrammes().value(1).isEmpty());
        QCOMPARE(log.busy, (QList<bool>{true, false}));
    }

    void fallbackFailuresCountTheRateLimit()
    {
        // Four channels, four outcomes in order: a plain error, a rate limit, two programmes, a
        // rate limit again. No failure may end the loop, or channel 3 would not be reached.
        serve(status(500), {{QStringLiteral("1"), status(500)},
                            {QStringLiteral("2"), status(429)},
                            {QStringLiteral("3"), shortGuide(hours("Tre", 2))},
                            {QStringLiteral("4"), status(429)}});
        auto shell = makeShell(channels(4));
        ShellLog log(*shell);
        load(*shell);
        // The 500 of channel 1 leaves the rate limit count out of the text; the two 429 answers
        // raise it to 1 and then 2. Failed channels do not advance the progress either, so channel
        // 3 reads 1/4 although it is the third one asked. As it gave programmes, the load ends as
        // a success.
        QCOMPARE(log.statuses,
                 (QStringList{"Caricamento guida TV...", "Guida TV: caricamento XMLTV...",
                              "XMLTV non caricato: " + kXmlTv500,
                              "Guida TV fallback limitato: " + kShort500,
                              "Guida TV fallback limitato (1 rate limit): " + kShort429,
                              "Guida TV fallback: 1/4 canali (1 da get_short_epg)",
                              "Guida TV fallback limitato (2 rate limit): " + kShort429,
                              "Guida TV caricata (2 programmi)"}));
        QCOMPARE(titles(shell->guideProgrammes().value(3)), (QStringList{"Tre 0", "Tre 1"}));
        // contains() comes first because value() alone cannot tell an empty entry from none: a
        // failed channel must hold an empty one.
        QVERIFY(shell->guideProgrammes().contains(2));
        QVERIFY(shell->guideProgrammes().value(2).isEmpty());
    }

    // The XMLTV matched both channels, but nothing of theirs lies in the window.
    void nothingInTheWindow_data()
    {
        QTest::addColumn<FakeResponse>("fallback");
        QTest::addColumn<QString>("last");
        // Without programmes the last text reports the match count instead of an error, since the
        // XMLTV itself arrived. In the other row each of the two channels gets one programme,
        // hence 2.
        QTest::newRow("fallback finds nothing")
            << shortGuide({}) << "XMLTV caricato, ma nessun programma futuro mappato (2/2 canali).";
        QTest::newRow("fallback finds something")
            << shortGuide(hours("Breve", 1)) << "Guida TV caricata (2 programmi)";
    }
    void nothingInTheWindow()
    {
        QFETCH(FakeResponse, fallback);
        QFETCH(QString, last);
        // Two days ago: before any window of a channel without archive.
        const QList<EpgProgramme> old{programme("Vecchio", -2 * 24 * 60, -2 * 24 * 60 + 60)};
        serve(xmlTv({{1, old}, {2, old}}),
              {{QStringLiteral("1"), fallback}, {QStringLiteral("2"), fallback}});
        auto shell = makeShell(channels(2));
        ShellLog log(*shell);
        load(*shell);
        // Matching a channel and keeping its programmes are counted apart. Both channels match,
        // yet they hold nothing, so both still go to the fallback.
        QCOMPARE(log.statuses.at(2), QStringLiteral("XMLTV: 2/2 canali, 0 programmi"));
        QCOMPARE(log.statuses.constLast(), last);
        QCOMPARE(shortGuideStreams(), (QStringList{"1", "2"}));
    }

    // Force drops what is held for the loaded channels before the XMLTV request; without it
    // the new programmes are merged in. Channels outside the page keep theirs either way.
    void forceDropsOnlyTheLoadedChannels_data()
    {
        QTest::addColumn<bool>("force");
        QTest::addColumn<QStringList>("first");
        QTest::newRow("no force: merged") << false << QStringList{"Prima", "Uno 0", "Uno 1"};
        QTest::newRow("force: replaced") << true << QStringList{"Uno 0", "Uno 1"};
    }
    void forceDropsOnlyTheLoadedChannels()
    {
        QFETCH(bool, force);
        QFETCH(QStringList, first);
        // The short guide of channel 3 is empty, so "Tre 0" can come only from the XMLTV.
        serve(xmlTv({{1, hours("Uno", 2)}, {3, hours("Tre", 1)}}),
              {{QStringLiteral("3"), shortGuide({})}});
        auto shell = makeShell(channels(4), QStringLiteral("1")); // channels 1 and 3
        // "Prima" ends at 10:00, exactly when "Uno 0" begins. The two do not overlap, so a merge
        // has no reason to discard either.
        A::guideProgrammes(*shell) = {{1, {programme("Prima", -60, 0)}},
                                      {2, {programme("Altra categoria", 0, 60)}}};
        // What the request sees when it is made: with force the entry is gone already.
        QList<EpgProgramme> heldAtRequest;
        // Each request overwrites the value, so this holds what was there at the last one. The
        // XMLTV covers channels 1 and 3, which makes it the only request.
        connect(&m_provider, &FakeProvider::requestReceived, this, [&](const RecordedRequest &) {
            heldAtRequest = shell->guideProgrammes().value(1);
        });
        load(*shell, force);
        disconnect(&m_provider, &FakeProvider::requestReceived, this, nullptr);
        // The list must be empty exactly when forced. The row without force must see "Prima" here,
        // which also proves that the lambda ran.
        QCOMPARE(heldAtRequest.isEmpty(), force);
        QCOMPARE(titles(shell->guideProgrammes().value(1)), first);
        QCOMPARE(titles(shell->guideProgrammes().value(2)), QStringList{"Altra categoria"});
        QCOMPARE(titles(shell->guideProgrammes().value(3)), QStringList{"Tre 0"});
    }

    // Only the first 40 channels of the category are loaded, with at most 48 programmes each.
    void loadsTheFirstFortyChannels()
    {
        // Channel 1 gets 60 programmes of 20 minutes, more than the limit per channel; the others
        // get one each.
        QMap<qint64, QList<EpgProgramme>> guide;
        for (int i = 1; i <= 45; ++i)
            guide.insert(i, hours(QStringLiteral("C%1").arg(i), i == 1 ? 60 : 1, 20));
        serve(xmlTv(guide));
        auto shell = makeShell(channels(45));
        ShellLog log(*shell);
        load(*shell);
        // Channel 1 is cut to 48 and the other 39 loaded channels bring one each: 48 + 39 = 87.
        // The total in the text is 40, not 45, because the limit applies before the counting.
        QCOMPARE(log.statuses.at(2), QStringLiteral("XMLTV: 40/40 canali, 87 programmi"));
        QCOMPARE(shell->guideProgrammes().size(), 40);
        QVERIFY(!shell->guideProgrammes().contains(41));
        QCOMPARE(shell->guideProgrammes().value(1).size(), 48);
        QCOMPARE(shell->epgPageChannelsValue().value<QList<LiveChannel>>().size(), 40);
        QVERIFY(shortGuideStreams().isEmpty());
    }

    void errorTextsNeverShowThePassword()
    {
        // This body is neither a guide nor valid JSON, and it repeats the password. Both requests
        // get it, so an error text that quoted the answer would give the password away.
        FakeResponse echo = FakeProvider::json("<html>password=" + kPassword.toUtf8() + "</html>");
        serve(echo, {{QStringLiteral("1"), echo}});
        auto shell = makeShell(channels(1));
        ShellLog log(*shell);
        load(*shell);
        // The count makes sure that the failures were really shown; with fewer texts the loop
        // below could pass without having looked at them.
        QCOMPARE(log.statuses.size(), 5);
        for (const QString &text : std::as_const(log.statuses))
            QVERIFY2(!text.contains(kPassword), qPrintable(text));
    }

    // Entering the page loads it; entering it again while shown forces the load.
    void enteringTheSectionLoads()
    {
        serve(xmlTv({{1, hours("Uno", 1)}}), {{QStringLiteral("2"), shortGuide({})}});
        auto shell = makeShell(channels(2));
        A::guideProgrammes(*shell) = {{1, {programme("Prima", -60, 0)}}};
        shell->requestChangeSection(int(AppSection::epg));
        // The total also counts what was already held: "Prima" and "Uno 0" make 2.
        QTRY_COMPARE(shell->status(), QStringLiteral("Guida TV caricata (2 programmi)"));
        QCOMPARE(titles(shell->guideProgrammes().value(1)), (QStringList{"Prima", "Uno 0"}));
        shell->requestChangeSection(int(AppSection::epg));
        // Checked without waiting: the forced load has to replace the old final text before the
        // call returns, so the wait below cannot be met by the first load's result. The total then
        // drops to 1 because "Prima" is gone.
        QCOMPARE(shell->status(), QStringLiteral("Guida TV: caricamento XMLTV..."));
        QTRY_COMPARE(shell->status(), QStringLiteral("Guida TV caricata (1 programmi)"));
        QCOMPARE(titles(shell->guideProgrammes().value(1)), QStringList{"Uno 0"});
        QCOMPARE(xmlTvRequests(), 2);
    }

    void theCategorySelectReloadsForced()
    {
        serve(xmlTv({{1, hours("Uno", 1)}, {2, hours("Due", 1)}}));
        auto shell = makeShell(channels(2), QStringLiteral("1"));
        A::guideProgrammes(*shell) = {{2, {programme("Prima", -60, 0)}}};
        // "Prima" is held for channel 2, which the new category shows. Its absence afterwards is
        // what proves that the reload was forced.
        shell->changeEpgCategory(QStringLiteral("2"));
        QCOMPARE(shell->liveCategoryId(), QStringLiteral("2"));
        // This would pass at once with the flag off, so it relies on changeEpgCategory() turning
        // the flag on before it returns.
        QTRY_VERIFY(!shell->loadingGuide());
        QCOMPARE(shell->status(), QStringLiteral("Guida TV caricata (1 programmi)"));
        QCOMPARE(titles(shell->guideProgrammes().value(2)), QStringList{"Due 0"});
        QVERIFY(!shell->guideProgrammes().contains(1));
    }

    void refreshAndACachedCatalogueReloadForced_data()
    {
        QTest::addColumn<bool>("cachedCatalogue");
        QTest::newRow("Aggiorna") << false;
        QTest::newRow("catalogue restored from the cache") << true;
    }
    void refreshAndACachedCatalogueReloadForced()
    {
        QFETCH(bool, cachedCatalogue);
        serve(xmlTv({{1, hours("Uno", 1)}}));
        auto shell = makeShell(channels(1));
        A::guideProgrammes(*shell) = {{1, {programme("Prima", -60, 0)}}};
        // The signal is emitted directly in place of restoring a catalogue, so the row tests just
        // what the shell does on it.
        if (cachedCatalogue)
            emit shell->guidePageReloadNeeded();
        else
            shell->requestRefreshEpgPage();
        // The flag must be on right after the call; otherwise the wait that follows would end
        // before the load had begun.
        QVERIFY(shell->loadingGuide());
        QTRY_VERIFY(!shell->loadingGuide());
        QCOMPARE(titles(shell->guideProgrammes().value(1)), QStringList{"Uno 0"});
    }

    // With the guide kept: what reads it and what asks the provider for it again.
    void whatFetchesTheKeptGuideAgain_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("newRequests");
        QTest::newRow("category change") << "category" << 0;
        QTest::newRow("entering the section again") << "section" << 0;
        QTest::newRow("Aggiorna") << "refresh" << 1;
        QTest::newRow("another list chosen") << "list" << 1;
        QTest::newRow("Ricarica dal provider") << "reload" << 1;
    }
    void whatFetchesTheKeptGuideAgain()
    {
        QFETCH(QString, action);
        // Declared before the shell, so the folder is removed only after the shell that uses it is
        // gone.
        QTemporaryDir folder;
        serve(xmlTv({{1, hours("Uno", 1)}, {2, hours("Due", 1)}}));
        auto shell = makeShell(channels(2), QStringLiteral("1"), folder.path());
        QTRY_VERIFY(!shell->loadingGuide());
        load(*shell, true);
        QCOMPARE(titles(shell->guideProgrammes().value(1)), QStringList{"Uno 0"});
        // Counted after a complete load, so the difference at the end belongs to the action alone.
        // At least one request must have gone out, or a later difference of 0 would not show that
        // the kept guide was read.
        const int before = xmlTvRequests();
        QVERIFY(before >= 1);

        if (action == "category") {
            shell->changeEpgCategory(QStringLiteral("2"));
        } else if (action == "section") {
            // Forced, and still expected to make no new request: force drops the programmes held
            // in memory, not the guide kept in the folder.
            emit shell->epgPageLoadRequested(true);
        } else if (action == "refresh") {
            shell->requestRefreshEpgPage();
        } else {
            // The catalogue load that follows fails here (the provider serves only the guide);
            // the guide page then loads for the list's channels again.
            QSignalSpy finished(shell.get(), &VorniNativeShellState::catalogLoadFinished);
            // The profile is the one already active, so choosing the same list again is enough to
            // fetch the guide anew.
            if (action == "list")
                QCoro::waitFor(A::selectProfile(*shell, profile()));
            else
                shell->requestReloadCatalog();
            // The signal may already have come while the selection was awaited, and wait() sees
            // only later ones, so the count is checked first.
            QVERIFY(finished.count() > 0 || finished.wait(10000));
            arrange(*shell, profile(), kCategories, channels(2), QStringLiteral("2"));
            // The task is not awaited here; the wait on the busy flag below covers it as it does
            // the other actions.
            shell->loadEpgPage(true);
        }
        QTRY_VERIFY(!shell->loadingGuide());
        QCOMPARE(shell->status(), QStringLiteral("Guida TV caricata (1 programmi)"));
        // The category change and the two catalogue reloads end on category "2", the section and
        // refresh rows stay on "1", so the channel to check follows from the category.
        if (shell->liveCategoryId() == QLatin1String("2"))
            QCOMPARE(titles(shell->guideProgrammes().value(2)), QStringList{"Due 0"});
        else
            QCOMPARE(titles(shell->guideProgrammes().value(1)), QStringList{"Uno 0"});
        QFETCH(int, newRequests);
        QCOMPARE(xmlTvRequests() - before, newRequests);
    }

    // Two loads at once (a category change during a load): the busy flag stays on until the
    // last one ends, and each merges its own channels.
    void overlappingLoadsKeepTheBusyFlagToTheEnd()
    {
        FakeResponse slow = xmlTv({{1, hours("Uno", 1)}, {2, hours("Due", 1)}});
        slow.delayMs = 400;
        serve(slow);
        auto shell = makeShell(channels(2), QStringLiteral("1"));
        ShellLog log(*shell);
        shell->requestRefreshEpgPage();
        // The first load has its slow answer once the provider has its request.
        const auto guideAsked = [this] {
            // Kept in a local so that both iterators belong to the same list.
            const QList<RecordedRequest> requests = m_provider.requests();
            return std::any_of(requests.cbegin(), requests.cend(), [](const RecordedRequest &r) {
                return r.path == QLatin1String("/xmltv.php");
            });
        };
        QTRY_VERIFY(guideAsked());
        FakeResponse quick = xmlTv({{1, hours("Uno", 1)}, {2, hours("Due", 1)}});
        serve(quick);
        shell->changeEpgCategory(QStringLiteral("2"));
        // The second load overtakes the first, whose answer is delayed by 400 ms. The flag checked
        // next is therefore held on by the first load alone.
        QTRY_COMPARE(shell->status(), QStringLiteral("Guida TV caricata (1 programmi)"));
        QVERIFY(shell->loadingGuide());
        QTRY_VERIFY(!shell->loadingGuide());
        QCOMPARE(log.busy, (QList<bool>{true, false}));
        // Channel 1 comes from the first load, which ended after the category had moved on to "2";
        // its programmes are kept all the same.
        QCOMPARE(shell->guideProgrammes().keys(), (QList<qint64>{1, 2}));
    }

    // After a switch to another list its stream ids name other channels: the old list's
    // late answer is dropped.
    void aLoadThatEndsAfterAListSwitchLeavesTheNewListAlone()
    {
        FakeResponse slow = xmlTv({{1, hours("Vecchia lista", 1)}});
        slow.delayMs = 500;
        serve(slow);
        auto shell = makeShell(channels(1));
        shell->requestRefreshEpgPage();
        // The answer to the old list takes 500 ms, so its load is meant to be still waiting when
        // the list changes. Stream id 1 exists in both lists, and a late merge would put the old
        // programmes under the new list's channel.
        QCoro::waitFor(A::selectProfile(*shell, profile(QStringLiteral("other"))));
        QTRY_VERIFY_WITH_TIMEOUT(!shell->loadingGuide(), 10000);
        // A fixed pause: the old list's answer comes meanwhile, and nothing may take it.
        QTest::qWait(700);
        QVERIFY(shell->guideProgrammes().isEmpty());
        QVERIFY(!shell->loadingGuide());
    }

    void aDisposedShellIsLeftAlone()
    {
        FakeResponse slow = xmlTv({{1, hours("Tardi", 1)}});
        slow.delayMs = 300;
        serve(slow);
        auto shell = makeShell(channels(1));
        shell->requestRefreshEpgPage();
        // Connected after the load has started, so its opening changes are not counted, but before
        // dispose(), so a signal from that call would be.
        QSignalSpy changes(shell.get(), &VorniNativeShellState::changed);
        shell->dispose();
        // A fixed pause: the late answer comes meanwhile, and the shell must not change.
        QTest::qWait(600);
        QCOMPARE(changes.count(), 0);
        QVERIFY(shell->guideProgrammes().isEmpty());
        // Entering the section of a disposed shell starts nothing.
        m_provider.clearRequests();
        emit shell->epgPageLoadRequested(true);
        // A fixed pause: no request may go out meanwhile.
        QTest::qWait(50);
        QVERIFY(m_provider.requests().isEmpty());
    }

    // The page's fallback hangs on a provider that stopped answering: the selected channel's
    // own load still ends, and its programmes are not held behind the page's load.
    void aStalledPageLoadLeavesTheSelectedChannelsGuideAlone()
    {
        FakeResponse stalled = FakeProvider::json("{\"epg_listings\": []}");
        stalled.stallAfterBytes = 0;
        FakeResponse due = shortGuide(hours("Due", 2));
        due.delayMs = 300;
        // The XMLTV lists no channel, so the page's load falls back to short guides and stops at
        // channel 1. The delay of channel 2 leaves time to see its own busy flag on.
        serve(xmlTv({}), {{QStringLiteral("1"), stalled}, {QStringLiteral("2"), due}});
        auto shell = makeShell(channels(3));
        shell->requestRefreshEpgPage();
        // Waits until the page's load is stuck on channel 1, so the request for channel 2 below
        // can come only from the selection.
        QTRY_COMPARE(shortGuideStreams(), QStringList{"1"});

        shell->requestSelectLiveChannel(2);
        QVERIFY(shell->loadingChannelGuide());
        QTRY_COMPARE(titles(shell->channelProgrammes()), (QStringList{"Due 0", "Due 1"}));
        QVERIFY(!shell->loadingChannelGuide());
        // The side bar still shows that a guide load runs.
        QVERIFY(shell->loadingGuide());
        QVERIFY(shell->busy());
        // Channel 2 appears once and channel 3 not at all: the page's load did not get past
        // channel 1.
        QCOMPARE(shortGuideStreams(), (QStringList{"1", "2"}));
    }

    void choosingAChannelSelectsItAndLoadsItsGuide()
    {
        // With nothing in the XMLTV, the programmes can come only from the short guide of channel
        // 2.
        serve(xmlTv({}), {{QStringLiteral("2"), shortGuide(hours("Due", 2))}});
        auto shell = makeShell(channels(3));
        const QString before = shell->status();
        shell->requestChooseGuideChannel(2);
        QCOMPARE(shell->selectedChannel()->id, 2);
        QTRY_VERIFY(!shell->loadingGuide());
        QCOMPARE(titles(shell->channelProgrammes()), (QStringList{"Due 0", "Due 1"}));
        // Choosing a channel loads its guide quietly: the status text from before must still stand
        // when the load is over.
        QCOMPARE(shell->status(), before);
        QCOMPARE(shell->section(), AppSection::home);
    }
};

// Runs with a QCoreApplication and no GUI. The moc include below is needed because the class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestGuidePageLoading)
#include "tst_guide_page_loading.moc"
