// The reader's scan, list, cache and button library over small fixture trees.
#include "cqxdvdpattern.h"
#include "pattern_fixture.h"
#include "test_environment.h"

#include "ostra.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using AVBased::CQXDvdPattern;
using namespace patternfixture;
using testsupport::MakeTempDir;
using testsupport::WriteFile;

namespace {

// Returns the pending error's message from GetKalvoException(), with a null message mapped to an
// empty string so it can be compared with EXPECT_EQ against std::string literals.
std::string PendingMessage()
{
    const char* message = GetKalvoException()->GetMessage();
    return message ? message : "";
}

// Constructing a std::string from a null pointer is undefined behavior, so a missing field is
// turned into the visible text "(null)" and shows up as an ordinary mismatch.
std::string Text(const char* text)
{
    return text ? text : "(null)";
}

// A root with three good templates in two groups, and the kinds of broken
// folder the scan must step over.
std::string MakeMixedRoot()
{
    // GroupB is written before GroupA, so the order the scan test expects cannot come from
    // creation order alone.
    std::string root = MakeTempDir("root");
    WriteTemplate(root + "/GroupB/Two", "Two", "{guid-2}");
    WriteTemplate(root + "/GroupA/One", "One", "{guid-1}");
    WriteTemplate(root + "/GroupA/Three", "Three", "{guid-3}");
    // One level only: not a template.
    WriteTemplate(root + "/Flat", "Flat", "{guid-flat}");
    // Broken index files are left out.
    WriteTemplate(root + "/GroupA/NoRoot", "NoRoot", "{guid-noroot}");
    // The template's folder and menu files stay in place and only the index is overwritten, so the
    // root element is the only thing wrong.
    WriteFile(root + "/GroupA/NoRoot/Pattern.xml", "<Other/>");
    WriteTemplate(root + "/GroupA/NoCommon", "NoCommon", "{guid-nocommon}");
    // The root element is right, but there is no Common element, so the template has no guid or
    // name to list.
    WriteFile(root + "/GroupA/NoCommon/Pattern.xml", "<DVDPattern><MenuProperty menu_type=\"0\"/></DVDPattern>");
    WriteTemplate(root + "/GroupB/Malformed", "Malformed", "{guid-bad}");
    // The text stops inside an open tag, so the XML cannot be parsed at all.
    WriteFile(root + "/GroupB/Malformed/Pattern.xml", "<DVDPattern><Common name=\"x\"");
    WriteTemplate(root + "/GroupB/NoScreen", "NoScreen", "{guid-noscreen}");
    // Has Common and a MenuProperty, but the MenuProperty has no ScreenPropotion children.
    WriteFile(root + "/GroupB/NoScreen/Pattern.xml",
              "<DVDPattern><Common guid=\"{guid-noscreen}\"/><MenuProperty menu_type=\"1\"/></DVDPattern>");
    // 50,000 nested elements once overflowed the parser's stack at every start.
    WriteTemplate(root + "/GroupB/Deep", "Deep", "{guid-deep}");
    // The document is 50,000 unclosed "<a>" elements inside an unclosed DVDPattern, so the depth
    // and the truncation are both tested on one file.
    std::string deep = "<DVDPattern>";
    for (int i = 0; i < 50000; ++i)
        deep += "<a>";
    WriteFile(root + "/GroupB/Deep/Pattern.xml", deep);
    // An empty group and a plain file in the root.
    testsupport::RunShell("mkdir -p '" + root + "/Empty'");
    // A plain file beside the groups must be stepped over as not being a folder.
    WriteFile(root + "/readme.txt", "not a group");
    return root;
}

} // namespace

