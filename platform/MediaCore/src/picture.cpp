/*
 * Makes, converts, cuts, pads, scales and draws on pictures held as FFmpeg frames wrapped in
 * Picture owners that free them with av_frame_free. Cropping and padding work directly on BGRA, or
 * on 8-bit planar YUV when the offsets sit on the chroma grid; any other picture goes through BGRA
 * first. Derived pictures carry their source's colour matrix and range (KeepMatrix,
 * KeepColourOrigin), so later conversions pick the right coefficients. Scaler keeps one cached
 * swscale context, reused while sizes and formats stay the same, and sets its colour details
 * before each scale.
 */
#include "picture.h"

#include "base_exception.h"
#include "frame_pool.h"

#include <QImage>
#include <QPainter>

extern "C" {
#include <libavutil/common.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace MediaCore {

namespace {
const char* const kSource = "MediaCore\\Picture";

void FreeFrame(AVFrame* frame)
{
    av_frame_free(&frame);
}
} // namespace

Picture WrapFrame(AVFrame* frame)
{
    return Picture(frame, FreeFrame);
}

namespace {

// A picture of its own buffers, at least 1 x 1, its pixels not yet set.
Picture BlankPicture(int format, int width, int height)
{
    AVFrame* frame = av_frame_alloc();
    if (!frame)
        KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory", kSource);
    // Wrapped before the buffers are asked for, so a throw below still frees the frame.
    Picture picture = WrapFrame(frame);
    frame->format = format;
    frame->width = std::max(1, width);
    frame->height = std::max(1, height);
    if (av_frame_get_buffer(frame, 0) < 0)
        KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory for a picture", kSource);
    return picture;
}

} // namespace

Picture NewPicture(int width, int height)
{
    Picture picture = BlankPicture(AV_PIX_FMT_BGRA, width, height);
    AVFrame* frame = picture.get();
    // Every pixel starts opaque black, so parts a caller never writes, and transparent parts drawn
    // by PictureFromImage, show black.
    for (int y = 0; y < frame->height; ++y) {
        uint32_t* line = reinterpret_cast<uint32_t*>(frame->data[0] + y * frame->linesize[0]);
        std::fill(line, line + frame->width, 0xFF000000u);
    }
    return picture;
}

namespace {

// Maps a frame's named colour space to swscale's coefficient set; e.g. an unnamed 1280x720 frame
// gets SWS_CS_ITU709, an unnamed 720x576 one SWS_CS_ITU601.
int SourceMatrix(const AVFrame* picture)
{
    switch (picture->colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return SWS_CS_ITU601;
    default:
        // Unnamed: HD pictures are BT.709, SD ones BT.601, as players assume.
        return picture->height > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

// Full range is either flagged on the frame or implied by a YUVJ format, which may arrive without
// the flag.
bool FullRange(const AVFrame* picture)
{
    AVPixelFormat f = static_cast<AVPixelFormat>(picture->format);
    return picture->color_range == AVCOL_RANGE_JPEG || f == AV_PIX_FMT_YUVJ420P || f == AV_PIX_FMT_YUVJ422P ||
           f == AV_PIX_FMT_YUVJ444P || f == AV_PIX_FMT_YUVJ440P || f == AV_PIX_FMT_YUVJ411P;
}

bool IsRgb(const AVFrame* picture)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
    return d && (d->flags & AV_PIX_FMT_FLAG_RGB);
}

// Names the matrix a derived picture (cut, padded, filtered) inherits when
// its original named none, since the unnamed rule goes by the height.
void KeepMatrix(AVFrame* derived, const AVFrame* original)
{
    // Only an unnamed YUV original gets a name; e.g. an unnamed 1920x1080 original cut down to 576
    // rows would fall under the height rule as BT.601, so BT.709 is written on the derived
    // picture.
    if (derived->colorspace == AVCOL_SPC_UNSPECIFIED && !IsRgb(original))
        derived->colorspace = SourceMatrix(original) == SWS_CS_ITU709 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
}

} // namespace

void KeepColourMatrix(AVFrame* derived, const AVFrame* original)
{
    KeepMatrix(derived, original);
}

void KeepColourOrigin(AVFrame* bgra, const AVFrame* source)
{
    if (bgra == source)
        return;
    // A BGRA source passes on its own note; KeepMatrix leaves it as it is.
    bgra->colorspace = source->colorspace;
    // A YUV source's range is always written out, even a YUVJ one whose range lives only in its
    // format, so ToYuv can later tell full from limited.
    bgra->color_range =
        IsRgb(source) ? source->color_range : (FullRange(source) ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG);
    KeepMatrix(bgra, source);
}

Picture CopyPicture(const Picture& picture)
{
    Picture copy = BlankPicture(picture->format, picture->width, picture->height);
    if (av_frame_copy(copy.get(), picture.get()) < 0)
        KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory for a picture", kSource);
    av_frame_copy_props(copy.get(), picture.get());
    return copy;
}

int ReplaceProps(AVFrame* target, const AVFrame* source)
{
    // The target's own side data is dropped first so only the source's remains;
    // av_frame_remove_side_data removes every entry of the given type, so each pass shrinks
    // nb_side_data and the loop ends.
    while (target->nb_side_data > 0)
        av_frame_remove_side_data(target, target->side_data[0]->type);
    return av_frame_copy_props(target, source);
}

bool IsPlanarYuv(const AVFrame* picture)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
    // Accepts only three 8-bit single-step planes in Y, U, V order (yuv420p, yuv444p, yuvj422p and
    // the like), the layout the crop, pad and blend code indexes byte by byte; alpha, semi-planar,
    // RGB, paletted and big-endian formats are refused.
    if (!d || (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BE)) ||
        !(d->flags & AV_PIX_FMT_FLAG_PLANAR) || d->nb_components != 3)
        return false;
    for (int c = 0; c < 3; ++c)
        if (d->comp[c].plane != c || d->comp[c].depth != 8 || d->comp[c].step != 1)
            return false;
    return true;
}

