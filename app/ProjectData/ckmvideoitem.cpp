/*
 * Wraps one video file as a clip of a title: the movie and stream descriptions copied from the
 * media library's importer, which streams are chosen, and the user's trim, crop, overlays and
 * effects. OpenSource opens the importer through manager_, and ReloadMovieInfo copies its movies
 * into movies_ and builds per-movie lists of stream indexes. SetMovieInfo then resets duration,
 * trim, frame size and crop from the selected streams. OpenPlaySource makes a play source for the
 * chosen streams, and BuildTimeline writes the clip's timeline file, skipping the work while its
 * key is unchanged. ReadFile and TakeReading read the file again and fit the user's edits to the
 * new reading.
 */
#include "ckmvideoitem.h"

#include "base_exception.h"
#include "ckmstandin.h"
#include "utility.h"
#include "ckmtimelinebuilder.h"
#include "ckmvideoitemgrappic.h"
#include "kmdisplayshape.h"
#include "kmmediainfo.h"
#include "kmreleaseinterface.h"
#include "kmmediaselection.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Origin tag passed with every error this file throws.
const char* const kSource = "ProjectData\\ckmvideoitem";

// Each item owns deep copies of its movie descriptions; FreeMovies clears and deletes them, so
// copies must never be shared between items.
KMMovieInfo* CopyOf(const KMMovieInfo* movie)
{
    auto* copy = new KMMovieInfo{};
    KMCopyMovieInfo(copy, movie);
    return copy;
}

// Stream lists are kept per type: audio, video, subtitle.
int ListIndex(int32_t type)
{
    // Gives the index into streamLists_ (type 1 is video, as Selection shows). Any other type
    // gives -1, and its streams are left out of every list.
    return type == 2 ? 0 : type == 1 ? 1 : type == 3 ? 2 : -1;
}
} // namespace

CKMVideoItem::CKMVideoItem() = default;

// importer_, playSource_, builtKey_ and the timeline file are not copied, so the copy opens its
// own library objects and builds its own timeline on first use.
CKMVideoItem::CKMVideoItem(const CKMVideoItem& other)
    : IKMPlaySourceItem(), IKMVideoEditInfo(), IKMSourceMetaItem(), IKMSourceItem(), IKMFrameZoomInfo()
{
    CopyMoviesFrom(other);
    CopyEditsFrom(other);
    CopyThumbnailFile(other);
}

// Copies only when the other's picture exists and this item has a path of its own. The old file is
// removed first because QFile::copy does not overwrite an existing file.
void CKMVideoItem::CopyThumbnailFile(const CKMVideoItem& other)
{
    if (QFile::exists(other.thumbnail_.Path()) && !thumbnail_.Path().isEmpty()) {
        QFile::remove(thumbnail_.Path());
        QFile::copy(other.thumbnail_.Path(), thumbnail_.Path());
    }
}

// The play source is released before the importer it was created from.
CKMVideoItem::~CKMVideoItem()
{
    FreeMovies();
    ReleasePlaySource();
    KMReleaseInterface(importer_);
}

IKMSourceItem* CKMVideoItem::Clone()
{
    return static_cast<IKMSourceItem*>(new CKMVideoItem(*this));
}

// Lookup by string id; a null or unknown id gives null, and only these three interfaces are
// reachable this way.
void* CKMVideoItem::QueryInterface(const char* id)
{
    if (!id)
        return nullptr;
    if (strcmp(id, "KM_VIDEOEDITINFO_INTERFACE") == 0)
        return static_cast<IKMVideoEditInfo*>(this);
    if (strcmp(id, "KM_VIDEO_ZOOM_INTERFACE") == 0)
        return static_cast<IKMFrameZoomInfo*>(this);
    if (strcmp(id, "KM_PLAYSOURCE_INTERFACE") == 0)
        return static_cast<IKMPlaySourceItem*>(this);
    return nullptr;
}

// The stream lists hold indexes into movies_, so they are emptied together with it.
void CKMVideoItem::FreeMovies()
{
    for (KMMovieInfo* m : movies_) {
        KMClearMovieInfo(m);
        delete m;
    }
    movies_.clear();
    for (auto& lists : streamLists_)
        lists.clear();
}

void CKMVideoItem::CopyMoviesFrom(const CKMVideoItem& other)
{
    FreeMovies();
    for (KMMovieInfo* m : other.movies_)
        movies_.push_back(CopyOf(m));
    // Each of the three lists is a vector per movie of stream indexes, copied by value.
    for (int i = 0; i < 3; ++i)
        streamLists_[i] = other.streamLists_[i];
}

