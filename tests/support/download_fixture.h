#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <memory>

#include "fake_provider.h"
#include "preference_store.h"
#include "shell_test_access.h"
#include "test_recorders.h"
#include "test_records.h"
#include "vorni_native_shell_state.h"

// A shell whose active list points at a loopback server, with HOME in a temporary folder, and
// a record of every status text and every progress value its tasks take.
class DownloadFixture {
public:
    // A password whose path spelling differs from every other spelling of it.
    static inline const QString kPassword = QStringLiteral("s3gr'eto:42");
    // A piece of the password that any spelling of it shows.
    static inline const QString kPasswordTrace = QStringLiteral("s3gr");

    DownloadFixture() { qputenv("HOME", home.path().toUtf8()); }
    ~DownloadFixture() { shell.reset(); }

    QString folder() const { return home.path() + QStringLiteral("/Downloads/DezavEZIV"); }

    // Keeps the shell's preferences in a real store in a folder of its own, from now on.
    void useStore()
    {
        preferences = std::make_shared<PreferenceStore>(storeFolder.path());
        environment.preferences = preferences;
    }

    // A new run of the program on the same store and folder.
    VorniNativeShellState &restart(const QString &serverUrl)
    {
        shell.reset();
        environment.preferences.reset();
        preferences.reset();
        useStore();
        return start(serverUrl);
    }

    VorniNativeShellState &start(const QString &serverUrl, const QString &listId = "casa")
    {
        environment.client.timeoutScale = timeoutScale;
        shell = std::make_unique<VorniNativeShellState>(environment);
        if (preferences) {
            // The restore must be over before a list is made active by hand.
            QSignalSpy restored(shell.get(), &VorniNativeShellState::restoreFinished);
            if (!restored.wait(20000))
                qWarning("the shell did not finish restoring");
        }
        XtreamProfile profile;
        profile.id = listId;
        profile.title = QStringLiteral("Casa");
        profile.serverUrl = serverUrl;
        profile.username = username;
        profile.password = password;
        shell->update([&] { ShellTestAccess::activeProfile(*shell) = profile; });
        StatusRecorder::follow(*shell, statuses);
        QObject::connect(shell.get(), &VorniNativeShellState::changed, shell.get(), [this] {
            for (const DownloadTask &task : shell->downloads()) {
                QList<double> &seen = progress[task.movie.id];
                if (seen.isEmpty() || seen.last() != task.progress)
                    seen.append(task.progress);
            }
        });
        return *shell;
    }

    void download(const VodMovie &movie) { QCoro::waitFor(shell->downloadMovie(movie)); }

    DownloadTask task(qint64 id) const { return shell->downloads().value(id); }

    // The names in the download folder, sorted.
    QStringList folderEntries() const
    {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                        QDir::Name);
    }

    static VodMovie movie(qint64 id, const QString &name, const QString &extension)
    {
        return testrecords::movie(id, name, extension);
    }

    // The account of the list `start` makes active.
    QString username = QStringLiteral("mario");
    QString password = kPassword;
    QTemporaryDir home;
    QTemporaryDir storeFolder;
    std::shared_ptr<PreferenceStore> preferences;
    ShellEnvironment environment;
    double timeoutScale = 1.0;
    std::unique_ptr<VorniNativeShellState> shell;
    QStringList statuses;
    QMap<qint64, QList<double>> progress;
};
