/*
 * Keeps one menu page's elements and content nodes, and turns them into files that play: edit
 * timelines saved to disk, plus highlight pictures. Each timeline comes from an
 * ISimpleEditTimeLine that NewTimeline asks for from the "SimpleEditImporter" importer.
 * BuildPlayTimeline drives the work: it fits the labels, has BuildBGTimeline write the background
 * timeline, then writes the loop timeline and, when there is an intro, the intro timeline, with
 * AddOverlay turning each element into an overlay record. Thumbnail overlays may need new PNG or
 * .seix files, which are kept in thumbnailClips_ until the next build. RenderHighlightLayers is a
 * separate step that paints the three button-state pictures.
 */
#include "ckmmenuitem.h"

#include "base_exception.h"
#include "ckmmenudecorationpic.h"
#include "ckmmenudecorationvideo.h"
#include "ckmmenutext.h"
#include "ckmmenutextbutton.h"
#include "ckmmenutextpic.h"
#include "ckmmenuthumbnailbutton.h"
#include "kmdisplayshape.h"
#include "kmfilecopy.h"
#include "loadupright.h"
#include "kmmediaselection.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {
const char kSource[] = "ProjectData/ckmmenuitem";

// Releases the importer when the scope ends, also when a KALVO_THROW unwinds. The timeline pointer
// comes from this importer, so the holder must outlive every use of that timeline.
struct ImporterHolder {
    IAVSource* importer = nullptr;
    ~ImporterHolder()
    {
        if (importer)
            importer->Release();
    }
};

// holder.importer is assigned before the interface lookup, so the holder still releases the
// importer when QueryInterface fails and this throws.
ISimpleEditTimeLine* NewTimeline(IAVManager* manager, ImporterHolder& holder)
{
    if (!manager)
        KALVO_THROW(10021003, "Bad pointer", kSource);
    holder.importer = manager->CreateImporter("SimpleEditImporter");
    if (!holder.importer)
        KALVO_THROW(10021003, "Bad pointer", kSource);
    auto* timeline = static_cast<ISimpleEditTimeLine*>(holder.importer->QueryInterface("ISimpleEditTimeLine"));
    if (!timeline)
        KALVO_THROW(10021003, "Bad pointer", kSource);
    return timeline;
}

void SaveTimeline(ISimpleEditTimeLine* timeline, const QString& path)
{
    // The old file is removed first, so a failed save does not leave the previous timeline at this
    // path; the library's pending error is then rethrown.
    QFile::remove(path);
    if (!timeline->Save(path.toUtf8().constData()))
        KalvoBased::ThrowPendingError();
}

// Rewrites the path through CKMMediaSelection with movieId forced to 0. extraKey, when given, is
// set to "1"; BuildPlayTimeline passes "acuracy_seek" this way.
std::string Selection(const QString& path, const char* extraKey = nullptr)
{
    CKMMediaSelection selection;
    selection.Parse(path.toUtf8().toStdString());
    selection.movieId = 0;
    if (extraKey)
        selection.SetValue(extraKey, "1");
    return selection.ToString();
}

void CopyText(char* target, size_t size, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // Copies at most size - 1 bytes and always terminates. With size 8 and the text "abcdefghij",
    // 7 bytes go in, then the 0.
    size_t n = std::min(size - 1, static_cast<size_t>(bytes.size()));
    memcpy(target, bytes.constData(), n);
    target[n] = 0;
}

} // namespace

CKMMenuItem::CKMMenuItem(int32_t pageType, IAVManager* manager)
    : type_(pageType), intro_(std::make_unique<CKMMenuAnimation>()), loop_(std::make_unique<CKMMenuMovie>()),
      manager_(manager), bg_(std::make_unique<CKMMenuBGFrame>()), music_(std::make_unique<CKMMenuBGMusic>())
{
    intro_->SetAVManager(manager);
    loop_->SetAVManager(manager);
    // The loop source points at the loop timeline's file from the start. The intro's file path is
    // only set in SetIntroEnabled.
    loop_->SetFilePath(loopTimeline_.Path());
    music_->SetAVManager(manager);
}

