// VPlayerSlider: the slider of every player and value row. A left click on
// the groove jumps to that value at once (a click on the handle still drags
// it), the wheel can be switched off, and the handle's width is measured at
// each paint for the click test.
#pragma once

#include <QSlider>

class VPlayerSlider : public QSlider {
    Q_OBJECT
public:
    explicit VPlayerSlider(QWidget* parent = nullptr);
    explicit VPlayerSlider(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~VPlayerSlider() override;

    void SetWheelEnabled(bool on) { wheelEnabled_ = on; }
    bool IsWheelEnabled() const { return wheelEnabled_; }
    // Measured at the last paint.
    double GetHandleRatio() const { return handleRatio_; }
    int GetHandleWidth() const { return handleWidth_; }
    int GetSliderWidth() const { return sliderWidth_; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void Init();

    int sliderWidth_ = 0;
    int handleWidth_ = 0;
    double handleRatio_ = 0.0;
    bool clickJumps_ = true;
    bool wheelEnabled_ = true;
};
