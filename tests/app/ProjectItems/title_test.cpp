/*
 * Tests for the project, its titles and their chapters, mostly on video items described by hand
 * instead of read from real files. The chapter tests check how chapters come from clips, from an
 * interval, from a count or from a list placed by hand, and which chapters are not made when there
 * is no room for a cell, with names renumbered by position. Other tests cover title numbering in
 * the project, the sizes and thumbnail of an empty title, joined slideshows and cloning, and the
 * frame grabber's save and failure paths. Starts reduces a title's chapter list to start seconds
 * so that whole lists can be compared.
 */
#include "ckmavbasegrappic.h"
#include "ckmpicgroupitem.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "ckmvideoitem.h"
#include "items_support.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace itemtests;

namespace {

// A video item of `seconds`, described by hand.
CKMVideoItem* Video(double seconds)
{
    auto* video = new CKMVideoItem();
    video->SetAVManager(Media());
    video->SetFilePath(Q(Folder() + "/described.mkv"));
    // The record gives the item a 640 x 480 movie of `seconds`, so the length comes from this
    // record and not from reading the file.
    MovieRecord record(640, 480, 0, seconds, 0);
    const KMMovieInfo* movies[] = {&record.movie};
    video->SetMovieInfo(movies, 1);
    return video;
}

std::vector<double> Starts(CKMTitleItem& title)
{
    std::vector<double> starts;
    // Chapters are read in list order, which the tests expect to be time order.
    for (CKMChapterItem* c : title.GetChapterList())
        starts.push_back(c->GetStartTime().GetSeconds());
    return starts;
}

} // namespace

TEST(Project, TitleNumbersNeverGoBack)
{
    CKMProjectData project;
    project.SetAVManager(Media());
    // Passing -1 to AddTitle appends the new title.
    EXPECT_EQ(project.AddTitle(-1)->GetName(), "Title1");
    EXPECT_TRUE(project.DeleteTitleAt(0));
    // Deleting Title1 does not free its number; the next title is Title2.
    EXPECT_EQ(project.AddTitle(-1)->GetName(), "Title2");
    project.AddTitle(-1)->SetName("Title3");
    // The counter moves on from the titles added, so the fourth add is Title4 even though only
    // three titles remain.
    EXPECT_EQ(project.AddTitle(-1)->GetName(), "Title4");
    EXPECT_EQ(project.GetTitleCount(), 3);
    EXPECT_EQ(project.GetTitleAt(-1)->GetName(), "Title4");
    // Index 3 is one past the end of three titles and gives null; -1 gave the last.
    EXPECT_EQ(project.GetTitleAt(3), nullptr);
    // Moving index 0 to 2 puts Title2 at the end.
    EXPECT_TRUE(project.MoveTitle(0, 2));
    EXPECT_EQ(project.GetTitleList()[2]->GetName(), "Title2");
    EXPECT_DOUBLE_EQ(project.GetTotalDuration().GetSeconds(), 0.0);
}

TEST(Title, EmptyTitleSizesThumbnailAndFailedOpen)
{
    CKMTitleItem title;
    // The width is 0 until a mode is chosen.
    EXPECT_EQ(title.GetWidth(), 0u);
    title.SetMode(1);
    EXPECT_EQ(title.GetWidth(), 720u);
    EXPECT_EQ(title.GetHeight(), 540u);
    title.SetWideFlag(1);
    EXPECT_EQ(title.GetDisplayHeight(), 404u);
    title.UpdateThumbnail();
    QImage thumbnail(title.GetThumbnailPath());
    EXPECT_EQ(thumbnail.size(), QSize(720, 540));
    // The empty title's thumbnail is a white 720 x 540 picture.
    EXPECT_EQ(thumbnail.pixel(10, 10), qRgb(255, 255, 255));
    // Without a media manager nothing opens, and nothing crashes.
    EXPECT_FALSE(title.OpenSource());
    EXPECT_FALSE(title.OpenPlaySource());
    EXPECT_EQ(title.GetOpenedSource(), nullptr);
}