namespace {

// True when (x, y) lies on the picture's chroma grid, so a YUV picture can
// be cut or placed there without moving its colours against its detail.
bool OnChromaGrid(const AVFrame* picture, int x, int y)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
    // e.g. for yuv420p (both shifts 1) the point (4, 6) is on the grid and (3, 6) is not; for
    // yuv444p every point is.
    return x % (1 << d->log2_chroma_w) == 0 && y % (1 << d->log2_chroma_h) == 0;
}

Picture AsBgra(const Picture& picture)
{
    Scaler scaler;
    return scaler.ToBgra(picture);
}


} // namespace

Picture CropPicture(const Picture& picture, int left, int top, int right, int bottom)
{
    int w = picture->width, h = picture->height;
    // Left and top stay inside the picture and the new size is at least 1, so the result is never
    // empty; e.g. a 100-wide picture cut with left 30 and right 80 comes out 1 pixel wide,
    // starting at column 30.
    left = std::clamp(left, 0, w - 1);
    top = std::clamp(top, 0, h - 1);
    int newW = std::max(1, w - left - std::max(0, right));
    int newH = std::max(1, h - top - std::max(0, bottom));
    if (left == 0 && top == 0 && newW == w && newH == h)
        return picture;
    if (picture->format != AV_PIX_FMT_BGRA) {
        // Off-grid cuts in YUV would shift chroma against luma, so those, and other formats, are
        // cut in BGRA; the recursion ends there since the converted picture is BGRA.
        if (!IsPlanarYuv(picture.get()) || !OnChromaGrid(picture.get(), left, top))
            return CropPicture(AsBgra(picture), left, top, right, bottom);
        // A view of the same pixels: nothing is copied.
        AVFrame* view = av_frame_clone(picture.get());
        if (!view)
            KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory", kSource);
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(view->format));
        for (int p = 0; p < 3; ++p) {
            int sx = p ? d->log2_chroma_w : 0, sy = p ? d->log2_chroma_h : 0;
            // Each plane's start moves by the cut in its own subsampled units; e.g. yuv420p with
            // left 64 and top 32 moves luma 32 rows and 64 bytes, chroma 16 rows and 32 bytes.
            view->data[p] += (top >> sy) * view->linesize[p] + (left >> sx);
        }
        // Only width and height shrink: linesize still spans the full rows, so the right and
        // bottom cuts just stop short.
        view->width = newW;
        view->height = newH;
        KeepMatrix(view, picture.get());
        return WrapFrame(view);
    }
    Picture out = NewPicture(newW, newH);
    KeepColourOrigin(out.get(), picture.get());
    av_image_copy_plane(out->data[0], out->linesize[0],
                        picture->data[0] + top * picture->linesize[0] + left * 4, picture->linesize[0],
                        newW * 4, newH);
    return out;
}

