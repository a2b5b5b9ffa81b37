/*
 * Makes test inputs and checks decoded pictures: clips and PNG files written through ffmpeg, Qt or
 * python3, a comma-decimal locale built at run time, an offscreen Qt application, an MP4 patched
 * to play rotated and raw YUV frames filled by a callback. Helpers that write a file report a
 * failure through ADD_FAILURE and still return the path, so the test fails but goes on.
 */
#include "media_fixtures.h"

#include "shape_sources.h"
#include "test_environment.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>
#include <sstream>

namespace mediafixtures {

std::string MakeClip(const std::string& path, const ClipSpec& spec)
{
    // A path already on disk is returned untouched, whatever the spec.
    if (testsupport::PathExists(path))
        return path;
    std::ostringstream cmd;
    cmd << "ffmpeg -nostdin -v error -y -f lavfi -i '" << spec.pattern << "=size=" << spec.width << "x" << spec.height
        << ":rate=" << spec.rate << ":duration=" << spec.seconds << "'";
    // Audio, a 440 Hz sine of the clip's length, is added only for a positive sample rate, and -ac
    // below only then too.
    if (spec.sampleRate > 0)
        cmd << " -f lavfi -i 'sine=frequency=440:sample_rate=" << spec.sampleRate << ":duration=" << spec.seconds
            << "'";
    if (!spec.sar.empty()) {
        // setsar reads "a:b" as ratio and maximum; "a/b" is the ratio.
        std::string sar = spec.sar;
        for (char& c : sar)
            if (c == ':')
                c = '/';
        cmd << " -vf setsar=" << sar;
    }
    if (spec.sampleRate > 0)
        cmd << " -ac " << spec.channels;
    // spec.extra goes in unquoted, so it may carry several options.
    cmd << " -pix_fmt yuv420p -g 12 " << spec.extra << " " << testsupport::ShellQuote(path);
    int status = testsupport::RunShell(cmd.str());
    if (status != 0)
        ADD_FAILURE() << "fixture failed: " << cmd.str();
    return path;
}

std::string MakePicture(const std::string& path, int width, int height, unsigned argb, unsigned innerArgb)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(argb));
    // Zero means no inner rectangle; otherwise it covers the middle half each way, e.g. 160,120 to
    // 480,360 on 640 x 480.
    if (innerArgb) {
        QPainter painter(&image);
        painter.fillRect(width / 4, height / 4, width / 2, height / 2, QColor::fromRgba(innerArgb));
    }
    if (!image.save(QString::fromStdString(path), "PNG"))
        ADD_FAILURE() << "cannot write " << path;
    return path;
}

std::string MakeCommaDecimalLocale(std::string* why)
{
    static const std::string kName = "de_DE.UTF-8";
    // Runs once per process and keeps the result, empty on success or else the reason, for every
    // later call.
    static std::string failure = [] {
        std::string dir = testsupport::MakeTempDir("locale");
        // localedef exits non-zero on mere warnings; whether the locale loads decides.
        testsupport::RunShell("localedef -i de_DE -f UTF-8 '" + dir + "/" + kName + "' >/dev/null 2>&1");
        setenv("LOCPATH", dir.c_str(), 1);
        locale_t made = newlocale(LC_ALL_MASK, kName.c_str(), static_cast<locale_t>(nullptr));
        if (!made)
            return std::string("localedef could not make " + kName + " (are libc-bin and locales installed?)");
        bool comma = strcmp(nl_langinfo_l(RADIXCHAR, made), ",") == 0;
        freelocale(made);
        return comma ? std::string() : "the decimal point of " + kName + " is not a comma";
    }();
    if (why)
        *why = failure;
    return failure.empty() ? kName : std::string();
}

