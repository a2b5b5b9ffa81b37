#include "dvd_encoder.h"

#include "audio_reader.h"
#include "disc_picture.h"
#include "gop_plan.h"
#include "run_plan.h"
#include "av_util.h"
#include "base_exception.h"
#include "timeline_renderer.h"
#include "video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Brio {

namespace {

const char* const kSource = "Brio\\Encoder";
const int64_t kDvdMuxRate = 10080000;
// Segments shorter than this are not worth an encoder of their own.
const int64_t kMinSegmentFrames = 150;
// Sound encoded beside parallel runs, kept until the mux: about five minutes
// of AC-3 at 448 kb/s.
const size_t kSoundAheadBytes = 16u << 20;
// A source picture decoded at the disc's size, against one made and encoded.
const double kDecodeShare = 0.35;

void Check(int error, const std::string& what)
{
    if (error < 0)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: " + what + ": " + MediaCore::AvErrorText(error), kSource);
}

int64_t FrameUs(int64_t index, AVRational rate)
{
    return av_rescale(index, int64_t(rate.den) * AV_TIME_BASE, rate.num);
}

int64_t FrameSamples(int64_t index, AVRational rate)
{
    return av_rescale(index, int64_t(MediaCore::kSampleRate) * rate.den, rate.num);
}

// The program stream: the video stream described by an encoder's settings,
// the sound encoded here from the renderer, one continuous clock.
class Muxer {
public:
    Muxer(const std::string& path, const EncodeSettings& s, const VideoEncoder& video,
          MediaCore::TimelineRenderer& sound, int64_t totalSamples)
        : path_(path), settings_(s), sound_(sound), totalSamples_(totalSamples)
    {
        MediaCore::QuietFfmpegLog();
        AVFormatContext* raw = nullptr;
        Check(avformat_alloc_output_context2(&raw, nullptr, "dvd", path.c_str()), "Cannot create the DVD muxer");
        out_ = raw;
        out_->packet_size = 2048;
        av_opt_set_int(out_->priv_data, "muxrate", kDvdMuxRate, 0);
        av_opt_set_int(out_->priv_data, "preload", 500000, 0);
        AddVideo(video.Context());
        OpenAudio();
        Check(avio_open(&out_->pb, path.c_str(), AVIO_FLAG_WRITE), "Cannot write " + path);
        Check(avformat_write_header(out_, nullptr), "Cannot start " + path);
        samples_.resize(static_cast<size_t>(AudioFrameSize()) * sound_.Channels());
    }
    ~Muxer()
    {
        if (out_ && out_->pb)
            avio_closep(&out_->pb);
        avformat_free_context(out_);
        swr_free(&swr_);
    }

    // A video packet with time stamps in frames, `offset` frames later.
    void WriteVideo(AVPacket* packet, int64_t offset)
    {
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts += offset;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += offset;
        // Sound up to the end of this picture, so the muxer interleaves closely.
        int64_t frame = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        SoundUpTo(std::min(totalSamples_, FrameSamples(frame + 2, settings_.frameRate)));
        av_packet_rescale_ts(packet, av_inv_q(settings_.frameRate), videoStream_->time_base);
        packet->stream_index = videoStream_->index;
        Check(av_interleaved_write_frame(out_, packet), "Cannot write " + path_);
    }

    // Encodes the sound while the pictures are made elsewhere, keeping at
    // most `budget` bytes of it for the mux; the rest is encoded as it is
    // written.
    void EncodeSoundAhead(const std::atomic<bool>& stop, size_t budget)
    {
        const int64_t frameSize = AudioFrameSize();
        ahead_ = true;
        struct Off {
            bool& ahead;
            ~Off() { ahead = false; }
        } off{ahead_};
        while (!stop.load() && audioPos_ < totalSamples_ && keptBytes_ < budget)
            EncodeSoundFrame(frameSize);
    }

    void Finish()
    {
        SoundUpTo(totalSamples_);
        SendAudio(nullptr);
        Check(av_write_trailer(out_), "Cannot finish " + path_);
        Check(avio_closep(&out_->pb), "Cannot write " + path_);
    }

private:
    int64_t AudioFrameSize() const { return audio_->frame_size > 0 ? audio_->frame_size : 1536; }

