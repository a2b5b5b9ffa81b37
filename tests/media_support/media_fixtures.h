// Small media files made on demand for tests: test-pattern clips with a
// tone, pictures, and a Qt application on the offscreen platform for text.
#pragma once

#include "picture.h"

#include <cstdint>
#include <functional>
#include <string>

class QImage;

namespace mediafixtures {

struct ClipSpec {
    int width = 320;
    int height = 240;
    std::string rate = "25";
    double seconds = 2.0;
    int sampleRate = 48000;     // 0: no audio
    int channels = 2;
    std::string sar;            // e.g. "64:45"
    std::string extra;          // more ffmpeg output options
    std::string pattern = "testsrc2";
};

// Writes the clip (the extension picks the container) once per process and
// path; aborts the test on failure.
std::string MakeClip(const std::string& path, const ClipSpec& spec);
// A PNG filled with one colour (0xAARRGGBB), with an optional inner square
// of another colour.
std::string MakePicture(const std::string& path, int width, int height, unsigned argb, unsigned innerArgb = 0);
// A QGuiApplication on the offscreen platform, made once.
void EnsureGuiApplication();
// Marks the first track of an MP4 file as shown rotated 90 degrees
// clockwise, as phones record upright video.
void MarkMp4Rotated90(const std::string& path);
// Writes `upright` as a phone writes a portrait photo: a JPEG whose pixels
// lie on their side, with an Exif orientation of 6 saying to turn them 90
// degrees clockwise. False when it cannot be written.
bool SaveExifSidewaysJpeg(const QImage& upright, const std::string& path);
// Makes the de_DE.UTF-8 locale (comma decimal point) in a folder of the
// process, once, and points LOCPATH there so this process and its children
// can select it. Returns the locale's name, or "" with the reason in `why`.
std::string MakeCommaDecimalLocale(std::string* why);
// What ffprobe says about the first stream of a kind ("v" or "a"), one
// "key=value" per line.
std::string ProbeStream(const std::string& path, const std::string& kind);
// A PNG whose header gives `width` x `height` with a few rows of data, for
// pictures too big to hold (no memory is taken to make it).
std::string MakeHugePng(const std::string& path, int width, int height);
// A yuv420p picture whose sample at (x, y) of plane p (0 luma; 1 and 2 the
// colour planes at half size) is level(p, x, y).
MediaCore::Picture YuvPicture(int width, int height, const std::function<uint8_t(int p, int x, int y)>& level);
// The white run through the middle of a picture of white on black, across
// (`across`) or down, as a part of that side: how much of the frame a
// white source covers between its bars.
double WhiteRun(const QImage& image, bool across);
// True when two BGRA pictures have the same size and pixels.
bool SamePicture(const MediaCore::Picture& a, const MediaCore::Picture& b);

} // namespace mediafixtures
