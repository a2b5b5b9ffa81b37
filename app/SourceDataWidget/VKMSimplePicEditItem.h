// The caption of the slide canvas: a text the user drags over the picture.
#pragma once

#include <QGraphicsSimpleTextItem>
#include <QObject>

class VKMSimplePicEditItem : public QObject, public QGraphicsSimpleTextItem {
    Q_OBJECT
public:
    explicit VKMSimplePicEditItem(QGraphicsItem* parent = nullptr);

signals:
    void signal_text_moved();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
};
