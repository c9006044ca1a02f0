#pragma once

#include <QStringList>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include "media_player.h"

// Stands in for the libmpv player where a test only needs what the shell asks of it: it
// records the commands and can hold stop() until the test releases it.
class FakePlayer : public MediaPlayer {
    Q_OBJECT
public:
    using MediaPlayer::MediaPlayer;

    QStringList calls;
    bool holdStop = false;

    void loadMedia(const QString &address) { setLoadedMediaState({address}); }
    void releaseStop() { emit stopReleased(); }

    QCoro::Task<> open(PlayerMedia media) override
    {
        calls << QStringLiteral("open");
        setLoadedMediaState({media.address});
        co_return;
    }
    QCoro::Task<> stop() override
    {
        calls << QStringLiteral("stop");
        if (holdStop)
            co_await qCoro(this, &FakePlayer::stopReleased);
        setLoadedMediaState({});
        calls << QStringLiteral("stopped");
    }
    QCoro::Task<> play() override { co_return; }
    QCoro::Task<> pause() override { co_return; }
    QCoro::Task<> seek(qint64) override { co_return; }
    QCoro::Task<> setRate(double) override { co_return; }
    QCoro::Task<> setVolume(double) override { co_return; }
    QCoro::Task<> setAudioTrack(MediaTrack) override { co_return; }
    QCoro::Task<> setSubtitleTrack(MediaTrack) override { co_return; }
    void dispose() override { calls << QStringLiteral("dispose"); }

signals:
    void stopReleased();
};
