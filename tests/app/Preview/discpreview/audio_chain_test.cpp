// The sound chain against a recording stand-in for the media manager's
// filters: which filters it makes, the texts it sends, and the order of the
// steps.
#include "kmaudioeffectcontext.h"
#include "null_av_manager.h"

#include <QtTest>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Shared record of what the filters saw: names in the order they were made, names in the order
// they processed a frame, every seek time, and how many calls reached a filter after its release.
struct Journal {
    std::vector<std::string> made;
    std::vector<std::string> runs;
    std::vector<int64_t> seeks;
    std::atomic<int> usedAfterRelease{0};
};

class RecordingFilter final : public IAVAudioFilter {
public:
    RecordingFilter(Journal* journal, std::string name) : journal_(journal), name_(std::move(name)) {}
    void* QueryInterface(const char*) override { return nullptr; }
    // Kept alive (the manager frees it) so a use after release is seen, not a crash.
    void Release() override { released_ = true; }
    // Counts a use after release before storing, so a late text still lands in `params` and the
    // test can see it.
    bool SetParam(const char* name, const char* value) override
    {
        if (released_)
            ++journal_->usedAfterRelease;
        params[name] = value;
        ++paramCount;
        // Widens the window in which an unguarded release would strike.
        if (!recordRuns)
            std::this_thread::yield();
        return true;
    }
    bool Seek(int64_t time) override
    {
        journal_->seeks.push_back(time);
        return true;
    }
    int32_t Reserved4() override { return 0; }
    // Frames pass through untouched; only the filter's name is logged, and only when `recordRuns`
    // is set.
    bool Process(IAudioFrame*) override
    {
        if (released_)
            ++journal_->usedAfterRelease;
        if (recordRuns)
            journal_->runs.push_back(name_);
        return true;
    }
    std::map<std::string, std::string> params;
    int paramCount = 0;
    bool recordRuns = true;
    std::atomic<bool> released_{false};

private:
    Journal* journal_;
    std::string name_;
};

// Hands out raw pointers but keeps ownership in `filters`, so a filter the context has released
// stays readable, and `Filter(i)` indexes filters in creation order, throwing if `i` is past the
// end.
class RecordingManager final : public NullAVManager {
public:
    IAVAudioFilter* CreateAudioFilter(const char* name) override
    {
        journal.made.push_back(name);
        filters.emplace_back(new RecordingFilter(&journal, name));
        // Each filter copies the manager's setting when made, so `recordRuns` must be set before
        // the first pass.
        filters.back()->recordRuns = recordRuns;
        return filters.back().get();
    }
    RecordingFilter* Filter(size_t i) { return filters.at(i).get(); }
    Journal journal;
    std::vector<std::unique_ptr<RecordingFilter>> filters;
    bool recordRuns = true;
};

// Fixed zeroed 64-byte stereo frame at 44100 Hz; `time` is the only field the tests change.
class Frame final : public IAudioFrame {
public:
    int64_t GetTimestamp() override { return time; }
    uint8_t* GetData() override { return data; }
    uint32_t GetSize() override { return sizeof data; }
    int32_t GetSampleRate() override { return 44100; }
    int32_t GetChannels() override { return 2; }
    int32_t GetSampleFormat() override { return 3; }
    int64_t time = 0;
    uint8_t data[64] = {};
};

// One pass of the chain; the frame pointer must come back unchanged, since these filters never
// swap the frame.
void Pass(KMAudioEffectContext& context, Frame& frame)
{
    IAudioFrame* pointer = &frame;
    context.BuildFilters(&pointer);
    // A failed compare returns from `Pass` only, yet it still marks the calling test as failed.
    QCOMPARE(pointer, static_cast<IAudioFrame*>(&frame));
}

using Texts = std::map<std::string, std::string>;

} // namespace

class AudioChainTest : public QObject {
    Q_OBJECT
private slots:
    void defaultsTouchNoFilter();
    void fadesUseTwoFadersWithOppositeScales();
    void volumeTexts_data();
    void volumeTexts();
    void stepsRunInOrder();
    void replacementRepositionsOnlyWhenNeeded();
    void releasedFadersAreMadeAgain();
    void releaseWhilePassesRunNeverUsesAReleasedFilter();
};