TEST(Title, ChaptersByModeAndTheirTimelines)
{
    CKMTitleItem title;
    title.SetAVManager(Media());
    CKMVideoItem* first = Video(10);
    // The first clip is trimmed to 2..7 s, so it counts 5 s and the title is 5 + 55.5 = 60.5 s.
    first->SetTrimStart(2.0, false);
    first->SetTrimEnd(7.0, false);
    title.AddSource(static_cast<IKMSourceItem*>(first));
    title.AddSource(static_cast<IKMSourceItem*>(Video(55.5)));
    EXPECT_DOUBLE_EQ(title.GetDuration()->GetSeconds(), 60.5);
    // By default each clip starts a chapter, at 0 and 5.
    EXPECT_EQ(Starts(title), (std::vector<double>{0.0, 5.0}));
    EXPECT_EQ(title.GetChapterAt(1)->GetName(), "Chapter2");

    title.MakeChaptersByInterval(60.0);
    // A 60 s interval on 60.5 s gives a second chapter at 60, with 0.5 s left for its cell.
    EXPECT_EQ(Starts(title), (std::vector<double>{0.0, 60.0}));
    title.MakeChaptersByInterval(0.0);   // no interval: one chapter
    EXPECT_EQ(Starts(title), (std::vector<double>{0.0}));
    title.MakeChaptersByInterval(-1.0);
    EXPECT_EQ(title.GetChapterCount(), 1);
    title.MakeChaptersByCount(3);
    EXPECT_EQ(title.GetChapterCount(), 3);

    // The last chapter runs to the end; each names the title's timeline.
    std::string last = testsupport::ReadFile(title.GetChapterAt(-1)->GetTimelinePath().toStdString());
    // "acuracy_seek" is matched with the spelling the timeline uses.
    EXPECT_NE(last.find("acuracy_seek=1"), std::string::npos) << last;
    EXPECT_NE(last.find("end=\"-1\""), std::string::npos);
    std::string firstChapter = testsupport::ReadFile(title.GetChapterAt(0)->GetTimelinePath().toStdString());
    // Three chapters over 60.5 s are 20.1666 s each, so the first ends at 20166 ms; the last
    // writes -1 for "to the end".
    EXPECT_NE(firstChapter.find("end=\"20166\""), std::string::npos) << firstChapter;

    // A chapter where another starts could have no cell of its own: it is
    // not made. One between them goes in its place in time.
    CKMChapterItem* old = title.GetChapterAt(1);
    auto* twin = new CKMChapterItem();
    twin->SetStartTime(old->GetStartTime());
    // A chapter at the same start as an existing one is refused, and the count stays at 3.
    EXPECT_FALSE(title.AddChapter(twin));
    EXPECT_EQ(title.GetChapterCount(), 3);
    auto* extra = new CKMChapterItem();
    extra->SetStartTime(old->GetStartTime() + CBaseTime(1.0));
    EXPECT_TRUE(title.AddChapter(extra));
    // The chapter added 1 s later goes in by time, after the old one, and takes the name Chapter3
    // from its new position.
    EXPECT_EQ(title.GetChapterAt(1), old);
    EXPECT_EQ(title.GetChapterAt(2), extra);
    EXPECT_EQ(extra->GetName(), "Chapter3");
}

// A chapter's cell is at least one VOBU, which the disc's muxer opens no
// sooner than 0.4 s after the one before: a chapter without that room (a
// one-frame clip beside another) is not made, however chapters are made.
TEST(Title, ChaptersWithoutRoomForACellAreNotMade)
{
    // One frame at 25 fps is 0.04 s, far below the 0.4 s a cell needs.
    const double frame = 0.04;
    struct Case {
        const char* what;
        std::vector<double> clips;
        int mode;                 // 0 one a clip, 1 every `every` seconds, 3 by hand
        std::vector<double> asked; // mode 1: {every}; mode 3: the starts placed
        std::vector<double> made;
    } cases[] = {
        {"one-frame clip last", {3, frame}, 0, {}, {0}},
        {"one-frame clip between", {3, frame, 3}, 0, {}, {0, 3 + frame}},
        {"one-frame clip first", {frame, 3}, 0, {}, {0}},
        {"two one-frame clips between", {2, frame, frame, 2}, 0, {}, {0, 2 + 2 * frame}},
        {"a third of a second between", {2, 0.32, 2}, 0, {}, {0, 2.32}},
        {"half a second between", {2, 0.5, 2}, 0, {}, {0, 2, 2.5}},
        {"every 5 s, the last 0.2 s", {10.2}, 1, {5}, {0, 5}},
        {"every 5 s, the last 0.5 s", {10.5}, 1, {5}, {0, 5, 10}},
        {"by hand, crowded and at the end", {10}, 3, {0, 1, 1.2, 9.9}, {0, 1.2}},
    };
    for (const Case& c : cases) {
        CKMTitleItem title;
        title.SetAVManager(Media());
        title.SetChapterMode(c.mode == 3 ? 0 : c.mode);
        if (c.mode == 1)
            title.SetChapterInterval(c.asked.front());
        for (double seconds : c.clips)
            title.AddSource(static_cast<IKMSourceItem*>(Video(seconds)));
        if (c.mode == 3) {
            std::vector<CKMChapterItem> placed(c.asked.size());
            CKMChapterItemList_t list;
            for (size_t i = 0; i < placed.size(); ++i) {
                placed[i].SetStartTime(c.asked[i]);
                list.push_back(&placed[i]);
            }
            title.MakeChaptersFromList(list);
        }
        const std::vector<double> starts = Starts(title);
        ASSERT_EQ(starts.size(), c.made.size()) << c.what;
        for (size_t i = 0; i < starts.size(); ++i)
            EXPECT_NEAR(starts[i], c.made[i], 1e-3) << c.what << ", chapter " << i + 1;
        // Names are renumbered after dropping: the last name always matches the number of chapters
        // made.
        EXPECT_EQ(title.GetChapterAt(-1)->GetName(), "Chapter" + QString::number(c.made.size())) << c.what;
    }

    // A chapter placed by hand where it would leave too little room for the
    // one before it, or for itself before the end, is refused.
    CKMTitleItem title;
    title.SetAVManager(Media());
    title.AddSource(static_cast<IKMSourceItem*>(Video(10)));
    // 0.3 is 0.3 s after the chapter at 0, and 9.7 is 0.3 s before the 10 s end; both are under
    // 0.4 s and refused, while 9.5 leaves 0.5 s and is taken.
    for (double at : {0.3, 9.7}) {
        auto* chapter = new CKMChapterItem();
        chapter->SetStartTime(at);
        EXPECT_FALSE(title.AddChapter(chapter)) << at;
    }
    auto* chapter = new CKMChapterItem();
    chapter->SetStartTime(9.5);
    EXPECT_TRUE(title.AddChapter(chapter));
    EXPECT_EQ(Starts(title), (std::vector<double>{0.0, 9.5}));
}

