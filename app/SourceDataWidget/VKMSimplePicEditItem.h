// The caption of the slide canvas: a text the user drags over the picture,
// drawn and measured as the disc draws it, so its box is the disc's.
#pragma once

#include <QGraphicsSimpleTextItem>
#include <QObject>

class VKMSimplePicEditItem : public QObject, public QGraphicsSimpleTextItem {
    Q_OBJECT
public:
    explicit VKMSimplePicEditItem(QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF& point) const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void signal_text_moved();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
};
