// The one timeline renderer: turns a ".seix" timeline into edited pictures
// at the timeline's output size and rate, and its sound at 48 kHz stereo.
// Player, frame grabs and the DVD encoder all read from it, so an edit looks
// the same everywhere.
#pragma once

#include "clip_source.h"
#include "picture.h"
#include "seix_model.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace MediaCore {

class ElementPainter;

class TimelineRenderer {
public:
    // Opens a ".seix" file; nested timelines are opened as they are met.
    // Throws 10021017 for a file that is not a timeline and 10021008
    // "War: seix nesting error" for a cycle or nesting deeper than 16.
    static std::unique_ptr<TimelineRenderer> OpenFile(const std::string& path, const NestingChain& chain = {},
                                                      int threads = 1, int channels = kChannels);
    // Opens every clip to learn its length and size, each video decoded on
    // `threads` threads (0: by its picture's size). The sound comes in
    // `channels` channels: stereo, or 5.1 for a surround disc.
    TimelineRenderer(SeixTimeline timeline, const NestingChain& chain, int threads = 1, int channels = kChannels);
    ~TimelineRenderer();
    TimelineRenderer(const TimelineRenderer&) = delete;
    TimelineRenderer& operator=(const TimelineRenderer&) = delete;

    const SeixTimeline& Timeline() const { return timeline_; }
    bool HasVideo() const { return timeline_.type != 2; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    AVRational FrameRate() const { return frameRate_; }
    int64_t LengthUs() const { return lengthUs_; }
    int SegmentCount() const { return static_cast<int>(segments_.size()); }
    int64_t SegmentStartUs(int index) const { return segments_[index].startUs; }
    int64_t SegmentLengthUs(int index) const { return segments_[index].lengthUs; }
    // The segment playing at `us` (the last one at or after the end; -1 when empty).
    int SegmentAt(int64_t us) const;
    // How many source pictures a fresh renderer decodes before it can show
    // the picture at `us` (0 when not known).
    int64_t PicturesBefore(int64_t us) const;

    // How the title's pictures are made: the field order of segment 0's
    // source when it is interlaced and not deinterlaced (0 progressive, 1
    // top field first, 2 bottom field first).
    int FieldOrder() const;

    // Renders at another size (the encoder asks for the disc's picture size).
    void SetOutputSize(int width, int height);

    // The picture at `us`, frame-exact, at the output size, in BGRA. With
    // `anyFormat`, the picture may come in the source's own pixel format and
    // at its own (edited) size, for the caller to convert once. With `bars`
    // as well, a progressive picture whose last edit is padding comes
    // without its bars, which `bars` then holds for the caller to add as it
    // scales (a letterboxed 4K picture is not copied into a bigger one).
    Picture VideoAt(int64_t us, bool anyFormat = false, Bars* bars = nullptr);
    // The picture at `us` for a thumbnail: BGRA at width x height, scaled
    // once from the source's picture by averaging.
    Picture ThumbnailAt(int64_t us, int width, int height);
    int Channels() const { return channels_; }
    // `count` sample frames from 48 kHz position `pos`, `Channels()` each.
    void AudioAt(int64_t pos, int count, int16_t* out);

private:
    struct Segment {
        int64_t startUs = 0;
        int64_t lengthUs = 0;
        // Segments cut from one file share its source: an opened file and
        // its decoders cost megabytes, a cut list may have thousands.
        std::shared_ptr<ClipSource> source;
        std::shared_ptr<ClipSource> music;   // the clip's own audio source, when it has one
        std::unique_ptr<ElementPainter> painter;
    };
    void OpenSegments();
    void ChooseGeometry();
    int64_t SourceTimeUs(const Segment& segment, int index, int64_t offsetUs) const;
    void SegmentAudio(int index, int64_t offset, int count, int16_t* out);
    Picture FixedStill(Segment& segment, const SeixSegment& s, bool plain);

    SeixTimeline timeline_;
    NestingChain chain_;
    int threads_ = 1;
    int channels_ = kChannels;
    std::vector<Segment> segments_;
    std::unique_ptr<ClipSource> audioFile_;
    int width_ = 720;
    int height_ = 576;
    AVRational frameRate_{25, 1};
    int64_t lengthUs_ = 0;
    Scaler pictureScaler_;
    Scaler thumbnailScaler_{true};
    Scaler* outputScaler_ = &pictureScaler_;   // the one scaling to the output size
    Scaler canvasScaler_;
    int shownSegment_ = -1;   // the segment of the last picture asked for
    // The last still shown with nothing drawn on it, and its picture as shown.
    Picture stillPicture_;
    Picture stillScaled_;
};

// The size of a segment's picture from `source` once cropped and painted,
// before its padding.
std::pair<int, int> EditedPictureSize(const SeixSegment& segment, const ClipSource& source,
                                      const ElementPainter& painter);

// The frame rate a timeline asks for: 29.97 (within 0.01) is 30000/1001.
AVRational FrameRateFromDouble(double fps);

} // namespace MediaCore
