#include "ckmtextwatermarkproc.h"

#include "base_exception.h"
#include "utility.h"

#include <algorithm>
#include <cstdio>

namespace {
const char* const kSource = "EditorWidgets\\ckmtextwatermarkproc";

int Clamp(int v)
{
    // Keeps each channel to one byte, so %02X always prints exactly two hex digits.
    return std::clamp(v, 0, 255);
}
} // namespace

CKMTextWatermarkProc::CKMTextWatermarkProc(IAVManager* manager) : manager_(manager)
{
    if (!manager_)
        return;
    filter_ = manager_->CreateVideoFilter("VideoComposite");
    if (!filter_)
        return;
    composite_ = static_cast<IAVComposite*>(filter_->QueryInterface("IAVComposite"));
    if (!composite_)
        return;
    KMLayerRecord record{};
    record.kind = 3;
    // The layer is added once; Apply later changes only its position and markup.
    layer_ = composite_->AddLayer("SimpleHTMLTextImporter://", &record);
    if (ILayerSource* source = composite_->GetLayerSource(layer_))
        render_ = static_cast<ISimpleHTMLRender*>(source->QueryInterface("ISimpleHTMLRender"));
}

CKMTextWatermarkProc::~CKMTextWatermarkProc()
{
    if (filter_)
        filter_->Release();
}

void CKMTextWatermarkProc::Reset()
{
    text_ = "Text";
    face_ = "Times New Roman";
    color_ = QColor(Qt::green);
}

std::string CKMTextWatermarkProc::BuildMarkup() const
{
    std::string style;
    // Style words are each followed by a space; bold with italic gives "italic bold ".
    if (underline_)
        style += "underline ";
    if (strikeOut_)
        style += "strikeline ";
    if (italic_)
        style += "italic ";
    if (bold_)
        style += "bold ";
    char head[96];
    // The colour is written alpha first as #AARRGGBB, so opaque green gives #FF00FF00.
    snprintf(head, sizeof head, "<font size=\"%d\" color=\"#%02X%02X%02X%02X\" face=\"", size_, Clamp(color_.alpha()),
             Clamp(color_.red()), Clamp(color_.green()), Clamp(color_.blue()));
    return head + EscapeMarkup(face_) + "\" fontstyle=\"" + style + "\">" + EscapeMarkup(text_) + "</font>";
}

void CKMTextWatermarkProc::Apply(IAVFrame** frame)
{
    if (!enabled_ || text_.empty() || !frame || !*frame || !composite_ || !filter_)
        return;
    KMLayerRecord record{};
    composite_->GetLayer(layer_, &record);
    record.x = static_cast<int16_t>(x_);
    record.y = static_cast<int16_t>(y_);
    composite_->SetLayer(layer_, &record);
    // An exception from `SetText` is caught by `KALVO_CATCH_ALL`, and the frame is still
    // composited with the layer as it was.
    try {
        if (render_)
            render_->SetText(BuildMarkup().c_str());
    }
    KALVO_CATCH_ALL(kSource)
    composite_->RefreshLayer(layer_);
    KMPlacement placement{};
    placement.x = offsetX_;
    placement.y = offsetY_;
    // When `ProcessReplace` returns null, the caller's frame pointer is left unchanged.
    if (IAVFrame* result = filter_->ProcessReplace(&placement, kFilterComposite, *frame))
        *frame = result;
}