    void AddVideo(const AVCodecContext* v)
    {
        videoStream_ = avformat_new_stream(out_, nullptr);
        Check(avcodec_parameters_from_context(videoStream_->codecpar, v), "Cannot set up the video stream");
        videoStream_->time_base = v->time_base;
        videoStream_->avg_frame_rate = settings_.frameRate;
        videoStream_->sample_aspect_ratio = v->sample_aspect_ratio;
        // The muxer sizes its video buffer from the encoder's VBV figures.
        for (int i = 0; i < v->nb_coded_side_data; ++i) {
            const AVPacketSideData& side = v->coded_side_data[i];
            uint8_t* copy = av_stream_new_side_data(videoStream_, side.type, side.size);
            if (copy)
                memcpy(copy, side.data, side.size);
        }
    }

    void OpenAudio()
    {
        AVCodecID id = settings_.audioCodec == "mp2" ? AV_CODEC_ID_MP2 : AV_CODEC_ID_AC3;
        const AVCodec* codec = avcodec_find_encoder(id);
        if (!codec)
            KALVO_THROW(KALVO_ERR_FAILED, "Err: No " + settings_.audioCodec + " encoder", kSource);
        audioStream_ = avformat_new_stream(out_, nullptr);
        audio_.reset(avcodec_alloc_context3(codec));
        AVCodecContext* a = audio_.get();
        a->sample_rate = MediaCore::kSampleRate;
        av_channel_layout_default(&a->ch_layout, settings_.audioChannels);
        a->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        a->bit_rate = settings_.audioBitRate;
        a->time_base = AVRational{1, MediaCore::kSampleRate};
        Check(avcodec_open2(a, codec, nullptr), "Cannot open the " + settings_.audioCodec + " encoder");
        Check(avcodec_parameters_from_context(audioStream_->codecpar, a), "Cannot set up the audio stream");
        audioStream_->time_base = a->time_base;
        AVChannelLayout rendered{};
        av_channel_layout_default(&rendered, sound_.Channels());
        Check(swr_alloc_set_opts2(&swr_, &a->ch_layout, a->sample_fmt, MediaCore::kSampleRate, &rendered,
                                  AV_SAMPLE_FMT_S16, MediaCore::kSampleRate, 0, nullptr),
              "Cannot convert the sound");
        Check(swr_init(swr_), "Cannot convert the sound");
    }

    void SoundUpTo(int64_t end)
    {
        // Sound encoded ahead is written where it would have been encoded.
        while (!kept_.empty() && kept_.front().fedAt < end) {
            Check(av_interleaved_write_frame(out_, kept_.front().packet.get()), "Cannot write " + path_);
            kept_.pop_front();
        }
        const int64_t frameSize = AudioFrameSize();
        while (kept_.empty() && audioPos_ < end && audioPos_ < totalSamples_)
            EncodeSoundFrame(frameSize);
    }

    void EncodeSoundFrame(int64_t frameSize)
    {
        int count = static_cast<int>(std::min(frameSize, totalSamples_ - audioPos_));
        std::fill(samples_.begin(), samples_.end(), int16_t(0));
        sound_.AudioAt(audioPos_, count, samples_.data());
        MediaCore::FramePtr frame(av_frame_alloc());
        frame->format = audio_->sample_fmt;
        frame->nb_samples = static_cast<int>(frameSize);
        frame->sample_rate = MediaCore::kSampleRate;
        av_channel_layout_copy(&frame->ch_layout, &audio_->ch_layout);
        Check(av_frame_get_buffer(frame.get(), 0), "Out of memory");
        av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, audio_->ch_layout.nb_channels,
                               audio_->sample_fmt);
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples_.data())};
        Check(swr_convert(swr_, frame->extended_data, frame->nb_samples, in, count), "Cannot convert the sound");
        frame->pts = audioPos_;
        fedAt_ = audioPos_;
        SendAudio(frame.get());
        audioPos_ += frameSize;
    }

    void SendAudio(AVFrame* frame)
    {
        Check(avcodec_send_frame(audio_.get(), frame), "Encoding the sound failed");
        MediaCore::PacketPtr packet(av_packet_alloc());
        while (true) {
            int error = avcodec_receive_packet(audio_.get(), packet.get());
            if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
                return;
            Check(error, "Encoding the sound failed");
            av_packet_rescale_ts(packet.get(), audio_->time_base, audioStream_->time_base);
            packet->stream_index = audioStream_->index;
            if (ahead_) {
                keptBytes_ += static_cast<size_t>(packet->size);
                kept_.push_back(Kept{fedAt_, MediaCore::PacketPtr(av_packet_alloc())});
                av_packet_move_ref(kept_.back().packet.get(), packet.get());
                continue;
            }
            Check(av_interleaved_write_frame(out_, packet.get()), "Cannot write " + path_);
        }
    }

    // A sound packet encoded ahead, with the sample its feed started at.
    struct Kept {
        int64_t fedAt;
        MediaCore::PacketPtr packet;
    };
    std::deque<Kept> kept_;
    size_t keptBytes_ = 0;
    bool ahead_ = false;
    int64_t fedAt_ = 0;

    std::string path_;
    EncodeSettings settings_;
    MediaCore::TimelineRenderer& sound_;
    int64_t totalSamples_;
    int64_t audioPos_ = 0;
    std::vector<int16_t> samples_;
    AVFormatContext* out_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    MediaCore::CodecPtr audio_;
    SwrContext* swr_ = nullptr;
};