CKMMenuItem::~CKMMenuItem()
{
    for (CKMMenuVisibleElem* element : elements_)
        delete element;
    elements_.clear();
    // Elements were deleted just above, so each node's button pointer is cleared before the node
    // itself is deleted.
    for (CKMMenuContentNode* node : nodes_) {
        node->SetButton(nullptr);
        delete node;
    }
    nodes_.clear();
}

void CKMMenuItem::SetIntroEnabled(bool on)
{
    // Calling with the current state does nothing, so an existing intro animation is not replaced.
    // Turning the intro off destroys it, and GetIntroSource then returns null.
    if (on == introEnabled_)
        return;
    if (on) {
        intro_ = std::make_unique<CKMMenuAnimation>();
        intro_->SetAVManager(manager_);
        intro_->SetFilePath(introTimeline_.Path());
    } else {
        intro_.reset();
    }
    introEnabled_ = on;
}

CBaseTime CKMMenuItem::GetDuration() const
{
    CBaseTime d = loopLength_;
    // Any nonzero intro mode adds the intro, even with the intro disabled; IntroMs is stricter.
    // Loop 30 s, intro 3 s, mode 1 gives 33 s.
    if (introMode_ != 0)
        d += introLength_;
    return d;
}

void CKMMenuItem::AddElement(CKMMenuVisibleElem* element)
{
    // The page takes ownership; the destructor deletes the element. Z-orders go 0, 5, 10 and so
    // on.
    elements_.push_back(element);
    element->SetZOrder(nextLayer_);
    nextLayer_ += 5;
}

bool CKMMenuItem::RemoveElement(CKMMenuVisibleElem* element)
{
    auto at = std::find(elements_.begin(), elements_.end(), element);
    // Only unlinks the element: it is not deleted and nextLayer_ is left unchanged, so the caller
    // owns it again.
    if (at == elements_.end())
        return false;
    elements_.erase(at);
    return true;
}

std::vector<CKMMenuVisibleElem*> CKMMenuItem::GetElements(int32_t mask) const
{
    // Any other mask is tested bit by bit against each element's type.
    if (mask == KM_ELEM_ALL)
        return elements_;
    std::vector<CKMMenuVisibleElem*> out;
    for (CKMMenuVisibleElem* element : elements_)
        if (element->GetElemType() & mask)
            out.push_back(element);
    return out;
}

std::vector<CKMMenuText*> CKMMenuItem::GetTextElements() const
{
    std::vector<CKMMenuText*> out;
    // Free texts come first, then the label text of each text button, in list order.
    for (CKMMenuVisibleElem* element : GetElements(KM_ELEM_TEXT))
        out.push_back(static_cast<CKMMenuText*>(element));
    for (CKMMenuVisibleElem* element : GetElements(KM_ELEM_ALL_BUTTONS))
        if (auto* button = dynamic_cast<CKMMenuTextButton*>(element))
            out.push_back(button->GetText());
    return out;
}

void CKMMenuItem::RestackLayers()
{
    // Three passes build the new order: non-button elements, then the buttons of the nodes in node
    // order, then the remaining buttons. A node's button is taken only if it is on the page and
    // not already listed.
    std::vector<CKMMenuVisibleElem*> ordered, others;
    for (CKMMenuVisibleElem* element : elements_)
        if (!(element->GetElemType() & KM_ELEM_ALL_BUTTONS))
            ordered.push_back(element);
    for (CKMMenuContentNode* node : nodes_)
        if (CKMMenuVisibleElem* button = node->GetButton();
            button && std::find(elements_.begin(), elements_.end(), button) != elements_.end() &&
            std::find(ordered.begin(), ordered.end(), button) == ordered.end())
            ordered.push_back(button);
    for (CKMMenuVisibleElem* element : elements_)
        if (std::find(ordered.begin(), ordered.end(), element) == ordered.end())
            others.push_back(element);
    ordered.insert(ordered.end(), others.begin(), others.end());
    elements_ = ordered;
    nextLayer_ = 0;
    // Z-orders are then set by kind, lowest first, and within a kind in list order. One decoration
    // video and two text buttons get 0, 5 and 10. Elements of any other kind keep their old
    // z-order.
    for (int32_t kind : {KM_ELEM_DECORATION_VIDEO, KM_ELEM_DECORATION_PIC, KM_ELEM_THUMBNAIL,
                         KM_ELEM_THUMBNAIL_BUTTON, KM_ELEM_BUTTON, KM_ELEM_TEXT_BUTTON, KM_ELEM_TEXT})
        for (CKMMenuVisibleElem* element : elements_)
            if (element->GetElemType() == kind) {
                element->SetZOrder(nextLayer_);
                nextLayer_ += 5;
            }
}

