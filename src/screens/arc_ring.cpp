/*
 * Draws an open ring with a round-capped pen, centred in the item; both setters ignore an
 * unchanged value, and otherwise store it, request a repaint and then signal.
 */
#include "arc_ring.h"

#include <QPainter>

#include <algorithm>

ArcRing::ArcRing(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ArcRing::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit colorChanged();
}

void ArcRing::setStroke(qreal stroke)
{
    if (qFuzzyCompare(stroke, m_stroke))
        return;
    m_stroke = stroke;
    update();
    emit strokeChanged();
}

void ArcRing::paint(QPainter *painter)
{
    const qreal side = std::min(width(), height());
    if (side <= m_stroke || m_stroke <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    // The pen is centred on its path, so half a stroke of inset keeps the ring inside the square:
    // a 40 by 30 item with stroke 2 gets a circle 28 wide at (6, 1).
    const qreal inset = m_stroke / 2;
    const QRectF circle((width() - side) / 2 + inset, (height() - side) / 2 + inset,
                        side - m_stroke, side - m_stroke);
    // From three o'clock clockwise to twelve; angles are in sixteenths of a degree.
    painter->drawArc(circle, 0, -270 * 16);
}
