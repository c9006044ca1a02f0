/*
 * Drives the client and the redirect check against two loopback HTTP servers to pin down which
 * redirects are followed and which are refused. One server plays the provider, or the HTTP proxy
 * through which a client with a public server address sends its requests; the other plays a
 * service on the user's own machine. A test installs a handler that answers with redirects, runs a
 * client call to its end, then compares the outcome and the requests the servers recorded, since a
 * refusal counts only if the target was not asked. Two table-driven tests call the address
 * classifier and the single-step check directly.
 */
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTest>

#include <QCoro/QCoroTask>

#include "fake_provider.h"
#include "provider_test_support.h"
#include "redirect_guard.h"
#include "xtream_client.h"

using providertest::run;

namespace {

const QString kPassword = QStringLiteral("s3cret!pw");
// A public address no test ever reaches: requests for it go to the loopback proxy.
const QString kPublicOrigin = QStringLiteral("203.0.113.5");

XtreamProfile profileFor(const QString &server)
{
    XtreamProfile profile;
    profile.serverUrl = server;
    profile.username = QStringLiteral("mario");
    profile.password = kPassword;
    return profile;
}

// The location is sent as given, so a test can pass a relative path as well as a full address.
FakeResponse redirectTo(const QString &location, int status = 302)
{
    FakeResponse response;
    response.status = status;
    response.headers = {{"Location", location.toUtf8()}};
    return response;
}

// Behind a proxy the target of a request shows in its Host header and not in the address connected
// to, so this list tells which public hosts were asked, in order.
QStringList hostsOf(const QList<RecordedRequest> &requests)
{
    QStringList hosts;
    for (const RecordedRequest &request : requests)
        hosts.append(QString::fromLatin1(request.header("Host")));
    return hosts;
}

} // namespace

// QTest calls init and cleanup around each data row, so no handler or recorded request carries
// over from one row to the next.
class TestRedirectGuard : public QObject {
    Q_OBJECT

    FakeProvider *m_provider = nullptr; // the provider's loopback port, or the "internet" proxy
    FakeProvider *m_private = nullptr;  // a service on the user's own machine

    // A client whose requests all go through the loopback proxy, as if to the internet.
    XtreamClient publicClient()
    {
        XtreamClientEnvironment environment;
        // The port is copied into the factory, so the lambda doesn't depend on the provider
        // pointer when the client calls it.
        const quint16 proxyPort = m_provider->port();
        environment.networkFactory = [proxyPort] {
            auto network = std::make_unique<QNetworkAccessManager>();
            network->setProxy(
                QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxyPort));
            return network;
        };
        return XtreamClient(profileFor(QStringLiteral("http://%1/").arg(kPublicOrigin)),
                            std::move(environment));
    }

