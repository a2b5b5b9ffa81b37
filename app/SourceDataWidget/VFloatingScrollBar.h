// A scroll bar that floats over its parent's edge and mirrors the parent's
// own (hidden) scroll bar.
#pragma once

#include <QScrollBar>

class VFloatingScrollBar : public QScrollBar {
    Q_OBJECT
public:
    VFloatingScrollBar(Qt::Orientation orientation, QWidget* parent);
    void setEdgeMargin(int margin) { margin_ = margin; }
    int edgeMargin() const { return margin_; }

public slots:
    void slot_rangeChanged(int min, int max);
    void slot_parent_size_changed(int nWidth, int nHeight);

protected:
    void leaveEvent(QEvent* e) override;

private:
    int margin_ = 0;
};
