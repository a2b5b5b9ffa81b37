/*
 * Helpers shared by the Vindel tests: clips built with ffmpeg whose pictures carry their own
 * number or a flash each second, reading that number back from a picture, opening a file as a play
 * source, a Recorder that the player's video callback fills, and readers for WAV files and
 * loudness. NumberedClip encodes and PictureNumber decodes one colour scheme, so the two must
 * change together. Recorder guards its list with a mutex and wakes WaitFor on each picture,
 * because pictures are added from the callback while the test thread reads them.
 */
#include "vindel_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace vindelfixtures {

using testsupport::RunShell;

std::string NumberedClip(const std::string& path, double seconds, bool audio)
{
    // An existing file is reused as it stands, whatever its length.
    if (testsupport::PathExists(path))
        return path;
    std::ostringstream cmd;
    cmd << "ffmpeg -nostdin -v error -y -f lavfi -i color=c=black:s=64x48:r=25:d=" << seconds;
    if (audio)
        cmd << " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" << seconds;
    // Red carries the number mod 16 and green the number / 16, each as bin * 16 + 8; the +8
    // centres the value in a 16-wide bin, so a shift under 8 still decodes. Numbers up to 255 fit,
    // and picture 25 is red 152, green 24.
    cmd << " -vf \"format=gbrp,geq=r='(N-16*floor(N/16))*16+8':g='floor(N/16)*16+8':b='128'\""
        << " -c:v ffv1 -g 1" << (audio ? " -c:a pcm_s16le" : "") << " '" << path << "'";
    EXPECT_EQ(RunShell(cmd.str()), 0) << cmd.str();
    return path;
}

std::string FlashClip(const std::string& path, double seconds)
{
    if (testsupport::PathExists(path))
        return path;
    std::ostringstream cmd;
    cmd << "ffmpeg -nostdin -v error -y -f lavfi -i color=c=black:s=64x48:r=25:d=" << seconds
        << " -f lavfi -i \"aevalsrc='if(lt(t-floor(t)\\,0.04)\\,0.5*sin(2*PI*1000*t)\\,0)':s=48000:d=" << seconds
        << "\" -vf \"format=gbrp,geq=r='255*lt(N-25*floor(N/25)\\,1)':g='255*lt(N-25*floor(N/25)\\,1)'"
        << ":b='255*lt(N-25*floor(N/25)\\,1)'\" -c:v ffv1 -g 1 -c:a pcm_s16le -ac 2 '" << path << "'";
    EXPECT_EQ(RunShell(cmd.str()), 0) << cmd.str();
    return path;
}

int PictureNumber(IAVFrame* frame)
{
    // thread_local gives each calling thread, including the callback's, its own converter.
    static thread_local Ptr<IImageConverter> converter(CreateImageConverter(30));
    IAVFrame* argb = converter->Convert(frame);
    if (!argb)
        return -1;
    int32_t stride = 0;
    const uint8_t* bits = argb->GetPlane(0, nullptr, &stride, nullptr);
    // The pixel at (8, 8): 8 rows down and 8 four-byte pixels in.
    const uint8_t* p = bits + 8 * stride + 8 * 4;   // B, G, R, A
    // Dividing by 16 drops the +8; red 152 and green 24 give 9 + 1 * 16 = 25.
    int low = p[2] / 16, high = p[1] / 16;
    return high * 16 + low;
}

Playable OpenPlayable(IAVManager* manager, const std::string& path, bool video, bool audio)
{
    Playable p;
    p.source.reset(manager->OpenSource(path.c_str()));
    // The failure is recorded, but the empty Playable is returned instead of aborting the test.
    if (!p.source) {
        ADD_FAILURE() << "cannot open " << path << ": " << GetKalvoException()->GetMessage();
        return p;
    }
    // The first stream of each kind the caller wants.
    int32_t videoId = -1, audioId = -1;
    if (const KMMovieInfo* movie = p.source->GetMovie(0))
        for (int i = movie->streamCount - 1; i >= 0; --i) {
            if (video && movie->streams[i].type == 1)
                videoId = movie->streams[i].streamId;
            if (audio && movie->streams[i].type == 2)
                audioId = movie->streams[i].streamId;
        }
    p.play.reset(p.source->CreatePlaySource(0, videoId, audioId));
    if (!p.play)
        ADD_FAILURE() << "no play source for " << path << ": " << GetKalvoException()->GetMessage();
    return p;
}

void Recorder::OnVideo(void* context, IAVFrame* frame)
{
    auto* self = static_cast<Recorder*>(context);
    Shown s{frame->GetTimestamp(), PictureNumber(frame), WallClock::now()};
    // The number and time are taken before the lock, so the locked part stays short.
    std::lock_guard<std::mutex> lock(self->lock_);
    self->shown_.push_back(s);
    self->changed_.notify_all();
}

bool Recorder::WaitFor(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(lock_);
    // The predicate also covers a count already reached and spurious wakeups; false means the
    // timeout passed.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return shown_.size() >= count; });
}

size_t Recorder::Count()
{
    std::lock_guard<std::mutex> lock(lock_);
    return shown_.size();
}

std::vector<Shown> Recorder::Pictures()
{
    std::lock_guard<std::mutex> lock(lock_);
    return shown_;
}

Shown Recorder::Last()
{
    std::lock_guard<std::mutex> lock(lock_);
    // An empty list gives number -1 and timestamp 0.
    return shown_.empty() ? Shown{0, -1, WallClock::now()} : shown_.back();
}

std::vector<int16_t> ReadWav(const std::string& path, int* channels, int* rate)
{
    std::string data = testsupport::ReadFile(path);
    // Anything shorter than a 44-byte header or not starting with RIFF gives no samples, and
    // channels and rate are left untouched.
    if (data.size() < 44 || data.compare(0, 4, "RIFF") != 0)
        return {};
    auto u16 = [&](size_t at) { return int(uint8_t(data[at])) | int(uint8_t(data[at + 1])) << 8; };
    // The channel count sits at byte 22 and the sample rate as a 32-bit little-endian value at
    // byte 24.
    if (channels)
        *channels = u16(22);
    if (rate)
        *rate = u16(24) | u16(26) << 16;
    // Samples are taken to start right after the 44-byte header; an odd trailing byte is dropped.
    std::vector<int16_t> samples((data.size() - 44) / 2);
    memcpy(samples.data(), data.data() + 44, samples.size() * 2);
    return samples;
}

double Rms(const std::vector<int16_t>& samples, size_t from, size_t to)
{
    // to is clamped to the end, and an empty range gives 0.
    to = std::min(to, samples.size());
    if (from >= to)
        return 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from));
}

} // namespace vindelfixtures