TEST(PatternScan, ListsTemplatesTwoLevelsDownInNameOrderAndSkipsBrokenOnes)
{
    std::string root = MakeMixedRoot();
    CQXDvdPattern reader;
    // Before any scan the list is an empty record, not null.
    EXPECT_EQ(reader.GetPatternList()->count, 0u);
    ASSERT_EQ(reader.SetTemplateFolder(root.c_str()), 1);

    PatternIDList* list = reader.GetPatternList();
    ASSERT_NE(list, nullptr);
    // Only One, Three and Two survive: Flat lies one level down, and every broken index in the
    // tree is dropped.
    ASSERT_EQ(list->count, 3u);
    // The order is GroupA's One and Three, then GroupB's Two, which is name order group by group
    // and not the order in which they were written.
    EXPECT_EQ(Text(list->entries[0].guid), "{guid-1}");
    EXPECT_EQ(Text(list->entries[1].guid), "{guid-3}");
    EXPECT_EQ(Text(list->entries[2].guid), "{guid-2}");
    EXPECT_EQ(Text(list->entries[0].name), "One");
    // Thumbnails are the relative names from Common ("thumb43.png") joined to the template's own
    // folder.
    EXPECT_EQ(Text(list->entries[0].thumbnail1), root + "/GroupA/One/thumb43.png");
    EXPECT_EQ(Text(list->entries[0].thumbnail2), root + "/GroupA/One/thumb169.png");
    // Built once per scan.
    EXPECT_EQ(reader.GetPatternList(), list);
    // The entries array is not reallocated between calls either.
    EXPECT_EQ(list->entries, reader.GetPatternList()->entries);
}

TEST(PatternScan, SameFolderTwiceKeepsEverythingHandedOut)
{
    std::string root = MakeTempDir("root");
    WriteTemplate(root + "/G/T", "T", "{t}");
    CQXDvdPattern reader;
    ASSERT_EQ(reader.SetTemplateFolder(root.c_str()), 1);
    // Kept so that a later call can show whether the array was rebuilt.
    SinglePatternID* entries = reader.GetPatternList()->entries;
    DVDPatternInfo* info = reader.LoadPattern("{t}");
    ASSERT_NE(info, nullptr);

    // A template added on disk is not seen: no rescan for the same folder.
    WriteTemplate(root + "/G/U", "U", "{u}");
    // A trailing slash still counts as the same folder, so the call succeeds without a rescan.
    ASSERT_EQ(reader.SetTemplateFolder((root + "/").c_str()), 1);
    EXPECT_EQ(reader.GetPatternList()->entries, entries);
    EXPECT_EQ(reader.GetPatternList()->count, 1u);
    EXPECT_EQ(reader.LoadPattern("{t}"), info);

    // Another folder rescans.
    std::string other = MakeTempDir("other");
    WriteTemplate(other + "/G/V", "V", "{v}");
    // A different root rescans and replaces the list.
    ASSERT_EQ(reader.SetTemplateFolder(other.c_str()), 1);
    ASSERT_EQ(reader.GetPatternList()->count, 1u);
    EXPECT_EQ(Text(reader.GetPatternList()->entries[0].guid), "{v}");
    // Records loaded under the old root are gone, and {t} is unknown there.
    EXPECT_EQ(reader.LoadPattern("{t}"), nullptr);
}

