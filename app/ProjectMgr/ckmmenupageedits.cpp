/*
 * Keeps what the user changed on a series of menu pages across a rebuild. TakePages copies each
 * page's own background and its music by position, plus a clone of every thumbnail whose settings
 * differ from a fresh default. GivePages writes them back onto the rebuilt pages at the same
 * positions, and onto buttons whose title and chapter start match. Only clones are kept, so the
 * old pages may be destroyed after Take. Pages and buttons with no match keep what the rebuild
 * gave them.
 */
#include "ckmmenupageedits.h"

#include "ckmmenubgframe.h"
#include "ckmmenubgmusic.h"
#include "ckmmenucontentnode.h"
#include "ckmmenuitem.h"
#include "ckmmenuthumbnail.h"
#include "ckmmenuthumbnailbutton.h"

CKMMenuPageEdits::CKMMenuPageEdits() = default;
CKMMenuPageEdits::CKMMenuPageEdits(CKMMenuPageEdits&&) noexcept = default;
CKMMenuPageEdits& CKMMenuPageEdits::operator=(CKMMenuPageEdits&&) noexcept = default;
CKMMenuPageEdits::~CKMMenuPageEdits() = default;

bool CKMMenuPageEdits::IsCustomised(const CKMMenuThumbnail* thumbnail)
{
    // The comparison uses a clone reset to default, so the thumbnail itself is not altered. The
    // picture path only counts when the thumbnail shows a chosen picture (kind 5).
    std::unique_ptr<CKMMenuThumbnail> built(thumbnail->Clone());
    built->ResetToDefault();
    return built->GetSourceKind() != thumbnail->GetSourceKind() ||
           built->GetClipStart() != thumbnail->GetClipStart() || built->GetClipEnd() != thumbnail->GetClipEnd() ||
           built->GetVideoTime() != thumbnail->GetVideoTime() ||
           (thumbnail->GetSourceKind() == 5 && built->GetPicturePath() != thumbnail->GetPicturePath());
}

bool CKMMenuPageEdits::KeyOf(const CKMMenuContentNode* node, CKMMenuThumbnail** thumbnail, int64_t* startMs)
{
    auto* button = node ? dynamic_cast<CKMMenuThumbnailButton*>(node->GetButton()) : nullptr;
    if (!button)
        return false;
    *thumbnail = button->GetThumbnail();
    *startMs = -1;
    // Kind 1 nodes key on their thumbnail's default video time, the chapter start it was built
    // with, rather than a time the user may have moved. Other nodes keep -1 and match on title
    // alone.
    if (node->GetKind() == 1) {
        std::unique_ptr<CKMMenuThumbnail> built((*thumbnail)->Clone());
        built->ResetToDefault();
        *startMs = built->GetVideoTime().GetMilliseconds();
    }
    return true;
}

void CKMMenuPageEdits::TakeButton(const CKMMenuContentNode* node)
{
    CKMMenuThumbnail* thumbnail = nullptr;
    int64_t startMs = -1;
    // Uncustomised thumbnails are not kept, so GiveButton leaves those buttons with the rebuilt
    // defaults.
    if (!KeyOf(node, &thumbnail, &startMs) || !IsCustomised(thumbnail))
        return;
    buttons_.push_back(Button{node->GetTitle(), startMs, std::unique_ptr<CKMMenuThumbnail>(thumbnail->Clone())});
}

void CKMMenuPageEdits::TakePages(const std::vector<CKMMenuItem*>& pages)
{
    // Only page entries are dropped here; buttons_ keeps earlier entries, and GiveButton uses the
    // first match.
    pages_.clear();
    for (CKMMenuItem* page : pages) {
        Page kept;
        // Kind 0 is the template's background (or the title it follows),
        // which the rebuilt page makes afresh.
        if (page->GetBGFrame()->GetKind() != 0)
            kept.background.reset(page->GetBGFrame()->Clone());
        // Music is cloned for every page, so each kept Page has music for GivePages to copy.
        kept.music.reset(page->GetBGMusic()->Clone());
        pages_.push_back(std::move(kept));
        for (int32_t i = 0; i < page->GetContentNodeCount(); ++i)
            TakeButton(page->GetContentNodeAt(i));
    }
}

void CKMMenuPageEdits::GiveButton(CKMMenuContentNode* node) const
{
    CKMMenuThumbnail* thumbnail = nullptr;
    int64_t startMs = -1;
    if (!KeyOf(node, &thumbnail, &startMs))
        return;
    for (const Button& kept : buttons_)
        if (kept.title == node->GetTitle() && kept.startMs == startMs) {
            thumbnail->CopySettingsFrom(kept.thumbnail.get());
            return;
        }
}

void CKMMenuPageEdits::GivePages(const std::vector<CKMMenuItem*>& pages) const
{
    for (size_t k = 0; k < pages.size(); ++k) {
        CKMMenuItem* page = pages[k];
        // Pages beyond the number taken keep their rebuilt background and music, but their buttons
        // are still matched.
        if (k < pages_.size()) {
            // A null background means the template's, so the rebuilt one stays.
            if (pages_[k].background)
                page->GetBGFrame()->SetBGInfo(pages_[k].background.get());
            *page->GetBGMusic() = *pages_[k].music;
        }
        for (int32_t i = 0; i < page->GetContentNodeCount(); ++i)
            GiveButton(page->GetContentNodeAt(i));
    }
}
