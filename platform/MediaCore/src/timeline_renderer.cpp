/*
 * Renders a ".seix" timeline as pictures and sound on one microsecond clock, with segments laid
 * end to end. The constructor runs OpenSegments and then ChooseGeometry, which reads the segments
 * already opened. OpenSegments opens one ClipSource per file and way of reading it, shared by the
 * segments that ask for the same one, and fixes each segment's start and length. VideoAt maps a
 * time to a segment and a source time, frees the previous segment's resources when the segment
 * changes, and either converts the source picture straight for output or crops, paints, pads and
 * scales it. AudioAt puts each segment's samples in place with fades and volume.
 */
#include "timeline_renderer.h"

#include "audio_reader.h"
#include "base_exception.h"
#include "held_files.h"
#include "element_painter.h"
#include "kalvo_log.h"
#include "seix_file.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace MediaCore {

namespace {
const char* const kSource = "MediaCore\\Renderer";
// The most ".seix" files that may be open inside one another.
const size_t kMaxNesting = 16;

int64_t MsToUs(int64_t ms)
{
    return ms * 1000;
}

// av_rescale rounds to the nearest sample. Adjacent segments computed from the same microsecond
// boundary therefore meet with no gap or overlap.
int64_t UsToSamples(int64_t us)
{
    return av_rescale(us, kSampleRate, AV_TIME_BASE);
}

// Resolves links and relative parts, so one file reached by two paths is still found in the
// nesting chain; the path is used as given when realpath fails.
std::string CanonicalPath(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string result = resolved;
    free(resolved);
    return result;
}

// Reads `count` samples at offset `offset` of the region [from, to) of a
// source: looped over the region, or silent after its end.
void ReadRegion(ClipSource* source, int64_t from, int64_t to, bool loop, int64_t offset, int count, int channels,
                int16_t* out)
{
    // Zeroed first, so an empty region or the part past a non-looping end stays silent.
    std::fill(out, out + static_cast<size_t>(count) * channels, int16_t(0));
    int64_t length = to - from;
    if (length <= 0)
        return;
    int done = 0;
    while (done < count) {
        // When looping, the position wraps. In a 1000-sample region, offset 950 with count 100
        // reads 50 samples at 950, then 50 from 0.
        int64_t at = offset + done;
        if (loop)
            at %= length;
        else if (at >= length)
            return;
        // Each read stops at the region's end, so `to` is never crossed.
        int n = static_cast<int>(std::min<int64_t>(count - done, length - at));
        source->AudioAt(from + at, n, out + static_cast<size_t>(done) * channels);
        done += n;
    }
}

} // namespace

// Negative crops count as 0 and each side stays at least 1 (1920 wide, crop 100 left and 20 right
// gives 1800); the segment's painter may then change the size.
std::pair<int, int> EditedPictureSize(const SeixSegment& segment, const ClipSource& source,
                                      const ElementPainter& painter)
{
    const SeixClip& c = segment.clip;
    int w = std::max(1, source.Width() - std::max(0, c.crop[0]) - std::max(0, c.crop[2]));
    int h = std::max(1, source.Height() - std::max(0, c.crop[1]) - std::max(0, c.crop[3]));
    painter.PaintedSize(&w, &h);
    return {w, h};
}

// Rates within 0.01 of 29.97 or 23.976 become the exact 30000/1001 or 24000/1001. NaN, rates up to
// 0.5, and rates above 240 become 25. Others go through av_d2q with denominators up to 100000.
AVRational FrameRateFromDouble(double fps)
{
    if (std::fabs(fps - 29.97) < 0.01)
        return AVRational{30000, 1001};
    if (std::fabs(fps - 23.976) < 0.01)
        return AVRational{24000, 1001};
    if (!(fps > 0.5) || fps > 240)
        return AVRational{25, 1};
    return av_d2q(fps, 100000);
}