TEST(PatternScan, RootsThatCannotBeScanned)
{
    CQXDvdPattern reader;
    // A null root fails with KALVO_ERR_BAD_POINTER as the pending code.
    EXPECT_EQ(reader.SetTemplateFolder(nullptr), 0);
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_BAD_POINTER);
    EXPECT_EQ(reader.SetTemplateFolder(""), 0);

    std::string missing = MakeTempDir("gone") + "/missing";
    // A path that does not exist fails and leaves the list empty.
    EXPECT_EQ(reader.SetTemplateFolder(missing.c_str()), 0);
    EXPECT_EQ(reader.GetPatternList()->count, 0u);

    std::string empty = MakeTempDir("empty");
    // An existing folder with nothing in it also returns 0, unlike the flat root below, which has
    // a subfolder and returns 1.
    EXPECT_EQ(reader.SetTemplateFolder(empty.c_str()), 0);
    EXPECT_EQ(reader.GetPatternList()->count, 0u);

    // A root whose templates lie one level deep scans fine and finds none.
    std::string flat = MakeTempDir("flat");
    WriteTemplate(flat + "/T", "T", "{t}");
    EXPECT_EQ(reader.SetTemplateFolder(flat.c_str()), 1);
    EXPECT_EQ(reader.GetPatternList()->count, 0u);
    // Same folder after a scan that found nothing: scanned again.
    WriteTemplate(flat + "/T/Inner", "Inner", "{inner}");
    // Because the last scan of this same folder found nothing, it is scanned again and finds
    // flat/T/Inner two levels down.
    EXPECT_EQ(reader.SetTemplateFolder(flat.c_str()), 1);
    EXPECT_EQ(reader.GetPatternList()->count, 1u);
}

TEST(PatternLoad, SameRecordTwiceAndUnknownIds)
{
    std::string root = MakeTempDir("root");
    // The extra Common attributes carry the colour values checked below.
    WriteTemplate(root + "/G/T", "T", "{t}", "Color_R=\"10\" Color_G=\"20\" Color_B=\"30\" Color_A=\"40\"");
    CQXDvdPattern reader;
    // Nothing can be loaded before a folder has been scanned.
    EXPECT_EQ(reader.LoadPattern("{t}"), nullptr); // before any scan
    ASSERT_EQ(reader.SetTemplateFolder(root.c_str()), 1);

    DVDPatternInfo* info = reader.LoadPattern("{t}");
    ASSERT_NE(info, nullptr);
    // The second call returns the same pointer, so loaded records are cached by id.
    EXPECT_EQ(reader.LoadPattern("{t}"), info);
    EXPECT_EQ(info->Color_R, 10);
    EXPECT_EQ(info->Color_G, 20);
    EXPECT_EQ(info->Color_B, 30);
    EXPECT_EQ(info->Color_A, 40);
    EXPECT_EQ(Text(info->thumbnail1), root + "/G/T/thumb43.png");

    EXPECT_EQ(reader.LoadPattern("{nope}"), nullptr);
    // An unknown id fails with KALVO_ERR_FAILED and a message that ends in the id exactly as it
    // was given.
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_FAILED);
    EXPECT_EQ(PendingMessage(), "can not find pattern id: {nope}");
    // The id is compared as a whole text.
    EXPECT_EQ(reader.LoadPattern("{t"), nullptr);
    // A null id is reported as KALVO_ERR_BAD_POINTER rather than as an unknown id.
    EXPECT_EQ(reader.LoadPattern(nullptr), nullptr);
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_BAD_POINTER);
}

TEST(PatternLoad, DuplicateIdsAreBothListedAndTheFirstIsLoaded)
{
    std::string root = MakeTempDir("root");
    // Both templates carry the same guid, with different Color_R values to tell them apart.
    WriteTemplate(root + "/A/First", "First", "{same}", "Color_R=\"1\"");
    WriteTemplate(root + "/B/Second", "Second", "{same}", "Color_R=\"2\"");
    CQXDvdPattern reader;
    ASSERT_EQ(reader.SetTemplateFolder(root.c_str()), 1);
    PatternIDList* list = reader.GetPatternList();
    ASSERT_EQ(list->count, 2u);
    EXPECT_EQ(Text(list->entries[0].name), "First");
    EXPECT_EQ(Text(list->entries[1].name), "Second");
    DVDPatternInfo* info = reader.LoadPattern("{same}");
    ASSERT_NE(info, nullptr);
    // The record loaded is the first one in list order: A/First with Color_R 1.
    EXPECT_EQ(info->Color_R, 1);
}

