// The music player through the real player and media manager; the sound
// sink records what the player would have played (after the effect chain).
#include "ckmmusicplayer.h"
#include "ckmmusicplayitem.h"
#include "dravik.h"
#include "released.h"
#include "test_environment.h"

#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kRate = 44100;

IAVManager* Media()
{
    static testsupport::Released<IAVManager> manager(
        CreateAVManager((testsupport::ProgramFolder() + "/").c_str(), 0));
    return manager.get();
}

std::string Folder()
{
    static std::string folder = testsupport::MakeTempDir("music");
    return folder;
}

// A steady 440 Hz tone, stereo at the output rate.
std::string Tone(double seconds)
{
    std::string path = Folder() + "/tone" + std::to_string(int(seconds)) + ".wav";
    if (!testsupport::PathExists(path))
        testsupport::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=" +
                              std::to_string(seconds) + "' -ac 2 " + testsupport::ShellQuote(path));
    return path;
}

// The left channel of a recorded 16-bit stereo WAV.
std::vector<int16_t> Recorded(const std::string& path)
{
    std::string data = testsupport::ReadFile(path);
    std::vector<int16_t> left;
    for (size_t at = 44; at + 4 <= data.size(); at += 4)
        left.push_back(static_cast<int16_t>(uint8_t(data[at]) | (uint8_t(data[at + 1]) << 8)));
    return left;
}

// Peak level of the 50 ms around a time of the recording.
double Level(const std::vector<int16_t>& samples, double seconds)
{
    long from = std::lround((seconds - 0.025) * kRate), to = std::lround((seconds + 0.025) * kRate);
    int peak = 0;
    for (long i = std::max(0L, from); i < to && i < long(samples.size()); ++i)
        peak = std::max(peak, std::abs(int(samples[size_t(i)])));
    return peak;
}

// One player recording into its own file.
struct Recording {
    explicit Recording(const char* name) : wav(Folder() + "/" + name + ".wav")
    {
        setenv("VINDEL_AUDIO", ("wav:" + wav).c_str(), 1);
        player = std::make_unique<CKMMusicPlayer>();
        player->SetAudioOwner(Media());
    }
    std::string wav;
    std::unique_ptr<CKMMusicPlayer> player;
};

std::unique_ptr<CKMMusicPlayItem> Music(double seconds, double start, double end)
{
    auto music = std::make_unique<CKMMusicPlayItem>();
    music->SetAVManager(Media());
    music->SetPlayLength(seconds);
    if (!music->SetFile(QString::fromStdString(Tone(seconds))))
        return nullptr;
    music->SetEndTime(end);
    music->SetStartTime(start);
    return music;
}

double Seconds(const CBaseTime& t)
{
    return t.GetSeconds();
}

} // namespace

class MusicPlayerTest : public QObject {
    Q_OBJECT
private slots:
    void bindingSetsRangeAndRunState();
    void fadesFollowTheTrimRange();
    void shortRangeFadesOutOverAllOfIt();
    void muteIsSilence();
    void repeatLoopsOnlyWhilePlaying();
    void endOfRangeLeavesThePlayerPausedAtItsStart();
};

void MusicPlayerTest::bindingSetsRangeAndRunState()
{
    Recording r("bind");
    CKMMusicPlayer& player = *r.player;
    QCOMPARE(player.GetRunState(), 3);
    QVERIFY(!player.HasSource());
    QCOMPARE(Seconds(player.GetTrimEnd()), 0.0);
    QCOMPARE(player.GetVolume(), 0.0);
    // Nothing bound: play, pause, stop and seek leave everything alone.
    player.slot_Play();
    player.slot_Seek(500);
    QCOMPARE(player.GetRunState(), 3);

    auto music = Music(4, 1.0, 3.5);
    QVERIFY(music);
    music->SetVolume(0.7);
    player.SetSource(music.get());
    QCOMPARE(player.GetRunState(), 3);
    QVERIFY(player.HasSource());
    QCOMPARE(Seconds(player.GetDuration()), 4.0);
    QCOMPARE(Seconds(player.GetTrimStart()), 1.0);
    QCOMPARE(Seconds(player.GetTrimDuration()), 2.5);
    QCOMPARE(player.GetVolume(), 0.7);
    player.slot_Seek(2000);
    QCOMPARE(player.GetRunState(), 1);
    QCOMPARE(player.GetPosition().GetMilliseconds(), 2000);
    // The same item again is rebuilt: the state starts over.
    player.SetSource(music.get());
    QCOMPARE(player.GetRunState(), 3);
    QCOMPARE(player.GetPosition().GetMilliseconds(), 0);
    player.SetSource(nullptr);
    QVERIFY(!player.HasSource());
    QCOMPARE(Seconds(player.GetDuration()), 0.0);
}