void EnsureGuiApplication()
{
    if (QGuiApplication::instance())
        return;
    // The platform is set before the application is built; argc and argv are static because
    // QGuiApplication keeps references to them.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

void MarkMp4Rotated90(const std::string& path)
{
    std::string data = testsupport::ReadFile(path);
    size_t box = data.find("tkhd");
    ASSERT_NE(box, std::string::npos);
    // box + 4 is the version byte; after type, version and flags come 20 bytes of times, track id
    // and duration in version 0 or 32 in version 1, then 16 bytes before the matrix.
    size_t at = box + 8 + (data[box + 4] == 0 ? 20 : 32) + 16;
    // The track matrix {0, 1, 0; -1, 0, 0; 0, 0, 1} in 16.16 and 2.30 fixed point.
    const uint32_t matrix[9] = {0, 0x10000, 0, 0xFFFF0000u, 0, 0, 0, 0, 0x40000000};
    // Each value is written most significant byte first, as MP4 stores integers.
    for (int i = 0; i < 9; ++i)
        for (int b = 0; b < 4; ++b)
            data[at + i * 4 + b] = static_cast<char>((matrix[i] >> (24 - 8 * b)) & 0xFF);
    testsupport::WriteFile(path, data);
}

bool SaveExifSidewaysJpeg(const QImage& upright, const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) && file.write(shapesources::SidewaysJpeg(upright)) > 0;
}

std::string ProbeStream(const std::string& path, const std::string& kind)
{
    return testsupport::ShellOutput("ffprobe -v error -select_streams " + kind +
                                    ":0 -show_entries stream -of default=noprint_wrappers=1 '" + path + "'");
}

std::string MakeHugePng(const std::string& path, int width, int height)
{
    std::ostringstream cmd;
    // The header declares the given width and height while the image data is always the same
    // compressed zero buffer, whatever the size.
    cmd << "python3 -c \"import zlib,struct\n"
           "def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
           "open('" << path << "','wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+chunk(b'IHDR',struct.pack('>IIBBBBB',"
        << width << "," << height << ",8,2,0,0,0))+chunk(b'IDAT',zlib.compress(bytes(90001)))+chunk(b'IEND',b''))\"";
    if (testsupport::RunShell(cmd.str()) != 0)
        ADD_FAILURE() << "fixture failed: " << cmd.str();
    return path;
}

MediaCore::Picture YuvPicture(int width, int height, const std::function<uint8_t(int p, int x, int y)>& level)
{
    AVFrame* raw = av_frame_alloc();
    if (raw) {
        raw->format = AV_PIX_FMT_YUV420P;
        raw->width = width;
        raw->height = height;
    }
    if (!raw || av_frame_get_buffer(raw, 0) < 0) {
        av_frame_free(&raw);
        ADD_FAILURE() << "no memory for a " << width << " x " << height << " picture";
        return nullptr;
    }
    // Chroma planes are halved rounding up, e.g. 5 x 3 luma gives 3 x 2 chroma; rows step by
    // linesize, which may exceed the width.
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < (p ? (height + 1) / 2 : height); ++y)
            for (int x = 0; x < (p ? (width + 1) / 2 : width); ++x)
                raw->data[p][y * raw->linesize[p] + x] = level(p, x, y);
    return MediaCore::WrapFrame(raw);
}

double WhiteRun(const QImage& image, bool across)
{
    // Fraction of pixels with grey above 128 along the middle row (across) or middle column: 200
    // of 400 gives 0.5; an empty line gives 0.
    const int n = across ? image.width() : image.height();
    int white = 0;
    for (int i = 0; i < n; ++i)
        white += qGray(across ? image.pixel(i, image.height() / 2) : image.pixel(image.width() / 2, i)) > 128;
    return n ? double(white) / n : 0.0;
}

bool SamePicture(const MediaCore::Picture& a, const MediaCore::Picture& b)
{
    if (a->width != b->width || a->height != b->height)
        return false;
    // Rows are compared one by one as the strides may differ; only plane 0 is compared, width × 4
    // bytes per row.
    for (int y = 0; y < a->height; ++y)
        if (memcmp(a->data[0] + y * a->linesize[0], b->data[0] + y * b->linesize[0], a->width * 4) != 0)
            return false;
    return true;
}

} // namespace mediafixtures
