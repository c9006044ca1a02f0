// A live channel's programmes: the merge of the two sources, the failure rules, overlapping
// loads, and the live screen's select and play actions, against the loopback provider.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include "fake_provider.h"
#include "shell_test_access.h"
#include "test_recorders.h"
#include "test_records.h"
#include "vorni_native_shell_state.h"

using A = ShellTestAccess;

namespace {

// A fixed present: makeShell gives both the shell and its client a clock that returns this moment,
// so the minute offsets in the tests mean the same on every run.
const QDateTime kNow = QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
// The ampersand separates parameters in a query string, so this password reaches the provider
// whole only if the request encodes it. The failure table searches each recorded status text for
// this exact value.
const QString kPassword = QStringLiteral("s3cret&pw");

QDateTime at(int minutes)
{
    // The cast widens before the multiplication, so the seconds are computed in 64 bits. Negative
    // offsets lie in the past: at(-30) is 09:30 and at(90) is 11:30.
    return kNow.addSecs(qint64(minutes) * 60);
}

// A programme from `from` to `to` minutes after now; a missing time is none.
EpgProgramme programme(const QString &title, std::optional<int> from, std::optional<int> to,
                       const QString &description = QString())
{
    // The conditions test whether an offset is present, not its value, so 0 gives kNow and not a
    // missing time.
    return testrecords::programme(title, from ? std::optional(at(*from)) : std::nullopt,
                                  to ? std::optional(at(*to)) : std::nullopt, description);
}

QStringList titles(const QList<EpgProgramme> &programmes)
{
    // Keeps order and repeats, so a comparison of titles also checks the sorting and the number of
    // entries.
    QStringList result;
    for (const EpgProgramme &p : programmes)
        result << p.title;
    return result;
}

// A short-guide answer as panels send it: titles in Base64, times as Unix seconds.
FakeResponse shortGuide(const QList<EpgProgramme> &programmes)
{
    // Base64 leaves no quotes or backslashes in the text, so the JSON can be put together by hand.
    // Each programme must have both times, because they are dereferenced without a check. An empty
    // list gives an empty epg_listings array, which is a valid answer and not a failure.
    QByteArray body = "{\"epg_listings\":[";
    for (qsizetype i = 0; i < programmes.size(); ++i) {
        const EpgProgramme &p = programmes.at(i);
        if (i > 0)
            body += ',';
        body += "{\"title\":\"" + p.title.toUtf8().toBase64() + "\",\"description\":\"" +
                p.description.toUtf8().toBase64() + "\",\"start_timestamp\":\"" +
                QByteArray::number(p.start->toSecsSinceEpoch()) + "\",\"stop_timestamp\":\"" +
                QByteArray::number(p.end->toSecsSinceEpoch()) + "\"}";
    }
    return FakeProvider::json(body + "]}");
}

QByteArray xmlTime(const QDateTime &time)
{
    // The suffix is fixed at +0000, so the time must be turned into UTC first; otherwise local
    // digits would be labelled as UTC and the instant would shift. For example, at(90) ends in
    // 113000 +0000.
    return time.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toUtf8() + " +0000";
}

// A guide with one programme list per guide channel id.
FakeResponse xmlTv(const QList<QPair<QByteArray, QList<EpgProgramme>>> &channels)
{
    // Ids, titles and descriptions go in unescaped, so test data must not contain markup
    // characters such as an ampersand or a less-than sign. Both times are dereferenced and must be
    // set. With no channels the result is still a well-formed document with an empty tv element.
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    for (const auto &[id, programmes] : channels)
        body += "<channel id=\"" + id + "\"><display-name>" + id + "</display-name></channel>\n";
    // A second pass over the same list, so that every channel element stands before the first
    // programme element, as XMLTV orders them.
    for (const auto &[id, programmes] : channels)
        for (const EpgProgramme &p : programmes)
            body += "<programme channel=\"" + id + "\" start=\"" + xmlTime(*p.start) +
                    "\" stop=\"" + xmlTime(*p.end) + "\"><title>" + p.title.toUtf8() +
                    "</title><desc>" + p.description.toUtf8() + "</desc></programme>\n";
    FakeResponse response;
    response.headers = {{"Content-Type", "application/xml"}};
    response.body = body + "</tv>\n";
    return response;
}

FakeResponse status(int code)
{
    FakeResponse response;
    response.status = code;
    response.body = "error";
    return response;
}

FakeResponse delayed(FakeResponse response, int delayMs)
{
    // The response was taken by value, so the caller's answer keeps its own delay and can be
    // served undelayed elsewhere.
    response.delayMs = delayMs;
    return response;
}

LiveChannel channel(qint64 id, const QString &name, const QString &guideId)
{
    // The two ids serve different sources: the number is the stream_id of a short-guide request,
    // while guideId is matched with the channel ids in the XMLTV document.
    return testrecords::withGuideId(testrecords::channel(id, name), guideId);
}

// Every status text and busy-flag value the shell shows, in order.
struct ShellLog {
    explicit ShellLog(VorniNativeShellState &shell)
    {
        StatusRecorder::follow(shell, statuses);
        QObject::connect(&shell, &VorniNativeShellState::changed, &shell, [this, &shell] {
            // Only a change of value is stored, though the first signal is stored whatever the
            // flag is. A log of false, true, false therefore means one unbroken busy period,
            // however many signals came in between.
            if (busy.isEmpty() || busy.constLast() != shell.loadingGuide())
                busy << shell.loadingGuide();
        });
    }
    QStringList statuses;
    QList<bool> busy;
};

} // namespace

