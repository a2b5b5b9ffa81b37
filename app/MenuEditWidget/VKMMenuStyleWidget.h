// The template gallery of the menu page: one scrolling row with every menu
// template's preview and name, and "No Menu" last. A click asks, then
// switches the project to that template or switches menus off.
#pragma once

#include "ckmmenumgr.h"
#include "ckmmenustylemgr.h"
#include "dvdpattern.h"

#include <QPixmap>
#include <QString>
#include <QTableWidget>

class CKMMenuStyleItemDelegate;

// The four properties let a style sheet set the cell backgrounds and cell size by name. The image
// setters reload and repaint, and the size setters also resize rows and columns that already
// exist.
class VKMMenuStyleWidget : public QTableWidget {
    Q_OBJECT
    Q_PROPERTY(QString itemNormalBGImg READ itemNormalBGImg WRITE setItemNormalBGImg)
    Q_PROPERTY(QString itemSeletedBGImg READ itemSeletedBGImg WRITE setItemSeletedBGImg)
    Q_PROPERTY(int itemHeight READ itemHeight WRITE setItemHeight)
    Q_PROPERTY(int itemWidth READ itemWidth WRITE setItemWidth)
public:
    explicit VKMMenuStyleWidget(QWidget* parent = nullptr);
    ~VKMMenuStyleWidget() override;

    // These paths are read only when slot_refreshStyleList builds the No Menu cell, so they must
    // be set before the list arrives.
    void SetNoMenuImage4x3(const QString& path) { noMenu4x3_ = path; }
    void SetNoMenuImage16x9(const QString& path) { noMenu16x9_ = path; }

    QString itemNormalBGImg() const { return normalBGPath_; }
    void setItemNormalBGImg(const QString& path);
    QString itemSeletedBGImg() const { return selectedBGPath_; }
    void setItemSeletedBGImg(const QString& path);
    int itemHeight() const { return itemHeight_; }
    void setItemHeight(int height);
    int itemWidth() const { return itemWidth_; }
    void setItemWidth(int width);

signals:
    void signal_queryStyleList();
    // Out-parameters: a receiver fills the bool or the pointer, and showEvent reads them
    // immediately after emitting.
    void signal_queryEnableMenuState(bool&);
    void signal_queryCurStyle(SinglePatternID**);
    void signal_switchStyle(const SinglePatternID&);
    void signal_setEnableMenus(bool);

public slots:
    void slot_refreshStyleList(SinglePatternIDList_t styles);
    // Only records the ratio for cells built later; unlike slot_DVDRatioChanged, it leaves cells
    // already in the row unchanged.
    void slot_SetDVDRatio(DVDFrameRatio ratio) { ratio_ = ratio; }
    void slot_MenuStyleChanged(SinglePatternID* style);
    // The constructor connects this to itemClicked, so it runs on a single click.
    void slot_itemDoubleClicked(QTableWidgetItem* item);
    void slot_EnalbeMenuStateChanged(bool enabled);
    void slot_DVDRatioChanged(DVDFrameRatio ratio);

protected:
    void showEvent(QShowEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void UpdateSelection();

    DVDFrameRatio ratio_ = DVD_RATIO_4_3;
    QString normalBGPath_;
    QPixmap normalBG_;
    QString selectedBGPath_;
    QPixmap selectedBG_;
    CKMMenuStyleItemDelegate* delegate_;
    // Points at the record a receiver handed back. It is compared by guid and never freed here.
    SinglePatternID* current_ = nullptr;
    bool menusEnabled_ = true;
    // Cells are 88 by 64 pixels unless the itemWidth and itemHeight properties say otherwise.
    int itemWidth_ = 88;
    int itemHeight_ = 64;
    QString noMenu4x3_;
    QString noMenu16x9_;
};
