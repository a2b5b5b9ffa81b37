/*
 * Composites a picture watermark onto frames through one composite filter, created on first use,
 * holding a single layer. When the picture path differs from the one last loaded, Apply removes
 * the old layer and adds a new one; otherwise it copies `box_` into the existing layer. The frame
 * position comes from `x_` and `y_`. The filter is seeked when a layer is added and whenever the
 * frame time goes back or jumps more than 5000 ahead of the last frame.
 */
#include "ckmimgwatermarkproc.h"

CKMImgWatermarkProc::CKMImgWatermarkProc(IAVManager* manager) : manager_(manager) {}

CKMImgWatermarkProc::~CKMImgWatermarkProc()
{
    if (filter_)
        filter_->Release();
}

void CKMImgWatermarkProc::Reset()
{
    enabled_ = false;
    path_.clear();
    loadedPath_.clear();
    x_ = y_ = 0;
    box_[0] = box_[1] = 0;
    // Gives the same default box as the field initialisers.
    box_[2] = 64;
    box_[3] = 63;
}

void CKMImgWatermarkProc::FillRecord(KMLayerRecord* record) const
{
    // The box becomes the layer rectangle, narrowed to 16 bits, so values outside that range wrap.
    record->marker = -1;
    record->kind = 3;
    record->x = static_cast<int16_t>(box_[0]);
    record->y = static_cast<int16_t>(box_[1]);
    record->width = static_cast<uint16_t>(box_[2]);
    record->height = static_cast<uint16_t>(box_[3]);
}

void CKMImgWatermarkProc::Apply(IAVFrame** frame)
{
    if (!enabled_ || path_.empty() || !frame || !*frame || !manager_)
        return;
    KMLayerRecord record{};
    FillRecord(&record);
    uint32_t t = (*frame)->GetTimestamp();
    // `loadedPath_` is set only at the end of a full pass, so any early return below retries the
    // load on the next frame.
    if (path_ != loadedPath_) {
        if (!filter_)
            filter_ = manager_->CreateVideoFilter("VideoComposite");
        if (!filter_)
            return;
        auto* composite = static_cast<IAVComposite*>(filter_->QueryInterface("IAVComposite"));
        if (!composite)
            return;
        // The old layer goes before the new one is added, so the filter holds only the current
        // picture.
        if (layer_ >= 0)
            composite->RemoveLayer(layer_);
        layer_ = composite->AddLayer(path_.c_str(), &record);
        filter_->Seek(t);
    } else if (filter_) {
        auto* composite = static_cast<IAVComposite*>(filter_->QueryInterface("IAVComposite"));
        KMLayerRecord current{};
        if (composite && composite->GetLayer(layer_, &current)) {
            FillRecord(&current);
            composite->SetLayer(layer_, &current);
        }
    }
    if (!filter_)
        return;
    // Seeking only on a backward step or a jump past 5000 in `GetTimestamp` units leaves steady
    // playback unseeked.
    if (t < lastTime_ || t > lastTime_ + 5000)
        filter_->Seek(t);
    KMPlacement placement{};
    placement.x = static_cast<int16_t>(x_);
    placement.y = static_cast<int16_t>(y_);
    filter_->Process(&placement, kFilterComposite, *frame);
    lastTime_ = t;
    loadedPath_ = path_;
}