std::unique_ptr<TimelineRenderer> TimelineRenderer::OpenFile(const std::string& path, const NestingChain& chain,
                                                             int threads, int channels)
{
    // The chain holds the canonical paths of the files opened above this one. Meeting this file
    // again (a file that includes itself directly or through others), or being 16 deep, throws.
    // The renderer gets the chain with this file added, so the sources nested under it are checked
    // against it.
    std::string canonical = CanonicalPath(path);
    if (chain.files.size() >= kMaxNesting ||
        std::find(chain.files.begin(), chain.files.end(), canonical) != chain.files.end())
        KALVO_THROW(KALVO_ERR_FAILED, "War: seix nesting error: " + path, kSource);
    NestingChain inner = chain;
    inner.files.push_back(canonical);
    return std::make_unique<TimelineRenderer>(LoadSeixFile(path), inner, threads, channels);
}

TimelineRenderer::TimelineRenderer(SeixTimeline timeline, const NestingChain& chain, int threads, int channels)
    : timeline_(std::move(timeline)), chain_(chain), threads_(std::max(0, threads)), channels_(std::max(1, channels))
{
    OpenSegments();
    ChooseGeometry();
}

TimelineRenderer::~TimelineRenderer() = default;

void TimelineRenderer::OpenSegments()
{
    // A timeline-wide audio file replaces all segment sound, so no segment then opens its own
    // audio or music.
    bool replaced = timeline_.audioFile.has_value();
    if (replaced) {
        ClipOptions options;
        options.wantVideo = false;
        options.channels = channels_;
        audioFile_ = OpenClipSource(timeline_.audioFile->path, timeline_.audioFile->importer, options, chain_);
    }
    // One source per file and way of reading it; the segments take turns.
    std::map<std::string, std::shared_ptr<ClipSource>> opened;
    auto open = [&](const std::string& name, const std::optional<std::string>& importer, const ClipOptions& o) {
        // The key holds the name, the importer (or "-" when chosen by content) and the three
        // option flags. Segments with equal keys share one ClipSource, including its read state.
        std::string key = name + '\n' + (importer ? "=" + *importer : "-") + '\n' + std::to_string(o.deinterlace) +
                          std::to_string(o.wantVideo) + std::to_string(o.wantAudio);
        auto found = opened.find(key);
        if (found != opened.end())
            return found->second;
        std::shared_ptr<ClipSource> source = OpenClipSource(name, importer, o, chain_);
        opened.emplace(key, source);
        return source;
    };
    int64_t start = 0;
    for (SeixSegment& s : timeline_.segments) {
        Segment segment;
        ClipOptions options;
        options.deinterlace = s.deinterlace;
        options.threads = threads_;
        options.channels = channels_;
        // Audio-only timelines (type 2) open no video.
        options.wantVideo = timeline_.type != 2;
        options.wantAudio = !replaced && !s.clip.audioSource;
        try {
            segment.source = open(s.clip.source, s.clip.importer, options);
        } catch (const CBaseException& e) {
            // An unreadable still renders black, so a slideshow with a lost
            // picture still builds; any other source fails the timeline.
            bool still = s.clip.importer && *s.clip.importer == "ImageImporter";
            if (!still || e.code() == KALVO_ERR_FAILED)
                throw;
            // Not one that an output checked and that changed since.
            KalvoBased::ThrowIfAnyHeldFileChanged(kSource);
            KALVO_LOG(KALVO_LOG_WARNING, "%s; drawn black", e.message().c_str());
            // The black picture takes media format words 1 and 2 as its size, else 720x576.
            int w = s.mediaFormat[1] ? static_cast<int>(s.mediaFormat[1]) : 720;
            int h = s.mediaFormat[2] ? static_cast<int>(s.mediaFormat[2]) : 576;
            segment.source = BlackClipSource(w, h, kStillDurationUs, channels_);
        }
        if (s.clip.audioSource && !replaced) {
            ClipOptions audio;
            audio.wantVideo = false;
            audio.channels = channels_;
            segment.music = open(*s.clip.audioSource, s.clip.audioImporter, audio);
        }
        int64_t clipStart = MsToUs(s.clip.startMs);
        int64_t sourceLength = segment.source->DurationUs();
        // Only warns; the source time is simply past the end.
        if (clipStart > 0 && sourceLength > 0 && clipStart >= sourceLength && segment.source->HasVideo() &&
            std::string(segment.source->ImporterName()) == "FFImporter")
            KALVO_LOG(KALVO_LOG_WARNING,
                      "War: The clip of %s starts at %.2f s, past its end at %.2f s: its last picture is shown",
                      s.clip.source.c_str(), clipStart / 1e6, sourceLength / 1e6);
        // An end gives end minus start, floored at 0 (start 2000 ms, end 5000 ms gives 3000000
        // µs). Otherwise word 0 of the media format counts as milliseconds when positive and below
        // INT32_MAX. Otherwise the rest of the source is used. A segment may end up with length 0.
        if (s.clip.endMs >= 0)
            segment.lengthUs = std::max<int64_t>(0, MsToUs(s.clip.endMs) - clipStart);
        else if (s.hasMediaFormat && s.mediaFormat[0] > 0 && s.mediaFormat[0] < INT32_MAX)
            segment.lengthUs = MsToUs(s.mediaFormat[0]);
        else
            segment.lengthUs = std::max<int64_t>(0, segment.source->DurationUs() - clipStart);
        segment.startUs = start;
        start += segment.lengthUs;
        segment.painter = std::make_unique<ElementPainter>(s, chain_, timeline_.type == 1);
        segments_.push_back(std::move(segment));
    }
    lengthUs_ = start;
}

