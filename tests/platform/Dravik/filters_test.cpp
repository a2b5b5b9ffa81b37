/*
 * Runs the manager's video and audio filters on frames the test owns, then reads each result back
 * from the test's own buffer. A filler wraps a QImage's pixels, or a sample vector, and each
 * filter writes into that same frame. Composite filters get picture and text layers through the
 * IAVComposite interface and draw them at a placement offset or at the layer's own position. The
 * last test renders one clip saved twice as a timeline, once with watermarks and once without. It
 * then replays the watermark calls on the unmarked picture and requires it to match the marked one
 * within one level per channel.
 */
#include "dravik_support.h"
#include "lumo.h"
#include "media_fixtures.h"
#include "ostra.h"
#include "test_environment.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace dravikfixtures;
using namespace mediafixtures;
using namespace testsupport;

namespace {

// A picture red on its left half and blue on its right, wrapped as a frame.
struct WrappedImage {
    // The picture is 80x40. The constructor paints it blue, then makes the left 40 columns red, so
    // column 5 starts red and column 75 starts blue.
    QImage image{80, 40, QImage::Format_ARGB32};
    Ptr<IRawVideoFrameFiller> filler{CreateRawVideoFrameFiller()};
    WrappedImage()
    {
        image.fill(QColor(0, 0, 255));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                image.setPixel(x, y, qRgb(255, 0, 0));
        // The frame is set up with the image's size and one plane, then handed the image's own
        // bits and stride. Every check reads results through image, so the tests depend on the
        // filter writing into these bytes.
        filler->Init(kLumoArgb32, 80, 40, 1);
        filler->FillPlane(0, image.bits(), image.bytesPerLine());
    }
    IAVFrame* Frame() { return filler->GetFrame(); }
    // Alpha is masked off so comparisons use 0xRRGGBB. For example, a red pixel 0xFFFF0000
    // compares as 0xFF0000.
    QRgb At(int x, int y) const { return image.pixel(x, y) & 0xFFFFFF; }
};

// This is a zero placement, passed wherever the filter's position does not matter.
const KMPlacement kNoPlacement{};

} // namespace

TEST(DravikFilters, EffectsWorkOnTheCallersFrameInPlace)
{
    auto manager = Manager();
    {
        WrappedImage picture;
        Ptr<IAVVideoFilter> reverse(manager->CreateVideoFilter("reverse"));
        // With mirror on and vertical off, the halves swap left to right. Column 5 becomes blue
        // and column 75 becomes red.
        reverse->SetParam("mirror", "1");
        reverse->SetParam("vertical", "0");
        ASSERT_TRUE(reverse->Process(&kNoPlacement, 0, picture.Frame())) << GetKalvoException()->GetMessage();
        EXPECT_EQ(picture.At(5, 5), 0x0000FFu);
        EXPECT_EQ(picture.At(75, 5), 0xFF0000u);
    }
    {
        WrappedImage picture;
        Ptr<IAVVideoFilter> gray(manager->CreateVideoFilter("gray"));
        // ProcessReplace must hand back the very frame it was given, not a new one, so the
        // in-place result is what At reads.
        ASSERT_EQ(gray->ProcessReplace(&kNoPlacement, 0, picture.Frame()), picture.Frame());
        QRgb p = picture.At(5, 5);
        // After gray, the channels of a formerly red pixel may differ by at most 6.
        EXPECT_NEAR(qRed(p), qGreen(p), 6);
        EXPECT_NEAR(qGreen(p), qBlue(p), 6);
    }
    {
        WrappedImage picture;
        Ptr<IAVVideoFilter> bright(manager->CreateVideoFilter("brightness_contrast"));
        bright->SetParam("brightness", "50.000");
        bright->SetParam("contrast", "0.000");
        bright->SetParam("saturation", "0.000");
        ASSERT_TRUE(bright->Process(&kNoPlacement, 0, picture.Frame()));
        // Column 60 was pure blue with green 0. A brightness of 50 must lift green above 60.
        EXPECT_GT(qGreen(picture.At(60, 5)), 60);
    }
    // An unknown name leaves frames alone.
    WrappedImage picture;
    Ptr<IAVVideoFilter> unknown(manager->CreateVideoFilter("sparkle"));
    // An unknown name still yields a filter object. Its Process succeeds and the red pixel stays
    // untouched.
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->Process(&kNoPlacement, 0, picture.Frame()));
    EXPECT_EQ(picture.At(5, 5), 0xFF0000u);

    // Frames of a play source, in the decoder's own format, filter too.
    std::string clip = MakeClip(MakeTempDir("native") + "/clip.mp4", ClipSpec());
    Ptr<IAVSource> source(manager->OpenSource(clip.c_str()));
    Ptr<IAVPlaySource> play(source->CreatePlaySource(0, 0, -1));
    KMPlayPacket packet{};
    ASSERT_TRUE(play->Read(&packet, 1, -1));
    auto* frame = static_cast<IAVFrame*>(packet.frame);
    // The decoder's frame is not ARGB. The test reads one byte of plane 0 at row 100, column 100
    // before and after inverting it.
    ASSERT_EQ(frame->GetPixelFormat(), kLumoNativeFormat);
    int32_t stride = 0;
    uint8_t before = frame->GetPlane(0, nullptr, &stride, nullptr)[stride * 100 + 100];
    Ptr<IAVVideoFilter> invert(manager->CreateVideoFilter("invert"));
    ASSERT_TRUE(invert->Process(&kNoPlacement, 0, frame));
    uint8_t after = frame->GetPlane(0, nullptr, &stride, nullptr)[stride * 100 + 100];
    // Inverting maps a level v to about 255 - v, so before plus after should be near 255, with 40
    // of slack.
    EXPECT_NEAR(int(before) + int(after), 255, 40);
}

