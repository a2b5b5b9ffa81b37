#include "ckmprojectdata.h"

#include "ckmpicitem.h"
#include "ckmtitleitem.h"
#include "ckmvideoitem.h"

CKMProjectData::~CKMProjectData()
{
    DeleteAllTitles();
    for (CKMVideoItem* v : videoPool_)
        delete v;
    for (CKMPicItem* p : pictures_)
        delete p;
}

QString CKMProjectData::NextTitleName()
{
    for (;;) {
        QString name = "Title" + QString::number(nextTitleNumber_++);
        bool taken = false;
        for (CKMTitleItem* t : titles_)
            taken = taken || t->GetName() == name;
        if (!taken)
            return name;
    }
}

CKMTitleItem* CKMProjectData::AddTitle(int32_t index)
{
    auto* title = new CKMTitleItem();
    title->SetName(NextTitleName());
    title->SetAVManager(manager_);
    title->SetChapterMode(chapterMode_);
    title->SetWideFlag(wide_);
    title->SetChapterInterval(chapterInterval_);
    title->SetChapterCount(chapterCount_);
    if (index < 0 || index > GetTitleCount())
        titles_.push_back(title);
    else
        titles_.insert(titles_.begin() + index, title);
    return title;
}

CKMTitleItem* CKMProjectData::CloneTitleAt(int32_t index)
{
    if (index == -1)
        index = GetTitleCount() - 1;
    if (index < 0 || index >= GetTitleCount())
        return nullptr;
    CKMTitleItem* copy = titles_[index]->Clone();
    copy->SetName(NextTitleName());
    copy->SetAVManager(manager_);
    titles_.insert(titles_.begin() + index + 1, copy);
    return copy;
}

bool CKMProjectData::MoveTitle(int32_t from, int32_t to)
{
    int32_t n = GetTitleCount();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return false;
    CKMTitleItem* title = titles_[from];
    titles_.erase(titles_.begin() + from);
    titles_.insert(titles_.begin() + to, title);
    return true;
}

bool CKMProjectData::DeleteTitleAt(int32_t index)
{
    if (titles_.empty())
        return false;
    if (index < 0)
        index = GetTitleCount() - 1;
    if (index >= GetTitleCount())
        return false;
    CKMTitleItem* title = titles_[index];
    titles_.erase(titles_.begin() + index);
    delete title;
    return true;
}

void CKMProjectData::DeleteAllTitles()
{
    for (CKMTitleItem* t : titles_)
        delete t;
    titles_.clear();
}

CKMTitleItem* CKMProjectData::FindTitleByName(const QString& name)
{
    CKMTitleItem* found = nullptr;
    for (CKMTitleItem* t : titles_)
        if (t->GetName() == name)
            found = t;
    return found;
}

CKMTitleItem* CKMProjectData::FindTitleOfSource(IKMSourceItem* source)
{
    for (CKMTitleItem* t : titles_)
        if (t->IndexOfSource(source) != -1)
            return t;
    return nullptr;
}

int32_t CKMProjectData::IndexOfTitle(CKMTitleItem* title)
{
    for (size_t i = 0; i < titles_.size(); ++i)
        if (titles_[i] == title)
            return static_cast<int32_t>(i);
    return -1;
}

void CKMProjectData::GetNonEmptyTitles(std::vector<CKMTitleItem*>& titles)
{
    for (CKMTitleItem* t : titles_)
        if (t->GetSourceCount() != 0)
            titles.push_back(t);
}

int32_t CKMProjectData::IndexOfNonEmptyTitle(CKMTitleItem* title)
{
    std::vector<CKMTitleItem*> titles;
    GetNonEmptyTitles(titles);
    for (size_t i = 0; i < titles.size(); ++i)
        if (titles[i] == title)
            return static_cast<int32_t>(i);
    return -1;
}

CBaseTime CKMProjectData::GetTotalDuration()
{
    CBaseTime total = 0.0;
    for (CKMTitleItem* t : titles_)
        if (t->GetSourceCount() != 0)
            total += *t->GetDuration();
    return total;
}

void CKMProjectData::SetChapterMode(int32_t mode)
{
    chapterMode_ = mode;
    for (CKMTitleItem* t : titles_)
        t->SetChapterMode(mode);
}

void CKMProjectData::SetWideFlag(int32_t wide)
{
    wide_ = wide;
    for (CKMTitleItem* t : titles_)
        t->SetWideFlag(wide);
}

void CKMProjectData::SetChapterCount(int32_t count)
{
    chapterCount_ = count;
    for (CKMTitleItem* t : titles_)
        t->SetChapterCount(count);
}

IKMSourceMetaItem* CKMProjectData::AddMediaSource(IKMSourceMetaItem* item)
{
    if (auto* video = dynamic_cast<CKMVideoItem*>(item)) {
        auto* copy = new CKMVideoItem(*video);
        videoPool_.push_back(copy);
        return static_cast<IKMSourceMetaItem*>(copy);
    }
    if (auto* picture = dynamic_cast<CKMPicItem*>(item)) {
        auto* copy = new CKMPicItem(*picture);
        pictures_.push_back(copy);
        return static_cast<IKMSourceMetaItem*>(copy);
    }
    return nullptr;
}

IKMSourceMetaItem* CKMProjectData::FindMediaSourceByPath(const QString& path)
{
    for (size_t i = videoPool_.size(); i-- > 0;)
        if (videoPool_[i]->GetFilePath() == path)
            return static_cast<IKMSourceMetaItem*>(videoPool_[i]);
    for (size_t i = pictures_.size(); i-- > 0;)
        if (pictures_[i]->GetFilePath() == path)
            return static_cast<IKMSourceMetaItem*>(pictures_[i]);
    return nullptr;
}

CKMTitleItem* CKMProjectData::GetTitleAt(int32_t index) const
{
    if (titles_.empty())
        return nullptr;
    if (index < 0)
        return titles_.back();
    return index < GetTitleCount() ? titles_[index] : nullptr;
}
