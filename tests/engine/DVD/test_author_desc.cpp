// The authoring description and its XML, without running dvdauthor.
#include "author_desc.h"
#include "base_exception.h"
#include "cdiscproject.h"
#include "ostra.h"
#include "project_samples.h"
#include "released.h"
#include "tessar.h"
#include "test_environment.h"

#include <gtest/gtest.h>

using namespace AVBased;

namespace {

using ProfilePtr = testsupport::Released<IProfile>;

// Builds a profile with only format, display aspect and sample rate set; the defaults give NTSC,
// 4:3 and 48000 Hz.
ProfilePtr Profile(const char* format = "NTSC", const char* aspect = "4:3", int rate = 48000)
{
    ProfilePtr profile(CreateProfile());
    profile->GetVideoSettings()->SetFormat(format);
    profile->GetPictureSettings()->SetDisplayAspect(aspect);
    profile->GetAudioSettings()->SetSampleRate(rate);
    return profile;
}

// Every sample edit list maps to a (not necessarily existing) video.
ConversionResults Results(const samples::SampleSources& src = samples::SampleSources())
{
    ConversionResults results;
    // Strips the five-character ".seix" suffix and appends ".mpg" for titles and ".vob" for menus,
    // so "/job/title1.seix" maps to "/job/title1.mpg" and "/job/main-motion.seix" maps to
    // "/job/main-motion.vob".
    for (const std::string& seix : {src.title1, src.title2, src.mainMenu, src.mainMotion, src.chapterMenu})
        results[seix] = seix.substr(0, seix.size() - 5) + (seix.find("title") != std::string::npos ? ".mpg" : ".vob");
    return results;
}

// Owns a CDiscProject filled by FillSample with the given menu mode and output folder, and
// releases it on destruction.
class Sample {
public:
    explicit Sample(uint32_t menuMode) { samples::FillSample(project_->GetProjectSetter(), menuMode, "/out/dvd"); }
    ~Sample() { project_->Release(); }
    ISetDiscProject* Setter() { return project_->GetProjectSetter(); }
    const DiscProjectData* Data()
    {
        // The project is saved into this test's temporary folder, and the save must succeed,
        // before its data is handed to Build.
        EXPECT_TRUE(project_->Save((folder_ + "/p.xml").c_str()));
        return project_->GetProjectData();
    }

private:
    CDiscProject* project_ = new CDiscProject();
    std::string folder_ = testsupport::MakeTempDir();
};

// Returns the message of a CBaseException thrown by `call`, or "no failure" when nothing is
// thrown; exceptions of any other type propagate to the test.
std::string FailureOf(std::function<void()> call)
{
    try {
        call();
    } catch (const CBaseException& e) {
        return e.message();
    }
    return "no failure";
}

} // namespace

TEST(AuthorDesc, TvStandardComesFromTheProfileFormat)
{
    EXPECT_EQ(ReadTvStandard(Profile("NTSC").get()), TV_NTSC);
    EXPECT_EQ(ReadTvStandard(Profile("PAL DVD").get()), TV_PAL);
    EXPECT_EQ(ReadTvStandard(Profile("SECAM").get()), TV_UNKNOWN);
    EXPECT_EQ(ReadTvStandard(Profile("NTSC/PAL").get()), TV_NTSC) << "NTSC is looked for first";
    // A bare "PAL" throws, unlike the unknown "SECAM", which yields TV_UNKNOWN; only "PAL DVD" is
    // read as PAL.
    EXPECT_EQ(FailureOf([] { ReadTvStandard(Profile("PAL").get()); }), "War: Get DVD format failed");
}