// An unnamed scratch file beside the destination (gone when closed).
FILE* ScratchFile(const std::string& destination)
{
    std::string pattern = destination + ".seg-XXXXXX";
    int fd = mkstemp(&pattern[0]);
    if (fd < 0)
        KALVO_THROW(KALVO_ERR_WRITE, "Err: Cannot write beside " + destination + ": " + strerror(errno), kSource);
    unlink(pattern.c_str());
    FILE* file = fdopen(fd, "w+b");
    if (!file) {
        close(fd);
        KALVO_THROW(KALVO_ERR_WRITE, "Err: Cannot write beside " + destination, kSource);
    }
    return file;
}

struct PacketHeader {
    int64_t pts;
    int64_t dts;
    int32_t flags;
    int32_t size;
};

// Runs `work` on a worker thread; what it threw, for the thread waiting on it.
std::optional<CBaseException> Caught(const std::function<void()>& work)
{
    try {
        work();
    } catch (const CBaseException& e) {
        return e;
    } catch (const std::exception& e) {
        return CBaseException(KALVO_ERR_STD_EXCEPTION, e.what(), __LINE__, kSource);
    }
    return std::nullopt;
}

// One run's pictures: frames [first, end), encoded by one encoder into a
// scratch file of packets, time stamps in frames from the title's start.
struct Run {
    int64_t first = 0;
    int64_t end = 0;
    FILE* file = nullptr;
    bool done = false;
};

// `title` maps the encoder's time stamps to frames of the title.
void WritePacket(FILE* file, const AVPacket* packet, const std::function<int64_t(int64_t)>& title)
{
    PacketHeader header{title(packet->pts), title(packet->dts), packet->flags, packet->size};
    if (fwrite(&header, sizeof header, 1, file) != 1 ||
        fwrite(packet->data, 1, static_cast<size_t>(packet->size), file) != static_cast<size_t>(packet->size))
        KALVO_THROW(KALVO_ERR_WRITE, "Err: Cannot write a segment: " + std::string(strerror(errno)), kSource);
}

void MuxRun(Muxer& muxer, const Run& run)
{
    rewind(run.file);
    MediaCore::PacketPtr packet(av_packet_alloc());
    PacketHeader header;
    while (fread(&header, sizeof header, 1, run.file) == 1) {
        if (header.size < 0 || av_new_packet(packet.get(), header.size) < 0)
            KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory", kSource);
        if (fread(packet->data, 1, static_cast<size_t>(header.size), run.file) != static_cast<size_t>(header.size))
            KALVO_THROW(KALVO_ERR_BAD_FILE, "Err: A segment was cut short", kSource);
        packet->pts = header.pts;
        packet->dts = header.dts;
        packet->flags = header.flags;
        muxer.WriteVideo(packet.get(), 0);
        av_packet_unref(packet.get());
    }
}

