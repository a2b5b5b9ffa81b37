/*
 * Checks that seix timelines come back whole through SaveSeixFile and LoadSeixFile, that odd text
 * either survives or is refused, and that parsing is lenient about unknown content but strict
 * about broken content. FullTimeline fills nearly every field with edge values: quotes, non-ASCII
 * text, negative numbers, an empty importer next to an absent one, and an all-ones word. The round
 * trip is judged by comparing FormatSeix output, plus direct checks on the values most likely to
 * change. Every refusal must throw CBaseException with KALVO_ERR_BAD_FILE and name the file in a
 * shortened reason.
 */
#include "base_exception.h"
#include "seix_file.h"
#include "test_environment.h"

#include <gtest/gtest.h>

using namespace MediaCore;

namespace {

SeixTimeline FullTimeline()
{
    SeixTimeline t;
    t.type = 1;
    t.hasOutputSize = true;
    t.outputSize[0] = 720;
    t.outputSize[1] = 540;
    t.hasFrameRate = true;
    t.frameRate = 29.97;
    t.audioFile = SeixAudioFile{"/p/music \"1\".seix", std::string("SimpleEditImporter"), 1};

    SeixSegment s;
    s.clip.via = 11;
    s.clip.source = "/p/bg.seix?movieid=0&&acuracy_seek=1";
    // An empty importer is distinct from one never set. After reloading, the first segment must
    // still hold "" while the second segment's importer stays absent.
    s.clip.importer = std::string("");
    s.clip.audioSource = std::string("/p/song ü.mp3");
    s.clip.audioImporter = std::string("FFImporter");
    s.clip.audioLoop = 1;
    s.clip.startMs = 3000;
    s.clip.endMs = 33000;
    // Pad keeps negative values, and the round trip must preserve their signs.
    int32_t crop[4] = {1, 2, 3, 4}, pad[4] = {-5, 6, -5, 6};
    std::copy(crop, crop + 4, s.clip.crop);
    std::copy(pad, pad + 4, s.clip.pad);
    s.clip.trailing[1] = 7;
    s.volume = 0.8;
    s.deinterlace = true;
    s.fadeInMs = 3000;
    s.fadeOutMs = 2500;
    s.hasAudioRange = true;
    s.audioRangeStartMs = 10;
    s.audioRangeEndMs = 30000;
    s.hasMediaFormat = true;
    // Word 8 packs 64 into the high 16 bits and 45 into the low ones, giving 4194349. The last
    // word uses all 32 bits, which must survive unchanged.
    uint32_t words[10] = {30000, 720, 540, 0, 1, 0, 48000, 2, (64u << 16) | 45u, 0xFFFFFFFFu};
    std::copy(words, words + 10, s.mediaFormat);

    SeixElement overlay;
    overlay.handle = 4;
    overlay.kind = SeixElement::kOverlay;
    overlay.overlay.source = "SimpleHTMLTextImporter://";
    // The markup mixes quotes, a newline, leading spaces, < > & and non-ASCII text, and must come
    // back byte for byte.
    overlay.overlay.markup = std::string("<font size=\"30\" color=\"#FF00FF00\">Line 1\n  \"Zeile\" <2> & Ω</font>");
    overlay.overlay.layer = 5;
    overlay.overlay.x = -3;
    overlay.overlay.y = 100;
    overlay.overlay.width = 0xFFFF;
    overlay.overlay.height = 60;
    overlay.overlay.extraPath1 = "/p/frame.png?fx=0.1&fy=0.2";
    overlay.overlay.extraPath2 = "/p/button.png";
    overlay.overlay.left = 10;
    overlay.overlay.top = 20;
    overlay.overlay.startMs = 40;
    overlay.overlay.endMs = 400;
    overlay.overlay.startAlpha = 255;
    overlay.overlay.endAlpha = 128;
    SeixElement effect;
    effect.handle = 1;
    effect.kind = SeixElement::kEffect;
    effect.effectName = "reverse";
    effect.params = {{"mirror", "1"}, {"vertical", ""}};
    // An element with only a handle set. After loading, its kind must be kEmpty.
    SeixElement empty;
    empty.handle = 9;
    s.elements = {overlay, effect, empty};
    t.segments.push_back(s);
    SeixSegment second;
    second.clip.source = "/p/a.png";
    t.segments.push_back(second);
    return t;
}

} // namespace

