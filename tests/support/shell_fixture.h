/*
 * Runs a shell against a real preference store in a temporary folder and supplies the provider
 * answers and profile it can work on. A test sets the public fields first, because start() copies
 * most of them into the environment, then creates the shell and runs the event loop until its
 * restore is over. stop() ends only the shell; reopenPreferences() also replaces the store over
 * the same folder, so a following start() finds what was saved. The fakecatalog functions build
 * JSON lists that serve() installs on a FakeProvider, whose address goes into makeProfile().
 */
#pragma once

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <memory>

#include "credential_store.h"
#include "fake_provider.h"
#include "preference_store.h"
#include "test_recorders.h"
#include "vorni_native_shell_state.h"

// A shell on a store in a temporary folder, a fixed clock and the given credential store, with
// every status text it shows recorded in order.
class ShellFixture {
public:
    explicit ShellFixture(
        std::shared_ptr<CredentialStore> credentials = CredentialStore::memoryOnly())
        : credentials(std::move(credentials))
    {
        // The store opens here with the default timeout. A test that changes busyTimeout later
        // must call reopenPreferences() for it to count.
        preferences = std::make_shared<PreferenceStore>(folder.path(), busyTimeout);
    }

    // Members are destroyed in reverse order of declaration, so without this `statuses` would go
    // before the shell being recorded into it.
    ~ShellFixture() { stop(); }

    ShellEnvironment environment()
    {
        ShellEnvironment environment;
        // Reads the field at each call, so a test can move the time while the shell runs. The
        // other values are taken when the environment is built, and changing them later does not
        // reach a running shell.
        environment.clock = [this] { return clock; };
        environment.client.timeoutScale = timeoutScale;
        if (maxAnswerBytes > 0)
            environment.client.maxAnswerBytes = maxAnswerBytes;
        environment.preferences = preferences;
        environment.credentials = credentials;
        environment.playlistPresetsPath = presetsPath;
        environment.playerFactory = playerFactory;
        environment.downloadFolder = downloadFolder;
        return environment;
    }

    // Makes the shell and waits until its restore has finished.
    VorniNativeShellState &start()
    {
        // On a second start() without stop(), the new shell is built before the assignment
        // destroys the old one, so both exist on the same store for a moment.
        shell = std::make_unique<VorniNativeShellState>(environment());
        StatusRecorder::follow(*shell, statuses);
        // The spy sees only signals sent after it is made, so nothing that runs the event loop may
        // come between creating the shell and this line. After 20 seconds without the signal the
        // test goes on with a warning.
        QSignalSpy restored(shell.get(), &VorniNativeShellState::restoreFinished);
        if (!restored.wait(20000))
            qWarning("the shell did not finish restoring");
        return *shell;
    }

    void stop() { shell.reset(); }

    // Reopens the store as a new run of the program would.
    void reopenPreferences()
    {
        stop();
        // The old store has to close before another opens the same files. The shell goes first
        // because its environment shares ownership; a test that keeps its own copy of the pointer
        // keeps the old store open.
        preferences.reset();
        preferences = std::make_shared<PreferenceStore>(folder.path(), busyTimeout);
    }

    QString storePath() const { return folder.filePath(PreferenceStore::fileName()); }

    // The bytes of the store's files (database and journal) together.
    QByteArray storeBytes() const
    {
        QByteArray all;
        // The empty suffix is the database itself. Recent writes may still be only in the "-wal"
        // file, so a search for a text must cover it too; files that do not exist are skipped.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QFile file(storePath() + suffix);
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }

