// Qt Quick Tests of the downloads screen. A real shell stands as the Shell singleton; the
// tests set its tasks and watch-later movies through the support object.
#include <QFile>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <memory>

#include "download_fixture.h"
#include "qml_test_shell.h"

Q_IMPORT_QML_PLUGIN(Vorni_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ArtworkPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_GuidePlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ScreensPlugin)

class DownloadsTestSupport : public QObject {
    Q_OBJECT
public:
    // Borrows the shell, which must outlive this object.
    DownloadsTestSupport(VorniNativeShellState *shell, QString openedRecord)
        : m_shell(shell), m_openedRecord(std::move(openedRecord))
    {
    }

    // A task of the movie `id` ("Film <id>"); status by name, error "" for none.
    Q_INVOKABLE void setTask(qint64 id, const QString &status, double progress,
                             const QString &error = QString())
    {
        static const QHash<QString, DownloadStatus> statuses{
            {QStringLiteral("queued"), DownloadStatus::queued},
            {QStringLiteral("downloading"), DownloadStatus::downloading},
            {QStringLiteral("completed"), DownloadStatus::completed},
            {QStringLiteral("failed"), DownloadStatus::failed}};
        DownloadTask task;
        task.movie =
            DownloadFixture::movie(id, QStringLiteral("Film %1").arg(id), QStringLiteral("mkv"));
        task.status = statuses.value(status);
        task.progress = progress;
        task.filePath = filePath(id);
        if (!error.isEmpty())
            task.error = error;
        ShellTestAccess::setTask(*m_shell, task);
    }

    // Where the shell saves a movie of the given file name.
    Q_INVOKABLE QString downloadedPath(const QString &fileName) const
    {
        return m_shell->downloadBaseDirectory() + u'/' + fileName;
    }

    // Only text for the task: no file is created at this path.
    Q_INVOKABLE QString filePath(qint64 id) const
    {
        return QStringLiteral("/home/viewer/Downloads/DezavEZIV/Film %1.mkv").arg(id);
    }

    // Watch-later movies 1..count of the catalogue ("Film <id>").
    Q_INVOKABLE void setWatchLater(int count)
    {
        // Marks and movies are replaced in one update, so their ids match when it returns. A count
        // of 3 gives ids 1, 2 and 3; a count of 0 empties both, which reset() relies on.
        m_shell->update([&] {
            QList<VodMovie> movies;
            OrderedIdSet &marks = ShellTestAccess::watchLaterMovieIds(*m_shell);
            marks.clear();
            for (int id = 1; id <= count; ++id) {
                movies << DownloadFixture::movie(id, QStringLiteral("Film %1").arg(id),
                                                 QStringLiteral("mkv"));
                marks.insert(id);
            }
            ShellTestAccess::movies(*m_shell) = movies;
        });
    }

    // What the opener was given, one argument a line; "" before it ran.
    Q_INVOKABLE QString opened() const
    {
        QFile file(m_openedRecord);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    Q_INVOKABLE void reset()
    {
        QFile::remove(m_openedRecord);
        setWatchLater(0);
        ShellTestAccess::clearTasks(*m_shell);
    }

private:
    VorniNativeShellState *m_shell;
    QString m_openedRecord;
};

class DownloadsTestSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        // An opener that writes down its arguments.
        const QString record = m_folder.filePath(QStringLiteral("opened.txt"));
        const QString opener = m_folder.filePath(QStringLiteral("opener.sh"));
        QFile script(opener);
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.toUtf8() + ".tmp'\nmv '" +
                     record.toUtf8() + ".tmp' '" + record.toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // A provider that serves every movie, and a download folder of the test's own.
        FakeProvider &provider = m_qml.startProvider();
        provider.setHandler([](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.path.startsWith(QLatin1String("/movie/")))
                return FakeResponse{200, {}, {}, QByteArray(64 * 1024, 'm')};
            return std::nullopt;
        });
        ShellEnvironment environment;
        environment.fileOpener = opener;
        environment.downloadFolder = m_folder.filePath(QStringLiteral("Downloads"));
        VorniNativeShellState &shell = m_qml.start(std::move(environment));
        m_support = std::make_unique<DownloadsTestSupport>(&shell, record);
    }

    void qmlEngineAvailable(QQmlEngine *engine) { m_qml.prepare(engine, m_support.get()); }

    void cleanupTestCase() { m_qml.dispose(); }

private:
    QTemporaryDir m_folder;
    qmltestshell::QmlTestShell m_qml;
    std::unique_ptr<DownloadsTestSupport> m_support;
};

QUICK_TEST_MAIN_WITH_SETUP(downloads, DownloadsTestSetup)
#include "tst_downloads_qml.moc"
