// What each element and attribute of the menu files turns into.
#include "cqxdvdpattern.h"
#include "pattern_fixture.h"
#include "test_environment.h"

#include "ostra.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

using AVBased::CQXDvdPattern;
using namespace patternfixture;
using testsupport::MakeTempDir;
using testsupport::WriteFile;

namespace {

// Turns a possibly null C string into a std::string, with "(null)" standing in for null, so
// EXPECT_EQ can compare and print a field without reading through a null pointer.
std::string Text(const char* text)
{
    return text ? text : "(null)";
}

// Checks each edge on its own so a failure names the edge that is wrong. The expected right and
// bottom are worked out in the tests as left plus width and top plus height.
void ExpectRect(const PatternRect& rect, int left, int top, int right, int bottom)
{
    EXPECT_EQ(rect.left, left);
    EXPECT_EQ(rect.top, top);
    EXPECT_EQ(rect.right, right);
    EXPECT_EQ(rect.bottom, bottom);
}

// Builds a template whose given menu files are replaced, and loads it.
class TemplateFiles : public ::testing::Test {
protected:
    // Each test gets a fresh root with the template in Group/T under id "{t}". extra_ is still
    // empty here because nothing assigns it before SetUp runs.
    void SetUp() override
    {
        root_ = MakeTempDir("root");
        folder_ = root_ + "/Group/T";
        WriteTemplate(folder_, "T", "{t}", extra_);
    }

    // Overwrites one menu file, picked by kind and the wide (16:9) flag through MenuFileName. It
    // must be called before Load, since Load reads whatever is on disk at that moment.
    void Replace(int kind, bool wide, const std::string& content)
    {
        WriteFile(folder_ + "/" + MenuFileName(kind, wide), content);
    }

    // Any SetTemplateFolder result other than 1 gives nullptr. Otherwise the pattern is loaded by
    // the id that SetUp wrote, and the tests keep using the returned pointer without freeing it.
    DVDPatternInfo* Load()
    {
        if (reader_.SetTemplateFolder(root_.c_str()) != 1)
            return nullptr;
        return reader_.LoadPattern("{t}");
    }