TEST(DravikFilters, CompositeDrawsPictureAndTextLayers)
{
    EnsureGuiApplication();
    auto manager = Manager();
    std::string mark = MakePicture(MakeTempDir("layer") + "/mark.png", 8, 8, 0xFF00FF00);
    Ptr<IAVVideoFilter> filter(manager->CreateVideoFilter("VideoComposite"));
    // The composite interface is found by name on the filter and is required for adding layers.
    auto* composite = static_cast<IAVComposite*>(filter->QueryInterface("IAVComposite"));
    ASSERT_TRUE(composite);
    KMLayerRecord record{};
    record.marker = -1;
    // The record asks for a 16x16 box for the 8x8 mark.
    record.kind = 3;
    record.width = 16;
    record.height = 16;
    int32_t picture = composite->AddLayer(mark.c_str(), &record);
    ASSERT_GE(picture, 0);
    // The composite is seeked to time 0 before the first Process call.
    EXPECT_TRUE(filter->Seek(0));

    WrappedImage frame;
    KMPlacement at{};
    at.x = 50;
    at.y = 10;
    ASSERT_TRUE(filter->Process(&at, kFilterComposite, frame.Frame()));
    // The placement moves the 16x16 box to (50,10)-(65,25). Pixel (58,18) lies inside it and must
    // be green, while (45,18) lies left of it and stays blue.
    EXPECT_EQ(frame.At(58, 18), 0x00FF00u);
    EXPECT_EQ(frame.At(45, 18), 0x0000FFu);

    int32_t text = composite->AddLayer("SimpleHTMLTextImporter://", &record);
    KMLayerRecord textRecord{};
    // The text layer is read back, its size zeroed and its position set to (2,2), so the next
    // Process, with a zero placement, draws it from the layer's own position.
    ASSERT_TRUE(composite->GetLayer(text, &textRecord));
    textRecord.width = textRecord.height = 0;
    textRecord.x = 2;
    textRecord.y = 2;
    ASSERT_TRUE(composite->SetLayer(text, &textRecord));
    // The layer's source exposes the HTML renderer. RefreshLayer follows SetText so the new markup
    // is drawn.
    auto* render = static_cast<ISimpleHTMLRender*>(composite->GetLayerSource(text)->QueryInterface("ISimpleHTMLRender"));
    ASSERT_TRUE(render);
    EXPECT_TRUE(render->SetText("<font size=\"30\" color=\"#FFFFFFFF\" face=\"Arial\" fontstyle=\"bold \">II</font>"));
    composite->RefreshLayer(text);
    KMPlacement none{};
    ASSERT_TRUE(filter->Process(&none, kFilterComposite, frame.Frame()));
    int white = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            white += frame.At(x, y) == 0xFFFFFFu;
    // More than 20 pure white pixels in the left 40x40 square show that the white "II" text
    // reached the frame.
    EXPECT_GT(white, 20);

    EXPECT_TRUE(composite->RemoveLayer(picture));
    // Removing a layer a second time fails, and its source is gone.
    EXPECT_FALSE(composite->RemoveLayer(picture));
    EXPECT_EQ(composite->GetLayerSource(picture), nullptr);
}