// What the parallel runs of one title share.
class RunPool {
public:
    // `gops` holds the first picture of each GOP; a run starts at one.
    RunPool(const RendererFactory& open, const EncodeSettings& settings, int perRun, int64_t frames,
            const std::vector<int64_t>& gops, const std::vector<bool>& opens, const std::string& destination,
            const std::atomic<bool>& cancel)
        : open_(open), settings_(settings), perRun_(perRun), frames_(frames), gop_(std::max(1, settings.gopLength)),
          gops_(gops), opens_(opens), plan_(static_cast<int64_t>(gops.size()), kMinLateRunFrames / gop_ + 1),
          destination_(destination), cancel_(cancel)
    {
    }
    ~RunPool()
    {
        for (std::thread& w : workers_)
            if (w.joinable())
                w.join();
        for (Run& r : runs_)
            if (r.file)
                fclose(r.file);
    }

    RunPlan& Plan() { return plan_; }

    // What a run starting at each unit pays before its first, in units of
    // work: its warm-up, and the source pictures decoded from the key
    // picture before it (a long-GOP source may hold hundreds), each worth
    // `decodeShare` of a picture encoded.
    std::vector<double> StartCosts(const MediaCore::TimelineRenderer& renderer, double decodeShare) const
    {
        std::vector<double> costs(static_cast<size_t>(plan_.Units()), 0.0);
        for (size_t u = 1; u < costs.size(); ++u) {
            const int64_t first = UnitStart(static_cast<int64_t>(u));
            const int64_t warm = WarmUp(static_cast<int64_t>(u));
            costs[u] = double(warm) / gop_ +
                       double(renderer.PicturesBefore(FrameUs(first - warm, settings_.frameRate))) * decodeShare / gop_;
        }
        return costs;
    }
    int64_t FramesDone() const { return done_.load(); }
    int Running() const { return running_.load(); }
    bool Stopping() const { return stop_.load() || cancel_.load(); }

    // A worker thread of one core, starting its first run at `unit`;
    // `exited` runs on the thread as it ends.
    void Start(int64_t unit, std::function<void()> exited)
    {
        running_.fetch_add(1);
        std::lock_guard<std::mutex> lock(mutex_);
        workers_.emplace_back([this, unit, exited = std::move(exited)] {
            Work(unit);
            exited();
            running_.fetch_sub(1);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ++changes_;
            }
            changed_.notify_all();
        });
    }

    // Waits until a run ends or `timeout` passes.
    void WaitForChange(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, timeout, [&] { return changes_ != seen_; });
        seen_ = changes_;
    }

    void JoinAll()
    {
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            workers.swap(workers_);
        }
        for (std::thread& w : workers)
            w.join();
    }

    // Muxes the ended runs that follow on from what is muxed already, so
    // the title's start is written while its end is still being encoded.
    void MuxReady(Muxer& muxer)
    {
        while (!Stopping()) {
            const Run* next = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                for (const Run& r : runs_)
                    if (r.done && r.first == muxed_)
                        next = &r;
            }
            if (!next)
                return;
            // An ended run is no longer written to, and runs_ only grows
            // while it is muxed (a deque keeps its elements in place).
            MuxRun(muxer, *next);
            muxed_ = next->end;
        }
    }

    // After JoinAll: the rest of the runs, checked to cover the title once.
    void MuxAll(Muxer& muxer)
    {
        if (error_)
            throw *error_;
        if (cancel_.load())
            throw EncodeCancelled();
        MuxReady(muxer);
        if (muxed_ != frames_)
            KALVO_THROW(KALVO_ERR_FAILED, "Err: The parallel parts of the title do not join", kSource);
    }

