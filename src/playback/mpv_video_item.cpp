#include "mpv_video_item.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QtQuick/qquickopenglutils.h>

#include "mpv_core.h"
#include "mpv_library.h"
#include "mpv_media_player.h"
#include "screen_saver_inhibitor.h"

// libmpv may call from its own threads, so the update is queued to the item's thread. The lock
// stays held while posting, so forgetItem() cannot return, and the item cannot go, between the
// check and the post.
void MpvUpdateRelay::requestUpdate()
{
    std::lock_guard lock(m_mutex);
    if (!m_item)
        return;
    QQuickItem *item = m_item;
    QMetaObject::invokeMethod(
        item, [item] { item->update(); }, Qt::QueuedConnection);
}

void MpvUpdateRelay::forgetItem()
{
    std::lock_guard lock(m_mutex);
    m_item = nullptr;
}

namespace {

void *procAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}

void onUpdate(void *relay)
{
    static_cast<MpvUpdateRelay *>(relay)->requestUpdate();
}

// Runs on the render thread, while setRendererReady() belongs to the player's thread, so the news
// is posted through the core.
void tellPlayer(const std::shared_ptr<MpvCore> &core, bool ready)
{
    core->postToOwner([ready](QObject *owner) {
        if (auto *player = qobject_cast<MpvMediaPlayer *>(owner))
            player->setRendererReady(ready);
    });
}

// Lives on the render thread; owns the render context.
class MpvRenderer : public QQuickFramebufferObject::Renderer {
public:
    ~MpvRenderer() override { releaseContext(); }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::NoAttachment);
        return new QOpenGLFramebufferObject(size, format);
    }

    void synchronize(QQuickFramebufferObject *item) override
    {
        auto *video = static_cast<MpvVideoItem *>(item);
        if (!m_relay)
            m_relay = video->relay();
        m_showPicture = video->showsPicture();
        std::shared_ptr<MpvCore> core = video->core();
        if (core != m_core) {
            releaseContext();
            m_core = std::move(core);
        }
    }

    void render() override
    {
        if (!m_context && m_core)
            createContext();
        QOpenGLFramebufferObject *target = framebufferObject();
        // libmpv draws nothing new once its media is unloaded: the last frame would stay.
        if (m_context && m_showPicture) {
            mpv_opengl_fbo fbo{int(target->handle()), target->width(), target->height(), 0};
            int flip = 0;
            mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                         {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                         {MPV_RENDER_PARAM_INVALID, nullptr}};
            libmpv().renderContextRender(m_context, params);
        } else {
            QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
        }
        QQuickOpenGLUtils::resetOpenGLState();
    }

private:
    void createContext()
    {
        // The core may keep this callback longer than the renderer lives, so it holds the relay
        // weakly. When called, it asks for a frame, in which render() tries the claim again if
        // there is still no context.
        std::weak_ptr<MpvUpdateRelay> relay = m_relay;
        const bool claimed = m_core->claimRenderer([relay] {
            if (auto alive = relay.lock())
                alive->requestUpdate();
        });
        if (!claimed)
            return;
        mpv_opengl_init_params gl{&procAddress, nullptr};
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (libmpv().renderContextCreate(&m_context, m_core->handle(), params) < 0) {
            qCWarning(lcPlayback) << "libmpv render context could not be created";
            m_context = nullptr;
            // The claim is given back, or no later attempt could succeed.
            m_core->releaseRenderer();
            return;
        }
        // libmpv gets a raw pointer; m_relay keeps the relay alive until the destructor has freed
        // the context.
        libmpv().renderContextSetUpdateCallback(m_context, &onUpdate, m_relay.get());
        tellPlayer(m_core, true);
    }

    // The context is freed before the claim is given up, so the next claimant does not meet a live
    // one on the same core. Without a context there is no claim to return.
    void releaseContext()
    {
        if (!m_context)
            return;
        libmpv().renderContextFree(m_context);
        m_context = nullptr;
        tellPlayer(m_core, false);
        m_core->releaseRenderer();
    }

    std::shared_ptr<MpvCore> m_core;
    std::shared_ptr<MpvUpdateRelay> m_relay;
    mpv_render_context *m_context = nullptr;
    bool m_showPicture = false;
};

} // namespace

