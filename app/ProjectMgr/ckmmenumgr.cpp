/*
 * Keeps the disc menu pages in step with the project's titles: a main menu, a series of title
 * pages whose content nodes each hold one title's button and its own series of chapter pages, and
 * an optional remark menu. Title slots rebuild through SyncTitlePages, which works out how many
 * title pages the listed titles need, carries each node's user edits across the refill and
 * renumbers the series. Page construction is handed to CKMMenuPageBuilder. Any change that deletes
 * pages emits signal_PagesAboutToChange first. Settings are read by InitFromSettings and written
 * back by the destructor.
 */
#include "ckmmenumgr.h"

#include "base_exception.h"
#include "ckmmenucontentnode.h"
#include "ckmmenupagebuilder.h"
#include "ckmmenustylemgr.h"
#include "ckmmenutext.h"
#include "ckmmenuthumbnailbutton.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"

#include <algorithm>

namespace {
// Source tag passed to the exception service by every throw and catch in this file.
const char kSource[] = "ProjectMgr/ckmmenumgr";
}

// Every slot ends here on failure: the error goes to the exception service
// and what was done before the throw stays.
#define MENU_SLOT_BEGIN try {
// Closes the try opened by MENU_SLOT_BEGIN, so a plain return between the two leaves the slot
// normally and only a throw reaches the catch.
#define MENU_SLOT_END \
    }                 \
    KALVO_CATCH_ALL(kSource)

// typeNames_ holds the four page type names; the builder gets this manager as its owner.
CKMMenuMgr::CKMMenuMgr(QObject* parent)
    : QObject(parent), typeNames_{"Main Menu", "Title Page", "Chapter Page", "Remark Menu"},
      builder_(std::make_unique<CKMMenuPageBuilder>(this))
{
    // Registered by name so these types can be passed through queued signal connections.
    qRegisterMetaType<CKMMenuMgr::DataChangeType>("CKMMenuMgr::DataChangeType");
    qRegisterMetaType<CBaseTime>("CBaseTime");
    qRegisterMetaType<DVDFrameRatio>("DVDFrameRatio");
    qRegisterMetaType<CKMMenuItem*>("CKMMenuItem*");
    qRegisterMetaType<CKMMenuText*>("CKMMenuText*");
}

// Writes the current menu state back into the settings before freeing the pages; DeleteTitlePages
// still emits signal_PagesAboutToChange here.
CKMMenuMgr::~CKMMenuMgr()
{
    if (settings_) {
        settings_->noMenu = disabled_;
        settings_->dvdDisplayRatio = ratio_;
        settings_->enableInstructionMenu = remarkEnabled_;
        settings_->enableChapterMenu = chapterPages_;
    }
    main_.reset();
    DeleteTitlePages();
    remark_.reset();
}

void CKMMenuMgr::SetMenuStyleMgr(CKMMenuStyleMgr* styles)
{
    styles_ = styles;
    pattern_ = styles ? styles->GetCurrentPattern() : nullptr;
}

// Turns menus off when there is no style, no current style, no pattern, or the settings ask for no
// menu. It never sets disabled_ back to false. A stored ratio other than 0 or 1 is reset to 0 in
// the settings themselves, so a stored 5 reads and is saved as 0.
void CKMMenuMgr::InitFromSettings()
{
    bool noMenu = settings_ && settings_->noMenu;
    if (!styles_ || !styles_->GetCurrentStyle() || !pattern_ || noMenu) {
        disabled_ = true;
        EmitDuration();
        emit signal_EnalbeMenuStateChanged(false);
    }
    if (!settings_)
        return;
    if (settings_->dvdDisplayRatio != 0 && settings_->dvdDisplayRatio != 1)
        settings_->dvdDisplayRatio = 0;
    ratio_ = static_cast<DVDFrameRatio>(settings_->dvdDisplayRatio);
    if (project_)
        project_->SetWideFlag(ratio_ == DVD_RATIO_16_9);
    remarkEnabled_ = settings_->enableInstructionMenu;
    chapterPages_ = settings_->enableChapterMenu;
}

