// Qt Quick Tests of the guide page: a real shell (with a fake player) stands as the Shell
// singleton; its active list points at a loopback provider that serves a guide around the
// present.
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <QCoro/QCoroTask>

#include <memory>

#include "fake_player.h"
#include "fake_provider.h"
#include "qml_test_shell.h"
#include "shell_test_access.h"
#include "test_records.h"
#include "vorni_native_shell_state.h"

Q_IMPORT_QML_PLUGIN(Vorni_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ArtworkPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_GuidePlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ScreensPlugin)

namespace {

// Converts to UTC before formatting, because the offset is appended as fixed text. 20:30 at two
// hours ahead of UTC becomes "20240501183000 +0000".
QByteArray xmlTime(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toUtf8() + " +0000";
}

} // namespace

// What the QML tests set up in the shell and the provider.
class GuidePageTestSupport : public QObject {
    Q_OBJECT
public:
    GuidePageTestSupport(VorniNativeShellState *shell, FakeProvider *provider)
        : m_shell(shell), m_provider(provider)
    {
        // The handler is installed once. It reads the channel count, status and delay when a
        // request arrives, so the setters below take effect on the next request.
        serve();
    }

    // Categories "1" Dispari and "2" Pari; channel i (from 1) is "Canale i" in category 1 when
    // odd and 2 when even, with guide id "c<i>.it". Channel 2 keeps a 3-day archive.
    Q_INVOKABLE void setCatalogue(int channelCount)
    {
        using A = ShellTestAccess;
        QList<LiveChannel> channels = testrecords::numberedChannels(channelCount);
        for (LiveChannel &channel : channels) {
            channel = testrecords::withGuideId(channel, QStringLiteral("c%1.it").arg(channel.id));
            if (channel.id == 2)
                channel = testrecords::withArchive(channel, 3);
        }
        m_shell->update([&] {
            A::liveCategories(*m_shell) = {{QStringLiteral("1"), QStringLiteral("Dispari")},
                                           {QStringLiteral("2"), QStringLiteral("Pari")},
                                           {QStringLiteral("3"), QStringLiteral("Vuota")}};
            A::liveChannels(*m_shell) = channels;
            A::liveCategoryId(*m_shell).clear();
        });
        m_guideChannels = channelCount;
    }

    // The section, the remote cursor and the guide as a fresh start has them; the XMLTV
    // guide answers again.
    Q_INVOKABLE void reset()
    {
        QCoro::waitFor(m_shell->player()->stop());
        m_shell->update([&] {
            ShellTestAccess::section(*m_shell) = AppSection::home;
            ShellTestAccess::menuMode(*m_shell) = true;
            ShellTestAccess::liveCategoryId(*m_shell).clear();
            ShellTestAccess::guideProgrammes(*m_shell).clear();
            ShellTestAccess::selectedChannel(*m_shell).reset();
            ShellTestAccess::channelProgrammes(*m_shell) = {};
        });
        m_xmlTvStatus = 200;
        m_xmlTvDelayMs = 0;
        m_provider->clearRequests();
    }

    // A status other than 200 replaces the guide with a short error body; passing 200, or calling
    // reset(), brings the guide back.
    Q_INVOKABLE void failXmlTv(int status) { m_xmlTvStatus = status; }
    Q_INVOKABLE void delayXmlTv(int milliseconds) { m_xmlTvDelayMs = milliseconds; }

    // Gives the paths in the order recorded. A request with an action gets its value after a
    // question mark without the key, so the action get_short_epg ends the entry in
    // "?get_short_epg".
    Q_INVOKABLE QStringList requestedPaths() const
    {
        QStringList paths;
        for (const RecordedRequest &request : m_provider->requests())
            paths << request.path + (request.queryValue(QStringLiteral("action")).isEmpty()
                                         ? QString()
                                         : u'?' + request.queryValue(QStringLiteral("action")));
        return paths;
    }

private:
    // Around the present, for every channel, an hour each: two programmes that have ended (the
    // older one kept only where the archive has it), one on the air, two to come.
    FakeResponse guide() const
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The programme on the air began 20 minutes ago and has 40 minutes left, so it stays live
        // throughout a normal test run.
        const QDateTime liveStart = now.addSecs(-20 * 60);
        QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
        for (int i = 1; i <= m_guideChannels; ++i)
            body += "<channel id=\"c" + QByteArray::number(i) +
                    ".it\"><display-name>x</display-name></channel>\n";
        for (int i = 1; i <= m_guideChannels; ++i) {
            // Hours follow on without gaps: each stop is the next start. Hour -2 runs from 140 to
            // 80 minutes ago as "Passato 2", and hour 1 starts in 40 minutes as "Dopo 1". The
            // channel number added to the title tells the channels' rows apart.
            for (int hour = -2; hour <= 2; ++hour) {
                const QByteArray title = hour < 0    ? "Passato " + QByteArray::number(-hour)
                                         : hour == 0 ? QByteArray("In onda")
                                                     : "Dopo " + QByteArray::number(hour);
                body += "<programme channel=\"c" + QByteArray::number(i) + ".it\" start=\"" +
                        xmlTime(liveStart.addSecs(hour * 3600)) + "\" stop=\"" +
                        xmlTime(liveStart.addSecs((hour + 1) * 3600)) + "\"><title>" + title + " " +
                        QByteArray::number(i) + "</title><desc>Descrizione</desc></programme>\n";
            }
        }
        FakeResponse response;
        response.headers = {{"Content-Type", "application/xml"}};
        response.body = body + "</tv>\n";
        return response;
    }

    void serve()
    {
        m_provider->setHandler(
            [this](const RecordedRequest &request) -> std::optional<FakeResponse> {
                if (request.path == QLatin1String("/xmltv.php")) {
                    FakeResponse response = guide();
                    // Discards the whole guide response, headers included. The delay is set after
                    // this block, so it applies to failures as well.
                    if (m_xmlTvStatus != 200) {
                        response = {};
                        response.status = m_xmlTvStatus;
                        response.body = "errore";
                    }
                    response.delayMs = m_xmlTvDelayMs;
                    return response;
                }
                // The short guide is answered with no entries, so the programmes this handler
                // supplies come from the XMLTV answer alone.
                if (request.queryValue(QStringLiteral("action")) == QLatin1String("get_short_epg"))
                    return FakeProvider::json("{\"epg_listings\": []}");
                return std::nullopt;
            });
    }

    VorniNativeShellState *m_shell;
    FakeProvider *m_provider;
    int m_guideChannels = 0;
    int m_xmlTvStatus = 200;
    int m_xmlTvDelayMs = 0;
};

class GuidePageTestSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        FakeProvider &provider = m_qml.startProvider();
        ShellEnvironment environment;
        environment.playerFactory = [] { return std::make_unique<FakePlayer>(); };
        VorniNativeShellState &shell = m_qml.start(std::move(environment));
        m_support = std::make_unique<GuidePageTestSupport>(&shell, &provider);
    }

    void qmlEngineAvailable(QQmlEngine *engine) { m_qml.prepare(engine, m_support.get()); }

    void cleanupTestCase() { m_qml.dispose(); }

private:
    qmltestshell::QmlTestShell m_qml;
    std::unique_ptr<GuidePageTestSupport> m_support;
};

QUICK_TEST_MAIN_WITH_SETUP(guide, GuidePageTestSetup)
#include "tst_guide_qml.moc"