CKMMenuContentNode* CKMMenuItem::GetContentNodeAt(int32_t index) const
{
    if (nodes_.empty())
        return nullptr;
    // A negative index means the last node; an index past the end gives null.
    if (index < 0)
        return nodes_.back();
    return index < GetContentNodeCount() ? nodes_[static_cast<size_t>(index)] : nullptr;
}

int32_t CKMMenuItem::IndexOfContentNode(const CKMMenuContentNode* node) const
{
    auto at = std::find(nodes_.begin(), nodes_.end(), node);
    return at == nodes_.end() ? -1 : static_cast<int32_t>(at - nodes_.begin());
}

CKMMenuContentNode* CKMMenuItem::FindContentNode(const CKMMenuVisibleElem* button) const
{
    for (CKMMenuContentNode* node : nodes_)
        if (node->GetButton() == button)
            return node;
    return nullptr;
}

CKMMenuContentNode* CKMMenuItem::FindContentNodeByName(const QString& name) const
{
    for (CKMMenuContentNode* node : nodes_)
        if (node->GetName() == name)
            return node;
    return nullptr;
}

bool CKMMenuItem::RemoveContentNodeAt(int32_t index)
{
    if (nodes_.empty() || index >= GetContentNodeCount())
        return false;
    // A negative index removes the last node. The node's button stays in elements_ and is not
    // deleted.
    size_t at = index < 0 ? nodes_.size() - 1 : static_cast<size_t>(index);
    CKMMenuContentNode* node = nodes_[at];
    if (!node)
        return false;
    nodes_.erase(nodes_.begin() + static_cast<long>(at));
    node->SetButton(nullptr);
    delete node;
    return true;
}

CKMMenuItem* CKMMenuItem::FindPageByName(const std::vector<CKMMenuItem*>& pages, const QString& name)
{
    for (CKMMenuItem* page : pages)
        if (page->GetTitleName() == name)
            return page;
    return nullptr;
}

CKMMenuItem* CKMMenuItem::PageAt(const std::vector<CKMMenuItem*>& pages, int32_t index)
{
    if (pages.empty())
        return nullptr;
    // Same index rules as GetContentNodeAt: a negative index gives the last page, and out of range
    // gives null.
    if (index < 0)
        return pages.back();
    return index < PageCount(pages) ? pages[static_cast<size_t>(index)] : nullptr;
}

int32_t CKMMenuItem::IntroMs() const
{
    // Nonzero only with the intro enabled and intro mode 1.
    return introEnabled_ && introMode_ == 1 ? introLength_.GetMilliseconds() : 0;
}