// Returns a copy of the list; the pages stay owned by this manager.
std::vector<CKMMenuItem*> CKMMenuMgr::GetTitlePages() const
{
    return titlePages_;
}

// Mode 0 yields nothing; mode 2 puts each title page's chapter pages right after it; any other
// nonzero mode lists title pages only. For two title pages, the first with one node of two chapter
// pages, mode 2 gives main, T1, C1, C2, T2, then remark if enabled.
std::vector<CKMMenuItem*> CKMMenuMgr::OutputPages(int menuMode) const
{
    std::vector<CKMMenuItem*> pages;
    if (menuMode == 0 || IsMenuDisabled() || !GetMainMenu())
        return pages;
    pages.push_back(GetMainMenu());
    for (CKMMenuItem* page : titlePages_) {
        pages.push_back(page);
        if (menuMode != 2)
            continue;
        for (int32_t i = 0; i < page->GetContentNodeCount(); ++i)
            for (CKMMenuItem* chapterPage : page->GetContentNodeAt(i)->Pages())
                pages.push_back(chapterPage);
    }
    if (IsRemarkMenuEnabled() && GetRemarkMenu())
        pages.push_back(GetRemarkMenu());
    return pages;
}

CKMMenuItem* CKMMenuMgr::GetTitlePageAt(int32_t index) const
{
    return CKMMenuItem::PageAt(titlePages_, index);
}

CKMMenuItem* CKMMenuMgr::FindTitlePageByTitleName(const QString& name) const
{
    return CKMMenuItem::FindPageByName(titlePages_, name);
}

CKMMenuItem* CKMMenuMgr::FindPageOfContentNode(const QString& name) const
{
    for (CKMMenuItem* page : titlePages_)
        if (page->FindContentNodeByName(name))
            return page;
    return nullptr;
}

CKMMenuContentNode* CKMMenuMgr::FindContentNodeByName(const QString& name) const
{
    for (CKMMenuItem* page : titlePages_)
        if (CKMMenuContentNode* node = page->FindContentNodeByName(name))
            return node;
    return nullptr;
}

// Only a chapter page has a parent; every node of every title page is searched, and the first page
// holding it wins.
CKMMenuItem* CKMMenuMgr::FindParentTitlePage(const CKMMenuItem* chapterPage) const
{
    if (!chapterPage || chapterPage->GetPageType() != KM_PAGE_CHAPTER)
        return nullptr;
    for (CKMMenuItem* page : titlePages_)
        for (int32_t i = 0; i < page->GetContentNodeCount(); ++i) {
            auto& pages = page->GetContentNodeAt(i)->Pages();
            if (std::find(pages.begin(), pages.end(), chapterPage) != pages.end())
                return page;
        }
    return nullptr;
}

// Zero while menus are off or no title page exists, even if a main menu is built. Chapter pages
// are counted only while chapterPages_ is on, though they exist either way.
CBaseTime CKMMenuMgr::GetMenuDuration() const
{
    CBaseTime total = 0.0;
    if (disabled_ || titlePages_.empty())
        return total;
    if (main_)
        total += main_->GetDuration();
    for (CKMMenuItem* page : titlePages_) {
        total += page->GetDuration();
        if (!chapterPages_)
            continue;
        for (int32_t i = 0; i < page->GetContentNodeCount(); ++i)
            for (CKMMenuItem* chapterPage : page->GetContentNodeAt(i)->Pages())
                total += chapterPage->GetDuration();
    }
    if (remarkEnabled_ && remark_)
        total += remark_->GetDuration();
    return total;
}

