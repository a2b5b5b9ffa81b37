// A checkable tool button that carries a VKMLabel at a fixed position; the
// label follows the button's checked and hovered states.
#pragma once

#include <QToolButton>

class VKMLabel;

class VKMLabelButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(int labelPositionX READ labelPositionX WRITE setLabelPositionX)
    Q_PROPERTY(int labelPositionY READ labelPositionY WRITE setLabelPositionY)
public:
    explicit VKMLabelButton(QWidget* parent = nullptr);

    void setText(const QString& text);
    VKMLabel* label() const { return label_; }
    int labelPositionX() const { return labelX_; }
    void setLabelPositionX(int x);
    int labelPositionY() const { return labelY_; }
    void setLabelPositionY(int y);

public slots:
    void slot_toggled(bool checked);

protected:
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    void enterEvent(QEnterEvent* e) override;
#else
    void enterEvent(QEvent* e) override;
#endif
    void leaveEvent(QEvent* e) override;

private:
    VKMLabel* label_;
    int labelX_ = 20;
    int labelY_ = 20;
};