private:
    // Later runs leave at least this much to each side of a split.
    static const int64_t kMinLateRunFrames = 30;

    int64_t UnitStart(int64_t unit) const
    {
        return unit < static_cast<int64_t>(gops_.size()) ? gops_[static_cast<size_t>(unit)] : frames_;
    }
    // How many pictures before its first a run starting at `unit` codes and
    // throws away (see EncodeRun): the GOP before.
    int64_t WarmUp(int64_t unit) const
    {
        return settings_.closedGop && unit > 0 ? UnitStart(unit) - UnitStart(unit - 1) : 0;
    }

    void Work(int64_t unit)
    {
        std::optional<CBaseException> error = Caught([&] {
            std::unique_ptr<MediaCore::TimelineRenderer> renderer = open_(perRun_);
            renderer->SetOutputSize(settings_.width, settings_.height);
            while (unit >= 0 && !Stopping()) {
                EncodeRun(*renderer, unit);
                unit = plan_.StartLate();
            }
        });
        if (error)
            Fail(*error);
    }

    void Fail(const CBaseException& e)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error_)
            error_ = e;
        stop_.store(true);
    }

    void EncodeRun(MediaCore::TimelineRenderer& renderer, int64_t unit)
    {
        Run* mine = nullptr;
        {
            FILE* file = ScratchFile(destination_);
            std::lock_guard<std::mutex> lock(mutex_);
            runs_.push_back(Run{UnitStart(unit), 0, file, false});
            mine = &runs_.back();  // a deque keeps its elements in place
        }
        const Run& run = *mine;
        // A fresh encoder guesses its first quantiser far too low, codes its
        // first pictures visibly better than the rest and overspends them
        // two or three times. So it first codes the GOP before the run, which
        // is thrown away; the run opens a closed GOP, so nothing kept refers
        // to it.
        VideoEncoder encoder(settings_, 1);
        const int64_t warm = WarmUp(unit);
        const int64_t start = run.first - warm;
        // The encoder's rate control weighs the bits it spent against its
        // bit rate times the time stamps it saw, and pays an overspend back
        // by starving the pictures after it. The warm-up's overspend is not
        // in the stream, so the kept pictures must not pay for it: their time
        // stamps move on by as many pictures as it overspent, and the rate
        // control starts the run square.
        int64_t skip = 0;
        int64_t warmBits = 0;
        int64_t warmPictures = 0;
        auto title = [&](int64_t t) { return t == AV_NOPTS_VALUE ? t : (t >= warm + skip ? t - skip : t) + start; };
        auto sink = [&](AVPacket* packet) {
            if (packet->pts < warm) {
                warmBits += int64_t(packet->size) * 8;
                ++warmPictures;
            } else {
                WritePacket(run.file, packet, title);
            }
        };
        int64_t end = UnitStart(unit + 1);
        for (int64_t i = start; i < end; ++i) {
            if (Stopping())
                return;
            if (warm > 0 && i == run.first && warmPictures > 0) {
                // The last warm-up pictures are coded but not yet handed
                // out: they are counted at the rate of the others.
                const double perPicture = double(settings_.videoBitRate) * settings_.frameRate.den /
                                          settings_.frameRate.num;
                const double over = (warmBits - perPicture * warmPictures) * warm / warmPictures;
                skip = std::max<int64_t>(0, std::llround(over / perPicture));
            }
            MediaCore::Bars bars;
            MediaCore::Picture picture = renderer.VideoAt(FrameUs(i, settings_.frameRate), true, &bars);
            encoder.Encode(picture, bars, i - start + (i >= run.first ? skip : 0), sink, opens_[static_cast<size_t>(i)]);
            if (i >= run.first)
                done_.fetch_add(1);
            if (i + 1 == end && plan_.Continue(++unit))
                end = UnitStart(unit + 1);
        }
        encoder.Flush(sink);
        if (fflush(run.file) != 0)
            KALVO_THROW(KALVO_ERR_WRITE, "Err: Cannot write a segment", kSource);
        std::lock_guard<std::mutex> lock(mutex_);
        mine->end = end;
        mine->done = true;
        ++changes_;
        changed_.notify_all();
    }

    const RendererFactory& open_;
    const EncodeSettings& settings_;
    const int perRun_;
    const int64_t frames_;
    const int64_t gop_;
    const std::vector<int64_t>& gops_;
    const std::vector<bool>& opens_;
    RunPlan plan_;
    const std::string destination_;
    const std::atomic<bool>& cancel_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int64_t changes_ = 0;  // runs ended so far
    int64_t seen_ = 0;     // of them, seen by WaitForChange
    std::vector<std::thread> workers_;
    std::deque<Run> runs_;
    int64_t muxed_ = 0;  // frames muxed so far
    std::optional<CBaseException> error_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> done_{0};
    std::atomic<int> running_{0};
};

std::string TemporaryBeside(const std::string& destination)
{
    std::string pattern = destination + ".part-XXXXXX";
    int fd = mkstemp(&pattern[0]);
    if (fd < 0)
        KALVO_THROW(KALVO_ERR_WRITE, "Err: Cannot write " + destination + ": " + strerror(errno), kSource);
    // mkstemp makes the file private; the finished output gets the usual permissions.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    return pattern;
}

