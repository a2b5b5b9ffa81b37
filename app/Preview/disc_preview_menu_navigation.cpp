// The disc preview's menus: showing the main, title, chapter and remark
// pages, hit-testing the pointer, moving the highlight with the remote
// arrows and carrying out a pressed button. A page lights on arrival the
// button the disc lights: on the main menu the button that last led away
// from it, going back the button that leads to the page just left, else the
// disc's first. The arrows and Enter go as the remote's on the disc.
#include "vkmdvdpreviewplayer.h"

#include "ckmmenubutton.h"
#include "ckmmenucontentnode.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmprojectdata.h"
#include "base_exception.h"
#include "kalvo_log.h"
#include "kmplayertypes.h"
#include "ostra.h"
#include "vkmframeplayer.h"

#include <QPushButton>

#include <algorithm>

using namespace KMDVDPreviewNavigation;

// ---- Menus ------------------------------------------------------------------

void VKMDVDPreviewPlayer::RebuildButtonList(CKMMenuItem* page, CKMMenuButton* arrival)
{
    buttons_ = BuildButtonList(page);
    highlighted_ = nullptr;
    auto listed = [this](CKMMenuButton* b) {
        return b && std::find(buttons_.list.begin(), buttons_.list.end(), b) != buttons_.list.end();
    };
    if (!listed(arrival))
        arrival = DiscButton(page, 1);
    arrival_ = listed(arrival) ? arrival : buttons_.list.empty() ? nullptr : buttons_.list.front();
    if (page && page->GetLoopSource()) {
        int w = static_cast<int>(page->GetLoopSource()->GetDisplayWidth());
        int h = static_cast<int>(page->GetLoopSource()->GetDisplayHeight());
        if (w > 0 && h > 0)
            menuSize_ = QSize(w, h);
    }
}

void VKMDVDPreviewPlayer::SetPlayButtonForMenu()
{
    btnPlay_->setChecked(false);
    btnPlay_->setCheckable(false);
    btnPlay_->setToolTip(tr("OK"));
}

void VKMDVDPreviewPlayer::ShowPageStart(CKMMenuItem* page)
{
    // A page without an intro starts its loop at once: the media open before
    // (nothing at start, or a title) must not stand in for the menu.
    if (HasFirstPlay(page))
        OpenAndPlay(page->GetIntroSource(), false);
    else
        OpenAndPlay(page ? page->GetLoopSource() : nullptr, true);
}

void VKMDVDPreviewPlayer::ShowMainMenu()
{
    inMenu_ = true;
    mode_ = KM_PREVIEW_MAIN;
    RebuildButtonList(mainPage_, mainReturn_);
    SetPlayButtonForMenu();
    if (stopped_)
        return;
    if (mainIntro_)
        OpenAndPlay(mainIntro_, false);
    else
        OpenAndPlay(mainLoop_, true);
}

void VKMDVDPreviewPlayer::ShowTitleMenu(int pageIndex, CKMMenuButton* arrival)
{
    if (titlePages_.empty())
        return;
    inMenu_ = true;
    mode_ = KM_PREVIEW_TITLES;
    titlePageIndex_ = std::max(0, std::min(pageIndex, static_cast<int>(titlePages_.size()) - 1));
    titlePage_ = titlePages_[static_cast<size_t>(titlePageIndex_)];
    titlePage_->BuildPlayTimeline(unplayable_);
    RebuildButtonList(titlePage_, arrival);
    SetPlayButtonForMenu();
    if (!stopped_)
        ShowPageStart(titlePage_);
}

// Back from a chapter page: the title page that lists the title, its
// button lit, as the disc's back button goes.
void VKMDVDPreviewPlayer::BackToTitlePage()
{
    for (size_t k = 0; k < titlePages_.size(); ++k)
        for (int32_t i = 0; i < titlePages_[k]->GetContentNodeCount(); ++i) {
            CKMMenuContentNode* node = titlePages_[k]->GetContentNodeAt(i);
            if (node->Pages() == chapterPages_) {
                ShowTitleMenu(static_cast<int>(k), static_cast<CKMMenuButton*>(node->GetButton()));
                return;
            }
        }
    ShowTitleMenu();
}

void VKMDVDPreviewPlayer::ShowChapterMenu(CKMMenuButton* button)
{
    CKMMenuContentNode* node = titlePage_ ? titlePage_->FindContentNode(button) : nullptr;
    if (!node)
        return;
    SelectTitleByName(node->GetName());
    if (menuDepth_ != 2 || node->Pages().empty()) {
        LoadChapterStarts();
        PlayCurrentTitle(0);
        return;
    }
    chapterPages_ = node->Pages();
    chapterPageIndex_ = 0;
    chapterPage_ = chapterPages_.front();
    chapterPage_->BuildPlayTimeline(unplayable_);
    if (chapterPage_->GetContentNodeCount() == 1 && !chapterMenuFlag_) {
        LoadChapterStarts();
        PlayCurrentTitle(0);
        return;
    }
    inMenu_ = true;
    mode_ = KM_PREVIEW_CHAPTERS;
    RebuildButtonList(chapterPage_);
    SetPlayButtonForMenu();
    if (!stopped_)
        ShowPageStart(chapterPage_);
}

