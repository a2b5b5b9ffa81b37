// Moves a frameless window when it is dragged on a part that does not take
// the mouse press itself, and resizes it from a band along its edges.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;
class QMouseEvent;

class VFramelessHandler : public QObject {
    Q_OBJECT
public:
    explicit VFramelessHandler(QWidget* window);

    void setMovingEnabled(bool on) { moving_ = on; }
    bool isMovingEnabled() const { return moving_; }
    void setResizingEnabled(bool on);
    bool isResizingEnabled() const { return resizing_; }
    // Width of the band along the edges that resizes, in pixels.
    int band() const { return 4; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum Edge { None = 0, Left = 1, Right = 2, Top = 4, Bottom = 8 };
    int edgesAt(const QPoint& local) const;
    void updateCursor(int edges);
    void dragTo(const QPoint& global);

    QWidget* window_;
    bool moving_ = true;
    bool resizing_ = true;
    bool pressed_ = false;
    int pressEdges_ = None;
    QPoint pressGlobal_;
    QRect pressGeometry_;
};
