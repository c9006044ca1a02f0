#pragma once

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <mutex>

#include "media_player.h"

class MpvCore;
class MpvMediaPlayer;
class ScreenSaverInhibitor;

// What libmpv's update callback reaches: it outlives the item (the renderer keeps it until the
// render context is freed) and forgets the item when the item goes.
class MpvUpdateRelay {
public:
    explicit MpvUpdateRelay(QQuickItem *item) : m_item(item) {}
    void requestUpdate();
    void forgetItem();

private:
    std::mutex m_mutex;
    QQuickItem *m_item;
};

// The player's picture, drawn by libmpv's OpenGL render API into the item's framebuffer:
// fitted with its aspect ratio on black, subtitles included. While the player plays, the
// display is kept awake.
class MpvVideoItem : public QQuickFramebufferObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MpvVideo)
    Q_PROPERTY(VideoOutputController *controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    Q_PROPERTY(bool displayKeptAwake READ displayKeptAwake NOTIFY displayKeptAwakeChanged)
    // Where the fitted picture lies within the item; the whole item while there is none.
    Q_PROPERTY(QRectF pictureRect READ pictureRect NOTIFY pictureRectChanged)
public:
    explicit MpvVideoItem(QQuickItem *parent = nullptr);
    ~MpvVideoItem() override;

    Renderer *createRenderer() const override;

    VideoOutputController *controller() const { return m_controller; }
    void setController(VideoOutputController *controller);
    // True while the display is held awake for this item.
    bool displayKeptAwake() const;
    QRectF pictureRect() const;

    // For the renderer, read while the user-interface thread waits for it.
    std::shared_ptr<MpvCore> core() const;
    std::shared_ptr<MpvUpdateRelay> relay() const { return m_relay; }
    // Stopped, the item shows black rather than the last frame.
    bool showsPicture() const { return m_player && !m_player->loadedMedia().isEmpty(); }

signals:
    void controllerChanged();
    void displayKeptAwakeChanged();
    void pictureRectChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void bindPlayer();
    void updateInhibition();
    // Tells the player whether this item is in a window, so opens wait for its renderer.
    void updateShown();

    QPointer<VideoOutputController> m_controller;
    QPointer<MediaPlayer> m_player;
    QMetaObject::Connection m_playingConnection;
    QMetaObject::Connection m_videoSizeConnection;
    QMetaObject::Connection m_startedConnection;
    QMetaObject::Connection m_mediaConnection;
    QPointer<MpvMediaPlayer> m_shownTo;
    std::shared_ptr<MpvUpdateRelay> m_relay;
    ScreenSaverInhibitor *m_inhibitor;
};
