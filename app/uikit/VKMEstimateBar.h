// How much of a DVD the project fills: a bar over a ruler in gigabytes with
// a red mark at the capacity of a single-layer (4.7 GB) or dual-layer
// (8.5 GB) disc.
#pragma once

#include <QFrame>
#include <QPixmap>

class QLabel;
class VKMCalcRuler;

class VKMEstimateBar : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString handleImage READ handleImage WRITE setHandleImage)
    Q_PROPERTY(int rulerPostionX READ rulerPostionX WRITE setRulerPostionX)
    Q_PROPERTY(int rulerPostionY READ rulerPostionY WRITE setRulerPostionY)
public:
    explicit VKMEstimateBar(QWidget* parent = nullptr);

    void setMaxSize(int tickSpacing);
    void setRulerScale(double zoom);
    void setEstimatedSize(qint64 bytes);
    QString handleImage() const { return handleImage_; }
    void setHandleImage(const QString& file);
    int rulerPostionX() const { return rulerX_; }
    void setRulerPostionX(int x);
    int rulerPostionY() const { return rulerY_; }
    void setRulerPostionY(int y);

    VKMCalcRuler* ruler() const { return ruler_; }
    QLabel* estimateLabel() const { return lblEstimate_; }
    qint64 bytesPerPixel() const { return bytesPerPixel_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QLabel* lblEstimate_;
    VKMCalcRuler* ruler_;
    QPixmap handle_;
    QString handleImage_;
    int tickSpacing_ = 0;
    double zoom_ = 0.5;
    qint64 divisionSize_ = 1000000000;
    qint64 shownBytes_ = 0;
    qint64 bytesPerPixel_ = 0;
    qint64 singleLayer_ = 4700000000LL;
    qint64 dualLayer_ = 8500000000LL;
    qint64 estimate_ = 0;
    int rulerX_ = 0;
    int rulerY_ = 0;
};
