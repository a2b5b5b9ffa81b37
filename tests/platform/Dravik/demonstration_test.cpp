// The media libraries end to end: timelines written through the editing
// view, reopened, read, and converted to DVD-Video streams that the real
// dvdauthor accepts.
#include "brio.h"
#include "disc_conversion.h"
#include "dravik_support.h"
#include "media_fixtures.h"
#include "ostra.h"
#include "tessar.h"
#include "test_environment.h"

#include <QImage>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace dravikfixtures;
using namespace mediafixtures;
using namespace testsupport;

namespace {

// The stream must be MPEG-2 video with the given size and rate and 48 kHz sound. It is then
// authored as a one-title disc by dvdauthor.
void ExpectDvd(const std::string& mpg, const char* size, const char* rate, const char* format)
{
    std::string video = ProbeStream(mpg, "v");
    EXPECT_NE(video.find("codec_name=mpeg2video"), std::string::npos) << video;
    // `size` is two probe lines, e.g. "width=720\nheight=576", so both must appear in that order.
    EXPECT_NE(video.find(size), std::string::npos) << video;
    EXPECT_NE(video.find(rate), std::string::npos) << video;
    std::string audio = ProbeStream(mpg, "a");
    EXPECT_NE(audio.find("sample_rate=48000"), std::string::npos) << audio;
    std::string dir = MakeTempDir("vts");
    // One title set with one program chain playing `mpg`; `format` sets the video format for PAL
    // or NTSC.
    WriteFile(dir + "/dvd.xml", "<dvdauthor dest=\"" + dir + "/out\"><vmgm/><titleset><titles><video format=\"" +
                                    format + "\"/><pgc><vob file=\"" + mpg + "\"/></pgc></titles></titleset></dvdauthor>");
    // ShellOutput captures only output, so "echo EXIT=$?" appends dvdauthor's exit status to the
    // log for the next check.
    std::string log = ShellOutput(std::string("VIDEO_FORMAT=") + format + " dvdauthor -x '" + dir +
                                  "/dvd.xml' 2>&1; echo EXIT=$?");
    EXPECT_NE(log.find("EXIT=0"), std::string::npos) << log;
    // Exit status 0 is not enough: any "ERR:" line, or the aspect-ratio complaint, also fails the
    // check.
    EXPECT_EQ(log.find("ERR:"), std::string::npos) << log;
    EXPECT_EQ(log.find("unknown mpeg2 aspect ratio"), std::string::npos) << log;
}

} // namespace

