// The player's rules on clips whose pictures carry their number: stop,
// seek, step, redraw, snapshot, end of media, states; and bad input.
#include "vindel_support.h"

#include <QImage>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace vindelfixtures;
using namespace testsupport;

namespace {

// Each test gets a fresh player from this fixture, which selects the null sink, makes a temporary
// folder and a manager, and attaches a Recorder so every delivered picture's timestamp and number
// can be checked. Open builds the play source, hands it to the player and opens audio output,
// keeping the Playable in the fixture so the source lives as long as the player uses it. Clips
// come from NumberedClip at 25 pictures per second with each number painted in, so picture n sits
// at n * 40 ms. The tests cover states, seek, step, redraw, end of media, callbacks after detach,
// odd and damaged files, rapid churn and a missing sound server.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The null sink by default; tests that record sound set VINDEL_AUDIO again before their
        // Open.
        setenv("VINDEL_AUDIO", "null", 1);
        dir_ = MakeTempDir("player");
        manager_ = Manager();
        player_.reset(CreatePlayer());
        ASSERT_TRUE(player_);
        // Attached before any source so the very first delivery is recorded.
        recorder_.Attach(player_.get());
    }

    // The player takes the play source; Open returns it for its lifetime.
    IAVPlaySource* Open(const std::string& path, bool video = true, bool audio = true)
    {
        playable_ = OpenPlayable(manager_.get(), path, video, audio);
        // OpenPlayable has already reported the failure; the null return lets the test's ASSERT
        // stop it.
        if (!playable_.play)
            return nullptr;
        EXPECT_TRUE(player_->SetSource(playable_.play.get()));
        EXPECT_TRUE(player_->OpenAudioOutput(2, 44100, 3, 0, 3));
        return playable_.play.get();
    }

    int CurrentNumber()
    {
        IAVFrame* frame = player_->GetCurrentFrame();
        if (!frame)
            return -1;
        // -1 means no current picture; the reference from GetCurrentFrame is released once the
        // number is read.
        int n = PictureNumber(frame);
        frame->Release();
        return n;
    }

    std::string dir_;
    Ptr<IAVManager> manager_;
    // Declared before player_, so it is destroyed after it and the callback's target outlives the
    // player.
    Recorder recorder_;
    Ptr<IPlayer> player_;
    Playable playable_;   // declared after the player would end it first: closed in TearDown
    void TearDown() override
    {
        // player_ is null when a test has already reset it.
        if (player_)
            player_->Close();
    }
};

// A source without a movie, which no real file gives.
class NoMovieSource final : public IAVPlaySource {
public:
    // Release does nothing because the test keeps this object on its stack; a movie count of 0 is
    // what SetSource must refuse.
    void* QueryInterface(const char*) override { return nullptr; }
    void Release() override {}
    bool Seek(int32_t) override { return true; }
    uint32_t GetDurationMs() override { return 1000; }
    int32_t Reserved4() override { return 0; }
    int32_t GetMovieCount() override { return 0; }
    const KMMovieInfo* GetMovie(int32_t) override { return nullptr; }
    bool Read(KMPlayPacket*, int32_t, int32_t) override { return false; }
};

} // namespace

TEST_F(PlayerTest, StatesFollowTheSource)
{
    EXPECT_EQ(player_->GetState(), kVindelClosed);
    EXPECT_EQ(player_->GetLength(), 0u);
    EXPECT_NE(player_->QueryInterface("IPlayerAdvancedName"), nullptr);
    EXPECT_EQ(player_->QueryInterface("IOther"), nullptr);

    NoMovieSource empty;
    // Cleared first so the code checked below comes from this SetSource.
    GetKalvoException()->ClearError();
    EXPECT_FALSE(player_->SetSource(&empty));
    EXPECT_EQ(GetKalvoException()->GetCode(), 10021008);
    EXPECT_EQ(player_->GetState(), kVindelClosed);

    ASSERT_TRUE(Open(NumberedClip(dir_ + "/n.mkv", 2.0)));
    EXPECT_EQ(player_->GetState(), kVindelStopped);
    // Two seconds at 25 pictures per second; the length may be off by 1 ms.
    EXPECT_NEAR(int(player_->GetLength()), 2000, 1);
    player_->Play();
    EXPECT_EQ(player_->GetState(), kVindelPlaying);
    player_->Pause();
    EXPECT_EQ(player_->GetState(), kVindelPaused);
    player_->Stop();
    EXPECT_EQ(player_->GetState(), kVindelStopped);
    player_->Close();
    EXPECT_EQ(player_->GetState(), kVindelClosed);
    EXPECT_EQ(player_->GetLength(), 0u);
    EXPECT_EQ(player_->GetCurrentFrame(), nullptr);
    // With no source every seek is refused, while setting a null source succeeds and keeps the
    // player closed.
    EXPECT_FALSE(player_->Seek(100));
    EXPECT_TRUE(player_->SetSource(nullptr));
    EXPECT_EQ(player_->GetState(), kVindelClosed);
}