// Most cases follow one path: install the provider's answers, build a shell with makeShell, select
// a channel, wait for loadingGuide to drop, then compare the programmes, the status line and the
// recorded requests. Loads run on the event loop, so whatever is checked right after a selection
// shows what the shell does before any answer arrives.
class TestChannelGuideLoading : public QObject {
    Q_OBJECT

private:
    // Shared by the cases, so init empties its recorded requests before each one and the request
    // counts start from zero. It must be listening before makeShell reads its base URL, which
    // initTestCase sees to.
    FakeProvider m_provider;
    const LiveChannel m_uno = channel(1, QStringLiteral("Uno"), QStringLiteral("uno.it"));
    const LiveChannel m_due = channel(2, QStringLiteral("Due"), QStringLiteral("due.it"));

    // Returns a shell that has finished restoring and has one list with the channels Uno and Due,
    // but nothing selected. A case that needs the guide kept between selections passes a folder
    // for it.
    std::unique_ptr<VorniNativeShellState> makeShell(const QString &guideFolder = QString())
    {
        ShellEnvironment environment;
        environment.clock = [] { return kNow; };
        environment.client.clock = [] { return kNow; };
        environment.client.epgLog = [](const QString &) {};
        environment.client.guideFolder = guideFolder;
        auto shell = std::make_unique<VorniNativeShellState>(std::move(environment));
        // The shell restores its saved lists on its own; a restore still running would take up
        // the list a test switches to and reload it under the test's feet.
        QSignalSpy restored(shell.get(), &VorniNativeShellState::restoreFinished);
        // The wait sees only a signal that arrives while it runs, so the spy is attached straight
        // after construction, before the event loop turns. A time-out only prints a warning and
        // the case goes on, which helps to explain a later failure.
        if (!restored.wait(20000))
            qWarning("the shell did not finish restoring");
        XtreamProfile profile;
        profile.id = QStringLiteral("list");
        profile.title = QStringLiteral("Lista");
        profile.serverUrl = m_provider.baseUrl();
        profile.username = QStringLiteral("utente");
        profile.password = kPassword;
        // The profile and channels are written straight into the shell, with no list switch and no
        // download. The channel list matters to the calls that take only an id: 1 and 2 are known,
        // while 99 is not.
        A::activeProfile(*shell) = profile;
        A::liveChannels(*shell) = {m_uno, m_due};
        return shell;
    }