// The background timeline: the background video run as intro, loop and a
// tail that repeats the intro, so that the span after the intro loops
// seamlessly. Returns the source length in ms; 0 or less means a still
// background, for which no file is written.
int32_t CKMMenuItem::BuildBGTimeline(IAVSource* importer, ISimpleEditTimeLine* timeline)
{
    int32_t kind = bg_->GetKind();
    int64_t length = 0;
    // For a video background the length is read from the source itself. The last stream of type 1
    // in the first movie is used.
    if (kind == 0 && bg_->GetMediaType() == 2) {
        auto* pending = static_cast<IKalvoException*>(GetKalvoException());
        // The error is cleared first so that a failed Open rethrows only an error it recorded
        // itself; otherwise it falls through to the missing-stream throw.
        pending->ClearError();
        bool opened = importer->Open(bg_->GetSourcePath().toUtf8().constData());
        if (!opened && pending->GetErrorCode() != 0)
            KalvoBased::ThrowPendingError();
        const KMMovieInfo* movie = opened && importer->GetMovieCount() > 0 ? importer->GetMovie(0) : nullptr;
        const KMMediaStreamInfo* video = nullptr;
        for (int32_t i = 0; movie && i < movie->streamCount; ++i)
            if (movie->streams[i].type == 1)
                video = &movie->streams[i];
        if (!video)
            KALVO_THROW(10021017, "open source seix file Path faild,cannot generate Menu Seix", kSource);
        length = static_cast<int64_t>(video->duration * 1000.0);
        importer->Close();
        // Reset here because BuildPlayTimeline passes in the same timeline it later reuses.
        timeline->Reset();
    } else if (kind == 1) {
        length = bg_->GetClipLength().GetMilliseconds();
    } else {
        return 0;
    }
    if (length <= 0)
        return 0;
    std::string source = Selection(bg_->GetSourcePath());
    auto add = [&](int64_t from, int64_t to) {
        KMClipDescriptor clip{};
        clip.source = source.c_str();
        clip.startMs = static_cast<int32_t>(from);
        clip.endMs = static_cast<int32_t>(to);
        timeline->AddClip(-1, &clip);
    };
    // Example with L = 10000, I = 3000, D = 25000: the clips are 0–3000 (intro), then 3000–10000,
    // 0–10000, 0–5000 (22000 ms of loop), then 0–3000 again. That gives I + D + I = 28000 ms.
    const int64_t L = length;
    const int64_t I = IntroMs();
    const int64_t D = loopLength_.GetMilliseconds();
    auto introRun = [&]() {
        int64_t end = 0;
        for (int64_t r = I; r > 0; r -= L) {
            end = std::min(r, L);
            add(0, end);
        }
        // When the intro runs longer than the source it repeats the source whole. A run that ends
        // exactly at L returns 0, so the loop starts again at the source's beginning.
        return end == L ? 0 : end;
    };
    int64_t p = introRun();
    for (int64_t r = D - I; r > 0;) {
        int64_t end = p + std::min(r, L - p);
        add(p, end);
        r -= end - p;
        p = end >= L ? 0 : end;
    }
    introRun();
    // The output is 720 wide; the height is 404 for a wide page and 540 otherwise.
    timeline->SetOutputSize(720, GetCanvasHeight(), 0);
    SaveTimeline(timeline, bgTimeline_.Path());
    return static_cast<int32_t>(L);
}

QString CKMMenuItem::MissingThumbnail(const CKMMenuThumbnail* thumbnail)
{
    // The image is at least 16 x 16 and dark grey. The thumbnail's picture is stretched over it
    // only if it loads, then marked.
    const QSize size(std::max(thumbnail->GetWidth(), 16), std::max(thumbnail->GetHeight(), 16));
    QImage marked(size, QImage::Format_ARGB32);
    marked.fill(Qt::darkGray);
    QPainter painter(&marked);
    const QImage picture(thumbnail->GetPicturePath());
    if (!picture.isNull())
        painter.drawImage(marked.rect(), picture);
    painter.end();
    CKMMenuThumbnail::MarkUnreadable(&marked, QCoreApplication::translate("CKMMenuItem", "Unreadable"));
    thumbnailClips_.push_back(std::make_unique<CKMItemTempFile>(".png"));
    const QString path = thumbnailClips_.back()->Path();
    // The temp file lives in thumbnailClips_, which is cleared at the start of the next build. A
    // failed save returns an empty path.
    return marked.save(path) ? path : QString();
}

