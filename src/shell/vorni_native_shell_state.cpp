#include "vorni_native_shell_state.h"

#include <cmath>

#include "method_channel.h"
#include "shell_texts.h"
#include "trace.h"

bool OrderedIdSet::insert(qint64 id)
{
    // A repeated id keeps its first position. The search is linear, and remove() relies on this
    // check when it takes out a single match.
    if (m_ids.contains(id))
        return false;
    m_ids.append(id);
    return true;
}

bool OrderedIdSet::remove(qint64 id)
{
    return m_ids.removeOne(id);
}

VorniNativeShellState::VorniNativeShellState(ShellEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment))
{
    // The provider clients see the same present as the shell (guide window, replay rule).
    if (m_environment.clock && !m_environment.client.clock)
        m_environment.client.clock = m_environment.clock;

    // 1. The player and the picture bound to it.
    if (m_environment.playerFactory)
        m_player = m_environment.playerFactory();
    if (m_player)
        m_videoController = std::make_unique<VideoOutputController>(m_player.get());

    // 2. The form controllers; the list-name field fills the form from a preset.
    m_titleController = std::make_unique<TextController>();
    m_serverController = std::make_unique<TextController>();
    m_userController = std::make_unique<TextController>();
    m_passController = std::make_unique<TextController>();
    m_presetListener = m_titleController->addListener([this] { applyPlaylistPresetFromTitle(); });
    m_searchController = std::make_unique<TextController>();

    // 3. The focus nodes.
    m_shellFocusNode =
        std::make_unique<FocusNode>(QStringLiteral("Vorni shell keyboard focus"), false);
    m_contentFocusScopeNode =
        std::make_unique<FocusNode>(QStringLiteral("Vorni content keyboard focus"), true);
    m_settingsTitleFocusNode =
        std::make_unique<FocusNode>(QStringLiteral("Settings title field"), false);
    m_settingsServerFocusNode =
        std::make_unique<FocusNode>(QStringLiteral("Settings server field"), false);
    m_settingsUserFocusNode =
        std::make_unique<FocusNode>(QStringLiteral("Settings user field"), false);
    m_settingsPassFocusNode =
        std::make_unique<FocusNode>(QStringLiteral("Settings pass field"), false);

    // 4. The player's error stream, then its playing stream.
    if (m_player) {
        m_subscriptions.append(connect(
            m_player.get(), &MediaPlayer::errorOccurred, this, [this](const QString &message) {
                if (!mounted())
                    return;
                m_reconnecting = false;
                update([&] { m_status = shelltexts::playerError(message); });
            }));
        m_subscriptions.append(
            connect(m_player.get(), &MediaPlayer::playingChanged, this, [this](bool playing) {
                if (!mounted())
                    return;
                // While the player brings a stream back, its pauses and restarts are its own.
                if (m_reconnecting)
                    return;
                update([&] {
                    m_status =
                        playing ? QStringLiteral("In riproduzione") : QStringLiteral("In pausa");
                });
            }));
        m_subscriptions.append(
            connect(m_player.get(), &MediaPlayer::audioUnavailable, this, [this] {
                // A stream being brought back keeps saying so; the sound is told as it plays.
                if (!mounted() || m_reconnecting)
                    return;
                update([&] { m_status = shelltexts::playingWithoutSound(); });
            }));
        m_subscriptions.append(connect(m_player.get(), &MediaPlayer::reconnecting, this,
                                       &VorniNativeShellState::showReconnecting));
        m_subscriptions.append(connect(m_player.get(), &MediaPlayer::reconnected, this,
                                       &VorniNativeShellState::showReconnected));
        m_subscriptions.append(connect(m_player.get(), &MediaPlayer::reconnectingAbandoned, this,
                                       &VorniNativeShellState::showReconnectingAbandoned));
    }

    // 5. The native host's channel.
    NativeMessenger::instance().setMethodCallHandler(
        kNativeStorageChannel, [this](const StandardMethodCodec::MethodCall &call) {
            return handleNativeStorageCall(call);
        });

    // 6. Restoring runs on its own; the first frame shows the initial values.
    restoreState();
}