    // The folder handed to SetTemplateFolder; paths from nodes with bEditSet="1" are expected
    // relative to it.
    std::string root_;
    // The template's own folder; other relative picture paths are expected relative to it.
    std::string folder_;
    std::string extra_;
    CQXDvdPattern reader_;
};

// One text button, two switch buttons and a SonVideoBtn list with a negative count. The state
// picture paths mix a backslash, a relative and an absolute form so the test can see how each is
// resolved. The second switch node leaves out most attributes, to show what missing values become.
const std::string kButtons =
    "<Buttons>"
    "<CharacterBtn count=\"1\"><Node>"
    "<BtnBasicProperty eBtnClass=\"1\" eBtnFunction=\"5\" MVx0=\"30\" MVy0=\"40\" Width=\"120\" Height=\"36\""
    " HltPath=\"btn\\hlt.png\" SelPath=\"btn/sel.png\" NorPath=\"/abs/nor.png\"/>"
    "<BackPictProperty bEditSet=\"1\" BackPictPath=\"shared/pill.png\" eAppearance=\"0\">"
    "<ReleativeSubPict bReleSubPict=\"0\" x0=\"5\" y0=\"5\" Width=\"9\" Height=\"9\" MaskPath=\"m.png\"/>"
    "</BackPictProperty>"
    "<CharacterProerty Name=\"Scene\" Width=\"100\" Height=\"30\" eAppearance=\"3\">"
    "<CharBasicInfo Size=\"18\" Font=\"Liberation Serif\" R=\"1\" G=\"2\" B=\"3\" Bold=\"1\" Incline=\"0\""
    " UnderLine=\"2\" StrikeOut=\"-1\"/>"
    "<Position x0=\"33\" y0=\"44\"/>"
    "<ReleatePro bReleateBack=\"1\" MRx0=\"7\" MRy0=\"8\"/>"
    "</CharacterProerty></Node></CharacterBtn>"
    "<SwitchBtn count=\"2\">"
    "<Node><BtnBasicProperty eBtnClass=\"3\" eBtnFunction=\"8\" MVx0=\"600\" MVy0=\"480\" Width=\"40\""
    " Height=\"30\" HltPath=\"next_hlt.png\"/>"
    "<BackPictProperty BackPictPath=\"next.png\"><ReleativeSubPict bReleSubPict=\"0\"/></BackPictProperty></Node>"
    "<Node><BtnBasicProperty eBtnFunction=\"9\"/>"
    "<BackPictProperty BackPictPath=\"back.png\"><ReleativeSubPict/></BackPictProperty></Node>"
    "</SwitchBtn>"
    "<SonVideoBtn count=\"-3\"/>"
    "</Buttons>";

// Three back pictures with eAppearance 3, 2 and 1 (fixed, fade, move-in), a decorate video, texts
// named "$time", "$other" and plain, an AddCharacter font, and two instruction words.
const std::string kOtherLists =
    "<BackPicture count=\"3\">"
    "<Node><BackPictProperty BackPictPath=\"deco.png\" eAppearance=\"3\" Width=\"100\" Height=\"50\">"
    "<Position x0=\"10\" y0=\"20\"/>"
    "<ReleativeSubPict bReleSubPict=\"1\" x0=\"2\" y0=\"3\" Width=\"20\" Height=\"30\" MaskPath=\"sub_mask.png\""
    " OverlayPath=\"sub_over.png\"/>"
    "<Revolve bRelativeSubVideo=\"1\" MRx0=\"11\" MRy0=\"12\" VideoFramePath=\"vf.png\" VideoMaskPath=\"vm.png\"/>"
    "</BackPictProperty></Node>"
    "<Node><BackPictProperty eAppearance=\"2\" InTime=\"25\" EndTime=\"25\" Width=\"10\" Height=\"10\">"
    "<GraduallyShow STransparent=\"0\" ETransparent=\"255\" x0=\"1\" y0=\"2\"/>"
    "<ReleativeSubPict/><Revolve MRx0=\"5\"/></BackPictProperty></Node>"
    "<Node><BackPictProperty eAppearance=\"1\" Width=\"10\" Height=\"20\">"
    "<MoveIn MSx0=\"-100\" MSy0=\"5\" MEx0=\"50\" MEy0=\"60\" v1=\"0.5\" v4=\"-2.25\" MEP1k=\"3\" MEP4b=\"-4\"/>"
    "<ReleativeSubPict/></BackPictProperty></Node>"
    "</BackPicture>"
    "<DecorateVideo count=\"1\"><Node><VideoBasicProperty Source_Type=\"7\" bEditSet=\"1\" Duration=\"4000\""
    " VideoEditPath=\"v.mpg\" eAppearance=\"2\" InTime=\"0\" EndTime=\"100\" Width=\"8\" Height=\"8\">"
    "<GraduallyShow STransparent=\"255\" ETransparent=\"0\"/></VideoBasicProperty></Node></DecorateVideo>"
    "<Character count=\"3\">"
    "<Node><CharacterProerty Name=\"$time\"><CharBasicInfo Size=\"12\"/></CharacterProerty></Node>"
    "<Node><CharacterProerty Name=\"$other\"><CharBasicInfo/></CharacterProerty></Node>"
    "<Node><CharacterProerty Name=\"Plain text\" eAppearance=\"0\"><CharBasicInfo/></CharacterProerty></Node>"
    "</Character>"
    "<AddCharacter><CharBasicInfo Size=\"20\" Font=\"Liberation Sans\" R=\"9\"/></AddCharacter>"
    "<InstrucWord count=\"2\">"
    "<Node><BackPictProperty BackPictPath=\"panel1.png\"><ReleativeSubPict/></BackPictProperty>"
    "<Position x0=\"1\" y0=\"2\" xd=\"3\" yd=\"4\"/><CharBasicInfo Size=\"15\"/></Node>"
    "<Node><BackPictProperty BackPictPath=\"panel2.png\"><ReleativeSubPict/></BackPictProperty>"
    "<Position x0=\"5\" y0=\"6\" xd=\"7\" yd=\"8\"/><CharBasicInfo Size=\"16\"/></Node>"
    "</InstrucWord>";

// Both lists sit in one Element, so a single Cartoon call carries every kind of node.
const std::string kRichElement = "<Element>" + kButtons + kOtherLists + "</Element>";

} // namespace

