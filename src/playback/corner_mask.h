#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Rounds the corners of what lies beneath it by covering, in `color`, what falls outside a
// rounded rectangle of `radius`. Only the four corner squares are drawn, each a small image, so
// the picture beneath is not blended with a card-sized layer on every frame.
class CornerMask : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit CornerMask(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    // The top left corner, `pixels` square: `color` outside the circle of that radius centred
    // on the square's bottom right corner, clear inside, with a smooth edge.
    static QImage cornerImage(int pixels, const QColor &color);

signals:
    void colorChanged();
    void radiusChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QColor m_color = Qt::black;
    qreal m_radius = 0;
    // Set when the corner images must be made again (a new colour, radius or pixel ratio).
    bool m_imagesStale = true;
    qreal m_imagesRatio = 0;
};
