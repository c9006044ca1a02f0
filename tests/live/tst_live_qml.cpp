// Qt Quick Tests of the live screen and its programme views. A real shell with a fake player
// stands as the Shell singleton; its active list points at a loopback provider.
#include <QFontDatabase>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <QCoro/QCoroTask>

#include <memory>

#include "qml_test_shell.h"
#include "fake_player.h"
#include "fake_provider.h"
#include "shell_test_access.h"
#include "vorni_native_shell_state.h"

Q_IMPORT_QML_PLUGIN(Vorni_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Vorni_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_GuidePlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ScreensPlugin)

// The guide fields the live screen shows, which no test access of the shell folder reaches.
struct GuideTestAccess {
    static void setGuide(VorniNativeShellState &shell, std::optional<LiveChannel> channel,
                         QList<EpgProgramme> programmes)
    {
        shell.update([&] {
            shell.m_selectedChannel = std::move(channel);
            shell.m_channelProgrammes = std::move(programmes);
        });
    }
};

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
        QList<LiveChannel> channels;
        for (int i = 1; i <= channelCount; ++i) {
            LiveChannel channel;
            channel.id = i;
            channel.name = QStringLiteral("Canale %1").arg(i);
            channel.categoryId = i == 4 ? QStringLiteral("99") : QString::number(2 - i % 2);
            if (i == 2) {
                channel.catchup = QStringLiteral("xtream");
                channel.archiveDays = 3;
            }
            channels.append(channel);
        }
        m_shell->update([&] {
            A::liveCategories(*m_shell) = {{QStringLiteral("1"), QStringLiteral("Sport")},
                                           {QStringLiteral("2"), QStringLiteral("News")}};
            A::liveChannels(*m_shell) = channels;
            A::liveCategoryId(*m_shell).clear();
        });
    }

    // Selects a channel of the catalogue and gives it hour-long programmes around the present:
    // `pastCount` that have ended, one on the air and three to come.
    Q_INVOKABLE void showGuide(int channelId, int pastCount)
    {
        std::optional<LiveChannel> channel;
        for (const LiveChannel &candidate : ShellTestAccess::liveChannels(*m_shell))
            if (candidate.id == channelId)
                channel = candidate;
        const QDateTime liveStart = QDateTime::currentDateTime().addSecs(-1800);
        QList<EpgProgramme> programmes;
        for (int hour = -pastCount; hour <= 3; ++hour)
            programmes.append({QStringLiteral("Programma %1").arg(hour), QString(),
                               liveStart.addSecs(hour * 3600),
                               liveStart.addSecs((hour + 1) * 3600)});
        GuideTestAccess::setGuide(*m_shell, channel, programmes);
    }

    // The guide loaded again: emptied, then the same programmes as a new list.
    Q_INVOKABLE void reloadGuide()
    {
        QList<EpgProgramme> copy = m_shell->channelProgrammes();
        copy.detach();
        const std::optional<LiveChannel> channel = m_shell->selectedChannel();
        GuideTestAccess::setGuide(*m_shell, channel, {});
        GuideTestAccess::setGuide(*m_shell, channel, copy);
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
        GuideTestAccess::setGuide(*m_shell, std::nullopt, {});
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
    VorniNativeShellState *m_shell;
    FakeProvider *m_provider;
};

class LiveTestSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        Q_INIT_RESOURCE(theme_fonts);
        QFontDatabase::addApplicationFont(QStringLiteral(
            ":/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));

        m_provider = std::make_unique<FakeProvider>();
        m_provider->listen();
        // The guide loads that selecting and playing start find an empty guide.
        m_provider->setAction(QStringLiteral("get_short_epg"),
                              FakeProvider::json("{\"epg_listings\": []}"));
        m_provider->setResponse(QStringLiteral("/xmltv.php"),
                                {200, {}, {{"Content-Type", "application/xml"}}, "<tv></tv>"});

        ShellEnvironment environment;
        environment.playerFactory = [] { return std::make_unique<FakePlayer>(); };
        m_shell = std::make_unique<VorniNativeShellState>(std::move(environment));
        const XtreamProfile profile = qmltestshell::profile(m_provider->baseUrl());
        m_shell->update([&] { ShellTestAccess::activeProfile(*m_shell) = profile; });
        m_support = std::make_unique<LiveTestSupport>(m_shell.get(), m_provider.get());

        qmltestshell::registerShell(m_shell.get());
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        qmltestshell::prepareEngine(engine, m_support.get());
    }

    void cleanupTestCase() { m_shell->dispose(); }

private:
    std::unique_ptr<FakeProvider> m_provider;
    std::unique_ptr<VorniNativeShellState> m_shell;
    std::unique_ptr<LiveTestSupport> m_support;
};

QUICK_TEST_MAIN_WITH_SETUP(live, LiveTestSetup)
#include "tst_live_qml.moc"