// With nothing set, and with a replacement that has no path or a fade that is off, no filter may
// be made or run.
void AudioChainTest::defaultsTouchNoFilter()
{
    RecordingManager manager;
    KMAudioEffectContext context(&manager);
    Frame frame;
    Pass(context, frame);
    // A replacement without a path and a disabled fade do nothing either.
    context.SetReplaceEnabled(true);
    context.SetFadeIn(false, 0, 3000);
    Pass(context, frame);
    QVERIFY(manager.journal.made.empty());
    QVERIFY(manager.journal.runs.empty());
}

void AudioChainTest::fadesUseTwoFadersWithOppositeScales()
{
    RecordingManager manager;
    KMAudioEffectContext context(&manager);
    context.SetFadeIn(true, 1500, 3000);
    // A fade-out start past 32 bits checks that the time text is not cut short.
    context.SetFadeOut(true, 4000000000u, 3000);
    Frame frame;
    Pass(context, frame);
    Pass(context, frame);
    // The fade-in is made first, so `Filter(0)` goes from scale 0 to 1.00 and `Filter(1)` the
    // other way.
    QCOMPARE(manager.journal.made, (std::vector<std::string>{"audio_fader", "audio_fader"}));
    QCOMPARE(manager.Filter(0)->params, (Texts{{"fader_start_time", "1500"},
                                               {"fader_duration", "3000"},
                                               {"fader_start_scale", "0"},
                                               {"fader_end_scale", "1.00"}}));
    QCOMPARE(manager.Filter(1)->params, (Texts{{"fader_start_time", "4000000000"},
                                               {"fader_duration", "3000"},
                                               {"fader_start_scale", "1.00"},
                                               {"fader_end_scale", "0"}}));
    // Every pass sends the fade texts again.
    QCOMPARE(manager.Filter(0)->paramCount, 8);
}

// 0.999 gives "99", so the percent is truncated rather than rounded; exactly 1.0 makes no volume
// filter.
void AudioChainTest::volumeTexts_data()
{
    QTest::addColumn<double>("volume");
    QTest::addColumn<QString>("text");
    QTest::newRow("half") << 0.5 << "50";
    QTest::newRow("just below unchanged") << 0.999 << "99";
    QTest::newRow("silent") << 0.0 << "0";
    QTest::newRow("louder") << 2.5 << "250";
    QTest::newRow("unchanged") << 1.0 << "";
}

void AudioChainTest::volumeTexts()
{
    QFETCH(double, volume);
    QFETCH(QString, text);
    RecordingManager manager;
    KMAudioEffectContext context(&manager);
    context.SetVolume(volume);
    Frame frame;
    Pass(context, frame);
    Pass(context, frame);
    if (text.isEmpty()) {
        QVERIFY(manager.journal.made.empty());
        return;
    }
    // One filter made for two passes, with one text, yet run once per pass: the filter is kept and
    // the value is not sent twice.
    QCOMPARE(manager.journal.made, std::vector<std::string>{"audio_volume"});
    QCOMPARE(manager.Filter(0)->params, (Texts{{"audio_volume", text.toStdString()}}));
    QCOMPARE(manager.journal.runs.size(), size_t(2));
}

void AudioChainTest::stepsRunInOrder()
{
    RecordingManager manager;
    KMAudioEffectContext context(&manager);
    // Set in the reverse order of the steps.
    context.SetVolume(0.5);
    context.SetReplaceEnabled(true);
    context.SetReplacePath("/music/other.wav");
    context.SetFadeOut(true, 10, 20);
    // Fade-out is set before fade-in, yet `Filter(0)` below starts at scale 0, so the fade-in is
    // still made first.
    context.SetFadeIn(true, 0, 20);
    Frame frame;
    Pass(context, frame);
    // Order of work each pass: both faders, then the replacement, then volume.
    QCOMPARE(manager.journal.runs,
             (std::vector<std::string>{"audio_fader", "audio_fader", "audio_replace", "audio_volume"}));
    QCOMPARE(manager.Filter(0)->params.at("fader_start_scale"), std::string("0"));
}

