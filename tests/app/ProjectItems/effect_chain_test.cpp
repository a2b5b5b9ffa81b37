// The video chain and the watermark processors against a recording stand-in
// for the media manager's filters: what they create and the texts they send.
#include "ckmimgwatermarkproc.h"
#include "ckmtextwatermarkproc.h"
#include "kmvideoeffectcontext.h"
#include "null_av_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// One journal is shared by every filter that a RecordingManager makes.
struct Journal {
    std::vector<std::string> made;      // filter names, in creation order
    std::vector<std::string> runs;      // filter names, in processing order
    // Keys have the form "filter.param", for example "reverse.mirror".
    std::map<std::string, std::string> params;
    std::string text;
    // The layer count doubles as the id handed out by the next AddLayer.
    int seeks = 0;
    int layers = 0;
};

// One object acts as the filter, its composite, its layer source and its HTML renderer.
// QueryInterface answers only IAVComposite and ISimpleHTMLRender and gives null for any other
// name.
class RecordingFilter final : public IAVVideoFilter, public IAVComposite, public ILayerSource, public ISimpleHTMLRender {
public:
    RecordingFilter(Journal* journal, std::string name) : journal_(journal), name_(std::move(name)) {}
    void* QueryInterface(const char* name) override
    {
        std::string n = name ? name : "";
        if (n == "IAVComposite")
            return static_cast<IAVComposite*>(this);
        if (n == "ISimpleHTMLRender")
            return static_cast<ISimpleHTMLRender*>(this);
        return nullptr;
    }
    // The destructor is private, so objects are destroyed only through Release.
    void Release() override { delete this; }
    bool SetParam(const char* name, const char* value) override
    {
        journal_->params[name_ + "." + name] = value;
        return true;
    }
    bool Seek(int64_t) override
    {
        ++journal_->seeks;
        return true;
    }
    IAVFrame* ProcessReplace(const KMPlacement* p, uint32_t flags, IAVFrame* frame) override
    {
        Process(p, flags, frame);
        // The same frame is handed back, so the caller's frame pointer never changes.
        return frame;
    }
    bool Process(const KMPlacement*, uint32_t, IAVFrame*) override
    {
        journal_->runs.push_back(name_);
        return true;
    }
    // Ids come out 0, 1, 2 and so on, and the journal counts how many layers were added.
    int32_t AddLayer(const char*, const KMLayerRecord*) override { return journal_->layers++; }
    bool RemoveLayer(int32_t) override { return true; }
    bool GetLayer(int32_t, KMLayerRecord* r) override
    {
        *r = KMLayerRecord{};
        return true;
    }
    bool SetLayer(int32_t, const KMLayerRecord*) override { return true; }
    // Every layer source is this filter, so SetText on a layer lands in the same journal.
    ILayerSource* GetLayerSource(int32_t) override { return this; }
    void RefreshLayer(int32_t) override {}
    bool SetText(const char* markup) override
    {
        journal_->text = markup;
        return true;
    }

private:
    ~RecordingFilter() = default;
    Journal* journal_;
    std::string name_;
};

class RecordingManager final : public NullAVManager {
public:
    Journal journal;
    IAVVideoFilter* CreateVideoFilter(const char* name) override
    {
        journal.made.push_back(name);
        return new RecordingFilter(&journal, name);
    }
};

// A frame the stand-in filters never read.
class StillFrame final : public IAVFrame {
public:
    // Tests set the timestamp to imitate playback moving forward or jumping.
    uint32_t time = 0;
    int32_t GetPixelFormat() override { return 30; }
    void GetSize(uint32_t* w, uint32_t* h) override { *w = *h = 2; }
    void Release() override {}
    void AddRef() override {}
    bool IsTopDown() override { return true; }
    int32_t Reserved5() override { return 0; }
    int32_t Reserved6() override { return 0; }
    uint32_t GetTimestamp() override { return time; }
    uint8_t* GetPlane(int32_t, int32_t*, int32_t*, int32_t*) override { return nullptr; }
    const AVFrame* GetAVFrame() override { return nullptr; }
};

} // namespace