TEST_F(PlayerTest, SeekStepAndRedrawDeliverTheRightPictures)
{
    ASSERT_TRUE(Open(NumberedClip(dir_ + "/n.mkv", 2.0)));
    auto* advanced = static_cast<IPlayerAdvanced*>(player_->QueryInterface("IPlayerAdvancedName"));

    // While stopped: the target becomes current and is delivered once.
    ASSERT_TRUE(player_->Seek(1000));
    // 1000 ms / 40 ms is picture 25.
    EXPECT_EQ(CurrentNumber(), 25);
    ASSERT_TRUE(recorder_.WaitFor(1));
    // The wait shows that no second delivery follows the first.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(recorder_.Count(), 1u);
    EXPECT_EQ(recorder_.Last().number, 25);
    EXPECT_EQ(recorder_.Last().ms, 1000u);
    EXPECT_EQ(player_->GetState(), kVindelStopped);
    EXPECT_EQ(player_->GetPosition(), 1000u);

    // A step shows the next picture before it returns.
    ASSERT_TRUE(advanced->UpdateCurrentFrame());
    EXPECT_EQ(recorder_.Count(), 2u);
    EXPECT_EQ(recorder_.Last().number, 26);
    EXPECT_EQ(CurrentNumber(), 26);

    // Redraw shows the same picture again and never steps.
    player_->Redraw();
    // Redraw delivers later, so the test waits for the third picture.
    ASSERT_TRUE(recorder_.WaitFor(3));
    EXPECT_EQ(recorder_.Last().number, 26);
    EXPECT_EQ(CurrentNumber(), 26);

    // Paused: seeks land exactly, also between picture times and backwards.
    player_->Play();
    player_->Pause();
    // A target between picture times lands on the picture under it: 1850 / 40 = 46.25 gives 46,
    // 399 gives 9, 400 gives 10, and 0 seeks backwards.
    for (auto [ms, number] : {std::pair{1850u, 46}, std::pair{0u, 0}, std::pair{399u, 9}, std::pair{400u, 10}}) {
        size_t before = recorder_.Count();
        ASSERT_TRUE(player_->Seek(ms));
        ASSERT_TRUE(recorder_.WaitFor(before + 1));
        EXPECT_EQ(recorder_.Last().number, number) << ms;
        EXPECT_EQ(CurrentNumber(), number) << ms;
        EXPECT_EQ(player_->GetState(), kVindelPaused);
    }

    // A snapshot after a seek holds the target even after later pictures.
    ASSERT_TRUE(player_->Seek(480));
    // The held reference must still show picture 12 (480 / 40) after two steps move the player on.
    IAVFrame* kept = player_->GetCurrentFrame();
    ASSERT_TRUE(kept);
    ASSERT_TRUE(advanced->UpdateCurrentFrame());
    ASSERT_TRUE(advanced->UpdateCurrentFrame());
    EXPECT_EQ(PictureNumber(kept), 12);
    kept->Release();

    // A seek past the end shows the last picture.
    ASSERT_TRUE(player_->Seek(60000));
    // The 2 s clip's last picture is 49, and stepping past it fails.
    EXPECT_EQ(CurrentNumber(), 49);
    EXPECT_FALSE(advanced->UpdateCurrentFrame());
}

TEST_F(PlayerTest, PlaysToTheEndAndStopRewinds)
{
    ASSERT_TRUE(Open(NumberedClip(dir_ + "/n.mkv", 2.0)));
    player_->Play();
    ASSERT_TRUE(WaitUntil([&] { return player_->IsEnd(); }));
    // At the end the position equals the length.
    EXPECT_EQ(player_->GetPosition(), player_->GetLength());
    std::vector<Shown> shown = recorder_.Pictures();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().number, 49);
    // Numbers rise strictly, so no picture was shown twice or out of order, though drops may leave
    // gaps.
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_GT(shown[i].number, shown[i - 1].number);

    // The end holds until Stop, which rewinds to the start.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The end flag still holds 200 ms later.
    EXPECT_TRUE(player_->IsEnd());
    player_->Stop();
    EXPECT_FALSE(player_->IsEnd());
    EXPECT_EQ(player_->GetPosition(), 0u);
    EXPECT_EQ(player_->GetState(), kVindelStopped);
    size_t before = recorder_.Count();
    player_->Play();
    ASSERT_TRUE(recorder_.WaitFor(before + 1));
    // The first picture delivered after Stop and Play is picture 0.
    EXPECT_EQ(recorder_.Pictures()[before].number, 0);
    player_->Pause();

    // A seek clears the end as well.
    player_->Play();
    ASSERT_TRUE(WaitUntil([&] { return player_->IsEnd(); }));
    ASSERT_TRUE(player_->Seek(200));
    EXPECT_FALSE(player_->IsEnd());
    // 200 ms / 40 ms is picture 5.
    EXPECT_EQ(CurrentNumber(), 5);
}