// Pictures rendered on one thread, brought to the disc's size and format
// by `converters` threads side by side, and handed out in order: a heavy
// source's decoding and scaling run beside the encoder.
class PicturePipeline {
public:
    PicturePipeline(MediaCore::TimelineRenderer& renderer, const EncodeSettings& settings, int64_t frames,
                    int converters)
        : renderer_(renderer), settings_(settings), frames_(frames), ahead_(converters + 2)
    {
        threads_.emplace_back([this] { Guard([this] { Render(); }); });
        for (int i = 0; i < converters; ++i)
            threads_.emplace_back([this] { Guard([this] { Convert(); }); });
    }
    ~PicturePipeline()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            changed_.notify_all();
        }
        for (std::thread& t : threads_)
            t.join();
    }

    // Picture `index`, asked for in order from 0.
    MediaCore::FramePtr Next(int64_t index)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return error_ || (slots_.count(index) && slots_[index].converted); });
        if (error_)
            throw *error_;
        MediaCore::FramePtr frame = std::move(slots_[index].converted);
        slots_.erase(index);
        taken_ = index + 1;
        changed_.notify_all();
        return frame;
    }

private:
    struct Slot {
        MediaCore::Picture rendered;
        MediaCore::Bars bars;
        MediaCore::FramePtr converted;
    };

    void Guard(const std::function<void()>& work)
    {
        if (std::optional<CBaseException> error = Caught(work))
            Fail(*error);
    }
    void Fail(const CBaseException& e)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error_)
            error_ = e;
        stop_ = true;
        changed_.notify_all();
    }

    void Render()
    {
        for (int64_t i = 0; i < frames_; ++i) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || i - taken_ < ahead_; });
                if (stop_)
                    return;
            }
            MediaCore::Bars bars;
            MediaCore::Picture picture = renderer_.VideoAt(FrameUs(i, settings_.frameRate), true, &bars);
            std::lock_guard<std::mutex> lock(mutex_);
            slots_[i].rendered = std::move(picture);
            slots_[i].bars = bars;
            rendered_ = i + 1;
            changed_.notify_all();
        }
    }

    void Convert()
    {
        DiscPicture converter(settings_);
        while (true) {
            int64_t index;
            MediaCore::Picture picture;
            MediaCore::Bars bars;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || next_ < rendered_ || next_ >= frames_; });
                if (stop_ || next_ >= frames_)
                    return;
                index = next_++;
                picture = std::move(slots_[index].rendered);
                bars = slots_[index].bars;
            }
            MediaCore::FramePtr frame = converter.Convert(picture, bars);
            std::lock_guard<std::mutex> lock(mutex_);
            slots_[index].converted = std::move(frame);
            changed_.notify_all();
        }
    }

    MediaCore::TimelineRenderer& renderer_;
    const EncodeSettings& settings_;
    const int64_t frames_;
    const int64_t ahead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int64_t, Slot> slots_;
    int64_t rendered_ = 0;  // pictures rendered so far
    int64_t next_ = 0;      // the next to convert
    int64_t taken_ = 0;     // pictures handed out
    bool stop_ = false;
    std::optional<CBaseException> error_;
    std::vector<std::thread> threads_;
};

// One pass, through a pipeline when the encode holds more than one core.
void EncodeInOne(MediaCore::TimelineRenderer& renderer, Muxer& muxer, VideoEncoder& encoder,
                 const EncodeSettings& settings, const std::vector<bool>& opens, int64_t lengthUs, int cores,
                 const std::atomic<bool>& cancel, const std::function<void(int64_t)>& progress)
{
    auto sink = [&](AVPacket* packet) { muxer.WriteVideo(packet, 0); };
    const int64_t frames = static_cast<int64_t>(opens.size());
    std::unique_ptr<PicturePipeline> pipeline;
    // Half the cores convert (the decoder and the encoder have threads of
    // their own); at most three, as each holds a source picture.
    if (cores > 1)
        pipeline = std::make_unique<PicturePipeline>(renderer, settings, frames, std::clamp(cores / 2, 1, 3));
    for (int64_t i = 0; i < frames; ++i) {
        if (cancel.load())
            throw EncodeCancelled();
        if (pipeline) {
            encoder.EncodeConverted(pipeline->Next(i), i, sink, opens[static_cast<size_t>(i)]);
        } else {
            MediaCore::Bars bars;
            MediaCore::Picture picture = renderer.VideoAt(FrameUs(i, settings.frameRate), true, &bars);
            encoder.Encode(picture, bars, i, sink, opens[static_cast<size_t>(i)]);
        }
        if (progress && (i % 12 == 0 || i + 1 == frames))
            progress(std::min(lengthUs, FrameUs(i + 1, settings.frameRate)) / 1000);
    }
    encoder.Flush(sink);
}