TEST(PatternLoad, BrokenMenuFilesFailTheTemplateAndLeaveNothingBehind)
{
    // Each case breaks one menu file of the Bad template; `file` comes from MenuFileName(kind,
    // wide).
    struct Case {
        const char* what;
        std::string file;    // menu file to replace or remove
        std::string content; // empty: remove the file
    };
    const Case cases[] = {
        {"missing file", MenuFileName(2, true), ""},
        {"malformed XML", MenuFileName(1, false), "<TitleMenu><BasicInfo/>"},
        {"wrong root", MenuFileName(0, false), "<TitleMenu><BasicInfo/></TitleMenu>"},
        {"nested 50,000 deep", MenuFileName(1, false), [] {
             // The lambda is called in place and gives a TitleMenu root holding 50,000 unclosed
             // "<a>" elements with no closing tags.
             std::string deep;
             for (int i = 0; i < 50000; ++i)
                 deep += "<a>";
             return "<TitleMenu>" + deep;
         }()},
        {"no Cartoon", MenuFileName(3, true), MenuFile(3, "", "<Parallel><Switchover/>" + Cartoon() + "</Parallel>")},
        {"no Parallel", MenuFileName(1, true), MenuFile(1, "", Cartoon())},
        {"no StillBack", MenuFileName(0, true),
         MenuFile(0, "", "<Cartoon><OriginalBack/>" + std::string(kEmptyElement) + "</Cartoon>")},
        {"no AddCharacter", MenuFileName(0, false),
         MenuFile(0, "", Cartoon("<Element><Buttons><CharacterBtn count=\"0\"/><SwitchBtn count=\"0\"/>"
                                 "<SonVideoBtn count=\"0\"/></Buttons><BackPicture count=\"0\"/>"
                                 "<DecorateVideo count=\"0\"/><Character count=\"0\"/></Element>"))},
        {"count without nodes", MenuFileName(2, false),
         MenuFile(2, "", "<Parallel><Switchover/>" + Cartoon() + "</Parallel>" +
                             Cartoon(std::string(kEmptyElement).replace(
                                 std::string(kEmptyElement).find("<BackPicture count=\"0\"/>"),
                                 strlen("<BackPicture count=\"0\"/>"), "<BackPicture count=\"2000000000\"/>")))},
    };
    // Each case gets a fresh root and reader, so nothing cached by one case can reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string root = MakeTempDir("root");
        WriteTemplate(root + "/G/Good", "Good", "{good}");
        WriteTemplate(root + "/G/Bad", "Bad", "{bad}");
        // An empty content means the file is deleted rather than rewritten.
        if (c.content.empty())
            testsupport::RunShell("rm '" + root + "/G/Bad/" + c.file + "'");
        else
            WriteFile(root + "/G/Bad/" + c.file, c.content);

        CQXDvdPattern reader;
        ASSERT_EQ(reader.SetTemplateFolder(root.c_str()), 1);
        // The scan reads only Pattern.xml, so a broken menu file does not drop the template from
        // the list; the failure shows only at load.
        EXPECT_EQ(reader.GetPatternList()->count, 2u); // still listed
        EXPECT_EQ(reader.LoadPattern("{bad}"), nullptr);
        EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_FAILED);
        // The message has no space after the colon and ends in the requested id.
        EXPECT_EQ(PendingMessage(), "analysis pattern error:{bad}");
        // Nothing was cached: the next call reads and fails again.
        GetKalvoException()->Clear();
        EXPECT_EQ(reader.LoadPattern("{bad}"), nullptr);
        EXPECT_EQ(PendingMessage(), "analysis pattern error:{bad}");
        // The failure belongs to Bad alone; Good in the same group still loads.
        EXPECT_NE(reader.LoadPattern("{good}"), nullptr);
    }
}

