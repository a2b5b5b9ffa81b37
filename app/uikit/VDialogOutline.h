// The one-pixel outline of a frameless dialog, drawn along the edge of its
// window shape (rounded corners included). It lies over the dialog's other
// children so the title bar never covers the corners' arcs, and lets every
// mouse event through.
#pragma once

#include <QColor>
#include <QRegion>
#include <QWidget>

class VDialogOutline : public QWidget {
    Q_OBJECT
public:
    explicit VDialogOutline(QWidget* dialog);

    // The window shape in the dialog's coordinates; the outline is the
    // shape's pixels that touch its outside.
    void setShape(const QRegion& shape);
    QRegion outline() const { return outline_; }
    void setColor(const QColor& color);
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QRegion outline_;
    QColor color_;
};
