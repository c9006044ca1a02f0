// Qt Quick Tests of the live screen and its programme views. A real shell with a fake player
// stands as the Shell singleton; its active list points at a loopback provider.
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

// What the QML tests set up in the shell: a catalogue, a selected channel with its guide, and
// a clean player between tests.
class LiveTestSupport : public QObject {
    Q_OBJECT
public:
    LiveTestSupport(VorniNativeShellState *shell, FakeProvider *provider)
        : m_shell(shell), m_provider(provider)
    {
    }

    // Categories "1" Sport and "2" News; channel i (from 1) is "Canale i" in category 1 or 2 by
    // turn, except the fourth, whose category "99" is not in the list. Channel 2 keeps a 3-day
    // archive.
    Q_INVOKABLE void setCatalogue(int channelCount)
    {
        using A = ShellTestAccess;
        QList<LiveChannel> channels = testrecords::numberedChannels(channelCount);
        for (LiveChannel &channel : channels) {
            if (channel.id == 4)
                channel.categoryId = QStringLiteral("99");
            if (channel.id == 2)
                channel = testrecords::withArchive(channel, 3);
        }
        m_shell->update([&] {
            A::liveCategories(*m_shell) = {{QStringLiteral("1"), QStringLiteral("Sport")},
                                           {QStringLiteral("2"), QStringLiteral("News")}};
            A::liveChannels(*m_shell) = channels;
            A::liveCategoryId(*m_shell).clear();
        });
    }

    // Hour-long programmes around the present: `pastCount` that have ended, one on the air
    // and three to come.
    static QList<EpgProgramme> programmesAroundNow(int pastCount)
    {
        const QDateTime liveStart = QDateTime::currentDateTime().addSecs(-1800);
        QList<EpgProgramme> programmes;
        for (int hour = -pastCount; hour <= 3; ++hour)
            programmes.append(testrecords::programme(QStringLiteral("Programma %1").arg(hour),
                                                     liveStart.addSecs(hour * 3600),
                                                     liveStart.addSecs((hour + 1) * 3600)));
        return programmes;
    }

    // Selects a channel of the catalogue and gives it the programmes of programmesAroundNow.
    Q_INVOKABLE void showGuide(int channelId, int pastCount)
    {
        std::optional<LiveChannel> channel;
        for (const LiveChannel &candidate : ShellTestAccess::liveChannels(*m_shell))
            if (candidate.id == channelId)
                channel = candidate;
        ShellTestAccess::setGuide(*m_shell, channel, programmesAroundNow(pastCount));
    }

    // The list now talks to a provider of its own whose short guide gives `channelId` the
    // programmes of programmesAroundNow and never answers for any other channel; then the
    // guide page loads, and hangs in its fallback on the first channel.
    Q_INVOKABLE void startStalledGuidePage(int channelId, int pastCount)
    {
        QByteArray listings = "{\"epg_listings\":[";
        const QList<EpgProgramme> programmes = programmesAroundNow(pastCount);
        for (qsizetype i = 0; i < programmes.size(); ++i) {
            const EpgProgramme &p = programmes.at(i);
            listings +=
                (i > 0 ? "," : "") + QByteArray("{\"title\":\"") + p.title.toUtf8().toBase64() +
                "\",\"start_timestamp\":\"" + QByteArray::number(p.start->toSecsSinceEpoch()) +
                "\",\"stop_timestamp\":\"" + QByteArray::number(p.end->toSecsSinceEpoch()) + "\"}";
        }
        const FakeResponse answer = FakeProvider::json(listings + "]}");
        FakeResponse stalled = FakeProvider::json("{\"epg_listings\": []}");
        stalled.stallAfterBytes = 0;
        m_stalling = std::make_unique<FakeProvider>();
        m_stalling->listen();
        const QString id = QString::number(channelId);
        m_stalling->setHandler([=](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.path == QLatin1String("/xmltv.php"))
                return FakeResponse{200, {}, {{"Content-Type", "application/xml"}}, "<tv></tv>"};
            if (request.queryValue(QStringLiteral("action")) == QLatin1String("get_short_epg"))
                return request.queryValue(QStringLiteral("stream_id")) == id ? answer : stalled;
            return std::nullopt;
        });
        setServer(m_stalling->baseUrl());
        m_shell->requestRefreshEpgPage();
    }

    // Hangs up the stalled answers (the page's load then ends on refused connections) and
    // gives the list its usual provider back.
    Q_INVOKABLE void endStall()
    {
        if (!m_stalling)
            return;
        m_stalling.reset();
        setServer(m_provider->baseUrl());
    }

    // The guide loaded again: emptied, then the same programmes as a new list.
    Q_INVOKABLE void reloadGuide()
    {
        QList<EpgProgramme> copy = m_shell->channelProgrammes();
        copy.detach();
        const std::optional<LiveChannel> channel = m_shell->selectedChannel();
        ShellTestAccess::setGuide(*m_shell, channel, {});
        ShellTestAccess::setGuide(*m_shell, channel, copy);
    }

    // A state change that touches nothing the live screen shows.
    Q_INVOKABLE void touchState()
    {
        m_shell->update([] {});
    }

    // No selected channel, nothing playing, no focus mode.
    Q_INVOKABLE void reset()
    {
        if (m_shell->playerFocusMode())
            m_shell->togglePlayerFocusMode();
        QCoro::waitFor(m_shell->player()->stop());
        ShellTestAccess::setGuide(*m_shell, std::nullopt, {});
        m_shell->update([&] { ShellTestAccess::liveCategoryId(*m_shell).clear(); });
        m_provider->clearRequests();
    }

    Q_INVOKABLE QStringList requestedPaths() const
    {
        QStringList paths;
        for (const RecordedRequest &request : m_provider->requests())
            paths << request.path;
        return paths;
    }

private:
    void setServer(const QString &url)
    {
        m_shell->update(
            [&] { ShellTestAccess::activeProfile(*m_shell) = qmltestshell::profile(url); });
    }

    VorniNativeShellState *m_shell;
    FakeProvider *m_provider;
    std::unique_ptr<FakeProvider> m_stalling;
};

class LiveTestSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        FakeProvider &provider = m_qml.startProvider();
        // The guide loads that selecting and playing start find an empty guide.
        provider.setAction(QStringLiteral("get_short_epg"),
                           FakeProvider::json("{\"epg_listings\": []}"));
        provider.setResponse(QStringLiteral("/xmltv.php"),
                             {200, {}, {{"Content-Type", "application/xml"}}, "<tv></tv>"});

        ShellEnvironment environment;
        environment.playerFactory = [] { return std::make_unique<FakePlayer>(); };
        VorniNativeShellState &shell = m_qml.start(std::move(environment));
        m_support = std::make_unique<LiveTestSupport>(&shell, &provider);
    }

    void qmlEngineAvailable(QQmlEngine *engine) { m_qml.prepare(engine, m_support.get()); }

    void cleanupTestCase() { m_qml.dispose(); }

private:
    qmltestshell::QmlTestShell m_qml;
    std::unique_ptr<LiveTestSupport> m_support;
};

QUICK_TEST_MAIN_WITH_SETUP(live, LiveTestSetup)
#include "tst_live_qml.moc"