    // Runs an event loop until the task ends, so timers and sockets are served meanwhile, and
    // returns its result. Tasks without a result take the plain overload below.
    template <typename T> static T wait(QCoro::Task<T> task)
    {
        return QCoro::waitFor(std::move(task));
    }
    static void wait(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

    QTemporaryDir folder;
    // How long the store waits for a lock another program holds (taken at each opening).
    std::chrono::milliseconds busyTimeout{5000};
    std::shared_ptr<PreferenceStore> preferences;
    std::shared_ptr<CredentialStore> credentials;
    // Local time, so the date and hour read the same in any time zone while the seconds since the
    // epoch differ.
    QDateTime clock = QDateTime(QDate(2026, 3, 1), QTime(20, 15, 30));
    double timeoutScale = 1.0;
    // The largest answer the provider client takes; 0 keeps the client's own limit.
    qint64 maxAnswerBytes = 0;
    QString presetsPath;
    std::function<std::unique_ptr<MediaPlayer>()> playerFactory;
    // Where movies are saved; "" for the folder under HOME.
    QString downloadFolder;
    std::unique_ptr<VorniNativeShellState> shell;
    // Grows over every shell this fixture starts; nothing here clears it between runs.
    QStringList statuses;
};

// Provider answers for a catalogue of the given size.
namespace fakecatalog {

inline QByteArray liveStreams(int count, const QString &category = QStringLiteral("1"))
{
    QByteArray json = "[";
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            json += ',';
        // The first arg() fills both %1 with the number, the second fills %2 with the category. A
        // count of 2 gives ids 1 and 2, and 0 gives "[]".
        json += QStringLiteral(
                    R"({"stream_id":%1,"name":"Canale %1","category_id":"%2","tv_archive":1})")
                    .arg(i)
                    .arg(category)
                    .toUtf8();
    }
    return json + "]";
}

inline QByteArray vodStreams(int count)
{
    QByteArray json = "[";
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            json += ',';
        json +=
            QStringLiteral(
                R"({"stream_id":%1,"name":"Film %1","category_id":"10","container_extension":"mkv"})")
                .arg(i)
                .toUtf8();
    }
    return json + "]";
}

inline QByteArray seriesList(int count)
{
    QByteArray json = "[";
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            json += ',';
        json += QStringLiteral(R"({"series_id":%1,"name":"Serie %1","category_id":"20"})")
                    .arg(i)
                    .toUtf8();
    }
    return json + "]";
}

// Both values are pasted in unescaped, so they must hold no quotes or backslashes.
inline QByteArray categories(const QString &id, const QString &name)
{
    return QStringLiteral(R"([{"category_id":"%1","category_name":"%2"}])").arg(id, name).toUtf8();
}

// A provider that answers every catalogue request.
inline void serve(FakeProvider &provider, int live, int movies, int series)
{
    provider.setAction(QStringLiteral("get_account_info"),
                       FakeProvider::json(R"({"user_info":{"auth":1,"exp_date":"1735689600"}})"));
    // The category ids here must match the category_id in the lists above: "1" for channels, "10"
    // for movies, "20" for series.
    provider.setAction(
        QStringLiteral("get_live_categories"),
        FakeProvider::json(categories(QStringLiteral("1"), QStringLiteral("Notizie"))));
    provider.setAction(
        QStringLiteral("get_vod_categories"),
        FakeProvider::json(categories(QStringLiteral("10"), QStringLiteral("Azione"))));
    provider.setAction(
        QStringLiteral("get_series_categories"),
        FakeProvider::json(categories(QStringLiteral("20"), QStringLiteral("Drammi"))));
    provider.setAction(QStringLiteral("get_live_streams"), FakeProvider::json(liveStreams(live)));
    provider.setAction(QStringLiteral("get_vod_streams"), FakeProvider::json(vodStreams(movies)));
    provider.setAction(QStringLiteral("get_series"), FakeProvider::json(seriesList(series)));
}

} // namespace fakecatalog

// Leaves the id unset. Tests search the status line and the log for the default password, so a
// change here must be made there too.
inline XtreamProfile makeProfile(const QString &server,
                                 const QString &user = QStringLiteral("mario"),
                                 const QString &password = QStringLiteral("segreto-42"),
                                 const QString &title = QStringLiteral("Casa"))
{
    XtreamProfile profile;
    profile.title = title;
    profile.serverUrl = server;
    profile.username = user;
    profile.password = password;
    return profile;
}
