// Qt Quick Tests of the movie and series screens. A real shell with a fake player stands as the
// Shell singleton; its active list points at a loopback provider that answers the detail
// requests and serves a poster.
#include <QBuffer>
#include <QImage>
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

// What the QML tests set up in the shell and the provider.
class MoviesTestSupport : public QObject {
    Q_OBJECT
public:
    // Both pointers are borrowed from MoviesTestSetup, which destroys this object before the shell
    // and the provider.
    MoviesTestSupport(VorniNativeShellState *shell, FakeProvider *provider)
        : m_shell(shell), m_provider(provider)
    {
    }

    // Categories "1" Azione and "2" Commedia. Movie i (from 1) is "Film i" in category 1 or 2
    // by turn, except the third, whose category is empty; odd movies have the rating "7.5",
    // even ones none; the first has the loopback poster.
    Q_INVOKABLE void setMovies(int count)
    {
        QList<VodMovie> movies;
        for (int i = 1; i <= count; ++i) {
            VodMovie movie =
                testrecords::movie(i, QStringLiteral("Film %1").arg(i), QStringLiteral("mkv"),
                                   i == 3 ? QString() : QString::number(2 - i % 2));
            movie.rating = i % 2 ? QStringLiteral("7.5") : QString();
            if (i == 1)
                movie.streamIcon = m_provider->baseUrl() + QStringLiteral("/art/poster.png");
            movies.append(movie);
        }
        m_shell->update([&] {
            A::movieCategories(*m_shell) = {{QStringLiteral("1"), QStringLiteral("Azione")},
                                            {QStringLiteral("2"), QStringLiteral("Commedia")}};
            A::movies(*m_shell) = movies;
            A::movieCategoryId(*m_shell).clear();
            A::movieSort(*m_shell) = QStringLiteral("default");
            A::searchQuery(*m_shell).clear();
        });
    }

    // Categories "1" Drammi and "2" Gialli. Series i is "Serie i" in category 1 or 2 by turn,
    // from the year 2000 + i, except the second, which has neither year nor category.
    Q_INVOKABLE void setSeries(int count)
    {
        QList<SeriesShow> series;
        for (int i = 1; i <= count; ++i) {
            SeriesShow show = testrecords::show(i, QStringLiteral("Serie %1").arg(i),
                                                i == 2 ? QString() : QString::number(2000 + i));
            show.categoryId = i == 2 ? QString() : QString::number(2 - i % 2);
            show.rating = i == 1 ? QStringLiteral("8.1") : QString();
            series.append(show);
        }
        m_shell->update([&] {
            A::seriesCategories(*m_shell) = {{QStringLiteral("1"), QStringLiteral("Drammi")},
                                             {QStringLiteral("2"), QStringLiteral("Gialli")}};
            A::series(*m_shell) = series;
            A::seriesCategoryId(*m_shell).clear();
        });
    }

    // Replaces both sets of marks, so two empty lists remove them all. The ids are not checked
    // against the catalogue.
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

    // The provider's description of a movie, answered after `delayMs`.
    Q_INVOKABLE void serveDescription(qint64 movieId, const QString &plot, int delayMs)
    {
        // The plot goes into the JSON text as it stands, so it must not contain quotes or
        // backslashes.
        FakeResponse response =
            FakeProvider::json(QStringLiteral(R"({"info":{"plot":"%1"}})").arg(plot).toUtf8());
        response.delayMs = delayMs;
        // The key is text because the handler looks it up by the id in the request's query. A
        // second call for the same movie replaces the first answer.
        m_descriptions.insert(QString::number(movieId), response);
        installHandler();
    }

    // A series answer: the plot and `count` episodes, numbered from 1 in season `season`, the
    // first two with a duration; answered after `delayMs`.
    Q_INVOKABLE void serveSeries(qint64 seriesId, const QString &plot, int season, int count,
                                 int delayMs)
    {
        QString episodes;
        for (int i = 1; i <= count; ++i) {
            if (i > 1)
                episodes += u',';
            const QString duration = i <= 2 ? QStringLiteral(R"("duration":"45 min",)") : QString();
            // The id is sent as a string and episode_num as a number. The duration text ends in a
            // comma, which chopped takes off: episode 1 gets the info {"duration":"45 min"},
            // episode 3 an empty object.
            episodes += QStringLiteral(R"({"id":"%1","episode_num":%1,"title":"Episodio %1",)"
                                       R"("container_extension":"mkv","info":{%2}})")
                            .arg(QString::number(i), duration.chopped(duration.isEmpty() ? 0 : 1));
        }
        // One arg call fills in all three texts at once, so a percent sign followed by a digit
        // inside the plot is not taken for a placeholder. A count of 0 gives a season with an
        // empty list.
        FakeResponse response =
            FakeProvider::json(QStringLiteral(R"({"info":{"plot":"%1"},"episodes":{"%2":[%3]}})")
                                   .arg(plot, QString::number(season), episodes)
                                   .toUtf8());
        response.delayMs = delayMs;
        m_series.insert(QString::number(seriesId), response);
        installHandler();
    }