// Only titles the project returns from GetNonEmptyTitles get a button; an empty list with no
// project.
std::vector<CKMTitleItem*> CKMMenuMgr::ListedTitles() const
{
    std::vector<CKMTitleItem*> titles;
    if (project_)
        project_->GetNonEmptyTitles(titles);
    return titles;
}

// Worked numbers: n=10, first=4, following=6 gives 1 + (6+5)/6 = 2 pages; n=13 gives 1 + (9+5)/6 =
// 3; with following=0 and n=10 it uses 4 and gives 1 + (6+3)/4 = 3.
int32_t CKMMenuMgr::PagesFor(int32_t n, int32_t first, int32_t following)
{
    // A layout without entries cannot list anything; a series whose
    // following pages hold none repeats the first page's layout count.
    if (n <= 0 || first <= 0)
        return 0;
    if (n <= first)
        return 1;
    if (following <= 0)
        following = first;
    return 1 + (n - first + following - 1) / following;
}

void CKMMenuMgr::EmitDuration()
{
    emit signal_MenuDurationChanged(GetMenuDuration());
}

// The signal goes out before deletion so receivers can drop their pointers to these pages.
void CKMMenuMgr::DeleteTitlePages()
{
    emit signal_PagesAboutToChange();
    for (CKMMenuItem* page : titlePages_)
        delete page;
    titlePages_.clear();
}

// Switch buttons are placed from each page's position and the series length, then pages are named
// prefix plus 1-based number without a space, such as "Title Page1".
void CKMMenuMgr::FinishSeries(std::vector<CKMMenuItem*>& pages, const char* prefix)
{
    int32_t count = static_cast<int32_t>(pages.size());
    for (int32_t i = 0; i < count; ++i) {
        CKMMenuItem* page = pages[static_cast<size_t>(i)];
        builder_->PlaceSwitchButtons(page, i, count);
        page->SetTitleName(QString(prefix) + QString::number(i + 1));
        page->RestackLayers();
    }
}

// When no edits are passed in, the node's current pages give theirs before they are deleted. Pages
// are deleted even when the title or pattern is missing, leaving the node with none. The first
// chapter page uses first-page capacity and later pages use following-page capacity; start
// advances by each page's own capacity, or by the first-page capacity when a page reports zero, so
// it always moves forward.
void CKMMenuMgr::BuildChapterSeries(CKMMenuContentNode* node, const CKMMenuPageEdits* carried)
{
    // The user's backgrounds, music and thumbnails stay with the pages and
    // chapters that are there again.
    CKMMenuPageEdits own;
    if (!carried) {
        own.TakePages(node->Pages());
        carried = &own;
    }
    emit signal_PagesAboutToChange();
    node->DeletePages();
    CKMTitleItem* title = node->GetTitle();
    if (!title || !pattern_)
        return;
    int32_t count = PagesFor(title->GetChapterCount(), builder_->Capacity(2, true), builder_->Capacity(2, false));
    int32_t start = 0;
    for (int32_t i = 0; i < count; ++i) {
        CKMMenuItem* page = builder_->CreatePage(2, title, i);
        node->Pages().push_back(page);
        builder_->FillChapterPage(page, i, title, start);
        start += page->GetCapacity() > 0 ? page->GetCapacity() : builder_->Capacity(2, true);
    }
    FinishSeries(node->Pages(), "Chapter Page");
    carried->GivePages(node->Pages());
}

// Records each node's chapter pages and button edits from index `from` on, keyed by its title
// pointer and its name at this moment.
void CKMMenuMgr::CarryNodes(CKMMenuItem* page, int32_t from)
{
    for (int32_t i = from; i < page->GetContentNodeCount(); ++i) {
        CKMMenuContentNode* node = page->GetContentNodeAt(i);
        CKMMenuPageEdits edits;
        edits.TakePages(node->Pages());
        edits.TakeButton(node);
        carried_.push_back(Carried{node->GetTitle(), node->GetName(), std::move(edits)});
    }
}