// Bars around the user's clip, in its own pixels, that give it the title
// frame's shape as displayed: the timeline stretches a clip to its output.
// The file's own record gives the size as shown (a phone's clip stands
// upright) and the pixels' shape (a camcorder's are not square).
void CKMMenuItem::PadToTitleFrame(const QString& video, KMClipDescriptor* clip)
{
    auto* pending = static_cast<IKalvoException*>(GetKalvoException());
    // Without a manager, a file or a type 1 video stream, the clip is left as it was.
    IAVSource* file = manager_ ? manager_->OpenSource(video.toUtf8().constData()) : nullptr;
    const KMMovieInfo* movie = file && file->GetMovieCount() > 0 ? file->GetMovie(0) : nullptr;
    const KMMediaStreamInfo* stream = nullptr;
    for (int32_t i = 0; movie && i < movie->streamCount; ++i)
        if (movie->streams[i].type == 1)
            stream = &movie->streams[i];
    if (stream)
        KMPadToShape(stream->width, stream->height, KMStreamPixelAspect(stream), 720.0 / GetCanvasHeight(), clip);
    if (file)
        file->Release();
    // The error is cleared even after a failed open, so padding never makes the build fail.
    pending->ClearError();
}

QString CKMMenuItem::ThumbnailSource(const CKMMenuThumbnail* thumbnail)
{
    const QString video = thumbnail->GetCurrentPicture();
    const int32_t kind = thumbnail->GetSourceKind();
    const int32_t startMs = thumbnail->GetClipStart().GetMilliseconds();
    // The title's own picture, taken where a file cannot be read: the
    // title's picture as it was, marked. One taken from a clip that plays
    // is shown as it is.
    if (kind >= 0 && kind <= 2)
        for (const QPair<qint64, qint64>& span : unplayable_.value(video))
            if (std::max(startMs, 0) >= span.first && std::max(startMs, 0) < span.second)
                return MissingThumbnail(thumbnail);
    // A missing or empty path is returned as it is; AddOverlay then skips it because the file does
    // not exist.
    if (video.isEmpty() || !QFile::exists(video))
        return video;
    // The user's own picture or clip, of any shape, is shown in the title's
    // frame keeping its shape, as the menu editor shows it; the titles'
    // and chapters' own pictures are already made in that frame.
    if (kind == 4 || kind == 5) {
        const QImage fitted = CKMMenuThumbnail::InTitleFrame(KMLoadUpright(video), QSize(720, GetCanvasHeight()));
        // A picture that cannot be loaded is returned unfitted. A failed save of a fitted picture
        // throws.
        if (fitted.isNull())
            return video;
        thumbnailClips_.push_back(std::make_unique<CKMItemTempFile>(".png"));
        if (!fitted.save(thumbnailClips_.back()->Path(), "PNG"))
            KALVO_THROW(KALVO_ERR_FAILED, "Can't write the thumbnail's picture", kSource);
        return thumbnailClips_.back()->Path();
    }
    // Kinds other than 3 with no clip start use the file directly. Kind 3 always goes through a
    // timeline so that it can be padded.
    if (kind != 3 && startMs <= 0)
        return video;
    ImporterHolder holder;
    ISimpleEditTimeLine* timeline = NewTimeline(manager_, holder);
    const std::string source = Selection(video);
    KMClipDescriptor clip{};
    clip.source = source.c_str();
    clip.startMs = startMs;
    const int32_t endMs = thumbnail->GetClipEnd().GetMilliseconds();
    // An end at or before the start is passed as -1 instead of a backwards range.
    clip.endMs = endMs > startMs ? endMs : -1;
    if (kind == 3)
        PadToTitleFrame(video, &clip);
    if (!timeline->AddClip(0, &clip))
        KALVO_THROW_PENDING_OR(KALVO_ERR_FAILED, "Can't add clip", kSource);
    timeline->SetOutputSize(720, GetCanvasHeight(), 0);
    thumbnailClips_.push_back(std::make_unique<CKMItemTempFile>(".seix"));
    SaveTimeline(timeline, thumbnailClips_.back()->Path());
    return thumbnailClips_.back()->Path();
}

