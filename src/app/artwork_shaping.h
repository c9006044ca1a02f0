#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>

// How a view draws an image: a poster scaled down into its area, or a logo fitted inside its
// rounded square.
enum class ArtworkShape { Poster, Logo };

// The largest size within `box` with the aspect of `size`, never larger than `size`. A side of the
// box that is zero or less leaves that side free.
QSize fitWithin(QSize size, QSize box);

// The box an image is decoded into: the one asked for, or a bounded square when none was given,
// so a request without a size cannot decode a huge body in full.
QSize decodingBox(QSize requested);

struct DecodedArtwork {
    QImage image;       // null when the body is not an image that could be read
    QSize originalSize; // the size the body describes, upright
};

// Decodes the body at the largest size that any of `boxes` needs, never above its own size.
// `allocationLimitMb` bounds the memory the decoder may take for one image.
DecodedArtwork decodeArtwork(const QByteArray &body, const QList<QSize> &boxes,
                             int allocationLimitMb);

// The pixels a view shows. A poster: the image scaled down to fit the box. A logo: a transparent
// square of the box's size holding the image fitted inside it (enlarged when smaller), centred,
// with the square's corners rounded.
QImage shapeArtwork(const QImage &decoded, QSize box, ArtworkShape shape);