// Both pointer and name must match, so a title whose name differs from the one recorded when
// carried gets no edits.
const CKMMenuPageEdits* CKMMenuMgr::CarriedFor(CKMTitleItem* title) const
{
    for (const Carried& entry : carried_)
        if (entry.title == title && entry.name == title->GetName())
            return &entry.edits;
    return nullptr;
}

// Main menu thumbnails and the following backgrounds of main and remark menus are refreshed from
// the first listed title, or none when nothing is listed.
void CKMMenuMgr::RefreshMainMenu()
{
    std::vector<CKMTitleItem*> titles = ListedTitles();
    CKMTitleItem* first = titles.empty() ? nullptr : titles.front();
    if (main_) {
        builder_->RefreshMainThumbnails(main_.get());
        builder_->RefreshFollowingBG(main_.get(), first);
    }
    if (remark_)
        builder_->RefreshFollowingBG(remark_.get(), first);
}

// Returns true only when the number of title pages changed; `refilled` receives every remaining
// page in order. With no pattern nothing is touched and false comes back. For example, five titles
// at capacity 4 and 4 need two pages; one removed leaves four, one page, so the second is deleted
// and true returned.
bool CKMMenuMgr::SyncTitlePages(std::vector<CKMMenuItem*>* refilled)
{
    if (!pattern_)
        return false;
    std::vector<CKMTitleItem*> titles = ListedTitles();
    int32_t wanted = PagesFor(static_cast<int32_t>(titles.size()), builder_->Capacity(1, true),
                              builder_->Capacity(1, false));
    bool changed = false;
    emit signal_PagesAboutToChange();
    // A title whose node is made anew (it moved, or its page went) keeps
    // what the user gave its button and chapter pages.
    carried_.clear();
    for (CKMMenuItem* page : titlePages_)
        CarryNodes(page, 0);
    // Surplus pages are cut from the end; their nodes' edits were carried above, so titles that
    // move onto earlier pages keep them.
    while (static_cast<int32_t>(titlePages_.size()) > wanted) {
        delete titlePages_.back();
        titlePages_.pop_back();
        changed = true;
    }
    while (static_cast<int32_t>(titlePages_.size()) < wanted) {
        CKMMenuItem* page = builder_->CreatePage(1, nullptr, static_cast<int32_t>(titlePages_.size()));
        titlePages_.push_back(page);
        changed = true;
    }
    // start is the index in titles of the first entry on the page being filled; it advances by
    // each page's capacity.
    int32_t start = 0;
    for (size_t k = 0; k < titlePages_.size(); ++k) {
        CKMMenuItem* page = titlePages_[k];
        builder_->FillTitlePage(page, static_cast<int32_t>(k), titles, start);
        CKMMenuContentNode* first = page->GetContentNodeAt(0);
        builder_->RefreshFollowingBG(page, first ? first->GetTitle() : nullptr);
        start += page->GetCapacity();
        if (refilled)
            refilled->push_back(page);
    }
    // Edits not claimed during the fill are dropped here.
    carried_.clear();
    FinishSeries(titlePages_, "Title Page");
    RefreshMainMenu();
    return changed;
}

// Builds every page from scratch. Title pages are deleted before SyncTitlePages carries anything,
// so edits on title buttons and chapter pages do not survive this. With no pattern the old pages
// stay as they are.
void CKMMenuMgr::RebuildAll()
{
    if (!pattern_)
        return;
    emit signal_PagesAboutToChange();
    main_.reset();
    main_.reset(builder_->BuildMainMenu());
    DeleteTitlePages();
    SyncTitlePages();
    remark_.reset();
    if (remarkEnabled_)
        remark_.reset(builder_->BuildRemarkMenu());
}