void CKMMenuItem::BuildPlayTimeline(const CKMUnreadableSpans& unplayable)
{
    // unplayable_ is only filled during the build; Forget clears it on every exit, including a
    // throw.
    unplayable_ = unplayable;
    struct Forget {
        CKMUnreadableSpans& list;
        ~Forget() { list.clear(); }
    } forget{unplayable_};
    // The highlights the disc gets hold the labels as they now read.
    FitLabels();
    // The thumbnails' clips of the last build are made again.
    thumbnailClips_.clear();
    ImporterHolder holder;
    // One timeline serves the background, the loop and the intro in turn, with Reset between them.
    ISimpleEditTimeLine* timeline = NewTimeline(manager_, holder);
    KMMediaFormatRecord format{};
    format.lengthMs = static_cast<uint32_t>(loopLength_.GetMilliseconds());
    format.width = 720;
    format.height = static_cast<uint32_t>(GetCanvasHeight());
    format.frameRateNum = 1;
    std::string bgSelection = Selection(bg_->GetSourcePath());
    // A return of 0 or less means no background timeline file was written.
    bool stillVideo = BuildBGTimeline(holder.importer, timeline) <= 0;
    timeline->Reset();

    const int32_t I = IntroMs();
    const int32_t D = loopLength_.GetMilliseconds();
    const int32_t kind = bg_->GetKind();
    const int32_t media = bg_->GetMediaType();
    std::string source = bgSelection;
    const char* importerName = nullptr;
    KMClipDescriptor clip{};
    clip.startMs = 0;
    clip.endMs = D;
    // Kind 0 with media 2, and kind 1, are the backgrounds that BuildBGTimeline turns into a
    // timeline.
    bool timelineBackground = (kind == 0 && media == 2) || kind == 1;
    if (timelineBackground && !stillVideo) {
        importerName = "SimpleEditImporter";
        // With an intro the loop takes [I, I + D) of the background timeline, the part after its
        // first intro run. With I = 3000 and D = 25000 that is 3000–28000.
        if (I > 0) {
            source = Selection(bgTimeline_.Path(), "acuracy_seek");
            clip.startMs = I;
            clip.endMs = I + D;
        } else {
            source = Selection(bgTimeline_.Path());
        }
    } else if (timelineBackground || (kind == 0 && media == 4) || kind == 2 || kind == 3) {
        // A video background without length is shown as its still picture.
        importerName = "ImageImporter";
        // With no timeline written, such a background falls back to its image path through
        // ImageImporter.
        if (timelineBackground)
            source = Selection(bg_->GetImagePath());
    }
    clip.source = source.c_str();
    clip.importer = importerName;
    // The bytes are held here so that audioSource stays valid until the timeline is saved.
    QByteArray music = music_->GetFilePath().toUtf8();
    bool withMusic = music_->IsEnabled() && !music.isEmpty();
    if (withMusic) {
        clip.audioSource = music.constData();
        clip.audioImporter = "FFImporter";
        clip.audioLoop = music_->IsLoop() ? 1 : 0;
    }
    timeline->SetType(1);
    timeline->AddClip(0, &clip);
    if (withMusic) {
        timeline->SetVolume(0, music_->GetVolume());
        // Each fade, when on, lasts 3000 ms.
        int32_t fadeIn = music_->IsFadeIn() ? 3000 : 0;
        int32_t fadeOut = music_->IsFadeOut() ? 3000 : 0;
        if (fadeIn || fadeOut)
            timeline->SetAudioFades(0, fadeIn, fadeOut);
        timeline->SetAudioRange(0, music_->GetStartTime().GetMilliseconds(), music_->GetEndTime().GetMilliseconds());
    }
    // Overlays here use the elements' final rectangles and no motion times.
    AddOverlays(timeline, false);
    timeline->SetMediaFormat(0, &format);
    SaveTimeline(timeline, loopTimeline_.Path());
    loop_->SetDuration(loopLength_);
    loop_->SetSize(static_cast<int32_t>(format.width), static_cast<int32_t>(format.height));
    loop_->ReleasePlaySource();

    // Needs all three: the intro enabled, intro mode 1, and an intro source.
    if (!(introEnabled_ && introMode_ == 1 && intro_))
        return;
    timeline->Reset();
    format.lengthMs = static_cast<uint32_t>(I);
    KMClipDescriptor introClip{};
    std::string introSource;
    // The intro's clip [0, I) of the background timeline is exactly that timeline's first intro
    // run, so the intro runs straight into the loop's [I, I + D).
    if ((kind == 0 && introBGType_ == 2) || kind == 1) {
        introSource = Selection(bgTimeline_.Path(), "acuracy_seek");
        introClip.importer = "SimpleEditImporter";
    } else if (kind == 0 && introBGType_ == 4) {
        introSource = Selection(introPicture_);
        introClip.importer = "ImageImporter";
    } else if (kind == 2 || kind == 3) {
        introSource = bgSelection;
        introClip.importer = "ImageImporter";
    } else {
        // No importer is named in this last case.
        introSource = Selection(introPicture_);
    }
    introClip.source = introSource.c_str();
    introClip.startMs = 0;
    introClip.endMs = I;
    timeline->AddClip(0, &introClip);
    timeline->SetType(1);
    AddOverlays(timeline, true);
    timeline->SetMediaFormat(0, &format);
    SaveTimeline(timeline, introTimeline_.Path());
    intro_->SetDuration(introLength_);
    intro_->SetSize(static_cast<int32_t>(format.width), static_cast<int32_t>(format.height));
    intro_->ReleasePlaySource();
}