TEST(VideoEffectContext, RunsTheEffectBeforeBrightnessAndCachesFilters)
{
    RecordingManager manager;
    StillFrame still;
    IAVFrame* frame = &still;
    {
        KMVideoEffectContext context(&manager);
        context.BuildFilters(&frame);
        EXPECT_TRUE(manager.journal.made.empty());
        // A brightness of 0.004 with no effect creates no filter; effect type 9 lies outside the
        // known types and creates none either.
        context.SetBrightness(0.004);
        context.SetEffectType(9);   // outside the list: no effect
        context.BuildFilters(&frame);
        EXPECT_TRUE(manager.journal.made.empty());

        context.SetBrightness(0.01);
        context.SetEffectType(3);
        context.SetMirror(true);
        context.BuildFilters(&frame);
        // Filters run in this order: the effect first, then brightness, then the mirror filter
        // named reverse.
        EXPECT_EQ(manager.journal.runs, (std::vector<std::string>{"gray", "brightness_contrast", "reverse"}));
        // Brightness is sent with three decimals.
        EXPECT_EQ(manager.journal.params["brightness_contrast.brightness"], "0.010");
        EXPECT_EQ(manager.journal.params["reverse.mirror"], "1");
        EXPECT_EQ(manager.journal.params["reverse.vertical"], "0");
        context.SetEffectType(0);
        context.BuildFilters(&frame);
        context.SetEffectType(3);
        // Switching the effect off and back on reuses the cached gray filter.
        context.BuildFilters(&frame);
        EXPECT_EQ(frame, &still);
    }
    // Filters are counted after the context is destroyed, so the count covers its whole life: only
    // one gray filter was created.
    int grays = 0;
    for (const std::string& name : manager.journal.made)
        grays += name == "gray";
    EXPECT_EQ(grays, 1);
}

TEST(WatermarkProcs, TextMarkupIsEscapedAndStyled)
{
    RecordingManager manager;
    StillFrame still;
    IAVFrame* frame = &still;
    CKMTextWatermarkProc text(&manager);
    text.SetColor(QColor(255, 0, 0, 128));
    text.SetBold(true);
    text.SetUnderline(true);
    text.SetText("<b>Tom & \"Jerry\"</b>");
    text.SetFontName("Sans\"x");
    text.SetFontSize(20);
    // The watermark starts disabled, so Apply sends no markup.
    text.Apply(&frame);   // disabled: nothing drawn
    EXPECT_TRUE(manager.journal.text.empty());
    text.SetEnabled(true);
    text.Apply(&frame);
    // The colour is written as #AARRGGBB, where alpha 128 is 80. Quotes in the face are escaped,
    // the styles end in a trailing space, and the text is escaped so that no tag reaches the
    // renderer.
    EXPECT_EQ(manager.journal.text,
              "<font size=\"20\" color=\"#80FF0000\" face=\"Sans&quot;x\" fontstyle=\"underline bold \">"
              "&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt;</font>");
    text.SetItalic(true);
    text.SetStrikeOut(true);
    // With every style on, the order is underline, strikeline, italic, bold.
    EXPECT_NE(text.BuildMarkup().find("fontstyle=\"underline strikeline italic bold \""), std::string::npos);
}

TEST(WatermarkProcs, PicturePathChangesRebuildTheLayerOnce)
{
    RecordingManager manager;
    StillFrame still;
    IAVFrame* frame = &still;
    CKMImgWatermarkProc picture(&manager);
    picture.SetEnabled(true);
    picture.SetPath("/logo.png");
    picture.Apply(&frame);
    still.time = 40;
    picture.Apply(&frame);
    // Applying at 0 ms and then at 40 ms adds one layer only.
    EXPECT_EQ(manager.journal.layers, 1);
    int seeks = manager.journal.seeks;
    // 6000 ms is more than 5 s past 40 ms, so the filter is sought once.
    still.time = 6000;   // a jump forward of more than 5 s
    picture.Apply(&frame);
    EXPECT_EQ(manager.journal.seeks, seeks + 1);
    picture.SetPath("/other.png");
    picture.Apply(&frame);
    EXPECT_EQ(manager.journal.layers, 2);
    // A new path adds a second layer but reuses the one filter.
    EXPECT_EQ(manager.journal.made.size(), 1u);
}