void VKMDVDPreviewPlayer::ShowRemarkMenu()
{
    if (!remarkPage_)
        return;
    inMenu_ = true;
    mode_ = KM_PREVIEW_REMARK;
    RebuildButtonList(remarkPage_);
    remarkPage_->BuildPlayTimeline(unplayable_);
    SetPlayButtonForMenu();
    if (!stopped_)
        ShowPageStart(remarkPage_);
}

void VKMDVDPreviewPlayer::TurnPage(int step)
{
    std::vector<CKMMenuItem*>* pages = nullptr;
    int* index = nullptr;
    CKMMenuItem** current = nullptr;
    if (mode_ == KM_PREVIEW_TITLES) {
        pages = &titlePages_, index = &titlePageIndex_, current = &titlePage_;
    } else if (mode_ == KM_PREVIEW_CHAPTERS) {
        pages = &chapterPages_, index = &chapterPageIndex_, current = &chapterPage_;
    } else {
        return;
    }
    if (pages->empty())
        return;
    *index = std::max(0, std::min(*index + step, static_cast<int>(pages->size()) - 1));
    *current = (*pages)[static_cast<size_t>(*index)];
    (*current)->BuildPlayTimeline(unplayable_);
    // Back a page: its Next button, the one that led away from it.
    CKMMenuButton* next = nullptr;
    for (CKMMenuVisibleElem* e : (*current)->GetElements(KM_ELEM_ALL_BUTTONS))
        if (!next && step < 0 && static_cast<CKMMenuButton*>(e)->GetButtonFunction() == e_BtnNextPage)
            next = static_cast<CKMMenuButton*>(e);
    RebuildButtonList(*current, next);
    if (HasFirstPlay(*current))
        OpenAndPlay((*current)->GetIntroSource(), false);
    else
        EndOfMedia();
}

void VKMDVDPreviewPlayer::OpenAndPlay(IKMPlaySourceItem* source, bool highlight)
{
    if (stopped_)
        return;
    ClearInteractive();
    ClearOverlay();
    interactive_ = highlight;
    if (!frmPlayer_->OpenSource(source) && source)
        KALVO_LOG(KALVO_LOG_WARNING, "disc preview: a menu page could not be opened (%s)",
                  GetKalvoException()->GetMessage());
    frmPlayer_->Play();
    auto at = std::find(buttons_.list.begin(), buttons_.list.end(), arrival_);
    if (highlight && at != buttons_.list.end())
        Light(static_cast<int>(at - buttons_.list.begin()), kMove);
}

void VKMDVDPreviewPlayer::ClearOverlay()
{
    frmPlayer_->SetOverlayImage(nullptr, 0, 0, -1, -1);
    highlighted_ = nullptr;
}

void VKMDVDPreviewPlayer::ClearInteractive()
{
    interactive_ = false;
    enterOn_ = false;
    remote_ = KMRemoteEnables();
    RefreshRemotePad();
}

// The pad follows the highlight at once, not on the next tick: an arrow
// key pressed straight after a move finds its button as the move left it.
void VKMDVDPreviewPlayer::RefreshRemotePad()
{
    btnEnter_->setEnabled(interactive_ && enterOn_);
    btnMoveLeft_->setEnabled(interactive_ && remote_.left);
    btnMoveUp_->setEnabled(interactive_ && remote_.up);
    btnMoveRight_->setEnabled(interactive_ && remote_.right);
    btnMoveDown_->setEnabled(interactive_ && remote_.down);
}

bool VKMDVDPreviewPlayer::Lightable() const
{
    CBaseTime total = project_ ? project_->GetTotalDuration() : CBaseTime(0.0);
    return !buttons_.list.empty() && mode_ != KM_PREVIEW_TITLE && interactive_ && total != 0.0;
}

void VKMDVDPreviewPlayer::HitTest(const QPoint& point, int action)
{
    if (!Lightable()) {
        ClearOverlay();
        return;
    }
    QPoint menu = WidgetToMenu(point, frmPlayer_->GetFrameRect(), menuSize_);
    int index = -1;
    for (int i = 0; i < buttons_.Total() && index < 0; ++i)
        if (buttons_.list[static_cast<size_t>(i)]->GetRect().contains(menu))
            index = i;
    if (index >= 0)
        Light(index, action);
}