void CKMMenuItem::AddOverlays(ISimpleEditTimeLine* timeline, bool moving)
{
    // Order of overlays: thumbnails, decoration pictures, decoration videos, buttons, then texts.
    // Text buttons add nothing themselves; their labels come through GetTextElements.
    for (int32_t mask : {KM_ELEM_THUMBNAIL, KM_ELEM_DECORATION_PIC, KM_ELEM_DECORATION_VIDEO, KM_ELEM_ALL_BUTTONS})
        for (CKMMenuVisibleElem* element : GetElements(mask))
            AddOverlay(timeline, element, moving);
    for (CKMMenuText* text : GetTextElements())
        AddOverlay(timeline, text, moving);
}

void CKMMenuItem::AddOverlay(ISimpleEditTimeLine* timeline, CKMMenuVisibleElem* element, bool moving)
{
    try {
        KMOverlayRecord record{};
        record.marker = -1;
        record.layer = element->GetZOrder();
        record.one = 1;
        QRect rect = element->GetRect();
        // A moving overlay starts at the start rectangle. left and top always hold the final
        // rectangle.
        QRect at = moving ? element->GetStartRect() : rect;
        record.x = static_cast<int16_t>(at.left());
        record.y = static_cast<int16_t>(at.top());
        record.kind = 3;
        record.width = static_cast<uint16_t>(element->GetWidth());
        record.height = static_cast<uint16_t>(element->GetHeight());
        record.left = rect.left();
        record.top = rect.top();
        if (moving) {
            // Frames count at 25 per second: frame 50 gives 2000 ms.
            record.startMs = element->GetFirstMotionFrame() * 1000 / 25;
            record.endMs = element->GetLastMotionFrame() * 1000 / 25;
        }
        QString source;
        switch (element->GetElemType()) {
        case KM_ELEM_DECORATION_PIC:
            // A text picture carries the decoration picture type but is rendered to PNG first.
            if (auto* textPic = dynamic_cast<CKMMenuTextPic*>(element)) {
                textPic->RenderToPng();
                source = textPic->GetRenderedPath();
            } else {
                source = static_cast<CKMMenuDecorationPic*>(element)->GetImagePath();
            }
            break;
        case KM_ELEM_DECORATION_VIDEO: {
            auto* video = static_cast<CKMMenuDecorationVideo*>(element);
            source = video->GetVideoPath();
            CopyText(record.extraPath1, sizeof record.extraPath1, video->GetSecondPath());
            break;
        }
        case KM_ELEM_THUMBNAIL: {
            auto* thumbnail = static_cast<CKMMenuThumbnail*>(element);
            source = ThumbnailSource(thumbnail);
            CopyText(record.extraPath1, sizeof record.extraPath1, thumbnail->GetAdjustmentText());
            CopyText(record.extraPath2, sizeof record.extraPath2, thumbnail->GetFramePath());
            break;
        }
        case KM_ELEM_THUMBNAIL_BUTTON: {
            auto* button = static_cast<CKMMenuThumbnailButton*>(element);
            source = ThumbnailSource(button->GetThumbnail());
            CopyText(record.extraPath1, sizeof record.extraPath1, button->GetThumbnail()->GetAdjustmentText());
            CopyText(record.extraPath2, sizeof record.extraPath2, button->GetStateStyle()->GetText());
            break;
        }
        case KM_ELEM_BUTTON:
            source = static_cast<CKMMenuButton*>(element)->GetStateStyle()->GetText();
            break;
        case KM_ELEM_TEXT_BUTTON:
            return;
        case KM_ELEM_TEXT: {
            auto* text = static_cast<CKMMenuText*>(element);
            text->RenderToPng();
            source = text->GetPngPath();
            // The record takes the rendered PNG's own size when it can be read, in place of the
            // element's width and height.
            QSize size = QImageReader(source).size();
            if (size.isValid()) {
                record.width = static_cast<uint16_t>(size.width());
                record.height = static_cast<uint16_t>(size.height());
            }
            break;
        }
        default:
            KALVO_THROW(10021017, "bad menu image(video) elem type", kSource);
        }
        // An empty or missing source leaves this element out without an error.
        if (source.isEmpty() || !QFile::exists(source))
            return;
        record.startAlpha = 255;
        record.endAlpha = 255;
        // Only in the moving pass with alpha mode 2 do entries 4 and 5 of the fade record set the
        // start and end alpha.
        if (moving && element->GetAlphaMode() == 2) {
            record.startAlpha = element->GetFadeRecord()[4];
            record.endAlpha = element->GetFadeRecord()[5];
        }
        int32_t handle = timeline->CreateElement(0);
        timeline->AddOverlay(0, handle, source.toUtf8().constData(), nullptr, &record);
    }
    KALVO_CATCH_ALL(kSource)
}