// Runs on every core the encode holds, starting more as cores come free.
// Each run decodes on `perRun` cores (a big source's decoder needs more than
// one to keep up, and fewer runs hold fewer of its pictures).
void EncodeInRuns(MediaCore::TimelineRenderer& renderer, const RendererFactory& open, Muxer& muxer,
                  const EncodeSettings& settings, const CoreGrant& cores, int perRun, double decodeShare,
                  const std::vector<int64_t>& gops, const std::vector<bool>& opens, int64_t lengthUs,
                  const std::string& destination, const std::atomic<bool>& cancel,
                  const std::function<void(int64_t)>& progress)
{
    const int64_t frames = static_cast<int64_t>(opens.size());
    RunPool pool(open, settings, perRun, frames, gops, opens, destination, cancel);
    // Asked before the sound thread takes the renderer.
    const std::vector<double> startCost = pool.StartCosts(renderer, decodeShare);
    // The sound is encoded beside the runs rather than after them; a long
    // title keeps only its first minutes of it in memory.
    std::atomic<bool> soundStop{false};
    std::atomic<bool> soundEnded{false};
    std::exception_ptr soundError;
    std::thread sound([&] {
        try {
            muxer.EncodeSoundAhead(soundStop, kSoundAheadBytes);
        } catch (...) {
            soundError = std::current_exception();
        }
        soundEnded = true;
    });
    // Once the sound has done its part ahead, the muxer is this thread's.
    auto joinSoundEnded = [&] {
        if (!soundEnded.load() || !sound.joinable())
            return false;
        sound.join();
        if (soundError)
            std::rethrow_exception(soundError);
        return true;
    };
    struct JoinSound {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~JoinSound()
        {
            stop = true;
            if (thread.joinable())
                thread.join();
        }
    } joinSound{soundStop, sound};
    // Cores held beyond the encode's own; each run returns its cores as it
    // ends, but the run ending last keeps the encode's own.
    std::atomic<int> granted{0};
    auto giveBack = [&] {
        int count = granted.load();
        while (count > 0 && !granted.compare_exchange_weak(count, count - std::min(count, perRun))) {
        }
        for (int i = 0; i < std::min(count, perRun); ++i)
            cores.back();
    };
    // Asks for `count` cores at once; none are kept unless all are granted.
    auto take = [&](int count) {
        int got = 0;
        while (got < count && cores.more())
            ++got;
        if (got == count)
            return true;
        for (int i = 0; i < got; ++i)
            cores.back();
        return false;
    };
    int held = 1;
    const int64_t maxRuns = std::max<int64_t>(1, frames / kMinSegmentFrames);
    while (held < maxRuns * perRun && held < settings.threads && cores.more())
        ++held;
    std::vector<int64_t> starts =
        pool.Plan().StartTogether(std::max(1, held / perRun), kMinSegmentFrames / std::max(1, settings.gopLength),
                                  startCost);
    const int used = static_cast<int>(starts.size()) * perRun;
    for (int i = used; i < held; ++i)
        cores.back();
    granted.store(std::max(0, std::min(held, used) - 1));
    for (int64_t unit : starts)
        pool.Start(unit, giveBack);
    bool muxing = false;
    while (pool.Running() > 0) {
        pool.WaitForChange(std::chrono::milliseconds(50));
        muxing = muxing || joinSoundEnded();
        if (muxing)
            pool.MuxReady(muxer);
        if (progress)
            progress(std::min(lengthUs, FrameUs(pool.FramesDone(), settings.frameRate)) * 95 / 100 / 1000);
        // Cores other tasks have freed start runs of their own.
        if (!pool.Stopping() && (pool.Running() + 1) * perRun <= settings.threads && pool.Plan().Splittable() &&
            take(perRun)) {
            int64_t unit = pool.Plan().StartLate();
            if (unit < 0) {
                for (int i = 0; i < perRun; ++i)
                    cores.back();
                continue;
            }
            granted.fetch_add(perRun);
            pool.Start(unit, giveBack);
        }
    }
    pool.JoinAll();
    soundStop = true;
    if (sound.joinable())
        sound.join();
    if (soundError)
        std::rethrow_exception(soundError);
    pool.MuxAll(muxer);
}

} // namespace

