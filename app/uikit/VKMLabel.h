// A label whose text colour follows its state (normal, hovered or pressed,
// disabled) and that casts a drop shadow only in the normal state.
#pragma once

#include <QColor>
#include <QLabel>

class QGraphicsDropShadowEffect;

// The colour setters below only store a value. The label shows it at the next updateState, which
// runs when setDown, setHover or an enabled change occurs, or when it is called directly.
class VKMLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QColor normalStateColor READ normalStateColor WRITE setNormalStateColor)
    Q_PROPERTY(QColor downStateColor READ downStateColor WRITE setDownStateColor)
    Q_PROPERTY(QColor disableStateColor READ disableStateColor WRITE setDisableStateColor)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor)
    Q_PROPERTY(int shadowOffsetX READ shadowOffsetX WRITE setShadowOffsetX)
    Q_PROPERTY(int shadowOffsetY READ shadowOffsetY WRITE setShadowOffsetY)
public:
    explicit VKMLabel(QWidget* parent = nullptr);

    // Stores the flag and then re-applies the colour and the shadow at once.
    void setDown(bool down);
    void setHover(bool hover);
    bool isDown() const { return down_; }
    bool isHover() const { return hover_; }
    // True only while the label is enabled and neither down nor hovered, as of the last
    // updateState.
    bool hasShadow() const { return shadow_ != nullptr; }

    QColor normalStateColor() const { return normal_; }
    void setNormalStateColor(const QColor& c) { normal_ = c; }
    QColor downStateColor() const { return downColor_; }
    void setDownStateColor(const QColor& c) { downColor_ = c; }
    QColor disableStateColor() const { return disabled_; }
    void setDisableStateColor(const QColor& c) { disabled_ = c; }
    QColor shadowColor() const { return shadowColor_; }
    void setShadowColor(const QColor& c) { shadowColor_ = c; }
    int shadowOffsetX() const { return shadowX_; }
    void setShadowOffsetX(int v) { shadowX_ = v; }
    int shadowOffsetY() const { return shadowY_; }
    void setShadowOffsetY(int v) { shadowY_ = v; }

    // The colour the current state shows.
    QColor stateColor() const;
    // Public so that a caller that changed colours can apply them without changing a state.
    void updateState();

protected:
    bool event(QEvent* e) override;

private:
    void updateColor();
    void updateShadow();

    QColor normal_ = Qt::black;
    QColor downColor_ = Qt::white;
    QColor disabled_ = QColor(118, 118, 118);
    // A translucent white shadow one pixel below the text, offset by (0, 1).
    QColor shadowColor_ = QColor(255, 255, 255, 180);
    int shadowX_ = 0;
    int shadowY_ = 1;
    bool down_ = false;
    bool hover_ = false;
    // Held by the label through setGraphicsEffect. It is null while the label is down, hovered or
    // disabled.
    QGraphicsDropShadowEffect* shadow_ = nullptr;
};
