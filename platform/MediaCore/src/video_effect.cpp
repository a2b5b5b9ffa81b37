#include "video_effect.h"

#include "av_util.h"
#include "base_exception.h"
#include "filter_graph.h"
#include "number_text.h"

extern "C" {
#include <libavutil/common.h>
#include <libavutil/pixdesc.h>
}

#include <cstring>
#include <initializer_list>


namespace MediaCore {

namespace {
const char* const kSource = "MediaCore\\Effect";

double Number(const EffectParams& params, const char* name)
{
    return ParseNumber(EffectParam(params, name, "0")).value_or(0.0);
}

std::string Fixed(double value)
{
    return FixedText(value, 4);
}
} // namespace

std::string EffectParam(const EffectParams& params, const char* name, const char* fallback)
{
    for (const auto& [key, value] : params)
        if (key == name)
            return value;
    return fallback;
}

std::string VideoEffect::ChainFor(const std::string& name, const EffectParams& params)
{
    if (name == "brightness_contrast") {
        // The editor's -100..100 scales.
        return "eq=brightness=" + Fixed(Number(params, "brightness") / 100.0) +
               ":contrast=" + Fixed(1.0 + Number(params, "contrast") / 100.0) +
               ":saturation=" + Fixed(1.0 + Number(params, "saturation") / 100.0);
    }
    if (name == "simple_gauss_blur")
        return "gblur=sigma=2";
    if (name == "simple_laplacian_sharpen")
        return "convolution=0m='0 -1 0 -1 5 -1 0 -1 0':1m='0 -1 0 -1 5 -1 0 -1 0':"
               "2m='0 -1 0 -1 5 -1 0 -1 0'";
    if (name == "gray")
        return "hue=s=0";
    if (name == "flip_color")
        return "colorchannelmixer=rr=0:rb=1:bb=0:br=1";
    if (name == "invert")
        return "negate";
    if (name == "aged_film")
        return "colorchannelmixer=.393:.769:.189:0:.349:.686:.168:0:.272:.534:.131,"
               "noise=all_seed=7:alls=12:allf=u,vignette";
    if (name == "reverse") {
        bool mirror = Number(params, "mirror") != 0;
        bool vertical = Number(params, "vertical") != 0;
        std::string chain;
        if (mirror)
            chain = "hflip";
        if (vertical)
            chain += std::string(chain.empty() ? "" : ",") + "vflip";
        return chain.empty() ? "null" : chain;
    }
    if (name == "EffectNameRotate90X")
        return EffectParam(params, "Rotate90XDerection", "2") == "1" ? "transpose=cclock" : "transpose=clock";
    return "";
}

std::unique_ptr<VideoEffect> VideoEffect::Create(const std::string& name, const EffectParams& params)
{
    std::string chain = ChainFor(name, params);
    if (chain.empty())
        return nullptr;
    return std::make_unique<VideoEffect>(chain);
}

VideoEffect::VideoEffect(std::string chain) : chain_(std::move(chain)) {}

VideoEffect::~VideoEffect() = default;

bool VideoEffect::NeedsRgb() const
{
    return chain_.find("colorchannelmixer") != std::string::npos;
}

bool VideoEffect::MovesOnly() const
{
    for (const char* name : {"hflip", "vflip", "transpose", "null"})
        if (chain_.rfind(name, 0) == 0)
            return true;
    return false;
}

bool VideoEffect::ApplyInPlace(AVFrame* picture) const
{
    // "hue=s=0" on YUV leaves the brightness and sets both colour planes to
    // 128: the same bytes without a filter graph.
    if (chain_ != "hue=s=0" || !IsPlanarYuv(picture))
        return false;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
    const int width = AV_CEIL_RSHIFT(picture->width, d->log2_chroma_w);
    const int height = AV_CEIL_RSHIFT(picture->height, d->log2_chroma_h);
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < height; ++y)
            memset(picture->data[p] + y * picture->linesize[p], 128, width);
    return true;
}

Picture VideoEffect::Apply(const Picture& picture)
{
    if (chain_ == "hue=s=0" && IsPlanarYuv(picture.get())) {
        Picture out = CopyPicture(picture);
        ApplyInPlace(out.get());
        return out;
    }
    if (picture->format == AV_PIX_FMT_BGRA && !NeedsRgb() && !MovesOnly()) {
        // A colour effect works on luma and colour planes: a BGRA picture
        // (cut off its colour grid, scaled onto a canvas) goes back to the
        // YUV its colours came from, matrix and range, and is changed there
        // as that YUV picture is; libavfilter's own conversion would take
        // BT.601 limited range whatever the source was.
        Picture done = Apply(yuv_.ToYuv(picture));
        Picture back = rgb_.ToBgra(done);
        back->pts = picture->pts;
        return back;
    }
    // Every other effect runs in the picture's own format (libavfilter's eq,
    // hue, negate, flips, turns, blur and convolution take planar YUV), so
    // colours are never converted for it.
    Picture source = picture->format != AV_PIX_FMT_BGRA && NeedsRgb() ? rgb_.ToBgra(picture) : picture;
    if (!graph_ || !graph_->Fits(source.get()))
        graph_ = std::make_unique<FilterGraph>(source.get(), AVRational{1, 1000}, chain_, true,
                                               "Err: Cannot build effect " + chain_, kSource);
    AVFrame* in = av_frame_clone(source.get());
    if (!in)
        KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory", kSource);
    in->pts = pts_++;
    int error = graph_->Push(in);
    av_frame_free(&in);
    AVFrame* out = error >= 0 ? graph_->Pull(&error) : nullptr;
    if (!out)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: Effect " + chain_ + " failed: " + AvErrorText(error), kSource);
    out->pts = picture->pts;
    KeepColourMatrix(out, source.get());
    return WrapFrame(out);
}

} // namespace MediaCore