    // Short guide per stream id, the guide document for every request.
    void serve(QHash<QString, FakeResponse> shortGuides, FakeResponse guide)
    {
        // The handler outlives this call, so it captures both arguments by value.
        m_provider.setHandler(
            [shortGuides, guide](const RecordedRequest &request) -> std::optional<FakeResponse> {
                if (request.path == QLatin1String("/xmltv.php"))
                    return guide;
                // A stream id with no entry gets a 404. A case can thus make the short guide fail
                // just by leaving the channel out of the map.
                if (request.queryValue(QStringLiteral("action")) == QLatin1String("get_short_epg"))
                    return shortGuides.value(request.queryValue(QStringLiteral("stream_id")),
                                             status(404));
                return std::nullopt;
            });
    }

private slots:
    void initTestCase() { QVERIFY(m_provider.listen()); }
    void init() { m_provider.clearRequests(); }

    void mergesBySameTimesAndTitle_data()
    {
        using List = QList<EpgProgramme>;
        QTest::addColumn<List>("first");
        QTest::addColumn<List>("second");
        QTest::addColumn<QStringList>("expected");

        // The seven entries collapse to four. Tg, Meteo and Film each match an entry of the second
        // list, whose spelling wins, and Sport goes first because it starts at -30.
        QTest::newRow("three shared, one more, by start")
            << List{programme("Tg", 0, 30), programme("Meteo", 30, 60), programme("Film", 60, 90)}
            << List{programme("FILM", 60, 90), programme("TG", 0, 30), programme("Sport", -30, 0),
                    programme("meteo", 30, 60)}
            << QStringList{"Sport", "TG", "meteo", "FILM"};
        QTest::newRow("titles differing only in case are one")
            << List{programme("Notizie", 0, 30)} << List{programme("NOTIZIE", 0, 30)}
            << QStringList{"NOTIZIE"};
        // Both start at 0, so the start time cannot order them. The first list's entry is expected
        // to stay ahead; sorting by title would put "Tg 1" first, since a space sorts before a
        // digit.
        QTest::newRow("titles differing otherwise are two")
            << List{programme("Tg1", 0, 30)} << List{programme("Tg 1", 0, 30)}
            << QStringList{"Tg1", "Tg 1"};
        // The starts and titles agree and only the ends differ, 30 against 31, so the end time has
        // to be part of the key.
        QTest::newRow("other times are two")
            << List{programme("Tg", 0, 30)} << List{programme("Tg", 0, 31)}
            << QStringList{"Tg", "Tg"};
        // Two missing times count as equal, so News and news become one entry with the second
        // list's spelling. It has no start to sort by and goes after Prima at -60 and Dopo at 60.
        QTest::newRow("without times: one, last")
            << List{programme("News", std::nullopt, std::nullopt), programme("Dopo", 60, 90)}
            << List{programme("news", std::nullopt, std::nullopt), programme("Prima", -60, 0)}
            << QStringList{"Prima", "Dopo", "news"};
        QTest::newRow("repeats within one list collapse too")
            << List{programme("Tg", 0, 30), programme("Tg", 0, 30)} << List{} << QStringList{"Tg"};
    }
    void mergesBySameTimesAndTitle()
    {
        QFETCH(QList<EpgProgramme>, first);
        QFETCH(QList<EpgProgramme>, second);
        QFETCH(QStringList, expected);
        // The order of the arguments matters: the short guide goes first and the XMLTV guide
        // second, and the second one's copy survives a match.
        QCOMPARE(titles(VorniNativeShellState::mergeProgrammes(first, second)), expected);
    }