// A title with no sources is ignored. Main and remark menus are built on first demand. When the
// page count is unchanged only the last title page is reported.
void CKMMenuMgr::slot_TitleAdded(QString name)
{
    MENU_SLOT_BEGIN
    if (!pattern_ || !project_)
        return;
    CKMTitleItem* title = project_->FindTitleByName(name);
    if (!title || title->GetSourceCount() == 0)
        return;
    if (!main_)
        main_.reset(builder_->BuildMainMenu());
    if (remarkEnabled_ && !remark_)
        remark_.reset(builder_->BuildRemarkMenu());
    bool changed = SyncTitlePages();
    if (changed)
        emit signal_TitleMenuCountChanged();
    else if (!titlePages_.empty())
        emit signal_MenuDataChanged(titlePages_.back(), ContentRebuilt);
    EmitDuration();
    MENU_SLOT_END
}

// Only the first node with the old name is renamed; no page is rebuilt and the duration is not
// re-sent.
void CKMMenuMgr::slot_TitleNameChanged(QString oldName, QString newName)
{
    MENU_SLOT_BEGIN
    for (CKMMenuItem* page : titlePages_)
        if (CKMMenuContentNode* node = page->FindContentNodeByName(oldName)) {
            node->SetName(newName);
            emit signal_MenuDataChanged(page, NameChanged);
            return;
        }
    MENU_SLOT_END
}

// Ignored when no node bears this name. Every refilled page is reported; count and duration
// signals follow only when the page count changed.
void CKMMenuMgr::slot_TitleRemoved(QString name)
{
    MENU_SLOT_BEGIN
    if (!FindPageOfContentNode(name))
        return;
    std::vector<CKMMenuItem*> refilled;
    bool changed = SyncTitlePages(&refilled);
    for (CKMMenuItem* page : refilled)
        emit signal_MenuDataChanged(page, ContentRebuilt);
    if (changed) {
        emit signal_TitleMenuCountChanged();
        EmitDuration();
    }
    MENU_SLOT_END
}

// Content change is always signalled; count and duration only when the number of title pages
// changed.
void CKMMenuMgr::slot_TitlesRemoved()
{
    MENU_SLOT_BEGIN
    bool changed = SyncTitlePages();
    emit signal_MenusContentChanged();
    if (changed) {
        emit signal_TitleMenuCountChanged();
        EmitDuration();
    }
    MENU_SLOT_END
}

// Main and remark menus stay; only title pages and their chapter pages go.
void CKMMenuMgr::slot_AllTitleCleared()
{
    MENU_SLOT_BEGIN
    DeleteTitlePages();
    emit signal_AllMenuCleared();
    EmitDuration();
    MENU_SLOT_END
}