TEST(DravikFilters, AudioFiltersShapeTheCallersSamples)
{
    auto manager = Manager();
    // The buffer holds 4410 frames of two 16-bit channels. The filler is given its size in bytes,
    // hence size() * 2.
    std::vector<int16_t> buffer(4410 * 2);
    Ptr<IRawAudioFrameFiller> filler(CreateRawAudioFrameFiller());
    // refill sets every sample to value, re-wraps the buffer, stamps the time and returns the
    // frame. Judging by the 0.5 s notes below, the times are in 100 ns units.
    auto refill = [&](int16_t value, int64_t time) {
        std::fill(buffer.begin(), buffer.end(), value);
        filler->FillBuffer(reinterpret_cast<uint8_t*>(buffer.data()), static_cast<uint32_t>(buffer.size() * 2));
        filler->SetTime(time);
        return filler->GetFrame();
    };

    Ptr<IAVAudioFilter> volume(manager->CreateAudioFilter("audio_volume"));
    volume->SetParam("audio_volume", "50");
    ASSERT_TRUE(volume->Process(refill(1000, 0)));
    // A volume of 50 halves the samples, so 1000 becomes 500.
    EXPECT_EQ(buffer[100], 500);

    // A fade-in over the first second, measured on the frame's time.
    Ptr<IAVAudioFilter> fader(manager->CreateAudioFilter("audio_fader"));
    fader->SetParam("fader_start_time", "0");
    fader->SetParam("fader_duration", "1000");
    fader->SetParam("fader_start_scale", "0");
    fader->SetParam("fader_end_scale", "1.00");
    ASSERT_TRUE(fader->Process(refill(1000, 5000000)));   // 0.5 s
    // With a 1000 ms fade from scale 0 to scale 1, time 0.5 s gives about half scale, so 1000
    // becomes near 500.
    EXPECT_NEAR(buffer[0], 500, 5);
    ASSERT_TRUE(fader->Process(refill(1000, 20000000)));  // after the fade
    EXPECT_EQ(buffer[0], 1000);

    ClipSpec tone;
    tone.seconds = 1;
    tone.extra = "-vn";
    std::string music = MakeClip(MakeTempDir("music") + "/tone.m4a", tone);
    // The tone lasts one second, and "-vn" leaves it without video. At 2.5 s only the looping
    // filter still has tone to write. Without looping, no sample may exceed 1000.
    for (int loop : {0, 1}) {
        Ptr<IAVAudioFilter> replace(manager->CreateAudioFilter("audio_replace"));
        replace->SetParam("audio_replace_path", music.c_str());
        replace->SetParam("audio_replace_loop", loop ? "1" : "0");
        EXPECT_TRUE(replace->Seek(0));
        ASSERT_TRUE(replace->Process(refill(0, 2000000)));    // 0.2 s: the tone
        EXPECT_GT(*std::max_element(buffer.begin(), buffer.end()), 1000);
        ASSERT_TRUE(replace->Process(refill(7, 25000000)));   // 2.5 s: looped or silent
        EXPECT_EQ(*std::max_element(buffer.begin(), buffer.end()) > 1000, loop == 1);
    }
    Ptr<IAVAudioFilter> unknown(manager->CreateAudioFilter("audio_echo"));
    ASSERT_TRUE(unknown);
    ASSERT_TRUE(unknown->Process(refill(321, 0)));
    // An unknown audio filter passes samples through unchanged.
    EXPECT_EQ(buffer[0], 321);
}