void EncodeDvdStream(std::unique_ptr<MediaCore::TimelineRenderer> renderer, const RendererFactory& open,
                     const EncodeSettings& profile, const CoreGrant& cores, const std::string& destination,
                     const std::atomic<bool>& cancel, const std::function<void(int64_t doneMs)>& progress)
{
    // An interlaced title stays interlaced, in its source's field order.
    EncodeSettings settings = profile;
    settings.fieldOrder = renderer->FieldOrder();
    int64_t lengthUs = renderer->LengthUs();
    if (lengthUs <= 0)
        KALVO_THROW(KALVO_ERR_FAILED, "War: The timeline is empty: nothing to convert", kSource);
    // Cores per parallel run: one for a source near the disc's size, more
    // for big ones (about the square root of how many times bigger).
    const double bigger = double(renderer->Width()) * renderer->Height() / (double(settings.width) * settings.height);
    const int perRun = static_cast<int>(std::clamp<long>(std::lround(std::sqrt(std::max(1.0, bigger))), 1, 4));
    renderer->SetOutputSize(settings.width, settings.height);
    const AVRational rate = settings.frameRate;
    // To the nearest picture: a stream starting a few ms into its file adds
    // those ms to the length, which must not cost a picture of its own.
    const int64_t frames =
        std::max<int64_t>(1, av_rescale_rnd(lengthUs, rate.num, int64_t(rate.den) * AV_TIME_BASE, AV_ROUND_NEAR_INF));
    const int64_t totalSamples = FrameSamples(frames, rate);
    const std::vector<int64_t> gops = GopStarts(frames, settings.gopLength, rate, settings.chaptersMs);
    std::vector<bool> opens(static_cast<size_t>(frames), false);
    for (int64_t g : gops)
        opens[static_cast<size_t>(g)] = true;
    // A title too short for two runs is encoded in one pass on every core
    // the encode can have now.
    const bool inRuns = frames >= 2 * kMinSegmentFrames;
    int held = 1;
    while (!inRuns && held < settings.threads && cores.more())
        ++held;
    struct GiveBack {
        const CoreGrant& cores;
        int count;
        ~GiveBack()
        {
            for (int i = 0; i < count; ++i)
                cores.back();
        }
    } giveBack{cores, held - 1};

    std::string temporary = TemporaryBeside(destination);
    try {
        VideoEncoder encoder(settings, held);
        Muxer muxer(temporary, settings, encoder, *renderer, totalSamples);
        if (inRuns) {
            // A source picture decoded costs about a third of a picture
            // encoded at the disc's size, more for bigger sources on the
            // run's own cores.
            EncodeInRuns(*renderer, open, muxer, settings, cores, perRun, kDecodeShare * std::max(1.0, bigger) / perRun,
                         gops, opens, lengthUs, destination, cancel, progress);
        } else {
            // Pictures from a renderer of their own whose decoder has the
            // cores too, unless there is only one.
            std::unique_ptr<MediaCore::TimelineRenderer> pictures;
            if (held > 1) {
                pictures = open(held);
                pictures->SetOutputSize(settings.width, settings.height);
            }
            EncodeInOne(pictures ? *pictures : *renderer, muxer, encoder, settings, opens, lengthUs, held,
                        cancel, progress);
        }
        muxer.Finish();
        if (progress)
            progress(lengthUs / 1000);
    } catch (...) {
        unlink(temporary.c_str());
        throw;
    }
    if (rename(temporary.c_str(), destination.c_str()) != 0) {
        int error = errno;
        unlink(temporary.c_str());
        KALVO_THROW(KALVO_ERR_WRITE, "Err: Cannot write " + destination + ": " + strerror(error), kSource);
    }
}

} // namespace Brio
