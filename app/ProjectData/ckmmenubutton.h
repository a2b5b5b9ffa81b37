// CKMMenuButton: a button on a menu page (the plain "switch" button, and the
// base of text and thumbnail buttons): its function, class and state style.
#pragma once

#include "ckmbuttonstatestyle.h"
#include "ckmmenuvisibleelem.h"
#include "cbasetime.h"

#include <memory>

// Menu button functions as the templates give them.
enum e_ButtonFunction {
    e_BtnPlayAll = 1,
    e_BtnRemarkMenu = 2,
    e_BtnTitleMenu = 5,
    e_BtnPreviousPage = 7,
    e_BtnNextPage = 8,
    e_BtnBack = 9,
    e_BtnMainMenu = 10
};
// The codes of thumbnail buttons, beside the list above: 3 and 6 play a
// title from a title page, 4 plays a chapter from a chapter page.
enum KMThumbnailButtonFunction {
    KM_BTN_TITLE_THUMBNAIL = 3,
    KM_BTN_CHAPTER_THUMBNAIL = 4,
    KM_BTN_TITLE_THUMBNAIL_ALT = 6
};

class CKMMenuButton : public CKMMenuVisibleElem {
public:
    CKMMenuButton() : CKMMenuButton(KM_ELEM_BUTTON, 3) {}

    virtual int32_t GetButtonFunction() const { return function_; }   // slot 7
    virtual int32_t GetButtonClass() const { return class_; }          // slot 8
    void SetButtonFunction(int32_t function) { function_ = function; }
    CKMButtonStateStyle* GetStateStyle() { return style_.get(); }
    // The text or thumbnail inside a text or thumbnail button; null here.
    virtual CKMMenuVisibleElem* GetContentElem() { return nullptr; }

protected:
    CKMMenuButton(int32_t type, int32_t buttonClass)
        : CKMMenuVisibleElem(type), class_(buttonClass), style_(std::make_unique<CKMButtonStateStyle>())
    {
    }

private:
    int32_t function_ = 0;
    int32_t class_ = 3;
    std::unique_ptr<CKMButtonStateStyle> style_;
    CBaseTime time_;
};
