#include "video_filters.h"

#include "base_exception.h"
#include "element_painter.h"
#include "frame_objects.h"
#include "kalvo_log.h"
#include "picture.h"
#include "text_markup.h"
#include "video_effect.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace Dravik {

namespace {

const char* const kSource = "Dravik\\Filter";
const char* const kTextSource = "SimpleHTMLTextImporter://";

// Puts `result` (same size; the frame's format, or BGRA from an effect that
// needs RGB) into the frame, converting back with the frame's own matrix and
// range. A result in the frame's own format is handed over to a frame that
// owns its buffers instead of being copied into them.
void WriteBack(IAVFrame* frame, const MediaCore::Picture& view, const MediaCore::Picture& result,
               MediaCore::Scaler& scaler)
{
    if (result->width != view->width || result->height != view->height)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: A live filter may not change the picture size", kSource);
    if (result->data[0] == view->data[0])
        return;
    if (result->format == view->format) {
        auto* own = const_cast<AVFrame*>(frame->GetAVFrame());
        if (own && own->buf[0] && own->data[0] == view->data[0]) {
            // The frame keeps its own time and colour tags.
            AVFrame kept = *own;
            av_frame_unref(own);
            if (av_frame_ref(own, result.get()) < 0)
                KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory", kSource);
            own->pts = kept.pts;
            own->color_range = kept.color_range;
            own->colorspace = kept.colorspace;
            own->color_primaries = kept.color_primaries;
            own->color_trc = kept.color_trc;
            own->chroma_location = kept.chroma_location;
            return;
        }
        if (av_frame_copy(view.get(), result.get()) < 0)
            KALVO_THROW(KALVO_ERR_FAILED, "Err: Cannot write the filtered picture back", kSource);
        return;
    }
    scaler.WriteInto(result, view.get());
}

class CVideoFilterBase : public IAVVideoFilter {
public:
    void* QueryInterface(const char*) override { return nullptr; }
    void Release() override { delete this; }
    bool SetParam(const char* name, const char* value) override
    {
        if (name)
            params_[name] = value ? value : "";
        return true;
    }
    bool Seek(int64_t time) override
    {
        time_ = time;
        return true;
    }
    IAVFrame* ProcessReplace(const KMPlacement* placement, uint32_t flags, IAVFrame* frame) override
    {
        return Process(placement, flags, frame) ? frame : nullptr;
    }
    bool Process(const KMPlacement* placement, uint32_t flags, IAVFrame* frame) override
    {
        try {
            if (!frame)
                KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
            Run(placement, flags, frame);
            return true;
        }
        KALVO_CATCH_ALL(kSource)
        return false;
    }

protected:
    virtual ~CVideoFilterBase() = default;
    virtual void Run(const KMPlacement* placement, uint32_t flags, IAVFrame* frame) = 0;

    std::map<std::string, std::string> params_;
    int64_t time_ = 0;
};

// A picture effect by name; its chain follows the current parameters.
class CEffectFilter final : public CVideoFilterBase {
public:
    explicit CEffectFilter(std::string name) : name_(std::move(name)) {}

private:
    void Run(const KMPlacement*, uint32_t, IAVFrame* frame) override
    {
        MediaCore::EffectParams params(params_.begin(), params_.end());
        std::string chain = MediaCore::VideoEffect::ChainFor(name_, params);
        if (chain.empty() || chain == "null")
            return;
        if (chain != chain_) {
            effect_ = std::make_unique<MediaCore::VideoEffect>(chain);
            chain_ = chain;
        }
        // The effect runs in the frame's own format where it can, so most
        // effects cost no colour conversion at all.
        MediaCore::Picture view = MediaCore::PictureOf(frame);
        if (!effect_->ApplyInPlace(view.get()))
            WriteBack(frame, view, effect_->Apply(view), back_);
    }

    std::string name_;
    std::string chain_;
    std::unique_ptr<MediaCore::VideoEffect> effect_;
    MediaCore::Scaler back_;
};

class CPassFilter final : public CVideoFilterBase {
    void Run(const KMPlacement*, uint32_t, IAVFrame*) override {}
};

// The layers become overlays of a one-segment timeline and are drawn by the
// timeline's own overlay painter, so a watermark seen live is the one the
// ".seix" renders.
class CComposite final : public CVideoFilterBase, public IAVComposite {
public:
    void* QueryInterface(const char* name) override
    {
        return name && strcmp(name, "IAVComposite") == 0 ? static_cast<IAVComposite*>(this) : nullptr;
    }

