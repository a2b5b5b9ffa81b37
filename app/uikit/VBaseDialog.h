// Base of every skinned dialog: no system frame, its own title bar, a
// rounded window shape, moving and resizing by the mouse. Subclasses put
// their content into the client area.
#pragma once

#include <QColor>
#include <QDialog>

class QVBoxLayout;
class VBaseTitleBar;
class VDialogOutline;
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
    void setCloseButtonEnabled(bool on);
    int cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(int radius);
    // The skin's colour of the one-pixel edge along the rounded shape.
    QColor outlineColor() const;
    void setOutlineColor(const QColor& color);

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
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void updateMask();

    bool nativeFrame_ = false;
    int cornerRadius_ = 13;
    QVBoxLayout* mainLayout_;
    VFramelessHandler* handler_;
    VBaseTitleBar* titleBar_;
    VDialogOutline* outline_;
    QWidget* client_;
};