TEST_F(PlayerTest, MusicPlaysWithoutPictures)
{
    std::string wav = dir_ + "/music.wav";
    // Set before Open, which opens the audio output.
    setenv("VINDEL_AUDIO", ("wav:" + wav).c_str(), 1);
    // video false leaves only the sound stream to play.
    ASSERT_TRUE(Open(NumberedClip(dir_ + "/n.mkv", 1.0), false, true));
    player_->Play();
    ASSERT_TRUE(WaitUntil([&] { return player_->IsEnd(); }));
    EXPECT_EQ(player_->GetPosition(), player_->GetLength());
    EXPECT_EQ(recorder_.Count(), 0u);
    EXPECT_EQ(player_->GetCurrentFrame(), nullptr);
    player_->Close();
    int channels = 0, rate = 0;
    std::vector<int16_t> samples = ReadWav(wav, &channels, &rate);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
    // Interleaved stereo, so half the count is sample frames: 1 s at 44100 Hz is 44100, although
    // the clip's own sound is 48000 Hz.
    EXPECT_NEAR(double(samples.size()) / 2, 44100.0, 2000.0);
    EXPECT_GT(Rms(samples), 1000.0);
}

// A seek refused for want of a source, as a music player bound to an item
// without a file asks, leaves the player able to play what comes next.
TEST_F(PlayerTest, ARefusedSeekLeavesThePlayerWorking)
{
    setenv("VINDEL_AUDIO", "null", 1);
    // No source yet, so the seek is refused.
    EXPECT_FALSE(player_->Seek(0));
    ASSERT_TRUE(Open(NumberedClip(dir_ + "/n.mkv", 1.0), false, true));
    player_->Play();
    ASSERT_TRUE(WaitUntil([&] { return player_->IsEnd(); }));
    EXPECT_EQ(player_->GetPosition(), player_->GetLength());
}

TEST_F(PlayerTest, NoCallbackRunsAfterTheSourceGoes)
{
    // Each callback raises inside for its whole run and sleeps to widen the window in which a
    // detach could meet a running callback, then counts the call.
    struct Slow {
        static void Video(void* context, IAVFrame*)
        {
            auto* self = static_cast<Slow*>(context);
            self->inside = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ++self->calls;
            self->inside = false;
        }
        static void Audio(void* context, uint8_t*, uint32_t, uint32_t, int64_t, uint32_t)
        {
            auto* self = static_cast<Slow*>(context);
            self->inside = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ++self->calls;
            self->inside = false;
        }
        std::atomic<bool> inside{false};
        std::atomic<int> calls{0};
    } slow;
    ASSERT_TRUE(Open(NumberedClip(dir_ + "/n.mkv", 2.0)));
    player_->SetVideoCallback(&Slow::Video, &slow);
    player_->SetCallback(&Slow::Audio, &slow);
    // Three ways to detach: 0 removes the source, 1 closes, 2 stops.
    for (auto detach : {0, 1, 2}) {
        player_->Play();
        // More than three calls prove callbacks are running when the detach comes.
        ASSERT_TRUE(WaitUntil([&] { return slow.calls > 3; }));
        if (detach == 0)
            player_->SetSource(nullptr);
        else if (detach == 1)
            player_->Close();
        else
            player_->Stop();
        // The detaching call returned with no callback still inside.
        EXPECT_FALSE(slow.inside);
        int calls = slow.calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // No further call arrives in the next 100 ms.
        EXPECT_EQ(slow.calls, calls) << detach;
        slow.calls = 0;
        // The same play source is attached again for the next round.
        ASSERT_TRUE(player_->SetSource(playable_.play.get()));
    }
}

