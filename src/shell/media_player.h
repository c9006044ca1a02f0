#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

// The application's one media player, as the shell sees it. The libmpv implementation lives
// with playback; tests use a double.
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MediaPlayer() override = default;

    virtual void stop() = 0;
    // Releases the engine and its video output; the object stays valid but inert.
    virtual void dispose() = 0;

signals:
    // Error texts of the engine.
    void errorOccurred(const QString &message);
    // Delivered only when the playing state changes.
    void playingChanged(bool playing);
};

// The picture output bound to one player; the video item draws what it is given.
class VideoOutputController : public QObject {
    Q_OBJECT
public:
    explicit VideoOutputController(MediaPlayer *player, QObject *parent = nullptr)
        : QObject(parent), m_player(player)
    {
    }
    MediaPlayer *player() const { return m_player; }

private:
    QPointer<MediaPlayer> m_player;
};