// Everything that comes from reading the file (sizes, duration, chosen movie and streams,
// interlacing, importer name, file stamp, unreadable flag). TakeReading uses it alone, so that the
// user's edits survive a new reading.
void CKMVideoItem::CopyReadingOf(const CKMVideoItem& o)
{
    duration_ = o.duration_;
    width_ = o.width_;
    height_ = o.height_;
    displayWidth_ = o.displayWidth_;
    displayHeight_ = o.displayHeight_;
    currentMovie_ = o.currentMovie_;
    selectedAudio_ = o.selectedAudio_;
    selectedVideo_ = o.selectedVideo_;
    selectedSubtitle_ = o.selectedSubtitle_;
    sourceInterlaced_ = o.sourceInterlaced_;
    importerName_ = o.importerName_;
    sourceStamp_ = o.sourceStamp_;
    unreadable_ = o.unreadable_;
}

// The reading plus every user edit and the ids the play source was built for; builtKey_ is left as
// it is, so the timeline is rebuilt later.
void CKMVideoItem::CopyEditsFrom(const CKMVideoItem& o)
{
    CopyReadingOf(o);
    name_ = o.name_;
    filePath_ = o.filePath_;
    trimStart_ = o.trimStart_;
    trimEnd_ = o.trimEnd_;
    trimmedLength_ = o.trimmedLength_;
    std::copy(o.crop_, o.crop_ + 4, crop_);
    zoomMode_ = o.zoomMode_;
    mirror_ = o.mirror_;
    vertical_ = o.vertical_;
    picOn_ = o.picOn_;
    picPath_ = o.picPath_;
    picX_ = o.picX_;
    picY_ = o.picY_;
    picW_ = o.picW_;
    picH_ = o.picH_;
    textOn_ = o.textOn_;
    text_ = o.text_;
    textX_ = o.textX_;
    textY_ = o.textY_;
    fontSize_ = o.fontSize_;
    textColor_ = o.textColor_;
    fontFamily_ = o.fontFamily_;
    italic_ = o.italic_;
    bold_ = o.bold_;
    underline_ = o.underline_;
    strikeOut_ = o.strikeOut_;
    audioPath_ = o.audioPath_;
    audioOn_ = o.audioOn_;
    audioLoop_ = o.audioLoop_;
    brightness_ = o.brightness_;
    contrast_ = o.contrast_;
    saturation_ = o.saturation_;
    filterIndex_ = o.filterIndex_;
    deinterlace_ = o.deinterlace_;
    volume_ = o.volume_;
    manager_ = o.manager_;
    changed_ = o.changed_;
    builtVideoId_ = o.builtVideoId_;
    builtAudioId_ = o.builtAudioId_;
}

// Unlike the copy constructor, the receiver may already hold an importer, a play source and a
// built timeline, so all three are dropped before copying.
void CKMVideoItem::CopyFrom(const CKMVideoItem& other)
{
    if (&other == this)
        return;
    // The receiver's outside objects belong to its previous state: released,
    // so that the next play opens the new selection.
    CloseSource();
    builtKey_.clear();
    CopyMoviesFrom(other);
    CopyEditsFrom(other);
    CopyThumbnailFile(other);
}

// Compares only the user's edits, not the file, name or chosen streams. Crop and volume allow a
// difference of 0.0001; trims are compared exactly and the colour by its rgba value.
bool CKMVideoItem::HasSameEdits(const CKMVideoItem& o) const
{
    auto near = [](double a, double b) { return std::fabs(a - b) <= 0.0001; };
    for (int i = 0; i < 4; ++i)
        if (!near(crop_[i], o.crop_[i]))
            return false;
    return trimStart_ == o.trimStart_ && trimEnd_ == o.trimEnd_ && trimmedLength_ == o.trimmedLength_ &&
           zoomMode_ == o.zoomMode_ && mirror_ == o.mirror_ && vertical_ == o.vertical_ && picOn_ == o.picOn_ &&
           picPath_ == o.picPath_ && picX_ == o.picX_ && picY_ == o.picY_ && picW_ == o.picW_ && picH_ == o.picH_ &&
           textOn_ == o.textOn_ && text_ == o.text_ && textX_ == o.textX_ && textY_ == o.textY_ &&
           fontSize_ == o.fontSize_ && textColor_.rgba() == o.textColor_.rgba() && fontFamily_ == o.fontFamily_ &&
           italic_ == o.italic_ && bold_ == o.bold_ && underline_ == o.underline_ && strikeOut_ == o.strikeOut_ &&
           audioPath_ == o.audioPath_ && audioOn_ == o.audioOn_ && audioLoop_ == o.audioLoop_ &&
           brightness_ == o.brightness_ && contrast_ == o.contrast_ && saturation_ == o.saturation_ &&
           filterIndex_ == o.filterIndex_ && deinterlace_ == o.deinterlace_ && near(volume_, o.volume_);
}