TEST_F(PlayerTest, BadSourcesNeitherFreezeNorCrash)
{
    // A picture plays as a still; a one-picture clip ends at once.
    QImage picture(32, 24, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(dir_ + "/red.png")));
    // Video only; the still is delivered once it is sought.
    ASSERT_TRUE(Open(dir_ + "/red.png", true, false));
    ASSERT_TRUE(player_->Seek(0));
    ASSERT_TRUE(recorder_.WaitFor(1));
    IAVFrame* frame = player_->GetCurrentFrame();
    ASSERT_TRUE(frame);
    frame->Release();
    player_->Play();
    // A still must reach the end within 30 s instead of hanging.
    EXPECT_TRUE(WaitUntil([&] { return player_->IsEnd(); }, 30000));

    std::string one = dir_ + "/one.mkv";
    // A clip of a single blue picture at 25 per second.
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i color=c=blue:s=32x24:r=25 -frames:v 1 -c:v ffv1 '" +
                       one + "'"),
              0);
    ASSERT_TRUE(Open(one, true, false));
    player_->Play();
    EXPECT_TRUE(WaitUntil([&] { return player_->IsEnd(); }));

    // Variable frame rate: pictures come at their own times, in order.
    std::string vfr = dir_ + "/vfr.mkv";
    // The setpts expression spaces pictures 0 to 9 at 40 ms and later ones at 80 ms, so picture 24
    // lands at 0.4 + 14 * 0.08 = 1.52 s.
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=32x24:rate=25:duration=1 "
                       "-vf \"setpts='if(lt(N,10),N*0.04,0.4+(N-10)*0.08)/TB'\" -fps_mode vfr -c:v ffv1 '" +
                       vfr + "'"),
              0);
    ASSERT_TRUE(Open(vfr, true, false));
    player_->Play();
    EXPECT_TRUE(WaitUntil([&] { return player_->IsEnd(); }));

    // A clip deleted while it plays ends or plays on; a clip damaged in the
    // middle plays on to its end.
    std::string gone = dir_ + "/gone.mkv";
    // The copy is deleted, so n.mkv itself stays in place.
    RunShell("cp '" + NumberedClip(dir_ + "/n.mkv", 2.0) + "' '" + gone + "'");
    ASSERT_TRUE(Open(gone));
    player_->Play();
    // Two deliveries show playback under way before the file goes.
    ASSERT_TRUE(recorder_.WaitFor(recorder_.Count() + 2));
    std::remove(gone.c_str());
    EXPECT_TRUE(WaitUntil([&] { return player_->IsEnd(); }));

    std::string damaged = dir_ + "/damaged.mpg";
    // An MPEG-2 clip with a key picture every 5 pictures, then 4000 random bytes written over it
    // from byte 30000 without truncating it.
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=25:duration=2 "
                       "-c:v mpeg2video -g 5 '" + damaged + "' && "
                       "dd if=/dev/urandom of='" + damaged + "' bs=1 seek=30000 count=4000 conv=notrunc 2>/dev/null"),
              0);
    ASSERT_TRUE(Open(damaged, true, false));
    size_t before = recorder_.Count();
    player_->Play();
    EXPECT_TRUE(WaitUntil([&] { return player_->IsEnd(); }));
    // More than 25 of its 50 pictures must still be delivered.
    EXPECT_GT(recorder_.Count(), before + 25);
}

TEST_F(PlayerTest, RapidSourceChangesAndReleaseWhilePlaying)
{
    ASSERT_TRUE(Open(NumberedClip(dir_ + "/n.mkv", 2.0)));
    // 200 rounds of attach, play and close, sleeping every third round and seeking every seventh
    // to i * 10 mod 2000 ms, so round 14 seeks to 140 ms.
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(player_->SetSource(playable_.play.get()));
        player_->Play();
        if (i % 3 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (i % 7 == 0)
            player_->Seek(uint32_t(i * 10 % 2000));
        player_->Close();
    }
    // Release while playing returns and leaves nothing running.
    ASSERT_TRUE(player_->SetSource(playable_.play.get()));
    player_->Play();
    ASSERT_TRUE(recorder_.WaitFor(recorder_.Count() + 3));
    // The player is destroyed while it plays; TearDown skips the null pointer.
    player_.reset();
    size_t count = recorder_.Count();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // No picture arrives after the player is gone.
    EXPECT_EQ(recorder_.Count(), count);
}

TEST_F(PlayerTest, AGoneSoundServerFallsBackToTheNullSink)
{
    // No server at that address: the player opens the null sink at once.
    unsetenv("VINDEL_AUDIO");
    // With VINDEL_AUDIO unset the player turns to the sound server, here a socket path that does
    // not exist.
    setenv("PULSE_SERVER", ("unix:" + dir_ + "/no-such-socket").c_str(), 1);
    // Twice: one line says the sound is off, the second player is silent.
    testing::internal::CaptureStderr();
    // The expected output holds the warning once across both runs, so the second player stays
    // quiet.
    for (int run = 0; run < 2; ++run) {
        if (run > 0) {
            player_->Close();
            player_.reset(CreatePlayer());
            // The recorder is attached again because the new player has no callback yet.
            recorder_.Attach(player_.get());
        }
        ASSERT_TRUE(Open(NumberedClip(dir_ + "/n.mkv", 1.0)));
        player_->Play();
        // Playback must still reach the end without sound.
        EXPECT_TRUE(WaitUntil([&] { return player_->IsEnd(); }, 15000));
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "dvdstudio: no sound server answers; sound is off\n");
    unsetenv("PULSE_SERVER");
}
