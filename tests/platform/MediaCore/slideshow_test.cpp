// Slideshows of large photos: each photo is fitted to the canvas once and
// let go when its part of the show has passed, and the pictures are the
// ones fitting the full photo on every picture would give.
#include "clip_source.h"
#include "element_painter.h"
#include "media_fixtures.h"
#include "seix_file.h"
#include "test_environment.h"
#include "timeline_renderer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace MediaCore;
using namespace mediafixtures;

namespace {

const int kPhotos = 8;
const int kShowMs = 1000;
const int kTransitionStartMs = 600;

std::string Folder()
{
    static std::string folder = testsupport::MakeTempDir("slideshow");
    return folder;
}

// kPhotos different 2400 x 1600 JPEGs (3.8 megapixels, 15 MB each in memory).
std::string Photo(int index)
{
    std::string pattern = Folder() + "/photo%d.jpg";
    std::string first = Folder() + "/photo1.jpg";
    if (!testsupport::PathExists(first)) {
        std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=2400x1600:rate=1:duration=" +
                              std::to_string(kPhotos) + " -q:v 4 " + testsupport::ShellQuote(pattern);
        EXPECT_EQ(testsupport::RunShell(command), 0) << command;
    }
    return Folder() + "/photo" + std::to_string(index + 1) + ".jpg";
}


SeixElement Effect(const std::string& name, const decltype(SeixElement::params)& params)
{
    SeixElement e;
    e.kind = SeixElement::kEffect;
    e.effectName = name;
    e.params = params;
    return e;
}

// A photo's own timeline turned a quarter clockwise, as the slideshow
// editor writes one for a photo turned on its side.
std::string TurnedPhoto(const std::string& photo)
{
    SeixTimeline t;
    SeixSegment s;
    s.clip.source = photo;
    s.clip.importer = std::string("ImageImporter");
    s.clip.endMs = kShowMs;
    s.elements.push_back(Effect("EffectNameRotate90X", {{"Rotate90XDerection", "2"}}));
    t.segments.push_back(s);
    std::string path = Folder() + "/turned.seix";
    SaveSeixFile(t, path);
    return path;
}

SeixElement Caption()
{
    SeixElement e;
    e.kind = SeixElement::kOverlay;
    e.overlay.source = "SimpleHTMLTextImporter://";
    e.overlay.markup = std::string("<font size=\"40\" color=\"#ffffffff\">Harbour at dawn</font>");
    e.overlay.x = 40;
    e.overlay.y = 480;
    return e;
}

// The show as the slideshow editor lays it out: each photo on the canvas
// for kShowMs, fading into the next one; photo 2 is turned and photo 3
// has a caption.
SeixTimeline Show(const std::string& canvas, std::vector<std::string>* shown)
{
    SeixTimeline t;
    t.hasFrameRate = true;
    t.frameRate = 25.0;
    for (int i = 0; i < kPhotos; ++i)
        shown->push_back(i == 2 ? TurnedPhoto(Photo(i)) : Photo(i));
    shown->push_back(canvas);
    for (int i = 0; i < kPhotos; ++i) {
        SeixSegment s;
        s.clip.source = canvas;
        s.clip.importer = std::string("ImageImporter");
        s.clip.endMs = kShowMs;
        s.hasMediaFormat = true;
        s.mediaFormat[0] = kShowMs;
        s.mediaFormat[1] = 720;
        s.mediaFormat[2] = 576;
        s.mediaFormat[4] = 1;
        s.elements.push_back(Effect("EffectNameMkFade", {{"EffectPropSourceDur", std::to_string(kShowMs)},
                                                         {"EffectPropStartTime", std::to_string(kTransitionStartMs)},
                                                         {"EffectPropVFPath1", (*shown)[i]},
                                                         {"EffectPropVFPath2", (*shown)[i + 1]}}));
        if (i == 3)
            s.elements.push_back(Caption());
        t.segments.push_back(s);
    }
    return t;
}

// A picture as it was drawn on every picture of the show: the whole source
// at full size fitted onto a copy of the canvas.
Picture FittedInFull(const Picture& canvas, const std::string& source)
{
    Picture full;
    if (IsSeixName(source))
        full = TimelineRenderer::OpenFile(source)->VideoAt(0);
    else
        full = OpenClipSource(source, std::string("ImageImporter"), ClipOptions(), {})->PictureAt(0);
    Picture out = CopyPicture(canvas);
    QImage target = ImageView(out);
    DrawFitted(target, ImageView(full));
    return out;
}

// The largest difference of any colour of any pixel.
int Difference(const Picture& a, const Picture& b)
{
    if (a->width != b->width || a->height != b->height)
        return 256;
    int worst = 0;
    for (int y = 0; y < a->height; ++y) {
        const uint8_t* p = a->data[0] + y * a->linesize[0];
        const uint8_t* q = b->data[0] + y * b->linesize[0];
        for (int x = 0; x < a->width * 4; ++x)
            if (x % 4 != 3)
                worst = std::max(worst, std::abs(int(p[x]) - int(q[x])));
    }
    return worst;
}

} // namespace