TEST(PatternLoad, TemplateWithoutOneMenuKindIsListedButDoesNotLoad)
{
    std::string root = MakeTempDir("root");
    WriteTemplate(root + "/G/T", "T", "{t}");
    std::string index = testsupport::ReadFile(root + "/G/T/Pattern.xml");
    // Cuts out the whole MenuProperty element for menu_type 3, from its start up to the end of the
    // first closing tag after it.
    size_t start = index.find("<MenuProperty menu_type=\"3\"");
    index.erase(start, index.find("</MenuProperty>", start) + strlen("</MenuProperty>") - start);
    WriteFile(root + "/G/T/Pattern.xml", index);
    CQXDvdPattern reader;
    ASSERT_EQ(reader.SetTemplateFolder(root.c_str()), 1);
    // The listing does not need every menu kind, but loading does.
    EXPECT_EQ(reader.GetPatternList()->count, 1u);
    EXPECT_EQ(reader.LoadPattern("{t}"), nullptr);
    EXPECT_EQ(PendingMessage(), "analysis pattern error:{t}");
}

TEST(PatternLoad, NamesAreUtf8)
{
    std::string root = MakeTempDir("root");
    WriteTemplate(root + "/G/Literal", "Crème Brûlée", "{a}");
    // One name is raw UTF-8 in the source and the other uses numeric character references; both
    // must come out as the same kind of UTF-8 text.
    WriteTemplate(root + "/G/Entity", "Cr&#xE8;me &#x2605;", "{b}");
    CQXDvdPattern reader;
    ASSERT_EQ(reader.SetTemplateFolder(root.c_str()), 1);
    ASSERT_EQ(reader.GetPatternList()->count, 2u);
    // "Entity" sorts before "Literal": &#xE8; becomes the bytes C3 A8 and &#x2605; becomes E2 98
    // 85.
    EXPECT_EQ(Text(reader.GetPatternList()->entries[0].name), "Cr\xC3\xA8me \xE2\x98\x85");
    // The literal is split before "e" because a hex escape would otherwise swallow the following
    // hex digit 'e'.
    EXPECT_EQ(Text(reader.GetPatternList()->entries[1].name), "Cr\xC3\xA8me Br\xC3\xBBl\xC3\xA9" "e");
}

TEST(PatternButtons, WithoutCommonButtonFolderNullOnceThenTheEmptyRecord)
{
    std::string root = MakeTempDir("root");
    WriteTemplate(root + "/G/T", "T", "{t}");
    CQXDvdPattern reader;
    ASSERT_EQ(reader.SetTemplateFolder(root.c_str()), 1);
    // With no Common/Button folder the first call returns null; the next call returns an empty
    // record instead of failing again.
    EXPECT_EQ(reader.LoadCommonButtons(), nullptr);
    CommonButtonsInfo* buttons = reader.LoadCommonButtons();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->sonVideoBtns.count, 0);
    EXPECT_EQ(buttons->switchBtns.count, 0);
}

