// Real-time playback on generated clips with the null and recording sinks:
// pacing, sound in step with pictures, and in-place changes to the sound.
#include "vindel_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace vindelfixtures;
using namespace testsupport;

namespace {

// Plays generated clips in real time through a Session, which sets VINDEL_AUDIO to a sink, opens
// the clip, attaches a Recorder to the player and opens 2-channel 44100 Hz output. PlayToEnd then
// times the run from Play to the end flag. The pacing test compares the recorder's pictures and
// the player's stats with the clip's 25 pictures per second. The sync test samples the sound clock
// from a video callback and reads back the WAV the recording sink wrote. The callback test records
// one clip three times under different sound callbacks and compares their loudness.
struct Session {
    Ptr<IAVManager> manager = Manager();
    Playable playable;
    Ptr<IPlayer> player{CreatePlayer()};
    Recorder recorder;

    Session(const std::string& clip, const std::string& sink)
    {
        // The sink is read from the environment, so it is set here, before the audio output is
        // opened below; "wav:" followed by a path names the file that ReadWav later reads.
        setenv("VINDEL_AUDIO", sink.c_str(), 1);
        playable = OpenPlayable(manager.get(), clip);
        recorder.Attach(player.get());
        EXPECT_TRUE(player->SetSource(playable.play.get()));
        EXPECT_TRUE(player->OpenAudioOutput(2, 44100, 3, 0, 3));
    }
    ~Session() { player->Close(); }
    // Plays to the end; the time from Play to the end flag.
    double PlayToEnd(WallClock::time_point* started = nullptr)
    {
        WallClock::time_point start = WallClock::now();
        if (started)
            *started = start;
        player->Play();
        // A timeout of 60 s; on failure the test is marked failed but the elapsed time is still
        // returned.
        EXPECT_TRUE(WaitUntil([&] { return player->IsEnd(); }, 60000));
        return std::chrono::duration<double>(WallClock::now() - start).count();
    }
};

} // namespace

TEST(PlaybackDemonstration, TenSecondsPresentInOrderAndOnTime)
{
    std::string dir = MakeTempDir("pacing");
    Session s(NumberedClip(dir + "/ten.mkv", 10.0), "null");
    WallClock::time_point start;
    double seconds = s.PlayToEnd(&start);

    std::vector<Shown> shown = s.recorder.Pictures();
    VindelPlayStats stats{};
    s.player->GetStats(&stats);
    // At 25 pictures per second the 10 s clip has 250 pictures, and each must be either presented
    // or counted as dropped.
    EXPECT_EQ(stats.presented + stats.dropped, 250u);
    // Each presented picture reached the recorder's callback exactly once.
    EXPECT_EQ(stats.presented, shown.size());
    ASSERT_FALSE(shown.empty());
    for (size_t i = 0; i < shown.size(); ++i) {
        // Each picture lasts 40 ms, so its painted number is its timestamp divided by 40; 1000 ms
        // gives picture 25.
        EXPECT_EQ(shown[i].number, int(shown[i].ms / 40)) << i;
        if (i > 0) {
            EXPECT_GT(shown[i].ms, shown[i - 1].ms) << i;
        }
        // None before its time.
        double at = std::chrono::duration<double, std::milli>(shown[i].at - start).count();
        // Measured from Play, a delivery earlier than the picture's own timestamp would mean it
        // was shown early.
        EXPECT_GE(at, double(shown[i].ms)) << i;
    }
    // The last of 250 pictures is number 249, so the end was not cut short.
    EXPECT_EQ(shown.back().number, 249);
    // Ends after 10 s within 2 % (plus the start-up grace).
    EXPECT_GE(seconds, 10.0);
    // 10 s plus 2 % is 10.2 s, and the extra 0.1 s allows 10.3 s in all.
    EXPECT_LE(seconds, 10.0 * 1.02 + 0.1);
}