TEST(Demonstration, TitleAndSlideshowBecomeDvdVideo)
{
    EnsureGuiApplication();
    std::string dir = MakeTempDir("demo");
    ClipSpec pal;
    pal.width = 720;
    pal.height = 576;
    // A PAL frame with a 64:45 sample aspect.
    pal.sar = "64:45";
    pal.seconds = 3;
    std::string sd = MakeClip(dir + "/sd clip.mkv", pal);
    ClipSpec hd;
    hd.width = 1280;
    hd.height = 720;
    // The second clip is 1280x720 at 30 fps with 44.1 kHz sound, so conversion must change size,
    // rate and sample rate.
    hd.rate = "30";
    hd.sampleRate = 44100;
    std::string hdClip = MakeClip(dir + "/hd clip.mp4", hd);
    std::string pictures[3] = {MakePicture(dir + "/p1.png", 400, 300, 0xFFCC0000),
                               MakePicture(dir + "/p2.png", 300, 400, 0xFF00CC00),
                               MakePicture(dir + "/p3.png", 640, 360, 0xFF0000CC)};
    std::string watermark = MakePicture(dir + "/mark.png", 40, 30, 0xFFFFFF00);
    Ptr<IAVManager> manager = Manager();

    // A trimmed, cropped, watermarked title.
    Ptr<IAVSource> titleImporter(manager->CreateImporter("SimpleEditImporter"));
    ISimpleEditTimeLine* title = EditView(titleImporter.get());
    // The query picks movie 0, audio stream 1 and video stream 0 of the file.
    std::string sdSource = sd + "?movieid=0&astreamid=1&vstreamid=0";
    // The trim from 500 to 2500 ms leaves 2 s. Cutting 40 px from each side gives 720 − 80 = 640,
    // the width checked after reopening.
    KMClipDescriptor clip = TrimmedClip(sdSource, 500, 2500, 40, 32);
    ASSERT_TRUE(title->AddClip(-1, &clip));
    KMOverlayRecord mark{};
    mark.marker = -1;
    mark.one = 1;
    mark.kind = 3;
    mark.x = 20;
    mark.y = 20;
    mark.width = 40;
    mark.height = 30;
    // The watermark covers 40x30 pixels from (20, 20) on an element of segment 0.
    ASSERT_TRUE(title->AddOverlay(0, title->CreateElement(0), watermark.c_str(), nullptr, &mark));
    KMOverlayRecord caption = mark;
    caption.x = 300;
    caption.y = 400;
    // 0xFFFF as width and height lets the text overlay take its natural size. The HTML holds an
    // entity and non-ASCII letters.
    caption.width = caption.height = 0xFFFF;
    ASSERT_TRUE(title->AddOverlay(0, title->CreateElement(0), "SimpleHTMLTextImporter://",
                                  "<font size=\"48\" color=\"#FFFFFFFF\" face=\"Arial\" fontstyle=\"bold\">"
                                  "Title &amp; ünïcode</font>",
                                  &caption));
    ASSERT_TRUE(title->AddImageClip(-1, hdClip.c_str(), "FFImporter", 0, -1, 0, 0));
    title->SetFrameRate(25.0);
    std::string titlePath = dir + "/title.seix";
    ASSERT_TRUE(title->Save(titlePath.c_str()));

    // A three-picture slideshow with music.
    Ptr<IAVSource> showImporter(manager->CreateImporter("SimpleEditImporter"));
    ISimpleEditTimeLine* show = EditView(showImporter.get());
    // Three pictures of 2000 ms each give the 6.0 s checked after reopening.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(show->AddImageClip(i, pictures[i].c_str(), "ImageImporter", 0, 2000, 0, 0));
    ASSERT_TRUE(show->AddAudioFile(hdClip.c_str(), "FFImporter", 1));
    // The slideshow's output size is set to 720x576; the title's is not.
    show->SetOutputSize(720, 576, 0);
    show->SetFrameRate(25.0);
    std::string showPath = dir + "/slideshow.seix";
    ASSERT_TRUE(show->Save(showPath.c_str()));

    // Both reopen with the right lengths.
    Ptr<IAVSource> reopened(manager->CreateImporter("SimpleEditImporter"));
    ASSERT_TRUE(reopened->Open(titlePath.c_str())) << GetKalvoException()->GetMessage();
    // 4.0 s is the 2 s trimmed clip plus the second clip.
    EXPECT_DOUBLE_EQ(reopened->GetMovie(0)->streams[0].duration, 4.0);
    EXPECT_EQ(reopened->GetMovie(0)->streams[0].width, 640);
    Ptr<IAVSource> reopenedShow(manager->CreateImporter("SimpleEditImporter"));
    ASSERT_TRUE(reopenedShow->Open(showPath.c_str()));
    EXPECT_DOUBLE_EQ(reopenedShow->GetMovie(0)->streams[0].duration, 6.0);

    // A frame read shows the watermark.
    Ptr<IAVPlaySource> play(reopened->CreatePlaySource(0, 0, 0));
    // At 1000 ms the trimmed first clip is playing, with the watermark on it.
    ASSERT_TRUE(play->Seek(1000));
    KMPlayPacket packet{};
    ASSERT_TRUE(play->Read(&packet, 1, -1));
    ASSERT_EQ(packet.type, 1);
    auto* frame = static_cast<IAVFrame*>(packet.frame);
    ASSERT_EQ(frame->GetPixelFormat(), kLumoArgb32);
    int32_t stride = 0;
    uint8_t* pixels = frame->GetPlane(0, nullptr, &stride, nullptr);
    // Row 35, column 40 lies inside the watermark's 20–60 by 20–50 area. The bytes should show its
    // colour: little blue, much green and red.
    const uint8_t* inside = pixels + 35 * stride + 40 * 4;   // B, G, R
    EXPECT_LT(inside[0], 40);
    EXPECT_GT(inside[1], 220);
    EXPECT_GT(inside[2], 220);

    // Both convert to PAL DVD-Video; NTSC gives 720x480 at 30000/1001.
    ConvertToDvd(manager.get(), titlePath, dir + "/title.mpg", "PAL.xml");
    ExpectDvd(dir + "/title.mpg", "width=720\nheight=576", "r_frame_rate=25/1", "PAL");
    ConvertToDvd(manager.get(), showPath, dir + "/slideshow.mpg", "PAL.xml");
    ExpectDvd(dir + "/slideshow.mpg", "width=720\nheight=576", "r_frame_rate=25/1", "PAL");
    // The same slideshow through the NTSC profile must come out at 720x480 and 30000/1001.
    ConvertToDvd(manager.get(), showPath, dir + "/slideshow-ntsc.mpg", "NTSC.xml");
    ExpectDvd(dir + "/slideshow-ntsc.mpg", "width=720\nheight=480", "r_frame_rate=30000/1001", "NTSC");
}

