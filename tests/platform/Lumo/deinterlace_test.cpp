// Lumo's deinterlacer against the timeline's: one picture, the same result.
#include "frame_objects.h"
#include "lumo.h"
#include "ostra.h"
#include "picture.h"
#include "released.h"
#include "test_environment.h"
#include "video_reader.h"

#include <QImage>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <cstdlib>
#include <memory>
#include <string>

namespace {

template <typename T>
using Ptr = testsupport::Released<T>;

// The top half weaves two pictures line by line, as the two fields of a
// moving scene; the bottom half is still, with a hard edge on an odd line
// that a deinterlacer must leave sharp.
QImage Woven(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (y >= height / 2)
                image.setPixel(x, y, y > height * 3 / 4 ? qRgb(250, 250, 250) : qRgb(10, 10 + x, 10));
            else
                image.setPixel(x, y, y % 2 ? qRgb(255 - 3 * x, 220, 40 + y) : qRgb(3 * x, 2 * y, 120));
        }
    return image;
}

// Mean colour difference between neighbouring lines of the moving half:
// high when combed.
double Combing(const QImage& image)
{
    double sum = 0;
    const int lines = image.height() / 2;
    for (int y = 1; y < lines; ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb a = image.pixel(x, y), b = image.pixel(x, y - 1);
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    return sum / ((lines - 1) * image.width() * 3);
}

} // namespace

TEST(LumoDeinterlace, MatchesTheTimelineAndRemovesCombing)
{
    const int width = 64, height = 48;
    QImage woven = Woven(width, height);
    std::string path = testsupport::MakeTempDir("lumo") + "/woven.png";
    ASSERT_TRUE(woven.save(QString::fromStdString(path)));

    // Lumo, on a caller's picture wrapped by the filler (the preview's way).
    QImage lumo = woven.copy();
    Ptr<IRawVideoFrameFiller> filler(CreateRawVideoFrameFiller());
    ASSERT_TRUE(filler->Init(kLumoArgb32, width, height, 1));
    filler->FillPlane(0, lumo.bits(), lumo.bytesPerLine());
    Ptr<IImageDeinterlace> deinterlace(CreateImageDeinterlace());
    ASSERT_TRUE(deinterlace->Process(filler->GetFrame()));

    // The timeline's reader, deinterlacing the same picture from a file.
    MediaCore::VideoReader reader(path, -2, true, 1);
    MediaCore::Scaler scaler;
    MediaCore::Picture timeline = scaler.ToBgra(reader.PictureAt(0));
    ASSERT_EQ(timeline->width, width);
    ASSERT_EQ(timeline->height, height);
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x)
            worst = std::max(worst, std::abs(timeline->data[0][y * timeline->linesize[0] + x] - lumo.constScanLine(y)[x]));
    EXPECT_LE(worst, 2);

    // The top field stays, the other is rebuilt from it where it moved.
    for (int y = 0; y < height; y += 2)
        EXPECT_EQ(0, memcmp(lumo.constScanLine(y), woven.constScanLine(y), width * 4)) << "line " << y;
    EXPECT_LT(Combing(lumo), Combing(woven) / 5) << Combing(lumo) << " against " << Combing(woven);
}

TEST(LumoDeinterlace, EveryFormatAndOddSize)
{
    Ptr<IImageDeinterlace> deinterlace(CreateImageDeinterlace());
    const AVPixelFormat formats[] = {AV_PIX_FMT_BGRA,    AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P,
                                     AV_PIX_FMT_YUV444P, AV_PIX_FMT_NV12,    AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_GRAY8,
                                     AV_PIX_FMT_RGB24,   AV_PIX_FMT_PAL8};
    const int sizes[][2] = {{1, 1}, {2, 2}, {3, 3}, {5, 7}, {33, 17}, {720, 576}};
    for (AVPixelFormat format : formats)
        for (auto [width, height] : sizes) {
            SCOPED_TRACE(std::string(av_get_pix_fmt_name(format)) + " " + std::to_string(width) + "x" +
                         std::to_string(height));
            AVFrame* frame = av_frame_alloc();
            frame->format = format;
            frame->width = width;
            frame->height = height;
            ASSERT_GE(av_frame_get_buffer(frame, 0), 0);
            for (int p = 0; p < AV_NUM_DATA_POINTERS && frame->buf[p]; ++p)
                for (size_t i = 0; i < frame->buf[p]->size; ++i)
                    frame->buf[p]->data[i] = static_cast<uint8_t>(i * 37 % 251);
            Ptr<IAVFrame> picture(new MediaCore::CAVFrame(MediaCore::WrapFrame(frame), 0));
            EXPECT_TRUE(deinterlace->Process(picture.get())) << GetKalvoException()->GetErrorMessage();
            uint32_t w = 0, h = 0;
            picture->GetSize(&w, &h);
            EXPECT_EQ(static_cast<int>(w), width);
            EXPECT_EQ(static_cast<int>(h), height);
        }
    GetKalvoException()->Clear();
    EXPECT_FALSE(deinterlace->Process(nullptr));
    EXPECT_EQ(GetKalvoException()->GetErrorCode(), 10021003);
}