TEST(Slideshow, LargePhotosAreFittedOnceAndLetGoAsTheShowMovesOn)
{
#ifdef DVDSTUDIO_SANITIZE
    GTEST_SKIP() << "measures memory";
#endif
    EnsureGuiApplication();
    std::string canvas = MakePicture(Folder() + "/canvas.png", 720, 576, 0xFF203060);
    std::vector<std::string> shown;
    SeixTimeline show = Show(canvas, &shown);
    const int64_t frameUs = 40000;
    const std::vector<int64_t> offsets = {0, 400000, 800000, kShowMs * 1000 - frameUs};

    // Every photo is 15 MB at full size; holding them all (twice, as the
    // picture before and after a transition) takes some 240 MB. Large
    // blocks go back to the system when freed (glibc would otherwise keep
    // them for reuse, in one arena per thread), so the peak shows what is held.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    long before = testsupport::PeakResidentKiB();
    std::vector<Picture> rendered;
    {
        TimelineRenderer r(show, {});
        ASSERT_EQ(r.Width(), 720);
        ASSERT_EQ(r.Height(), 576);
        for (int i = 0; i < kPhotos; ++i)
            for (int64_t offset : offsets)
                rendered.push_back(CopyPicture(r.VideoAt(i * kShowMs * 1000 + offset)));
    }
    long grown = testsupport::PeakResidentKiB() - before;
    EXPECT_LT(grown, 100 * 1024) << "peak memory grew by " << grown / 1024 << " MB for " << kPhotos << " photos";

    // The pictures are those of the full photos fitted onto the canvas,
    // through the transition, turned, and with the caption on top.
    Picture background = OpenClipSource(canvas, std::string("ImageImporter"), ClipOptions(), {})->PictureAt(0);
    for (int i : {0, 1, 2, 3, kPhotos - 1}) {
        SCOPED_TRACE("photo " + std::to_string(i));
        Picture from = FittedInFull(background, shown[i]);
        Picture to = FittedInFull(background, shown[i + 1]);
        std::vector<Picture> expected = {from, from};
        double span = kShowMs * 1000 - frameUs - kTransitionStartMs * 1000;
        expected.push_back(MixTransition("EffectNameMkFade", from, to, (800000 - kTransitionStartMs * 1000) / span));
        expected.push_back(to);
        if (i == 3) {
            SeixSegment captioned;
            captioned.elements.push_back(Caption());
            ElementPainter caption(captioned, {});
            for (size_t k = 0; k < expected.size(); ++k)
                expected[k] = caption.Paint(expected[k], offsets[k], kShowMs * 1000, frameUs);
        }
        for (size_t k = 0; k < offsets.size(); ++k)
            EXPECT_LE(Difference(rendered[i * offsets.size() + k], expected[k]), 1) << "at " << offsets[k] << " us";
    }
}