// A title no longer listed takes the first branch; otherwise each of its nodes is refreshed and
// its chapter series rebuilt, and owner ends as the last page holding it.
void CKMMenuMgr::slot_TitleContentChanged(QString name)
{
    MENU_SLOT_BEGIN
    if (!pattern_ || !project_)
        return;
    CKMTitleItem* title = project_->FindTitleByName(name);
    std::vector<CKMTitleItem*> titles = ListedTitles();
    if (!title)
        return;
    if (std::find(titles.begin(), titles.end(), title) == titles.end()) {
        // The title lost its last clip, and its chapters with it: its
        // button and chapter pages go.
        bool shown = false;
        for (CKMMenuItem* page : titlePages_)
            for (int32_t i = 0; i < page->GetContentNodeCount(); ++i)
                shown = shown || page->GetContentNodeAt(i)->GetTitle() == title;
        if (!shown)
            return;
        std::vector<CKMMenuItem*> refilled;
        if (SyncTitlePages(&refilled))
            emit signal_TitleMenuCountChanged();
        else
            for (CKMMenuItem* page : refilled)
                emit signal_MenuDataChanged(page, ContentRebuilt);
        EmitDuration();
        return;
    }
    if (!main_)
        main_.reset(builder_->BuildMainMenu());
    if (remarkEnabled_ && !remark_)
        remark_.reset(builder_->BuildRemarkMenu());
    CKMMenuItem* owner = nullptr;
    for (CKMMenuItem* page : titlePages_)
        for (int32_t i = 0; i < page->GetContentNodeCount(); ++i) {
            CKMMenuContentNode* node = page->GetContentNodeAt(i);
            if (node->GetTitle() != title)
                continue;
            auto* button = dynamic_cast<CKMMenuThumbnailButton*>(node->GetButton());
            // A thumbnail with source kind 1 is clipped to the title's start up to 30 seconds: a
            // 45-second title gives 0 to 30, a 12-second one 0 to 12.
            if (button && button->GetThumbnail()->GetSourceKind() == 1) {
                CBaseTime end = *title->GetDuration();
                button->GetThumbnail()->SetClipStart(0.0);
                button->GetThumbnail()->SetClipEnd(end > 30.0 ? CBaseTime(30.0) : end);
            }
            BuildChapterSeries(node);
            owner = page;
        }
    // The sync runs even after a node refresh so the listing order and page count follow the
    // change.
    std::vector<CKMMenuItem*> refilled;
    bool changed = SyncTitlePages(&refilled);
    if (changed)
        emit signal_TitleMenuCountChanged();
    else if (owner)
        emit signal_MenuDataChanged(owner, ContentRebuilt);
    else
        // A title listed for the first time (its first clip came after it
        // was made): it has a node now, and the titles after it moved.
        for (CKMMenuItem* page : refilled)
            emit signal_MenuDataChanged(page, ContentRebuilt);
    EmitDuration();
    MENU_SLOT_END
}

// While held, chapter changes are queued by title name instead of rebuilding chapter pages.
void CKMMenuMgr::HoldPages()
{
    held_ = true;
}

// The queue is copied and cleared first, so the replay loops over a snapshot and the queue ends
// empty; names replay in arrival order, each once.
void CKMMenuMgr::ReleasePages()
{
    held_ = false;
    const QStringList held = heldChapterChanges_;
    heldChapterChanges_.clear();
    for (const QString& name : held)
        slot_TitleChapterChanged(name);
}

// The hold test sits outside the try, so a held change is queued without going through the
// exception service.
void CKMMenuMgr::slot_TitleChapterChanged(QString name)
{
    if (held_) {
        if (!heldChapterChanges_.contains(name))
            heldChapterChanges_ << name;
        return;
    }
    MENU_SLOT_BEGIN
    if (CKMTitleItem* title = project_ ? project_->FindTitleByName(name) : nullptr)
        RemakeChapterPages(title);
    MENU_SLOT_END
}

// Pages are resynced but no signal is emitted.
void CKMMenuMgr::slot_TitlesOrderChanged()
{
    MENU_SLOT_BEGIN
    SyncTitlePages();
    MENU_SLOT_END
}

// A style with no pattern leaves the old pages, since RebuildAll returns early, yet both signals
// are still sent.
void CKMMenuMgr::slot_MenuStyleChanged()
{
    MENU_SLOT_BEGIN
    pattern_ = styles_ ? styles_->GetCurrentPattern() : nullptr;
    RebuildAll();
    emit signal_MenuStyleChanged();
    EmitDuration();
    MENU_SLOT_END
}

// A repeated ratio changes nothing; a new one sets the project's wide flag and rebuilds every
// page.
void CKMMenuMgr::slot_ChangeDVDRatio(DVDFrameRatio ratio)
{
    MENU_SLOT_BEGIN
    if (ratio == ratio_)
        return;
    ratio_ = ratio;
    if (project_)
        project_->SetWideFlag(ratio_ == DVD_RATIO_16_9);
    RebuildAll();
    emit signal_DVDRatioChanged(ratio);
    EmitDuration();
    MENU_SLOT_END
}

// Only the flag changes; pages are kept and the duration is re-sent, now zero while disabled.
void CKMMenuMgr::slot_setEnableMenus(bool on)
{
    disabled_ = !on;
    EmitDuration();
    emit signal_EnalbeMenuStateChanged(on);
}