// Clamps into [0, duration_], then keeps the start no later than trimEnd_ and the end no earlier
// than trimStart_. Example: duration 10, trimEnd_ 8, asked start 9 gives 8.
CBaseTime CKMVideoItem::CheckedTrim(const CBaseTime& t, bool start) const
{
    CBaseTime x = t;
    if (x < 0.0)
        x = 0.0;
    if (x > duration_)
        x = duration_;
    if (start && x > trimEnd_)
        x = trimEnd_;
    if (!start && x < trimStart_)
        x = trimStart_;
    return x;
}

void CKMVideoItem::SetTrimStart(const CBaseTime& t, bool unchecked)
{
    // `unchecked` skips the clamping; trimmedLength_ is recomputed on every set, so it always
    // matches the two ends.
    trimStart_ = unchecked ? t : CheckedTrim(t, true);
    trimmedLength_ = trimEnd_ - trimStart_;
}

void CKMVideoItem::SetTrimEnd(const CBaseTime& t, bool unchecked)
{
    trimEnd_ = unchecked ? t : CheckedTrim(t, false);
    trimmedLength_ = trimEnd_ - trimStart_;
}

KMCropRect CKMVideoItem::GetCropRect()
{
    return KMCropRect{crop_[0], crop_[1], crop_[2], crop_[3]};
}

void CKMVideoItem::SetCropRect(float x1, float y1, float x2, float y2)
{
    const KMCropRect r{x1, y1, x2, y2};
    SetCropRectF(&r);
}

// Clamps the rectangle to the frame, keeps each far edge at or after its near edge, and enforces
// at least 40 pixels per side. Example: width 720 with x1 700, x2 720 is 20 wide; x2 is not under
// 40 but 720 < 740, so x1 becomes 680.
void CKMVideoItem::SetCropRectF(const KMCropRect* rect)
{
    if (!rect)
        return;
    const float r[4] = {rect->x1, rect->y1, rect->x2, rect->y2};
    const float W = static_cast<float>(static_cast<double>(width_));
    const float H = static_cast<float>(static_cast<double>(height_));
    float old[4];
    // The previous crop is kept so a too-narrow rectangle in the middle of the frame can fall back
    // to it.
    std::copy(crop_, crop_ + 4, old);
    crop_[0] = std::min(r[0], W);
    crop_[1] = std::min(r[1], H);
    crop_[2] = std::min(r[2], W);
    crop_[3] = std::min(r[3], H);
    if (crop_[2] < crop_[0])
        crop_[0] = crop_[2];
    if (crop_[1] > crop_[3])
        crop_[1] = crop_[3];
    // Too narrow: near the left edge the right edge grows to 40, near the right edge the left edge
    // moves back, and otherwise the old horizontal crop returns. Example: x1 100, x2 120 at width
    // 720 restores the old x1 and x2.
    if (crop_[2] - crop_[0] < 40) {
        if (crop_[2] < 40)
            crop_[2] = 40;
        else if (W < crop_[0] + 40)
            crop_[0] = crop_[2] - 40;
        else {
            crop_[0] = old[0];
            crop_[2] = old[2];
        }
    }
    // The same three cases for the height, using y and H.
    if (crop_[3] - crop_[1] < 40) {
        if (crop_[3] < 40)
            crop_[3] = 40;
        else if (H < crop_[1] + 40)
            crop_[1] = crop_[3] - 40;
        else {
            crop_[1] = old[1];
            crop_[3] = old[3];
        }
    }
}

// Setting the current path again succeeds without touching the file; an empty path is accepted,
// while a non-empty one must name an existing file.
bool CKMVideoItem::SetThumbnail(QString path)
{
    if (path == thumbnail_.Path())
        return true;
    if (!path.isEmpty() && !QFile::exists(path))
        return false;
    thumbnail_.Replace(path);
    return true;
}

