// The ruler under the disc-size estimate: a tick every few pixels, a label
// in gigabytes every fifth tick and a red line at the disc's capacity.
#pragma once

#include <QFrame>

class VKMCalcRuler : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int shortLineLength READ shortLineLength WRITE setShortLineLength)
    Q_PROPERTY(int longLineLength READ longLineLength WRITE setLongLineLength)
    Q_PROPERTY(int maxSizeLineLength READ maxSizeLineLength WRITE setMaxSizeLineLength)
public:
    explicit VKMCalcRuler(QWidget* parent = nullptr);

    double scale() const { return scale_; }
    void setScale(double gigabytesPerDivision) { scale_ = gigabytesPerDivision; }
    int tickSpacing() const { return tickSpacing_; }
    void setTickSpacing(int pixels) { tickSpacing_ = pixels; }
    int capacityMark() const { return capacityMark_; }
    void setCapacityMark(int x) { capacityMark_ = x; }
    int shortLineLength() const { return shortLineLength_; }
    void setShortLineLength(int v) { shortLineLength_ = v; }
    int longLineLength() const { return longLineLength_; }
    void setLongLineLength(int v) { longLineLength_ = v; }
    int maxSizeLineLength() const { return maxSizeLineLength_; }
    void setMaxSizeLineLength(int v) { maxSizeLineLength_ = v; }
    // The label under tick i (a multiple of 5): "0.5G", "1G", ...
    static QString labelOf(int tick, double scale);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    double scale_ = 0.5;
    int tickSpacing_ = 14;
    int capacityMark_ = 0;
    int shortLineLength_ = 5;
    int longLineLength_ = 11;
    int maxSizeLineLength_ = 25;
};
