#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// Three quarters of a ring, `stroke` wide with round ends, inside the item's square: the
// progress ring's drawing. It is painted once; the ring turns by rotating the item.
class ArcRing : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal stroke READ stroke WRITE setStroke NOTIFY strokeChanged)

public:
    explicit ArcRing(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal stroke() const { return m_stroke; }
    void setStroke(qreal stroke);

    void paint(QPainter *painter) override;

signals:
    void colorChanged();
    void strokeChanged();

private:
    QColor m_color = Qt::white;
    qreal m_stroke = 2;
};