// Does nothing while an importer is held. Failures are thrown and turned into false by
// KALVO_CATCH_ALL, leaving importer_ null. A file with no type-1 stream in any movie is released
// and refused.
bool CKMVideoItem::OpenSource()
{
    GetKalvoException()->ClearError();
    try {
        if (importer_)
            return true;
        if (!manager_)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        IAVSource* source = manager_->OpenSource(filePath_.toUtf8().constData());
        if (!source)
            KALVO_THROW_PENDING_OR(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        const KMSourceInfo* info = source->GetInfo();
        importerName_ = info && info->importerName ? info->importerName : "";
        const KMMovieInfo* first = source->GetMovie(0);
        // Interlacing is read from the first movie's flags, and every fresh open sets deinterlace_
        // to match it.
        sourceInterlaced_ = first && (first->flags & 2);
        deinterlace_ = sourceInterlaced_;
        int videos = 0;
        for (int32_t m = 0; m < source->GetMovieCount(); ++m) {
            const KMMovieInfo* movie = source->GetMovie(m);
            for (int32_t s = 0; movie && s < movie->streamCount; ++s)
                if (movie->streams[s].type == 1)
                    ++videos;
        }
        if (videos == 0) {
            source->Release();
            KALVO_THROW(KALVO_ERR_BAD_FILE, "No Video StreamInfo", kSource);
        }
        importer_ = source;
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool CKMVideoItem::IsSourceChanged() const
{
    return sourceStamp_.ChangedOn(filePath_);
}

// An empty path is not treated as unreadable here; only the explicit mark or a non-empty path that
// is no regular file is.
bool CKMVideoItem::CannotBeRead() const
{
    return unreadable_ || (!filePath_.isEmpty() && !QFileInfo(filePath_).isFile());
}

void CKMVideoItem::MarkUnreadable()
{
    unreadable_ = true;
    builtKey_.clear();
}

// A fresh item does the whole reading: open, copy the movie info, grab a picture at time 0 into
// its own thumbnail at 640 by 480, close. Null when opening or grabbing fails, so the caller's
// item stays untouched.
std::unique_ptr<CKMVideoItem> CKMVideoItem::ReadFile(IAVManager* manager, const QString& path)
{
    auto reading = std::make_unique<CKMVideoItem>();
    reading->SetAVManager(manager);
    reading->SetFilePath(path);
    if (!reading->OpenSource())
        return nullptr;
    reading->ReloadMovieInfo();
    const bool grabbed = GrabVideoItemFrame(reading.get(), 0, reading->GetThumbnailPath().toUtf8().toStdString(), 5,
                                            640, 480, true, true);
    reading->CloseSource();
    return grabbed ? std::move(reading) : nullptr;
}

// Moves a new reading of the same file into this item and fits the user's choices to it, reporting
// what had to change. Example: trim 10..95 and the file now lasts 90: the end becomes 90, the
// start stays 10, and trimFitted is true.
CKMVideoItem::ReadingChange CKMVideoItem::TakeReading(const CKMVideoItem& reading)
{
    ReadingChange change;
    if (&reading == this)
        return change;
    // A trim covering the whole old file follows the new length instead of being fitted; so does a
    // crop covering the whole old frame.
    const bool whole = trimStart_ <= 0.0 && trimEnd_ >= duration_;
    const CBaseTime start = trimStart_, end = trimEnd_;
    change.oldLength = duration_;
    change.oldWidth = width_;
    change.oldHeight = height_;
    const bool wasInterlaced = sourceInterlaced_;
    // Saved before CopyReadingOf overwrites them with the reading's choices.
    const int32_t movie = currentMovie_, audio = selectedAudio_, subtitle = selectedSubtitle_;
    const KMCropRect crop = GetCropRect();
    const bool wholeCrop = crop.x1 <= 0.0f && crop.y1 <= 0.0f && crop.x2 >= float(width_) && crop.y2 >= float(height_);
    CloseSource();
    builtKey_.clear();
    CopyMoviesFrom(reading);
    CopyReadingOf(reading);
    change.length = duration_ != change.oldLength;
    change.shape = width_ != change.oldWidth || height_ != change.oldHeight;
    // The user's choice of sound and subtitles, while the file still has them.
    if (movie == currentMovie_) {
        if (audio >= 0 && audio < GetStreamCount(2))
            selectedAudio_ = audio;
        if (subtitle >= 0 && subtitle < GetStreamCount(3))
            selectedSubtitle_ = subtitle;
    }
    // The reading's deinterlace_ was set by its own open; it replaces the user's choice only when
    // the file's interlacing changed.
    if (sourceInterlaced_ != wasInterlaced)
        deinterlace_ = reading.deinterlace_;
    // Starts from the reading's full-frame crop; a crop the user set is then refitted to the new
    // frame size through the usual clamping.
    std::copy(reading.crop_, reading.crop_ + 4, crop_);
    if (!wholeCrop)
        SetCropRectF(&crop);
    // The end is placed first, unchecked, so the checked start is compared with the new end rather
    // than the old one.
    SetTrimEnd(whole ? duration_ : std::min(end, duration_), true);
    SetTrimStart(whole ? CBaseTime(0.0) : start, false);
    // Only a trim or crop the user set can have been fitted: one that
    // covered the whole file covers the new one, which is no change to tell.
    change.trimFitted = !whole && (trimStart_ != start || trimEnd_ != end);
    const KMCropRect kept = GetCropRect();
    change.cropFitted = !wholeCrop && (kept.x1 != crop.x1 || kept.y1 != crop.y1 || kept.x2 != crop.x2 ||
                                       kept.y2 != crop.y2);
    CopyThumbnailFile(reading);
    return change;
}

void CKMVideoItem::CloseSource()
{
    // The play source goes before the importer it came from.
    KMReleaseInterface(playSource_);
    KMReleaseInterface(importer_);
}

void CKMVideoItem::ReleasePlaySource()
{
    KMReleaseInterface(playSource_);
}

// No-op without an open importer. Null movies are skipped, so positions in movies_ may differ from
// the importer's indexes.
void CKMVideoItem::ReloadMovieInfo()
{
    if (!importer_)
        return;
    // The file as read now: a later change of it shows as another size or time.
    sourceStamp_ = KMFileStamp::Of(filePath_);
    std::vector<const KMMovieInfo*> movies;
    for (int32_t i = 0; i < importer_->GetMovieCount(); ++i) {
        const KMMovieInfo* m = importer_->GetMovie(i);
        if (m)
            movies.push_back(m);
    }
    SetMovieInfo(movies.data(), static_cast<uint32_t>(movies.size()));
}

// For each movie, one list per stream type holds the indexes of its streams in order. Example:
// streams [video, audio, audio] give video {0} and audio {1, 2}. A selection of -1 for the current
// movie becomes 0; duration, trim, frame size and crop are then reset to the whole file.
bool CKMVideoItem::SetMovieInfo(const KMMovieInfo* const* movies, uint32_t count)
{
    FreeMovies();
    for (uint32_t i = 0; i < count; ++i)
        movies_.push_back(CopyOf(movies[i]));
    if (currentMovie_ == -1)
        currentMovie_ = 0;
    for (size_t m = 0; m < movies_.size(); ++m) {
        for (auto& lists : streamLists_)
            lists.emplace_back();
        for (int32_t s = 0; s < movies_[m]->streamCount; ++s) {
            int32_t type = movies_[m]->streams[s].type;
            int li = ListIndex(type);
            if (li < 0)
                continue;
            streamLists_[li][m].push_back(s);
            if (static_cast<int32_t>(m) == currentMovie_ && *Selection(type) == -1)
                *Selection(type) = 0;
        }
    }
    UpdateDuration();
    SetTrimStart(CBaseTime(0.0), false);
    SetTrimEnd(duration_, false);
    UpdateFrameSize();
    crop_[0] = 0;
    crop_[1] = 0;
    crop_[2] = static_cast<float>(width_);
    crop_[3] = static_cast<float>(height_);
    return true;
}

const KMMovieInfo* CKMVideoItem::GetMovie(int32_t index)
{
    // Out-of-range indexes, including -1, give null.
    if (index < 0 || index >= static_cast<int32_t>(movies_.size()))
        return nullptr;
    return movies_[index];
}

const KMMovieInfo* CKMVideoItem::GetCurrentMovie()
{
    return GetMovie(currentMovie_);
}

// Null for an unknown type or a movie without lists.
const std::vector<int32_t>* CKMVideoItem::StreamList(int32_t movie, int32_t type) const
{
    int li = ListIndex(type);
    if (li < 0 || movie < 0 || movie >= static_cast<int32_t>(streamLists_[li].size()))
        return nullptr;
    return &streamLists_[li][movie];
}

int32_t* CKMVideoItem::Selection(int32_t type)
{
    return type == 1 ? &selectedVideo_ : type == 2 ? &selectedAudio_ : type == 3 ? &selectedSubtitle_ : nullptr;
}

// `position` counts streams of one type in the current movie; the list turns it into an index into
// the movie's streams.
const KMMediaStreamInfo* CKMVideoItem::GetStream(int32_t type, int32_t position)
{
    const std::vector<int32_t>* list = StreamList(currentMovie_, type);
    const KMMovieInfo* movie = GetCurrentMovie();
    if (!list || !movie || position < 0 || position >= static_cast<int32_t>(list->size()))
        return nullptr;
    return &movie->streams[(*list)[position]];
}

int32_t CKMVideoItem::GetStreamCount(int32_t type)
{
    const std::vector<int32_t>* list = StreamList(currentMovie_, type);
    return list && GetCurrentMovie() ? static_cast<int32_t>(list->size()) : 0;
}

// Returns the position kept in the selection, not the library's streamId; -1 for an unknown type.
int32_t CKMVideoItem::GetSelectedStreamId(int32_t type)
{
    int32_t* sel = Selection(type);
    return sel ? *sel : -1;
}

const KMMediaStreamInfo* CKMVideoItem::GetSelectedStream(int32_t type)
{
    return GetStream(type, GetSelectedStreamId(type));
}

// The library's streamId of the selected stream, or -1 when nothing valid is selected.
int32_t CKMVideoItem::SelectedId(int32_t type)
{
    const KMMediaStreamInfo* s = GetSelectedStream(type);
    return s ? s->streamId : -1;
}

int32_t CKMVideoItem::GetSelectedVideoStreamId()
{
    return SelectedId(1);
}

int32_t CKMVideoItem::GetSelectedAudioStreamId()
{
    return SelectedId(2);
}

int32_t CKMVideoItem::GetCurrentMovieId()
{
    const KMMovieInfo* m = GetCurrentMovie();
    return m ? m->movieId : -1;
}

void CKMVideoItem::UpdateDuration()
{
    const KMMediaStreamInfo* v = GetSelectedStream(1);
    const KMMediaStreamInfo* a = GetSelectedStream(2);
    // The clip lasts as long as the longer of its selected video and audio streams; with neither
    // it is 0.
    duration_ = std::max(v ? v->duration : 0.0, a ? a->duration : 0.0);
}

void CKMVideoItem::UpdateFrameSize()
{
    const KMMediaStreamInfo* v = GetSelectedStream(1);
    width_ = v ? static_cast<uint32_t>(std::max(0, v->width)) : 0;
    height_ = v ? static_cast<uint32_t>(std::max(0, v->height)) : 0;
    // The display size comes from the stored size and the stream's pixel aspect.
    KMDisplaySize(static_cast<int32_t>(width_), static_cast<int32_t>(height_), KMStreamPixelAspect(v), &displayWidth_,
                  &displayHeight_);
}

// False for an unknown type, the same position or one out of range. A new audio stream only
// re-clamps the trim to the new duration, start first. A new video stream resets trim, frame size
// and crop to the whole stream. The play source is left alone; IsPlaySourceDirty notices the
// change.
bool CKMVideoItem::SelectStream(int32_t type, int32_t position)
{
    int32_t* sel = Selection(type);
    if (!sel || position == *sel || position < 0 || position >= GetStreamCount(type))
        return false;
    *sel = position;
    if (type == 2) {
        UpdateDuration();
        CBaseTime start = trimStart_, end = trimEnd_;
        SetTrimStart(start, false);
        SetTrimEnd(end, false);
    } else if (type == 1) {
        UpdateDuration();
        trimStart_ = 0.0;
        trimEnd_ = duration_;
        trimmedLength_ = duration_;
        UpdateFrameSize();
        crop_[0] = 0;
        crop_[1] = 0;
        crop_[2] = static_cast<float>(width_);
        crop_[3] = static_cast<float>(height_);
    }
    changed_ = true;
    return true;
}

bool CKMVideoItem::IsPlaySourceDirty()
{
    // Dirty when the selected stream ids differ from the ones the current play source was built
    // for.
    return GetSelectedVideoStreamId() != builtVideoId_ || GetSelectedAudioStreamId() != builtAudioId_;
}

// Opens the importer if needed and drops a play source built for other streams. The ids are
// recorded before creation, so with both at -1 no play source is made, yet true is returned.
bool CKMVideoItem::OpenPlaySource()
{
    GetKalvoException()->ClearError();
    try {
        OpenSource();
        if (!importer_)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        int32_t videoId = GetSelectedVideoStreamId();
        int32_t audioId = GetSelectedAudioStreamId();
        if (videoId != builtVideoId_ || audioId != builtAudioId_)
            ReleasePlaySource();
        const KMMovieInfo* movie = GetCurrentMovie();
        if (!movie || movie->movieId == -1)
            KALVO_THROW(KALVO_ERR_NOT_FOUND, "cannot locate current movie", kSource);
        if (!playSource_) {
            builtVideoId_ = videoId;
            builtAudioId_ = audioId;
            if (videoId != -1 || audioId != -1) {
                auto* property = static_cast<IAVSourceSetProperty*>(importer_->QueryInterface("IAVSourceSetProperty"));
                if (property)
                    property->SetProperty(1, 1);
                playSource_ = importer_->CreatePlaySource(movie->movieId, videoId, audioId);
                if (!playSource_)
                    KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
            }
        }
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

// Indexes 1 to 6 name a filter; 0 and any other value mean no filter.
const char* CKMVideoItem::GetFilterName(int32_t index)
{
    static const char* const names[] = {"simple_gauss_blur", "simple_laplacian_sharpen", "gray",
                                        "flip_color",        "invert",                   "aged_film"};
    return index >= 1 && index <= 6 ? names[index - 1] : nullptr;
}

// Padding for each side in stored pixels. Mode 0 fits the cropped picture to the output aspect T.
// Example: crop 720x576 with display height equal to height gives r 1.25 < 4/3, so h = (768 - 720)
// * 0.5 = 24. Modes 0x40003 (wide output only) and 0x100009 (narrow output only) pad by a sixth of
// the crop width or height.
void CKMVideoItem::ComputeZoomPadding(bool wideOutput, int32_t* horizontal, int32_t* vertical) const
{
    int32_t h = 0, v = 0;
    int32_t cw = static_cast<int32_t>(crop_[2] - crop_[0]);
    int32_t ch = static_cast<int32_t>(crop_[3] - crop_[1]);
    const double T = wideOutput ? 16.0 / 9.0 : 4.0 / 3.0;
    if (zoomMode_ == 0) {
        double s = 1.0;
        int32_t chs = ch;
        if (displayHeight_ != height_ && displayHeight_ != 0) {
            s = double(height_) / double(displayHeight_);
            chs = static_cast<int32_t>(ch / s);
        }
        double r = chs != 0 ? double(cw) / double(chs) : T;
        // The shown picture is cw wide and chs high: a column is as wide
        // shown as stored, while a row is s times as high.
        if (T > r)
            h = static_cast<int32_t>((static_cast<int32_t>(T * chs) - cw) * 0.5);
        else
            v = static_cast<int32_t>((static_cast<int32_t>(cw / T) - chs) * s * 0.5);
    } else if (zoomMode_ == 0x40003 && wideOutput) {
        h = static_cast<int32_t>(cw / 6);
    } else if (zoomMode_ == 0x100009 && !wideOutput) {
        v = static_cast<int32_t>(ch / 6);
    }
    if (horizontal)
        *horizontal = h;
    if (vertical)
        *vertical = v;
}

// Lists every value that shapes the built timeline, one per line; the edits take part only when
// `applyEdits` is set. Trim points count to the millisecond, and the volume is written with 17
// significant digits so that any change of it gives a new key.
QString CKMVideoItem::TimelineKey(bool applyEdits, bool wideOutput)
{
    QStringList key{filePath_, QString::number(GetCurrentMovieId()), QString::number(GetSelectedVideoStreamId()),
                    QString::number(GetSelectedAudioStreamId()), QString::number(trimStart_.GetMilliseconds()),
                    QString::number(trimEnd_.GetMilliseconds()), QString::number(deinterlace_)};
    if (applyEdits) {
        key << QString::number(wideOutput) << QString::number(zoomMode_);
        for (float c : crop_)
            key << QString::number(static_cast<double>(c));
        key << QString::number(filterIndex_) << QString::number(brightness_) << QString::number(contrast_)
            << QString::number(saturation_) << QString::number(mirror_) << QString::number(vertical_)
            << QString::number(picOn_) << picPath_ << QString::number(picX_) << QString::number(picY_)
            << QString::number(picW_) << QString::number(picH_) << QString::number(textOn_) << text_
            << QString::number(textX_) << QString::number(textY_) << QString::number(fontSize_)
            << QString::number(textColor_.rgba()) << fontFamily_ << QString::number(italic_) << QString::number(bold_)
            << QString::number(underline_) << QString::number(strikeOut_) << QString::number(audioOn_) << audioPath_
            << QString::number(audioLoop_) << QString::number(volume_, 'g', 17);
    }
    return key.join('\n');
}

// Does nothing without a current movie or a manager. The existing file is reused when the key
// matches and the file is non-empty. builtKey_ is cleared first and set only after a successful
// save, so a failed build is retried next time.
void CKMVideoItem::BuildTimeline(bool applyEdits, bool wideOutput)
{
    if (currentMovie_ == -1 || !manager_)
        return;
    const bool standIn = CannotBeRead();
    QString key = TimelineKey(applyEdits, wideOutput) + (standIn ? "\nstand-in" : "");
    if (key == builtKey_ && QFileInfo(timeline_.Path()).size() > 0)
        return;
    builtKey_.clear();
    CKMTimelineBuilder builder(manager_, timeline_.Path());
    if (ISimpleEditTimeLine* timeline = builder.Timeline(); timeline && standIn) {
        // Black for the clip's edited length: the title's other clips play
        // at their own times, and its chapters stay where they were.
        const std::string black = CKMStandIn::PictureFor(filePath_).toUtf8().toStdString();
        // The black picture lasts at least 1 ms, even when the trim is empty.
        timeline->AddImageClip(0, black.c_str(), "ImageImporter", 0,
                               std::max(1, (trimEnd_ - trimStart_).GetMilliseconds()), 0, 0);
        if (builder.Save())
            builtKey_ = key;
    } else if (timeline) {
        KMMediaFormatRecord format{};
        const KMMediaStreamInfo* video = GetSelectedStream(1);
        const KMMediaStreamInfo* audio = GetSelectedStream(2);
        CKMMediaSelection selection;
        // The source string carries the file, movie and chosen stream ids, with -2 for a kind that
        // has no selected stream.
        selection.Parse(filePath_.toUtf8().constData());
        selection.movieId = GetCurrentMovieId();
        selection.SetAudioStreamId(audio ? audio->streamId : -2);
        selection.SetVideoStreamId(video ? video->streamId : -2);
        std::string sourceName = selection.ToString();
        if (video) {
            // The timeline's media format follows the selected streams and is left zeroed for a
            // kind that is missing.
            format.width = static_cast<uint32_t>(video->width);
            format.height = static_cast<uint32_t>(video->height);
            format.frameRateNum = video->frameRateNum;
            format.frameRateDen = video->frameRateDen;
            format.pixelAspect = video->pixelAspect;
        }
        if (audio) {
            format.sampleRate = audio->sampleRate;
            format.channels = static_cast<uint32_t>(audio->channels);
        }
        KMClipDescriptor clip{};
        clip.source = sourceName.c_str();
        clip.importer = importerName_.c_str();
        clip.startMs = trimStart_.GetMilliseconds();
        clip.endMs = trimEnd_.GetMilliseconds();
        // Crop corners become margins from each edge of the stream's own size; zoom padding is
        // added equally on both sides.
        if (applyEdits && video) {
            clip.cropLeft = static_cast<int32_t>(crop_[0]);
            clip.cropTop = static_cast<int32_t>(crop_[1]);
            clip.cropRight = static_cast<int32_t>(video->width - crop_[2]);
            clip.cropBottom = static_cast<int32_t>(video->height - crop_[3]);
            int32_t h = 0, v = 0;
            ComputeZoomPadding(wideOutput, &h, &v);
            clip.padLeft = clip.padRight = h;
            clip.padTop = clip.padBottom = v;
        }
        timeline->AddClip(0, &clip);
        if (applyEdits) {
            // Effects are added in a fixed order: filter, colour adjustment, mirroring, then
            // picture and text overlays.
            if (const char* filter = GetFilterName(filterIndex_))
                timeline->AddEffect(0, timeline->CreateElement(0), filter, nullptr, nullptr);
            // The colour effect is added only when some value is non-zero; its name and value
            // arrays end with null.
            if (brightness_ || contrast_ || saturation_) {
                std::string values[3] = {QString::number(brightness_).toStdString(),
                                         QString::number(contrast_).toStdString(),
                                         QString::number(saturation_).toStdString()};
                const char* names[] = {"brightness", "contrast", "saturation", nullptr};
                const char* texts[] = {values[0].c_str(), values[1].c_str(), values[2].c_str(), nullptr};
                timeline->AddEffect(0, timeline->CreateElement(0), "brightness_contrast", names, texts);
            }
            if (mirror_ || vertical_) {
                const char* names[] = {"mirror", "vertical", nullptr};
                const char* texts[] = {mirror_ ? "1" : "0", vertical_ ? "1" : "0", nullptr};
                timeline->AddEffect(0, timeline->CreateElement(0), "reverse", names, texts);
            }
            if (picOn_ && !picPath_.isEmpty()) {
                KMOverlayRecord overlay{};
                overlay.marker = -1;
                overlay.one = 1;
                overlay.x = static_cast<int16_t>(picX_);
                overlay.y = static_cast<int16_t>(picY_);
                overlay.kind = 3;
                overlay.width = static_cast<uint16_t>(picW_);
                overlay.height = static_cast<uint16_t>(picH_);
                timeline->AddOverlay(0, timeline->CreateElement(0), picPath_.toUtf8().constData(), nullptr,
                                     &overlay);
            }
            if (textOn_ && !text_.isEmpty()) {
                KMOverlayRecord overlay{};
                overlay.marker = -1;
                overlay.one = 1;
                overlay.x = static_cast<int16_t>(textX_);
                overlay.y = static_cast<int16_t>(textY_);
                overlay.kind = 3;
                // A text overlay gives 0xFFFF as its width and height instead of a size from the
                // user.
                overlay.width = 0xFFFF;
                overlay.height = 0xFFFF;
                std::string markup = MakeFontMarkup(
                    fontSize_, textColor_.alpha(), textColor_.red(), textColor_.green(), textColor_.blue(),
                    fontFamily_.toUtf8().constData(), italic_, bold_, underline_, strikeOut_,
                    text_.toUtf8().constData());
                timeline->AddOverlay(0, timeline->CreateElement(0), "SimpleHTMLTextImporter://", markup.c_str(),
                                     &overlay);
            }
            if (audioOn_)
                timeline->AddAudioFile(audioPath_.toUtf8().constData(), nullptr, audioLoop_ ? 1 : 0);
            // The volume is set only when it differs from 1 by more than 0.0001.
            if (std::fabs(volume_ - 1.0) > 0.0001)
                timeline->SetVolume(0, volume_);
        }
        // Deinterlacing and the media format are set whether or not edits apply.
        timeline->SetDeinterlace(0, deinterlace_);
        timeline->SetMediaFormat(0, &format);
        if (builder.Save())
            builtKey_ = key;
    }
}
