#pragma once

#include <QColor>
#include <QList>
#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

// A page's background: a radial gradient from the top left corner, `innerColor` there to
// `outerColor` at `reach` times the shorter side, and `outerColor` beyond. Drawn as triangles
// with a colour at each corner rather than as an image: a window drawn in software paints every
// frame's background pixel by pixel, and a full-page texture, blended, cost a third of a frame
// there. Opaque colours also make it opaque to the renderer, which then skips what lies behind
// the posters.
class RadialBackdrop : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor innerColor READ innerColor WRITE setInnerColor NOTIFY innerColorChanged)
    Q_PROPERTY(QColor outerColor READ outerColor WRITE setOuterColor NOTIFY outerColorChanged)
    Q_PROPERTY(qreal reach READ reach WRITE setReach NOTIFY reachChanged)

public:
    explicit RadialBackdrop(QQuickItem *parent = nullptr);

    QColor innerColor() const { return m_innerColor; }
    void setInnerColor(const QColor &color);
    QColor outerColor() const { return m_outerColor; }
    void setOuterColor(const QColor &color);
    qreal reach() const { return m_reach; }
    void setReach(qreal reach);

    // One corner of the triangles: its place and its colour, not premultiplied.
    struct Corner {
        QPointF point;
        QColor color;
    };
    // The triangles, three corners each, covering the rectangle (0, 0, size) once.
    static QList<Corner> triangles(const QSizeF &size, qreal reach, const QColor &inner,
                                   const QColor &outer);

signals:
    void innerColorChanged();
    void outerColorChanged();
    void reachChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QSGNode *updateImageNode(QSGNode *old);

    QColor m_innerColor = Qt::black;
    QColor m_outerColor = Qt::black;
    qreal m_reach = 1;
};
