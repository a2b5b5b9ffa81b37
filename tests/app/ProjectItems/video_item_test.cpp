/*
 * Tests CKMVideoItem, the project item for one video clip. Some tests describe the item by hand: a
 * movie record goes through SetMovieInfo and no file is opened. Others open a generated clip or
 * sound file through the shared media manager. Between them they check zoom padding, display size,
 * crop and trim limits, stream choice, deep cloning with a thumbnail file per item, the timeline
 * file BuildTimeline writes, and how OpenSource fails when there is no video stream or no file.
 */
#include "ckmvideoitem.h"
#include "items_support.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace itemtests;

namespace {

// A video item described by hand (no file is opened).
void Describe(CKMVideoItem& item, const MovieRecord& record)
{
    // SetMovieInfo takes an array of movie pointers and a count; the array here holds only the
    // record's movie, so the item sees exactly one movie.
    const KMMovieInfo* movies[] = {&record.movie};
    item.SetMovieInfo(movies, 1);
}

std::string TimelineText(CKMVideoItem& item)
{
    // Reads back the file the item's last BuildTimeline wrote, because the tests inspect the
    // timeline only through that text.
    return testsupport::ReadFile(item.GetTimelinePath().toStdString());
}

} // namespace

TEST(VideoItem, ZoomPaddingForTheOutputAspect)
{
    // Each row gives the source size, the zoom mode, whether the output picture is 16:9, and the
    // expected horizontal and vertical padding. The expected paddings are in source pixels:
    // 1280x720 on 4:3 fits a 960-row frame, so (960 − 720) / 2 = 120 rows each side; 640x480 on
    // 16:9 fits 853 columns, so (853 − 640) / 2 = 106.
    struct Case {
        int width, height, zoom;
        bool wide;
        int horizontal, vertical;
    } cases[] = {
        {720, 480, 0x40003, true, 120, 0},   // 4:3 shown on a 16:9 picture
        {720, 480, 0x40003, false, 0, 0},
        {720, 404, 0x100009, false, 0, 67},  // 16:9 shown on a 4:3 picture
        {720, 404, 0x100009, true, 0, 0},
        {1280, 720, 0, false, 0, 120},       // display aspect kept: letterbox
        {640, 480, 0, false, 0, 0},
        {640, 480, 0, true, 106, 0},         // pillarbox
    };
    for (const Case& c : cases) {
        CKMVideoItem item;
        Describe(item, MovieRecord(c.width, c.height, 0, 10, 0));
        item.SetZoomMode(c.zoom);
        // Both outputs start at -1, so a method that leaves one unwritten fails the check instead
        // of passing on a zero.
        int32_t h = -1, v = -1;
        item.ComputeZoomPadding(c.wide, &h, &v);
        EXPECT_EQ(h, c.horizontal) << c.width << "x" << c.height << " zoom " << c.zoom << " wide " << c.wide;
        EXPECT_EQ(v, c.vertical) << c.width << "x" << c.height << " zoom " << c.zoom << " wide " << c.wide;
    }
}

TEST(VideoItem, DisplaySizeCropAndStreamChoice)
{
    CKMVideoItem item;
    MovieRecord record(720, 480, (32u << 16) | 27u, 10, 8);
    Describe(item, record);
    EXPECT_EQ(item.GetDisplayWidth(), 720u);
    EXPECT_EQ(item.GetDisplayHeight(), 405u);
    EXPECT_DOUBLE_EQ(item.GetDuration()->GetSeconds(), 10.0);

    // A 10-pixel-wide crop in the middle is refused; at the right edge it
    // widens leftwards to 40 pixels.
    item.SetCropRect(100, 0, 600, 480);
    item.SetCropRect(300, 0, 310, 480);
    EXPECT_FLOAT_EQ(item.GetCropRect().x1, 100);
    EXPECT_FLOAT_EQ(item.GetCropRect().x2, 600);
    item.SetCropRect(700, 0, 710, 480);
    EXPECT_FLOAT_EQ(item.GetCropRect().x1, 670);
    EXPECT_FLOAT_EQ(item.GetCropRect().x2, 710);

    // Another audio stream re-clamps the trim; the same one changes nothing.
    item.SetTrimStart(2.0, false);
    item.SetTrimEnd(9.0, false);
    EXPECT_FALSE(item.SelectStream(2, 0));
    EXPECT_TRUE(item.SelectStream(2, 1));
    EXPECT_DOUBLE_EQ(item.GetDuration()->GetSeconds(), 10.0);
    EXPECT_FALSE(item.SelectStream(1, 1));   // only one video stream
    EXPECT_FALSE(item.SelectStream(4, 0));

    // Trims clamp to the length and to each other.
    item.SetTrimEnd(20.0, false);
    // 20 s lies past the 10-second length and comes back as 10; -3 s lies below zero and comes
    // back as 0.
    EXPECT_DOUBLE_EQ(item.GetTrimEnd()->GetSeconds(), 10.0);
    item.SetTrimStart(-3.0, false);
    EXPECT_DOUBLE_EQ(item.GetTrimStart()->GetSeconds(), 0.0);
}

