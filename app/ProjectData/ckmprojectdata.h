// CKMProjectData: the project: its titles, the pools of imported videos and
// pictures, the media manager and the chapter settings new titles get.
#pragma once

#include "cbasetime.h"
#include "dravik.h"
#include "ikmsourceitem.h"
#include "ikmsourcemetaitem.h"

#include <QString>

#include <vector>

class CKMPicItem;
class CKMTitleItem;
class CKMVideoItem;

class CKMProjectData {
public:
    CKMProjectData() = default;
    ~CKMProjectData();
    CKMProjectData(const CKMProjectData&) = delete;
    CKMProjectData& operator=(const CKMProjectData&) = delete;

    void SetAVManager(IAVManager* manager) { manager_ = manager; }
    IAVManager* GetAVManager() const { return manager_; }
    CKMTitleItem* AddTitle(int32_t index);
    CKMTitleItem* CloneTitleAt(int32_t index);
    bool MoveTitle(int32_t from, int32_t to);
    bool DeleteTitleAt(int32_t index);
    void DeleteAllTitles();
    CKMTitleItem* FindTitleByName(const QString& name);
    CKMTitleItem* FindTitleOfSource(IKMSourceItem* source);
    int32_t IndexOfTitle(CKMTitleItem* title);
    void GetNonEmptyTitles(std::vector<CKMTitleItem*>& titles);
    int32_t IndexOfNonEmptyTitle(CKMTitleItem* title);
    CBaseTime GetTotalDuration();
    void SetChapterMode(int32_t mode);
    // The disc's shape (1 16:9), given to every title now and later: a
    // title's pictures take it before any output.
    void SetWideFlag(int32_t wide);
    void SetChapterCount(int32_t count);
    IKMSourceMetaItem* AddMediaSource(IKMSourceMetaItem* item);
    IKMSourceMetaItem* FindMediaSourceByPath(const QString& path);

    int32_t GetTitleCount() const { return static_cast<int32_t>(titles_.size()); }
    // Negative: the last title; null when out of range.
    CKMTitleItem* GetTitleAt(int32_t index) const;
    std::vector<CKMTitleItem*> GetTitleList() const { return titles_; }

private:
    QString NextTitleName();

    std::vector<CKMTitleItem*> titles_;
    std::vector<CKMVideoItem*> videoPool_;
    std::vector<CKMPicItem*> pictures_;
    IAVManager* manager_ = nullptr;
    int32_t nextTitleNumber_ = 1;
    int32_t chapterMode_ = 0;
    int32_t wide_ = 0;
    CBaseTime chapterInterval_ = 60.0;
    int32_t chapterCount_ = 3;
};