    void sameInstantInAnotherZoneIsTheSameProgramme()
    {
        // The short guide gives local times, the XMLTV guide UTC: the key is the instant.
        EpgProgramme local = programme("Tg", 0, 30, "breve");
        local.start = local.start->toLocalTime();
        local.end = local.end->toLocalTime();
        const auto merged =
            VorniNativeShellState::mergeProgrammes({local}, {programme("Tg", 0, 30, "guida")});
        // The size is checked first because a failed QCOMPARE leaves the function, so first() is
        // never called on an empty list.
        QCOMPARE(merged.size(), 1);
        QCOMPARE(merged.first().description, QStringLiteral("guida"));
    }

    void followsTheFailureTable_data()
    {
        QTest::addColumn<FakeResponse>("shortAnswer");
        QTest::addColumn<FakeResponse>("guideAnswer");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("statusStart"); // "" = the status line is left alone

        // The two lists share only Pranzo, from 10 to 60. A full merge therefore gives three
        // programmes from four entries, and each source alone gives two, so the expected titles
        // show which sources were used.
        const QList<EpgProgramme> shortList{programme("Mattina", -30, 10),
                                            programme("Pranzo", 10, 60)};
        const QList<EpgProgramme> guideList{programme("Pranzo", 10, 60, "dalla guida"),
                                            programme("Sera", 60, 120)};
        QTest::newRow("both: merged") << shortGuide(shortList) << xmlTv({{"uno.it", guideList}})
                                      << QStringList{"Mattina", "Pranzo", "Sera"} << QString();
        QTest::newRow("short guide only, guide fails")
            << shortGuide(shortList) << status(500) << QStringList{"Mattina", "Pranzo"}
            << QString();
        // Here the guide arrives intact but has programmes only for another channel. They must not
        // leak into Uno's list, and the short guide stands alone.
        QTest::newRow("short guide only, guide lacks the channel")
            << shortGuide(shortList) << xmlTv({{"altro.it", guideList}})
            << QStringList{"Mattina", "Pranzo"} << QString();
        // A failed short guide goes unreported as long as the guide supplies programmes.
        QTest::newRow("short guide fails, guide gives programmes")
            << status(500) << xmlTv({{"uno.it", guideList}}) << QStringList{"Pranzo", "Sera"}
            << QString();
        // The two sources fail with different codes so that the message shows which is reported:
        // the short guide's 500, not the guide's 404.
        QTest::newRow("short guide fails, guide fails")
            << status(500) << status(404) << QStringList{}
            << QStringLiteral("EPG non caricato: get_short_epg HTTP 500");
        // A guide that loads but holds nothing for the channel does not make up for the failed
        // short guide, so the error is still shown.
        QTest::newRow("short guide fails, guide empty")
            << status(503) << xmlTv({}) << QStringList{}
            << QStringLiteral("EPG non caricato: get_short_epg HTTP 503");
        // An empty answer is not a failure: the list stays empty and the status line keeps the
        // selection message.
        QTest::newRow("short guide empty, guide empty")
            << shortGuide({}) << xmlTv({}) << QStringList{} << QString();
        // A broken answer that echoes the request must not show the password.
        QTest::newRow("short guide unreadable")
            << FakeProvider::json("<html>password=" + kPassword.toUtf8() + "</html>") << status(404)
            << QStringList{} << QStringLiteral("EPG non caricato: get_short_epg");
    }
    void followsTheFailureTable()
    {
        QFETCH(FakeResponse, shortAnswer);
        QFETCH(FakeResponse, guideAnswer);
        QFETCH(QStringList, expected);
        QFETCH(QString, statusStart);
        serve({{QStringLiteral("1"), shortAnswer}}, guideAnswer);
        auto shell = makeShell();
        ShellLog log(*shell);
        shell->selectLiveChannel(m_uno);
        // Checked before the event loop runs again, so the selection itself must raise the flag
        // and empty the list rather than leave that to the first answer.
        QVERIFY(shell->loadingGuide());
        QVERIFY(shell->channelProgrammes().isEmpty());
        QTRY_VERIFY(!shell->loadingGuide());

        QCOMPARE(titles(shell->channelProgrammes()), expected);
        // A finished load is kept twice: in the map under the channel's id, and as the list on
        // screen while that channel is selected.
        QCOMPARE(shell->guideProgrammes().value(m_uno.id), shell->channelProgrammes());
        if (statusStart.isEmpty())
            QCOMPARE(shell->status(), QStringLiteral("Canale selezionato: Uno"));
        else
            QVERIFY2(shell->status().startsWith(statusStart), qPrintable(shell->status()));
        for (const QString &text : std::as_const(log.statuses))
            QVERIFY2(!text.contains(kPassword), qPrintable(text));
        // The first false comes from a change signalled before the load starts. The two sources
        // together make one busy period, with no gap between them.
        QCOMPARE(log.busy, (QList<bool>{false, true, false}));
        // One short guide of 16 and one guide document per load.
        const auto requests = m_provider.requests();
        // The positions below rely on the short guide being requested before the guide document.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).queryValue(QStringLiteral("limit")), QStringLiteral("16"));
        QCOMPARE(requests.at(1).path, QStringLiteral("/xmltv.php"));
    }

