#include "clip_source.h"

#include "audio_reader.h"
#include "base_exception.h"
#include "kalvo_log.h"
#include "kmmediaselection.h"
#include "media_probe.h"
#include "held_files.h"
#include "regular_file.h"
#include "seix_file.h"
#include "timeline_renderer.h"
#include "video_reader.h"

#include <QImage>
#include <QImageReader>

extern "C" {
#include <libavutil/imgutils.h>
}

#include <condition_variable>
#include <mutex>

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>

#include <sys/stat.h>

namespace MediaCore {

namespace {
const char* const kSource = "MediaCore\\Source";
const int64_t kSoundOverrunUs = 100000;
const int64_t kMaxPicturePixels = 100000000;
// Pictures read in turns (BigRead).
const int64_t kBigPicturePixels = 8000000;

Picture LoadPicture(const std::string& path);

class StillSource final : public ClipSource {
public:
    StillSource(Picture picture, int64_t durationUs, int channels)
        : picture_(std::move(picture)), width_(picture_->width), height_(picture_->height), durationUs_(durationUs),
          channels_(channels)
    {
    }
    // A picture file, read when its picture is first asked for: a show of
    // a hundred photos opens them all to learn their sizes.
    StillSource(std::string path, int width, int height, int64_t durationUs, int channels)
        : path_(std::move(path)), width_(width), height_(height), durationUs_(durationUs), channels_(channels)
    {
    }
    bool HasVideo() const override { return true; }
    bool HasAudio() const override { return false; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    AVRational FrameRate() const override { return AVRational{25, 1}; }
    int64_t DurationUs() const override { return durationUs_; }
    Picture PictureAt(int64_t) override
    {
        if (!picture_) {
            try {
                picture_ = LoadPicture(path_);
            } catch (const CBaseException& e) {
                // A photo cut or rewritten while an output reads it is not
                // drawn black on the disc: the output fails.
                KalvoBased::ThrowIfAnyHeldFileChanged(kSource);
                // Its header read well when it was opened; the rest is damaged.
                KALVO_LOG(KALVO_LOG_WARNING, "%s; drawn black", e.message().c_str());
                picture_ = NewPicture(width_, height_);
            }
        }
        return picture_;
    }
    void AudioAt(int64_t, int count, int16_t* out) override { std::fill(out, out + count * channels_, int16_t(0)); }
    const char* ImporterName() const override { return "ImageImporter"; }
    void Release() override
    {
        if (!path_.empty())
            picture_.reset();
    }

private:
    std::string path_;   // empty: the picture was given
    Picture picture_;
    int width_;
    int height_;
    int64_t durationUs_;
    int channels_;
};

class FileSource final : public ClipSource {
public:
    FileSource(const std::string& path, int movie, int videoId, int audioId, const ClipOptions& options)
    {
        MediaProbe probe = ProbeMedia(path);
        if (movie >= probe.MovieCount())
            KALVO_THROW(KALVO_ERR_BAD_FILE, "Err: " + path + " has no movie " + std::to_string(movie), kSource);
        const StreamProbe* video = options.wantVideo ? probe.Select(1, videoId, movie) : nullptr;
        const StreamProbe* audio = options.wantAudio ? probe.Select(2, audioId, movie) : nullptr;
        if (video) {
            video_ = std::make_unique<VideoReader>(path, video->index, options.deinterlace, options.threads);
            if (video->interlaced && !options.deinterlace)
                fieldOrder_ = video->bottomFirst ? 2 : 1;
            durationUs_ = video_->DurationUs();
        }
        if (audio) {
            audio_ = std::make_unique<AudioReader>(path, audio->index, options.channels);
            // Sound that runs on past the pictures plays over the last one,
            // so nothing is lost; an encoder's padding of a few ms at the
            // end of the sound does not count.
            int64_t soundUs = av_rescale(audio_->LengthSamples(), AV_TIME_BASE, kSampleRate);
            if (soundUs > durationUs_ + kSoundOverrunUs)
                durationUs_ = soundUs;
        }
        channels_ = options.channels;
        if (!video_ && !audio_)
            KALVO_THROW(KALVO_ERR_BAD_FILE, "No Video StreamInfo: " + path + " has no usable stream", kSource);
        if (durationUs_ <= 0)
            durationUs_ = static_cast<int64_t>(probe.durationSec * AV_TIME_BASE);
    }
    bool HasVideo() const override { return video_ != nullptr; }
    bool HasAudio() const override { return audio_ != nullptr; }
    int Width() const override { return video_ ? video_->Width() : 0; }
    int Height() const override { return video_ ? video_->Height() : 0; }
    AVRational FrameRate() const override { return video_ ? video_->FrameRate() : AVRational{25, 1}; }
    int64_t DurationUs() const override { return durationUs_; }
    Picture PictureAt(int64_t us) override
    {
        if (!video_)
            KALVO_THROW(KALVO_ERR_BAD_FILE, "No Video StreamInfo", kSource);
        return scaler_.ToBgra(video_->PictureAt(us));
    }
    Picture NativePictureAt(int64_t us) override
    {
        if (!video_)
            KALVO_THROW(KALVO_ERR_BAD_FILE, "No Video StreamInfo", kSource);
        return video_->PictureAt(us);
    }
    void AudioAt(int64_t pos, int count, int16_t* out) override
    {
        if (audio_)
            audio_->Read(pos, count, out);
        else
            std::fill(out, out + count * channels_, int16_t(0));
    }
    int FieldOrder() const override { return fieldOrder_; }
    const char* ImporterName() const override { return "FFImporter"; }
    int64_t PicturesBefore(int64_t us) const override { return video_ ? video_->PicturesBefore(us) : 0; }

private:
    std::unique_ptr<VideoReader> video_;
    std::unique_ptr<AudioReader> audio_;
    Scaler scaler_;
    int64_t durationUs_ = 0;
    int channels_ = kChannels;
    int fieldOrder_ = 0;
};

class NestedSource final : public ClipSource {
public:
    explicit NestedSource(std::unique_ptr<TimelineRenderer> renderer) : renderer_(std::move(renderer)) {}
    bool HasVideo() const override { return renderer_->HasVideo(); }
    bool HasAudio() const override { return true; }
    int Width() const override { return renderer_->Width(); }
    int Height() const override { return renderer_->Height(); }
    AVRational FrameRate() const override { return renderer_->FrameRate(); }
    int64_t DurationUs() const override { return renderer_->LengthUs(); }
    Picture PictureAt(int64_t us) override { return renderer_->VideoAt(us); }
    Picture NativePictureAt(int64_t us) override
    {
        // The timeline's own format, at the size it reports.
        Picture picture = renderer_->VideoAt(us, true);
        if (picture->width == Width() && picture->height == Height())
            return picture;
        return scaler_.Resize(picture, Width(), Height());
    }
    Picture NativePictureWithBars(int64_t us, Bars* bars) override
    {
        // A padded picture comes without its bars while they make up the
        // size the timeline reports: a caller scaling it down does not
        // copy it into a bigger one first.
        Picture picture = renderer_->VideoAt(us, true, bars);
        if (!bars->Any())
            return picture->width == Width() && picture->height == Height() ? picture
                                                                            : scaler_.Resize(picture, Width(), Height());
        if (picture->width + bars->left + bars->right == Width() && picture->height + bars->top + bars->bottom == Height())
            return picture;
        // Bars that do not make up the timeline's size: the picture is
        // scaled straight between them, not padded into a bigger one first.
        picture = scaler_.ScaleBarred(picture, *bars, Width(), Height());
        *bars = Bars();
        return picture;
    }
    Picture SizedPictureAt(int64_t us, int width, int height) override
    {
        return renderer_->ThumbnailAt(us, width, height);
    }
    void AudioAt(int64_t pos, int count, int16_t* out) override { renderer_->AudioAt(pos, count, out); }
    const char* ImporterName() const override { return "SimpleEditImporter"; }

private:
    std::unique_ptr<TimelineRenderer> renderer_;
    Scaler scaler_;
};

// The name a picture is read by: a file held for an output is read as it
// was checked, wherever it went since.
QString ReaderName(const std::string& path) { return QString::fromUtf8(KalvoBased::HeldPath(path).c_str()); }

// Refuses anything but a regular file before a reader opens it: opening a
// pipe named like a picture would block.
void CheckPictureFile(const std::string& path)
{
    KalvoBased::ThrowIfHeldFileChanged(path, kSource);
    const std::string problem = KalvoBased::RegularFileProblem(KalvoBased::HeldPath(path));
    if (!problem.empty())
        KALVO_THROW(KALVO_ERR_BAD_FILE, "Err: Cannot read picture " + path + ": " + problem, kSource);
}

// The size of the picture a reader reads, as shown (turned as its file
// says); invalid when the header does not tell. A picture is held as 4
// bytes a pixel: one too big to hold is refused before it is read, rather
// than run out of memory.
QSize CheckedPictureSize(QImageReader& reader, const std::string& path)
{
    QSize size = reader.size();
    if (size.isValid() && int64_t(size.width()) * size.height() > kMaxPicturePixels)
        KALVO_THROW(KALVO_ERR_FAILED,
                    "Err: The picture " + path + " is " + std::to_string(size.width()) + " x " +
                        std::to_string(size.height()) + " pixels; pictures of up to " +
                        std::to_string(kMaxPicturePixels / 1000000) + " megapixels can be used",
                    kSource);
    // A picture keeps its shape on a 4:3 or 16:9 title by bars at its own
    // scale; one far wider than high (or the other way) whose barred picture
    // no picture can hold is refused by its shape.
    if (size.isValid()) {
        const int64_t w = size.width(), h = size.height();
        const int64_t barredW = std::max(w, (h * 16 + 8) / 9), barredH = std::max(h, (w * 3 + 3) / 4);
        if (barredW > INT_MAX || barredH > INT_MAX ||
            av_image_check_size(static_cast<unsigned>(barredW), static_cast<unsigned>(barredH), 0, nullptr) < 0)
            KALVO_THROW(KALVO_ERR_FAILED,
                        "Err: The picture " + path + " is " + std::to_string(w) + " x " + std::to_string(h) +
                            " pixels, too " + (w > h ? "wide for its height" : "high for its width") +
                            " to be shown: with the bars that give it a title's shape it would be " +
                            std::to_string(barredW) + " x " + std::to_string(barredH) + " pixels",
                        kSource);
    }
    return size;
}

// Opens a still: its size from the file's header, its picture when first
// shown (at once when the header does not tell the size).
std::unique_ptr<ClipSource> OpenStill(const std::string& path, int channels)
{
    CheckPictureFile(path);
    QImageReader reader(ReaderName(path));
    reader.setAutoTransform(true);
    QSize size = CheckedPictureSize(reader, path);
    if (!size.isValid() || !reader.canRead())
        return std::make_unique<StillSource>(LoadPicture(path), kStillDurationUs, channels);
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return std::make_unique<StillSource>(path, size.width(), size.height(), kStillDurationUs, channels);
}

// A turn at reading a big picture: at most three are read at once. Runs
// encoding one slideshow side by side would otherwise each hold a 12
// megapixel photo as it is read (48 MB), eight at a time.
class BigRead {
public:
    explicit BigRead(bool big) : big_(big)
    {
        if (!big_)
            return;
        std::unique_lock<std::mutex> lock(mutex_);
        free_.wait(lock, [] { return reading_ < kMostAtOnce; });
        ++reading_;
    }
    ~BigRead()
    {
        if (!big_)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        --reading_;
        free_.notify_one();
    }
    BigRead(const BigRead&) = delete;
    BigRead& operator=(const BigRead&) = delete;

private:
    static constexpr int kMostAtOnce = 3;
    static inline std::mutex mutex_;
    static inline std::condition_variable free_;
    static inline int reading_ = 0;
    const bool big_;
};

// Reads a picture file at its full size, straight into a picture of its
// own where Qt decodes in the same byte order (opaque 32-bit pictures, as
// JPEG photos are), so a photo is held once, not twice, while it is read.
Picture ReadPicture(const std::string& path)
{
    CheckPictureFile(path);
    QImageReader reader(ReaderName(path));
    reader.setAutoTransform(true);
    QSize size = CheckedPictureSize(reader, path);
    BigRead turn(int64_t(size.width()) * size.height() >= kBigPicturePixels);
    QImage image;
    Picture direct;
    if (size.isValid() && reader.imageFormat() == QImage::Format_RGB32 &&
        reader.transformation() == QImageIOHandler::TransformationNone) {
        direct = NewPicture(size.width(), size.height());
        image = ImageView(direct);
    }
    if (!reader.read(&image) || image.isNull())
        KALVO_THROW(KALVO_ERR_BAD_FILE,
                    "Err: Cannot read picture " + path + ": " + reader.errorString().toUtf8().toStdString(), kSource);
    if (direct && image.constBits() == direct->data[0])
        return direct;
    direct.reset();
    return PictureFromImage(image);
}

// Pictures read from files, shared while anyone holds them: a slideshow
// puts the same canvas under every photo, and the renderers encoding parts
// of one title side by side read the same files.
Picture LoadPicture(const std::string& path)
{
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<AVFrame>> loaded;
    std::string key = FileVersionKey(path);
    if (key.empty())
        return ReadPicture(path);
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = loaded.find(key);
        if (found != loaded.end())
            if (Picture picture = found->second.lock())
                return picture;
    }
    Picture picture = ReadPicture(path);
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = loaded.begin(); it != loaded.end();)
        it = it->second.expired() ? loaded.erase(it) : std::next(it);
    loaded[key] = picture;
    return picture;
}

} // namespace