TEST(SeixFile, SaveAndOpenGiveBackEveryValue)
{
    SeixTimeline t = FullTimeline();
    std::string path = testsupport::MakeTempDir() + "/title ü.seix";
    // The file name contains a space and a non-ASCII letter.
    SaveSeixFile(t, path);
    SeixTimeline back = LoadSeixFile(path);
    // Writing the reread timeline gives the same text: nothing was lost.
    EXPECT_EQ(FormatSeix(back), FormatSeix(t));
    ASSERT_EQ(back.segments.size(), 2u);
    const SeixSegment& s = back.segments[0];
    EXPECT_EQ(s.clip.source, "/p/bg.seix?movieid=0&&acuracy_seek=1");
    ASSERT_TRUE(s.clip.importer.has_value());
    EXPECT_EQ(*s.clip.importer, "");
    EXPECT_FALSE(back.segments[1].clip.importer.has_value());
    EXPECT_EQ(s.elements[0].overlay.markup.value(), *t.segments[0].elements[0].overlay.markup);
    EXPECT_EQ(s.elements[0].overlay.x, -3);
    EXPECT_EQ(s.elements[1].params[1].second, "");
    EXPECT_EQ(s.elements[2].kind, SeixElement::kEmpty);
    EXPECT_EQ(s.mediaFormat[9], 0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ(back.frameRate, 29.97);
    EXPECT_DOUBLE_EQ(s.volume, 0.8);
    EXPECT_EQ(back.audioFile->path, "/p/music \"1\".seix");
}

TEST(SeixFile, AwkwardTextsComeBackAndUnwritableOnesAreRefused)
{
    // Texts the writer once passed on changed or the reader took wrongly.
    SeixTimeline t = FullTimeline();
    // The text looks like character references and also holds control bytes, a tab, CR LF, XML
    // special characters and UTF-8. Since loading must return the exact bytes, "&#x41;" has to be
    // read as literal text and not as a reference.
    const std::string awkward = "/p/&#x41;&#xFFFF; &#0; a\x01" "b\tc\r\n <&>\"' \xc3\xbc.mkv";
    t.segments[0].clip.source = awkward;
    std::string path = testsupport::MakeTempDir() + "/awkward.seix";
    SaveSeixFile(t, path);
    EXPECT_EQ(LoadSeixFile(path).segments[0].clip.source, awkward);

    // What no file can carry is not written at all.
    for (const char* bad : {"/p/\xc3\x28.mkv", "/p/\xef\xbf\xbf.mkv", "/p/\xed\xa0\x80.mkv"}) {
        SCOPED_TRACE(bad);
        t.segments[0].clip.source = bad;
        EXPECT_THROW(FormatSeix(t), CBaseException);
    }
}

TEST(SeixFile, LaterVersionsAndMissingValuesStayReadable)
{
    // The version, the extra attribute and the unknown elements are all accepted. What the test
    // checks is that the clip is kept, the unknown element inside the segment adds no element, and
    // the unset values take their defaults: end -1, volume 1.0 and no output size.
    SeixTimeline t = ParseSeix("<seix version=\"3\" future=\"x\"><gadget/><segment><clip src=\"/a.mp4\"/>"
                               "<sparkle element=\"1\"/></segment></seix>",
                               "mem");
    ASSERT_EQ(t.segments.size(), 1u);
    EXPECT_EQ(t.segments[0].clip.endMs, -1);
    EXPECT_DOUBLE_EQ(t.segments[0].volume, 1.0);
    EXPECT_TRUE(t.segments[0].elements.empty());
    EXPECT_FALSE(t.hasOutputSize);
}

TEST(SeixFile, BrokenFilesAreRefusedClearly)
{
    // In order: unclosed root, wrong root name, no version, segment without a clip, a start that
    // is not a number, a crop of three numbers, and non-finite volume or frame rate.
    const char* bad[] = {
        "<seix version=\"1\"><segment><clip src=\"/a\"/></segment>",
        "<timeline version=\"1\"/>",
        "<seix><segment><clip src=\"/a\"/></segment></seix>",
        "<seix version=\"1\"><segment/></seix>",
        "<seix version=\"1\"><segment><clip src=\"/a\" start=\"ten\"/></segment></seix>",
        "<seix version=\"1\"><segment><clip src=\"/a\" crop=\"1 2 3\"/></segment></seix>",
        // No number a timeline can play: once full-scale noise.
        "<seix version=\"1\"><segment volume=\"nan\"><clip src=\"/a\"/></segment></seix>",
        "<seix version=\"1\"><segment volume=\"-inf\"><clip src=\"/a\"/></segment></seix>",
        "<seix version=\"1\" frameRate=\"inf\"><segment><clip src=\"/a\"/></segment></seix>",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        try {
            ParseSeix(text, "/x.seix");
            ADD_FAILURE() << "accepted";
        } catch (const CBaseException& e) {
            EXPECT_EQ(e.code(), KALVO_ERR_BAD_FILE);
            EXPECT_NE(e.message().find("Bad seix file /x.seix"), std::string::npos) << e.message();
        }
    }
    // A value echoed in the reason is cut to a readable length.
    try {
        // 20 << 20 is 20971520 nines, plus an 'x', for 20971521 bytes. The reason must stay under
        // 400 characters yet still report that byte count.
        ParseSeix("<seix version=\"1\"><segment volume=\"" + std::string(20 << 20, '9') + "x\"><clip src=\"/a\"/>"
                  "</segment></seix>", "/x.seix");
        ADD_FAILURE() << "accepted";
    } catch (const CBaseException& e) {
        EXPECT_LT(e.message().size(), 400u);
        EXPECT_NE(e.message().find("(20971521 bytes)"), std::string::npos) << e.message();
    }
    // A seix name is recognised with the extension in capitals and a query after '?', but not when
    // ".seix" is followed by another extension.
    EXPECT_TRUE(IsSeixName("/t/title.SEIX?acuracy_seek=1"));
    EXPECT_FALSE(IsSeixName("/t/title.seix.png"));
}