TEST(VideoItem, CopiesAreDeepAndOwnTheirFiles)
{
    auto* item = new CKMVideoItem();
    MovieRecord record(640, 480, 0, 5, 5);
    Describe(*item, record);
    item->SetBrightness(10);
    testsupport::WriteFile(item->GetThumbnailPath().toStdString(), "png");
    // Clone hands back a base-class pointer, which is cast here to reach the video methods.
    CKMVideoItem* copy = static_cast<CKMVideoItem*>(item->Clone());
    record.streams[0].width = 1;   // the source's record changes later
    EXPECT_EQ(copy->GetStream(1, 0)->width, 640);
    // The copy gets its own thumbnail file holding the same bytes, which is why destroying one
    // item later leaves the other's file in place.
    EXPECT_NE(copy->GetThumbnailPath(), item->GetThumbnailPath());
    EXPECT_EQ(testsupport::ReadFile(copy->GetThumbnailPath().toStdString()), "png");
    EXPECT_TRUE(copy->HasSameEdits(*item));
    copy->SetAudioVolume(0.5);
    EXPECT_FALSE(copy->HasSameEdits(*item));
    // CopyFrom brings the copy's edits, the halved volume among them, back into the original, so
    // the two compare equal again.
    item->CopyFrom(*copy);
    EXPECT_TRUE(item->HasSameEdits(*copy));
    QString thumbnail = item->GetThumbnailPath();
    item->Destroy();
    EXPECT_FALSE(QFile::exists(thumbnail));
    EXPECT_TRUE(QFile::exists(copy->GetThumbnailPath()));
    copy->Destroy();
}

TEST(VideoItem, TimelineNamesTheStreamsAndWritesTheEdits)
{
    mediafixtures::ClipSpec spec;
    spec.seconds = 2;
    // The space in the clip name checks that the path reaches the timeline as written.
    std::string clip = mediafixtures::MakeClip(Folder() + "/edit me.mkv", spec);
    CKMVideoItem item;
    item.SetAVManager(Media());
    item.SetFilePath(Q(clip));
    ASSERT_TRUE(item.OpenSource());
    item.ReloadMovieInfo();
    item.BuildTimeline(false, false);
    std::string plain = TimelineText(item);
    // The source reference carries the movie and stream ids as a query string, and its ampersands
    // appear as &amp; in the XML.
    EXPECT_NE(plain.find("edit me.mkv?movieid=0&amp;astreamid=1&amp;vstreamid=0"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("<effect"), std::string::npos);

    item.SetContrast(5);
    item.SetMirror(true);
    // A volume this close to 1 is expected to leave no volume attribute in the timeline, unlike
    // the 0.5 set further down.
    item.SetAudioVolume(0.99995);
    item.SetPicWatermarkOn(true);   // no path: nothing added
    item.SetTextWatermarkOn(true);
    item.SetWatermarkText("a<b & \"c\"");
    item.BuildTimeline(true, false);
    std::string edited = TimelineText(item);
    EXPECT_NE(edited.find("brightness_contrast"), std::string::npos);
    EXPECT_NE(edited.find("v=\"5\""), std::string::npos);
    EXPECT_NE(edited.find("name=\"reverse\""), std::string::npos);
    EXPECT_EQ(edited.find("volume=\"0.99995\""), std::string::npos);
    // The expected form is escaped twice: < becomes &lt;, and that ampersand in turn becomes
    // &amp;lt;.
    EXPECT_NE(edited.find("a&amp;lt;b &amp;amp; &amp;quot;c&amp;quot;"), std::string::npos) << edited;
    EXPECT_EQ(edited.find("startAlpha=\"255\""), std::string::npos);
    item.SetAudioVolume(0.5);
    item.BuildTimeline(true, false);
    EXPECT_NE(TimelineText(item).find("volume=\"0.5\""), std::string::npos);
}

TEST(VideoItem, AFileWithoutVideoHoldsNoImporter)
{
    std::string wav = Folder() + "/only sound.wav";
    // Builds a one-second sine-wave WAV with ffmpeg's lavfi source, giving a file with audio and
    // no video.
    testsupport::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=1 " + testsupport::ShellQuote(wav));
    CKMVideoItem item;
    item.SetAVManager(Media());
    item.SetFilePath(Q(wav));
    // OpenSource fails, the reason is left in the exception GetKalvoException returns, and no
    // importer is kept for the rejected file.
    EXPECT_FALSE(item.OpenSource());
    EXPECT_STREQ(GetKalvoException()->GetMessage(), "No Video StreamInfo");
    EXPECT_EQ(item.GetImporter(), nullptr);
    // A path with no file behind it fails both OpenSource and OpenPlaySource.
    item.SetFilePath(Q(Folder() + "/gone.mkv"));
    EXPECT_FALSE(item.OpenSource());
    EXPECT_FALSE(item.OpenPlaySource());
}
