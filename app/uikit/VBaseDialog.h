// Base of every skinned dialog: no system frame, its own title bar, a
// rounded window shape, moving and resizing by the mouse. Subclasses put
// their content into the client area.
#pragma once

#include <QColor>
#include <QDialog>

class QAbstractButton;
class QVBoxLayout;
class VBaseTitleBar;
class VFramelessHandler;

class VBaseDialog : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int cornerRadius READ cornerRadius WRITE setCornerRadius)
    Q_PROPERTY(QColor outlineColor READ outlineColor WRITE setOutlineColor)
public:
    // The system's dialogs pass Window | FramelessWindowHint and the system
    // menu, minimize, maximize and close hints.
    static constexpr Qt::WindowFlags kDialogFlags =
        Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
        Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;

    explicit VBaseDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = kDialogFlags);

    virtual void setWindowIcon(const QIcon& icon);
    virtual void setWindowTitle(const QString& text);
    virtual void setClientLayout(QLayout* layout);
    virtual void setDialogHidden(bool on);
    virtual void reserved() {}
    virtual void setMinMaxButtonsHidden(bool hidden);
    virtual void setMovable(bool on);
    virtual void setResizable(bool on);
    virtual void setTitleVisible(bool on);
    virtual void setFixedSizeMode(bool fixed);
    virtual void minimizeDialog();

    void setModalFollowParent(bool modal);
    // A box with one field and OK: Return and Enter that reach the dialog
    // press `button` (null: they are dropped, as for every other dialog).
    void setReturnButton(QAbstractButton* button) { returnButton_ = button; }
    void setCloseButtonEnabled(bool on);
    int cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(int radius);
    // The skin's colour of the one-pixel edge along the rounded shape.
    QColor outlineColor() const { return outlineColor_; }
    void setOutlineColor(const QColor& color);
    // The edge's pixels, in the dialog's coordinates.
    QRegion outline() const { return outline_; }

    VBaseTitleBar* titleBar() const { return titleBar_; }
    QWidget* clientArea() const { return client_; }
    bool isMovable() const;
    bool isResizable() const;

signals:
    void signal_minimize();
    void signal_minimizetoNormal();

public slots:
    void slot_isMaximize(bool maximized);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    // The default push button, if any, takes the focus: Qt would give it to
    // the first button, and Return and Space would press that one.
    void showEvent(QShowEvent* e) override;

private:
    void updateMask();
    void setShape(const QRegion& shape);
    void keepOffTheEdge(QWidget* child);

    bool nativeFrame_ = false;
    int cornerRadius_ = 13;
    QVBoxLayout* mainLayout_;
    // Holds the client area with the dialog's margins around it.
    QVBoxLayout* clientBox_ = nullptr;
    bool movingMargins_ = false;
    VFramelessHandler* handler_;
    VBaseTitleBar* titleBar_;
    // The edge is painted by the dialog itself, under its children: a
    // widget laid over the whole dialog would become a native window as
    // soon as a child asks for one (a video surface), and the display
    // server would then hand it every click.
    QRegion outline_;
    QColor outlineColor_;
    QWidget* client_ = nullptr;
    QAbstractButton* returnButton_ = nullptr;
};
