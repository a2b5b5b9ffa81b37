/*
 * Builds the XML text of fixture templates and button libraries and writes it to disk through the
 * testsupport helpers. WriteTemplate writes a Pattern.xml index with a Common element and four
 * MenuProperty entries, each naming two menu files from MenuFileName, and writes those eight files
 * with MenuFile's default content. MenuFile wraps one or more Cartoon pages, and each page embeds
 * kEmptyElement unless given another element. Tests build a good tree with these helpers and then
 * overwrite single files to break it.
 */
#include "pattern_fixture.h"

#include "test_environment.h"

namespace patternfixture {

// Every list count is zero, while AddCharacter carries a font and colour, so a page built from it
// has only the parts a load needs.
const char* const kEmptyElement =
    "<Element>"
    "<Buttons><CharacterBtn count=\"0\"/><SwitchBtn count=\"0\"/><SonVideoBtn count=\"0\"/></Buttons>"
    "<BackPicture count=\"0\"/><DecorateVideo count=\"0\"/><Character count=\"0\"/>"
    "<AddCharacter><CharBasicInfo Size=\"24\" Font=\"Liberation Sans\" R=\"250\" G=\"240\" B=\"230\" A=\"255\"/>"
    "</AddCharacter>"
    "</Element>";

namespace {

// Both arrays are indexed by menu kind 0..3, so the same number chooses both the root element name
// and the file name prefix.
const char* const kRoots[] = {"MainMenu", "TitleMenu", "ChapterMenu", "InstMenu"};
const char* const kKinds[] = {"main", "title", "chapter", "inst"};

} // namespace

std::string Cartoon(const std::string& element, const std::string& background)
{
    // The same background path is written to both OriginalPath and ShotPaht.
    return "<Cartoon><OriginalBack/>"
           "<StillBack bPermission=\"1\" eFileMode=\"4\" OriginalPath=\"" + background + "\" ShotPaht=\"" +
           background + "\"/>" + element + "</Cartoon>";
}

std::string MenuFile(int kind, const std::string& basic, const std::string& body)
{
    std::string content = body;
    // An empty body selects a default: kind 0 gets a SonVideo list with count 0 and one Cartoon;
    // the other kinds get a Parallel with a Switchover around a Cartoon, followed by a second
    // Cartoon page.
    if (content.empty()) {
        if (kind == 0)
            content = "<SonVideo count=\"0\"/>" + Cartoon();
        else
            content = "<Parallel><Switchover STransparent=\"0\" ETransparent=\"255\" Duration=\"500\"/>" +
                      Cartoon() + "</Parallel>" + Cartoon();
    }
    // For example, MenuFile(1) yields an XML declaration, then "<TitleMenu><BasicInfo />", the
    // body and "</TitleMenu>".
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<") + kRoots[kind] + "><BasicInfo " + basic +
           "/>" + content + "</" + kRoots[kind] + ">\n";
}

std::string MenuFileName(int kind, bool wide)
{
    // For example, MenuFileName(2, true) is "chapter_169.xml".
    return std::string(kKinds[kind]) + (wide ? "_169.xml" : "_43.xml");
}

void WriteTemplate(const std::string& folder, const std::string& name, const std::string& guid,
                   const std::string& commonExtra)
{
    // The folder is put inside single quotes for the shell, so it must not contain a quote itself.
    testsupport::RunShell("mkdir -p '" + folder + "'");
    std::string index = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DVDPattern><Common name=\"" + name +
                        "\" guid=\"" + guid + "\" thumbnail1=\"thumb43.png\" thumbnail2=\"thumb169.png\" " +
                        commonExtra + "/>";
    // parallel_permission is "0" for the main menu and "1" for the rest; propotion 0 names the _43
    // file, propotion 1 the _169 file, and both files get the same default content.
    for (int kind = 0; kind < 4; ++kind) {
        index += "<MenuProperty menu_type=\"" + std::to_string(kind) + "\" parallel_permission=\"" +
                 (kind == 0 ? "0" : "1") + "\">"
                 "<ScreenPropotion propotion=\"0\" descUrl=\"" + MenuFileName(kind, false) + "\"/>"
                 "<ScreenPropotion propotion=\"1\" descUrl=\"" + MenuFileName(kind, true) + "\"/>"
                 "</MenuProperty>";
        testsupport::WriteFile(folder + "/" + MenuFileName(kind, false), MenuFile(kind));
        testsupport::WriteFile(folder + "/" + MenuFileName(kind, true), MenuFile(kind));
    }
    index += "</DVDPattern>\n";
    // The index is written after all eight menu files it names.
    testsupport::WriteFile(folder + "/Pattern.xml", index);
}

void WriteButtonLibrary(const std::string& folder, int sonVideo, int switches, const std::string& tag)
{
    testsupport::RunShell("mkdir -p '" + folder + "'");
    // Function numbers count up from `function` by node index, and picture names use that same
    // index.
    auto nodes = [&](int count, int function) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "<Node><BtnBasicProperty eBtnClass=\"3\" eBtnFunction=\"" + std::to_string(function + i) +
                    "\" MVx0=\"0\" MVy0=\"0\" Width=\"40\" Height=\"30\" HltPath=\"hlt.png\" SelPath=\"sel.png\""
                    " NorPath=\"nor.png\"/>"
                    "<BackPictProperty bEditSet=\"1\" BackPictPath=\"" + tag + "_frame" + std::to_string(i) +
                    ".png\"><ReleativeSubPict bReleSubPict=\"1\" x0=\"4\" y0=\"4\" Width=\"32\" Height=\"22\""
                    " MaskPath=\"mask.png\"/></BackPictProperty></Node>";
        return text;
    };
    // Thumbnail nodes start at function 0 and switch nodes at 7; WriteButtonLibrary(f, 1, 2, "c")
    // gives switches 7 and 8 with pictures c_frame0.png and c_frame1.png.
    testsupport::WriteFile(folder + "/Btn.xml",
                           "<CommonButton><SonVideoButton count=\"" + std::to_string(sonVideo) + "\">" +
                               nodes(sonVideo, 0) + "</SonVideoButton><SwitchButton count=\"" +
                               std::to_string(switches) + "\">" + nodes(switches, 7) +
                               "</SwitchButton></CommonButton>\n");
}

} // namespace patternfixture