TEST(AuthorDesc, VideoAndAudioAttributesFollowTheProfile)
{
    struct Case {
        const char* format;
        const char* aspect;
        // Only 16:9 adds widescreen="noletterbox", and an unknown standard leaves the video
        // element with no attributes at all.
        const char* expectedVideo;
    } cases[] = {
        {"NTSC", "4:3", R"(<video aspect="4:3" format="NTSC" resolution="720x480" />)"},
        {"PAL DVD", "4:3", R"(<video aspect="4:3" format="PAL" resolution="720x576" />)"},
        {"PAL DVD", "16:9", R"(<video aspect="16:9" format="PAL" widescreen="noletterbox" resolution="720x576" />)"},
        {"SECAM", "4:3", R"(<video />)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedVideo);
        Sample sample(1);
        ProfilePtr profile = Profile(c.format, c.aspect);
        CAuthorDesc desc;
        desc.Build(sample.Data(), Results(), profile.get(), ReadTvStandard(profile.get()), "/out/dvd");
        std::string xml = desc.FormatXml();
        EXPECT_NE(xml.find(c.expectedVideo), std::string::npos) << xml;
        // The audio line is the same in every case, because every profile here keeps the default
        // 48000 Hz rate.
        EXPECT_NE(xml.find(R"(<audio lang="en" format="ac3" channels="2" samplerate="48khz" />)"), std::string::npos);
    }
}

TEST(AuthorDesc, SampleRatesDvdauthorRefusesAreRefusedFirst)
{
    Sample sample(1);
    CAuthorDesc desc;
    ProfilePtr profile = Profile("NTSC", "4:3", 44100);
    // The 44100 Hz rate fails inside Build even though the TV standard is passed directly as NTSC.
    EXPECT_EQ(FailureOf([&] { desc.Build(sample.Data(), Results(), profile.get(), TV_NTSC, "/out"); }),
              "War: DVD audio sample rate=44100 Hz not supported");
}

TEST(AuthorDesc, NoMenuLayout)
{
    Sample sample(0);
    ProfilePtr profile = Profile();
    CAuthorDesc desc;
    desc.Build(sample.Data(), Results(), profile.get(), TV_NTSC, "/out/dvd");
    // Without menus, first play clears g1 and starts title 1 directly.
    EXPECT_EQ(desc.firstPlay, "g1 = 0;jump title 1;");
    ASSERT_EQ(desc.vmgm.pgcs.size(), 2u);
    EXPECT_EQ(desc.vmgm.pgcs[1].pre, "jump title 2;");
    EXPECT_TRUE(desc.vmgm.pgcs[1].video.empty());
    ASSERT_EQ(desc.titleSets.size(), 2u);
    EXPECT_TRUE(desc.titleSets[0].menus.pgcs.empty());
    const PgcDesc& title1 = desc.titleSets[0].pgcs.at(0);
    EXPECT_EQ(title1.video, "/job/title1.mpg");
    // Title 1 has chapters at 0, 1 and 2 seconds, which is three chapters.
    EXPECT_EQ(title1.chapters, "00:00:00, 00:00:01.000, 00:00:02.000");
    // Title 1 ends by calling VMGM menu 2, whose pre jumps to title 2; title 2 ends by calling
    // menu 1, which closes the loop.
    EXPECT_EQ(title1.post, "call vmgm menu 2;");
    EXPECT_EQ(desc.titleSets[1].pgcs.at(0).post, "call vmgm menu 1;");
    EXPECT_TRUE(title1.pre.empty());
}

TEST(AuthorDesc, MenuChainsFollowThePgcNumbers)
{
    Sample sample(2);
    ProfilePtr profile = Profile();
    CAuthorDesc desc;
    desc.Build(sample.Data(), Results(), profile.get(), TV_NTSC, "/out/dvd");
    // VMGM: motion, still with three buttons, two title-menu jumps, two plays.
    const std::vector<PgcDesc>& vmgm = desc.vmgm.pgcs;
    ASSERT_EQ(vmgm.size(), 6u);
    EXPECT_EQ(vmgm[0].entry, "title");
    EXPECT_EQ(vmgm[0].video, "/job/main-motion.vob");
    // Coming back with g1 == 1 clears the flag and skips the motion PGC, going straight to the
    // still menu 2.
    EXPECT_EQ(vmgm[0].pre, "if(g1 == 1){g1 = 0;jump vmgm menu 2;}");
    EXPECT_EQ(vmgm[0].post, "jump vmgm menu 2;");
    EXPECT_EQ(vmgm[1].video, "/job/main.vob");
    EXPECT_EQ(vmgm[1].post, "jump cell 1;");
    ASSERT_EQ(vmgm[1].buttons.size(), 3u);
    // Each button keeps itself as the one the main menu lights on the way back (g2), and
    // one leading to a page of buttons names the button that page lights first (g3).
    EXPECT_EQ(vmgm[1].buttons[0], std::make_pair(std::string("1"), std::string("g2 = 1024;jump vmgm menu 5;")));
    EXPECT_EQ(vmgm[1].buttons[2],
              std::make_pair(std::string("3"), std::string("g2 = 3072;g3 = 1024;jump vmgm menu 3;")));
    // Setting g1 = 1 before entering the title set's menu marks that the trip started at the main
    // menu.
    EXPECT_EQ(vmgm[2].pre, "g1 = 1;jump titleset 1 menu ;");
    EXPECT_EQ(vmgm[5].pre, "jump title 2;");
    // Title set 1: entry and chapter page; title set 2: entry only.
    const std::vector<PgcDesc>& menus1 = desc.titleSets[0].menus.pgcs;
    ASSERT_EQ(menus1.size(), 2u);
    EXPECT_EQ(menus1[0].entry, "root");
    EXPECT_EQ(menus1[1].entry, "ptt");
    EXPECT_EQ(menus1[1].buttons.size(), 4u);
    EXPECT_EQ(menus1[1].buttons[1].second, "jump title 1 chapter 2;");
    EXPECT_EQ(desc.titleSets[1].menus.pgcs.size(), 1u);
    EXPECT_EQ(desc.titleSets[0].pgcs.at(0).post, "call vmgm menu 1;");
}

TEST(AuthorDesc, EmptyPgcAndLanguageRules)
{
    Sample sample(1);
    // An empty menu language is set to see how the XML writer fills it in.
    sample.Setter()->GetVMGMSetter()->GetMenuSetter()->SetLanguage("");
    ProfilePtr profile = Profile();
    CAuthorDesc desc;
    desc.Build(sample.Data(), Results(), profile.get(), TV_NTSC, "/out/dvd");
    std::string xml = desc.FormatXml();
    EXPECT_NE(xml.find(R"(<menus lang="en">)"), std::string::npos) << "an empty language is written as en";
    EXPECT_NE(xml.find(R"(<audio format="ac3" channels="2" samplerate="48khz" />)"), std::string::npos)
        << "the VMGM audio takes the empty language given last";
    // An empty PGC appended after Build is written as a self-closing element with only its entry
    // attribute.
    desc.vmgm.pgcs.push_back(PgcDesc{});
    desc.vmgm.pgcs.back().entry = "title";
    EXPECT_NE(desc.FormatXml().find(R"(<pgc entry="title" />)"), std::string::npos);
    // This searches the earlier XML, which was taken before the empty PGC was added, and expects
    // no cell element in it.
    EXPECT_EQ(xml.find("<cell"), std::string::npos);
}

TEST(AuthorDesc, BadProjectsAreRefused)
{
    ProfilePtr profile = Profile();
    {
        Sample sample(0);
        // The mode-0 sample has two titles, so 98 more titles make 100, one past the limit of 99.
        for (int i = 0; i < 98; ++i)
            sample.Setter()->AddTitle()->AddTitlePGC()->SetSourcePath("/job/title2.seix");
        CAuthorDesc desc;
        EXPECT_EQ(FailureOf([&] { desc.Build(sample.Data(), Results(), profile.get(), TV_NTSC, "/o"); }),
                  "War: DVD allow max title 99, titleCount=100");
    }
    {
        Sample sample(0);
        // 97 more titles give exactly 99, which is accepted and yields one title set per title.
        for (int i = 0; i < 97; ++i)
            sample.Setter()->AddTitle()->AddTitlePGC()->SetSourcePath("/job/title2.seix");
        CAuthorDesc desc;
        EXPECT_EQ(FailureOf([&] { desc.Build(sample.Data(), Results(), profile.get(), TV_NTSC, "/o"); }), "no failure");
        EXPECT_EQ(desc.titleSets.size(), 99u);
    }
    {
        Sample sample(1);
        ConversionResults results = Results();
        // Dropping the main menu's conversion result makes Build name the missing seix.
        results.erase("/job/main.seix");
        CAuthorDesc desc;
        EXPECT_EQ(FailureOf([&] { desc.Build(sample.Data(), results, profile.get(), TV_NTSC, "/o"); }),
                  "War: The seix=/job/main.seix not exist");
    }
    {
        Sample sample(1);
        // The added title has no PGC and therefore no video, so it is reported as title 3.
        sample.Setter()->AddTitle();
        CAuthorDesc desc;
        EXPECT_EQ(FailureOf([&] { desc.Build(sample.Data(), Results(), profile.get(), TV_NTSC, "/o"); }),
                  "War: Title=3 has no video");
    }
    {
        Sample sample(1);
        // Menu mode 3 lies outside the modes 0 to 2 used elsewhere and is refused.
        sample.Setter()->GetBaseInfoSetter()->SetBaseInfo(3, 0, 0, 0, 1, 1, 1, "/o", "", "", "");
        CAuthorDesc desc;
        EXPECT_EQ(FailureOf([&] { desc.Build(sample.Data(), Results(), profile.get(), TV_NTSC, "/o"); }),
                  "War: Menu mode error");
    }
    // Mode 2 with the chapter page missing: the title set has nothing to
    // show, so its entry plays the title as in mode 1.
    for (uint32_t optimize : {0, 1}) {
        SCOPED_TRACE(optimize);
        Sample sample(1);
        sample.Setter()->GetBaseInfoSetter()->SetBaseInfo(2, 0, 0, optimize, 2, 4, 4, "/o", "", "", "");
        CAuthorDesc desc;
        EXPECT_EQ(FailureOf([&] { desc.Build(sample.Data(), Results(), profile.get(), TV_NTSC, "/o"); }),
                  "no failure");
        ASSERT_EQ(desc.titleSets.size(), 2u);
        ASSERT_EQ(desc.titleSets[0].menus.pgcs.size(), 1u);
        // On the first entry (g1 == 0) the title set's menu sets g1 and goes to the main menu;
        // when it comes back with g1 set, it clears g1 and plays title 1.
        EXPECT_EQ(desc.titleSets[0].menus.pgcs[0].pre, "if(g1 == 0){g1 = 1;jump vmgm menu 1;}g1 = 0;jump title 1;");
    }
    CAuthorDesc empty;
    // The missing destination is reported before the missing first-play PGC; setting dest then
    // exposes the second error.
    EXPECT_EQ(FailureOf([&] { empty.FormatXml(); }), "War: There is not specify dvd out put path");
    empty.dest = "/o";
    EXPECT_EQ(FailureOf([&] { empty.FormatXml(); }), "War: You must be specify first-play-pgc");
}