void MusicPlayerTest::fadesFollowTheTrimRange()
{
    Recording r("fades");
    auto music = Music(9, 0.5, 7.5);
    QVERIFY(music);
    music->SetFadeIn(true);
    music->SetFadeOut(true);
    CKMMusicPlayer& player = *r.player;
    player.SetSource(music.get());
    player.slot_Seek(500);
    player.slot_Play();
    QCOMPARE(player.GetRunState(), 0);
    // The check stops the player at the range end and leaves it at the start.
    QTRY_COMPARE_WITH_TIMEOUT(player.GetRunState(), 1, 30000);
    QCOMPARE(player.GetPosition().GetMilliseconds(), 500);
    std::vector<int16_t> sound = Recorded(r.wav);
    QVERIFY2(sound.size() >= size_t(6.9 * kRate), qPrintable(QString::number(sound.size())));
    double full = Level(sound, 3.5);
    QVERIFY(full > 2000);
    // Rises from the range start over 3 s and falls to nothing at its end.
    struct Point {
        double at, gain;
    } points[] = {{0.03, 0.01}, {0.75, 0.25}, {1.5, 0.5}, {2.25, 0.75}, {3.2, 1.0},
                  {4.75, 0.75}, {5.5, 0.5}, {6.25, 0.25}, {6.97, 0.01}};
    for (const Point& p : points)
        QVERIFY2(std::fabs(Level(sound, p.at) / full - p.gain) < 0.05,
                 qPrintable(QString("at %1 s: %2 of full").arg(p.at).arg(Level(sound, p.at) / full)));
    // What came after the range end (before the check stopped it) is silent.
    for (size_t i = size_t(7.02 * kRate); i < sound.size(); ++i)
        QCOMPARE(sound[i], int16_t(0));
}

void MusicPlayerTest::shortRangeFadesOutOverAllOfIt()
{
    Recording r("short");
    auto music = Music(4, 1.0, 3.0);
    QVERIFY(music);
    music->SetFadeOut(true);
    CKMMusicPlayer& player = *r.player;
    player.SetSource(music.get());
    player.slot_Seek(1000);
    player.slot_Play();
    QTRY_COMPARE_WITH_TIMEOUT(player.GetRunState(), 1, 30000);
    std::vector<int16_t> sound = Recorded(r.wav);
    QVERIFY2(sound.size() >= size_t(1.9 * kRate), qPrintable(QString::number(sound.size())));
    // The fade starts at the range start and runs 3000 ms: 2/3 done at its end.
    double start = Level(sound, 0.03);
    QVERIFY(start > 2000);
    QVERIFY(std::fabs(Level(sound, 1.5) / start - 0.5) < 0.05);
    QVERIFY(std::fabs(Level(sound, 1.95) / start - 0.35) < 0.05);
}

void MusicPlayerTest::muteIsSilence()
{
    Recording r("mute");
    auto music = Music(4, 0.0, 4.0);
    QVERIFY(music);
    CKMMusicPlayer& player = *r.player;
    player.SetSource(music.get());
    player.slot_SetMute(true);
    QVERIFY(player.IsMuted());
    player.slot_Play();
    QTRY_VERIFY_WITH_TIMEOUT(player.GetPosition().GetMilliseconds() > 1200, 20000);
    player.slot_Pause();
    std::vector<int16_t> muted = Recorded(r.wav);
    QVERIFY(muted.size() > size_t(kRate));
    for (int16_t s : muted)
        QCOMPARE(s, int16_t(0));
    player.slot_SetMute(false);
    player.slot_Play();
    QTRY_VERIFY_WITH_TIMEOUT(Recorded(r.wav).size() > muted.size() + size_t(kRate / 2), 20000);
    player.slot_Pause();
    std::vector<int16_t> after = Recorded(r.wav);
    QVERIFY(Level(after, double(after.size()) / kRate - 0.1) > 2000);
}

void MusicPlayerTest::repeatLoopsOnlyWhilePlaying()
{
    Recording r("repeat");
    auto music = Music(4, 1.0, 2.2);
    QVERIFY(music);
    music->SetAutoRepeat(true);
    CKMMusicPlayer& player = *r.player;
    player.SetSource(music.get());
    player.slot_Seek(1000);
    player.slot_Play();
    // Playing: the range plays again and again.
    QTRY_VERIFY_WITH_TIMEOUT(Recorded(r.wav).size() > size_t(3.0 * kRate), 30000);
    QCOMPARE(player.GetRunState(), 0);
    int ms = player.GetPosition().GetMilliseconds();
    // The heard position may trail the range start a little just after a loop.
    QVERIFY2(ms >= 700 && ms <= 2300, qPrintable(QString::number(ms)));
    // Paused past the end: no loop; left paused at the range start.
    player.slot_Pause();
    player.slot_Seek(3000);
    player.slot_CheckPlayState();
    QCOMPARE(player.GetRunState(), 1);
    QCOMPARE(player.GetPosition().GetMilliseconds(), 1000);
    size_t heard = Recorded(r.wav).size();
    QTest::qWait(500);
    QCOMPARE(Recorded(r.wav).size(), heard);
}

void MusicPlayerTest::endOfRangeLeavesThePlayerPausedAtItsStart()
{
    Recording r("once");
    auto music = Music(4, 0.5, 1.7);
    QVERIFY(music);
    CKMMusicPlayer& player = *r.player;
    player.SetSource(music.get());
    player.slot_Seek(500);
    player.slot_Play();
    QTRY_COMPARE_WITH_TIMEOUT(player.GetRunState(), 1, 30000);
    QCOMPARE(player.GetPosition().GetMilliseconds(), 500);
    // Played once: the range and at most a little past it.
    size_t heard = Recorded(r.wav).size();
    QVERIFY2(heard >= size_t(1.15 * kRate) && heard < size_t(1.9 * kRate), qPrintable(QString::number(heard)));
}

QTEST_MAIN(MusicPlayerTest)
#include "music_player_test.moc"
