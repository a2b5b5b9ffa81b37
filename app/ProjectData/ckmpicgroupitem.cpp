/*
 * Implements the picture slideshow. It owns its pictures, and its length is always their summed
 * display time, which is passed to the music as its play length. The name and the thumbnail follow
 * whichever picture comes first. BuildTimeline writes one track per picture, with the canvas clip,
 * a transition effect and an optional caption overlay, then adds the music and saves a ".seix"
 * file. OpenSource rebuilds that file and opens it through one lazily created importer, and
 * OpenPlaySource makes the play source from that importer, so the timeline is always rebuilt
 * before anything plays.
 */
#include "ckmpicgroupitem.h"

#include "base_exception.h"
#include "ckmtimelinebuilder.h"
#include "kmreleaseinterface.h"
#include "utility.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTransform>

#include <cstring>

namespace {
// Source tag passed to the exception macros when OpenPlaySource fails.
const char* const kSource = "ProjectData\\ckmpicgroupitem";
} // namespace

// The music item is created with every slideshow, so music_ is never null for the rest of the
// code.
CKMPicGroupItem::CKMPicGroupItem() : music_(std::make_unique<CKMMusicPlayItem>()) {}

// The copy gets its own temporary files through the member initializers and its own music item. It
// never shares the other's importer, play source or transition preview.
CKMPicGroupItem::CKMPicGroupItem(const CKMPicGroupItem& other)
    : IKMPlaySourceItem(), IKMSourceItem(), music_(std::make_unique<CKMMusicPlayItem>())
{
    CopySettingsFrom(other);
}

CKMPicGroupItem::~CKMPicGroupItem()
{
    // Pictures are owned and deleted here; the COM-style interfaces are released after them.
    ClearPictures();
    CloseSource();
}

// A missing source leaves the target as it was. The target is removed first because QFile::copy
// does not overwrite an existing file.
void CKMPicGroupItem::ReplaceFile(const QString& from, const QString& to)
{
    if (!QFile::exists(from))
        return;
    QFile::remove(to);
    QFile::copy(from, to);
}

// Appends deep copies of the pictures, so the caller must start from an empty list: the
// constructor does, and CopyFrom clears the list first.
void CKMPicGroupItem::CopySettingsFrom(const CKMPicGroupItem& o)
{
    for (CKMPicItem* p : o.pictures_)
        pictures_.push_back(new CKMPicItem(*p));
    duration_ = o.duration_;
    musicOn_ = o.musicOn_;
    manager_ = o.manager_;
    name_ = o.name_;
    currentIndex_ = o.currentIndex_;
    frameImagePath_ = o.frameImagePath_;
    previewFrameImagePath_ = o.previewFrameImagePath_;
    frameWidth_ = o.frameWidth_;
    frameHeight_ = o.frameHeight_;
    frameImage_.reset(o.frameImage_ ? new QImage(*o.frameImage_) : nullptr);
    *music_ = *o.music_;
    // The music assignment keeps the target's outside objects, so the manager is handed on again
    // here.
    music_->SetAVManager(manager_);
    ReplaceFile(o.thumbnail_.Path(), thumbnail_.Path());
    ReplaceFile(o.frameImageCopy_.Path(), frameImageCopy_.Path());
    ReplaceFile(o.previewFrameImageCopy_.Path(), previewFrameImageCopy_.Path());
}

void CKMPicGroupItem::CopyFrom(const CKMPicGroupItem& other)
{
    // Without this check, ClearPictures would delete the very pictures about to be copied.
    if (&other == this)
        return;
    ClearPictures();
    CopySettingsFrom(other);
}

void* CKMPicGroupItem::QueryInterface(const char* id)
{
    // Only this one interface id is answered; a null or other id gives null.
    if (id && strcmp(id, "KM_PLAYSOURCE_INTERFACE") == 0)
        return static_cast<IKMPlaySourceItem*>(this);
    return nullptr;
}