TEST_F(TemplateFiles, ElementsOfAMenuPage)
{
    // Only the 4:3 file of kind 1 is replaced. It gets EffectName, AudioPath, a parallel page with
    // a switchover and its own background, and the rich element as its main cartoon. The 16:9 file
    // stays as SetUp wrote it.
    Replace(1, false,
            MenuFile(1, "EffectName=\"fade43\" bParallel=\"0\" AudioPath=\"music/loop.mp3\"",
                     "<Parallel><Switchover STransparent=\"10\" ETransparent=\"200\" Duration=\"750\"/>" +
                         Cartoon(kRichElement, "next_bg.png") + "</Parallel>" + Cartoon(kRichElement)));
    DVDPatternInfo* info = Load();
    ASSERT_NE(info, nullptr);
    const MenuPatternInfo& menu = info->titleMenu;
    // Expected prefixes: t for paths resolved against the template folder, r for paths resolved
    // against the root.
    std::string t = folder_ + "/";
    std::string r = root_ + "/";

    // The 16:9 file (the default one) was read last: its shared parts stand.
    EXPECT_EQ(menu.EffectName, nullptr);
    // AudioPath was set in the 4:3 file but is expected null, like EffectName, because the 16:9
    // file read after it sets neither.
    EXPECT_EQ(menu.AudioPath, nullptr);
    EXPECT_EQ(menu.bParallel, 0);
    EXPECT_EQ(menu.parallel4x3.switchover.STransparent, 10);
    EXPECT_EQ(menu.parallel4x3.switchover.ETransparent, 200);
    EXPECT_EQ(menu.parallel4x3.switchover.Duration, 750);
    // Pictures are named, not opened: one that does not exist is handed on all the same.
    EXPECT_EQ(Text(menu.parallel4x3.cartoon.stillBack.OriginalPath), t + "next_bg.png");
    EXPECT_FALSE(testsupport::PathExists(t + "next_bg.png"));
    // Cartoon given no picture name is expected to yield bg.png as the still background.
    EXPECT_EQ(Text(menu.cartoon4x3.stillBack.ShotPaht), t + "bg.png");
    EXPECT_EQ(menu.cartoon4x3.stillBack.eFileMode, 4);
    EXPECT_EQ(menu.cartoon4x3.stillBack.bPermission, 1);
    EXPECT_EQ(menu.cartoon4x3.originalBack.OriginalPath, nullptr);
    // The 4:3 file has no SonVideo list. The 16:9 file's element has no text buttons.
    EXPECT_EQ(menu.sonVideo4x3.count, 0);
    EXPECT_EQ(menu.cartoon16x9.element.characterBtns.count, 0);

    const ElementInfo& e = menu.cartoon4x3.element;
    // Text button: rectangle, state pictures against the root (bEditSet), font.
    ASSERT_EQ(e.characterBtns.count, 1);
    const CharacterBtnInfo& text = e.characterBtns.items[0];
    EXPECT_EQ(text.basic.eBtnClass, 1);
    EXPECT_EQ(text.basic.eBtnFunction, 5);
    // The rectangle is built from MVx0/MVy0 and Width/Height: right 30+120=150, bottom 40+36=76.
    ExpectRect(text.basic.rect, 30, 40, 150, 76);
    // "btn\hlt.png" comes back with a forward slash. The absolute NorPath is kept unchanged rather
    // than joined to the root.
    EXPECT_EQ(Text(text.basic.HltPath), r + "btn/hlt.png");
    EXPECT_EQ(Text(text.basic.SelPath), r + "btn/sel.png");
    EXPECT_EQ(Text(text.basic.NorPath), "/abs/nor.png");
    EXPECT_EQ(Text(text.backPict.BackPictPath), r + "shared/pill.png");
    // With bReleSubPict="0", the sub-picture's x0, y0, Width, Height and MaskPath in the file are
    // all dropped: the rectangle is zero and the mask is null.
    EXPECT_EQ(text.backPict.bReleSubPict, 0);
    ExpectRect(text.backPict.relSubPictRect, 0, 0, 0, 0);
    EXPECT_EQ(text.backPict.relSubPictMaskPath, nullptr);
    EXPECT_EQ(Text(text.character.Name), "Scene");
    EXPECT_EQ(text.character.font.Size, 18);
    EXPECT_EQ(Text(text.character.font.Font), "Liberation Serif");
    // No A attribute is given, so it stays 0 and is not filled with an opaque default.
    EXPECT_EQ(text.character.font.A, 0);
    EXPECT_EQ(text.character.font.Bold, 1);
    // UnderLine="2" is expected as 1 and StrikeOut="-1" as 0, so these flags are not copied as raw
    // numbers.
    EXPECT_EQ(text.character.font.UnderLine, 1);
    EXPECT_EQ(text.character.font.StrikeOut, 0);
    // The position comes from the Position child, not from CharacterProerty's Width and Height.
    EXPECT_EQ(text.character.positionX, 33);
    EXPECT_EQ(text.character.positionY, 44);
    EXPECT_EQ(text.character.bReleateBack, 1);
    EXPECT_EQ(text.character.MRx0, 7);
    EXPECT_EQ(text.character.MRy0, 8);

    // Switch buttons: state pictures against the template folder; missing ones null.
    ASSERT_EQ(e.switchBtns.count, 2);
    EXPECT_EQ(e.switchBtns.items[0].basic.eBtnFunction, 8);
    // 600+40=640 and 480+30=510.
    ExpectRect(e.switchBtns.items[0].basic.rect, 600, 480, 640, 510);
    EXPECT_EQ(Text(e.switchBtns.items[0].basic.HltPath), t + "next_hlt.png");
    // SelPath is absent from this node, so it stays null instead of becoming a folder path.
    EXPECT_EQ(e.switchBtns.items[0].basic.SelPath, nullptr);
    EXPECT_EQ(Text(e.switchBtns.items[1].backPict.BackPictPath), t + "back.png");
    // The count of -3 also does not make the load fail.
    EXPECT_EQ(e.sonVideoBtns.count, 0); // negative count

    // Back pictures: fixed position, related sub-picture, revolve.
    ASSERT_EQ(e.backPicts.count, 3);
    const BackPictInfo& fixed = e.backPicts.items[0];
    EXPECT_EQ(fixed.eAppearance, 3);
    // The position takes x0/y0 from Position and the size from BackPictProperty: 10+100=110,
    // 20+50=70.
    ExpectRect(fixed.position, 10, 20, 110, 70);
    EXPECT_EQ(fixed.bReleSubPict, 1);
    // Taken from ReleativeSubPict because bReleSubPict="1": 2+20=22, 3+30=33.
    ExpectRect(fixed.relSubPictRect, 2, 3, 22, 33);
    EXPECT_EQ(Text(fixed.relSubPictMaskPath), t + "sub_mask.png");
    EXPECT_EQ(Text(fixed.relSubPictOverlayPath), t + "sub_over.png");
    EXPECT_EQ(fixed.bRelativeSubVideo, 1);
    // The revolve rectangle uses MRx0/MRy0 with the back picture's size: 11+100=111, 12+50=62.
    ExpectRect(fixed.revolveRect, 11, 12, 111, 62);
    EXPECT_EQ(Text(fixed.VideoFramePath), t + "vf.png");
    EXPECT_EQ(Text(fixed.VideoMaskPath), t + "vm.png");
    // A fixed picture (eAppearance 3) leaves both the move-in and the fade data at zero.
    ExpectRect(fixed.moveIn.start, 0, 0, 0, 0);
    ExpectRect(fixed.graduallyShow.rect, 0, 0, 0, 0);

    // A fade whose end time equals its start time changes at once.
    const BackPictInfo& fade = e.backPicts.items[1];
    // STransparent 0 to ETransparent 255 with InTime equal to EndTime puts the whole difference of
    // 255 into one step.
    EXPECT_EQ(fade.graduallyShow.step, 255);
    // The fade's rectangle uses GraduallyShow x0/y0 with the picture's 10x10 size: 1+10=11,
    // 2+10=12.
    ExpectRect(fade.graduallyShow.rect, 1, 2, 11, 12);
    EXPECT_EQ(fade.bRelativeSubVideo, 0); // Revolve without its flag
    // MRx0="5" is ignored as well, because the flag is missing.
    ExpectRect(fade.revolveRect, 0, 0, 0, 0);

    const BackPictInfo& move = e.backPicts.items[2];
    // Start is MSx0/MSy0 plus the 10x20 size: -100+10=-90, 5+20=25. End is 50+10=60, 60+20=80.
    ExpectRect(move.moveIn.start, -100, 5, -90, 25);
    ExpectRect(move.moveIn.end, 50, 60, 60, 80);
    EXPECT_DOUBLE_EQ(move.moveIn.v1, 0.5);
    // v2 is not in the file, so it reads as 0.
    EXPECT_DOUBLE_EQ(move.moveIn.v2, 0.0);
    EXPECT_DOUBLE_EQ(move.moveIn.v4, -2.25);
    EXPECT_EQ(move.moveIn.MEP1k, 3);
    EXPECT_EQ(move.moveIn.MEP4b, -4);
    // No BackPictPath gives null, not the bare template folder.
    EXPECT_EQ(move.BackPictPath, nullptr);

    ASSERT_EQ(e.decorateVideos.count, 1);
    const DecorateVideoInfo& video = e.decorateVideos.items[0];
    // The file says Source_Type="7", yet 1 is expected, so the value is not copied through as
    // written.
    EXPECT_EQ(video.Source_Type, 1);
    EXPECT_EQ(video.Duration, 4000);
    // bEditSet="1" puts the video path against the root.
    EXPECT_EQ(Text(video.VideoEditPath), r + "v.mpg");
    // This matches (ETransparent 0 - STransparent 255) / (EndTime 100 - InTime 0) = -2.55.
    EXPECT_EQ(video.graduallyShow.step, -2); // truncated toward zero

    // Placeholders in texts.
    ASSERT_EQ(e.characters.count, 3);
    // Builds today's local date as year/month/day with a zero-padded month and day; the "$time"
    // placeholder is expected to become this text.
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char today[32];
    snprintf(today, sizeof today, "%d/%02d/%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    EXPECT_EQ(Text(e.characters.items[0].Name), today);
    // A "$" name that is not a known placeholder gives a null Name.
    EXPECT_EQ(e.characters.items[1].Name, nullptr);
    EXPECT_EQ(Text(e.characters.items[2].Name), "Plain text");

    EXPECT_EQ(e.addCharacter.Size, 20);
    EXPECT_EQ(e.addCharacter.R, 9);
    EXPECT_EQ(Text(e.addCharacter.Font), "Liberation Sans");

    ASSERT_EQ(e.instrucWords.count, 2);
    // No bEditSet here, so the instruction panels resolve against the template folder.
    EXPECT_EQ(Text(e.instrucWords.items[0].backPict.BackPictPath), t + "panel1.png");
    EXPECT_EQ(e.instrucWords.items[0].xd, 3);
    EXPECT_EQ(e.instrucWords.items[0].font.Size, 15);
    EXPECT_EQ(Text(e.instrucWords.items[1].backPict.BackPictPath), t + "panel2.png");
    EXPECT_EQ(e.instrucWords.items[1].x0, 5);
    EXPECT_EQ(e.instrucWords.items[1].yd, 8);
    EXPECT_EQ(e.instrucWords.items[1].font.Size, 16);
}

TEST_F(TemplateFiles, SonVideoWindowsOfTheMainMenuGoToTheirAspectSlot)
{
    // One SonNode text is reused for every window. Its Revolve carries MRx0="999", but the
    // expected revolve rectangle equals the node's own rectangle.
    const std::string node =
        "<SonNode bFullScreen=\"1\" MaskPath=\"win_mask.png\" FramePath=\"win_frame.png\" PicturePath=\"pic.png\""
        " MRx0=\"40\" MRy0=\"50\" Width=\"320\" Height=\"180\" eAppearance=\"3\""
        " VideoFramePath=\"rv_frame.png\" VideoMaskPath=\"rv_mask.png\">"
        "<Position x0=\"1\" y0=\"1\"/><Revolve bRelativeSubVideo=\"1\" MRx0=\"999\"/></SonNode>";
    Replace(0, false,
            MenuFile(0, "bSonVideo=\"1\" EffectName=\"first\"",
                     "<SonVideo count=\"2\">" + node + node + "</SonVideo>" + Cartoon()));
    // The 16:9 file says count 0 but holds a node; the extra node is expected to be ignored
    // without failing the load.
    Replace(0, true,
            MenuFile(0, "bSonVideo=\"1\" EffectName=\"wide\" AudioPath=\"music.mp3\"",
                     "<SonVideo count=\"0\">" + node + "</SonVideo>" + Cartoon(kEmptyElement, "wide.png")));
    DVDPatternInfo* info = Load();
    ASSERT_NE(info, nullptr);
    const MenuPatternInfo& menu = info->mainMenu;
    // The 16:9 file is read last, so its EffectName stands. Its relative AudioPath is joined to
    // the root.
    EXPECT_EQ(Text(menu.EffectName), "wide");
    EXPECT_EQ(Text(menu.AudioPath), root_ + "/music.mp3");
    EXPECT_EQ(menu.bSonVideo, 1);
    // Windows are stored per aspect: two from the 4:3 file, none from the 16:9 file.
    ASSERT_EQ(menu.sonVideo4x3.count, 2);
    EXPECT_EQ(menu.sonVideo16x9.count, 0);
    const SonNodeInfo& window = menu.sonVideo4x3.items[1];
    EXPECT_EQ(window.bFullScreen, 1);
    // 40+320=360 and 50+180=230. The position uses Position 1,1 with the same size: 321 and 181.
    ExpectRect(window.rect, 40, 50, 360, 230);
    ExpectRect(window.position, 1, 1, 321, 181);
    EXPECT_EQ(window.bRelativeSubVideo, 1);
    // The revolve rectangle repeats MRx0/MRy0/Width/Height from SonNode, not the 999 given in
    // Revolve.
    ExpectRect(window.revolveRect, 40, 50, 360, 230);
    EXPECT_EQ(Text(window.MaskPath), folder_ + "/win_mask.png");
    EXPECT_EQ(Text(window.VideoFramePath), folder_ + "/rv_frame.png");
    EXPECT_EQ(Text(menu.cartoon16x9.stillBack.OriginalPath), folder_ + "/wide.png");
    EXPECT_EQ(Text(menu.cartoon4x3.stillBack.OriginalPath), folder_ + "/bg.png");
    // The main menu has no following-page layouts.
    EXPECT_EQ(menu.parallel4x3.cartoon.stillBack.OriginalPath, nullptr);
    EXPECT_EQ(menu.bParallel, 0);
    // Other menus keep the index's parallel flag unless their files say otherwise.
    EXPECT_EQ(info->chapterMenu.bParallel, 0);
    EXPECT_EQ(info->chapterMenu.sonVideo4x3.count, 0);
}

TEST_F(TemplateFiles, CommonColoursDefaultToOpaqueWhite)
{
    // No menu file is replaced, so these are the values the loaded template gives without any
    // colour set.
    DVDPatternInfo* info = Load();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Color_R, 255);
    EXPECT_EQ(info->Color_G, 255);
    EXPECT_EQ(info->Color_B, 255);
    EXPECT_EQ(info->Color_A, 255);
    EXPECT_EQ(info->openCartoonPermission, 0);
}