    void keepsTheGuideFromTheXmlTvCopy()
    {
        // The titles differ only in case and the times agree, so the two copies merge. The
        // differing descriptions then show which copy was kept.
        serve({{QStringLiteral("1"), shortGuide({programme("Pranzo", 10, 60, "breve")})}},
              xmlTv({{"uno.it", {programme("PRANZO", 10, 60, "dalla guida")}}}));
        auto shell = makeShell();
        shell->selectLiveChannel(m_uno);
        QTRY_VERIFY(!shell->loadingGuide());
        QCOMPARE(shell->channelProgrammes().size(), 1);
        QCOMPARE(shell->channelProgrammes().first().description, QStringLiteral("dalla guida"));
    }

    void dropsALateResultForAChannelNoLongerSelected()
    {
        // Uno answers late; Due is selected meanwhile and answers first.
        const QList<EpgProgramme> unoList{programme("Uno in onda", -10, 20)};
        const QList<EpgProgramme> dueList{programme("Due in onda", -10, 20)};
        serve({{QStringLiteral("1"), delayed(shortGuide(unoList), 600)},
               {QStringLiteral("2"), shortGuide(dueList)}},
              xmlTv({}));
        auto shell = makeShell();
        ShellLog log(*shell);
        shell->selectLiveChannel(m_uno);
        shell->selectLiveChannel(m_due);
        QTRY_COMPARE(titles(shell->channelProgrammes()), QStringList{"Due in onda"});
        // Uno's load still runs: the busy flag stays on until it ends.
        QVERIFY(shell->loadingGuide());
        QTRY_VERIFY(!shell->loadingGuide());
        QCOMPARE(titles(shell->channelProgrammes()), QStringList{"Due in onda"});
        // The late result is dropped only from the screen; it is still stored under its own
        // channel's id.
        QCOMPARE(titles(shell->guideProgrammes().value(m_uno.id)), QStringList{"Uno in onda"});
        QCOMPARE(titles(shell->guideProgrammes().value(m_due.id)), QStringList{"Due in onda"});
        // The two loads overlap, so the flag must not drop when Due's ends and rise again for
        // Uno's: false, true, false.
        QCOMPARE(log.busy, (QList<bool>{false, true, false}));
    }