// After restyling, the thumbnail's adjustment takes the style's mask path, or an empty string when
// the style gives none.
void CKMMenuMgr::slot_changeThumbnailButtonBG(CKMMenuThumbnailButton* button, SonVideoBtn* style)
{
    MENU_SLOT_BEGIN
    if (!button || !style)
        KALVO_THROW(10021003, "Bad pointer", kSource);
    builder_->Restyle(button, style->basic, style->backPict);
    CKMMenuThumbnail::Adjustment adjustment = button->GetThumbnail()->GetAdjustment();
    adjustment.path = QString::fromUtf8(style->backPict.relSubPictMaskPath ? style->backPict.relSubPictMaskPath : "");
    button->GetThumbnail()->SetAdjustment(adjustment);
    MENU_SLOT_END
}

void CKMMenuMgr::slot_changeSwitchButtonBG(CKMMenuButton* button, SwitchBtn* style)
{
    MENU_SLOT_BEGIN
    if (!button || !style)
        KALVO_THROW(10021003, "Bad pointer", kSource);
    builder_->Restyle(button, style->basic, style->backPict);
    MENU_SLOT_END
}

// Chapter pages stay built; switching them only changes whether the duration total counts them.
void CKMMenuMgr::slot_EnableChapterPage(bool on)
{
    chapterPages_ = on;
    EmitDuration();
}

// A repeated state is ignored. The main menu's text buttons are placed again for the new state and
// its layers restacked.
void CKMMenuMgr::slot_EnableInstrunctionPage(bool on)
{
    MENU_SLOT_BEGIN
    if (on == remarkEnabled_)
        return;
    remarkEnabled_ = on;
    emit signal_PagesAboutToChange();
    remark_.reset();
    if (on)
        remark_.reset(builder_->BuildRemarkMenu());
    if (main_) {
        builder_->PlaceMainMenuTextButtons(main_.get(), on);
        main_->RestackLayers();
    }
    emit signal_EnableInstructionMenuStateChanged(on);
    EmitDuration();
    MENU_SLOT_END
}

// first tells the builder whether the page leads its series. The main menu, remark menu, null or
// unmatched pages count as first; for chapter pages the last series found containing the page
// decides.
void CKMMenuMgr::slot_AddText(CKMMenuItem* page)
{
    MENU_SLOT_BEGIN
    bool first = true;
    if (page && page->GetPageType() == KM_PAGE_TITLE) {
        first = !titlePages_.empty() && titlePages_.front() == page;
    } else if (page && page->GetPageType() == KM_PAGE_CHAPTER) {
        for (CKMMenuItem* titlePage : titlePages_)
            for (int32_t i = 0; i < titlePage->GetContentNodeCount(); ++i) {
                auto& pages = titlePage->GetContentNodeAt(i)->Pages();
                if (!pages.empty() && std::find(pages.begin(), pages.end(), page) != pages.end())
                    first = pages.front() == page;
            }
    }
    CKMMenuText* text = builder_->AddFreeText(page, first);
    emit signal_MenuTextAdded(page, text);
    MENU_SLOT_END
}

// No try here; the text is deleted only when the page reports it removed it, so a text not on the
// page is left alone.
void CKMMenuMgr::slot_RemoveText(CKMMenuItem* page, CKMMenuText* text)
{
    if (!page || !text)
        return;
    emit signal_PagesAboutToChange();
    if (page->RemoveElement(text))
        delete text;
}

void CKMMenuMgr::slot_QueryMenuDuration(CBaseTime& duration)
{
    duration = GetMenuDuration();
}

void CKMMenuMgr::slot_queryEnableMenuState(bool& enabled)
{
    enabled = !disabled_;
}