void AudioChainTest::replacementRepositionsOnlyWhenNeeded()
{
    RecordingManager manager;
    KMAudioEffectContext context(&manager);
    context.SetReplaceEnabled(true);
    context.SetReplaceLoop(true);
    context.SetReplacePath("/music/a.wav");
    Frame frame;
    struct Step {
        int64_t time;
        const char* path;
        std::vector<int64_t> seeks;   // the seeks this frame causes
    } steps[] = {
        {0, "/music/a.wav", {0}},                          // first frame: the path is new
        {40000000, "/music/a.wav", {}},                    // 4 s on: read on
        {90000000, "/music/a.wav", {}},                    // exactly 50,000,000 later: read on
        {140000001, "/music/a.wav", {140000001}},          // more than 50,000,000 ahead
        {100000000, "/music/a.wav", {100000000}},          // backwards
        {110000000, "/music/b.wav", {110000000}},          // another path: set and seek once
        {120000000, "/music/b.wav", {}},
    };
    // Seeks are cleared before each frame, so each step checks only the seeks that frame causes.
    for (const Step& step : steps) {
        context.SetReplacePath(step.path);
        manager.journal.seeks.clear();
        frame.time = step.time;
        Pass(context, frame);
        QCOMPARE(manager.journal.seeks, step.seeks);
    }
    QCOMPARE(manager.journal.made, std::vector<std::string>{"audio_replace"});
    QCOMPARE(manager.Filter(0)->params, (Texts{{"audio_replace_path", "/music/b.wav"}, {"audio_replace_loop", "1"}}));
    // Path and loop are sent only when the path changes.
    QCOMPARE(manager.Filter(0)->paramCount, 4);
    QCOMPARE(manager.journal.runs.size(), std::size(steps));
}

// Only faders are dropped by `ReleaseFaders`: the volume filter made second survives and the fader
// is made again as a third filter.
void AudioChainTest::releasedFadersAreMadeAgain()
{
    RecordingManager manager;
    KMAudioEffectContext context(&manager);
    context.SetFadeIn(true, 0, 3000);
    context.SetVolume(0.5);
    Frame frame;
    Pass(context, frame);
    context.ReleaseFaders();
    QVERIFY(manager.Filter(0)->released_);
    QVERIFY(!manager.Filter(1)->released_);
    Pass(context, frame);
    QCOMPARE(manager.journal.made, (std::vector<std::string>{"audio_fader", "audio_volume", "audio_fader"}));
    QCOMPARE(manager.journal.usedAfterRelease.load(), 0);
}

// Stress test: one thread runs passes without pause while this thread keeps releasing the faders,
// and no released filter may get a call.
void AudioChainTest::releaseWhilePassesRunNeverUsesAReleasedFilter()
{
    RecordingManager manager;
    // Run logging is off so the audio thread never grows `runs`, and `SetParam` yields instead to
    // widen the race.
    manager.recordRuns = false;
    // At most two faders are made anew per release, about 40,002 for 20,000 releases, so `filters`
    // never reallocates while the audio thread adds to it.
    manager.filters.reserve(100000);
    KMAudioEffectContext context(&manager);
    context.SetFadeIn(true, 0, 3000);
    context.SetFadeOut(true, 5000, 3000);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        Frame frame;
        IAudioFrame* pointer = &frame;
        while (!done)
            context.BuildFilters(&pointer);
    });
    // The GUI side: play, seek and loop each release the faders.
    for (int i = 0; i < 20000; ++i) {
        context.ReleaseFaders();
        std::this_thread::yield();
    }
    // The loop is stopped and the thread joined before the count is read, so every pass has
    // finished.
    done = true;
    audio.join();
    QCOMPARE(manager.journal.usedAfterRelease.load(), 0);
}

// The tests need no windows, so a GUI-less Qt application runs them.
QTEST_GUILESS_MAIN(AudioChainTest)
#include "audio_chain_test.moc"
