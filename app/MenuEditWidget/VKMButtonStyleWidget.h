// The button style table of the menu page: the looks the current template
// offers for the selected button (plain-button looks, or thumbnail-button
// frames). A double-click asks the canvas to give the button that look.
#pragma once

#include "ckmmenustylemgr.h"

#include <QPixmap>
#include <QString>
#include <QTableWidget>

class CKMButtonStyleItemDelegate;

class VKMButtonStyleWidget : public QTableWidget {
    Q_OBJECT
    Q_PROPERTY(QString itemNormalBGImg READ itemNormalBGImg WRITE setItemNormalBGImg)
    Q_PROPERTY(QString itemSeletedBGImg READ itemSeletedBGImg WRITE setItemSeletedBGImg)
    Q_PROPERTY(int itemHeight READ itemHeight WRITE setItemHeight)
    Q_PROPERTY(int itemWidth READ itemWidth WRITE setItemWidth)
public:
    explicit VKMButtonStyleWidget(QWidget* parent = nullptr);
    ~VKMButtonStyleWidget() override;

    // Copy the list and set the mode (3 plain, 2 thumbnail); a strip that
    // is already visible is rebuilt at once, so a double-click never
    // applies a look of the previously selected button.
    void SetSwitchBtnStyles(const CKMSwithBtnStyleList_t& styles);
    void SetThumbnailBtnStyles(const CKMThumbnailBtnStyleList_t& styles);
    // 0 before any list, else 2 or 3.
    int GetMode() const { return mode_; }

    QString itemNormalBGImg() const { return normalBGPath_; }
    void setItemNormalBGImg(const QString& path);
    QString itemSeletedBGImg() const { return selectedBGPath_; }
    void setItemSeletedBGImg(const QString& path);
    int itemHeight() const { return itemHeight_; }
    void setItemHeight(int height);
    int itemWidth() const { return itemWidth_; }
    void setItemWidth(int width);

signals:
    void signal_changeSwitchBtnStyle(SwitchBtn*);
    void signal_changeThumbnailBtnStyle(SonVideoBtn*);

public slots:
    void slot_itemDoubleClicked(QTableWidgetItem* item);

protected:
    void showEvent(QShowEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void Rebuild();

    QString normalBGPath_;
    QPixmap normalBG_;
    QString selectedBGPath_;
    QPixmap selectedBG_;
    int mode_ = 0;
    CKMSwithBtnStyleList_t switchStyles_;
    CKMThumbnailBtnStyleList_t thumbnailStyles_;
    int itemWidth_ = 60;
    int itemHeight_ = 60;
    CKMButtonStyleItemDelegate* delegate_;
};