TEST(PatternButtons, FoldersAreAppendedInOrderAndBrokenOnesSkipped)
{
    std::string root = MakeTempDir("root");
    WriteTemplate(root + "/G/T", "T", "{t}");
    // Button libraries are read from Common/Button/<set>/Btn.xml under the scanned root.
    std::string base = root + "/Common/Button/";
    WriteButtonLibrary(base + "A", 2, 1, "a");
    WriteButtonLibrary(base + "B", 0, 0, "b");
    // B's file has a SwitchButton count of 1 but a bare Node with no properties, and it adds
    // nothing to the totals below.
    WriteFile(base + "B/Btn.xml", "<CommonButton><SwitchButton count=\"1\"><Node/></SwitchButton></CommonButton>");
    WriteButtonLibrary(base + "C", 1, 2, "c");
    WriteButtonLibrary(base + "D", 0, 0, "d");
    // D's Btn.xml cannot be parsed and is skipped.
    WriteFile(base + "D/Btn.xml", "not xml at all <");
    testsupport::RunShell("mkdir -p '" + base + "E'"); // no Btn.xml

    CQXDvdPattern reader;
    ASSERT_EQ(reader.SetTemplateFolder(root.c_str()), 1);
    CommonButtonsInfo* buttons = reader.LoadCommonButtons();
    ASSERT_NE(buttons, nullptr);
    // The merged record is built once and then returned again.
    EXPECT_EQ(reader.LoadCommonButtons(), buttons);
    EXPECT_EQ(buttons->characterBtns.count, 0);
    // A gives 2 thumbnail buttons and C gives 1, for 3; A gives 1 switch and C gives 2, for 3. B,
    // D and E add nothing.
    ASSERT_EQ(buttons->sonVideoBtns.count, 3);
    ASSERT_EQ(buttons->switchBtns.count, 3);
    EXPECT_EQ(Text(buttons->sonVideoBtns.items[0].backPict.BackPictPath), base + "A/a_frame0.png");
    EXPECT_EQ(Text(buttons->sonVideoBtns.items[1].backPict.BackPictPath), base + "A/a_frame1.png");
    // C's items follow A's: folders are taken in name order and items in file order.
    EXPECT_EQ(Text(buttons->sonVideoBtns.items[2].backPict.BackPictPath), base + "C/c_frame0.png");
    EXPECT_EQ(Text(buttons->switchBtns.items[0].backPict.BackPictPath), base + "A/a_frame0.png");
    // WriteButtonLibrary numbers switches from 7, so items[0] is A's 7, items[1] is C's first (7),
    // and items[2] is C's second (8).
    EXPECT_EQ(buttons->switchBtns.items[1].basic.eBtnFunction, 7);
    EXPECT_EQ(buttons->switchBtns.items[2].basic.eBtnFunction, 8);
    // State pictures given relative in Btn.xml are resolved against the library's own folder.
    EXPECT_EQ(Text(buttons->switchBtns.items[2].basic.HltPath), base + "C/hlt.png");
    EXPECT_EQ(Text(buttons->switchBtns.items[2].basic.SelPath), base + "C/sel.png");
    EXPECT_EQ(Text(buttons->switchBtns.items[2].basic.NorPath), base + "C/nor.png");
    EXPECT_EQ(Text(buttons->sonVideoBtns.items[0].backPict.relSubPictMaskPath), base + "A/mask.png");
    const PatternRect& inner = buttons->sonVideoBtns.items[0].backPict.relSubPictRect;
    // The fixture writes x0=4, y0=4, Width=32, Height=22, so right is 4+32=36 and bottom is
    // 4+22=26.
    EXPECT_EQ(inner.left, 4);
    EXPECT_EQ(inner.top, 4);
    EXPECT_EQ(inner.right, 36);
    EXPECT_EQ(inner.bottom, 26);
}

TEST(PatternButtons, ThePathsOfALibraryLieInItsFolderWhateverBEditSetSays)
{
    std::string root = MakeTempDir("root");
    std::string folder = root + "/Common/Button/Set";
    WriteButtonLibrary(folder, 1, 0, "s");
    std::string text = testsupport::ReadFile(folder + "/Btn.xml");
    // Only the first bEditSet is changed, which here is the library's only node.
    text.replace(text.find("bEditSet=\"1\""), strlen("bEditSet=\"1\""), "bEditSet=\"0\"");
    WriteFile(folder + "/Btn.xml", text);
    WriteTemplate(root + "/G/T", "T", "{t}");
    CQXDvdPattern reader;
    ASSERT_EQ(reader.SetTemplateFolder(root.c_str()), 1);
    CommonButtonsInfo* buttons = reader.LoadCommonButtons();
    ASSERT_NE(buttons, nullptr);
    ASSERT_EQ(buttons->sonVideoBtns.count, 1);
    EXPECT_EQ(Text(buttons->sonVideoBtns.items[0].backPict.BackPictPath), folder + "/s_frame0.png");
    EXPECT_EQ(Text(buttons->sonVideoBtns.items[0].backPict.relSubPictMaskPath), folder + "/mask.png");
}