TEST(Demonstration, GrabAndDiscShowTheSamePicture)
{
    std::string dir = MakeTempDir("same");
    ClipSpec spec;
    spec.width = 360;
    spec.height = 288;
    std::string clip = MakeClip(dir + "/clip.mp4", spec);
    std::string mark = MakePicture(dir + "/mark.png", 60, 40, 0xFFFF0000);
    Ptr<IAVManager> manager = Manager();
    Ptr<IAVSource> importer(manager->CreateImporter("SimpleEditImporter"));
    ISimpleEditTimeLine* tl = EditView(importer.get());
    // Trimmed to 500–1600 ms with 20 px cut from the sides and 16 from the top and bottom. It is
    // then mirrored and given an overlay, so the grab and the disc must apply all of these alike.
    KMClipDescriptor d = TrimmedClip(clip, 400, 1600, 20, 16);
    ASSERT_TRUE(tl->AddClip(-1, &d));
    ASSERT_TRUE(AddMirror(tl));
    KMOverlayRecord o = PlacedOverlay(30, 30);
    ASSERT_TRUE(tl->AddOverlay(0, tl->CreateElement(0), mark.c_str(), nullptr, &o));
    tl->SetFrameRate(25.0);
    std::string seix = dir + "/edit.seix";
    ASSERT_TRUE(tl->Save(seix.c_str()));
    ConvertToDvd(manager.get(), seix, dir + "/edit.mpg", "PAL.xml");

    // Picture 15 (0.6 s) from a play source, scaled to the disc's size...
    Ptr<IAVSource> source(manager->OpenSource(seix.c_str()));
    // Audio stream -1 asks for a picture-only play source.
    Ptr<IAVPlaySource> play(source->CreatePlaySource(0, 0, -1));
    // 600 ms at 25 fps is picture 15, the one decoded from the disc below.
    ASSERT_TRUE(play->Seek(600));
    KMPlayPacket packet{};
    ASSERT_TRUE(play->Read(&packet, 1, -1));
    auto* frame = static_cast<IAVFrame*>(packet.frame);
    int32_t stride = 0;
    uint8_t* bits = frame->GetPlane(0, nullptr, &stride, nullptr);
    uint32_t w = 0, h = 0;
    frame->GetSize(&w, &h);
    // The QImage wraps the frame's bits without copying. It is scaled to the disc size ignoring
    // aspect and converted to RGB888, the byte layout of the disc picture.
    QImage grab = QImage(bits, int(w), int(h), stride, QImage::Format_RGB32)
                      .scaled(720, 576, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGB888);
    // ...and the same picture decoded from the disc stream.
    std::string disc = DiscPictureRgb(dir + "/edit.mpg", 15);
    // 720 × 576 × 3 = 1,244,160 bytes of RGB.
    ASSERT_EQ(disc.size(), size_t(720 * 576 * 3));
    double difference = 0;
    for (int y = 0; y < 576; ++y) {
        const uint8_t* line = grab.constScanLine(y);
        for (int x = 0; x < 720 * 3; ++x)
            difference += std::abs(int(line[x]) - int(uint8_t(disc[size_t(y) * 720 * 3 + x])));
    }
    // Aligned pictures differ by about 2 levels (MPEG-2 coding); one picture
    // off gives about 6.
    EXPECT_LT(difference / (720.0 * 576 * 3), 3.5);
}
