/*
 * Connects QML image loading to the artwork pipeline. A view asks the singleton for a source,
 * which encodes shape and address into an image URL, or is empty when the address can't be fetched
 * or has failed. The engine passes the part after the provider name back to the provider, which
 * turns it into a ticket, hands that to the pipeline and returns a response that waits on it. The
 * singleton takes its pipeline from the engine's provider, so both see the same failures, and the
 * provider must be installed before the singleton is created.
 */
#include "artwork_images.h"

#include <QMetaObject>
#include <QQmlEngine>
#include <QQuickTextureFactory>
#include <QtQml/qqml.h>

Q_LOGGING_CATEGORY(lcApp, "vorni.app")

namespace {

constexpr QStringView kPosterShape = u"poster";
constexpr QStringView kLogoShape = u"logo";

// One image as the engine's reader waits for it. The engine deletes it only after `finished`,
// which is emitted once, on the response's own thread, whatever the outcome.
class ArtworkResponse : public QQuickImageResponse {
public:
    ArtworkResponse(std::shared_ptr<ArtworkPipeline> pipeline,
                    std::shared_ptr<ArtworkTicket> ticket)
        : m_pipeline(std::move(pipeline)), m_ticket(std::move(ticket))
    {
        // Queued: the reader connects to `finished` only after this object is handed back.
        m_ticket->setListener([this] {
            QMetaObject::invokeMethod(
                this, [this] { emit finished(); }, Qt::QueuedConnection);
        });
    }
    // The ticket runs its listener under its own mutex, so once this call returns no other thread
    // can still be using `this` through it.
    ~ArtworkResponse() override { m_ticket->setListener({}); }

    QQuickTextureFactory *textureFactory() const override
    {
        // Shaped here, on the engine's reader thread, at the size this view draws.
        return QQuickTextureFactory::textureFactoryForImage(
            shapeArtwork(m_ticket->image(), m_ticket->box, m_ticket->shape));
    }

    QString errorString() const override
    {
        // No address here: the engine prints this text, and an address may carry a password.
        switch (m_ticket->outcome()) {
        case ArtworkTicket::Outcome::Failed:
            return QStringLiteral("artwork unavailable");
        case ArtworkTicket::Outcome::Cancelled:
            return QStringLiteral("artwork request cancelled");
        default:
            return QString();
        }
    }

    // The loader drops the download only when no other ticket waits for it and its decoding hasn't
    // begun.
    void cancel() override { m_pipeline->cancel(m_ticket); }

private:
    std::shared_ptr<ArtworkPipeline> m_pipeline;
    std::shared_ptr<ArtworkTicket> m_ticket;
};

} // namespace

QQuickImageResponse *ArtworkImageProvider::requestImageResponse(const QString &id,
                                                                const QSize &requestedSize)
{
    const qsizetype slash = id.indexOf(u'/');
    // Without a slash the index is -1 and left() gives the whole id, so "logo" keeps its shape but
    // gets an empty address, which the pipeline fails.
    const QStringView shapeName = QStringView(id).left(slash);
    const ArtworkShape shape = shapeName == kLogoShape ? ArtworkShape::Logo : ArtworkShape::Poster;
    const QString address =
        slash < 0 ? QString() : QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8());
    auto ticket = std::make_shared<ArtworkTicket>(address, requestedSize, shape);
    auto *response = new ArtworkResponse(m_pipeline, ticket);
    if (shapeName != kPosterShape && shapeName != kLogoShape)
        ticket->fail();
    else
        m_pipeline->request(ticket);
    return response;
}

QUrl ArtworkImageProvider::source(const ArtworkPipeline &pipeline, const QString &address,
                                  ArtworkShape shape)
{
    if (!ArtworkPipeline::isFetchable(address) || pipeline.hasFailed(address))
        return QUrl();
    const QStringView shapeName = shape == ArtworkShape::Logo ? kLogoShape : kPosterShape;
    return QUrl(QStringLiteral("image://%1/%2/%3")
                    .arg(QLatin1String(kName), shapeName,
                         QString::fromLatin1(QUrl::toPercentEncoding(address))));
}

QUrl ArtworkSources::poster(const QString &address) const
{
    return ArtworkImageProvider::source(*m_pipeline, address, ArtworkShape::Poster);
}

QUrl ArtworkSources::logo(const QString &address) const
{
    return ArtworkImageProvider::source(*m_pipeline, address, ArtworkShape::Logo);
}

ArtworkSources *ArtworkSources::create(QQmlEngine *engine, QJSEngine *)
{
    const auto *provider = dynamic_cast<const ArtworkImageProvider *>(
        engine->imageProvider(QString::fromLatin1(ArtworkImageProvider::kName)));
    if (!provider) {
        qCWarning(lcApp, "Artwork: this engine has no artwork provider; call installArtwork");
        return nullptr;
    }
    return new ArtworkSources(provider->pipeline());
}

void installArtwork(QQmlEngine &engine, std::shared_ptr<ArtworkPipeline> pipeline)
{
    // The engine takes ownership of the provider.
    engine.addImageProvider(QString::fromLatin1(ArtworkImageProvider::kName),
                            new ArtworkImageProvider(std::move(pipeline)));
}
