// CKMMenuPageBuilder: the part of the menu manager that turns the current
// template's record into menu pages and their elements.
#pragma once

#include "dvdpattern.h"

#include <QColor>
#include <QString>

#include <vector>

class CKMChapterItem;
class CKMMenuButton;
class CKMMenuContentNode;
class CKMMenuItem;
class CKMMenuMgr;
class CKMMenuText;
class CKMMenuTextButton;
class CKMMenuThumbnailButton;
class CKMMenuVisibleElem;
class CKMTitleItem;

class CKMMenuPageBuilder {
public:
    explicit CKMMenuPageBuilder(CKMMenuMgr* manager) : mgr_(manager) {}

    // The layout of a page of that type: the first page's, or the following
    // pages' (which templates without such a layout take from the first).
    const CartoonInfo* Layout(int32_t pageType, bool firstPage) const;
    int32_t Capacity(int32_t pageType, bool firstPage) const;

    // Kinds 1 title page, 2 chapter page, 3 remark menu; null for others.
    CKMMenuItem* CreatePage(int32_t kind, CKMTitleItem* title, int32_t index);
    CKMMenuItem* BuildMainMenu();
    CKMMenuItem* BuildRemarkMenu();

    CKMMenuTextButton* MakeTextButton(const CharacterBtnInfo* record);
    CKMMenuButton* MakeSwitchButton(const SwitchBtn* record);
    CKMMenuThumbnailButton* MakeThumbnailButton(const SonVideoBtn* record, CKMTitleItem* title,
                                                CKMChapterItem* chapter);

    void PlaceMainMenuTextButtons(CKMMenuItem* mainMenu, bool remark);
    void PlaceSwitchButtons(CKMMenuItem* page, int32_t index, int32_t count);
    // Fills the page with nodes and buttons for the entries from start on;
    // entries are titles (title page) or chapters of the title (chapter page).
    void FillTitlePage(CKMMenuItem* page, int32_t index, const std::vector<CKMTitleItem*>& titles, int32_t start);
    void FillChapterPage(CKMMenuItem* page, int32_t index, CKMTitleItem* title, int32_t start);

    void RefreshFollowingBG(CKMMenuItem* page, CKMTitleItem* title);
    void RefreshMainThumbnails(CKMMenuItem* mainMenu);
    CKMMenuText* AddFreeText(CKMMenuItem* page, bool firstPage);
    void Restyle(CKMMenuButton* button, const BtnBasicInfo& basic, const BackPictInfo& picture);
    QColor ButtonColor() const;

private:
    const MenuPatternInfo* Menu(int32_t pageType) const;
    void SetBackground(CKMMenuItem* page, const CartoonInfo* layout, CKMTitleItem* title);
    void AddLayoutElements(CKMMenuItem* page, const CartoonInfo* layout);
    void SetupPage(CKMMenuItem* page, int32_t pageType, const CartoonInfo* layout, CKMTitleItem* bgTitle,
                   bool withIntro);
    void RemoveButtonsFrom(CKMMenuItem* page, int32_t firstNode);

    CKMMenuMgr* mgr_;
};
