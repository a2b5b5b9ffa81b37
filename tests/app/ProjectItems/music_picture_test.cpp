/*
 * Tests for the music item, the picture item and the slideshow built from them, run against real
 * media files made on demand under the shared test folder. The music tests check how the trim
 * window follows the play length, which files are refused, and what the written timeline holds.
 * The picture and slideshow tests check stored picture sizes, the music trim across edits, the
 * effects, captions and music written to the timeline, and pixels grabbed back from a built title.
 * Each helper creates its file once and reuses it on later runs.
 */
#include "ckmavbasegrappic.h"
#include "ckmmusicplayitem.h"
#include "ckmpicgroupitem.h"
#include "ckmpicitem.h"
#include "items_support.h"

#include <QFile>
#include <QImage>

#include <cmath>

#include <gtest/gtest.h>

using namespace itemtests;
using testsupport::ReadFile;

namespace {

std::string Tone(const std::string& name, int seconds)
{
    // The file name alone sets the cache entry, so one name must always be asked for with the same
    // length.
    std::string path = Folder() + "/" + name;
    // ffmpeg's lavfi sine source writes a stereo 48 kHz tone of exactly `seconds`; the shell call
    // runs only when the file is missing.
    if (!testsupport::PathExists(path))
        testsupport::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i sine=sample_rate=48000:duration=" +
                              std::to_string(seconds) + " -ac 2 " + testsupport::ShellQuote(path));
    return path;
}

CKMPicItem* Picture(int width, int height)
{
    mediafixtures::EnsureGuiApplication();
    // The PNG name carries both sizes, so each size is drawn once and shared by every test that
    // asks for it.
    std::string path = Folder() + "/pic-" + std::to_string(width) + "x" + std::to_string(height) + ".png";
    if (!testsupport::PathExists(path))
        mediafixtures::MakePicture(path, width, height, 0xFF3366CCu);
    // Returns a heap item owned by the caller, as the tests that wrap it in unique_ptr show; a
    // failed load is flagged but the item is still returned.
    auto* picture = new CKMPicItem();
    picture->SetFilePath(Q(path));
    picture->SetAVManager(Media());
    EXPECT_TRUE(picture->LoadPicture());
    return picture;
}

// A slideshow on black frames: 720 x 540, and `previewRows` high for the wide title.
void OnBlackFrames(CKMPicGroupItem& show, int previewRows)
{
    mediafixtures::EnsureGuiApplication();
    const std::string rows = std::to_string(previewRows);
    show.SetAVManager(Media());
    // The full frame is always 720 x 540; only the preview frame's height follows `previewRows`,
    // 540 for a 4:3 title and 404 for a 16:9 one.
    show.SetFrameImage(Q(mediafixtures::MakePicture(Folder() + "/frame.png", 720, 540, 0xFF000000u)));
    show.SetPreviewFrameImage(
        Q(mediafixtures::MakePicture(Folder() + "/frame-" + rows + ".png", 720, previewRows, 0xFF000000u)));
}

double Seconds(const CBaseTime* t)
{
    // The caller must pass a non-null time.
    return t->GetSeconds();
}

} // namespace

