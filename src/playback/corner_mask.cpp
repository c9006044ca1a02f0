/*
 * Draws four small corner images over whatever lies beneath the item. The setters mark the images
 * stale and request a repaint; updatePaintNode() then builds the nodes again if needed and places
 * them on every pass. A resize only moves the nodes, because the images depend on colour, radius
 * and pixel ratio, not on the item's size.
 */
#include "corner_mask.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>

#include <algorithm>

CornerMask::CornerMask(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag Qt Quick never calls updatePaintNode().
    setFlag(ItemHasContents);
}

void CornerMask::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    m_imagesStale = true;
    update();
    emit colorChanged();
}

void CornerMask::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    m_imagesStale = true;
    update();
    emit radiusChanged();
}

void CornerMask::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QImage CornerMask::cornerImage(int pixels, const QColor &color)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The circle is twice the image's size, so only its top left quarter falls inside. For 12
    // pixels it is centred on (12, 12) with radius 12; clear mode erases that part, and the outer
    // corner keeps the colour.
    painter.drawEllipse(QRectF(0, 0, 2 * pixels, 2 * pixels));
    painter.end();
    return image;
}

QSGNode *CornerMask::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    // Corners no larger than half the shorter side, so that two never overlap.
    const qreal side = std::min({m_radius, width() / 2, height() / 2});
    // With radius 30 on a 40 by 100 item the side is 20, and the images made for 30 are scaled
    // down to it.
    if (side <= 0 || m_color.alpha() == 0) {
        delete old;
        return nullptr;
    }
    const qreal ratio = window()->effectiveDevicePixelRatio();
    if (ratio != m_imagesRatio)
        m_imagesStale = true;
    // Deleting the root also deletes its image nodes, and these own their textures.
    if (old && m_imagesStale) {
        delete old;
        old = nullptr;
    }
    QSGNode *root = old;
    if (!root) {
        root = new QSGNode;
        // Images are made in device pixels: radius 12 at ratio 1.5 gives 18. The minimum of 1
        // avoids an empty image when a tiny radius rounds to 0.
        const QImage topLeft = cornerImage(qMax(1, qRound(m_radius * ratio)), m_color);
        // The other corners are the top left one mirrored.
        const QImage images[4] = {topLeft, topLeft.mirrored(true, false),
                                  topLeft.mirrored(false, true), topLeft.mirrored(true, true)};
        for (const QImage &image : images) {
            QSGImageNode *node = window()->createImageNode();
            node->setOwnsTexture(true);
            node->setTexture(window()->createTextureFromImage(image));
            node->setFiltering(QSGTexture::Linear);
            root->appendChildNode(node);
        }
        m_imagesStale = false;
        m_imagesRatio = ratio;
    }
    const qreal w = width();
    const qreal h = height();
    // The order must match that of the images above: top left, top right, bottom left, bottom
    // right. Children are paired with rectangles by position alone.
    const QRectF rects[4] = {QRectF(0, 0, side, side), QRectF(w - side, 0, side, side),
                             QRectF(0, h - side, side, side),
                             QRectF(w - side, h - side, side, side)};
    int i = 0;
    for (QSGNode *child = root->firstChild(); child; child = child->nextSibling(), ++i)
        static_cast<QSGImageNode *>(child)->setRect(rects[i]);
    return root;
}