MpvVideoItem::MpvVideoItem(QQuickItem *parent)
    : QQuickFramebufferObject(parent), m_relay(std::make_shared<MpvUpdateRelay>(this)),
      m_inhibitor(new ScreenSaverInhibitor(this))
{
    connect(m_inhibitor, &ScreenSaverInhibitor::heldChanged, this,
            &MpvVideoItem::displayKeptAwakeChanged);
}

MpvVideoItem::~MpvVideoItem()
{
    // From here on libmpv's callbacks find no item, even if the renderer outlives this one.
    m_relay->forgetItem();
    if (m_shownTo)
        m_shownTo->setVideoItemShown(this, false);
}

QQuickFramebufferObject::Renderer *MpvVideoItem::createRenderer() const
{
    return new MpvRenderer;
}

void MpvVideoItem::setController(VideoOutputController *controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    bindPlayer();
    emit controllerChanged();
    update();
}

void MpvVideoItem::bindPlayer()
{
    disconnect(m_playingConnection);
    disconnect(m_videoSizeConnection);
    disconnect(m_startedConnection);
    disconnect(m_mediaConnection);
    m_player = m_controller ? m_controller->player() : nullptr;
    if (m_player) {
        m_playingConnection =
            connect(m_player, &MediaPlayer::playingChanged, this, &MpvVideoItem::updateInhibition);
        m_mediaConnection =
            connect(m_player, &MediaPlayer::loadedMediaChanged, this, [this] { update(); });
    }
    if (auto *player = qobject_cast<MpvMediaPlayer *>(m_player.data())) {
        m_videoSizeConnection = connect(player, &MpvMediaPlayer::videoSizeChanged, this,
                                        &MpvVideoItem::pictureRectChanged);
        // The renderer takes the core up at its next frame.
        m_startedConnection = connect(player, &MpvMediaPlayer::started, this, [this] { update(); });
    }
    updateInhibition();
    updateShown();
    emit pictureRectChanged();
}

// Counts as shown when the item is in a window, whether or not it is visible. m_shownTo remembers
// which player was told, so a change of player or window withdraws the old notice before giving a
// new one, and repeated calls do nothing.
void MpvVideoItem::updateShown()
{
    auto *player = qobject_cast<MpvMediaPlayer *>(m_player.data());
    if (!window())
        player = nullptr;
    if (m_shownTo == player)
        return;
    if (m_shownTo)
        m_shownTo->setVideoItemShown(this, false);
    m_shownTo = player;
    if (player)
        player->setVideoItemShown(this, true);
}

void MpvVideoItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickFramebufferObject::itemChange(change, value);
    if (change == ItemSceneChange)
        updateShown();
}

void MpvVideoItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickFramebufferObject::geometryChange(newGeometry, oldGeometry);
    // The rectangle is in the item's own coordinates, so a mere move leaves it unchanged.
    if (newGeometry.size() != oldGeometry.size())
        emit pictureRectChanged();
}

QRectF MpvVideoItem::pictureRect() const
{
    const QRectF whole(0, 0, width(), height());
    auto *player = qobject_cast<MpvMediaPlayer *>(m_player.data());
    const QSizeF picture = player ? player->videoSize() : QSizeF();
    if (picture.isEmpty() || whole.isEmpty())
        return whole;
    // The same fit libmpv draws with: the aspect kept, centred on black.
    const QSizeF fitted = picture.scaled(whole.size(), Qt::KeepAspectRatio);
    return QRectF(
        QPointF((whole.width() - fitted.width()) / 2, (whole.height() - fitted.height()) / 2),
        fitted);
}

void MpvVideoItem::updateInhibition()
{
    m_inhibitor->setInhibited(m_player && m_player->playing());
}

bool MpvVideoItem::displayKeptAwake() const
{
    return m_inhibitor->isHeld();
}

// Null before libmpv starts or without a suitable player; the renderer then releases its context
// and paints black.
std::shared_ptr<MpvCore> MpvVideoItem::core() const
{
    auto *player = qobject_cast<MpvMediaPlayer *>(m_player.data());
    return player ? player->core() : nullptr;
}
