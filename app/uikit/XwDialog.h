// The simple frameless dialog: a title strip with the application icon, a
// content frame for subclasses and an optional row of "Default", "OK" and
// "Cancel" buttons. It is dragged by its title strip.
#pragma once

#include <QDialog>
#include <QPoint>

class QFrame;
class QLabel;
class QPushButton;
class QSpacerItem;

class XwDialog : public QDialog {
    Q_OBJECT
public:
    XwDialog(QWidget* parent, bool showBottomButtons);
    ~XwDialog() override;

    QFrame* contentFrame() const { return contentFrame_; }
    void setTitle(const QString& text);
    void setOkButton(bool visible, const QString& text);
    void setCancelButton(bool visible, const QString& text);
    void setResetButton(bool visible, const QString& text);
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* resetButton() const { return reset_; }
    QLabel* titleLabel() const { return titleLabel_; }

signals:
    void minimizeMainWindow();

public slots:
    virtual void on_ok();
    virtual void on_cancel();
    virtual void on_reset();
    void minimize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The content frame takes the room the form keeps free above the
    // bottom row, for a subclass whose content is all there is.
    void letContentFill();

private:
    QFrame* titleFrame_;
    QLabel* iconLabel_;
    QLabel* titleLabel_;
    QPushButton* minimize_;
    QPushButton* close_;
    QFrame* contentFrame_;
    QSpacerItem* contentSpace_;
    QFrame* bottomFrame_;
    QPushButton* reset_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QPoint dragGlobal_;
};