    void aLateFailureForAChannelNoLongerSelectedSaysNothing()
    {
        // Both sources fail for Uno, which would put an error in the status line if Uno were still
        // selected. Waiting for the flag to drop lets that failure arrive before the status is
        // checked.
        serve({{QStringLiteral("1"), delayed(status(500), 400)},
               {QStringLiteral("2"), shortGuide({programme("Due in onda", -10, 20)})}},
              status(404));
        auto shell = makeShell();
        shell->selectLiveChannel(m_uno);
        shell->selectLiveChannel(m_due);
        QTRY_VERIFY(!shell->loadingGuide());
        QCOMPARE(shell->status(), QStringLiteral("Canale selezionato: Due"));
        QCOMPARE(titles(shell->channelProgrammes()), QStringList{"Due in onda"});
    }

    void theSelectedChannelsLateResultStillShows()
    {
        // The load that ends last is for the channel on screen: it shows.
        serve(
            {{QStringLiteral("1"), shortGuide({programme("Uno in onda", -10, 20)})},
             {QStringLiteral("2"), delayed(shortGuide({programme("Due in onda", -10, 20)}), 400)}},
            xmlTv({}));
        auto shell = makeShell();
        shell->selectLiveChannel(m_uno);
        shell->selectLiveChannel(m_due);
        QTRY_VERIFY(!shell->loadingGuide());
        QCOMPARE(titles(shell->channelProgrammes()), QStringList{"Due in onda"});
    }

    void aLoadThatEndsAfterAListSwitchLeavesTheNewListAlone()
    {
        // Both lists have a stream 1; the first list's guide answers late.
        m_provider.setHandler([](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.path == QLatin1String("/xmltv.php"))
                return xmlTv({});
            if (request.queryValue(QStringLiteral("action")) != QLatin1String("get_short_epg"))
                return status(404);
            // Both lists use the same server and the same stream id, so the user name is the only
            // thing that tells their requests apart. The long delay keeps the first list's answer
            // pending during the switch.
            if (request.queryValue(QStringLiteral("username")) == QLatin1String("utente"))
                return delayed(shortGuide({programme("Dalla prima lista", -10, 20)}), 1000);
            return shortGuide({programme("Dalla seconda lista", -10, 20)});
        });
        auto shell = makeShell();
        shell->selectLiveChannel(m_uno);

        XtreamProfile other;
        other.id = QStringLiteral("other");
        other.title = QStringLiteral("Altra");
        other.serverUrl = m_provider.baseUrl();
        other.username = QStringLiteral("altro");
        other.password = QStringLiteral("altra-pw");
        QCoro::waitFor(A::selectProfile(*shell, other));
        // The switch must empty the stored guide, since channel ids are only unique within one
        // list: stream 1 now means another list's channel.
        QVERIFY(shell->guideProgrammes().isEmpty());
        // The handler answers 404 to all but the guide requests, so the new list's channel is put
        // in by hand.
        A::liveChannels(*shell) = {m_uno};
        shell->selectLiveChannel(m_uno);