TEST(Slideshow, PhotosWithoutEditsAreReadWhenShownAndScaledOnce)
{
#ifdef DVDSTUDIO_SANITIZE
    GTEST_SKIP() << "measures memory";
#endif
    // One photo after another on a PAL title, as `seix make --pal` lays
    // them out (a wide one letterboxed): opening the title reads only the
    // photos' headers.
    SeixTimeline t;
    t.hasOutputSize = true;
    t.outputSize[0] = 720;
    t.outputSize[1] = 576;
    for (int i = 0; i < kPhotos; ++i) {
        SeixSegment s;
        s.clip.source = Photo(i);
        s.clip.importer = std::string("ImageImporter");
        s.clip.endMs = kShowMs;
        if (i == 1)
            s.clip.pad[1] = s.clip.pad[3] = 100;   // letterboxed, as a wide photo on a 4:3 title
        t.segments.push_back(s);
    }
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    long before = testsupport::PeakResidentKiB();
    std::vector<Picture> rendered;
    {
        TimelineRenderer r(t, {});
        for (int i = 0; i < kPhotos; ++i)
            for (int64_t offset : {0, 500000})
                rendered.push_back(r.VideoAt(i * kShowMs * 1000 + offset));
        EXPECT_EQ(rendered[0], rendered[1]) << "a photo is scaled once for all its pictures";
        EXPECT_EQ(rendered[2], rendered[3]) << "a letterboxed photo is made once for all its pictures";
        rendered.resize(4);
    }
    long grown = testsupport::PeakResidentKiB() - before;
    EXPECT_LT(grown, 60 * 1024) << "peak memory grew by " << grown / 1024 << " MB for " << kPhotos << " photos";

    Scaler scaler;
    Picture first = OpenClipSource(Photo(0), std::string("ImageImporter"), ClipOptions(), {})->PictureAt(0);
    EXPECT_EQ(Difference(rendered[0], scaler.Scale(first, 720, 576)), 0);
    Picture second = OpenClipSource(Photo(1), std::string("ImageImporter"), ClipOptions(), {})->PictureAt(0);
    EXPECT_EQ(Difference(rendered[2], scaler.Scale(PadPicture(second, 0, 100, 0, 100), 720, 576)), 0);
}

TEST(Slideshow, BigPhotosReadSideBySideAreReadAFewAtATime)
{
#ifdef DVDSTUDIO_SANITIZE
    GTEST_SKIP() << "measures memory";
#endif
    // Eight 8.6-megapixel photos (35 MB each once read), read at the same
    // moment by eight renderers' sources, as runs encoding one show side by
    // side do, and let go at once: at most three are held while read.
    const int kBig = 8;
    std::string first = Folder() + "/big1.jpg";
    if (!testsupport::PathExists(first)) {
        std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=3600x2400:rate=1:duration=" +
                              std::to_string(kBig) + " -q:v 4 " + testsupport::ShellQuote(Folder() + "/big%d.jpg");
        ASSERT_EQ(testsupport::RunShell(command), 0) << command;
    }
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    long before = testsupport::PeakResidentKiB();
    std::atomic<int> ready{0};
    std::atomic<int> read{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kBig; ++i)
        threads.emplace_back([&, i] {
            std::unique_ptr<ClipSource> source = OpenClipSource(
                Folder() + "/big" + std::to_string(i + 1) + ".jpg", std::string("ImageImporter"), ClipOptions(), {});
            ++ready;
            while (ready.load() < kBig)
                std::this_thread::yield();
            if (source->PictureAt(0)->width == 3600)
                ++read;
            source->Release();
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(read.load(), kBig);
    long grown = testsupport::PeakResidentKiB() - before;
    EXPECT_LT(grown, 4 * 35 * 1024) << "peak memory grew by " << grown / 1024 << " MB";
}