// Main menu, every title page and all their chapter pages, then the remark menu only while it is
// enabled.
std::vector<CKMMenuItem*> CKMMenuMgr::PagesForApplyToAll() const
{
    std::vector<CKMMenuItem*> pages;
    if (main_)
        pages.push_back(main_.get());
    // Chapter pages too while they are switched off: switched on, they
    // show what was applied to every page.
    for (CKMMenuItem* page : titlePages_) {
        pages.push_back(page);
        for (int32_t i = 0; i < page->GetContentNodeCount(); ++i)
            for (CKMMenuItem* chapterPage : page->GetContentNodeAt(i)->Pages())
                pages.push_back(chapterPage);
    }
    if (remarkEnabled_ && remark_)
        pages.push_back(remark_.get());
    return pages;
}

// The page whose music object is the source itself is skipped; the others take a copy by
// assignment.
void CKMMenuMgr::slot_MenuMusicApplyToAll(CKMMenuBGMusic* music)
{
    MENU_SLOT_BEGIN
    if (!music)
        KALVO_THROW(10021003, "Bad pointer", kSource);
    for (CKMMenuItem* page : PagesForApplyToAll())
        if (page->GetBGMusic() != music)
            *page->GetBGMusic() = *music;
    MENU_SLOT_END
}

void CKMMenuMgr::slot_MenuBGFrameApplyToAll(CKMMenuBGFrame* frame)
{
    MENU_SLOT_BEGIN
    if (!frame)
        KALVO_THROW(10021003, "Bad pointer", kSource);
    for (CKMMenuItem* page : PagesForApplyToAll())
        if (page->GetBGFrame() != frame)
            page->GetBGFrame()->SetBGInfo(frame);
    MENU_SLOT_END
}

// Every title whose timeline path matches is set to mode 1 and has its timeline rebuilt; an empty
// path does nothing.
void CKMMenuMgr::slot_ComposeTitleOf(const QString& timelinePath)
{
    MENU_SLOT_BEGIN
    if (!project_ || timelinePath.isEmpty())
        return;
    // The title's timeline is the one a source-page player last built: played
    // source by source it keeps the first source's frame and bends the
    // others into it.
    for (CKMTitleItem* title : project_->GetTitleList())
        if (title && title->GetTimelinePath() == timelinePath) {
            title->SetMode(1);
            title->BuildTimeline();
        }
    MENU_SLOT_END
}

// Reaches the main menu's thumbnails and the thumbnail buttons on title pages only; chapter pages
// are left out. The casts rest on GetElements filtering by element kind.
void CKMMenuMgr::slot_ThumbnailApplyToAll(CKMMenuThumbnail* thumbnail)
{
    MENU_SLOT_BEGIN
    if (!thumbnail)
        KALVO_THROW(10021003, "Bad pointer", kSource);
    if (main_)
        for (CKMMenuVisibleElem* element : main_->GetElements(KM_ELEM_THUMBNAIL))
            static_cast<CKMMenuThumbnail*>(element)->CopySettingsFrom(thumbnail);
    for (CKMMenuItem* page : titlePages_)
        for (CKMMenuVisibleElem* element : page->GetElements(KM_ELEM_THUMBNAIL_BUTTON))
            static_cast<CKMMenuThumbnailButton*>(element)->GetThumbnail()->CopySettingsFrom(thumbnail);
    MENU_SLOT_END
}

// Only the first node found for the title is rebuilt; its page and the new duration are reported,
// and nothing is emitted when no node holds the title.
void CKMMenuMgr::RemakeChapterPages(const CKMTitleItem* title)
{
    for (CKMMenuItem* page : titlePages_)
        for (int32_t i = 0; i < page->GetContentNodeCount(); ++i)
            if (page->GetContentNodeAt(i)->GetTitle() == title) {
                BuildChapterSeries(page->GetContentNodeAt(i));
                emit signal_MenuDataChanged(page, ContentRebuilt);
                EmitDuration();
                return;
            }
}