void TimelineRenderer::ChooseGeometry()
{
    // segments_ holds one entry per timeline segment, so segments_[0] exists whenever `first`
    // does.
    const SeixSegment* first = timeline_.segments.empty() ? nullptr : &timeline_.segments[0];
    // Frame rate: the timeline's, else segment 0's media format, else its source's.
    if (timeline_.hasFrameRate && timeline_.frameRate > 0)
        frameRate_ = FrameRateFromDouble(timeline_.frameRate);
    else if (first && first->hasMediaFormat && first->mediaFormat[5] != 0 && first->mediaFormat[4] != 0)
        frameRate_ = AVRational{static_cast<int>(first->mediaFormat[4]), static_cast<int>(first->mediaFormat[5])};
    else if (first && segments_[0].source->HasVideo())
        frameRate_ = segments_[0].source->FrameRate();
    // Any rate that is not positive, or is above 240, falls back to 25/1.
    if (frameRate_.num <= 0 || frameRate_.den <= 0 || av_q2d(frameRate_) > 240)
        frameRate_ = AVRational{25, 1};

    // Output size: the timeline's, else a menu's canvas, else segment 0's picture.
    if (timeline_.hasOutputSize && timeline_.outputSize[0] > 0 && timeline_.outputSize[1] > 0) {
        width_ = timeline_.outputSize[0];
        height_ = timeline_.outputSize[1];
        return;
    }
    // With no size chosen, width_ and height_ are left as they are.
    if (!first)
        return;
    if (timeline_.type == 1 && first->mediaFormat[1] > 0 && first->mediaFormat[2] > 0) {
        width_ = static_cast<int>(first->mediaFormat[1]);
        height_ = static_cast<int>(first->mediaFormat[2]);
        return;
    }
    const ClipSource* source = segments_[0].source.get();
    if (!source->HasVideo())
        return;
    const SeixClip& c = first->clip;
    auto [w, h] = EditedPictureSize(*first, *source, *segments_[0].painter);
    // Edited size plus padding: 1920x1080 with top and bottom pads of 140 gives 1920x1360.
    width_ = std::max(1, w + c.pad[0] + c.pad[2]);
    height_ = std::max(1, h + c.pad[1] + c.pad[3]);
}

int TimelineRenderer::FieldOrder() const
{
    // Only segment 0 decides the field order; 0 means progressive.
    if (segments_.empty() || !HasVideo() || timeline_.segments[0].deinterlace)
        return 0;
    return segments_[0].source->FieldOrder();
}

