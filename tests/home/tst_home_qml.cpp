// Qt Quick Tests of the start page and the search results. A real shell with a fake player
// stands as the Shell singleton; its active list points at a loopback provider that answers the
// detail requests.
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

using A = ShellTestAccess;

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
        for (int i = 0; i < channels.size(); ++i)
            channelList << testrecords::channel(i + 1, channels.at(i), QStringLiteral("1"));
        QList<VodMovie> movieList;
        for (int i = 0; i < movies.size(); ++i)
            movieList << testrecords::movie(i + 1, movies.at(i), QStringLiteral("mkv"));
        QList<SeriesShow> seriesList;
        for (int i = 0; i < series.size(); ++i)
            seriesList << testrecords::show(i + 1, series.at(i),
                                            yearless.contains(i + 1) ? QString()
                                                                     : QString::number(2001 + i));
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
        m_shell->update([&] {
            A::loadingCatalog(*m_shell) = loading;
            A::status(*m_shell) = status;
        });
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
        FakeProvider &provider = m_qml.startProvider();
        // The detail requests find nothing; the screens open all the same.
        provider.setHandler([](const RecordedRequest &) -> std::optional<FakeResponse> {
            return FakeProvider::json("{}", 404);
        });

        ShellEnvironment environment;
        environment.playerFactory = [this] {
            auto player = std::make_unique<FakePlayer>();
            m_player = player.get();
            return player;
        };
        environment.windowSize = [this] { return std::optional<QSizeF>(m_windowSize); };
        VorniNativeShellState &shell = m_qml.start(std::move(environment));
        m_support = std::make_unique<HomeTestSupport>(&shell, m_player, &m_windowSize);
    }

    void qmlEngineAvailable(QQmlEngine *engine) { m_qml.prepare(engine, m_support.get()); }

    void cleanupTestCase() { m_qml.dispose(); }

private:
    FakePlayer *m_player = nullptr;
    QSizeF m_windowSize{1280, 800};
    qmltestshell::QmlTestShell m_qml;
    std::unique_ptr<HomeTestSupport> m_support;
};

QUICK_TEST_MAIN_WITH_SETUP(home, HomeTestSetup)
#include "tst_home_qml.moc"
