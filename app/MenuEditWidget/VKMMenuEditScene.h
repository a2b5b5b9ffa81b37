// The graphics scene of the menu canvas; the canvas does the work.
#pragma once

#include <QGraphicsScene>

class VKMMenuEditScene : public QGraphicsScene {
    Q_OBJECT
public:
    explicit VKMMenuEditScene(QObject* parent = nullptr) : QGraphicsScene(parent) {}
};