VorniNativeShellState::~VorniNativeShellState()
{
    dispose();
}

void VorniNativeShellState::dispose()
{
    // The destructor calls this too, so a shell disposed earlier by hand passes here a second
    // time.
    if (m_disposed)
        return;
    // Set before the teardown, so anything the steps below trigger already sees mounted() as
    // false.
    m_disposed = true;

    // The handler captures this shell and must not outlive it in the process-wide messenger.
    NativeMessenger::instance().removeMethodCallHandler(kNativeStorageChannel);

    for (const QMetaObject::Connection &subscription : std::as_const(m_subscriptions))
        disconnect(subscription);

    m_serverController->dispose();
    m_titleController->removeListener(m_presetListener);
    m_titleController->dispose();
    m_userController->dispose();
    m_passController->dispose();
    m_searchController->dispose();

    m_shellFocusNode->dispose();
    m_contentFocusScopeNode->dispose();
    m_settingsTitleFocusNode->dispose();
    m_settingsServerFocusNode->dispose();
    m_settingsUserFocusNode->dispose();
    m_settingsPassFocusNode->dispose();

    // Last, when its signals no longer reach the status line.
    if (m_player)
        m_player->dispose();
}

bool VorniNativeShellState::useCompactAdaptiveLayout(QSizeF size)
{
    // A side that is not a finite number is not a short side.
    auto isShort = [](qreal side) { return std::isfinite(side) && side < 700; };
    // One short side is enough, and 700 itself is not short: 1280 x 720 is not compact, 1280 x 699
    // is.
    return isShort(size.width()) || isShort(size.height());
}

bool VorniNativeShellState::useCompactAdaptiveConstraints(double maxWidth, double maxHeight)
{
    const double width = std::isfinite(maxWidth) ? maxWidth : 1280;
    const double height = std::isfinite(maxHeight) ? maxHeight : 720;
    return useCompactAdaptiveLayout(QSizeF(width, height));
}

QDateTime VorniNativeShellState::now() const
{
    return m_environment.clock ? m_environment.clock() : QDateTime::currentDateTime();
}

QVariant VorniNativeShellState::handleNativeStorageCall(const StandardMethodCodec::MethodCall &call)
{
    // The host only reports download progress here; anything else is answered and ignored.
    if (call.method == QLatin1String("downloadProgress"))
        handleDownloadProgress(call.arguments);
    // The reply is a null value for every method, known or not. An exception from
    // handleDownloadProgress() is not caught here and goes on to the caller.
    return QVariant();
}

// The user's action, with what it throws turned into the text the status line shows; the text
// is thrown on, so the starter logs it under the action's name. The password is masked as the
// action started (the list it ran for) and as it failed (a list it saved and made active, or
// the one typed in the form).
QCoro::Task<> VorniNativeShellState::shownOnFailure(QCoro::Task<> task, QString password)
{
    QPointer<VorniNativeShellState> self(this);
    QString message;
    bool fromPlayer = false;
    try {
        co_await std::move(task);
        co_return;
    } catch (const MediaPlayerException &error) {
        message = error.message();
        fromPlayer = true;
    } catch (const std::exception &error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        message = QStringLiteral("errore sconosciuto");
    }
    QStringList secrets{password};
    if (self) {
        if (self->m_activeProfile)
            secrets << self->m_activeProfile->password;
        secrets << self->m_passController->text();
    }
    for (const QString &secret : std::as_const(secrets))
        message = maskPassword(message, secret);
    const QString shown =
        fromPlayer ? shelltexts::playerError(message) : shelltexts::actionFailed(message);
    if (self && self->mounted())
        self->update([&] { self->m_status = shown; });
    throw std::runtime_error(shown.toStdString());
}

void VorniNativeShellState::startUserAction(QCoro::Task<> task, const char *what)
{
    startDetached(
        shownOnFailure(std::move(task), m_activeProfile ? m_activeProfile->password : QString()),
        what);
}