std::string FileVersionKey(const std::string& path)
{
    struct stat info = {};
    if (stat(KalvoBased::HeldPath(path).c_str(), &info) != 0)
        return std::string();
    return path + "|" + std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + "|" +
           std::to_string(info.st_size);
}

bool IsAnimatedPicture(const std::string& path)
{
    if (!KalvoBased::RegularFileProblem(KalvoBased::HeldPath(path)).empty())
        return false;
    QImageReader reader(ReaderName(path));
    return reader.supportsAnimation() && reader.imageCount() > 1;
}

QImage ReadOverlayImage(const std::string& path)
{
    CheckPictureFile(path);
    QImageReader reader(ReaderName(path));
    CheckedPictureSize(reader, path);
    return reader.read();
}

bool IsPictureFile(const std::string& path)
{
    // Qt's SVG reader claims any XML file, timelines included.
    if (IsSeixName(path) || !KalvoBased::RegularFileProblem(KalvoBased::HeldPath(path)).empty())
        return false;
    QImageReader reader(ReaderName(path));
    return reader.canRead();
}

std::unique_ptr<ClipSource> BlackClipSource(int width, int height, int64_t durationUs, int channels)
{
    return std::make_unique<StillSource>(NewPicture(width, height), durationUs, channels);
}

std::unique_ptr<ClipSource> OpenClipSource(const std::string& name, const std::optional<std::string>& importer,
                                           const ClipOptions& options, const NestingChain& chain)
{
    CKMMediaSelection selection;
    selection.Parse(name);
    std::string path = selection.Path();
    std::string kind = importer.value_or("");
    if (selection.Prefix() == "ff")
        kind = "FFImporter";
    if (path.empty())
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer: empty source name", kSource);
    bool seix = IsSeixName(path);
    // The timeline importer also takes a plain media file as a one-clip timeline.
    if (kind == "SimpleEditImporter" && !seix)
        kind.clear();
    bool picture = kind == "ImageImporter" || (kind.empty() && !seix && IsPictureFile(path));
    // An animated picture (GIF, WebP) plays as the movie it is.
    if (picture && !IsAnimatedPicture(path))
        return OpenStill(path, options.channels);
    if (seix && kind != "FFImporter" && kind != "ImageImporter") {
        return std::make_unique<NestedSource>(
            TimelineRenderer::OpenFile(path, chain, options.threads == 0 ? 0 : 1, options.channels));
    }
    int videoId = selection.StreamId(1, -2);
    int audioId = selection.StreamId(2, -2);
    return std::make_unique<FileSource>(path, std::max(-1, selection.movieId), videoId, audioId, options);
}

} // namespace MediaCore
