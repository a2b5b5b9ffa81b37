/*
 * Builds and runs the preview's picture chain. SetEffects creates one filter per named item, sets
 * its parameters and sorts all steps by rank. SetWatermark adds a composite filter holding one
 * HTML text layer. Apply runs the steps in order and then the watermark, on the frame in place.
 * The chain releases every filter it holds when it is destroyed.
 */
#include "live_chain.h"

#include <QString>

#include <algorithm>
#include <sstream>

namespace {

// The timeline's order: the picture effect, then brightness and contrast,
// then the flips (the watermarks come after all three).
int RankOf(const std::string& name)
{
    // Unknown names rank 0, and the stable sort keeps equal ranks in the order given, so
    // "reverse,gray,brightness_contrast" runs gray, then brightness_contrast, then reverse.
    if (name == "brightness_contrast")
        return 1;
    if (name == "reverse")
        return 2;
    return 0;
}

} // namespace

LiveChain::~LiveChain()
{
    for (Step& step : steps_)
        step.filter->Release();
    if (watermark_)
        watermark_->Release();
}

bool LiveChain::SetEffects(IAVManager* manager, const std::string& list, std::string* error)
{
    std::stringstream items(list);
    std::string item;
    // An empty list yields no item, so the chain has no steps and the call succeeds; "a,,b" fails
    // on its empty middle item.
    while (std::getline(items, item, ',')) {
        std::stringstream parts(item);
        std::string name;
        std::getline(parts, name, ':');
        if (name.empty()) {
            *error = "an effect without a name in \"" + list + "\"";
            return false;
        }
        IAVVideoFilter* filter = manager->CreateVideoFilter(name.c_str());
        std::string param;
        while (std::getline(parts, param, ':')) {
            size_t eq = param.find('=');
            if (eq == std::string::npos) {
                // This filter is not in steps_ yet, so it is released here. Steps from earlier
                // items stay in steps_ and are released by the destructor.
                filter->Release();
                *error = "a parameter without a value: " + param;
                return false;
            }
            // Everything after the first '=' is the value, so "text=a=b" sets "text" to "a=b".
            filter->SetParam(param.substr(0, eq).c_str(), param.substr(eq + 1).c_str());
        }
        steps_.push_back(Step{RankOf(name), filter});
    }
    // The sort runs over all of steps_, so steps added by an earlier call are merged in by rank
    // too.
    std::stable_sort(steps_.begin(), steps_.end(), [](const Step& a, const Step& b) { return a.rank < b.rank; });
    return true;
}

void LiveChain::SetWatermark(IAVManager* manager, const std::string& text)
{
    watermark_ = manager->CreateVideoFilter("VideoComposite");
    auto* composite = static_cast<IAVComposite*>(watermark_->QueryInterface("IAVComposite"));
    KMLayerRecord record{};
    record.marker = -1;
    record.kind = 3;
    record.x = 24;
    record.y = 24;
    int32_t layer = composite->AddLayer("SimpleHTMLTextImporter://", &record);
    // Escaped so that characters such as '<' in the text are shown literally instead of being read
    // as markup.
    QString escaped = QString::fromStdString(text).toHtmlEscaped();
    std::string markup = "<font size=\"48\" color=\"#C0FFFFFF\" face=\"Arial\" fontstyle=\"bold \">" +
                         escaped.toStdString() + "</font>";
    if (ILayerSource* source = composite->GetLayerSource(layer))
        if (auto* render = static_cast<ISimpleHTMLRender*>(source->QueryInterface("ISimpleHTMLRender")))
            render->SetText(markup.c_str());
}

void LiveChain::Apply(IAVFrame* frame)
{
    const KMPlacement none{};
    for (Step& step : steps_)
        step.filter->Process(&none, 0, frame);
    if (watermark_)
        watermark_->Process(&none, kFilterComposite, frame);
}
