#include "artwork_shaping.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// A request that names no size is decoded no larger than this on either side.
constexpr int kUnsizedSide = 2048;

// The logo's corner radius over its side, as the views draw it (10 on 48).
constexpr qreal kLogoCornerRatio = 10.0 / 48.0;

} // namespace

QSize fitWithin(QSize size, QSize box)
{
    if (size.isEmpty())
        return size;
    qreal scale = 1.0;
    if (box.width() > 0)
        scale = std::min(scale, qreal(box.width()) / size.width());
    if (box.height() > 0)
        scale = std::min(scale, qreal(box.height()) / size.height());
    if (scale >= 1.0)
        return size;
    return {std::max(1, qRound(size.width() * scale)), std::max(1, qRound(size.height() * scale))};
}

QSize decodingBox(QSize requested)
{
    if (requested.width() <= 0 && requested.height() <= 0)
        return {kUnsizedSide, kUnsizedSide};
    return requested;
}

DecodedArtwork decodeArtwork(const QByteArray &body, const QList<QSize> &boxes,
                             int allocationLimitMb)
{
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMb);

    const QSize stored = reader.size();
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize original = turned ? stored.transposed() : stored;

    QSize target;
    if (original.isValid()) {
        for (const QSize &box : boxes)
            target = target.expandedTo(fitWithin(original, decodingBox(box)));
        // The reader scales before it turns the picture upright.
        if (target.isValid() && target != original)
            reader.setScaledSize(turned ? target.transposed() : target);
    }

    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {};
    if (!original.isValid()) {
        // A format that tells its size only once read: scale it now.
        for (const QSize &box : boxes)
            target = target.expandedTo(fitWithin(image.size(), decodingBox(box)));
    }
    if (target.isValid() && image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return {image, original.isValid() ? original : image.size()};
}

QImage shapeArtwork(const QImage &decoded, QSize box, ArtworkShape shape)
{
    if (decoded.isNull())
        return decoded;
    if (shape == ArtworkShape::Poster) {
        const QSize fitted = fitWithin(decoded.size(), box);
        return fitted == decoded.size()
                   ? decoded
                   : decoded.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    if (box.width() <= 0 || box.height() <= 0) {
        const int side = std::max(decoded.width(), decoded.height());
        box = {side, side};
    }
    const QSize fitted = decoded.size().scaled(box, Qt::KeepAspectRatio);
    // Whole pixels, so the picture is not resampled once more by a fractional offset.
    const QRect area(
        QPoint((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2), fitted);
    const QImage picture = decoded.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QImage square(box, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = kLogoCornerRatio * box.width();
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(QPointF(), QSizeF(box)), radius, radius);
    QPainterPath pictureArea;
    pictureArea.addRect(QRectF(area));
    // An image brush repeats itself: fill only where the picture lies inside the rounded square.
    QBrush brush(picture);
    brush.setTransform(QTransform::fromTranslate(area.x(), area.y()));
    painter.fillPath(rounded.intersected(pictureArea), brush);
    return square;
}
