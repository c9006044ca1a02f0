#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class MediaPlayer;
class QNetworkAccessManager;
class VorniNativeShellState;

// The desktop's media controls (media keys, panel widgets, lock screen): the player offered on
// the session bus as an MPRIS media player. It shows what plays by its title, never by its
// address (which carries the account's password), and drives the shell's one player.
class MprisService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kServiceName = "org.mpris.MediaPlayer2.dezaveziv";
    static constexpr const char *kObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char *kRootInterface = "org.mpris.MediaPlayer2";
    static constexpr const char *kPlayerInterface = "org.mpris.MediaPlayer2.Player";
    static constexpr const char *kIdentity = "Dezav EZIV";
    static constexpr const char *kDesktopEntry = "org.dezaveziv.DezavEziv";
    static constexpr const char *kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

    explicit MprisService(VorniNativeShellState *shell, QObject *parent = nullptr);
    ~MprisService() override;

    // Offers the player on the bus under kServiceName, or, when another copy of the program
    // holds it, under kServiceName + ".instance<pid>". False without a bus.
    bool registerOn(QDBusConnection bus);
    // The name it holds ("" before registerOn or after a failure).
    QString serviceName() const { return m_serviceName; }

    // Where the logo or poster of what plays is kept as a file, for the desktop to show it
    // (mpris:artUrl) without ever learning a provider's address. Unset: no artwork.
    void setArtworkFolder(const QString &folder);

    // Brings the window forward (the root interface's Raise); unset: CanRaise is false.
    void setRaise(std::function<void()> raise) { m_raise = std::move(raise); }
    bool canRaise() const { return bool(m_raise); }
    void raise();

    // ---- What the adaptors read ----
    bool hasMedia() const;
    // A live channel has no position or length; movies, episodes and recordings have.
    bool isLive() const;
    QString playbackStatus() const;
    QVariantMap metadata() const;
    QDBusObjectPath trackId() const;
    // Microseconds.
    qint64 position() const;
    bool canPlay() const { return hasMedia(); }
    bool canPause() const { return hasMedia(); }
    bool canSeek() const;
    double rate() const;
    double volume() const;

    // ---- What the adaptors ask ----
    void play();
    void pause();
    void playPause();
    void stop();
    // Microseconds, relative to the present position.
    void seek(qint64 offset);
    // Ignored unless trackId names what plays now.
    void setPosition(const QDBusObjectPath &trackId, qint64 position);
    void setRate(double rate);
    void setVolume(double volume);

signals:
    // A jump in position (microseconds), whoever asked for it.
    void seeked(qint64 position);

private:
    struct Snapshot {
        QString status;
        QVariantMap metadata;
        bool canPlay = false;
        bool canPause = false;
        bool canSeek = false;
        double rate = 1;
        double volume = 1;
    };
    Snapshot snapshot() const;
    // Announces the player properties that changed since the last announcement.
    void announceChanges();
    // Fetches the artwork of what plays now when it changed.
    void followArtwork();
    static QCoro::Task<> fetchArtwork(QPointer<MprisService> self, QString address, QString path,
                                      quint64 generation);

    QPointer<VorniNativeShellState> m_shell;
    QPointer<MediaPlayer> m_player;
    QDBusConnection m_bus{QString()};
    QString m_serviceName;
    std::function<void()> m_raise;
    Snapshot m_announced;
    // A new path for each media opened, so a client can tell two plays of one title apart.
    quint64 m_trackNumber = 0;
    QStringList m_trackMedia;
    QString m_artworkFolder;
    // The artwork address of what plays, and its file once fetched ("" until then).
    QString m_artworkSource;
    QString m_artUrl;
    quint64 m_artworkGeneration = 0;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
