// A composed title's timeline renders at the disc's frame size whatever its
// source, with the source's picture in its shape: menus draw every title
// thumbnail from it, and a 4K or portrait clip must not make them render
// pictures thousands of pixels high.
#include "ckmmediasrcmgr.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "dravik.h"
#include "media_fixtures.h"
#include "private_home.h"
#include "released.h"
#include "test_environment.h"
#include "timeline_renderer.h"

#include <QImage>
#include <QResource>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace mediafixtures;
using namespace testsupport;

namespace {

struct Kind {
    const char* name;
    int width;
    int height;
    bool turned;     // stored on its side, shown turned by the display matrix
    bool picture;    // a still picture (a one-picture slideshow)
    double shown;    // the display aspect
    const char* sar = ""; // the pixels' shape, as "num/den" ("" square)
};

// The part of the title's width (pillarbox) or height (letterbox) the
// picture covers on a title of the given aspect.
double Covered(double shown, double title)
{
    return shown < title ? shown / title : title / shown;
}

} // namespace

TEST(TitleTimeline, ComposedTitlesRenderAtTheDiscFrameSizeWithTheirSourcesInShape)
{
    UsePrivateHome("title-timeline-home");
    TestApplication("title_timeline_test");
    ASSERT_TRUE(QResource::registerResource(QString::fromStdString(ProgramFolder() + "/skin.rcc")));
    Released<IAVManager> media(CreateAVManager((ProgramFolder() + "/").c_str(), 0));
    ASSERT_TRUE(media);
    const std::string folder = MakeTempDir("title timeline");
    const Kind kinds[] = {
        {"sd43", 640, 480, false, false, 4.0 / 3.0},   {"hd169", 1920, 1080, false, false, 16.0 / 9.0},
        {"uhd", 3840, 2160, false, false, 16.0 / 9.0}, {"portrait", 1080, 1920, false, false, 9.0 / 16.0},
        {"phone", 1280, 720, true, false, 9.0 / 16.0}, {"tall", 300, 1200, false, true, 0.25},
        // Camcorder and DVD pictures: not square pixels, so they fill a
        // disc of their own shape.
        {"dv pal 4:3", 720, 576, false, false, 4.0 / 3.0, "16/15"},
        {"dvd ntsc 4:3", 720, 480, false, false, 4.0 / 3.0, "8/9"},
        {"pal anamorphic 16:9", 720, 576, false, false, 16.0 / 9.0, "64/45"},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        std::string file;
        if (k.picture) {
            file = MakePicture(folder + "/" + k.name + ".png", k.width, k.height, 0xFFFFFFFF);
        } else {
            // White pictures, so the bars around them show.
            ClipSpec spec;
            spec.width = k.width;
            spec.height = k.height;
            // Long enough for three chapters each with room for a cell.
            spec.seconds = 2;
            spec.pattern = "color";
            spec.extra = std::string("-vf negate") + (*k.sar ? std::string(",setsar=") + k.sar : "") +
                         " -preset ultrafast";
            file = MakeClip(folder + "/" + k.name + ".mp4", spec);
            if (k.turned)
                MarkMp4Rotated90(file);
        }
        CKMProjectData project;
        project.SetAVManager(media.get());
        CKMMediaSrcMgr sources;
        sources.SetProjectData(&project);
        sources.SetAVManager(media.get());
        sources.SetBlackBG4x3Path(":/blackbg4x3.png");
        sources.SetBlackBG16x9Path(":/blackbg16x9.png");
        sources.slot_createTitle();
        QSignalSpy done(&sources, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
        sources.slot_ImportMediaFiles(QStringList{QString::fromStdString(file)}, 0);
        ASSERT_TRUE(done.wait(120000));
        CKMTitleItem* title = project.GetTitleAt(0);
        ASSERT_TRUE(title && title->GetSourceCount() == 1);

        struct Disc {
            int wide;
            int standard;
            int rows;
        } discs[] = {{0, 0, 576}, {1, 1, 480}};
        for (const Disc& d : discs) {
            SCOPED_TRACE(d.wide ? "16:9 NTSC" : "4:3 PAL");
            title->SetWideFlag(d.wide);
            title->SetTVStandard(d.standard);
            title->SetMode(1);
            ASSERT_TRUE(title->BuildTimeline());
            auto renderer = MediaCore::TimelineRenderer::OpenFile(title->GetTimelinePath().toStdString());
            EXPECT_EQ(renderer->Width(), 720);
            EXPECT_EQ(renderer->Height(), d.rows);
            if (k.picture)
                continue;
            const double aspect = d.wide ? 16.0 / 9.0 : 4.0 / 3.0;
            const QImage shown = MediaCore::ImageView(renderer->VideoAt(500000)).copy();
            // Bars on one pair of sides at most, and none where the shapes agree.
            const double across = k.shown < aspect ? Covered(k.shown, aspect) : 1.0;
            const double down = k.shown > aspect ? Covered(k.shown, aspect) : 1.0;
            EXPECT_NEAR(WhiteRun(shown, true), across, 0.02);
            EXPECT_NEAR(WhiteRun(shown, false), down, 0.02);

            // The chapter pictures the program makes itself show the title
            // as the disc does, at the disc's shape, whatever the title is
            // shown as now (here its source, as the source page shows it).
            title->SetMode(0);
            title->SetChapterInterval(0.6);
            title->SetChapterMode(1);
            title->ApplyChapterMode();
            ASSERT_EQ(title->GetChapterCount(), 3);
            title->RefreshChapters();
            const QImage chapter(title->GetChapterAt(1)->GetThumbnailPath());
            EXPECT_EQ(chapter.size(), QSize(720, d.wide ? 404 : 540));
            EXPECT_NEAR(WhiteRun(chapter, true), across, 0.02) << "chapter picture";
            EXPECT_NEAR(WhiteRun(chapter, false), down, 0.02) << "chapter picture";
            title->SetChapterMode(0);
            title->ApplyChapterMode();
        }
    }
}
