#include "ckmtitleitem.h"

#include "base_exception.h"
#include "ckmavbasegrappic.h"
#include "ckmchapterpicturejob.h"
#include "ckmpicgroupitem.h"
#include "ckmtimelinebuilder.h"
#include "ckmvideoitem.h"
#include "kmmediaselection.h"
#include "kmreleaseinterface.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
const char* const kSource = "ProjectData\\ckmtitleitem";

struct SourceReleaser {
    void operator()(IAVSource* s) const { s->Release(); }
};
using SourcePtr = std::unique_ptr<IAVSource, SourceReleaser>;
std::atomic<uint64_t> gRevisions{0};
} // namespace

bool CKMOnSourceItemChanged::OnItemChanged(uint32_t, int32_t index, uint32_t)
{
    if (index >= 0 && index < title_->GetSourceCount())
        title_->SetCurrentSource(title_->GetSource(index));
    return true;
}

CKMTitleItem::CKMTitleItem() : callback_(std::make_unique<CKMOnSourceItemChanged>(this))
{
    Touch();
}

void CKMTitleItem::Touch()
{
    revision_ = ++gRevisions;
}

CKMTitleItem::CKMTitleItem(const CKMTitleItem& o)
    : IKMPlaySourceItem(), IKMSourceItem(), IKMFrameZoomInfo(), callback_(std::make_unique<CKMOnSourceItemChanged>(this))
{
    duration_ = o.duration_;
    mode_ = o.mode_;
    wide_ = o.wide_;
    standard_ = o.standard_;
    name_ = o.name_;
    zoomMode_ = o.zoomMode_;
    manager_ = o.manager_;
    chapterMode_ = o.chapterMode_;
    chapterInterval_ = o.chapterInterval_;
    chapterCount_ = o.chapterCount_;
    for (IKMSourceItem* s : o.sources_) {
        if (auto* v = dynamic_cast<CKMVideoItem*>(s))
            sources_.push_back(static_cast<IKMSourceItem*>(new CKMVideoItem(*v)));
        else if (auto* g = dynamic_cast<CKMPicGroupItem*>(s))
            sources_.push_back(static_cast<IKMSourceItem*>(g->Clone()));
    }
    if (QFile::exists(o.thumbnail_.Path())) {
        QFile::remove(thumbnail_.Path());
        QFile::copy(o.thumbnail_.Path(), thumbnail_.Path());
    }
    for (CKMChapterItem* c : o.chapters_)
        chapters_.push_back(new CKMChapterItem(*c));
    chapterNumber_ = o.chapterNumber_;
    current_.store(sources_.empty() ? nullptr : sources_.front());
    Touch();
}

CKMTitleItem::~CKMTitleItem()
{
    CloseSource();
    for (IKMSourceItem* s : sources_)
        s->Destroy();
    ClearChapters();
}

uint32_t CKMTitleItem::SizeOf(uint32_t (IKMDataItem::*size)(), uint32_t composed)
{
    if (mode_ == 0) {
        IKMSourceItem* s = current_.load();
        return s ? (s->*size)() : 0;
    }
    return mode_ == 1 ? composed : 0;
}

uint32_t CKMTitleItem::GetHeight()
{
    return SizeOf(&IKMDataItem::GetHeight, wide_ ? 404 : 540);
}

uint32_t CKMTitleItem::GetWidth()
{
    return SizeOf(&IKMDataItem::GetWidth, 720);
}

uint32_t CKMTitleItem::GetDisplayHeight()
{
    return SizeOf(&IKMDataItem::GetDisplayHeight, wide_ ? 404 : 540);
}

uint32_t CKMTitleItem::GetDisplayWidth()
{
    return SizeOf(&IKMDataItem::GetDisplayWidth, 720);
}

void* CKMTitleItem::QueryInterface(const char* id)
{
    if (!id)
        return nullptr;
    if (strcmp(id, "KM_PLAYSOURCE_INTERFACE") == 0)
        return static_cast<IKMPlaySourceItem*>(this);
    if (mode_ == 0) {
        IKMSourceItem* s = current_.load();
        return s ? s->QueryInterface(id) : nullptr;
    }
    if (mode_ == 1 && strcmp(id, "KM_VIDEO_ZOOM_INTERFACE") == 0)
        return static_cast<IKMFrameZoomInfo*>(this);
    return nullptr;
}

