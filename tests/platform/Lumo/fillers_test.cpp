// The fillers and the converters as the players call them: a QImage wrapped
// without copying, converted to format 30, and frames without pixels refused.
#include "frame_objects.h"
#include "lumo.h"
#include "media_fixtures.h"
#include "ostra.h"
#include "picture.h"
#include "released.h"

#include <QImage>
#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

template <typename T>
using Ptr = testsupport::Released<T>;

} // namespace

TEST(LumoFillers, WrapConvertAndRefuseFramesWithoutPixels)
{
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30));
    Ptr<IRawVideoFrameFiller> filler(CreateRawVideoFrameFiller());
    ASSERT_TRUE(filler->Init(30, 6, 4, 1));
    Ptr<IImageConverter> converter(CreateImageConverter(30));
    ASSERT_TRUE(converter);
    EXPECT_EQ(CreateImageConverter(12), nullptr);

    // No plane yet, or lines too short for the picture: no pixels to read.
    GetKalvoException()->ClearError();
    EXPECT_EQ(converter->Convert(filler->GetFrame()), nullptr);
    EXPECT_NE(GetKalvoException()->GetCode(), 0);
    Ptr<IImageDeinterlace> deinterlace(CreateImageDeinterlace());
    EXPECT_FALSE(deinterlace->Process(filler->GetFrame()));
    filler->FillPlane(0, image.bits(), 6 * 4 - 1);
    EXPECT_EQ(converter->Convert(filler->GetFrame()), nullptr);

    // Wrapped, not copied: a change to the image is in the frame.
    filler->FillPlane(0, image.bits(), 6 * 4);
    IAVFrame* frame = filler->GetFrame();
    EXPECT_EQ(frame->GetPixelFormat(), 30);
    uint32_t w = 0, h = 0;
    frame->GetSize(&w, &h);
    EXPECT_EQ(w, 6u);
    EXPECT_EQ(h, 4u);
    image.setPixel(1, 1, qRgb(200, 100, 50));
    IAVFrame* converted = converter->Convert(frame);
    ASSERT_TRUE(converted);
    int32_t stride = 0;
    const uint8_t* p = converted->GetPlane(0, nullptr, &stride, nullptr) + stride + 4;
    EXPECT_EQ(p[2], 200);
    EXPECT_EQ(p[1], 100);
    EXPECT_EQ(p[0], 50);

    // A converted picture the caller keeps (AddRef) is never drawn over by
    // the next conversion; one it does not keep may be.
    converted->AddRef();
    image.setPixel(1, 1, qRgb(1, 2, 3));
    IAVFrame* next = converter->Convert(frame);
    ASSERT_TRUE(next);
    EXPECT_EQ(p[2], 200);
    const uint8_t* q = next->GetPlane(0, nullptr, &stride, nullptr) + stride + 4;
    EXPECT_EQ(q[2], 1);
    converted->Release();
    // Converting the converter's own result works too.
    IAVFrame* again = converter->Convert(next);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetPlane(0, nullptr, &stride, nullptr)[stride + 4 + 2], 1);

    // The audio filler: the callback's buffer and time, as 44100 Hz stereo 16-bit.
    Ptr<IRawAudioFrameFiller> sound(CreateRawAudioFrameFiller());
    int16_t samples[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    sound->FillBuffer(reinterpret_cast<uint8_t*>(samples), sizeof samples);
    sound->SetTime(50000000);
    IAudioFrame* audio = sound->GetFrame();
    EXPECT_EQ(audio->GetData(), reinterpret_cast<uint8_t*>(samples));
    EXPECT_EQ(audio->GetSize(), sizeof samples);
    EXPECT_EQ(audio->GetTimestamp(), 50000000);
    EXPECT_EQ(audio->GetSampleRate(), 44100);
    EXPECT_EQ(audio->GetChannels(), 2);
    EXPECT_EQ(audio->GetSampleFormat(), 3);
}