void CKMMenuItem::RenderHighlightLayers(int width, int height)
{
    for (const CKMItemTempFile& layer : layers_)
        QFile::remove(layer.Path());
    // Every page gets its three pictures, transparent when it has no
    // button: the disc build hands all three to the subpicture maker.
    QImage pictures[3];
    // All three pictures start transparent at 720 x canvas height. Index 0 stays blank, 1 gets the
    // selected images and 2 the activated ones.
    for (QImage& picture : pictures) {
        picture = QImage(720, GetCanvasHeight(), QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
    }
    {
        // The painters are scoped so that they end before the pictures are scaled and saved.
        QPainter selected(&pictures[1]);
        QPainter activated(&pictures[2]);
        for (CKMMenuVisibleElem* element : GetElements(KM_ELEM_ALL_BUTTONS)) {
            auto* style = static_cast<CKMMenuButton*>(element)->GetStateStyle();
            QRectF target(element->GetRect().left(), element->GetRect().top(), element->GetWidth(),
                          element->GetHeight());
            if (const QImage* image = style->GetSelected()->GetImage(); image && !image->isNull())
                selected.drawImage(target, *image);
            if (const QImage* image = style->GetActivated()->GetImage(); image && !image->isNull())
                activated.drawImage(target, *image);
        }
    }
    // The scaling ignores aspect ratio, and FastTransformation does no smoothing, so no blended
    // edge colours come in.
    for (int i = 0; i < 3; ++i)
        KMSavePngReplacing(pictures[i].scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation), layers_[i].Path());
}
