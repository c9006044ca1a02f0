// Qt Quick tests of the player card, its controls and the focus-mode layout, with a real shell
// and a headless player.
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <QCoro/QCoroTask>

#include "gl_driver_pin.h"
#include "mpv_media_player.h"
#include "qml_test_shell.h"
#include "shell_test_access.h"
#include "test_media.h"
#include "vorni_native_shell_state.h"

// Runs the QML tests against a real shell. Setup builds the shell when the QML engine becomes
// available, registers it through qmltestshell and offers CardTestHelper to QML as testHelper. The
// shell gets its player from the factory given here, with picture and sound both sent to null
// outputs. The helper borrows the shell through a raw pointer, so it is made after the shell and
// dropped before it.
Q_IMPORT_QML_PLUGIN(Vorni_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Vorni_ThemePlugin)

// What the QML tests need beyond the shell: tracks made in C++, a movie to play, focus mode.
class CardTestHelper : public QObject {
    Q_OBJECT
public:
    explicit CardTestHelper(VorniNativeShellState *shell) : m_shell(shell) {}

    Q_INVOKABLE QVariant track(const QString &id, const QString &title = {},
                               const QString &language = {}) const
    {
        return QVariant::fromValue(MediaTrack{id, title, language});
    }
    // Six seconds long, or two with shortMovie.
    Q_INVOKABLE bool openMovie(bool shortMovie = false)
    {
        const QString file = shortMovie ? m_media.shortMp4() : m_media.mp4();
        if (file.isEmpty())
            return false;
        // Blocks until the open() coroutine is done, so the calling QML test goes on only
        // afterwards. False is kept for the case above, where there is no file to play.
        QCoro::waitFor(m_shell->player()->open(PlayerMedia{file, {}, {}}));
        return true;
    }
    Q_INVOKABLE void setPlayerFocusMode(bool on)
    {
        // The flag is set inside update(), not beside it, so the change goes through the shell
        // like its other state changes.
        m_shell->update([&] { ShellTestAccess::playerFocusMode(*m_shell) = on; });
    }

private:
    VorniNativeShellState *m_shell;
    TestMedia m_media;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        ShellEnvironment environment;
        environment.playerFactory = [] {
            MpvMediaPlayer::Options options;
            options.videoOutput = QStringLiteral("null");
            options.audioOutput = QStringLiteral("null");
            return std::make_unique<MpvMediaPlayer>(options);
        };
        m_shell = std::make_unique<VorniNativeShellState>(std::move(environment));
        m_helper = std::make_unique<CardTestHelper>(m_shell.get());
        qmltestshell::registerShell(m_shell.get());
        engine->rootContext()->setContextProperty(QStringLiteral("testHelper"), m_helper.get());
    }
    void cleanupTestCase()
    {
        // The helper goes first because it points into the shell. The shell is null if no engine
        // ever became available; otherwise it is disposed here and freed with Setup.
        m_helper.reset();
        if (m_shell)
            m_shell->dispose();
        keepTheGlDriverLoaded();
    }

private:
    std::unique_ptr<VorniNativeShellState> m_shell;
    std::unique_ptr<CardTestHelper> m_helper;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_player_card, Setup)
#include "tst_player_card.moc"