// An HD decoder picture that names no matrix: format 30 shows it in BT.709
// colours, as the timeline does; format 0 hands out a writable copy in its
// own format that leaves the decoder's pixels alone.
TEST(LumoFillers, ConvertersKeepHdColoursAndCopyInTheFramesOwnFormat)
{
    // (16, 188, 16) in BT.709, limited range.
    const uint8_t levels[3] = {135, 70, 59};
    MediaCore::Picture picture = mediafixtures::YuvPicture(1280, 720, [&](int p, int, int) { return levels[p]; });
    ASSERT_TRUE(picture);
    const AVFrame* raw = picture.get();
    IAVFrame* frame = new MediaCore::CAVFrame(picture, 40);

    Ptr<IImageConverter> argb(CreateImageConverter(kLumoArgb32));
    IAVFrame* shown = argb->Convert(frame);
    ASSERT_TRUE(shown);
    int32_t stride = 0;
    const uint8_t* p = shown->GetPlane(0, nullptr, &stride, nullptr) + 100 * stride + 400;
    EXPECT_NEAR(p[2], 16, 3);
    EXPECT_NEAR(p[1], 188, 3);
    EXPECT_NEAR(p[0], 16, 3);

    Ptr<IImageConverter> native(CreateImageConverter(kLumoNativeFormat));
    IAVFrame* copy = native->Convert(frame);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetAVFrame()->format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(copy->GetTimestamp(), 40u);
    uint8_t* luma = copy->GetPlane(0, nullptr, &stride, nullptr);
    ASSERT_NE(luma, raw->data[0]);
    luma[0] = 0;
    EXPECT_EQ(raw->data[0][0], 135);
    frame->Release();
}

// A copy used over again keeps only its source's side data, however many
// pictures pass; a cutter copies its area alone, in the frame's own format
// and colours, and refuses an area off the chroma grid or outside the frame.
TEST(LumoFillers, CopiesReuseCleanlyAndCuttersCopyTheirAreaOnly)
{
    MediaCore::Picture picture = mediafixtures::YuvPicture(
        1280, 720, [](int p, int x, int y) { return uint8_t(p ? 100 + p : (x + y) & 0xFF); });
    ASSERT_TRUE(picture);
    AVFrame* raw = picture.get();
    ASSERT_TRUE(av_frame_new_side_data(raw, AV_FRAME_DATA_SEI_UNREGISTERED, 32));
    IAVFrame* frame = new MediaCore::CAVFrame(picture, 40);

    Ptr<IImageConverter> native(CreateImageConverter(kLumoNativeFormat));
    for (int i = 0; i < 20; ++i) {
        IAVFrame* copy = native->Convert(frame);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->GetAVFrame()->nb_side_data, 1) << "picture " << i;
    }

    Ptr<IImageConverter> cutter(CreateImageCutter(100, 36, 600, 400));
    for (int i = 0; i < 3; ++i) {
        IAVFrame* cut = cutter->Convert(frame);
        ASSERT_TRUE(cut);
        uint32_t w = 0, h = 0;
        cut->GetSize(&w, &h);
        EXPECT_EQ(w, 600u);
        EXPECT_EQ(h, 400u);
        const AVFrame* out = cut->GetAVFrame();
        EXPECT_EQ(out->format, AV_PIX_FMT_YUV420P);
        EXPECT_EQ(out->nb_side_data, 1);
        // Cut below 577 lines, the picture stays BT.709 as its source.
        EXPECT_EQ(out->colorspace, AVCOL_SPC_BT709);
        EXPECT_EQ(cut->GetTimestamp(), 40u);
        EXPECT_EQ(out->data[0][10 * out->linesize[0] + 20], uint8_t((120 + 46) & 0xFF));
        EXPECT_EQ(out->data[1][5 * out->linesize[1] + 7], 101);
        EXPECT_NE(out->data[0], raw->data[0] + 36 * raw->linesize[0] + 100);
    }

    for (const auto& area : {std::array<int, 4>{101, 36, 600, 400}, std::array<int, 4>{100, 37, 600, 400},
                             std::array<int, 4>{800, 0, 600, 400}, std::array<int, 4>{0, 0, 0, 400}}) {
        Ptr<IImageConverter> off(CreateImageCutter(area[0], area[1], area[2], area[3]));
        EXPECT_FALSE(off->Convert(frame)) << area[0] << "," << area[1] << " " << area[2] << "x" << area[3];
        EXPECT_NE(GetKalvoException()->GetCode(), 0);
        GetKalvoException()->Clear();
    }
    frame->Release();
}