void CKMTitleItem::ReleasePlaySource()
{
    KMReleaseInterface(playSource_);
}

void CKMTitleItem::CloseSource()
{
    KMReleaseInterface(playSource_);
    KMReleaseInterface(importer_);
}

bool CKMTitleItem::OpenSource()
{
    GetKalvoException()->ClearError();
    try {
        ReleasePlaySource();
        BuildTimeline();
        if (!importer_) {
            if (!manager_)
                KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
            importer_ = manager_->CreateImporter("SimpleEditImporter");
            if (!importer_)
                KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
            if (auto* t = static_cast<ISimpleEditTimeLine*>(importer_->QueryInterface("ISimpleEditTimeLine")))
                t->SetChangeCallback(callback_.get());
        }
        return importer_->Open(timeline_.Path().toUtf8().constData());
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool CKMTitleItem::OpenPlaySource()
{
    try {
        ReleasePlaySource();
        if (!OpenSource() || !importer_)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        playSource_ = importer_->CreatePlaySource(0, 0, 0);
        if (!playSource_)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        if (!current_.load() && !sources_.empty())
            current_.store(sources_.front());
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

CBaseTime CKMTitleItem::EditedLength(IKMSourceItem* source)
{
    if (auto* edit = static_cast<IKMVideoEditInfo*>(source->QueryInterface("KM_VIDEOEDITINFO_INTERFACE")))
        return *edit->GetTrimEnd() - *edit->GetTrimStart();
    return *source->GetDuration();
}

void CKMTitleItem::UpdateDuration()
{
    duration_ = 0.0;
    for (IKMSourceItem* s : sources_)
        duration_ += EditedLength(s);
}

void CKMTitleItem::UpdateThumbnail()
{
    if (!sources_.empty()) {
        QString path = sources_.front()->GetThumbnailPath();
        if (QFile::exists(path)) {
            QFile::remove(thumbnail_.Path());
            QFile::copy(path, thumbnail_.Path());
        }
        return;
    }
    QImage white(720, 540, QImage::Format_RGB32);
    white.fill(Qt::white);
    white.save(thumbnail_.Path(), "PNG");
}

CKMPicGroupItem* CKMTitleItem::GetLastPicGroup()
{
    for (size_t i = sources_.size(); i-- > 0;)
        if (auto* g = dynamic_cast<CKMPicGroupItem*>(sources_[i]))
            return g;
    return nullptr;
}

void CKMTitleItem::AfterSourcesChanged(bool renewThumbnail, bool rebuild, bool makeChapters)
{
    Touch();
    UpdateDuration();
    if (makeChapters)
        ApplyChapterMode();
    if (!current_.load() && !sources_.empty())
        current_.store(sources_.front());
    if (renewThumbnail)
        UpdateThumbnail();
    if (rebuild)
        BuildTimeline();
}

void CKMTitleItem::InsertSource(IKMSourceItem* item, int32_t index)
{
    if (!item)
        return;
    BeginSourcesEdit();
    if (IndexOfSource(item) < 0) {
        int32_t type = item->GetSourceType();
        bool insert = false;
        if (type == 1) {
            if (!dynamic_cast<CKMVideoItem*>(item))
                KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
            insert = true;
        } else if (type == 2) {
            auto* group = dynamic_cast<CKMPicGroupItem*>(item);
            CKMPicGroupItem* existing = GetLastPicGroup();
            if (group && existing) {
                // A title holds at most one slideshow: the new pictures join it.
                for (CKMPicItem* p : group->GetPictureList())
                    existing->InsertPicture(new CKMPicItem(*p), -1);
                group->Destroy();
            } else if (group) {
                insert = true;
            }
        } else {
            EndSourcesEdit();
            return;
        }
        if (insert) {
            int32_t count = GetSourceCount();
            if (index < 0)
                index = count;
            if (index <= count)
                sources_.insert(sources_.begin() + index, item);
        }
    }
    EndSourcesEdit();
}

IKMSourceItem* CKMTitleItem::GetSource(int32_t index)
{
    if (sources_.empty())
        return nullptr;
    if (index < 0)
        return sources_.back();
    return index < GetSourceCount() ? sources_[index] : nullptr;
}

int32_t CKMTitleItem::IndexOfSource(IKMSourceItem* item)
{
    for (size_t i = 0; i < sources_.size(); ++i)
        if (sources_[i] == item)
            return static_cast<int32_t>(i);
    return -1;
}

IKMSourceItem* CKMTitleItem::TakeSourceAt(int32_t index)
{
    if (sources_.empty() || index >= GetSourceCount())
        return nullptr;
    if (index < 0)
        index = GetSourceCount() - 1;
    IKMSourceItem* item = sources_[index];
    BeginSourcesEdit();
    sources_.erase(sources_.begin() + index);
    if (current_.load() == item)
        current_.store(sources_.empty() ? nullptr : sources_.front());
    EndSourcesEdit();
    return item;
}

bool CKMTitleItem::DeleteSourceAt(int32_t index)
{
    IKMSourceItem* item = TakeSourceAt(index);
    if (!item)
        return false;
    item->Destroy();
    return true;
}

bool CKMTitleItem::RemoveSource(IKMSourceItem* item)
{
    int32_t index = IndexOfSource(item);
    if (index < 0)
        return false;
    BeginSourcesEdit();
    sources_.erase(sources_.begin() + index);
    if (current_.load() == item)
        current_.store(sources_.empty() ? nullptr : sources_.front());
    EndSourcesEdit();
    return true;
}

std::vector<QString> CKMTitleItem::BuildSourceTimelines()
{
    std::vector<QString> paths;
    for (IKMSourceItem* s : sources_) {
        if (auto* group = dynamic_cast<CKMPicGroupItem*>(s)) {
            group->SetAVManager(manager_);
            group->BuildTimeline(mode_ == 1 && wide_ == 1);
            paths.push_back(group->GetTimelinePath());
        } else if (auto* video = dynamic_cast<CKMVideoItem*>(s)) {
            video->SetAVManager(manager_);
            if (mode_ == 0)
                video->BuildTimeline(false, false);
            else if (mode_ == 1)
                video->BuildTimeline(true, wide_ == 1);
            paths.push_back(video->GetTimelinePath());
        }
    }
    return paths;
}

std::vector<QByteArray> CKMTitleItem::ComposedSourceTimelines()
{
    const int32_t mode = mode_;
    mode_ = 1;
    std::vector<QByteArray> timelines;
    for (const QString& path : BuildSourceTimelines()) {
        QFile file(path);
        timelines.push_back(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    mode_ = mode;
    if (mode_ != 1)
        BuildSourceTimelines();
    return timelines;
}

bool CKMTitleItem::BuildTimeline()
{
    if (!manager_)
        return false;
    CKMTimelineBuilder builder(manager_, timeline_.Path());
    UpdateDuration();
    if (!builder.Timeline())
        return false;
    if (!current_.load() && !sources_.empty())
        current_.store(sources_.front());
    for (const QString& path : BuildSourceTimelines())
        builder.AddTimeline(path);
    // A composed title is a picture at the disc's frame size, whatever its
    // sources' (a portrait 4K clip would otherwise set it at 3840 pixels
    // high, and every menu thumbnail of it would be drawn that big).
    if (mode_ == 1)
        builder.Timeline()->SetOutputSize(720, standard_ == 1 ? 480 : 576, 0);
    builder.Save();
    return true;
}

void CKMTitleItem::RegenerateChapters()
{
    // The sources' pictures were made again: every chapter copies its own anew.
    for (CKMChapterItem* c : chapters_)
        c->ForgetThumbnailSource();
    UpdateDuration();
    ApplyChapterMode();
    BuildTimeline();
    RefreshChapters();
}

CKMTitleItem::Layout CKMTitleItem::GetLayout()
{
    Layout layout;
    for (IKMSourceItem* s : sources_) {
        layout.sources.push_back(s);
        layout.lengths.push_back(EditedLength(s));
        auto* edit = static_cast<IKMVideoEditInfo*>(s->QueryInterface("KM_VIDEOEDITINFO_INTERFACE"));
        layout.origins.push_back(edit ? *edit->GetTrimStart() : CBaseTime(0.0));
    }
    layout.modeStarts = ModeChapterStarts();
    // A title without chapters has none of the user's: the mode makes them.
    if (chapters_.empty())
        return layout;
    const std::vector<double>& made = layout.modeStarts;
    layout.chaptersByMode = made.size() == chapters_.size();
    for (size_t i = 0; layout.chaptersByMode && i < made.size(); ++i)
        layout.chaptersByMode = std::fabs(chapters_[i]->GetStartTime().GetSeconds() - made[i]) < 0.002;
    return layout;
}

void CKMTitleItem::BeginSourcesEdit()
{
    if (sourceEdits_++ == 0)
        beforeEdits_ = GetLayout();
}

int32_t CKMTitleItem::EndSourcesEdit(bool picturesChanged)
{
    if (sourceEdits_ == 0 || --sourceEdits_ > 0)
        return 0;
    const Layout before = std::move(beforeEdits_);
    beforeEdits_ = Layout();
    if (picturesChanged)
        for (CKMChapterItem* c : chapters_)
            c->ForgetThumbnailSource();
    UpdateDuration();
    const Layout now = GetLayout();
    const bool moved =
        now.sources != before.sources || now.lengths != before.lengths || now.origins != before.origins;
    // Mode-made chapters are made again for the new lengths (their
    // timelines with them); every other change keeps the user's chapters.
    const bool remake = moved && before.chaptersByMode;
    const int32_t dropped = moved && !before.chaptersByMode ? KeepPlacedChapters(before, now) : 0;
    IKMSourceItem* firstBefore = before.sources.empty() ? nullptr : before.sources.front();
    IKMSourceItem* firstNow = sources_.empty() ? nullptr : sources_.front();
    AfterSourcesChanged(picturesChanged || firstBefore != firstNow, true, remake);
    if (!remake)
        BuildChapterTimelines();
    return dropped;
}

int32_t CKMTitleItem::KeepPlacedChapters(const Layout& before, const Layout& now)
{
    auto startsOf = [](const Layout& layout) {
        std::vector<double> starts;
        double t = 0.0;
        for (const CBaseTime& length : layout.lengths) {
            starts.push_back(t);
            t += length.GetSeconds();
        }
        return starts;
    };
    const std::vector<double> oldStarts = startsOf(before), newStarts = startsOf(now);
    const double eps = 0.001;
    int32_t dropped = 0;
    // A chapter where the mode put one is the mode's: it goes unsaid.
    std::vector<const CKMChapterItem*> modes;
    auto drop = [&](CKMChapterItem* c) {
        if (std::find(modes.begin(), modes.end(), c) == modes.end())
            ++dropped;
        delete c;
    };
    CKMChapterItemList_t kept;
    for (CKMChapterItem* c : chapters_) {
        double t = c->GetStartTime().GetSeconds();
        for (double m : before.modeStarts)
            if (std::fabs(t - m) < 0.002)
                modes.push_back(c);
        // The title's first chapter is also its first clip's: it follows
        // that clip where it went (a clip moved up leaves the one moved
        // down with its chapter), and stays at the title's start when the
        // clip left the title.
        bool fits = t <= eps && !sources_.empty();
        size_t k = 0;
        while (k + 1 < oldStarts.size() && oldStarts[k + 1] <= t + eps)
            ++k;
        const auto at = k < before.sources.size()
                            ? std::find(now.sources.begin(), now.sources.end(), before.sources[k])
                            : now.sources.end();
        if (at != now.sources.end()) {
            const size_t j = static_cast<size_t>(at - now.sources.begin());
            // A chapter at its source's start stays there; one further in
            // keeps its picture (a trim at the front brings it nearer),
            // while the source still holds that picture.
            const double offset = std::max(0.0, t - oldStarts[k]);
            const double place =
                offset <= eps ? 0.0 : offset - (now.origins[j] - before.origins[k]).GetSeconds();
            fits = place >= -eps && (place <= eps || place < now.lengths[j].GetSeconds() - eps);
            t = newStarts[j] + std::max(0.0, place);
        }
        if (fits) {
            c->SetStartTime(t);
            kept.push_back(c);
        } else {
            drop(c);
        }
    }
    // One a clip: a source the title did not have gets its chapter.
    if (chapterMode_ == 0)
        for (size_t j = 0; j < now.sources.size(); ++j)
            if (std::find(before.sources.begin(), before.sources.end(), now.sources[j]) == before.sources.end()) {
                kept.push_back(new CKMChapterItem());
                kept.back()->SetStartTime(newStarts[j]);
                modes.push_back(kept.back());
            }
    std::stable_sort(kept.begin(), kept.end(), [](CKMChapterItem* a, CKMChapterItem* b) {
        return a->GetStartTime().GetSeconds() < b->GetStartTime().GetSeconds();
    });
    chapters_.clear();
    for (CKMChapterItem* c : kept) {
        if (!chapters_.empty() &&
            c->GetStartTime().GetSeconds() - chapters_.back()->GetStartTime().GetSeconds() < 0.01) {
            // Two at one place: the user's stays.
            if (std::find(modes.begin(), modes.end(), chapters_.back()) != modes.end() &&
                std::find(modes.begin(), modes.end(), c) == modes.end())
                std::swap(c, chapters_.back());
            drop(c);
            continue;
        }
        chapters_.push_back(c);
    }
    // A title always plays from a chapter at its start.
    if (!sources_.empty() && (chapters_.empty() || chapters_.front()->GetStartTime().GetSeconds() > eps)) {
        chapters_.insert(chapters_.begin(), new CKMChapterItem());
        chapters_.front()->SetStartTime(0.0);
    }
    // Chapters brought together, or next to the end, by a clip made
    // shorter: those left without room for a cell go too.
    dropped += DropChaptersWithoutCells(&modes);
    RenumberChapters();
    Touch();
    return dropped;
}

// ---- Chapters ---------------------------------------------------------------

void CKMTitleItem::ClearChapters()
{
    Touch();
    for (CKMChapterItem* c : chapters_)
        delete c;
    chapters_.clear();
}

CBaseTime CKMTitleItem::StartOfSource(int32_t position)
{
    CBaseTime start = 0.0;
    for (int32_t i = 0; i < position; ++i) {
        int32_t type = sources_[i]->GetSourceType();
        if (type == 1)
            start += EditedLength(sources_[i]);
        else if (type == 2)
            start += *sources_[i]->GetDuration();
    }
    return start;
}

void CKMTitleItem::ResizeChapters(size_t count)
{
    Touch();
    while (chapters_.size() > count) {
        delete chapters_.back();
        chapters_.pop_back();
    }
    while (chapters_.size() < count)
        chapters_.push_back(new CKMChapterItem());
}

std::vector<size_t> CKMTitleItem::StartsWithCells(const std::vector<double>& starts, double length)
{
    std::vector<size_t> kept;
    for (size_t k = 0; k < starts.size(); ++k) {
        if (kept.empty()) {
            kept.push_back(k);
            continue;
        }
        const double next = k + 1 < starts.size() ? starts[k + 1] : length;
        if (starts[k] - starts[kept.back()] >= kShortestChapter && next - starts[k] >= kShortestChapter)
            kept.push_back(k);
    }
    return kept;
}

std::vector<double> CKMTitleItem::WithCells(const std::vector<double>& starts) const
{
    std::vector<double> kept;
    for (size_t k : StartsWithCells(starts, duration_.GetSeconds()))
        kept.push_back(starts[k]);
    return kept;
}

std::vector<double> CKMTitleItem::SourceStarts()
{
    std::vector<double> starts;
    for (size_t p = 0; p < sources_.size(); ++p)
        starts.push_back(StartOfSource(static_cast<int32_t>(p)).GetSeconds());
    return starts;
}

void CKMTitleItem::MakeChaptersPerSource()
{
    // A clip too short for a cell of its own has no chapter: it plays in
    // the chapter before it (or, first in the title, in the next one's).
    const std::vector<double> starts = SourceStarts();
    const std::vector<size_t> kept = StartsWithCells(starts, duration_.GetSeconds());
    ResizeChapters(kept.size());
    chapterNumber_ = 1;
    for (size_t k = 0; k < kept.size(); ++k) {
        CKMChapterItem* chapter = chapters_[k];
        chapter->SetStartTime(starts[kept[k]]);
        chapter->FollowThumbnail(sources_[kept[k]]->GetThumbnailPath());
        chapter->SetName("Chapter" + QString::number(chapterNumber_++));
    }
    BuildChapterTimelines();
}

void CKMTitleItem::MakeChaptersAt(const std::vector<double>& starts)
{
    ResizeChapters(starts.size());
    for (size_t k = 0; k < starts.size(); ++k) {
        CKMChapterItem* chapter = chapters_[k];
        // Its picture is grabbed from the title, not copied from a source.
        chapter->ForgetThumbnailSource();
        chapter->SetStartTime(starts[k]);
        chapter->SetName("Chapter" + QString::number(k + 1));
        ++chapterNumber_;
    }
    BuildChapterTimelines();
}

namespace {
// `n` chapter starts `interval` apart from the title's start.
std::vector<double> EvenStarts(int32_t n, double interval)
{
    std::vector<double> starts;
    double t = 0.0;
    for (int32_t k = 0; k < n; ++k, t += interval)
        starts.push_back(t);
    return starts;
}
} // namespace

std::vector<double> CKMTitleItem::StartsEvery(double interval) const
{
    const double d = duration_.GetSeconds();
    if (interval <= 0.0) // no usable interval: the whole title is one chapter
        return d > 0.0 ? std::vector<double>{0.0} : std::vector<double>{};
    int32_t n = static_cast<int32_t>(d / interval);
    if (d > interval * n)
        ++n;
    return EvenStarts(n, interval);
}

std::vector<double> CKMTitleItem::StartsByCount(int32_t n) const
{
    if (n < 1)
        n = 1;
    const double d = duration_.GetSeconds();
    CBaseTime interval = d / n;
    while (interval < 1.05 && n > 1) {
        --n;
        interval = d / n;
    }
    return EvenStarts(n, interval.GetSeconds());
}

std::vector<double> CKMTitleItem::ModeChapterStarts()
{
    if (chapterMode_ == 1)
        return WithCells(StartsEvery(chapterInterval_.GetSeconds()));
    if (chapterMode_ == 2)
        return WithCells(StartsByCount(chapterCount_));
    if (chapterMode_ == 0)
        return WithCells(SourceStarts());
    return {};
}

void CKMTitleItem::MakeChaptersByInterval(const CBaseTime& interval)
{
    chapterNumber_ = 1;
    MakeChaptersAt(WithCells(StartsEvery(interval.GetSeconds())));
}

void CKMTitleItem::MakeChaptersByCount(int32_t n)
{
    chapterNumber_ = 1;
    MakeChaptersAt(WithCells(StartsByCount(n)));
}

void CKMTitleItem::ApplyChapterMode()
{
    if (chapterMode_ == 0)
        MakeChaptersPerSource();
    else if (chapterMode_ == 1)
        MakeChaptersByInterval(chapterInterval_);
    else if (chapterMode_ == 2)
        MakeChaptersByCount(chapterCount_);
}

void CKMTitleItem::RenumberChapters()
{
    for (size_t i = 0; i < chapters_.size(); ++i)
        chapters_[i]->SetName("Chapter" + QString::number(i + 1));
}

std::vector<double> CKMTitleItem::ChapterStarts() const
{
    std::vector<double> starts;
    for (CKMChapterItem* c : chapters_)
        starts.push_back(c->GetStartTime().GetSeconds());
    return starts;
}

int32_t CKMTitleItem::DropChaptersWithoutCells(const std::vector<const CKMChapterItem*>* unsaid)
{
    const std::vector<double> starts = ChapterStarts();
    const std::vector<size_t> kept = StartsWithCells(starts, duration_.GetSeconds());
    CKMChapterItemList_t left;
    int32_t dropped = 0;
    for (size_t k = 0, next = 0; k < chapters_.size(); ++k)
        if (next < kept.size() && kept[next] == k) {
            left.push_back(chapters_[k]);
            ++next;
        } else {
            // Only a chapter the user placed is worth telling of.
            if (!unsaid || std::find(unsaid->begin(), unsaid->end(), chapters_[k]) == unsaid->end())
                ++dropped;
            delete chapters_[k];
        }
    chapters_ = std::move(left);
    return dropped;
}

bool CKMTitleItem::AddChapter(CKMChapterItem* chapter)
{
    if (!chapter)
        return false;
    std::vector<double> starts = ChapterStarts();
    const size_t before = StartsWithCells(starts, duration_.GetSeconds()).size();
    const auto at = std::upper_bound(chapters_.begin(), chapters_.end(), chapter,
                                     [](CKMChapterItem* a, CKMChapterItem* b) {
                                         return a->GetStartTime() < b->GetStartTime();
                                     });
    const size_t index = static_cast<size_t>(at - chapters_.begin());
    starts.insert(starts.begin() + static_cast<std::ptrdiff_t>(index), chapter->GetStartTime().GetSeconds());
    const std::vector<size_t> kept = StartsWithCells(starts, duration_.GetSeconds());
    // One too near another chapter or the title's end could have no cell on
    // the disc, nor could one it crowds: it is not made.
    if (kept.size() != before + 1 || std::find(kept.begin(), kept.end(), index) == kept.end()) {
        delete chapter;
        return false;
    }
    chapters_.insert(at, chapter);
    Touch();
    RenumberChapters();
    BuildChapterTimelines();
    return true;
}

void CKMTitleItem::MakeChaptersFromList(CKMChapterItemList_t list)
{
    ClearChapters();
    for (CKMChapterItem* c : list)
        if (c)
            chapters_.push_back(new CKMChapterItem(*c));
    std::stable_sort(chapters_.begin(), chapters_.end(), [](CKMChapterItem* a, CKMChapterItem* b) {
        return a->GetStartTime().GetSeconds() < b->GetStartTime().GetSeconds();
    });
    DropChaptersWithoutCells();
    RenumberChapters();
    BuildChapterTimelines();
}

CKMChapterItem* CKMTitleItem::GetChapterAt(int32_t index)
{
    if (chapters_.empty())
        return nullptr;
    if (index < 0)
        return chapters_.back();
    return index < GetChapterCount() ? chapters_[index] : nullptr;
}

CKMChapterItem* CKMTitleItem::FindChapterByName(const QString& name)
{
    for (CKMChapterItem* c : chapters_)
        if (c->GetName() == name)
            return c;
    return nullptr;
}

void CKMTitleItem::BuildChapterTimelines()
{
    if (!manager_ || chapters_.empty())
        return;
    SourcePtr importer(manager_->CreateImporter("SimpleEditImporter"));
    auto* timeline =
        importer ? static_cast<ISimpleEditTimeLine*>(importer->QueryInterface("ISimpleEditTimeLine")) : nullptr;
    if (!timeline)
        return;
    CKMMediaSelection selection;
    selection.Parse(timeline_.Path().toUtf8().constData());
    selection.SetValue("acuracy_seek", "1");
    std::string source = selection.ToString();
    for (size_t i = 0; i < chapters_.size(); ++i) {
        int32_t start = chapters_[i]->GetStartTime().GetMilliseconds();
        int32_t end = i + 1 < chapters_.size() ? chapters_[i + 1]->GetStartTime().GetMilliseconds() : -1;
        QString key = QString("%1|%2|%3").arg(QString::fromStdString(source)).arg(start).arg(end);
        QString path = chapters_[i]->GetTimelinePath();
        if (key == chapters_[i]->BuiltKey() && QFileInfo(path).size() > 0)
            continue;
        chapters_[i]->SetBuiltKey(QString());
        timeline->Reset();
        timeline->AddImageClip(0, source.c_str(), "SimpleEditImporter", start, end, 0, 0);
        if (timeline->Save(path.toUtf8().constData()))
            chapters_[i]->SetBuiltKey(key);
    }
    timeline->Reset();
}

void CKMTitleItem::RefreshChapters()
{
    if (std::unique_ptr<CKMChapterPictureJob> job = CKMChapterPictureJob::Take(this)) {
        job->Run(manager_);
        job->ApplyTo(this);
    }
}