    int32_t AddLayer(const char* source, const KMLayerRecord* record) override
    {
        try {
            if (!source || !record)
                KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
            auto layer = std::make_unique<Layer>(this);
            layer->record = *record;
            layer->source = source;
            layer->text = strncmp(source, kTextSource, strlen(kTextSource)) == 0;
            int32_t handle = next_++;
            layers_[handle] = std::move(layer);
            painter_.reset();
            return handle;
        }
        KALVO_CATCH_ALL(kSource)
        return -1;
    }
    bool RemoveLayer(int32_t handle) override
    {
        painter_.reset();
        return layers_.erase(handle) > 0;
    }
    bool GetLayer(int32_t handle, KMLayerRecord* record) override
    {
        auto found = layers_.find(handle);
        if (found == layers_.end() || !record)
            return false;
        *record = found->second->record;
        return true;
    }
    bool SetLayer(int32_t handle, const KMLayerRecord* record) override
    {
        auto found = layers_.find(handle);
        if (found == layers_.end() || !record)
            return false;
        // The watermark processors store the same record before every
        // frame: only a change redraws the layers anew.
        if (memcmp(&found->second->record, record, sizeof *record) != 0) {
            found->second->record = *record;
            painter_.reset();
        }
        return true;
    }
    ILayerSource* GetLayerSource(int32_t handle) override
    {
        auto found = layers_.find(handle);
        return found == layers_.end() ? nullptr : found->second.get();
    }
    void RefreshLayer(int32_t) override {}

private:
    struct Layer final : ILayerSource, ISimpleHTMLRender {
        explicit Layer(CComposite* owner) : owner(owner) {}
        CComposite* owner;
        KMLayerRecord record{};
        std::string source;
        bool text = false;
        std::string markup;
        void* QueryInterface(const char* name) override
        {
            return text && name && strcmp(name, "ISimpleHTMLRender") == 0 ? static_cast<ISimpleHTMLRender*>(this)
                                                                          : nullptr;
        }
        bool SetText(const char* value) override
        {
            // Malformed markup renders as plain text; an unknown colour is
            // refused here instead of being drawn white later.
            std::string next = value ? value : "";
            try {
                if (next != markup) {
                    (void)MediaCore::ParseTextMarkup(next);
                    markup = next;
                    owner->painter_.reset();
                }
                return true;
            }
            KALVO_CATCH_ALL("Dravik\\TextLayer")
            return false;
        }
    };

    // The layers as the timeline's overlays at the placement's offset.
    std::unique_ptr<MediaCore::ElementPainter> BuildPainter(int dx, int dy) const
    {
        MediaCore::SeixSegment segment;
        for (const auto& [handle, layer] : layers_) {
            if (layer->text && layer->markup.empty())
                continue;
            const KMLayerRecord& r = layer->record;
            MediaCore::SeixElement element;
            element.handle = handle;
            element.kind = MediaCore::SeixElement::kOverlay;
            MediaCore::SeixOverlay& o = element.overlay;
            o.source = layer->text ? kTextSource : layer->source;
            if (layer->text)
                o.markup = layer->markup;
            o.marker = r.marker;
            o.layer = r.layer;
            o.kind = r.kind;
            o.x = static_cast<int16_t>(dx + r.x);
            o.y = static_cast<int16_t>(dy + r.y);
            o.width = r.width;
            o.height = r.height;
            segment.elements.push_back(std::move(element));
        }
        return std::make_unique<MediaCore::ElementPainter>(segment, MediaCore::NestingChain());
    }

    void Run(const KMPlacement* placement, uint32_t, IAVFrame* frame) override
    {
        if (layers_.empty())
            return;
        int dx = placement ? placement->x : 0;
        int dy = placement ? placement->y : 0;
        if (!painter_ || dx != dx_ || dy != dy_) {
            painter_ = BuildPainter(dx, dy);
            dx_ = dx;
            dy_ = dy;
        }
        int64_t us = int64_t(frame->GetTimestamp()) * 1000;
        // BGRA and planar YUV frames are drawn on where they lie (YUV ones
        // blended in their own colours); others through one conversion each way.
        MediaCore::Picture view = MediaCore::PictureOf(frame);
        if (view->format == AV_PIX_FMT_BGRA || MediaCore::IsPlanarYuv(view.get())) {
            painter_->DrawOverlays(view, us);
            return;
        }
        MediaCore::Picture bgra = toBgra_.ToBgra(view);
        painter_->DrawOverlays(bgra, us);
        WriteBack(frame, view, bgra, back_);
    }

    std::map<int32_t, std::unique_ptr<Layer>> layers_;
    int32_t next_ = 0;
    std::unique_ptr<MediaCore::ElementPainter> painter_;
    int dx_ = 0;
    int dy_ = 0;
    MediaCore::Scaler toBgra_;
    MediaCore::Scaler back_;
};

} // namespace

IAVVideoFilter* NewVideoFilter(const char* name)
{
    std::string n = name ? name : "";
    if (n == "VideoComposite")
        return new CComposite();
    if (!MediaCore::VideoEffect::ChainFor(n, {}).empty() || n == "reverse" || n == "brightness_contrast")
        return new CEffectFilter(n);
    KALVO_LOG(KALVO_LOG_WARNING, "unknown video filter \"%s\": frames pass unchanged", n.c_str());
    return new CPassFilter();
}

} // namespace Dravik