TEST(PlaybackDemonstration, FlashesShowWithTheirBursts)
{
    std::string dir = MakeTempDir("sync");
    std::string wav = dir + "/heard.wav";
    // The flash clip lights the first picture of each second and sounds a 40 ms burst at the start
    // of that same second.
    Session s(FlashClip(dir + "/flash.mkv", 4.0), "wav:" + wav);
    struct Watch {
        IPlayer* player;
        std::mutex lock;
        std::vector<std::pair<uint32_t, int32_t>> flashes;   // picture time, sound clock
        static void Video(void* context, IAVFrame* frame)
        {
            auto* self = static_cast<Watch*>(context);
            // Only lit pictures, those at 0, 1000, 2000 and 3000 ms, are recorded; the test thread
            // reads the list after playback, so appends are guarded.
            if (frame->GetTimestamp() % 1000 != 0)
                return;
            VindelPlayStats stats{};
            // Read at the moment of delivery, so it gives the sound clock as heard while this
            // picture is shown.
            self->player->GetStats(&stats);
            std::lock_guard<std::mutex> guard(self->lock);
            self->flashes.emplace_back(frame->GetTimestamp(), stats.soundClockMs);
        }
    } watch{s.player.get(), {}, {}};
    s.player->SetVideoCallback(&Watch::Video, &watch);
    s.PlayToEnd();

    // Each flash is shown within one picture time of its burst as the
    // recording sink hears it.
    ASSERT_GE(watch.flashes.size(), 3u);
    // A 4 s clip gives at most four flashes; the one at 0 ms is skipped below.
    for (auto [ms, heard] : watch.flashes) {
        if (ms == 0)
            continue;   // the sound has not started before the first picture
        // 40 ms is one picture time at 25 pictures per second.
        EXPECT_NEAR(double(heard), double(ms), 40.0) << ms;
    }
    // The recording holds each burst at its own time.
    s.player->Close();
    // Read only after Close, once the player no longer plays into the file.
    std::vector<int16_t> samples = ReadWav(wav);
    for (int second = 1; second < 4; ++second) {
        // Samples are interleaved stereo at 44100 Hz, so second N starts at index N * 44100 * 2,
        // which is 88200 for second 1.
        size_t at = size_t(second) * 44100 * 2;
        ASSERT_LT(at + 44100, samples.size());
        // 200 to 1500 samples past that start lies inside the 40 ms burst, which is about 3528
        // interleaved samples long.
        EXPECT_GT(Rms(samples, at + 200, at + 1500), 5000.0) << second;
        // 3000 to 300 samples before it lies in the silence before the burst.
        EXPECT_LT(Rms(samples, at - 3000, at - 300), 50.0) << second;
    }
}

TEST(PlaybackDemonstration, TheSoundIsRecordedAsTheCallbackLeftIt)
{
    std::string dir = MakeTempDir("callback");
    std::string clip = NumberedClip(dir + "/tone.mkv", 1.0);
    // Each recording gets its own Session in an inner scope, so its destructor closes the player
    // before the WAV is read.
    auto record = [&](VindelAudioCallback callback, const std::string& name) {
        std::string wav = dir + "/" + name + ".wav";
        {
            Session s(clip, "wav:" + wav);
            if (callback)
                s.player->SetCallback(callback, nullptr);
            s.PlayToEnd();
        }
        return ReadWav(wav);
    };
    struct Effects {
        static void Half(void*, uint8_t* data, uint32_t size, uint32_t, int64_t, uint32_t)
        {
            auto* samples = reinterpret_cast<int16_t*>(data);
            // size is in bytes; each 16-bit sample is halved in place, and the sink records
            // whatever the callback leaves.
            for (uint32_t i = 0; i < size / 2; ++i)
                samples[i] = int16_t(samples[i] / 2);
        }
        static void Zero(void*, uint8_t* data, uint32_t size, uint32_t, int64_t, uint32_t) { memset(data, 0, size); }
    };
    std::vector<int16_t> plain = record(nullptr, "plain");
    std::vector<int16_t> half = record(&Effects::Half, "half");
    std::vector<int16_t> zero = record(&Effects::Zero, "zero");
    // One second of stereo at 44100 Hz is about 88200 samples.
    ASSERT_GT(plain.size(), 40000u);
    double full = Rms(plain);
    EXPECT_GT(full, 1000.0);
    // Integer halving truncates toward zero, so the ratio is near 0.5 but not exact.
    EXPECT_NEAR(Rms(half) / full, 0.5, 0.02);
    ASSERT_FALSE(zero.empty());
    EXPECT_EQ(Rms(zero), 0.0);
}