TEST_F(TemplateFiles, AFailingNodeNamesItsOwnerInThePendingError)
{
    // A SonNode list shorter than its count fails the main menu.
    Replace(0, true, MenuFile(0, "", "<SonVideo count=\"3\"><SonNode/></SonVideo>" + Cartoon()));
    // The failing load returns null and leaves a pending error that names the template id.
    EXPECT_EQ(Load(), nullptr);
    EXPECT_STREQ(GetKalvoException()->GetMessage(), "analysis pattern error:{t}");
    // A gradual show without its child fails as well.
    Replace(0, true, MenuFile(0));
    Replace(2, false,
            MenuFile(2, "", "<Parallel><Switchover/>" + Cartoon() + "</Parallel>" +
                                Cartoon("<Element><Buttons><CharacterBtn count=\"0\"/><SwitchBtn count=\"1\"><Node>"
                                        "<BtnBasicProperty/><BackPictProperty eAppearance=\"2\"><ReleativeSubPict/>"
                                        "</BackPictProperty></Node></SwitchBtn><SonVideoBtn count=\"0\"/></Buttons>"
                                        "</Element>")));
    // A separate reader is set to the same root and loads the rewritten files.
    CQXDvdPattern fresh;
    ASSERT_EQ(fresh.SetTemplateFolder(root_.c_str()), 1);
    EXPECT_EQ(fresh.LoadPattern("{t}"), nullptr);
}