    // Nothing open, nothing playing, no focus mode, the home section in menu mode.
    Q_INVOKABLE void reset()
    {
        // The shell is only asked to toggle, so the mode has to be checked first or the call would
        // switch it on.
        if (m_shell->playerFocusMode())
            m_shell->togglePlayerFocusMode();
        // Waits until the player has stopped before the selection is cleared below.
        QCoro::waitFor(m_shell->player()->stop());
        m_shell->update([&] {
            A::selectedMovie(*m_shell).reset();
            A::selectedSeries(*m_shell).reset();
            A::section(*m_shell) = AppSection::home;
            A::menuMode(*m_shell) = true;
            A::tvContentIndex(*m_shell) = 0;
        });
        m_descriptions.clear();
        m_series.clear();
        // Emptying the maps is not enough, since the handler answers from its own copies. Once it
        // is installed again, every detail request gets a 404.
        installHandler();
        // Makes requestCount start from zero for the next test.
        m_provider->clearRequests();
    }

    // Sets the section field alone: menu mode, focus index and any open movie stay untouched. The
    // number is cast without a range check.
    Q_INVOKABLE void setSection(int section)
    {
        m_shell->update([&] { A::section(*m_shell) = AppSection(section); });
    }

    // Returns only after the shell's playMovie has finished, so a test can look at the outcome at
    // once. An id that is not in the catalogue plays nothing.
    Q_INVOKABLE void playMovie(qint64 id)
    {
        for (const VodMovie &movie : A::movies(*m_shell))
            if (movie.id == id)
                QCoro::waitFor(m_shell->playMovie(movie));
    }

    // Requests of this player_api action the provider received.
    Q_INVOKABLE int requestCount(const QString &action) const
    {
        int count = 0;
        // The comparison counts as 1 or 0, so the sum is the number of matching requests.
        for (const RecordedRequest &request : m_provider->requests())
            count += request.queryValue(QStringLiteral("action")) == action;
        return count;
    }

    // Reads the shell's episodes and not the served answer, so a delayed answer shows up here only
    // after the shell has taken it in.
    Q_INVOKABLE QStringList episodeTitles() const
    {
        QStringList titles;
        for (const SeriesEpisode &episode : m_shell->episodes())
            titles << episode.title;
        return titles;
    }

private:
    // The handler keeps copies of both maps, so a later change to them has no effect until this is
    // called again. That is why each method that changes a map ends up here.
    void installHandler()
    {
        const auto descriptions = m_descriptions;
        const auto series = m_series;
        m_provider->setHandler(
            [descriptions, series](const RecordedRequest &request) -> std::optional<FakeResponse> {
                const QString action = request.queryValue(QStringLiteral("action"));
                // A movie without a served description gets a 404, so a test can also cover a
                // failed detail request.
                if (action == QLatin1String("get_vod_info"))
                    return descriptions.value(request.queryValue(QStringLiteral("vod_id")),
                                              FakeProvider::json("{}", 404));
                if (action == QLatin1String("get_series_info"))
                    return series.value(request.queryValue(QStringLiteral("series_id")),
                                        FakeProvider::json("{}", 404));
                // Other requests, the poster's among them, get no answer from this handler.
                return std::nullopt;
            });
    }

    VorniNativeShellState *m_shell;
    FakeProvider *m_provider;
    QHash<QString, FakeResponse> m_descriptions;
    QHash<QString, FakeResponse> m_series;
};

class MoviesTestSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        FakeProvider &provider = m_qml.startProvider();
        QImage picture(40, 60, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        provider.setResponse(QStringLiteral("/art/poster.png"),
                             {200, {}, {{"Content-Type", "image/png"}}, png});

        ShellEnvironment environment;
        environment.playerFactory = [] { return std::make_unique<FakePlayer>(); };
        VorniNativeShellState &shell = m_qml.start(std::move(environment));
        m_support = std::make_unique<MoviesTestSupport>(&shell, &provider);
    }

    void qmlEngineAvailable(QQmlEngine *engine) { m_qml.prepare(engine, m_support.get()); }

    void cleanupTestCase() { m_qml.dispose(); }

private:
    qmltestshell::QmlTestShell m_qml;
    std::unique_ptr<MoviesTestSupport> m_support;
};

QUICK_TEST_MAIN_WITH_SETUP(movies, MoviesTestSetup)
#include "tst_movies_qml.moc"
