/*
 * Groups source edits of several titles and ends them together in End, so the chapter updates and
 * the notices follow a fixed order. Add starts an edit once per title; Delete drops a title from
 * the group and remembers its name. End closes each edit, refreshes or schedules chapters, reports
 * lost chapters, then signals removals before content changes. The destructor calls End, so an
 * edit that is never ended explicitly is still closed.
 */
#include "ckmtitleedit.h"

#include "ckmmediasrcmgr.h"
#include "ckmtitleitem.h"

#include <algorithm>

CKMTitleEdit::CKMTitleEdit(CKMMediaSrcMgr* manager) : manager_(manager) {}

CKMTitleEdit::~CKMTitleEdit()
{
    // Exceptions from End are swallowed here, since a destructor must not throw.
    try {
        End();
    } catch (...) {
        // The request's own failure is the one reported.
    }
}

void CKMTitleEdit::Add(CKMTitleItem* title)
{
    // A title already in the group is ignored, so BeginSourcesEdit runs once per title.
    if (title && std::find(titles_.begin(), titles_.end(), title) == titles_.end()) {
        title->BeginSourcesEdit();
        titles_.push_back(title);
    }
}

void CKMTitleEdit::Delete(CKMTitleItem* title)
{
    if (!title)
        return;
    // A deleted title leaves the group without EndSourcesEdit, and only its name is kept for the
    // removal signal.
    titles_.erase(std::remove(titles_.begin(), titles_.end(), title), titles_.end());
    deleted_ << title->GetName();
}

void CKMTitleEdit::End(Pictures pictures)
{
    // Each list is cleared as End uses it, so a second call, such as the destructor's after an
    // explicit End, emits nothing.
    ended_.clear();
    const bool remade = pictures == Pictures::SourcesRemade;
    // The chapters of every title first: the menu, told below, reads them
    // all (a title page lists several titles).
    for (CKMTitleItem* title : titles_) {
        const int32_t lost = title->EndSourcesEdit(remade);
        if (pictures == Pictures::GrabNow)
            title->RefreshChapters();
        else if (remade)
            manager_->RefreshChaptersLater(title);
        // Lost chapter notices go into lostLines_ when one is set; otherwise each title's loss is
        // signaled separately.
        if (lost && lostLines_)
            *lostLines_ << PastEndText(title->GetName(), lost);
        else if (lost)
            emit manager_->signal_TitleChaptersRemoved(title->GetName(), lost);
        ended_.push_back(title);
    }
    titles_.clear();
    // Titles that went first, so no page keeps their nodes while the
    // others' pages are made again.
    if (deleted_.size() == 1)
        emit manager_->signal_TitleRemoved(deleted_.first());
    else if (deleted_.size() > 1)
        emit manager_->signal_TitlesRemoved();
    deleted_.clear();
    for (CKMTitleItem* title : ended_)
        emit manager_->signal_TitleContentChanged(title->GetName());
}

QString CKMTitleEdit::LostText(const QString& title, int32_t count)
{
    // The singular text for exactly 1, and the counted plural form otherwise.
    return count == 1 ? CKMMediaSrcMgr::tr("%1: 1 chapter you placed was removed, because its clip no longer reaches it.")
                            .arg(title)
                      : CKMMediaSrcMgr::tr("%1: %2 chapters you placed were removed, because their clips no longer "
                                           "reach them.")
                            .arg(title)
                            .arg(count);
}

QString CKMTitleEdit::PastEndText(const QString& title, int32_t count)
{
    return count == 1 ? CKMMediaSrcMgr::tr("%1: 1 chapter past the new end of its file was removed").arg(title)
                      : CKMMediaSrcMgr::tr("%1: %2 chapters past the new end of their files were removed")
                            .arg(title)
                            .arg(count);
}
