// The program's top-level window: no system frame, its own title bar with
// the logo and six buttons, the Help menu, and the main widget as content.
#pragma once

#include <QMainWindow>
#include <QPoint>

class CAppSetting;
class KMMainWindow;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;

class XwMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit XwMainWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~XwMainWindow() override;

    void showMainWindow();
    KMMainWindow* mainWidget() const { return widgetMain_; }
    QMenu* helpMenu() const { return helpMenu_; }
    QFrame* titleFrame() const { return titleFrame_; }
    QPushButton* button(const char* objectName) const;
    // Where a saved position off every screen is brought back to.
    static QPoint visiblePosition(const QPoint& saved, const QSize& size);
    // A saved size cut to the primary screen's free area (or the default
    // size, when that is bigger): the settings file may hold any size, and a
    // window as big costs its whole picture in memory.
    static QSize visibleSize(const QSize& saved);

public slots:
    void minimize();
    void maximize(bool restoring);
    void maximize();
    void revertWindowSize();
    void on_help_pushButton_clicked();
    void on_actionAbout_triggered();
    void on_actionUpdate_triggered();
    void on_actionHelp_triggered();
    void on_actionOpenLogDir_triggerd();
    void onClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void setupUi();

    CAppSetting* settings_;
    QPoint dragPosition_;
    QMenu* helpMenu_ = nullptr;
    QFrame* titleFrame_ = nullptr;
    QLabel* iconLabel_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QPushButton* settingButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    QPushButton* minimizeButton_ = nullptr;
    QPushButton* revertButton_ = nullptr;
    QPushButton* maximizeButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QFrame* menuBarFrame_ = nullptr;
    QFrame* framePage_ = nullptr;
    KMMainWindow* widgetMain_ = nullptr;
};