TEST(MusicItem, TrimsFollowThePlayLength)
{
    CKMMusicPlayItem music;
    music.SetAVManager(Media());
    // The play length is set before the file, so loading a 60 s file opens a 20 s window from its
    // start.
    music.SetPlayLength(20.0);
    ASSERT_TRUE(music.SetFile(Q(Tone("sixty.wav", 60))));
    EXPECT_DOUBLE_EQ(Seconds(music.GetDuration()), 60.0);
    EXPECT_DOUBLE_EQ(Seconds(music.GetStartTime()), 0.0);
    EXPECT_DOUBLE_EQ(Seconds(music.GetEndTime()), 20.0);
    // Moving the end keeps the 20 s window: an end of 50 pulls the start to 50 - 20 = 30.
    music.SetEndTime(50.0);
    EXPECT_DOUBLE_EQ(Seconds(music.GetStartTime()), 30.0);
    // A negative start is held at 0.
    music.SetStartTime(-5.0);
    EXPECT_DOUBLE_EQ(Seconds(music.GetStartTime()), 0.0);
    music.SetEndTime(20.0);
    // A start past the file's end is held at the current end, 20, and the end is pushed to 21, so
    // the setter for the start can move the end too.
    music.SetStartTime(60.0);
    EXPECT_DOUBLE_EQ(Seconds(music.GetStartTime()), 20.0);
    EXPECT_DOUBLE_EQ(Seconds(music.GetEndTime()), 21.0);

    // A file without sound keeps the previous music.
    mediafixtures::ClipSpec silent;
    // A zero sample rate makes a clip with no audio stream.
    silent.sampleRate = 0;
    std::string video = mediafixtures::MakeClip(Folder() + "/silent.mkv", silent);
    EXPECT_FALSE(music.SetFile(Q(video)));
    // The refusal leaves its reason in the pending exception, read right after the failed call.
    EXPECT_STREQ(GetKalvoException()->GetMessage(), "Bad pointer");
    // The earlier 60 s file is kept after the refusal.
    EXPECT_EQ(music.GetFilePath(), Q(Folder() + "/sixty.wav"));
}