        QTRY_VERIFY_WITH_TIMEOUT(!shell->loadingGuide(), 10000);
        QCOMPARE(titles(shell->channelProgrammes()), QStringList{"Dalla seconda lista"});
        // Both loads would store under id 1, so a late write from the first list would show up in
        // this title and not in the size of the map.
        QCOMPARE(titles(shell->guideProgrammes().value(m_uno.id)),
                 QStringList{"Dalla seconda lista"});
        QCOMPARE(shell->guideProgrammes().size(), 1);
    }

    // Quick zapping: the older selection's guide download is abandoned, its connection closed,
    // and only the newer one's programmes show.
    void aNewerSelectionAbandonsTheOlderGuideLoad()
    {
        // A provider of its own, so that connectionCount below counts only this case's links. The
        // shell is pointed at it by replacing the active profile.
        FakeProvider provider;
        QVERIFY(provider.listen());
        const FakeResponse guide = xmlTv({{"uno.it", {programme("Uno dalla guida", 0, 30)}},
                                          {"due.it", {programme("Due dalla guida", 0, 30)}}});
        int guideRequests = 0;
        provider.setHandler([&](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.path == QLatin1String("/xmltv.php")) {
                FakeResponse answer = guide;
                // Only the first guide request stalls; the counter is raised before the test, so
                // the second gets the whole document.
                if (++guideRequests == 1)
                    answer.stallAfterBytes = 60; // the first download hangs half-way
                return answer;
            }
            if (request.queryValue(QStringLiteral("stream_id")) == QLatin1String("2"))
                return delayed(shortGuide({}), 1500); // keeps the newer load's link busy
            return shortGuide({});
        });
        auto shell = makeShell();
        XtreamProfile profile;
        profile.id = QStringLiteral("list");
        profile.serverUrl = provider.baseUrl();
        profile.username = QStringLiteral("utente");
        profile.password = kPassword;
        A::activeProfile(*shell) = profile;
        ShellLog log(*shell);

        shell->selectLiveChannel(m_uno);
        // Uno's download must have started before Due is selected, or there would be no transfer
        // to abandon.
        QTRY_COMPARE(guideRequests, 1);
        shell->selectLiveChannel(m_due);
        const auto dueAsked = [&provider] {
            for (const RecordedRequest &request : provider.requests())
                if (request.queryValue(QStringLiteral("stream_id")) == QLatin1String("2"))
                    return true;
            return false;
        };
        // Due's request must have gone out before the links are counted. Otherwise a count of 1
        // could be the stalled download itself, and the check would pass without anything being
        // closed.
        QTRY_VERIFY(dueAsked());
        // Only the newer load's short-guide request is still connected: the stalled download
        // was hung up at once rather than left to its time-out.
        QTRY_COMPARE_WITH_TIMEOUT(provider.connectionCount(), 1, 1000);
        QVERIFY(shell->loadingGuide());
        // The abandoned load has ended; the newer one's channel is still waiting.
        QVERIFY(shell->loadingChannelGuide());
        QTRY_VERIFY_WITH_TIMEOUT(!shell->loadingGuide(), 10000);
        QCOMPARE(titles(shell->channelProgrammes()), QStringList{"Due dalla guida"});
        // One abandoned download and one complete one: the interrupted transfer is not tried
        // again.
        QCOMPARE(guideRequests, 2);
        // The abandoned load left its channel without the guide's programmes.
        QVERIFY(titles(shell->guideProgrammes().value(m_uno.id)).isEmpty());
        QCOMPARE(log.busy, (QList<bool>{false, true, false}));
    }

    // With the guide kept, the next selections read it: one download for both channels.
    void aKeptGuideServesTheNextSelections()
    {
        // Declared before the shell, so the folder is deleted only after the shell is gone.
        QTemporaryDir folder;
        // With no short guides served, both channels get a 404 there, so the programmes checked
        // below can only come from the guide document.
        serve({}, xmlTv({{"uno.it", {programme("Uno dalla guida", 0, 30)}},
                         {"due.it", {programme("Due dalla guida", 0, 30)}}}));
        auto shell = makeShell(folder.path());
        shell->selectLiveChannel(m_uno);
        QTRY_VERIFY(!shell->loadingGuide());
        QCOMPARE(titles(shell->channelProgrammes()), QStringList{"Uno dalla guida"});
        shell->selectLiveChannel(m_due);
        QTRY_VERIFY(!shell->loadingGuide());
        QCOMPARE(titles(shell->channelProgrammes()), QStringList{"Due dalla guida"});
        int guideRequests = 0;
        // The comparison adds 1 for each guide request and 0 for any other.
        for (const RecordedRequest &request : m_provider.requests())
            guideRequests += request.path == QLatin1String("/xmltv.php");
        QCOMPARE(guideRequests, 1);
    }

    void selectingAChannelPlaysNothing()
    {
        serve({{QStringLiteral("2"), shortGuide({programme("Due in onda", -10, 20)})}}, xmlTv({}));
        auto shell = makeShell();
        shell->requestSelectLiveChannel(m_due.id);
        // The selection, the title and the status line are set at once; only the programmes wait
        // for the provider.
        QCOMPARE(shell->selectedChannel(), m_due);
        QCOMPARE(shell->nowPlayingTitle(), QStringLiteral("Due"));
        QCOMPARE(shell->status(), QStringLiteral("Canale selezionato: Due"));
        QTRY_VERIFY(!shell->loadingGuide());
        for (const RecordedRequest &request : m_provider.requests())
            QVERIFY2(!request.path.startsWith(QLatin1String("/live/")), qPrintable(request.path));
        // The QVariant forms must agree with the typed getters, both for the channel's fields and
        // for the programme list.
        const QVariantMap selected = shell->selectedChannelValue().toMap();
        QCOMPARE(selected.value("id").toLongLong(), m_due.id);
        QCOMPARE(selected.value("name").toString(), QStringLiteral("Due"));
        QCOMPARE(shell->channelProgrammesValue().value<QList<EpgProgramme>>(),
                 shell->channelProgrammes());
    }

    void unknownChannelIdsDoNothing()
    {
        auto shell = makeShell();
        // Attached after makeShell, so the signals sent while the shell was restoring are not
        // counted.
        QSignalSpy changes(shell.get(), &VorniNativeShellState::changed);
        shell->requestSelectLiveChannel(99);
        shell->requestPlayLive(99);
        // Here the channel is known but the value holds no programme, so the request must be
        // refused because of its second argument.
        shell->requestPlayProgramme(m_uno.id, QVariant(QStringLiteral("not a programme")));
        QCOMPARE(changes.count(), 0);
        QVERIFY(!shell->selectedChannelValue().isValid());
    }

    void playingALiveChannelLoadsItsGuide()
    {
        serve({{QStringLiteral("1"), shortGuide({programme("Uno in onda", -10, 20)})}}, xmlTv({}));
        auto shell = makeShell(); // no player: the channel does not open, the guide still loads
        shell->requestPlayLive(m_uno.id);
        QTRY_COMPARE(titles(shell->channelProgrammes()), QStringList{"Uno in onda"});
        QTRY_VERIFY(!shell->loadingGuide());
        // The failed start sets the status line, and the guide load that succeeds after it must
        // leave that message in place.
        QCOMPARE(shell->status(), QStringLiteral("Riproduzione live non riuscita: Uno"));
    }

    void withoutAListNothingLoads()
    {
        ShellEnvironment environment;
        VorniNativeShellState shell(std::move(environment));
        // waitFor runs the event loop until the task ends, so the checks below see a load that has
        // already given up, without a selection or a wait on the flag.
        QCoro::waitFor(shell.loadShortEpg(m_uno));
        QVERIFY(!shell.loadingGuide());
        QVERIFY(m_provider.requests().isEmpty());
    }

    void aDisposedShellIsLeftAlone()
    {
        serve({{QStringLiteral("1"), delayed(shortGuide({programme("Tardi", -10, 20)}), 300)}},
              xmlTv({}));
        auto shell = makeShell();
        shell->selectLiveChannel(m_uno);
        // Attached after the selection, whose own signals are expected; from here on, neither the
        // disposal nor the late answer may send one.
        QSignalSpy changes(shell.get(), &VorniNativeShellState::changed);
        shell->dispose();
        // Waits until the provider has the request, so the 300 ms delay falls within the pause
        // that follows. Without this the pause could end before the answer was sent.
        QTRY_COMPARE(m_provider.requests().size(), 1);
        // A fixed pause: the late answer comes meanwhile, and the shell must not change.
        QTest::qWait(500);
        QCOMPARE(changes.count(), 0);
        QVERIFY(shell->channelProgrammes().isEmpty());
    }
};

// The guiless main sets up a QCoreApplication, which gives the loads their event loop without
// needing a display. The moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestChannelGuideLoading)
#include "tst_channel_guide_loading.moc"
