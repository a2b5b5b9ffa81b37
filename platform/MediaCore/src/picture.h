// Pictures inside the media core: reference-counted FFmpeg frames, in BGRA
// (Qt's ARGB32 byte order) or kept in a decoder's planar YUV while edits
// allow, with the few geometric operations the renderer needs.
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

#include <cstdint>
#include <memory>

class QImage;
struct SwsContext;

namespace MediaCore {

using Picture = std::shared_ptr<AVFrame>;

// Black bars still to be put around a picture, in its own pixels.
struct Bars {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool Any() const { return left || top || right || bottom; }
};

// A new opaque black BGRA picture (at least 1 x 1).
Picture NewPicture(int width, int height);
// Takes ownership of a frame.
Picture WrapFrame(AVFrame* frame);
// A writable copy in the same format.
Picture CopyPicture(const Picture& picture);
// av_frame_copy_props for a frame used over again: the side data it held
// goes first, so reuse does not pile it up.
int ReplaceProps(AVFrame* target, const AVFrame* source);
// True for 8-bit planar YUV (the pictures edits work on without a
// conversion).
bool IsPlanarYuv(const AVFrame* picture);
// The area inside the given margins (clamped so 1 x 1 remains). A YUV
// picture whose cut falls on its chroma grid stays YUV and shares the
// pixels; otherwise the result is BGRA.
Picture CropPicture(const Picture& picture, int left, int top, int right, int bottom);
// Adds black borders; negative margins cut the picture instead. Same
// format rule as CropPicture.
Picture PadPicture(const Picture& picture, int left, int top, int right, int bottom);
// Black (in the frame's range) in a planar YUV frame outside the w x h area
// at (x, y), which lies on its colour grid.
void BlackAround(AVFrame* frame, int x, int y, int w, int h);
// Blends a premultiplied ARGB patch into a planar YUV picture in place at
// (x, y), in the picture's own matrix and range; only the pixels under the
// patch change.
void BlendPatch(AVFrame* yuv, const QImage& patch, int x, int y);
// True when a YUV picture already has the colours a DVD stores: the
// BT.601 matrix (or none given, at SD height) and limited range.
bool HasDvdColours(const AVFrame* picture);
// Tells a scaler the source picture's matrix and range (BT.709 for HD
// pictures that name none) and that YUV output is BT.601 limited range, as
// DVD-Video stores it.
void MatchColours(SwsContext* context, const AVFrame* source);

// Gives a picture cut, padded or filtered from `original` the matrix the
// original stands in when it names none (that rule goes by the height,
// which the edit may have changed).
void KeepColourMatrix(AVFrame* derived, const AVFrame* original);

// Notes on a BGRA picture converted from `source` the matrix and range the
// source's colours were in (a BGRA source passes on its own note), so that an
// effect working on luma and colour planes goes back to the same YUV.
void KeepColourOrigin(AVFrame* bgra, const AVFrame* source);

// Scales each field of an interlaced picture into the same field of `out`,
// with a context made for half the heights, so the fields stay apart.
void ScaleFields(SwsContext* context, const AVFrame* picture, AVFrame* out);

// A scaler that keeps its FFmpeg context between pictures of one size.
class Scaler {
public:
    Scaler() = default;
    // With `thumbnails`, pictures are scaled by averaging the source pixels
    // each covers: a thumbnail from a 4K picture costs a fraction of the
    // bicubic filter's work and shows no aliasing.
    explicit Scaler(bool thumbnails);
    ~Scaler();
    Scaler(const Scaler&) = delete;
    Scaler& operator=(const Scaler&) = delete;
    // BGRA at width x height, from a picture in any pixel format; with
    // `fields`, an interlaced picture is scaled one field at a time.
    Picture Scale(const Picture& picture, int width, int height, bool fields = false);
    // BGRA at the same size.
    Picture ToBgra(const Picture& picture) { return Scale(picture, picture->width, picture->height); }
    // BGRA at width x height of a picture still to be given `bars` (in its
    // own pixels, none negative): the picture scaled straight into the place
    // its bars leave, black around it, without the bigger padded picture.
    Picture ScaleBarred(const Picture& picture, const Bars& bars, int width, int height);
    // The picture at width x height in its own pixel format.
    Picture Resize(const Picture& picture, int width, int height);
    // The 4:4:4 YUV picture a BGRA picture's colours came from: the matrix
    // and range KeepColourOrigin noted, BT.601 limited range when none was.
    Picture ToYuv(const Picture& bgra);
    // Writes a BGRA picture into `target` (same size, any format) with the
    // target's own matrix and range: the inverse of ToBgra.
    void WriteInto(const Picture& bgra, AVFrame* target);

private:
    int Filter() const;

    SwsContext* context_ = nullptr;
    bool thumbnails_ = false;
};

// An opaque QImage over the picture's pixels (no copy; valid while the
// picture lives).
QImage ImageView(const Picture& picture);
// A picture copied from any QImage, drawn over black.
Picture PictureFromImage(const QImage& image);

} // namespace MediaCore
