#include "kmmediaselection.h"

#include "test_environment.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(MediaSelection, BuildsTheFormsCallersWrite)
{
    CKMMediaSelection s;
    s.Parse("/m/a b.mp4");
    EXPECT_EQ(s.Path(), "/m/a b.mp4");
    // A bare path sets no movie, and ToString writes the path alone.
    EXPECT_EQ(s.movieId, CKMMediaSelection::kNoMovie);
    EXPECT_STREQ(s.ToString(), "/m/a b.mp4");
    s.SetValue("acuracy_seek", "1");
    EXPECT_STREQ(s.ToString(), "/m/a b.mp4?acuracy_seek=1");

    CKMMediaSelection v;
    v.SetPath("/m/a.mp4");
    v.movieId = 0;
    v.SetVideoStreamId(3);
    EXPECT_STREQ(v.ToString(), "/m/a.mp4?movieid=0&vstreamid=3");

    CKMMediaSelection m;
    m.SetPath("/m/a.mp4");
    m.movieId = 5;
    // With a movie id and no stream, the string still ends in "&" after the movie pair, and a
    // value set to an empty string adds nothing.
    EXPECT_STREQ(m.ToString(), "/m/a.mp4?movieid=5&");
    m.SetValue("empty", "");
    EXPECT_STREQ(m.ToString(), "/m/a.mp4?movieid=5&");

    CKMMediaSelection p;
    p.SetPrefix("ff");
    p.SetPath("C:\\a.mpg");
    EXPECT_STREQ(p.ToString(), "ff://C:\\a.mpg");
}

TEST(MediaSelection, ParsesStreamsFlagsAndOddPieces)
{
    CKMMediaSelection s;
    // 536870919 is (1 << 29) + 7, and the test expects stream id 7 with its flag set. The empty
    // pair, "a=b=c" and "x" are left out of the rebuilt string, though one piece is kept among the
    // extras, and vstreamid=-5 comes back as -1.
    s.Parse("/t/bg.seix?movieid=0&&acuracy_seek=1&astreamid=536870919&vstreamid=-5&a=b=c&x&subtitleid=2");
    EXPECT_EQ(s.Path(), "/t/bg.seix");
    EXPECT_EQ(s.movieId, 0);
    EXPECT_EQ(s.Value("acuracy_seek"), "1");
    ASSERT_EQ(s.Streams().size(), 3u);
    EXPECT_EQ(s.Streams()[0].id, 7);
    EXPECT_TRUE(s.Streams()[0].flagged);
    // Negative stream ids are held as -1, whatever the second argument is.
    EXPECT_EQ(s.StreamId(1, 99), -1);
    EXPECT_EQ(s.StreamId(3, 99), 2);
    EXPECT_EQ(s.Extras().size(), 1u);
    EXPECT_STREQ(s.ToString(), "/t/bg.seix?movieid=0&astreamid=536870919&vstreamid=-1&subtitleid=2&acuracy_seek=1");

    s.Parse("ff:///m/x.mp4?movieid=0&astreamid=-2&vstreamid=0");
    EXPECT_EQ(s.Prefix(), "ff");
    EXPECT_EQ(s.Path(), "/m/x.mp4");
    EXPECT_EQ(s.StreamId(2, 0), -1);
    EXPECT_EQ(s.StreamId(1, -7), 0);

    s.Parse("SimpleHTMLTextImporter://");
    EXPECT_EQ(s.Prefix(), "SimpleHTMLTextImporter");
    EXPECT_EQ(s.Path(), "");
}

// A file named with "?" or "://" beside a decoy named like the part before
// the "?": every form a caller writes finds the file itself.
TEST(MediaSelection, CarriesNamesHoldingTheSeparators)
{
    const std::string dir = testsupport::MakeTempDir("odd names");
    std::filesystem::create_directory(dir + "/a:");
    for (const char* name : {"/what", "/what?.mp4", "/tune?x=1.mp3", "/tune", "/a://b.mp4", "/plain.mp4"})
        testsupport::WriteFile(dir + name, "x");
    for (const char* name : {"/what?.mp4", "/tune?x=1.mp3", "/a://b.mp4", "/plain.mp4"}) {
        const std::string path = dir + name;
        CKMMediaSelection raw;
        raw.Parse(path);
        EXPECT_EQ(raw.Path(), path);
        EXPECT_EQ(raw.Prefix(), "");
        EXPECT_EQ(raw.movieId, CKMMediaSelection::kNoMovie);

        CKMMediaSelection s;
        s.SetPath(path);
        s.movieId = 0;
        s.SetVideoStreamId(1);
        s.SetValue("acuracy_seek", "1");
        CKMMediaSelection back;
        back.Parse(s.ToString());
        EXPECT_EQ(back.Path(), path) << s.ToString();
        EXPECT_EQ(back.movieId, 0);
        EXPECT_EQ(back.StreamId(1, -7), 1);
        EXPECT_EQ(back.Value("acuracy_seek"), "1");

        s.SetPrefix("ff");
        back.Parse(s.ToString());
        EXPECT_EQ(back.Prefix(), "ff");
        EXPECT_EQ(back.Path(), path) << s.ToString();
    }
    // A name that is no file splits where the grammar writes the pairs.
    CKMMediaSelection gone;
    // Nothing exists at "gone?movieid=3", so the part after "?" is read as pairs.
    gone.Parse(dir + "/gone?movieid=3");
    EXPECT_EQ(gone.Path(), dir + "/gone");
    EXPECT_EQ(gone.movieId, 3);
}
