// Qt Quick Tests of the start page and the search results. A real shell with a fake player
// stands as the Shell singleton; its active list points at a loopback provider that answers the
// detail requests.
#include <QFontDatabase>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <QCoro/QCoroTask>

#include <memory>

#include "fake_player.h"
#include "fake_provider.h"
#include "qml_test_shell.h"
#include "shell_test_access.h"
#include "vorni_native_shell_state.h"

Q_IMPORT_QML_PLUGIN(Vorni_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ArtworkPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_GuidePlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ScreensPlugin)

using A = ShellTestAccess;

// The loading flag and the status line, which only a catalogue load sets otherwise.
struct NavigationTestAccess {
    static void setLoading(VorniNativeShellState &shell, bool loading, const QString &status)
    {
        shell.update([&] {
            shell.m_loadingCatalog = loading;
            shell.m_status = status;
        });
    }
};

// What the QML tests set up in the shell.
class HomeTestSupport : public QObject {
    Q_OBJECT
public:
    HomeTestSupport(VorniNativeShellState *shell, FakePlayer *player, QSizeF *windowSize)
        : m_shell(shell), m_player(player), m_windowSize(windowSize)
    {
    }

    // Channels, movies and series with these names, numbered from 1 in each list; movies are
    // "mkv", series have the year 2000 + their number unless `yearless` holds it.
    Q_INVOKABLE void setCatalogue(const QStringList &channels, const QStringList &movies,
                                  const QStringList &series, const QList<int> &yearless = {})
    {
        QList<LiveChannel> channelList;
        for (int i = 0; i < channels.size(); ++i) {
            LiveChannel channel;
            channel.id = i + 1;
            channel.name = channels.at(i);
            channel.categoryId = QStringLiteral("1");
            channelList.append(channel);
        }
        QList<VodMovie> movieList;
        for (int i = 0; i < movies.size(); ++i) {
            VodMovie movie;
            movie.id = i + 1;
            movie.name = movies.at(i);
            movie.containerExtension = QStringLiteral("mkv");
            movieList.append(movie);
        }
        QList<SeriesShow> seriesList;
        for (int i = 0; i < series.size(); ++i) {
            SeriesShow show;
            show.id = i + 1;
            show.name = series.at(i);
            show.year = yearless.contains(i + 1) ? QString() : QString::number(2001 + i);
            seriesList.append(show);
        }
        m_shell->update([&] {
            A::liveCategories(*m_shell) = {{QStringLiteral("1"), QStringLiteral("Generale")}};
            A::liveChannels(*m_shell) = channelList;
            A::movies(*m_shell) = movieList;
            A::series(*m_shell) = seriesList;
        });
    }

    // `count` names made of the prefix and a number from 1.
    Q_INVOKABLE static QStringList names(const QString &prefix, int count)
    {
        QStringList list;
        for (int i = 1; i <= count; ++i)
            list << prefix + QString::number(i);
        return list;
    }

    Q_INVOKABLE void setMarks(const QList<qint64> &favorites, const QList<qint64> &watchLater)
    {
        m_shell->update([&] {
            A::favoriteMovieIds(*m_shell).clear();
            for (const qint64 id : favorites)
                A::favoriteMovieIds(*m_shell).insert(id);
            A::watchLaterMovieIds(*m_shell).clear();
            for (const qint64 id : watchLater)
                A::watchLaterMovieIds(*m_shell).insert(id);
        });
    }

    Q_INVOKABLE void setLoading(bool loading, const QString &status)
    {
        NavigationTestAccess::setLoading(*m_shell, loading, status);
    }

    Q_INVOKABLE void setLiveCategory(const QString &id) { m_shell->changeLiveCategory(id); }

    Q_INVOKABLE void setWindowWidth(double width) { m_windowSize->setWidth(width); }

    // What the player was last given, "" when nothing.
    Q_INVOKABLE QString playing() const
    {
        const QStringList media = m_player->loadedMedia();
        return media.isEmpty() ? QString() : media.constLast();
    }

    // Nothing open, nothing playing, no search, no filters, no marks: the home section in menu
    // mode with an empty catalogue.
    Q_INVOKABLE void reset()
    {
        QCoro::waitFor(m_shell->player()->stop());
        m_shell->searchController()->clear();
        setMarks({}, {});
        setCatalogue({}, {}, {});
        m_shell->update([&] {
            A::selectedMovie(*m_shell).reset();
            A::selectedSeries(*m_shell).reset();
            A::searchQuery(*m_shell).clear();
            A::liveCategoryId(*m_shell).clear();
            A::section(*m_shell) = AppSection::home;
            A::menuMode(*m_shell) = true;
            A::tvContentIndex(*m_shell) = 0;
        });
        setLoading(false, QStringLiteral("Pronto"));
        m_windowSize->setWidth(1280);
    }

private:
    VorniNativeShellState *m_shell;
    FakePlayer *m_player;
    QSizeF *m_windowSize;
};

class HomeTestSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        Q_INIT_RESOURCE(theme_fonts);
        QFontDatabase::addApplicationFont(QStringLiteral(
            ":/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));

        m_provider = std::make_unique<FakeProvider>();
        m_provider->listen();
        // The detail requests find nothing; the screens open all the same.
        m_provider->setHandler([](const RecordedRequest &) -> std::optional<FakeResponse> {
            return FakeProvider::json("{}", 404);
        });

        ShellEnvironment environment;
        environment.playerFactory = [this] {
            auto player = std::make_unique<FakePlayer>();
            m_player = player.get();
            return player;
        };
        environment.windowSize = [this] { return std::optional<QSizeF>(m_windowSize); };
        m_shell = std::make_unique<VorniNativeShellState>(std::move(environment));
        const XtreamProfile profile = qmltestshell::profile(m_provider->baseUrl());
        m_shell->update([&] { A::activeProfile(*m_shell) = profile; });
        m_support = std::make_unique<HomeTestSupport>(m_shell.get(), m_player, &m_windowSize);

        qmltestshell::registerShell(m_shell.get());
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        qmltestshell::prepareEngine(engine, m_support.get());
    }

    void cleanupTestCase() { m_shell->dispose(); }

private:
    std::unique_ptr<FakeProvider> m_provider;
    FakePlayer *m_player = nullptr;
    QSizeF m_windowSize{1280, 800};
    std::unique_ptr<VorniNativeShellState> m_shell;
    std::unique_ptr<HomeTestSupport> m_support;
};

QUICK_TEST_MAIN_WITH_SETUP(home, HomeTestSetup)
#include "tst_home_qml.moc"