void TimelineRenderer::SetOutputSize(int width, int height)
{
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

// Picks the first segment ending after `us`. For segments of 2 s and 3 s, 2000000 µs gives 1, and
// 6 s gives the last segment that has a length.
int TimelineRenderer::SegmentAt(int64_t us) const
{
    if (segments_.empty())
        return -1;
    for (size_t i = 0; i < segments_.size(); ++i)
        if (us < segments_[i].startUs + segments_[i].lengthUs)
            return static_cast<int>(i);
    // At or past the end: the last segment that has a length.
    for (size_t i = segments_.size(); i-- > 0;)
        if (segments_[i].lengthUs > 0)
            return static_cast<int>(i);
    return static_cast<int>(segments_.size()) - 1;
}

int64_t TimelineRenderer::SourceTimeUs(const Segment& segment, int index, int64_t offsetUs) const
{
    int64_t clipStart = MsToUs(timeline_.segments[index].clip.startMs);
    int64_t sourceLength = segment.source->DurationUs();
    // Negative offsets count as 0.
    int64_t t = clipStart + std::max<int64_t>(0, offsetUs);
    // A clip longer than its source repeats the source from the clip start.
    if (sourceLength > clipStart && t >= sourceLength)
        t = clipStart + (t - clipStart) % (sourceLength - clipStart);
    return t;
}

int64_t TimelineRenderer::PicturesBefore(int64_t us) const
{
    int index = HasVideo() ? SegmentAt(us) : -1;
    if (index < 0 || !segments_[index].source || !segments_[index].source->HasVideo())
        return 0;
    const Segment& segment = segments_[index];
    return segment.source->PicturesBefore(SourceTimeUs(segment, index, us - segment.startUs));
}

Picture TimelineRenderer::VideoAt(int64_t us, bool anyFormat, Bars* bars)
{
    // Bars are cleared first, so a path that returns no bars leaves none set.
    if (bars)
        *bars = Bars();
    int index = HasVideo() ? SegmentAt(us) : -1;
    // With no video or no segment, a new picture at the output size is returned.
    if (index < 0)
        return NewPicture(width_, height_);
    if (index != shownSegment_) {
        // What the segment left behind made its pictures; the show has moved on.
        if (shownSegment_ >= 0 && shownSegment_ < SegmentCount()) {
            segments_[shownSegment_].painter->Release();
            // A source shared with the new segment is kept.
            if (segments_[shownSegment_].source != segments_[index].source)
                segments_[shownSegment_].source->Release();
        }
        shownSegment_ = index;
        stillPicture_.reset();
        stillScaled_.reset();
    }
    Segment& segment = segments_[index];
    const SeixSegment& s = timeline_.segments[index];
    // Clamped into the segment, so a time past its end shows its last moment.
    int64_t offset = std::clamp<int64_t>(us - segment.startUs, 0, std::max<int64_t>(0, segment.lengthUs - 1));
    if (!segment.source->HasVideo())
        return NewPicture(width_, height_);
    const SeixClip& c = s.clip;
    bool plain = !c.crop[0] && !c.crop[1] && !c.crop[2] && !c.crop[3] && !c.pad[0] && !c.pad[1] && !c.pad[2] &&
                 !c.pad[3] && timeline_.type != 1 && segment.painter->Empty();
    // A still with no elements always goes to FixedStill, cropped or padded or not.
    if (segment.painter->Empty() && std::string(segment.source->ImporterName()) == "ImageImporter")
        return FixedStill(segment, s, plain);
    if (plain) {
        // No edits: one conversion straight to what the caller needs. A
        // nested timeline's padded picture comes without its bars, which a
        // picture made here is scaled between, or a caller taking them gets.
        Bars inner;
        Picture native = segment.source->NativePictureWithBars(SourceTimeUs(segment, index, offset), &inner);
        // A nested still gives the same picture over and over: it is
        // scaled once.
        if (!anyFormat && native == stillPicture_ && stillScaled_ && stillScaled_->width == width_ &&
            stillScaled_->height == height_)
            return stillScaled_;
        // The output picture is scaled between the inner bars and cached, unless the source is
        // interlaced and has bars.
        if (!anyFormat && (!inner.Any() || FieldOrder() == 0)) {
            stillScaled_ = outputScaler_->ScaleBarred(native, inner, width_, height_);
            stillPicture_ = native;
            return stillScaled_;
        }
        if (!inner.Any())
            return native;
        // Bars are handed back only when picture plus bars exactly make the output size and the
        // output is progressive.
        if (bars && anyFormat && FieldOrder() == 0 && native->width + inner.left + inner.right == width_ &&
            native->height + inner.top + inner.bottom == height_) {
            *bars = inner;
            return native;
        }
        // A caller that takes no bars gets the picture at this timeline's
        // size, scaled straight between them: a portrait clip's bars would
        // make a padded picture three times its width, only to be shrunk.
        if (FieldOrder() == 0)
            return outputScaler_->ScaleBarred(native, inner, width_, height_);
        // Interlaced output is padded fully and then scaled, unless any format will do.
        native = PadPicture(native, inner.left, inner.top, inner.right, inner.bottom);
        return anyFormat ? native : outputScaler_->Scale(native, width_, height_);
    }
    // Edits work on the decoder's own YUV where they can (cuts on the chroma
    // grid, effects that need no RGB; for a caller taking any format,
    // overlays blended in place too), so the picture is converted once.
    Picture picture = segment.source->NativePictureAt(SourceTimeUs(segment, index, offset));
    picture = CropPicture(picture, s.clip.crop[0], s.clip.crop[1], s.clip.crop[2], s.clip.crop[3]);
    if (timeline_.type == 1 && s.mediaFormat[1] > 0 && s.mediaFormat[2] > 0)
        picture = canvasScaler_.Scale(picture, static_cast<int>(s.mediaFormat[1]), static_cast<int>(s.mediaFormat[2]));
    picture = segment.painter->Paint(picture, offset, segment.lengthUs,
                                     av_rescale(AV_TIME_BASE, frameRate_.den, frameRate_.num), anyFormat);
    const Bars pad{s.clip.pad[0], s.clip.pad[1], s.clip.pad[2], s.clip.pad[3]};
    // A caller taking any format gets the pad as bars only for a non-BGRA picture with no negative
    // pad side and progressive output.
    if (bars && anyFormat && picture->format != AV_PIX_FMT_BGRA && pad.left >= 0 && pad.top >= 0 &&
        pad.right >= 0 && pad.bottom >= 0 && FieldOrder() == 0) {
        *bars = pad;
        return picture;
    }
    picture = PadPicture(picture, pad.left, pad.top, pad.right, pad.bottom);
    if (anyFormat && picture->format != AV_PIX_FMT_BGRA)
        return picture;
    return outputScaler_->Scale(picture, width_, height_, FieldOrder() != 0);
}

// Output size and scaler are swapped for the call. Restore's destructor puts them back even if
// VideoAt throws, and the still cache is dropped both ways so thumbnails and full pictures never
// reuse each other's scaled still.
Picture TimelineRenderer::ThumbnailAt(int64_t us, int width, int height)
{
    struct Restore {
        TimelineRenderer& renderer;
        int width, height;
        ~Restore()
        {
            renderer.width_ = width;
            renderer.height_ = height;
            renderer.outputScaler_ = &renderer.pictureScaler_;
            // A still scaled for the thumbnail is not the picture's.
            renderer.stillScaled_.reset();
        }
    } restore{*this, width_, height_};
    SetOutputSize(width, height);
    outputScaler_ = &thumbnailScaler_;
    stillScaled_.reset();
    return VideoAt(us);
}

Picture TimelineRenderer::FixedStill(Segment& segment, const SeixSegment& s, bool plain)
{
    // A still with nothing drawn on it gives the same picture all along:
    // crop, place and scale it once, not for every picture it shows in (a
    // photo may be 12 megapixels).
    Picture still = segment.source->PictureAt(0);
    // The cache needs the same still at the same output size; after a thumbnail, the still is
    // scaled again.
    if (still == stillPicture_ && stillScaled_ && stillScaled_->width == width_ && stillScaled_->height == height_)
        return stillScaled_;
    Picture picture = CropPicture(still, s.clip.crop[0], s.clip.crop[1], s.clip.crop[2], s.clip.crop[3]);
    if (timeline_.type == 1 && s.mediaFormat[1] > 0 && s.mediaFormat[2] > 0)
        picture = canvasScaler_.Scale(picture, static_cast<int>(s.mediaFormat[1]), static_cast<int>(s.mediaFormat[2]));
    picture = PadPicture(picture, s.clip.pad[0], s.clip.pad[1], s.clip.pad[2], s.clip.pad[3]);
    stillPicture_ = still;
    // Scaled as interlaced only when the still is not plain and the field order is not 0.
    stillScaled_ = outputScaler_->Scale(picture, width_, height_, !plain && FieldOrder() != 0);
    return stillScaled_;
}

// `offset` and `count` are in samples from the segment's start. A timeline audio file takes
// precedence, then the segment's music, then the clip's own sound.
void TimelineRenderer::SegmentAudio(int index, int64_t offset, int count, int16_t* out)
{
    Segment& segment = segments_[index];
    const SeixSegment& s = timeline_.segments[index];
    if (audioFile_) {
        // The replacement runs on the timeline's clock, starting where
        // segment 0's clip starts in its source.
        int64_t origin = UsToSamples(MsToUs(timeline_.segments[0].clip.startMs));
        // With segment 0's clip at 2 s, the timeline's start reads the audio file at 2 s.
        int64_t at = origin + UsToSamples(segment.startUs) + offset;
        ReadRegion(audioFile_.get(), 0, UsToSamples(audioFile_->DurationUs()), timeline_.audioFile->loop != 0, at,
                   count, channels_, out);
    } else if (segment.music) {
        int64_t from = s.hasAudioRange ? UsToSamples(MsToUs(s.audioRangeStartMs)) : 0;
        // The range end counts only when it is past the range start; otherwise the music plays to
        // its end.
        int64_t to = s.hasAudioRange && s.audioRangeEndMs > s.audioRangeStartMs
                         ? UsToSamples(MsToUs(s.audioRangeEndMs))
                         : UsToSamples(segment.music->DurationUs());
        ReadRegion(segment.music.get(), from, to, s.clip.audioLoop != 0, offset, count, channels_, out);
    } else {
        int64_t clipStart = UsToSamples(MsToUs(s.clip.startMs));
        int64_t sourceLength = UsToSamples(segment.source->DurationUs());
        // The clip's sound loops from the clip start when the source is longer; otherwise it reads
        // straight on without looping.
        bool wraps = sourceLength > clipStart;
        ReadRegion(segment.source.get(), clipStart, wraps ? sourceLength : clipStart + offset + count, wraps,
                   offset, count, channels_, out);
    }
    // Fades, then volume.
    int64_t length = UsToSamples(segment.lengthUs);
    int64_t fadeIn = UsToSamples(MsToUs(s.fadeInMs));
    int64_t fadeOut = UsToSamples(MsToUs(s.fadeOutMs));
    bool unity = std::fabs(s.volume - 1.0) < 1e-9;
    // At volume 1 with no fades, the samples are left untouched.
    if (unity && fadeIn <= 0 && fadeOut <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        int64_t o = offset + i;
        double gain = s.volume;
        if (fadeIn > 0 && o < fadeIn)
            gain *= double(o) / double(fadeIn);
        // Fades are linear. With a 1000-sample fade-out, 250 samples before the end the gain is
        // multiplied by 0.25.
        if (fadeOut > 0 && length - o < fadeOut)
            gain *= std::max(0.0, double(length - o) / double(fadeOut));
        for (int c = 0; c < channels_; ++c) {
            int16_t& sample = out[i * channels_ + c];
            // Clamped to 16 bits, so a volume above 1 saturates rather than wrapping.
            sample = static_cast<int16_t>(std::clamp(std::lround(sample * gain), -32768L, 32767L));
        }
    }
}

// `pos` is a sample position on the timeline. The output starts silent, and each segment
// overlapping the request is rendered into scratch space and copied into place; gaps stay silent.
void TimelineRenderer::AudioAt(int64_t pos, int count, int16_t* out)
{
    std::fill(out, out + static_cast<size_t>(count) * channels_, int16_t(0));
    std::vector<int16_t> piece;
    for (size_t i = 0; i < segments_.size(); ++i) {
        int64_t begin = UsToSamples(segments_[i].startUs);
        int64_t end = UsToSamples(segments_[i].startUs + segments_[i].lengthUs);
        // A segment over samples 1000 to 3000, asked for 1000 samples at 2500, renders 500 from
        // its offset 1500 into the start of `out`.
        int64_t from = std::max(pos, begin);
        int64_t to = std::min(pos + count, end);
        if (from >= to)
            continue;
        int n = static_cast<int>(to - from);
        piece.assign(static_cast<size_t>(n) * channels_, 0);
        SegmentAudio(static_cast<int>(i), from - begin, n, piece.data());
        std::copy(piece.begin(), piece.end(), out + (from - pos) * channels_);
    }
}

} // namespace MediaCore
