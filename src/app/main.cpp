#include <QCommandLineParser>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QQuickWindow>

#include <clocale>

#include <QStandardPaths>

#include "credential_store.h"
#include "dezav_eziv_native_app.h"
#include "mpris_service.h"
#include "mpv_media_player.h"
#include "playlist_preset_table.h"
#include "preference_store.h"
#include "termination_signals.h"
#include "trace.h"
#include "trace_log.h"
#include "vorni_native_shell_state.h"
#include "window_manager.h"

int main(int argc, char *argv[])
{
    // The video item draws with OpenGL; this must precede the first window.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);

    // 1. The toolkit.
    QGuiApplication app(argc, argv);
    DezavEzivNativeApp::identify();
    DezavEzivNativeApp::prepareTheme();

    // SIGTERM and SIGINT (a session's end, Ctrl+C in a terminal) end the program as closing its
    // window does, so the player stops and the saved state is written. In place from the start:
    // a signal during start-up waits for the event loop.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &app, [](int signalNumber) {
        traceTv(QStringLiteral("end: signal ") + QString::number(signalNumber));
        for (QWindow *window : QGuiApplication::topLevelWindows())
            window->close();
        // A hidden window's close does not end the loop by itself.
        QCoreApplication::quit();
    });

    // 2. The window manager, ready before the media engine.
    WindowManager windowManager;

    // 3. The media engine: libmpv parses numbers with the C locale.
    std::setlocale(LC_NUMERIC, "C");

    // 4. The application, with the shell as its one view; its trace also goes to a capped file
    // in the state folder.
    installTraceLog(std::make_shared<TraceLogFile>(TraceLogFile::defaultFolder()));
    ShellEnvironment environment;
    environment.client.epgLog = traceEpgLine;
    environment.client.guideFolder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/guide");
    environment.playerFactory = [] { return std::make_unique<MpvMediaPlayer>(); };
    environment.preferences = std::make_shared<PreferenceStore>(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    environment.credentials =
        std::make_shared<CredentialStore>(QStringLiteral("com.dezaveziv.native"));
    environment.playlistPresetsPath = PlaylistPresetTable::locate(
        QCoreApplication::applicationDirPath(), QStringLiteral(VORNI_INSTALLED_DATA_DIR));
    // Says where the table was found and what it holds: the first thing to check when a code
    // typed in the settings is not recognised.
    const QStringList presetCodes =
        PlaylistPresetTable::load(environment.playlistPresetsPath).codes();
    traceTv(QStringLiteral("preset table ") + environment.playlistPresetsPath +
            QStringLiteral(": ") +
            (presetCodes.isEmpty() ? QStringLiteral("none") : presetCodes.join(u' ')));
    // --first-list-code DEMO: with no list saved yet, that preset is filled in and loaded, as
    // scripts/run.sh asks beside its demo provider. Options this program does not know are
    // left to the toolkit, which has taken its own already.
    QCommandLineParser options;
    const QCommandLineOption firstListOption(
        QStringLiteral("first-list-code"),
        QStringLiteral("Codice di una lista predefinita da caricare se nessuna lista è salvata."),
        QStringLiteral("codice"));
    options.addOption(firstListOption);
    options.parse(QCoreApplication::arguments());
    environment.firstListCode = options.value(firstListOption);
    windowManager.serve(environment);
    VorniNativeShellState shell(std::move(environment));
    DezavEzivNativeApp application(&shell, &windowManager);
    if (!application.run())
        return 1;
    // The desktop's media keys and controls; without a session bus the program runs on.
    MprisService mpris(&shell);
    mpris.setRaise([&application] {
        const QList<QObject *> roots = application.engine().rootObjects();
        if (auto *window = qobject_cast<QWindow *>(roots.value(0))) {
            window->show();
            window->raise();
            window->requestActivate();
        }
    });
    mpris.setArtworkFolder(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                           QStringLiteral("/mpris-artwork"));
    mpris.registerOn(QDBusConnection::sessionBus());
    const int code = app.exec();
    shell.dispose();
    traceTv(QStringLiteral("end: shell disposed, exit code ") + QString::number(code));
    return code;
}
