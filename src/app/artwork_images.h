#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "artwork_pipeline.h"

class QJSEngine;
class QQmlEngine;

// What the program's own folder logs (the artwork of the views).
Q_DECLARE_LOGGING_CATEGORY(lcApp)

// Posters and logos reach the views as "image://artwork/<shape>/<percent-encoded address>",
// answered by the pipeline at the size the view draws them.
class ArtworkImageProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char *kName = "artwork";

    explicit ArtworkImageProvider(std::shared_ptr<ArtworkPipeline> pipeline)
        : m_pipeline(std::move(pipeline))
    {
    }
    QQuickImageResponse *requestImageResponse(const QString &id,
                                              const QSize &requestedSize) override;
    const std::shared_ptr<ArtworkPipeline> &pipeline() const { return m_pipeline; }

    // The source a view loads for the address; empty when there is nothing to ask for (no
    // address, not a web address, or one that failed for good or is resting after a failure).
    static QUrl source(const ArtworkPipeline &pipeline, const QString &address, ArtworkShape shape);

private:
    std::shared_ptr<ArtworkPipeline> m_pipeline;
};

// What the views call, as the singleton Artwork of the module Vorni.Artwork.
class ArtworkSources : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Artwork)
    QML_SINGLETON
public:
    // One per engine, over the pipeline of the engine's artwork provider (installArtwork).
    static ArtworkSources *create(QQmlEngine *engine, QJSEngine *);
    explicit ArtworkSources(std::shared_ptr<ArtworkPipeline> pipeline)
        : m_pipeline(std::move(pipeline))
    {
    }
    Q_INVOKABLE QUrl poster(const QString &address) const;
    Q_INVOKABLE QUrl logo(const QString &address) const;

private:
    std::shared_ptr<ArtworkPipeline> m_pipeline;
};

// Gives the engine the artwork provider and the views' Artwork singleton. Every engine that
// shows posters or logos calls this before loading its views; without it they fail loudly.
void installArtwork(QQmlEngine &engine, std::shared_ptr<ArtworkPipeline> pipeline);
