#include "radial_backdrop.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

RadialBackdrop::RadialBackdrop(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void RadialBackdrop::setInnerColor(const QColor &color)
{
    if (color == m_innerColor)
        return;
    m_innerColor = color;
    update();
    emit innerColorChanged();
}

void RadialBackdrop::setOuterColor(const QColor &color)
{
    if (color == m_outerColor)
        return;
    m_outerColor = color;
    update();
    emit outerColorChanged();
}

void RadialBackdrop::setReach(qreal reach)
{
    if (qFuzzyCompare(reach, m_reach))
        return;
    m_reach = reach;
    update();
    emit reachChanged();
}

void RadialBackdrop::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QList<RadialBackdrop::Corner> RadialBackdrop::triangles(const QSizeF &size, qreal reach,
                                                        const QColor &inner, const QColor &outer)
{
    const qreal w = size.width();
    const qreal h = size.height();
    QList<Corner> corners;
    if (w <= 0 || h <= 0)
        return corners;
    const qreal radius = std::max<qreal>(1e-6, reach * std::max<qreal>(1, std::min(w, h)));

    // Rays from the corner, close enough that a straight edge between two stands for the arc
    // within a hundredth of a pixel on a large window; also through the rectangle's far corner
    // and where the circle crosses its edges, so between two rays the rectangle's edge is one
    // straight line and the circle lies wholly inside or outside it.
    QList<qreal> angles;
    const int steps = 96;
    for (int i = 0; i <= steps; ++i)
        angles.append(M_PI_2 * i / steps);
    angles.append(std::atan2(h, w));
    if (radius > h && radius * radius - h * h < w * w)
        angles.append(std::atan2(h, std::sqrt(radius * radius - h * h)));
    if (radius > w && radius * radius - w * w < h * h)
        angles.append(std::atan2(std::sqrt(radius * radius - w * w), w));
    std::sort(angles.begin(), angles.end());

    auto colorAt = [&](qreal distance) {
        return mix(inner, outer, std::min<qreal>(1, distance / radius));
    };
    auto edgeDistance = [&](qreal angle) {
        const qreal c = std::cos(angle);
        const qreal s = std::sin(angle);
        qreal d = std::numeric_limits<qreal>::max();
        if (c > 1e-12)
            d = std::min(d, w / c);
        if (s > 1e-12)
            d = std::min(d, h / s);
        return d;
    };
    auto corner = [&](qreal angle, qreal distance) {
        return Corner{QPointF(distance * std::cos(angle), distance * std::sin(angle)),
                      colorAt(distance)};
    };
    const Corner origin{QPointF(0, 0), inner};
    for (qsizetype i = 0; i + 1 < angles.size(); ++i) {
        const qreal a = angles[i];
        const qreal b = angles[i + 1];
        if (b - a < 1e-9)
            continue;
        const qreal edgeA = edgeDistance(a);
        const qreal edgeB = edgeDistance(b);
        const qreal inA = std::min(edgeA, radius);
        const qreal inB = std::min(edgeB, radius);
        // Inside the circle: the gradient.
        corners << origin << corner(a, inA) << corner(b, inB);
        // Between the circle and the edge: the outer colour.
        if (edgeA > inA || edgeB > inB) {
            corners << corner(a, inA) << corner(a, edgeA) << corner(b, edgeB);
            corners << corner(a, inA) << corner(b, edgeB) << corner(b, inB);
        }
    }
    return corners;
}

QSGNode *RadialBackdrop::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    // The software renderer draws no custom geometry: there the gradient is painted into an
    // image, as a canvas would be.
    if (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
        return updateImageNode(old);
    auto *node = static_cast<QSGGeometryNode *>(old);
    const QList<Corner> corners = triangles(size(), m_reach, m_innerColor, m_outerColor);
    if (corners.isEmpty()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new QSGGeometryNode;
        auto *geometry =
            new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), int(corners.size()));
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    QSGGeometry *geometry = node->geometry();
    if (geometry->vertexCount() != corners.size())
        geometry->allocate(int(corners.size()));
    QSGGeometry::ColoredPoint2D *vertices = geometry->vertexDataAsColoredPoint2D();
    for (qsizetype i = 0; i < corners.size(); ++i) {
        const QColor premultiplied = QColor::fromRgba(qPremultiply(corners[i].color.rgba()));
        vertices[i].set(float(corners[i].point.x()), float(corners[i].point.y()),
                        uchar(premultiplied.red()), uchar(premultiplied.green()),
                        uchar(premultiplied.blue()), uchar(premultiplied.alpha()));
    }
    // Opaque colours need no blending; an opaque node is also drawn before the blended items
    // and its pixels under the posters are skipped.
    node->material()->setFlag(QSGMaterial::Blending,
                              m_innerColor.alpha() < 255 || m_outerColor.alpha() < 255);
    node->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
    return node;
}

QSGNode *RadialBackdrop::updateImageNode(QSGNode *old)
{
    // Made anew on each change (a resize, a new colour), with its own texture.
    delete old;
    const QSize pixels = size().toSize();
    if (pixels.isEmpty())
        return nullptr;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    const qreal radius = m_reach * std::max<qreal>(1, std::min(width(), height()));
    QRadialGradient gradient(QPointF(0, 0), radius);
    gradient.setColorAt(0, m_innerColor);
    gradient.setColorAt(1, m_outerColor);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QSGImageNode *node = window()->createImageNode();
    node->setOwnsTexture(true);
    node->setTexture(window()->createTextureFromImage(image));
    node->setRect(QRectF(QPointF(0, 0), size()));
    return node;
}
