// The content behind one clip: a media file, a still picture or a nested
// timeline, opened by source name (a path or media-selection string) and
// importer name. Pictures come at the source's own size, sound in the core
// format (48 kHz stereo 16-bit).
#pragma once

#include "audio_reader.h"
#include "picture.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace MediaCore {

// The chain of ".seix" files being opened, to refuse cycles and deep nesting.
struct NestingChain {
    std::vector<std::string> files;
};

class ClipSource {
public:
    virtual ~ClipSource() = default;
    virtual bool HasVideo() const = 0;
    virtual bool HasAudio() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The rate of the source's pictures (25 for stills).
    virtual AVRational FrameRate() const = 0;
    virtual int64_t DurationUs() const = 0;
    // BGRA.
    virtual Picture PictureAt(int64_t us) = 0;
    // In whatever pixel format the source has (the encoder converts once).
    virtual Picture NativePictureAt(int64_t us) { return PictureAt(us); }
    // The same, possibly without black bars it still needs, which `bars`
    // then holds (in the picture's pixels; the picture and its bars make
    // the source's size).
    virtual Picture NativePictureWithBars(int64_t us, Bars* bars)
    {
        *bars = Bars();
        return NativePictureAt(us);
    }
    // 48 kHz samples from position `pos`, interleaved in the channel count
    // the source was opened with (silence where there is none).
    virtual void AudioAt(int64_t pos, int count, int16_t* out) = 0;
    // 0 progressive, 1 interlaced top field first, 2 bottom field first.
    virtual int FieldOrder() const { return 0; }
    // Which importer reads it: "FFImporter", "ImageImporter" or "SimpleEditImporter".
    virtual const char* ImporterName() const = 0;
    // How many pictures a fresh source decodes before it can show the one
    // at `us` (0 when free or not known).
    virtual int64_t PicturesBefore(int64_t) const { return 0; }
    // Lets go of what can be read again when next asked for (a still's
    // picture), once the timeline has moved past the source.
    virtual void Release() {}
    // BGRA at width x height for a thumbnail, scaled once from the source's
    // own picture (not from a full-size BGRA picture) by averaging.
    virtual Picture SizedPictureAt(int64_t us, int width, int height)
    {
        return sizer_.Scale(NativePictureAt(us), width, height);
    }

protected:
    Scaler sizer_{true};
};

struct ClipOptions {
    bool deinterlace = false;
    bool wantVideo = true;
    bool wantAudio = true;
    int threads = 1;            // of a video's decoder; 0: by the picture's size
    int channels = kChannels;   // of the sound read: 2, or 6 for a surround disc
};

// Opens a source; throws with the pending-error code on failure. An
// importer name of "ImageImporter" or a picture path gives a still,
// ".seix" a nested timeline, anything else a media file.
std::unique_ptr<ClipSource> OpenClipSource(const std::string& name, const std::optional<std::string>& importer,
                                           const ClipOptions& options, const NestingChain& chain);

// A black still of the given size, for pictures that cannot be read inside
// a timeline.
std::unique_ptr<ClipSource> BlackClipSource(int width, int height, int64_t durationUs, int channels = kChannels);

// The file's path with its version (modification time and size), for
// caches of what was read from it; empty when the file cannot be found.
std::string FileVersionKey(const std::string& path);

// A picture file as an image for drawing over a title (a logo, a mask, a
// frame); null when it cannot be read. One too big to hold is refused from
// its header, as a still is, rather than run out of memory.
QImage ReadOverlayImage(const std::string& path);

// True when Qt can read the file as a picture.
bool IsPictureFile(const std::string& path);
// True for a picture of more than one frame (an animated GIF or WebP).
bool IsAnimatedPicture(const std::string& path);

// Nominal length of a still picture.
constexpr int64_t kStillDurationUs = 10000000;

} // namespace MediaCore
