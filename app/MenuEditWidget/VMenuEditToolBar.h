// The narrow bar of tool buttons on the left edge of the menu canvas: it
// turns clicks into signals and asks the canvas ten times a second which
// buttons may be used.
#pragma once

#include "ckmmenumgr.h"

#include <QFrame>

class QTimer;
class QToolButton;
class QVBoxLayout;

class VMenuEditToolBar : public QFrame {
    Q_OBJECT
public:
    explicit VMenuEditToolBar(QWidget* parent = nullptr);

    // Shows the ratio without announcing it.
    void SetRatio(DVDFrameRatio ratio);
    DVDFrameRatio GetRatio() const { return ratio_; }

    QToolButton* btnCustomizeBG = nullptr;
    QToolButton* btnAddText = nullptr;
    QToolButton* btnCustomizeBGMusic = nullptr;
    QToolButton* btnCustomizeThumbnail = nullptr;
    QToolButton* btnSwitchRatio = nullptr;

signals:
    void signal_AddText();
    void signal_EditBGMusic();
    void signal_EditBGFrame();
    void signal_CustomizeThumbnail();
    void signal_SwitchRatio(DVDFrameRatio ratio);
    void signal_queryEnableAddText(bool& enable);
    void signal_queryEnableBGMusic(bool& enable);
    void signal_queryEnableBGFrame(bool& enable);
    void signal_queryEnableCustomBGThumbnail(bool& enable);

public slots:
    void on_btnSwitchRatio_clicked(bool checked);
    void slot_timer_trigger();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void RetranslateUi();

    QVBoxLayout* verticalLayout = nullptr;
    DVDFrameRatio ratio_ = DVD_RATIO_4_3;
    QTimer* timer_ = nullptr;
};