void VKMDVDPreviewPlayer::Light(int index, int action)
{
    if (!Lightable() || index < 0 || index >= buttons_.Total()) {
        ClearOverlay();
        return;
    }
    CKMMenuButton* button = buttons_.list[static_cast<size_t>(index)];
    enterOn_ = true;
    const QImage* selected = button->GetStateStyle()->GetSelected()->GetImage();
    bool shown = selected && !selected->isNull();
    if (shown) {
        QRect r = button->GetRect();
        // Off first: the decoding thread may be blending the previous picture.
        frmPlayer_->SetOverlayImage(nullptr, 0, 0, -1, -1);
        highlightImage_ = selected->convertToFormat(QImage::Format_ARGB32);
        frmPlayer_->SetOverlayImage(&highlightImage_, r.left(), r.top(), r.right(), r.bottom());
        if (frmPlayer_->GetRunState() != KM_PLAYER_PLAYING)
            frmPlayer_->RefreshFrame();
        highlighted_ = button;
        arrival_ = button;
        CKMMenuItem* page = GetCurrentPage();
        remote_ = RemoteEnables(page ? static_cast<int>(page->GetElements(KM_ELEM_ALL_BUTTONS).size()) : 0);
    }
    RefreshRemotePad();
    if (action == kMove)
        return;
    // A press carries the button out even when it has no highlight picture.
    ClearOverlay();
    CarryOut(button);
}

void VKMDVDPreviewPlayer::CarryOut(CKMMenuButton* button)
{
    if (mode_ == KM_PREVIEW_MAIN)
        mainReturn_ = button;
    switch (button->GetButtonFunction()) {
    case e_BtnPlayAll: PlayAll(); break;
    case e_BtnRemarkMenu: ShowRemarkMenu(); break;
    case KM_BTN_TITLE_THUMBNAIL:
    case KM_BTN_TITLE_THUMBNAIL_ALT:
        if (menuMgr_ && menuMgr_->IsChapterPageEnabled())
            ShowChapterMenu(button);
        else
            PlayTitleOfButton(button);
        break;
    case KM_BTN_CHAPTER_THUMBNAIL: PlayFromChapter(button); break;
    case e_BtnTitleMenu: ShowTitleMenu(); break;
    case e_BtnPreviousPage: TurnPage(-1); break;
    case e_BtnNextPage: TurnPage(1); break;
    case e_BtnBack:
        if (mode_ == KM_PREVIEW_TITLES || mode_ == KM_PREVIEW_REMARK)
            ShowMainMenu();
        else if (mode_ == KM_PREVIEW_CHAPTERS)
            BackToTitlePage();
        break;
    case e_BtnMainMenu: ShowMainMenu(); break;
    default: break;
    }
}

// The arrows go round the page's buttons in the disc's numbering, by the
// neighbours its menus are written with, so the Preview lands where a remote
// does (Down from the last button wraps to the first).
void VKMDVDPreviewPlayer::MoveHighlight(int direction)
{
    CKMMenuItem* page = GetCurrentPage();
    if (buttons_.list.empty() || !page)
        return;
    const std::vector<CKMMenuVisibleElem*> disc = page->GetElements(KM_ELEM_ALL_BUTTONS);
    const int count = static_cast<int>(disc.size());
    auto lit = std::find(disc.begin(), disc.end(), highlighted_);
    int target = -1;
    if (lit == disc.end()) {
        target = 0;
    } else {
        // A disc button the Preview does not offer is passed over.
        const int from = static_cast<int>(lit - disc.begin()) + 1;
        for (int number = MoveTarget(direction, from, count); number > 0 && number != from && target < 0;
             number = MoveTarget(direction, number, count)) {
            auto at = std::find(buttons_.list.begin(), buttons_.list.end(), disc[size_t(number - 1)]);
            if (at != buttons_.list.end())
                target = static_cast<int>(at - buttons_.list.begin());
        }
    }
    if (target < 0)
        return;
    Light(target, kMove);
}

// Enter, as a remote's: the lit button is pressed, wherever the pointer was.
void VKMDVDPreviewPlayer::PressLit()
{
    btnPlay_->setCheckable(false);
    auto at = std::find(buttons_.list.begin(), buttons_.list.end(), highlighted_);
    if (at == buttons_.list.end())
        return;
    Light(static_cast<int>(at - buttons_.list.begin()), kPress);
}

void VKMDVDPreviewPlayer::slot_mouseMovePos(QPoint pos)
{
    HitTest(pos, kMove);
}

void VKMDVDPreviewPlayer::slot_mousePressPos(QPoint pos)
{
    HitTest(pos, kPress);
}

void VKMDVDPreviewPlayer::on_btnMenu_clicked()
{
    if (mode_ != KM_PREVIEW_MAIN)
        ShowMainMenu();
}

void VKMDVDPreviewPlayer::on_btnEnter_clicked()
{
    PressLit();
}

void VKMDVDPreviewPlayer::on_btnMoveLeft_clicked() { MoveHighlight(KM_REMOTE_LEFT); }
void VKMDVDPreviewPlayer::on_btnMoveUp_clicked() { MoveHighlight(KM_REMOTE_UP); }
void VKMDVDPreviewPlayer::on_btnMoveRight_clicked() { MoveHighlight(KM_REMOTE_RIGHT); }
void VKMDVDPreviewPlayer::on_btnMoveDown_clicked() { MoveHighlight(KM_REMOTE_DOWN); }
