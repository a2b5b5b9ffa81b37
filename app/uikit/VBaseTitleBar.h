// The title bar of the skinned dialogs: icon, title and the Help,
// Preference, Minimize, Maximize, Restore and Close buttons. It keeps its
// own notion of "maximized": the window state is never set to maximized.
#pragma once

#include <QRect>
#include <QWidget>

class QLabel;
class QToolButton;

class VBaseTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit VBaseTitleBar(QWidget* parent);

    void setTitle(const QString& text);
    void setIcon(const QIcon& icon);
    bool isMaximized() const;
    void maximizeWindow();
    void retranslateUi();

    QToolButton* minimizeButton() const { return btnMinimize_; }
    QToolButton* maximizeButton() const { return btnMaximize_; }
    QToolButton* restoreButton() const { return btnRestore_; }
    QToolButton* closeButton() const { return btnClose_; }
    QToolButton* helpButton() const { return btnHelp_; }
    QToolButton* preferenceButton() const { return btnPreference_; }
    QToolButton* iconButton() const { return icon_; }
    QLabel* titleLabel() const { return title_; }

signals:
    void signal_isMaximize(bool maximized);
    void signal_btnHelp_clicked();
    void signal_preference_clicked();

public slots:
    void on_btnMinimize_clicked();
    void on_btnMaximize_clicked();
    void on_btnClose_clicked();

protected:
    bool event(QEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void fillAvailableArea();

    QWidget* window_;
    bool maximized_ = false;
    QRect normalGeometry_;
    QToolButton* icon_;
    QLabel* title_;
    QToolButton* btnMinimize_;
    QToolButton* btnMaximize_;
    QToolButton* btnClose_;
    QToolButton* btnRestore_;
    QToolButton* btnHelp_;
    QToolButton* btnPreference_;
};