// A 34 s slideshow with a 40 s song: reordering, removing and putting back
// a picture or changing a length keeps the music covering the slideshow;
// a trim the user made shorter is not stretched.
TEST(Slideshow, MusicStaysFittedToThePictures)
{
    struct Case {
        const char* name;
        double start, end;       // the trim before
        double wantStart, wantEnd; // after every change
    };
    // Each row is a trim on the 40 s song against the 34 s show: the whole show from 0, the last
    // 34 s ending at 40, and a 20 s trim shorter than the show.
    const Case cases[] = {
        {"from the song's start", 0.0, 34.0, 0.0, 34.0},
        {"up to the song's end", 6.0, 40.0, 6.0, 40.0},
        {"shorter by hand", 2.0, 22.0, 2.0, 22.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKMPicGroupItem show;
        show.SetAVManager(Media());
        // 4 + 6 + 8 + 8 + 8 = 34 s; appending with -1 keeps this order.
        for (double seconds : {4.0, 6.0, 8.0, 8.0, 8.0}) {
            CKMPicItem* picture = Picture(64, 48);
            picture->SetDuration(seconds);
            show.InsertPicture(picture, -1);
        }
        ASSERT_DOUBLE_EQ(Seconds(show.GetDuration()), 34.0);
        CKMMusicPlayItem* music = show.GetMusic();
        ASSERT_TRUE(music->SetFile(Q(Tone("forty.wav", 40))));
        // The end is set, then the start, then the end again, because setting the start can move
        // the end; the last call pins the trim that is checked next.
        music->SetEndTime(c.end);
        music->SetStartTime(c.start);
        music->SetEndTime(c.end);
        ASSERT_DOUBLE_EQ(Seconds(music->GetStartTime()), c.start);
        ASSERT_DOUBLE_EQ(Seconds(music->GetEndTime()), c.end);
        // Every edit below changes the order or a length but ends at the same 34 s total, so the
        // trim must come back unchanged.
        auto expectTrim = [&](const char* step) {
            SCOPED_TRACE(step);
            EXPECT_DOUBLE_EQ(Seconds(show.GetDuration()), 34.0);
            EXPECT_DOUBLE_EQ(Seconds(music->GetStartTime()), c.wantStart);
            EXPECT_DOUBLE_EQ(Seconds(music->GetEndTime()), c.wantEnd);
        };
        // Moves the 6 s picture to the front, so index 0 is the picture taken out and put back
        // below.
        ASSERT_TRUE(show.MovePicture(1, 0));
        expectTrim("moved up");
        CKMPicItem* six = show.GetPicture(0);
        ASSERT_TRUE(show.RemovePicture(six));
        show.InsertPicture(six, 3);
        expectTrim("taken out and put back");
        // UpdateDuration runs after each change of length; the trim is checked only after 34 s is
        // restored, so a trim widened by the 28 s pass would fail here.
        show.GetPicture(2)->SetDuration(2.0);
        show.UpdateDuration();
        show.GetPicture(2)->SetDuration(8.0);
        show.UpdateDuration();
        expectTrim("shortened and lengthened");
    }
}

TEST(MusicItem, TimelineStartsAtOneMillisecondAndCarriesVolumeAndFades)
{
    CKMMusicPlayItem music;
    music.SetAVManager(Media());
    ASSERT_TRUE(music.SetFile(Q(Tone("five.wav", 5))));
    music.BuildTimeline();
    std::string plain = ReadFile(music.GetTimelinePath().toStdString());
    // Only fragments are searched, so attribute order and any other content in the timeline may
    // change freely.
    EXPECT_NE(plain.find("type=\"2\""), std::string::npos) << plain;
    // The timeline places the music 1 ms in, not at 0.
    EXPECT_NE(plain.find("start=\"1\""), std::string::npos);
    EXPECT_NE(plain.find("fadeIn=\"0\" fadeOut=\"0\""), std::string::npos);
    EXPECT_DOUBLE_EQ(music.GetVolume(), 1.0);
    music.SetVolume(0.5);
    music.SetFadeIn(true);
    music.BuildTimeline();
    std::string faded = ReadFile(music.GetTimelinePath().toStdString());
    EXPECT_NE(faded.find("volume=\"0.5\""), std::string::npos) << faded;
    // Turning the fade in on writes a 3000 ms fade in and leaves the fade out at 0.
    EXPECT_NE(faded.find("fadeIn=\"3000\" fadeOut=\"0\""), std::string::npos);
    EXPECT_TRUE(music.OpenPlaySource());
    EXPECT_NE(music.GetPlaySource(), nullptr);
}

TEST(PictureItem, LargePicturesFitInsideTheStoredSize)
{
    struct Case {
        int width, height, storedWidth, storedHeight;
    } cases[] = {{4000, 3000, 768, 576}, {1000, 2000, 288, 576}, {1100, 1000, 633, 576}, {1024, 576, 1024, 576}};
    for (const Case& c : cases) {
        std::unique_ptr<CKMPicItem> picture(Picture(c.width, c.height));
        EXPECT_EQ(picture->GetWidth(), c.storedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(picture->GetHeight(), c.storedHeight) << c.width << "x" << c.height;
        // The thumbnail file is written at the stored size, not the source size.
        EXPECT_EQ(QImage(picture->GetThumbnailPath()).size(), QSize(c.storedWidth, c.storedHeight));
    }
    CKMPicItem missing;
    missing.SetFilePath(Q(Folder() + "/none.png"));
    EXPECT_FALSE(missing.LoadPicture());
    std::unique_ptr<CKMPicItem> picture(Picture(400, 300));
    // Rotation is kept in 0..359: -90 becomes 270 and 450 becomes 90.
    picture->SetRotation(-90);
    EXPECT_EQ(picture->GetRotation(), 270);
    picture->SetRotation(450);
    EXPECT_EQ(picture->GetRotation(), 90);
}

TEST(Slideshow, TransitionsCaptionsAndMusicInTheTimeline)
{
    CKMPicGroupItem show;
    OnBlackFrames(show, 540);
    CKMPicItem* first = Picture(400, 300);
    first->SetText("Hello & <bye>");
    show.InsertPicture(first, -1);
    CKMPicItem* second = Picture(300, 400);
    // The second picture gets transition kind 0, checked below in its own effect.
    second->SetTransitionType(0);
    show.InsertPicture(second, -1);
    // Neither picture sets a length, so each takes the default share of the 8 s total, and the
    // music's play length follows it.
    EXPECT_DOUBLE_EQ(Seconds(show.GetDuration()), 8.0);
    EXPECT_DOUBLE_EQ(show.GetMusic()->GetPlayLength().GetSeconds(), 8.0);
    EXPECT_EQ(QImage(show.GetThumbnailPath()).size(), QSize(720, 540));
    ASSERT_TRUE(show.GetMusic()->SetFile(Q(Tone("five.wav", 5))));
    show.SetBGMusicOn(true);
    // The 5 s song is shorter than the 8 s show, so the repeat setting is what fills it; it is
    // written as loop="1".
    show.GetMusic()->SetAutoRepeat(true);
    show.BuildTimeline(false);
    std::string plain = ReadFile(show.GetTimelinePath().toStdString());

    // The canvas and the last transition's target are real files, never
    // resource paths the media libraries cannot read.
    EXPECT_EQ(plain.find("\":/"), std::string::npos);
    EXPECT_NE(plain.find(first->GetTimelinePath().toStdString()), std::string::npos);
    std::string secondPath = second->GetTimelinePath().toStdString();
    EXPECT_NE(plain.find("name=\"EffectNameMkFade\""), std::string::npos);
    EXPECT_NE(plain.find("n=\"EffectPropStartTime\" v=\"2100\""), std::string::npos) << plain;
    EXPECT_NE(plain.find("n=\"EffectPropVFPath2\" v=\"" + secondPath + "\""), std::string::npos);
    // Kind 0: a fade starting at its own end, to itself.
    EXPECT_NE(plain.find("n=\"EffectPropStartTime\" v=\"4000\""), std::string::npos);
    // Counts every occurrence, each search starting one past the last hit, so overlapping matches
    // are counted too.
    size_t uses = 0;
    for (size_t at = plain.find(secondPath); at != std::string::npos; at = plain.find(secondPath, at + 1))
        ++uses;
    EXPECT_EQ(uses, 3u);   // the first picture's target, and both paths of the second
    // The caption is escaped twice: "&" becomes "&amp;amp;", since the text sits escaped inside a
    // value that is itself escaped in the timeline.
    EXPECT_NE(plain.find("Hello &amp;amp; &amp;lt;bye&amp;gt;"), std::string::npos);
    EXPECT_NE(plain.find("importer=\"SimpleEditImporter\" loop=\"1\""), std::string::npos);
    EXPECT_NE(plain.find("frameRate=\"25\""), std::string::npos);

    // The editor's copy comes back whole.
    std::unique_ptr<CKMPicGroupItem> copy(show.Clone());
    copy->RemovePictureAt(-1);
    show.CopyFrom(*copy);
    EXPECT_EQ(show.GetChildCount(), 1);
    EXPECT_TRUE(show.GetMusic()->GetAutoRepeat());
    // With no pictures left, both the show's length and the music's play length drop to 0.
    show.RemovePictureAt(0);
    EXPECT_DOUBLE_EQ(Seconds(show.GetDuration()), 0.0);
    EXPECT_DOUBLE_EQ(show.GetMusic()->GetPlayLength().GetSeconds(), 0.0);
}

// A caption wider than its photo (a portrait photo on either title's shape)
// ends at the photo's edge on the disc, as the editor cuts it: the bars
// beside the photo stay black.
TEST(Slideshow, ACaptionEndsAtThePhotosEdge)
{
    CKMPicGroupItem show;
    OnBlackFrames(show, 404);
    CKMPicItem* portrait = Picture(300, 400);
    portrait->SetText("A caption far wider than this photo");
    portrait->SetFontFamily("Liberation Sans");
    portrait->SetFontSize(40);
    portrait->SetTextColor(QColor(255, 255, 255));
    portrait->SetTextX(20);
    portrait->SetTextY(100);
    show.InsertPicture(portrait, -1);
    // One show is built twice, once for each title shape, and each build is read back through the
    // SimpleEditImporter just as the disc build reads it.
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "16:9 title" : "4:3 title");
        show.BuildTimeline(wide);
        testsupport::Released<IAVSource> source(Media()->CreateImporter("SimpleEditImporter"));
        ASSERT_TRUE(source && source->Open(show.GetTimelinePath().toUtf8().constData()));
        testsupport::Released<IAVPlaySource> play(source->CreatePlaySource(0, 0, -1));
        ASSERT_TRUE(play);
        CKMAVBaseGrapPic grabber(play.get(), false);
        // The grab is taken during the picture's shown time, where the caption is on screen.
        ASSERT_TRUE(grabber.GrabFrame(1000));
        const std::string png = Folder() + "/caption on " + (wide ? "wide" : "narrow") + ".png";
        ASSERT_TRUE(grabber.SaveImage(png.c_str(), 5, -1, -1));
        const QImage shown = QImage(Q(png)).convertToFormat(QImage::Format_RGB32);
        // The 4:3 title shows 540 rows; the 16:9 one, 404.
        const int rows = wide ? 404 : 540;
        ASSERT_EQ(shown.size(), QSize(720, rows));
        // The photo fills the height, centred.
        const double photoWidth = 300.0 * rows / 400.0;
        // At 540 rows the photo is 300 * 540 / 400 = 405 wide, so its right edge is ceil((720 +
        // 405) / 2) = 563 and its left edge 157; at 404 rows it is 303 wide with edges 512 and
        // 208.
        const int right = int(std::ceil((720 + photoWidth) / 2));
        int onPhoto = 0, onBars = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < 720; ++x) {
                // A grey level above 200 counts as caption white; the photo's blue fill and the
                // black bars both stay below it.
                const bool white = qGray(shown.pixel(x, y)) > 200;
                // A 4-pixel margin inside each photo edge and 2 pixels beyond the right edge leave
                // out the softened pixels at the border; the left bar is not counted, since the
                // caption starts at x = 20 on the photo.
                if (x < right - 4 && x > 720 - right + 4)
                    onPhoto += white;
                else if (x > right + 2)
                    onBars += white;
            }
        EXPECT_GT(onPhoto, 200) << "the caption is missing on the photo";
        EXPECT_EQ(onBars, 0) << "the caption runs on over the bars";
    }
}