Picture PadPicture(const Picture& picture, int left, int top, int right, int bottom)
{
    if (left == 0 && top == 0 && right == 0 && bottom == 0)
        return picture;
    // Negative margins cut into the picture first.
    Picture source = CropPicture(picture, std::max(0, -left), std::max(0, -top), std::max(0, -right),
                                 std::max(0, -bottom));
    left = std::max(0, left);
    top = std::max(0, top);
    right = std::max(0, right);
    bottom = std::max(0, bottom);
    if (source->format != AV_PIX_FMT_BGRA) {
        if (!IsPlanarYuv(source.get()) || !OnChromaGrid(source.get(), left, top))
            return PadPicture(AsBgra(source), left, top, right, bottom);
        AVFrame* frame = av_frame_alloc();
        if (!frame)
            KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory", kSource);
        Picture out = WrapFrame(frame);
        frame->format = source->format;
        frame->width = source->width + left + right;
        frame->height = source->height + top + bottom;
        // Made again and again at one size on each thread (a padded 4K
        // picture is 17 MB).
        thread_local FramePool pool;
        // Fill keeps one buffer size per thread: when the padded size changes the pool is rebuilt,
        // so one thread alternating sizes allocates each time.
        if (!pool.Fill(frame))
            KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory for a picture", kSource);
        // Props before KeepMatrix, so a matrix the source names is kept and only an unnamed one is
        // filled in.
        av_frame_copy_props(frame, source.get());
        KeepMatrix(frame, source.get());
        // Black only where the bars go: a 4K picture is written once.
        BlackAround(frame, left, top, source->width, source->height);
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
        for (int p = 0; p < 3; ++p) {
            int sx = p ? d->log2_chroma_w : 0, sy = p ? d->log2_chroma_h : 0;
            // The source lands inside the bars at the margins' subsampled offset; AV_CEIL_RSHIFT
            // counts a half-covered chroma column or row, e.g. a 1919-wide yuv420p source copies
            // 960 chroma bytes a row.
            av_image_copy_plane(frame->data[p] + (top >> sy) * frame->linesize[p] + (left >> sx), frame->linesize[p],
                                source->data[p], source->linesize[p], AV_CEIL_RSHIFT(source->width, sx),
                                AV_CEIL_RSHIFT(source->height, sy));
        }
        return out;
    }
    Picture out = NewPicture(source->width + left + right, source->height + top + bottom);
    KeepColourOrigin(out.get(), source.get());
    av_image_copy_plane(out->data[0] + top * out->linesize[0] + left * 4, out->linesize[0], source->data[0],
                        source->linesize[0], source->width * 4, source->height);
    return out;
}

// Paints the three planes of an 8-bit planar YUV frame black outside the box at (x, y) sized w by
// h, leaving the box for the caller's copy; the box is in luma pixels and shifted per plane.
void BlackAround(AVFrame* frame, int x, int y, int w, int h)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    for (int p = 0; p < 3; ++p) {
        const int sx = p ? d->log2_chroma_w : 0, sy = p ? d->log2_chroma_h : 0;
        // Chroma black is the neutral 128; luma black is 0 at full range and 16 at limited range.
        const int black = p ? 128 : FullRange(frame) ? 0 : 16;
        const int rows = AV_CEIL_RSHIFT(frame->height, sy), width = AV_CEIL_RSHIFT(frame->width, sx);
        // e.g. yuv420p with the box at y 2 and 5 rows high: chroma rows 1 to 3 are inside, as 5
        // rows round up to 3.
        const int first = y >> sy, inner = AV_CEIL_RSHIFT(h, sy);
        const int before = x >> sx, across = AV_CEIL_RSHIFT(w, sx);
        for (int row = 0; row < rows; ++row) {
            uint8_t* line = frame->data[p] + row * frame->linesize[p];
            if (row < first || row >= first + inner) {
                memset(line, black, width);
            } else {
                memset(line, black, before);
                // The max keeps the right-hand fill at zero length when the box reaches the
                // plane's edge.
                memset(line + before + across, black, std::max(0, width - before - across));
            }
        }
    }
}

