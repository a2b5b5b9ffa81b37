// CKMTitleItem: one DVD title: its videos and slideshow in play order, its
// chapters, and the ".seix" timeline made of one clip per source.
#pragma once

#include "ckmchapteritem.h"
#include "cbasetime.h"
#include "ckmitemtempfile.h"
#include "dravik.h"
#include "ikmframezoominfo.h"
#include "ikmplaysourceitem.h"
#include "ikmsourceitem.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class CKMPicGroupItem;
class CKMTitleItem;

// Told by the media library which source of a playing title is current.
class CKMOnSourceItemChanged : public AVBased::IOnItemChangedCallBack {
public:
    explicit CKMOnSourceItemChanged(CKMTitleItem* title) : title_(title) {}
    virtual ~CKMOnSourceItemChanged() = default;
    bool OnItemChanged(uint32_t reserved1, int32_t index, uint32_t reserved2) override;

private:
    CKMTitleItem* title_;
};

class CKMTitleItem : public IKMPlaySourceItem, public IKMSourceItem, public IKMFrameZoomInfo {
public:
    CKMTitleItem();
    CKMTitleItem(const CKMTitleItem& other);
    CKMTitleItem& operator=(const CKMTitleItem&) = delete;

    QString GetThumbnailPath() override { return thumbnail_.Path(); }
    uint32_t GetHeight() override;
    uint32_t GetWidth() override;
    uint32_t GetDisplayHeight() override;
    uint32_t GetDisplayWidth() override;
    void* QueryInterface(const char* id) override;
    CBaseTime* GetDuration() override { return &duration_; }
    IAVPlaySource* GetPlaySource() override { return playSource_; }
    void ReleasePlaySource() override;
    bool IsPlaySourceDirty() override { return true; }
    bool OpenPlaySource() override;
    void SetAVManager(IAVManager* manager) override { manager_ = manager; }

    virtual ~CKMTitleItem();
    CKMTitleItem* Clone() override { return new CKMTitleItem(*this); }
    virtual bool OpenSource();
    virtual void CloseSource();
    virtual void AddSource(IKMSourceItem* item) { InsertSource(item, -1); }
    virtual void InsertSource(IKMSourceItem* item, int32_t index);
    virtual IKMSourceItem* GetSource(int32_t index);
    virtual std::vector<IKMSourceItem*> GetSourceList() { return sources_; }
    virtual int32_t GetSourceCount() { return static_cast<int32_t>(sources_.size()); }
    virtual int32_t IndexOfSource(IKMSourceItem* item);
    virtual bool DeleteSourceAt(int32_t index);
    virtual IKMSourceItem* TakeSourceAt(int32_t index);
    virtual bool RemoveSource(IKMSourceItem* item);
    virtual bool BuildTimeline();
    virtual void SetMode(int32_t mode) { mode_ = mode; }
    virtual void SetWideFlag(int32_t wide) { wide_ = wide; }
    virtual int32_t GetWideFlag() { return wide_; }
    virtual CKMPicGroupItem* GetLastPicGroup();
    virtual void RegenerateChapters();
    // The sources in play order with their lengths as edited and where each
    // one's played part begins in its file, and whether the chapters are
    // the ones the chapter mode makes or were placed by the user.
    struct Layout {
        std::vector<IKMSourceItem*> sources;
        std::vector<CBaseTime> lengths;
        std::vector<CBaseTime> origins;
        bool chaptersByMode = true;
        // Where the chapter mode puts chapters in this layout.
        std::vector<double> modeStarts;
    };
    Layout GetLayout();
    // Every change to the sources made between these two calls (a clip
    // added, removed or moved, an edit, a stream chosen, a slideshow
    // edited, a file read again) is followed by the chapters once, at the
    // end, so a clip moved keeps its chapters. Insertions and removals
    // outside them are each a change of their own. Chapters the mode made
    // are made again; the user's keep every place when no length changed,
    // and otherwise stay where their sources still reach, each at its
    // place in its own source. `picturesChanged`: the sources' pictures
    // were made again, so every chapter's picture is taken anew. A source
    // added gets the chapter the mode gives at its start (one a clip: a
    // chapter there) beside the user's. Returns how many chapters the user
    // placed no longer fit and were removed (one the mode had made there
    // goes unsaid); the chapter pictures are left to the caller.
    void BeginSourcesEdit();
    int32_t EndSourcesEdit(bool picturesChanged = false);

    // IKMSourceItem
    void Destroy() override { delete this; }
    int32_t GetSourceType() override { return 0; }
    void SetName(const QString& name) override { name_ = name; }
    QString GetName() override { return name_; }
    int32_t GetChildCount() override { return GetSourceCount(); }

    // IKMFrameZoomInfo
    int32_t GetZoomMode() override { return zoomMode_; }
    void SetZoomMode(int32_t mode) override { zoomMode_ = mode; }

