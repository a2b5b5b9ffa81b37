#include "video_filters.h"

#include "base_exception.h"
#include "frame_objects.h"
#include "kalvo_log.h"
#include "picture.h"
#include "text_markup.h"
#include "video_effect.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Dravik {

namespace {

const char* const kSource = "Dravik\\Filter";
const char* const kTextSource = "SimpleHTMLTextImporter://";

// Runs `work` on the frame's picture in BGRA and writes the result back
// into the frame's own pixels.
void ApplyInPlace(IAVFrame* frame, const std::function<MediaCore::Picture(const MediaCore::Picture&)>& work)
{
    MediaCore::Picture view = MediaCore::PictureOf(frame);
    bool bgra = view->format == AV_PIX_FMT_BGRA;
    MediaCore::Scaler scaler;
    MediaCore::Picture input = bgra ? view : scaler.ToBgra(view);
    MediaCore::Picture result = work(input);
    if (result->width != view->width || result->height != view->height)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: A live filter may not change the picture size", kSource);
    if (bgra) {
        if (result->data[0] != view->data[0])
            av_image_copy_plane(view->data[0], view->linesize[0], result->data[0], result->linesize[0],
                                view->width * 4, view->height);
        return;
    }
    SwsContext* back = sws_getContext(result->width, result->height, AV_PIX_FMT_BGRA, view->width, view->height,
                                      static_cast<AVPixelFormat>(view->format), SWS_POINT, nullptr, nullptr, nullptr);
    if (!back)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: Cannot write the filtered picture back", kSource);
    sws_scale(back, result->data, result->linesize, 0, result->height, view->data, view->linesize);
    sws_freeContext(back);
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
        ApplyInPlace(frame, [&](const MediaCore::Picture& p) { return effect_->Apply(p); });
    }

    std::string name_;
    std::string chain_;
    std::unique_ptr<MediaCore::VideoEffect> effect_;
};

class CPassFilter final : public CVideoFilterBase {
    void Run(const KMPlacement*, uint32_t, IAVFrame*) override {}
};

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
            auto layer = std::make_unique<Layer>();
            layer->record = *record;
            layer->text = strncmp(source, kTextSource, strlen(kTextSource)) == 0;
            if (!layer->text) {
                layer->image = QImage(QString::fromUtf8(source)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
                if (layer->image.isNull())
                    KALVO_LOG(KALVO_LOG_WARNING, "layer picture %s cannot be read; drawn as nothing", source);
            }
            int32_t handle = next_++;
            layers_[handle] = std::move(layer);
            return handle;
        }
        KALVO_CATCH_ALL(kSource)
        return -1;
    }
    bool RemoveLayer(int32_t handle) override { return layers_.erase(handle) > 0; }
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
        found->second->record = *record;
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
        KMLayerRecord record{};
        bool text = false;
        QImage image;
        void* QueryInterface(const char* name) override
        {
            return text && name && strcmp(name, "ISimpleHTMLRender") == 0 ? static_cast<ISimpleHTMLRender*>(this)
                                                                          : nullptr;
        }
        bool SetText(const char* markup) override
        {
            // Malformed markup renders as plain text; an unknown colour is refused.
            try {
                image = MediaCore::RenderTextMarkup(MediaCore::ParseTextMarkup(markup ? markup : ""));
                return true;
            }
            KALVO_CATCH_ALL("Dravik\\TextLayer")
            return false;
        }
    };

    void Run(const KMPlacement* placement, uint32_t, IAVFrame* frame) override
    {
        if (layers_.empty())
            return;
        int dx = placement ? placement->x : 0;
        int dy = placement ? placement->y : 0;
        ApplyInPlace(frame, [&](const MediaCore::Picture& p) {
            MediaCore::Picture out = MediaCore::CopyPicture(p);
            QImage target = MediaCore::ImageView(out);
            QPainter painter(&target);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            std::vector<Layer*> order;
            for (auto& [handle, layer] : layers_)
                order.push_back(layer.get());
            std::stable_sort(order.begin(), order.end(),
                             [](const Layer* a, const Layer* b) { return a->record.layer < b->record.layer; });
            for (const Layer* layer : order) {
                if (layer->image.isNull())
                    continue;
                const KMLayerRecord& r = layer->record;
                bool natural = r.width == 0 || r.width == 0xFFFF || r.height == 0 || r.height == 0xFFFF;
                QRect box(dx + r.x, dy + r.y, natural ? layer->image.width() : r.width,
                          natural ? layer->image.height() : r.height);
                painter.drawImage(box, layer->image);
            }
            return out;
        });
    }

    std::map<int32_t, std::unique_ptr<Layer>> layers_;
    int32_t next_ = 0;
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