bool HasDvdColours(const AVFrame* picture)
{
    // YUV with the BT.601 matrix, named or assumed from a height of 576 or less, at limited range.
    return !IsRgb(picture) && SourceMatrix(picture) == SWS_CS_ITU601 && !FullRange(picture);
}

void MatchColours(SwsContext* context, const AVFrame* source)
{
    bool rgb = IsRgb(source);
    int matrix = rgb ? SWS_CS_ITU601 : SourceMatrix(source);
    int full = rgb || FullRange(source) ? 1 : 0;
    // Unchanged details cost the scaler nothing. The output range flag only counts for YUV output: limited, as DVD-Video.
    sws_setColorspaceDetails(context, sws_getCoefficients(matrix), full, sws_getCoefficients(SWS_CS_ITU601), 0, 0,
                             1 << 16, 1 << 16);
}

Scaler::Scaler(bool thumbnails) : thumbnails_(thumbnails) {}

int Scaler::Filter() const
{
    return thumbnails_ ? SWS_AREA : SWS_BICUBIC;
}

Scaler::~Scaler()
{
    sws_freeContext(context_);
}

// Scales the two fields of an interlaced picture apart: doubling every stride makes swscale see
// every second line, and field 1 starts one line down, so lines of one field are never mixed with
// the other's.
void ScaleFields(SwsContext* context, const AVFrame* picture, AVFrame* out)
{
    for (int field = 0; field < 2; ++field) {
        const uint8_t* in[4] = {};
        int inStride[4] = {};
        uint8_t* to[4] = {};
        int toStride[4] = {};
        for (int p = 0; p < 4 && picture->data[p]; ++p) {
            in[p] = picture->data[p] + (field ? picture->linesize[p] : 0);
            inStride[p] = picture->linesize[p] * 2;
        }
        for (int p = 0; p < 4 && out->data[p]; ++p) {
            to[p] = out->data[p] + (field ? out->linesize[p] : 0);
            toStride[p] = out->linesize[p] * 2;
        }
        sws_scale(context, in, inStride, 0, picture->height / 2, to, toStride);
    }
}

Picture Scaler::Scale(const Picture& picture, int width, int height, bool fields)
{
    if (picture->format == AV_PIX_FMT_BGRA && picture->width == width && picture->height == height)
        return picture;
    Picture out = NewPicture(width, height);
    KeepColourOrigin(out.get(), picture.get());
    // Fields are scaled apart only when the height changes; e.g. 720x576 to 1024x576 is scaled
    // whole, 720x576 to 720x480 as two 288-row fields into 240-row ones.
    int parts = fields && picture->height != height ? 2 : 1;
    // sws_getCachedContext reuses context_ when every parameter matches and otherwise frees and
    // rebuilds it, so alternating sizes on one Scaler rebuild it each time.
    context_ = sws_getCachedContext(context_, picture->width, picture->height / parts,
                                    static_cast<AVPixelFormat>(picture->format), width, height / parts,
                                    AV_PIX_FMT_BGRA, Filter(), nullptr, nullptr, nullptr);
    if (!context_)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: Cannot scale a picture", kSource);
    // Set after every fetch, since a reused context would otherwise keep the details of whichever
    // picture came before.
    MatchColours(context_, picture.get());
    if (parts == 2) {
        ScaleFields(context_, picture.get(), out.get());
        return out;
    }
    sws_scale(context_, picture->data, picture->linesize, 0, picture->height, out->data, out->linesize);
    return out;
}

Picture Scaler::ScaleBarred(const Picture& picture, const Bars& bars, int width, int height)
{
    if (!bars.Any())
        return Scale(picture, width, height);
    // The bars are in source pixels and the output is split in the same proportions; e.g. 720 wide
    // with 104-pixel side bars into 1024: across is 928, x = round(104 * 1024 / 928) = 115, w =
    // round(824 * 1024 / 928) - 115 = 794.
    const double across = double(picture->width) + bars.left + bars.right;
    const double down = double(picture->height) + bars.top + bars.bottom;
    const int x = std::clamp(static_cast<int>(std::lround(bars.left * width / across)), 0, width - 1);
    const int y = std::clamp(static_cast<int>(std::lround(bars.top * height / down)), 0, height - 1);
    const int w = std::clamp(static_cast<int>(std::lround((bars.left + picture->width) * width / across)) - x, 1, width - x);
    const int h = std::clamp(static_cast<int>(std::lround((bars.top + picture->height) * height / down)) - y, 1, height - y);
    // Scaled into a picture of its own, then copied between the bars: the
    // scaler writes its BGRA rows in whole groups of pixels, so scaled
    // straight into the frame a row ran over into the bar beside it (a grey
    // column right of every picture whose width was no multiple of 8).
    const Picture scaled = Scale(picture, w, h);
    Picture out = NewPicture(width, height);
    KeepColourOrigin(out.get(), picture.get());
    av_image_copy_plane(out->data[0] + y * out->linesize[0] + x * 4, out->linesize[0], scaled->data[0],
                        scaled->linesize[0], w * 4, h);
    return out;
}