void CKMPicGroupItem::SetAVManager(IAVManager* manager)
{
    // Every picture, the music and any transition preview share the one manager.
    manager_ = manager;
    music_->SetAVManager(manager);
    if (transitionPreview_)
        transitionPreview_->SetAVManager(manager);
    for (CKMPicItem* p : pictures_)
        p->SetAVManager(manager);
}

void CKMPicGroupItem::ReleasePlaySource()
{
    KMReleaseInterface(playSource_);
}

void CKMPicGroupItem::CloseSource()
{
    // Unlike ReleasePlaySource, this also drops the importer, so the next OpenSource creates a new
    // one.
    KMReleaseInterface(playSource_);
    KMReleaseInterface(importer_);
}

bool CKMPicGroupItem::OpenSource()
{
    // The timeline is always rebuilt at full frame size, not preview size, before the importer
    // reopens it.
    ReleasePlaySource();
    BuildTimeline(false);
    if (!manager_)
        return false;
    if (!importer_)
        importer_ = manager_->CreateImporter("SimpleEditImporter");
    if (!importer_)
        return false;
    return importer_->Open(timeline_.Path().toUtf8().constData());
}

bool CKMPicGroupItem::OpenPlaySource()
{
    // Cleared first so any pending error belongs to this call. OpenSource's result is not checked:
    // a failure shows up as a missing play source, which throws, and the catch turns that into
    // false.
    GetKalvoException()->ClearError();
    try {
        OpenSource();
        ReleasePlaySource();
        if (importer_)
            playSource_ = importer_->CreatePlaySource(0, 0, 0);
        if (!playSource_)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

CKMPicItem* CKMPicGroupItem::GetPicture(int32_t index) const
{
    if (pictures_.empty())
        return nullptr;
    // A negative index means the last picture; an index at or past the count gives null.
    if (index < 0)
        return pictures_.back();
    return index < static_cast<int32_t>(pictures_.size()) ? pictures_[index] : nullptr;
}

int32_t CKMPicGroupItem::IndexOfPicture(const CKMPicItem* picture) const
{
    for (size_t i = 0; i < pictures_.size(); ++i)
        if (pictures_[i] == picture)
            return static_cast<int32_t>(i);
    return -1;
}

void CKMPicGroupItem::InsertPicture(CKMPicItem* picture, int32_t index)
{
    if (!picture)
        return;
    // An index past the count leaves the picture unowned and with the caller; a negative one
    // appends.
    int32_t count = static_cast<int32_t>(pictures_.size());
    if (index > count)
        return;
    if (index < 0)
        index = count;
    // The old first name is taken before the change so FirstPictureChanged can tell whether the
    // user renamed the slideshow.
    const QString oldFirst = FirstPictureName();
    pictures_.insert(pictures_.begin() + index, picture);
    // The frame rect spans the whole frame: a 720x576 frame gives the rect (0,0)-(719,575), and
    // the picture is then fitted inside it.
    picture->SetFrameRect(QRect(QPoint(0, 0), QPoint(frameWidth_ - 1, frameHeight_ - 1)));
    picture->FitImageRect();
    if (index == 0)
        FirstPictureChanged(oldFirst);
    UpdateDuration();
}

void CKMPicGroupItem::RemovePictureAt(int32_t index)
{
    if (pictures_.empty())
        return;
    if (index < 0)
        index = static_cast<int32_t>(pictures_.size()) - 1;
    if (index >= static_cast<int32_t>(pictures_.size()))
        return;
    const QString oldFirst = FirstPictureName();
    // This deletes the picture, whereas RemovePicture only unlinks it and leaves it to the caller.
    delete pictures_[index];
    pictures_.erase(pictures_.begin() + index);
    UpdateDuration();
    if (index == 0)
        FirstPictureChanged(oldFirst);
}

bool CKMPicGroupItem::RemovePicture(CKMPicItem* picture)
{
    int32_t index = IndexOfPicture(picture);
    if (index < 0)
        return false;
    const QString oldFirst = FirstPictureName();
    pictures_.erase(pictures_.begin() + index);
    UpdateDuration();
    if (index == 0)
        FirstPictureChanged(oldFirst);
    return true;
}

bool CKMPicGroupItem::MovePicture(int32_t from, int32_t to)
{
    const int32_t count = static_cast<int32_t>(pictures_.size());
    if (from < 0 || to < 0 || from >= count || to >= count)
        return false;
    if (from == to)
        return true;
    const QString oldFirst = FirstPictureName();
    CKMPicItem* picture = pictures_[from];
    pictures_.erase(pictures_.begin() + from);
    pictures_.insert(pictures_.begin() + to, picture);
    // Moving from 2 to 0 in [A,B,C] gives [C,A,B]; the first picture changed, so the name and
    // thumbnail follow.
    if (from == 0 || to == 0)
        FirstPictureChanged(oldFirst);
    return true;
}

QString CKMPicGroupItem::FirstPictureName() const
{
    // completeBaseName keeps every dot but the last: "trip.day1.jpg" gives "trip.day1".
    return pictures_.empty() ? QString() : QFileInfo(pictures_[0]->GetFilePath()).completeBaseName();
}

void CKMPicGroupItem::FirstPictureChanged(const QString& oldFirst)
{
    // A slideshow left empty keeps its last name. The thumbnail is redrawn whether or not the name
    // changed.
    if (name_ == oldFirst && !pictures_.empty())
        name_ = FirstPictureName();
    UpdateThumbnail();
}

void CKMPicGroupItem::ClearPictures()
{
    for (CKMPicItem* p : pictures_)
        delete p;
    pictures_.clear();
}

void CKMPicGroupItem::SetCurrentIndex(int32_t index)
{
    // Any index below the count is taken, negative ones included; GetTransitionPreview treats a
    // negative index as no current picture.
    if (index < static_cast<int32_t>(pictures_.size()))
        currentIndex_ = index;
}

void CKMPicGroupItem::SetCurrentPicture(CKMPicItem* picture)
{
    int32_t index = IndexOfPicture(picture);
    if (index >= 0)
        currentIndex_ = index;
}

void CKMPicGroupItem::UpdateDuration()
{
    duration_ = 0.0;
    for (CKMPicItem* p : pictures_)
        duration_ += *p->GetDuration();
    // The music's play length is reset on every recount; how it treats its trim is the music
    // item's concern.
    music_->SetPlayLength(duration_);
}

void CKMPicGroupItem::SetFrameImage(QString path)
{
    if (path == frameImagePath_)
        return;
    // Clearing drops the image and path, but the frame size and the frame copy file stay as they
    // were.
    if (path.isEmpty()) {
        frameImage_.reset();
        frameImagePath_.clear();
        UpdateThumbnail();
        return;
    }
    if (!frameImage_)
        frameImage_ = std::make_unique<QImage>();
    if (frameImage_->load(path)) {
        frameImagePath_ = path;
        // The frame size is the frame image's own pixel size; new pictures are fitted to it.
        frameWidth_ = frameImage_->width();
        frameHeight_ = frameImage_->height();
        UpdateThumbnail();
    }
    // The copy is a real file the media libraries can read, even when the
    // frame image lies inside the program's resources.
    ReplaceFile(path, frameImageCopy_.Path());
}

void CKMPicGroupItem::SetPreviewFrameImage(QString path)
{
    previewFrameImagePath_ = path;
    ReplaceFile(path, previewFrameImageCopy_.Path());
}

void CKMPicGroupItem::UpdateThumbnail()
{
    // Needs at least one picture and a loaded frame image; otherwise the old thumbnail file stays.
    if (pictures_.empty() || !frameImage_ || frameImage_->isNull())
        return;
    QImage canvas = frameImage_->copy();
    QImage picture = pictures_[0]->GetThumbnailImage();
    if (picture.isNull())
        return;
    if (int32_t rotation = pictures_[0]->GetRotation())
        picture = picture.transformed(QTransform().rotate(rotation), Qt::FastTransformation);
    // The first picture is scaled to fit and centred: on a 720x576 canvas a 1024x576 picture
    // becomes 720x405 and is drawn at y = (576-405)/2 = 85.
    picture = picture.scaled(canvas.size(), Qt::KeepAspectRatio, Qt::FastTransformation);
    QPainter painter(&canvas);
    painter.drawImage((canvas.width() - picture.width()) / 2, (canvas.height() - picture.height()) / 2, picture);
    painter.end();
    canvas.save(thumbnail_.Path(), "PNG");
}

CKMPicGroupItem* CKMPicGroupItem::GetTransitionPreview()
{
    // The preview is a two-picture slideshow, rebuilt on each call: the current picture shows for
    // 0.8 s with a 0.8 s transition, and a copy of the next picture with zero durations receives
    // it.
    CKMPicItem* current = currentIndex_ >= 0 ? GetPicture(currentIndex_) : nullptr;
    if (!current)
        return nullptr;
    if (!transitionPreview_) {
        // Created once and owned here; the returned pointer stays valid until this item dies or
        // the call runs again.
        transitionPreview_ = std::make_unique<CKMPicGroupItem>();
        transitionPreview_->SetAVManager(manager_);
        transitionPreview_->SetFrameImage(frameImagePath_);
    }
    transitionPreview_->ClearPictures();
    auto* first = new CKMPicItem(*current);
    first->SetDuration(0.8);
    first->SetTransitionDuration(0.8);
    transitionPreview_->InsertPicture(first, -1);
    if (CKMPicItem* next = GetPicture(currentIndex_ + 1)) {
        auto* second = new CKMPicItem(*next);
        second->SetDuration(0.0);
        second->SetTransitionDuration(0.0);
        transitionPreview_->InsertPicture(second, -1);
    }
    return transitionPreview_.get();
}

void CKMPicGroupItem::BuildTimeline(bool preview)
{
    // The duration is refreshed even without a manager, so OpenSource still updates the music
    // length.
    UpdateDuration();
    if (!manager_)
        return;
    CKMTimelineBuilder builder(manager_, timeline_.Path());
    if (ISimpleEditTimeLine* timeline = builder.Timeline()) {
        KMMediaFormatRecord format{};
        // A preview build uses a fixed 720x404 canvas; otherwise the frame image's own size is
        // used.
        format.width = preview ? 720 : static_cast<uint32_t>(frameWidth_);
        format.height = preview ? 404 : static_cast<uint32_t>(frameHeight_);
        format.frameRateNum = 1;
        // The canvas is the copy of the frame image: a real file, never a
        // resource path the media libraries cannot open.
        std::string canvas = (preview ? previewFrameImageCopy_ : frameImageCopy_).Path().toUtf8().toStdString();
        KMClipDescriptor clip{};
        clip.source = canvas.c_str();
        clip.importer = "ImageImporter";
        for (size_t i = 0; i < pictures_.size(); ++i) {
            CKMPicItem* picture = pictures_[i];
            // Each picture goes on its own track, numbered by its position.
            int32_t track = static_cast<int32_t>(i);
            picture->SetAVManager(manager_);
            picture->BuildTimeline();
            int32_t ms = picture->GetDuration()->GetMilliseconds();
            clip.endMs = ms;
            timeline->AddClip(track, &clip);
            format.lengthMs = static_cast<uint32_t>(ms);
            timeline->SetMediaFormat(track, &format);

            int32_t kind = picture->GetTransitionType();
            std::string name, start, path1 = picture->GetTimelinePath().toUtf8().toStdString(), path2;
            // Kind 0 maps to "none" in the name table, so it is written as a fade starting at the
            // picture's end with both paths its own timeline.
            if (kind == 0) {
                name = "EffectNameMkFade";
                start = std::to_string(ms);
                path2 = path1;
            } else {
                const char* transition = CKMPicItem::GetTransitionName(kind);
                name = transition ? transition : "";
                // With 5000 ms display and an 800 ms transition, the effect starts at 5000+100-800
                // = 4300 ms.
                start = std::to_string(ms + 100 - picture->GetTransitionDuration()->GetMilliseconds());
                if (i + 1 < pictures_.size()) {
                    pictures_[i + 1]->SetAVManager(manager_);
                    pictures_[i + 1]->BuildTimeline();
                    path2 = pictures_[i + 1]->GetTimelinePath().toUtf8().toStdString();
                } else {
                    // The last picture transitions onto the bare canvas.
                    path2 = canvas;
                }
            }
            std::string duration = std::to_string(ms);
            const char* names[] = {"EffectPropSourceDur", "EffectPropStartTime", "EffectPropVFPath1",
                                   "EffectPropVFPath2", nullptr};
            const char* values[] = {duration.c_str(), start.c_str(), path1.c_str(), path2.c_str(), nullptr};
            // An unknown kind has no name, and no effect is added. names and values are parallel,
            // null-terminated lists.
            if (!name.empty())
                timeline->AddEffect(track, timeline->CreateElement(track), name.c_str(), names, values);

            if (!picture->GetText().isEmpty()) {
                QRect image = picture->GetImageRect();
                KMOverlayRecord overlay{};
                overlay.marker = -1;
                overlay.one = 1;
                // The default position is the caption offset measured from the fitted picture's
                // top-left corner on the canvas.
                overlay.x = static_cast<int16_t>(image.left() + picture->GetTextX());
                overlay.y = static_cast<int16_t>(image.top() + picture->GetTextY());
                overlay.kind = 3;
                overlay.width = 0xFFFF;
                overlay.height = 0xFFFF;
                // The caption is placed on the frame's canvas; a canvas of
                // another shape (the wide title's) fits the picture anew,
                // and the caption, as the editor draws it, is scaled with it.
                // Left out when that picture cannot be written: the frame's
                // place would put it elsewhere on the photo, or off it. A
                // caption running past the picture's edge is cut there, as
                // the editor cuts it, so it too goes as that picture.
                QPoint at;
                if (format.width != static_cast<uint32_t>(frameWidth_) ||
                    format.height != static_cast<uint32_t>(frameHeight_) || !picture->CaptionInsidePicture()) {
                    if (picture->WriteCaptionOnCanvas(format.width, format.height, &at)) {
                        overlay.x = static_cast<int16_t>(at.x());
                        overlay.y = static_cast<int16_t>(at.y());
                        timeline->AddOverlay(track, timeline->CreateElement(track),
                                             picture->GetCaptionPicturePath().toUtf8().constData(), nullptr,
                                             &overlay);
                    }
                } else {
                    // Live text is used only when the canvas is the frame's size and the caption
                    // fits inside the picture.
                    QColor c = picture->GetTextColor();
                    std::string markup = MakeFontMarkup(
                        picture->GetFontSize(), c.alpha(), c.red(), c.green(), c.blue(),
                        picture->GetFontFamily().toUtf8().toStdString(), picture->IsTextItalic(),
                        picture->IsTextBold(), picture->IsTextUnderline(), picture->IsTextStrikeOut(),
                        picture->GetText().toUtf8().toStdString());
                    timeline->AddOverlay(track, timeline->CreateElement(track), "SimpleHTMLTextImporter://",
                                         markup.c_str(), &overlay);
                }
            }
        }
        // Music is added only when switched on and a file is set; auto-repeat is passed as 1 or 0.
        if (musicOn_ && !music_->GetFilePath().isEmpty()) {
            music_->SetAVManager(manager_);
            music_->BuildTimeline();
            timeline->AddAudioFile(music_->GetTimelinePath().toUtf8().constData(), "SimpleEditImporter",
                                   music_->GetAutoRepeat() ? 1 : 0);
        }
        // Nothing is written when the builder yields no timeline; otherwise the frame rate is 25
        // and Save writes the file.
        timeline->SetFrameRate(25.0);
        builder.Save();
    }
}