TEST(Title, ChapterCountShrinksForShortTitles)
{
    struct Case {
        double seconds;
        int asked, made;
    } cases[] = {{3.15, 3, 3}, {3.1, 3, 2}, {3.0, 6, 2}, {0.5, 3, 1}};
    for (const Case& c : cases) {
        CKMTitleItem title;
        title.SetAVManager(Media());
        title.SetChapterMode(2);
        title.SetChapterCount(c.asked);
        title.AddSource(static_cast<IKMSourceItem*>(Video(c.seconds)));
        EXPECT_EQ(title.GetChapterCount(), c.made) << c.seconds;
    }
    CKMTitleItem empty;
    empty.SetChapterMode(2);
    // A title with no sources still keeps one chapter.
    empty.MakeChaptersByCount(3);
    EXPECT_EQ(empty.GetChapterCount(), 1);
}

TEST(Title, ASecondSlideshowJoinsTheFirst)
{
    mediafixtures::EnsureGuiApplication();
    std::string png = mediafixtures::MakePicture(Folder() + "/joined.png", 320, 240, 0xFF808080u);
    auto slideshow = [&] {
        auto* show = new CKMPicGroupItem();
        show->SetAVManager(Media());
        auto* picture = new CKMPicItem();
        picture->SetFilePath(Q(png));
        // Each slideshow holds one picture of the default length, so the two together make 8 s.
        picture->LoadPicture();
        show->InsertPicture(picture, -1);
        return show;
    };
    CKMTitleItem title;
    title.SetAVManager(Media());
    title.AddSource(static_cast<IKMSourceItem*>(slideshow()));
    title.AddSource(static_cast<IKMSourceItem*>(slideshow()));
    // Adding a slideshow right after another merges its pictures into the first instead of adding
    // a second source.
    EXPECT_EQ(title.GetSourceCount(), 1);
    EXPECT_EQ(title.GetLastPicGroup()->GetChildCount(), 2);
    EXPECT_DOUBLE_EQ(title.GetDuration()->GetSeconds(), 8.0);
    std::unique_ptr<CKMTitleItem> copy(title.Clone());
    // The clone has its own source objects, not shared pointers.
    EXPECT_NE(copy->GetSource(0), title.GetSource(0));
    EXPECT_EQ(copy->GetChapterCount(), title.GetChapterCount());
}

TEST(FrameGrab, SavesWhatItGrabsAndFailsWhenItCannot)
{
    mediafixtures::ClipSpec spec;
    spec.seconds = 1;
    std::string clip = mediafixtures::MakeClip(Folder() + "/grab.mkv", spec);
    testsupport::Released<IAVSource> source(Media()->OpenSource(clip.c_str()));
    ASSERT_TRUE(source);
    testsupport::Released<IAVPlaySource> play(source->CreatePlaySource(0, 0, -1));
    ASSERT_TRUE(play);
    CKMAVBaseGrapPic grabber(play.get(), false);
    ASSERT_TRUE(grabber.GrabFrame(500));
    std::string png = Folder() + "/grabbed.png";
    // -1 for both sizes keeps the grabbed frame's own 320 x 240.
    EXPECT_TRUE(grabber.SaveImage(png.c_str(), 5, -1, -1));
    EXPECT_EQ(QImage(Q(png)).size(), QSize(320, 240));
    // A save that cannot be written is a failure, with the reason pending.
    EXPECT_FALSE(grabber.SaveImage((Folder() + "/no such folder/x.png").c_str(), 5, 160, 120));
    // The write failure leaves its code pending, read right after the failed save.
    EXPECT_EQ(GetKalvoException()->GetCode(), 10021013);
    // A null path is refused rather than dereferenced.
    EXPECT_FALSE(grabber.SaveImage(nullptr, 5, 160, 120));

    // A source without pictures gives no frame.
    testsupport::Released<IAVPlaySource> sound(source->CreatePlaySource(0, -1, 1));
    ASSERT_TRUE(sound);
    CKMAVBaseGrapPic deaf(sound.get(), false);
    EXPECT_FALSE(deaf.GrabFrame(0));
    // The grabber's constructor throws on a null play source instead of building an unusable
    // object.
    EXPECT_THROW(CKMAVBaseGrapPic(static_cast<IAVPlaySource*>(nullptr), false), CBaseException);
}