Picture Scaler::Resize(const Picture& picture, int width, int height)
{
    if (picture->format == AV_PIX_FMT_BGRA)
        return Scale(picture, width, height);
    Picture out = BlankPicture(picture->format, width, height);
    AVFrame* frame = out.get();
    av_frame_copy_props(frame, picture.get());
    // Props first, then KeepMatrix: the new height must not change which matrix an unnamed picture
    // is read with.
    KeepMatrix(frame, picture.get());
    context_ = sws_getCachedContext(context_, picture->width, picture->height,
                                    static_cast<AVPixelFormat>(picture->format), frame->width, frame->height,
                                    static_cast<AVPixelFormat>(frame->format), Filter(), nullptr, nullptr, nullptr);
    if (!context_)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: Cannot scale a picture", kSource);
    sws_scale(context_, picture->data, picture->linesize, 0, picture->height, frame->data, frame->linesize);
    return out;
}

Picture Scaler::ToYuv(const Picture& bgra)
{
    Picture out = BlankPicture(AV_PIX_FMT_YUV444P, bgra->width, bgra->height);
    AVFrame* frame = out.get();
    av_frame_copy_props(frame, bgra.get());
    // Only a matrix a YUV picture can name counts as a note.
    const bool noted = bgra->colorspace != AVCOL_SPC_RGB && bgra->colorspace != AVCOL_SPC_UNSPECIFIED &&
                       bgra->colorspace < AVCOL_SPC_NB;
    frame->colorspace = noted ? bgra->colorspace : AVCOL_SPC_SMPTE170M;
    frame->color_range = bgra->color_range == AVCOL_RANGE_JPEG ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    WriteInto(bgra, frame);
    return out;
}

void Scaler::WriteInto(const Picture& bgra, AVFrame* target)
{
    context_ = sws_getCachedContext(context_, bgra->width, bgra->height, static_cast<AVPixelFormat>(bgra->format),
                                    target->width, target->height, static_cast<AVPixelFormat>(target->format),
                                    SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!context_)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: Cannot write a picture back", kSource);
    // The reverse of MatchColours: BGRA goes in with BT.601 full-range tables, and the target's
    // own matrix and range, read as SourceMatrix and FullRange read a source, set the output side.
    const int* matrix = sws_getCoefficients(SourceMatrix(target));
    sws_setColorspaceDetails(context_, sws_getCoefficients(SWS_CS_ITU601), 1, matrix, FullRange(target) ? 1 : 0, 0,
                             1 << 16, 1 << 16);
    sws_scale(context_, bgra->data, bgra->linesize, 0, bgra->height, target->data, target->linesize);
}

