/*
 * Edits the timeline model in the TimelineState it shares with play sources. Each track is one
 * segment holding a clip, settings and elements. Elements are found by handle and carry either an
 * effect or an overlay. Segment and Element throw on an unknown track or handle. Each public
 * method wraps its work in KALVO_CATCH_ALL and returns false, -1 or nothing on failure. Save
 * writes the model with SaveSeixFile, and GetLengthMs measures it by building a TimelineRenderer.
 * Nothing here locks the state; only the callback pointer is atomic.
 */
#include "simple_edit_timeline.h"

#include "base_exception.h"
#include "clip_source.h"
#include "element_painter.h"
#include "seix_file.h"
#include "timeline_renderer.h"

#include <algorithm>
#include <cstring>

namespace Dravik {

namespace {

const char* const kSource = "Dravik\\SimpleEdit";

std::optional<std::string> OptionalText(const char* text)
{
    // Null becomes "no text", while an empty string stays an empty string.
    return text ? std::optional<std::string>(text) : std::nullopt;
}

std::string FixedText(const char* field, size_t size)
{
    // Fixed-size fields may lack a terminator, so strnlen stops at the field's size.
    return std::string(field, strnlen(field, size));
}

} // namespace

MediaCore::SeixSegment& CSimpleEditTimeLine::Segment(int32_t track)
{
    auto& segments = state_->timeline.segments;
    if (track < 0 || track >= static_cast<int32_t>(segments.size()))
        KALVO_THROW(KALVO_ERR_INVALID_ARG, "Err: No track " + std::to_string(track) + " in the timeline", kSource);
    return segments[track];
}

MediaCore::SeixElement& CSimpleEditTimeLine::Element(int32_t track, int32_t handle)
{
    // Linear search; the first element with the handle wins.
    for (MediaCore::SeixElement& e : Segment(track).elements)
        if (e.handle == handle)
            return e;
    KALVO_THROW(KALVO_ERR_INVALID_ARG,
                "Err: No element " + std::to_string(handle) + " on track " + std::to_string(track), kSource);
}

bool CSimpleEditTimeLine::PutClip(int32_t track, const MediaCore::SeixClip& clip)
{
    auto& segments = state_->timeline.segments;
    int32_t count = static_cast<int32_t>(segments.size());
    // Track -1, or the index one past the last, appends a new segment. With 2 segments, tracks -1
    // and 2 append, while track 5 throws in Segment.
    if (track == -1 || track == count) {
        MediaCore::SeixSegment segment;
        segment.clip = clip;
        segments.push_back(segment);
        return true;
    }
    // An existing track keeps its elements and settings; only the clip changes.
    Segment(track).clip = clip;
    return true;
}

bool CSimpleEditTimeLine::Save(const char* path)
{
    try {
        if (!path || !*path)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        MediaCore::SaveSeixFile(state_->timeline, path);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

void CSimpleEditTimeLine::SetType(int32_t type)
{
    state_->timeline.type = type;
}

void CSimpleEditTimeLine::SetOutputSize(int32_t width, int32_t height, int32_t reserved)
{
    state_->timeline.hasOutputSize = true;
    state_->timeline.outputSize[0] = width;
    state_->timeline.outputSize[1] = height;
    state_->timeline.outputSize[2] = reserved;
}

void CSimpleEditTimeLine::SetFrameRate(double fps)
{
    state_->timeline.hasFrameRate = true;
    state_->timeline.frameRate = fps;
}

bool CSimpleEditTimeLine::AddAudioFile(const char* path, const char* importer, int32_t loop)
{
    try {
        if (!path || !*path)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        // Only one audio file is kept; a later call replaces it.
        state_->timeline.audioFile = MediaCore::SeixAudioFile{path, OptionalText(importer), loop};
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool CSimpleEditTimeLine::AddImageClip(int32_t track, const char* source, const char* importer, int32_t startMs,
                                       int32_t endMs, int32_t reserved1, int32_t reserved2)
{
    try {
        if (!source || !*source)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        MediaCore::SeixClip clip;
        // `via` tells image clips (11) apart from clips added through AddClip (12).
        clip.via = 11;
        clip.source = source;
        clip.importer = OptionalText(importer);
        clip.startMs = startMs;
        clip.endMs = endMs;
        clip.trailing[0] = reserved1;
        clip.trailing[1] = reserved2;
        return PutClip(track, clip);
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool CSimpleEditTimeLine::AddClip(int32_t track, const KMClipDescriptor* d)
{
    try {
        if (!d || !d->source || !*d->source)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        MediaCore::SeixClip clip;
        clip.via = 12;
        clip.source = d->source;
        clip.importer = OptionalText(d->importer);
        // An empty audio source is no audio source.
        if (d->audioSource && *d->audioSource)
            clip.audioSource = std::string(d->audioSource);
        clip.audioImporter = OptionalText(d->audioImporter);
        clip.audioLoop = d->audioLoop;
        clip.startMs = d->startMs;
        clip.endMs = d->endMs;
        // Both arrays are in the order left, top, right, bottom.
        const int32_t crop[4] = {d->cropLeft, d->cropTop, d->cropRight, d->cropBottom};
        const int32_t pad[4] = {d->padLeft, d->padTop, d->padRight, d->padBottom};
        std::copy(crop, crop + 4, clip.crop);
        std::copy(pad, pad + 4, clip.pad);
        clip.reserved[0] = d->reserved44;
        clip.reserved[1] = d->reserved48;
        return PutClip(track, clip);
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

void CSimpleEditTimeLine::Reset()
{
    // The handle counter restarts at 0 along with the timeline; the change callback lives outside
    // the timeline and is kept.
    state_->timeline = {};
    state_->nextHandle = 0;
}

void CSimpleEditTimeLine::SetVolume(int32_t track, double volume)
{
    try {
        // An unknown track throws inside Segment and is caught here, so this void method gives its
        // caller no sign of failure.
        Segment(track).volume = volume;
    }
    KALVO_CATCH_ALL(kSource)
}

void CSimpleEditTimeLine::SetDeinterlace(int32_t track, bool on)
{
    try {
        Segment(track).deinterlace = on;
    }
    KALVO_CATCH_ALL(kSource)
}

int32_t CSimpleEditTimeLine::CreateElement(int32_t track)
{
    try {
        MediaCore::SeixElement element;
        element.handle = state_->nextHandle;
        // Segment runs before the increment, so a bad track uses up no handle.
        Segment(track).elements.push_back(element);
        return state_->nextHandle++;
    }
    KALVO_CATCH_ALL(kSource)
    return -1;
}

bool CSimpleEditTimeLine::AddEffect(int32_t track, int32_t handle, const char* name, const char** names,
                                    const char** values)
{
    try {
        if (!name)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        MediaCore::SeixElement& e = Element(track, handle);
        e.kind = MediaCore::SeixElement::kEffect;
        e.effectName = name;
        // A repeated call replaces the effect's parameters rather than adding to them.
        e.params.clear();
        // `names` ends at a null entry and `values` runs parallel to it. A missing value adds its
        // name with "" and ends the list: names {"a","b",null} with values {"1",null} gives a=1,
        // b="". With `values` null, only the first name is kept.
        for (size_t i = 0; names && names[i]; ++i) {
            const char* value = values ? values[i] : nullptr;
            e.params.emplace_back(names[i], value ? value : "");
            if (!value)
                break;
        }
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool CSimpleEditTimeLine::AddOverlay(int32_t track, int32_t handle, const char* source, const char* markup,
                                     const KMOverlayRecord* r)
{
    try {
        if (!source || !r)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        MediaCore::SeixElement& e = Element(track, handle);
        // Turns the element into an overlay whatever it held before.
        e.kind = MediaCore::SeixElement::kOverlay;
        MediaCore::SeixOverlay& o = e.overlay;
        o.source = source;
        o.markup = OptionalText(markup);
        o.marker = r->marker;
        o.layer = r->layer;
        o.x = r->x;
        o.y = r->y;
        o.kind = r->kind;
        o.width = r->width;
        o.height = r->height;
        o.extraPath1 = FixedText(r->extraPath1, sizeof r->extraPath1);
        o.extraPath2 = FixedText(r->extraPath2, sizeof r->extraPath2);
        o.left = r->left;
        o.top = r->top;
        o.startMs = r->startMs;
        o.endMs = r->endMs;
        o.startAlpha = r->startAlpha;
        o.endAlpha = r->endAlpha;
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

void CSimpleEditTimeLine::SetAudioFades(int32_t track, int32_t fadeInMs, int32_t fadeOutMs)
{
    try {
        MediaCore::SeixSegment& s = Segment(track);
        // Negative fades become 0.
        s.fadeInMs = std::max(0, fadeInMs);
        s.fadeOutMs = std::max(0, fadeOutMs);
    }
    KALVO_CATCH_ALL(kSource)
}

void CSimpleEditTimeLine::SetMediaFormat(int32_t track, KMMediaFormatRecord* format)
{
    try {
        if (!format)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        MediaCore::SeixSegment& s = Segment(track);
        // Zero sizes are measured by opening the clip without audio, and the measured size is
        // written back into the caller's record too.
        if (format->width == 0 || format->height == 0) {
            // The segment's picture after crop and effects fills the zero sizes.
            MediaCore::ClipOptions options;
            options.wantAudio = false;
            auto source = MediaCore::OpenClipSource(s.clip.source, s.clip.importer, options, {});
            auto [w, h] = MediaCore::EditedPictureSize(s, *source, MediaCore::ElementPainter(s, {}));
            if (format->width == 0)
                format->width = static_cast<uint32_t>(w);
            if (format->height == 0)
                format->height = static_cast<uint32_t>(h);
        }
        s.hasMediaFormat = true;
        // Copies as many bytes as s.mediaFormat holds from the caller's record.
        memcpy(s.mediaFormat, format, sizeof s.mediaFormat);
    }
    KALVO_CATCH_ALL(kSource)
}

void CSimpleEditTimeLine::SetChangeCallback(AVBased::IOnItemChangedCallBack* callback)
{
    // Atomic, so play sources reading it with load see a whole pointer.
    state_->callback.store(callback);
}

void CSimpleEditTimeLine::SetAudioRange(int32_t track, int32_t startMs, int32_t endMs)
{
    try {
        MediaCore::SeixSegment& s = Segment(track);
        // The range is stored as given, with no check that start comes before end.
        s.hasAudioRange = true;
        s.audioRangeStartMs = startMs;
        s.audioRangeEndMs = endMs;
    }
    KALVO_CATCH_ALL(kSource)
}

int32_t CSimpleEditTimeLine::GetSegmentCount()
{
    return static_cast<int32_t>(state_->timeline.segments.size());
}

int64_t CSimpleEditTimeLine::GetLengthMs()
{
    try {
        // Each call renders the model afresh to find its length; failure returns -1.
        MediaCore::TimelineRenderer renderer(state_->timeline, {});
        return renderer.LengthUs() / 1000;
    }
    KALVO_CATCH_ALL(kSource)
    return -1;
}

} // namespace Dravik