private slots:
    void init()
    {
        m_provider = new FakeProvider(this);
        m_private = new FakeProvider(this);
        QVERIFY(m_provider->listen());
        QVERIFY(m_private->listen());
        // The chain test ends here: its last redirect asks for this action, and the empty JSON
        // array makes the call succeed with no series.
        m_private->setAction(QStringLiteral("get_series"), FakeProvider::json("[]"));
    }
    void cleanup()
    {
        delete m_provider;
        delete m_private;
        m_provider = m_private = nullptr;
    }

    void classifiesAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("nonPublic");
        QTest::newRow("loopback") << "127.0.0.1" << true;
        QTest::newRow("loopback elsewhere in 127/8") << "127.8.9.10" << true;
        QTest::newRow("loopback v6") << "::1" << true;
        QTest::newRow("mapped loopback") << "::ffff:127.0.0.1" << true;
        QTest::newRow("unspecified") << "0.0.0.0" << true;
        QTest::newRow("unspecified v6") << "::" << true;
        QTest::newRow("10/8") << "10.20.30.40" << true;
        QTest::newRow("172.16/12") << "172.31.255.1" << true;
        QTest::newRow("just outside 172.16/12") << "172.32.0.1" << false;
        QTest::newRow("192.168/16") << "192.168.1.1" << true;
        QTest::newRow("mapped private") << "::ffff:192.168.1.1" << true;
        QTest::newRow("link-local (cloud metadata)") << "169.254.169.254" << true;
        QTest::newRow("link-local v6") << "fe80::1" << true;
        QTest::newRow("unique local v6") << "fd12:3456::1" << true;
        // Documentation addresses count as public, which the tests below need: they use this one
        // as their public origin.
        QTest::newRow("public") << "203.0.113.5" << false;
        QTest::newRow("public v6") << "2001:db8::1" << false;
        QTest::newRow("mapped public") << "::ffff:8.8.8.8" << false;
    }
    void classifiesAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, nonPublic);
        QCOMPARE(redirectguard::isNonPublic(QHostAddress(address)), nonPublic);
    }

    // A provider on loopback (a local panel, the tests' own) may send us along a chain, to
    // another port of it too; each step is asked once, with every request header.
    void followsAChainWithTheHeaders()
    {
        // The last hop changes port and spells out the credentials and the action itself; the
        // private server's answer from init is registered under that action.
        const QString last = m_private->baseUrl() +
                             QStringLiteral("/player_api.php?username=mario&password=") +
                             kPassword + QStringLiteral("&action=get_series");
        // The first request gets a relative location with a 301, the second, to /balancer, a full
        // address with a 307. The chain is provider, provider, private: three requests in all.
        m_provider->setHandler([&](const RecordedRequest &request) {
            if (request.path == u"/player_api.php")
                return redirectTo(QStringLiteral("/balancer?step=1"), 301);
            return redirectTo(last, 307);
        });
        XtreamClient c(profileFor(m_provider->baseUrl() + u'/'));
        const auto outcome = run(c.seriesStreams());
        QVERIFY2(!outcome.error, qPrintable(outcome.error.value_or(QString())));
        // The fallback list holds one element, so a missing value gives size 1 and fails here
        // instead of passing for the expected empty list.
        QCOMPARE(outcome.value.value_or(QList<SeriesShow>{{}}).size(), 0);
        QCOMPARE(m_provider->requests().size(), 2);
        QCOMPARE(m_private->requests().size(), 1);
        QList<RecordedRequest> steps = m_provider->requests() + m_private->requests();
        // A header set on the first request must be on the redirected ones too, including the step
        // that changes port.
        for (const RecordedRequest &step : steps)
            for (const auto &[name, value] : c.headers())
                QCOMPARE(step.header(name), value);
    }

    // From a public origin: to another public host is followed, into the user's own machine or
    // network is refused, and nothing is asked of the address refused.
    void refusesPublicToPrivate_data()
    {
        // The rows are built before init has started the private server, so its port is written as
        // PORT and filled in by the test.
        QTest::addColumn<QString>("target");
        // How the refusal names the target: a mapped address appears without the brackets it needs
        // inside a URL.
        QTest::addColumn<QString>("host");
        QTest::newRow("loopback literal") << "http://127.0.0.1:PORT/player_api.php"
                                          << "127.0.0.1";
        QTest::newRow("localhost by name") << "http://localhost:PORT/player_api.php"
                                           << "localhost";
        QTest::newRow("mapped loopback") << "http://[::ffff:127.0.0.1]:PORT/player_api.php"
                                         << "::ffff:127.0.0.1";
        QTest::newRow("unspecified") << "http://0.0.0.0:PORT/player_api.php"
                                     << "0.0.0.0";
        QTest::newRow("private network") << "http://192.168.1.1/admin"
                                         << "192.168.1.1";
        QTest::newRow("cloud metadata") << "http://169.254.169.254/latest/meta-data/"
                                        << "169.254.169.254";
    }
    void refusesPublicToPrivate()
    {
        QFETCH(QString, target);
        QFETCH(QString, host);
        target.replace(QStringLiteral("PORT"), QString::number(m_private->port()));
        m_provider->setHandler([&](const RecordedRequest &) { return redirectTo(target); });
        XtreamClient c = publicClient();
        const auto outcome = run(c.seriesStreams());
        QVERIFY(outcome.finished);
        QCOMPARE(outcome.error.value_or(QString()),
                 QStringLiteral("get_series Reindirizzamento rifiutato: %1 rimanda a un indirizzo "
                                "privato o locale (%2)")
                     .arg(kPublicOrigin, host));
        // One recorded host means that only the first request went through the proxy; the private
        // server's empty list rules out a direct connection.
        QCOMPARE(hostsOf(m_provider->requests()), QStringList{kPublicOrigin});
        QVERIFY(m_private->requests().isEmpty());
    }

    void followsPublicToPublic()
    {
        const QString cdn = QStringLiteral("198.51.100.7");
        // Both public hosts reach the same proxy, so the Host header tells them apart: the origin
        // redirects, the other one answers with an empty list.
        m_provider->setHandler([&](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.header("Host") == kPublicOrigin.toLatin1())
                return redirectTo(QStringLiteral("http://%1/series.json").arg(cdn), 307);
            return FakeProvider::json("[]");
        });
        XtreamClient c = publicClient();
        const auto outcome = run(c.seriesStreams());
        QVERIFY2(!outcome.error, qPrintable(outcome.error.value_or(QString())));
        QCOMPARE(hostsOf(m_provider->requests()), (QStringList{kPublicOrigin, cdn}));
    }

    // The guide's streamed transfer is judged by the same rule.
    void refusesOnTheGuidePath()
    {
        const QString target =
            QStringLiteral("http://127.0.0.1:%1/xmltv.php").arg(m_private->port());
        m_provider->setHandler([&](const RecordedRequest &) { return redirectTo(target); });
        XtreamClient c = publicClient();
        LiveChannel channel;
        channel.id = 1;
        channel.name = QStringLiteral("Uno");
        const auto outcome = run(c.xmlTvEpgForChannels({channel}, 4));
        QCOMPARE(outcome.error.value_or(QString()),
                 QStringLiteral("xmltv Reindirizzamento rifiutato: %1 rimanda a un indirizzo "
                                "privato o locale (127.0.0.1)")
                     .arg(kPublicOrigin));
        QVERIFY(m_private->requests().isEmpty());
    }

    void endlessRedirectsEnd()
    {
        // Each answer points to a new address, hop 1, 2, 3 and so on, so the chain can't be ended
        // by noticing a repeated address; only counting stops it.
        m_provider->setHandler([&](const RecordedRequest &request) {
            const int hop = request.queryValue(QStringLiteral("hop")).toInt();
            FakeResponse r =
                redirectTo(m_provider->baseUrl() + QStringLiteral("/next?hop=%1").arg(hop + 1));
            // The body of a redirect must not be taken for the answer.
            r.body = "moved";
            return r;
        });
        XtreamClient c(profileFor(m_provider->baseUrl() + u'/'));
        const auto outcome = run(c.seriesStreams());
        QCOMPARE(outcome.error.value_or(QString()),
                 QStringLiteral("get_series Troppi reindirizzamenti (oltre 10): 127.0.0.1"));
        // The first request plus ten followed redirects make 11 requests; the redirect in the
        // eleventh answer is the one too many.
        QCOMPARE(m_provider->requests().size(), redirectguard::kMaxRedirects + 1);
    }

    // The rule for code that follows redirects by hand.
    void checksOneStep_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // Empty when the step is allowed, otherwise the whole message, which names hosts without
        // port or path.
        QTest::addColumn<QString>("refusal");
        QTest::newRow("https to http")
            << "https://203.0.113.5/a"
            << "http://198.51.100.7/b"
            << "Reindirizzamento rifiutato: da https a http non cifrato (203.0.113.5 → "
               "198.51.100.7)";
        // Both ends are loopback, so the rule on private addresses has nothing to object to and
        // the scheme alone decides.
        QTest::newRow("https to http on loopback too")
            << "https://127.0.0.1:1/a"
            << "http://127.0.0.1:2/b"
            << "Reindirizzamento rifiutato: da https a http non cifrato (127.0.0.1 → 127.0.0.1)";
        QTest::newRow("to a local file")
            << "http://127.0.0.1:1/a"
            << "file:///etc/passwd"
            << "Reindirizzamento rifiutato: 127.0.0.1 rimanda a un indirizzo non HTTP (file:)";
        QTest::newRow("http to https") << "http://203.0.113.5/a"
                                       << "https://198.51.100.7/b"
                                       << "";
        QTest::newRow("public to private")
            << "http://203.0.113.5/a"
            << "http://10.0.0.1/b"
            << "Reindirizzamento rifiutato: 203.0.113.5 rimanda a un indirizzo privato o locale "
               "(10.0.0.1)";
        QTest::newRow("private to private") << "http://192.168.1.2/a"
                                            << "http://10.0.0.1/b"
                                            << "";
        QTest::newRow("loopback to public") << "http://localhost:1/a"
                                            << "http://203.0.113.9/b"
                                            << "";
    }
    void checksOneStep()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, refusal);
        // The check is a coroutine; waitFor runs an event loop until it has its result.
        QCOMPARE(QCoro::waitFor(redirectguard::check(QUrl(from), QUrl(to))), refusal);
        // An address without a secret may go down to http; every other rule holds for it too.
        const bool downgrade = refusal.contains(QStringLiteral("da https a http"));
        // The two rows from https to http expect an empty text here, while the file and the public
        // to private rows expect the same message as before.
        QCOMPARE(QCoro::waitFor(
                     redirectguard::check(QUrl(from), QUrl(to), redirectguard::Carries::NoSecret)),
                 downgrade ? QString() : refusal);
    }
};

// Runs under a QCoreApplication, which gives the network code its event loop without a display.
// The include below brings in the meta-object code of a Q_OBJECT class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestRedirectGuard)
#include "tst_redirect_guard.moc"