TEST(DravikFilters, LiveWatermarksMatchTheTimelines)
{
    EnsureGuiApplication();
    auto manager = Manager();
    std::string dir = MakeTempDir("marks");
    ClipSpec spec;
    spec.sampleRate = 0;
    std::string clip = MakeClip(dir + "/clip.mp4", spec);
    std::string mark = MakePicture(dir + "/mark.png", 20, 10, 0xC0FF8000, 0xFF0000FF);
    const char* markup = "<font size=\"22\" color=\"#C0FFFF00\" face=\"Arial\" fontstyle=\"italic bold \">W&amp;m</font>";

    // The same clip as a timeline, with and without the two watermarks.
    auto save = [&](bool marked) {
        Ptr<IAVSource> importer(manager->CreateImporter("SimpleEditImporter"));
        ISimpleEditTimeLine* tl = EditView(importer.get());
        KMClipDescriptor d = TrimmedClip(clip, 0, -1, 0, 0);
        EXPECT_TRUE(tl->AddClip(-1, &d));
        if (marked) {
            KMOverlayRecord o = PlacedOverlay(37, 21, 50, 33);
            EXPECT_TRUE(tl->AddOverlay(0, tl->CreateElement(0), mark.c_str(), nullptr, &o));
            o = PlacedOverlay(120, 150);
            EXPECT_TRUE(tl->AddOverlay(0, tl->CreateElement(0), "SimpleHTMLTextImporter://", markup, &o));
        }
        tl->SetFrameRate(25.0);
        std::string path = dir + (marked ? "/marked.seix" : "/plain.seix");
        EXPECT_TRUE(tl->Save(path.c_str()));
        return path;
    };
    // The lambda seeks 800 and decodes one frame. copy() detaches the QImage from the frame's
    // buffer, which belongs to objects released when the lambda returns.
    auto pictureAt = [&](const std::string& seix) {
        Ptr<IAVSource> source(manager->OpenSource(seix.c_str()));
        Ptr<IAVPlaySource> play(source->CreatePlaySource(0, 0, -1));
        EXPECT_TRUE(play->Seek(800));
        KMPlayPacket packet{};
        EXPECT_TRUE(play->Read(&packet, 1, -1));
        auto* frame = static_cast<IAVFrame*>(packet.frame);
        uint32_t w = 0, h = 0;
        frame->GetSize(&w, &h);
        int32_t stride = 0;
        uint8_t* bits = frame->GetPlane(0, nullptr, &stride, nullptr);
        return QImage(bits, int(w), int(h), stride, QImage::Format_ARGB32).copy();
    };
    QImage expected = pictureAt(save(true));
    QImage live = pictureAt(save(false));

    // The watermark processors' calls: the picture's box in its layer and its
    // place in the placement record; the text's place in its layer.
    Ptr<IAVVideoFilter> pictureFilter(manager->CreateVideoFilter("VideoComposite"));
    auto* pictures = static_cast<IAVComposite*>(pictureFilter->QueryInterface("IAVComposite"));
    KMLayerRecord box{};
    box.marker = -1;
    box.kind = 3;
    // The box size and the Seek(800) match the overlay's 50x33 size and the time rendered by
    // pictureAt.
    box.width = 50;
    box.height = 33;
    pictures->AddLayer(mark.c_str(), &box);
    pictureFilter->Seek(800);
    Ptr<IAVVideoFilter> textFilter(manager->CreateVideoFilter("VideoComposite"));
    auto* texts = static_cast<IAVComposite*>(textFilter->QueryInterface("IAVComposite"));
    KMLayerRecord zero{};
    // The text layer starts from a zero record. Its position is then set through GetLayer and
    // SetLayer to the overlay's (120,150).
    int32_t text = texts->AddLayer("SimpleHTMLTextImporter://", &zero);
    KMLayerRecord place{};
    texts->GetLayer(text, &place);
    place.x = 120;
    place.y = 150;
    texts->SetLayer(text, &place);
    static_cast<ISimpleHTMLRender*>(texts->GetLayerSource(text)->QueryInterface("ISimpleHTMLRender"))->SetText(markup);

    Ptr<IRawVideoFrameFiller> filler(CreateRawVideoFrameFiller());
    ASSERT_TRUE(filler->Init(kLumoArgb32, live.width(), live.height(), 1));
    // The frame wraps live's own bits, so both filters draw straight into live.
    filler->FillPlane(0, live.bits(), live.bytesPerLine());
    KMPlacement at{};
    // The picture's position goes in the placement, matching the overlay's (37,21). The text
    // filter gets a zero placement because its position is in its layer.
    at.x = 37;
    at.y = 21;
    ASSERT_TRUE(pictureFilter->Process(&at, kFilterComposite, filler->GetFrame()));
    KMPlacement none{};
    ASSERT_EQ(textFilter->ProcessReplace(&none, kFilterComposite, filler->GetFrame()), filler->GetFrame());

    ASSERT_EQ(live.size(), expected.size());
    int worst = 0;
    for (int y = 0; y < live.height(); ++y)
        for (int x = 0; x < live.width(); ++x) {
            QRgb a = live.pixel(x, y), b = expected.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    EXPECT_LE(worst, 1);
    // And the marks are there at all.
    EXPECT_GT(qRed(live.pixel(40, 24)), 200);
}
