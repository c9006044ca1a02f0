/*
 * Publishes the player's state on the session bus and turns bus requests into player or shell
 * calls. Signals from the shell and the player lead to announceChanges(), which compares a fresh
 * snapshot with the last announced one and sends just the differences. Artwork takes a side path:
 * followArtwork() notices a new address, finds or fetches a local file, and the next snapshot
 * carries its URL. The adaptors are made in the constructor, but nothing is reachable on the bus
 * until registerOn() succeeds.
 */
#include "mpris_service.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "media_player.h"
#include "mpris_adaptors.h"
#include "password_mask.h"
#include "redirect_guard.h"
#include "vorni_native_shell_state.h"
#include "xtream_client.h"

namespace {

// The bus counts in microseconds and the player in milliseconds: values going out are multiplied
// by this, values coming in are divided.
constexpr qint64 kMicrosPerMilli = 1000;
// As the views' artwork: one image, its redirects included, and its size as downloaded.
constexpr std::chrono::milliseconds kArtworkTimeout{20000};
// This is 16,777,216 bytes; a reply of exactly that size still passes.
constexpr qint64 kMaxArtworkBytes = 16LL * 1024 * 1024;
// Panels draw the artwork small; a poster kept larger only costs disk.
constexpr int kMaxArtworkSide = 512;

// The coroutine can resume from inside the reply's own finished signal, where a plain delete would
// destroy the sender during its emission.
struct LaterDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

MprisService::MprisService(VorniNativeShellState *shell, QObject *parent)
    : QObject(parent), m_shell(shell), m_player(shell ? shell->player() : nullptr)
{
    // The adaptors are children of this object: that is how ExportAdaptors finds them and how they
    // get deleted.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    if (m_shell)
        connect(m_shell, &VorniNativeShellState::changed, this, [this] {
            // Artwork goes first, so that the announcement does not pair a new title with the
            // previous picture.
            followArtwork();
            announceChanges();
        });
    if (m_player) {
        connect(m_player, &MediaPlayer::playingChanged, this, &MprisService::announceChanges);
        connect(m_player, &MediaPlayer::durationChanged, this, &MprisService::announceChanges);
        connect(m_player, &MediaPlayer::volumeChanged, this, &MprisService::announceChanges);
        connect(m_player, &MediaPlayer::loadedMediaChanged, this, [this] {
            const QStringList media = m_player->loadedMedia();
            // An empty list leaves the number alone but is remembered below, so reopening the same
            // media counts again: A, nothing, A gives tracks 1 and 2, while A reported twice in a
            // row stays 1.
            if (!media.isEmpty() && media != m_trackMedia)
                ++m_trackNumber;
            m_trackMedia = media;
            followArtwork();
            announceChanges();
        });
        // Only the player's own jumps: playing on, however unevenly its positions arrive, is
        // none.
        connect(m_player, &MediaPlayer::seeked, this, [this] {
            // Live channels report position 0 throughout, so a jump there would carry no meaning.
            if (hasMedia() && !isLive())
                emit seeked(position());
        });
    }
    // The starting point for comparison; without it the first announcement would be measured
    // against default values.
    m_announced = snapshot();
}

MprisService::~MprisService()
{
    // An empty name means registration never succeeded, so there is nothing to withdraw.
    if (!m_serviceName.isEmpty()) {
        m_bus.unregisterService(m_serviceName);
        m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
    }
}

bool MprisService::registerOn(QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    const QString path = QString::fromLatin1(kObjectPath);
    // The object is exported before a name is claimed, so a client that reacts to the name at once
    // finds something to talk to.
    if (!bus.registerObject(path, this, QDBusConnection::ExportAdaptors))
        return false;
    // A second copy of the program offers itself beside the first, as the interface foresees.
    for (const QString &name : {QString::fromLatin1(kServiceName),
                                QString::fromLatin1(kServiceName) + QStringLiteral(".instance") +
                                    QString::number(QCoreApplication::applicationPid())}) {
        if (bus.registerService(name)) {
            m_bus = bus;
            m_serviceName = name;
            // Clients that find the new name read the present values themselves; later
            // announcements start from here.
            m_announced = snapshot();
            return true;
        }
    }
    // Neither name could be had, so the exported object is withdrawn too and the bus is left as it
    // was.
    bus.unregisterObject(path);
    return false;
}

void MprisService::setArtworkFolder(const QString &folder)
{
    m_artworkFolder = folder;
    // Forgetting the source makes followArtwork() treat the current artwork as new and look for it
    // in the new folder.
    m_artworkSource.clear();
    followArtwork();
    announceChanges();
}

void MprisService::followArtwork()
{
    const QString source = hasMedia() && m_shell ? m_shell->nowPlayingArtwork() : QString();
    if (source == m_artworkSource)
        return;
    // Recorded before the checks and the fetch, so a refused or failed address is not tried again
    // at every shell change, only after the source has changed.
    m_artworkSource = source;
    m_artUrl.clear();
    // Raised for each change of source, including to none, so a fetch still under way for the
    // previous one can tell that it is outdated.
    const quint64 generation = ++m_artworkGeneration;
    const QUrl url(source);
    // Just web addresses with a host are fetched; for anything else the art URL stays empty.
    if (m_artworkFolder.isEmpty() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return;
    // Named by a digest of its address: the file name tells nothing of the address.
    const QString path =
        m_artworkFolder + u'/' +
        QString::fromLatin1(
            QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Sha256).toHex()) +
        QStringLiteral(".png");
    // A file kept from an earlier play is used without a request.
    if (QFileInfo::exists(path)) {
        m_artUrl = QUrl::fromLocalFile(path).toString();
        return;
    }
    startDetached(fetchArtwork(this, source, path, generation), "fetchArtwork");
}

// Static, with its arguments by value: the coroutine keeps its own copies across each wait, and
// the guarded pointer tells it whether the service still exists.
QCoro::Task<> MprisService::fetchArtwork(QPointer<MprisService> self, QString address, QString path,
                                         quint64 generation)
{
    if (!self)
        co_return;
    if (!self->m_network)
        self->m_network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request{QUrl(address)};
    request.setRawHeader("User-Agent", XtreamClient::userAgent());
    request.setTransferTimeout(int(kArtworkTimeout.count()));
    const redirectguard::Followed followed =
        co_await redirectguard::follow(*self->m_network, request, kArtworkTimeout);
    std::unique_ptr<QNetworkReply, LaterDeleter> reply(followed.reply);
    if (!reply)
        co_return;
    // The signal is awaited only if it is still to come; waiting for one already emitted would
    // just run into the timeout.
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished, kArtworkTimeout);
    // The service may have been destroyed during the waits, so self is tested again before further
    // use. An unfinished reply here means that the wait timed out.
    if (!self || !reply->isFinished() || reply->error() != QNetworkReply::NoError ||
        reply->bytesAvailable() > kMaxArtworkBytes)
        co_return;
    QImage image = QImage::fromData(reply->readAll());
    if (image.isNull())
        co_return;
    // Fits the image in a 512 by 512 box without distortion: 1000 by 1500 becomes 341 by 512.
    // Smaller images are not enlarged.
    if (image.width() > kMaxArtworkSide || image.height() > kMaxArtworkSide)
        image = image.scaled(kMaxArtworkSide, kMaxArtworkSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    // Written whole under another name first: a panel never reads half a file.
    const QString part = path + QStringLiteral(".part");
    // The format is named because the .part ending does not reveal it.
    const bool saved = QDir().mkpath(QFileInfo(path).absolutePath()) && image.save(part, "PNG");
    // QFile::rename refuses to replace an existing file, so an old one must go first.
    QFile::remove(path);
    if (!saved || !QFile::rename(part, path)) {
        QFile::remove(part);
        co_return;
    }
    // If the track changed meanwhile, the finished file stays on disk for a later play, but its
    // URL must not be attached to the current track.
    if (generation != self->m_artworkGeneration)
        co_return;
    self->m_artUrl = QUrl::fromLocalFile(path).toString();
    self->announceChanges();
}

void MprisService::raise()
{
    if (m_raise)
        m_raise();
}

bool MprisService::hasMedia() const
{
    return m_player && !m_player->loadedMedia().isEmpty();
}

bool MprisService::isLive() const
{
    if (!hasMedia())
        return false;
    // Only the kind is read from the address, never shown.
    return QUrl(m_player->loadedMedia().constFirst()).path().contains(QLatin1String("/live/"));
}

// Loaded media that is not playing counts as paused, whatever the reason.
QString MprisService::playbackStatus() const
{
    if (!hasMedia())
        return QStringLiteral("Stopped");
    return m_player->playing() ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

QDBusObjectPath MprisService::trackId() const
{
    if (!hasMedia())
        return QDBusObjectPath(QString::fromLatin1(kNoTrack));
    return QDBusObjectPath(QStringLiteral("/org/dezaveziv/DezavEziv/track/") +
                           QString::number(m_trackNumber));
}

QVariantMap MprisService::metadata() const
{
    // The track id is present even with nothing loaded, when it is the NoTrack path.
    QVariantMap metadata{{QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId())}};
    if (!hasMedia())
        return metadata;
    QString title = m_shell ? m_shell->nowPlayingTitle() : QString();
    // Titles are the catalogue's names; still, a password never leaves through the bus.
    if (m_shell && m_shell->activeProfile())
        title = maskPassword(title, m_shell->activeProfile()->password);
    if (!title.isEmpty())
        metadata.insert(QStringLiteral("xesam:title"), title);
    if (!m_artUrl.isEmpty())
        metadata.insert(QStringLiteral("mpris:artUrl"), m_artUrl);
    // An unknown length is left out rather than sent as zero; 90,000 ms goes out as 90,000,000.
    if (!isLive() && m_player->duration() > 0)
        metadata.insert(QStringLiteral("mpris:length"),
                        qlonglong(m_player->duration() * kMicrosPerMilli));
    return metadata;
}

qint64 MprisService::position() const
{
    if (!hasMedia() || isLive())
        return 0;
    // At the end libmpv's clock can stand a little past the length (the last sound).
    const qint64 length = m_player->duration();
    // With a length of 60,000 ms and a clock at 60,040, the result is 60,000. Without a known
    // length the clock is used as it is.
    const qint64 positionMs =
        length > 0 ? std::min(m_player->position(), length) : m_player->position();
    return positionMs * kMicrosPerMilli;
}

bool MprisService::canSeek() const
{
    return hasMedia() && !isLive() && m_player->duration() > 0;
}

double MprisService::rate() const
{
    return m_shell ? m_shell->playbackRate() : 1.0;
}

double MprisService::volume() const
{
    // The player's 0 to 100 scale becomes the bus's 0 to 1: 35 is sent as 0.35.
    return m_player ? m_player->volume() / 100.0 : 1.0;
}

// The transport commands are the window's media keys: the shell holds their one rule.
void MprisService::play()
{
    if (m_shell)
        m_shell->handleMediaKey(Qt::Key_MediaPlay);
}

void MprisService::pause()
{
    if (m_shell)
        m_shell->handleMediaKey(Qt::Key_MediaPause);
}

void MprisService::playPause()
{
    if (m_shell)
        m_shell->handleMediaKey(Qt::Key_MediaTogglePlayPause);
}

void MprisService::stop()
{
    // As the player's own close: the title and the status line follow.
    if (m_shell)
        m_shell->handleMediaKey(Qt::Key_MediaStop);
}

void MprisService::seek(qint64 offset)
{
    if (!canSeek())
        return;
    // At 5,000 ms an offset of -10,000,000 microseconds gives -5,000, which is held to 0.
    // canSeek() has ensured a positive length, so the clamp's bounds are in order.
    const qint64 target = std::clamp(m_player->position() + offset / kMicrosPerMilli, qint64(0),
                                     m_player->duration());
    m_player->requestSeek(double(target));
}

void MprisService::setPosition(const QDBusObjectPath &track, qint64 position)
{
    // Unlike seek(), a target out of range is dropped, not clamped. The track test discards a
    // request meant for media that has since been replaced.
    if (!canSeek() || track != trackId() || position < 0 ||
        position / kMicrosPerMilli > m_player->duration())
        return;
    m_player->requestSeek(double(position / kMicrosPerMilli));
}

void MprisService::setRate(double rate)
{
    // NaN would pass both the comparison and the clamp below, so it is stopped here.
    if (!m_shell || !hasMedia() || !std::isfinite(rate))
        return;
    // Zero means a pause; the rest is held to the player's speed choices.
    if (rate <= 0) {
        pause();
        return;
    }
    // A rate of 0.25 becomes 0.5, and 3 becomes 2.
    m_shell->startUserAction(m_shell->setRate(std::clamp(rate, 0.5, 2.0)), "setRate");
}

void MprisService::setVolume(double volume)
{
    if (m_player && std::isfinite(volume))
        m_player->requestVolume(std::clamp(volume, 0.0, 1.0) * 100.0);
}

MprisService::Snapshot MprisService::snapshot() const
{
    // Position is not part of the snapshot: it moves constantly, and jumps are told through
    // seeked() instead.
    return Snapshot{playbackStatus(), metadata(), canPlay(), canPause(),
                    canSeek(),        rate(),     volume()};
}

void MprisService::announceChanges()
{
    const Snapshot now = snapshot();
    QVariantMap changed;
    if (now.status != m_announced.status)
        changed.insert(QStringLiteral("PlaybackStatus"), now.status);
    if (now.metadata != m_announced.metadata)
        changed.insert(QStringLiteral("Metadata"), now.metadata);
    if (now.canPlay != m_announced.canPlay)
        changed.insert(QStringLiteral("CanPlay"), now.canPlay);
    if (now.canPause != m_announced.canPause)
        changed.insert(QStringLiteral("CanPause"), now.canPause);
    if (now.canSeek != m_announced.canSeek)
        changed.insert(QStringLiteral("CanSeek"), now.canSeek);
    if (now.rate != m_announced.rate)
        changed.insert(QStringLiteral("Rate"), now.rate);
    if (now.volume != m_announced.volume)
        changed.insert(QStringLiteral("Volume"), now.volume);
    // Updated even while no name is held, so old differences do not pile up for later.
    m_announced = now;
    if (changed.isEmpty() || m_serviceName.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    // The last argument lists properties changed without a value; it is empty because the new
    // values are sent along.
    signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
    m_bus.send(signal);
}