namespace {

// The luma weights of a picture's matrix.
void LumaWeights(const AVFrame* picture, double* kr, double* kb)
{
    // Kr and Kb of each matrix, Kg being 1 - Kr - Kb; BT.601 falls to the default.
    switch (SourceMatrix(picture)) {
    case SWS_CS_ITU709:
        *kr = 0.2126, *kb = 0.0722;
        break;
    case SWS_CS_FCC:
        *kr = 0.30, *kb = 0.11;
        break;
    case SWS_CS_SMPTE240M:
        *kr = 0.212, *kb = 0.087;
        break;
    case SWS_CS_BT2020:
        *kr = 0.2627, *kb = 0.0593;
        break;
    default:
        *kr = 0.299, *kb = 0.114;
    }
}

uint8_t Level(double value)
{
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

} // namespace

void BlendPatch(AVFrame* yuv, const QImage& source, int x, int y)
{
    QImage patch = source.format() == QImage::Format_ARGB32_Premultiplied
                       ? source
                       : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(yuv->format));
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(yuv->width, x + patch.width()), y1 = std::min(yuv->height, y + patch.height());
    if (x0 >= x1 || y0 >= y1)
        return;
    double kr = 0, kb = 0;
    LumaWeights(yuv, &kr, &kb);
    const double kg = 1.0 - kr - kb;
    const bool full = FullRange(yuv);
    const double lumaScale = full ? 1.0 : 219.0 / 255.0, lumaBase = full ? 0.0 : 16.0;
    const double chromaScale = full ? 1.0 : 224.0 / 255.0;
    auto at = [&](int px, int py) { return reinterpret_cast<const QRgb*>(patch.constScanLine(py - y))[px - x]; };
    // Luma: each covered pixel over its own.
    for (int py = y0; py < y1; ++py) {
        uint8_t* line = yuv->data[0] + py * yuv->linesize[0];
        for (int px = x0; px < x1; ++px) {
            QRgb c = at(px, py);
            int a = qAlpha(c);
            if (!a)
                continue;
            double luma = kr * qRed(c) + kg * qGreen(c) + kb * qBlue(c);
            // The colour is premultiplied, so its luma already carries alpha and only the black
            // offset is scaled by it; e.g. opaque white at limited range gives 0 + 16 + 219 = 235.
            line[px] = Level(line[px] * (255 - a) / 255.0 + lumaBase * a / 255.0 + lumaScale * luma);
        }
    }
    // Chroma: each sample takes the overlay's mean colour over the pixels it
    // covers, as strongly as the most opaque of them, so thin coloured
    // strokes (text) keep their colour at the chroma resolution while the
    // luma keeps their shape.
    const int sw = d->log2_chroma_w, sh = d->log2_chroma_h;
    // The chroma samples touching the overlap; e.g. yuv420p luma columns 3 to 8 give chroma
    // columns 1 to 4.
    for (int cy = y0 >> sh; cy <= (y1 - 1) >> sh; ++cy) {
        uint8_t* u = yuv->data[1] + cy * yuv->linesize[1];
        uint8_t* v = yuv->data[2] + cy * yuv->linesize[2];
        for (int cx = x0 >> sw; cx <= (x1 - 1) >> sw; ++cx) {
            double alphaSum = 0, cb = 0, cr = 0;
            int strongest = 0;
            for (int py = std::max(y0, cy << sh); py < std::min(y1, (cy + 1) << sh); ++py)
                for (int px = std::max(x0, cx << sw); px < std::min(x1, (cx + 1) << sw); ++px) {
                    QRgb c = at(px, py);
                    int a = qAlpha(c);
                    if (!a)
                        continue;
                    double luma = kr * qRed(c) + kg * qGreen(c) + kb * qBlue(c);
                    alphaSum += a;
                    strongest = std::max(strongest, a);
                    // Premultiplied Cb and Cr summed over the covered pixels; dividing by alphaSum
                    // below turns the sum into the alpha-weighted mean colour.
                    cb += (qBlue(c) - luma) / (2.0 * (1.0 - kb));
                    cr += (qRed(c) - luma) / (2.0 * (1.0 - kr));
                }
            if (!strongest)
                continue;
            // keep and base fade the sample toward neutral 128 by the strongest alpha; at 255 the
            // old sample is replaced outright by 128 plus the scaled mean.
            const double keep = (255 - strongest) / 255.0, base = 128.0 * strongest / 255.0;
            const double weight = chromaScale * strongest / alphaSum;
            u[cx] = Level(u[cx] * keep + base + weight * cb);
            v[cx] = Level(v[cx] * keep + base + weight * cr);
        }
    }
}

QImage ImageView(const Picture& picture)
{
    // Shares the first plane without copying, so the image is valid only while the picture lives;
    // Format_RGB32 reads BGRA's bytes on little-endian machines and ignores alpha.
    return QImage(picture->data[0], picture->width, picture->height, picture->linesize[0],
                  QImage::Format_RGB32);
}

Picture PictureFromImage(const QImage& image)
{
    // Transparent parts of a picture show black, as on the disc.
    Picture out = NewPicture(image.width(), image.height());
    QImage view = ImageView(out);
    // Drawn over the opaque black with QPainter's default source-over mode, so transparent parts
    // keep the black and the image's alpha is blended away.
    QPainter painter(&view);
    painter.drawImage(0, 0, image);
    return out;
}

} // namespace MediaCore