    int32_t GetMode() const { return mode_; }
    // The TV standard of the disc a composed title is made for (0 PAL, 1
    // NTSC), whose frame size its timeline renders at.
    void SetTVStandard(int32_t standard) { standard_ = standard; }
    int32_t GetTVStandard() const { return standard_; }
    QString GetTimelinePath() const { return timeline_.Path(); }
    // The opened "SimpleEditImporter" of the title's timeline, or null.
    IAVSource* GetOpenedSource() { return importer_; }
    IKMSourceItem* GetCurrentSource() { return current_.load(); }
    void SetCurrentSource(IKMSourceItem* item) { current_.store(item); }
    void UpdateDuration();
    void UpdateThumbnail();
    void SetChapterMode(int32_t mode)
    {
        if (mode != chapterMode_)
            Touch();
        chapterMode_ = mode;
    }
    int32_t GetChapterMode() const { return chapterMode_; }
    void SetChapterInterval(const CBaseTime& interval)
    {
        if (interval != chapterInterval_)
            Touch();
        chapterInterval_ = interval;
    }
    void SetChapterCount(int32_t count)
    {
        if (count != chapterCount_)
            Touch();
        chapterCount_ = count;
    }

    // Chapters.
    // The shortest chapter a disc can hold. A chapter's cell is at least one
    // VOBU, and the DVD muxer opens a VOBU no sooner than 0.4 s after the one
    // before; a chapter opens on the first picture at or after its time, so
    // a chapter of 0.41 s spans that many pictures at either TV standard's
    // rate, and timelines rounded to pictures keep it so with this margin.
    static constexpr double kShortestChapter = 0.45;
    // Which of these chapter starts (seconds, ascending) a title of `length`
    // seconds can have cells for: the first, the title's own start, always;
    // any other only when at least kShortestChapter lies between it and the
    // start kept before it, and between it and the next start or the end.
    static std::vector<size_t> StartsWithCells(const std::vector<double>& starts, double length);
    void ClearChapters();
    void MakeChaptersPerSource();
    void MakeChaptersByInterval(const CBaseTime& interval);
    void MakeChaptersByCount(int32_t n);
    void ApplyChapterMode();
    // Takes the chapter; one that could have no cell on the disc (see
    // StartsWithCells) is deleted instead, and false returned.
    bool AddChapter(CKMChapterItem* chapter);
    // Copies of the chapters in the list, in time order, those that could
    // have no cell left out.
    void MakeChaptersFromList(CKMChapterItemList_t list);
    int32_t GetChapterCount() const { return static_cast<int32_t>(chapters_.size()); }
    CKMChapterItem* GetChapterAt(int32_t index);
    CKMChapterItemList_t GetChapterList() const { return chapters_; }
    CKMChapterItem* FindChapterByName(const QString& name);
    void BuildChapterTimelines();
    // Grabs the chapter pictures here and now (CKMChapterPictureJob runs the
    // same work on another thread).
    void RefreshChapters();
    // Builds every source's timeline; their paths in play order.
    std::vector<QString> BuildSourceTimelines();
    // Every source's timeline as the disc's title composes it (at the
    // disc's shape), whatever the title is shown as now; the sources'
    // own timelines are left as the title's mode makes them.
    std::vector<QByteArray> ComposedSourceTimelines();
    // Changes with every change to the sources, the chapters or how they are
    // made; never the same for two titles, even at one address.
    uint64_t GetRevision() const { return revision_; }

private:
    void Touch();
    // Mode 0: the current source's size; mode 1: the composed picture's.
    uint32_t SizeOf(uint32_t (IKMDataItem::*size)(), uint32_t composed);
    CBaseTime StartOfSource(int32_t position);
    // Keeps `count` chapters, reusing the ones already there.
    void ResizeChapters(size_t count);
    void MakeChaptersAt(const std::vector<double>& starts);
    // Chapter starts every `interval`, or `n` evenly over the title.
    std::vector<double> StartsEvery(double interval) const;
    std::vector<double> StartsByCount(int32_t n) const;
    // Where each source starts in the title.
    std::vector<double> SourceStarts();
    // The starts the chapter mode makes, those without a cell left out.
    std::vector<double> ModeChapterStarts();
    std::vector<double> WithCells(const std::vector<double>& starts) const;
    void RenumberChapters();
    std::vector<double> ChapterStarts() const;
    // Deletes the chapters that could have no cell; returns how many.
    int32_t DropChaptersWithoutCells();
    void AfterSourcesChanged(bool renewThumbnail, bool rebuild, bool makeChapters);
    // The user's chapters follow their sources from `before` to now.
    int32_t KeepPlacedChapters(const Layout& before, const Layout& now);
    static CBaseTime EditedLength(IKMSourceItem* source);

    CBaseTime duration_;
    std::vector<IKMSourceItem*> sources_;
    int32_t mode_ = 0;
    int32_t wide_ = 0;
    int32_t standard_ = 0;
    QString name_;
    CKMItemTempFile thumbnail_{".png"};
    // Written by the media library's playing thread through the callback.
    std::atomic<IKMSourceItem*> current_{nullptr};
    CKMItemTempFile timeline_{".seix"};
    int32_t zoomMode_ = 0;
    IAVManager* manager_ = nullptr;
    IAVSource* importer_ = nullptr;
    IAVPlaySource* playSource_ = nullptr;
    CKMChapterItemList_t chapters_;
    int32_t chapterNumber_ = 1;
    std::unique_ptr<CKMOnSourceItemChanged> callback_;
    int32_t chapterMode_ = 0;
    CBaseTime chapterInterval_ = 60.0;
    int32_t chapterCount_ = 3;
    uint64_t revision_ = 0;
    int32_t sourceEdits_ = 0;
    Layout beforeEdits_;
};