// An MP3 cut short after its header was written: the header says 40 s, the
// frames hold 3 s. Taken, the music would fall silent after them, on the
// disc as well: it is refused, saying why, as a cut picture is. The whole
// file is taken at its own length.
TEST(MusicItem, AnMp3WhoseHeaderPromisesMoreThanItHoldsIsRefused)
{
    const std::string whole = Folder() + "/forty.mp3";
    if (!testsupport::PathExists(whole))
        testsupport::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i sine=sample_rate=44100:duration=40 -ac 2 "
                              "-c:a libmp3lame -b:a 128k " +
                              testsupport::ShellQuote(whole));
    const std::string cut = Folder() + "/forty cut to three.mp3";
    {
        QFile from(Q(whole)), to(Q(cut));
        ASSERT_TRUE(from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // At 128 kbit/s, 16000 bytes hold one second, so 50000 bytes hold about 3.1 s, while the
        // copied header still gives 40 s.
        to.write(from.read(50000)); // 128 kbit/s: about 3 s
    }
    mediafixtures::EnsureGuiApplication();
    CKMMusicPlayItem music;
    music.SetAVManager(Media());
    ASSERT_TRUE(music.SetFile(Q(whole)));
    // The whole file is measured at its own 40 s, within the 0.1 s the encoder may add or drop.
    EXPECT_NEAR(Seconds(music.GetDuration()), 40.0, 0.1);
    EXPECT_FALSE(music.SetFile(Q(cut)));
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_BAD_FILE);
    EXPECT_NE(std::string(GetKalvoException()->GetMessage()).find("cut short"), std::string::npos)
        << GetKalvoException()->GetMessage();
    // RefusalReason is static and gives the user-facing wording, separate from the exception's
    // message.
    EXPECT_EQ(CKMMusicPlayItem::RefusalReason(), "It is damaged or cut short.");
    // The refusal keeps the whole file that was loaded first.
    EXPECT_EQ(music.GetFilePath(), Q(whole));
}
