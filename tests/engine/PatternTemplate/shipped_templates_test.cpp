// The templates the program ships with, as the build copies them into the
// program folder: every one loads, names files that exist, lays its pages
// out on the canvas, and gives the subpicture stage masks it can use.
#include "cqxdvdpattern.h"
#include "test_environment.h"

#include "ostra.h"

#include <QColor>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>

using AVBased::CQXDvdPattern;

namespace {

std::string Folder()
{
    // The shipped templates are read from StandardTemplates in the program folder, not from a
    // temporary tree.
    return testsupport::ProgramFolder() + "/StandardTemplates";
}

using PathVisitor = std::function<void(const char* path)>;

void VisitBackPict(const BackPictInfo& p, const PathVisitor& visit)
{
    // Visits all five picture and video paths of the record, null ones included; the visitor
    // decides what a null means.
    for (const char* path : {p.BackPictPath, p.relSubPictMaskPath, p.relSubPictOverlayPath, p.VideoFramePath,
                             p.VideoMaskPath})
        visit(path);
}

void VisitButton(const BtnBasicInfo& b, const BackPictInfo& p, const PathVisitor& visit)
{
    // The three state pictures come first, then the back picture's paths.
    visit(b.HltPath);
    visit(b.SelPath);
    visit(b.NorPath);
    VisitBackPict(p, visit);
}

void VisitCartoon(const CartoonInfo& c, const PathVisitor& visit)
{
    // Visits the three paths of both the original and the still background, then every button of
    // the three kinds, every back picture and every instruction word.
    for (const BackFileInfo* f : {&c.originalBack, &c.stillBack})
        for (const char* path : {f->OriginalPath, f->MaskPath, f->ShotPaht})
            visit(path);
    const ElementInfo& e = c.element;
    for (int i = 0; i < e.characterBtns.count; ++i)
        VisitButton(e.characterBtns.items[i].basic, e.characterBtns.items[i].backPict, visit);
    for (int i = 0; i < e.switchBtns.count; ++i)
        VisitButton(e.switchBtns.items[i].basic, e.switchBtns.items[i].backPict, visit);
    for (int i = 0; i < e.sonVideoBtns.count; ++i)
        VisitButton(e.sonVideoBtns.items[i].basic, e.sonVideoBtns.items[i].backPict, visit);
    for (int i = 0; i < e.backPicts.count; ++i)
        VisitBackPict(e.backPicts.items[i], visit);
    for (int i = 0; i < e.instrucWords.count; ++i)
        VisitBackPict(e.instrucWords.items[i].backPict, visit);
}

// Every file a loaded template names.
void VisitPaths(const DVDPatternInfo& info, const PathVisitor& visit)
{
    // The visit order is both thumbnails, then for each menu its audio, the thumbnail nodes of
    // both ratios, and four pages: two plain and two parallel.
    visit(info.thumbnail1);
    visit(info.thumbnail2);
    for (const MenuPatternInfo* m : {&info.mainMenu, &info.titleMenu, &info.chapterMenu, &info.instructionMenu}) {
        visit(m->AudioPath);
        for (const SonNodeList* list : {&m->sonVideo4x3, &m->sonVideo16x9})
            for (int i = 0; i < list->count; ++i)
                for (const char* path : {list->items[i].MaskPath, list->items[i].FramePath,
                                         list->items[i].PicturePath, list->items[i].VideoFramePath,
                                         list->items[i].VideoMaskPath})
                    visit(path);
        for (const CartoonInfo* c : {&m->cartoon4x3, &m->cartoon16x9, &m->parallel4x3.cartoon,
                                     &m->parallel16x9.cartoon})
            VisitCartoon(*c, visit);
    }
}

bool IsFile(const char* path)
{
    struct stat st;
    // Fails for a missing path and for anything that is not a regular file, such as a folder.
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// A state picture the subpicture stage can take: at most four colours,
// every pixel fully opaque or fully transparent, drawn at the button's size.
void ExpectMask(const char* path, const PatternRect& rect)
{
    // The trace is set before the null assertion, so even a null path is named in the failure.
    SCOPED_TRACE(path ? path : "(null)");
    ASSERT_NE(path, nullptr);
    QImage image(QString::fromUtf8(path));
    ASSERT_FALSE(image.isNull());
    // After conversion every pixel can be read as a QRgb straight from the scan line.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // The size is compared only when the rectangle has a positive width; for left 100 and right
    // 140 the image must be 40 wide.
    if (rect.right > rect.left) {
        EXPECT_EQ(image.width(), rect.right - rect.left);
        EXPECT_EQ(image.height(), rect.bottom - rect.top);
    }
    QSet<QRgb> colours;
    bool partial = false;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            int alpha = qAlpha(line[x]);
            partial = partial || (alpha != 0 && alpha != 255);
            // All fully transparent pixels count as the single colour 0 whatever their RGB, so a
            // transparent background uses one of the four slots.
            colours.insert(alpha == 0 ? 0u : line[x]);
        }
    }
    EXPECT_FALSE(partial) << "anti-aliased edges";
    EXPECT_LE(colours.size(), 4);
}

void ExpectButtonMasks(const BtnBasicInfo& basic)
{
    ExpectMask(basic.HltPath, basic.rect);
    ExpectMask(basic.SelPath, basic.rect);
    ExpectMask(basic.NorPath, basic.rect);
}

void ExpectOnCanvas(const PatternRect& r, int height)
{
    // The canvas is 720 wide; callers pass a height of 540 for 4:3 pages and 404 for 16:9 pages.
    // The rectangle must be non-empty and lie inside the canvas.
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LT(r.left, r.right);
    EXPECT_LT(r.top, r.bottom);
    EXPECT_LE(r.right, 720);
    EXPECT_LE(r.bottom, height);
}

std::set<int> SwitchFunctions(const ElementInfo& e)
{
    // A set, so repeated function values count once.
    std::set<int> functions;
    for (int i = 0; i < e.switchBtns.count; ++i)
        functions.insert(e.switchBtns.items[i].basic.eBtnFunction);
    return functions;
}

void ExpectPage(const CartoonInfo& page, int kind, int height)
{
    // Every page needs a still background and a shot of it before its buttons are checked.
    ASSERT_NE(page.stillBack.OriginalPath, nullptr);
    ASSERT_NE(page.stillBack.ShotPaht, nullptr);
    const ElementInfo& e = page.element;
    for (int i = 0; i < e.characterBtns.count; ++i) {
        ExpectOnCanvas(e.characterBtns.items[i].basic.rect, height);
        ExpectButtonMasks(e.characterBtns.items[i].basic);
    }
    for (int i = 0; i < e.switchBtns.count; ++i) {
        ExpectOnCanvas(e.switchBtns.items[i].basic.rect, height);
        ExpectButtonMasks(e.switchBtns.items[i].basic);
    }
    for (int i = 0; i < e.sonVideoBtns.count; ++i) {
        const SonVideoBtn& b = e.sonVideoBtns.items[i];
        ExpectOnCanvas(b.basic.rect, height);
        ExpectButtonMasks(b.basic);
        // Thumbnail buttons must use a relative subpicture with a mask.
        EXPECT_EQ(b.backPict.bReleSubPict, 1);
        EXPECT_NE(b.backPict.relSubPictMaskPath, nullptr);
    }
    ASSERT_NE(e.addCharacter.Font, nullptr);
    EXPECT_GT(e.addCharacter.Size, 0);
    // The expected button function sets depend on the kind: main checks character buttons, title
    // and chapter check switches with at least one thumbnail button, and the instruction menu
    // checks switches and instruction words.
    if (kind == 0) {
        std::set<int> functions;
        for (int i = 0; i < e.characterBtns.count; ++i)
            functions.insert(e.characterBtns.items[i].basic.eBtnFunction);
        EXPECT_EQ(functions, (std::set<int>{1, 2, 5}));
    } else if (kind == 1 || kind == 2) {
        EXPECT_GT(e.sonVideoBtns.count, 0);
        EXPECT_EQ(SwitchFunctions(e), (std::set<int>{7, 8, 9, 10}));
    } else {
        EXPECT_EQ(SwitchFunctions(e), (std::set<int>{9}));
        EXPECT_GT(e.instrucWords.count, 0);
    }
}

} // namespace

TEST(ShippedTemplates, EveryTemplateLoadsWithFilesThatExist)
{
    CQXDvdPattern reader;
    ASSERT_EQ(reader.SetTemplateFolder(Folder().c_str()), 1);
    PatternIDList* list = reader.GetPatternList();
    // At least three templates must be shipped.
    ASSERT_GE(list->count, 3u);
    std::set<std::string> guids;
    bool motion = false;
    for (uint32_t i = 0; i < list->count; ++i) {
        const SinglePatternID& entry = list->entries[i];
        ASSERT_NE(entry.guid, nullptr);
        ASSERT_NE(entry.name, nullptr);
        SCOPED_TRACE(entry.name);
        // insert returns false in `.second` when the guid was already seen.
        EXPECT_TRUE(guids.insert(entry.guid).second) << "duplicate id";
        QImage preview43(QString::fromUtf8(entry.thumbnail1));
        QImage preview169(QString::fromUtf8(entry.thumbnail2));
        // Previews are 176 wide: 176*3/4 = 132 for 4:3 and 176*9/16 = 99 for 16:9.
        EXPECT_EQ(preview43.size(), QSize(176, 132));
        EXPECT_EQ(preview169.size(), QSize(176, 99));

        DVDPatternInfo* info = reader.LoadPattern(entry.guid);
        // On failure the pending error message is printed with the assertion.
        ASSERT_NE(info, nullptr) << GetKalvoException()->GetMessage();
        EXPECT_EQ(reader.LoadPattern(entry.guid), info);
        // Paths that are null are not named and are skipped; every path that is named must be a
        // regular file.
        VisitPaths(*info, [](const char* path) {
            if (path) {
                EXPECT_TRUE(IsFile(path)) << path;
            }
        });

        const MenuPatternInfo* menus[] = {&info->mainMenu, &info->titleMenu, &info->chapterMenu,
                                          &info->instructionMenu};
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(kind);
            const MenuPatternInfo& m = *menus[kind];
            ExpectPage(m.cartoon4x3, kind, 540);
            ExpectPage(m.cartoon16x9, kind, 404);
            // The main menu is checked for thumbnail nodes instead of a parallel page; `continue`
            // skips the parallel checks below.
            if (kind == 0) {
                EXPECT_EQ(m.bSonVideo, 1);
                ASSERT_GT(m.sonVideo4x3.count, 0);
                ASSERT_GT(m.sonVideo16x9.count, 0);
                ExpectOnCanvas(m.sonVideo4x3.items[0].rect, 540);
                ExpectOnCanvas(m.sonVideo16x9.items[0].rect, 404);
                continue;
            }
            ExpectPage(m.parallel4x3.cartoon, kind, 540);
            ExpectPage(m.parallel16x9.cartoon, kind, 404);
            // A series takes its page size from the first page.
            EXPECT_EQ(m.parallel4x3.cartoon.element.sonVideoBtns.count, m.cartoon4x3.element.sonVideoBtns.count);
            EXPECT_EQ(m.parallel16x9.cartoon.element.sonVideoBtns.count,
                      m.cartoon16x9.element.sonVideoBtns.count);
        }

        // Only the main menu's 4:3 still background is probed, and only when eFileMode is 1.
        const BackFileInfo& back = info->mainMenu.cartoon4x3.stillBack;
        if (back.eFileMode == 1) {
            motion = true;
            // default=nw=1 prints bare key=value lines, which lets the checks below search for
            // "width=720" and similar text.
            std::string probe = testsupport::ShellOutput(
                std::string("ffprobe -v error -select_streams v:0 -show_entries stream=codec_type,width,height "
                            "-show_entries format=duration -of default=nw=1 '") + back.OriginalPath + "'");
            EXPECT_NE(probe.find("codec_type=video"), std::string::npos) << probe;
            EXPECT_NE(probe.find("width=720"), std::string::npos) << probe;
            EXPECT_NE(probe.find("height=540"), std::string::npos) << probe;
            struct stat st;
            ASSERT_EQ(stat(back.OriginalPath, &st), 0);
            // The background video must stay under 2 MiB.
            EXPECT_LT(st.st_size, 2 * 1024 * 1024);
            EXPECT_GT(back.Duration, 0);
            // A moving background still needs a loadable still shot.
            EXPECT_FALSE(QImage(QString::fromUtf8(back.ShotPaht)).isNull());
        }
    }
    // At least one shipped template must have passed through the eFileMode 1 branch.
    EXPECT_TRUE(motion) << "no template with a moving background";
}

TEST(ShippedTemplates, SharedButtonsComeFromEverySet)
{
    CQXDvdPattern reader;
    ASSERT_EQ(reader.SetTemplateFolder(Folder().c_str()), 1);
    // The shared buttons are merged from every library under the shipped folder's Common/Button.
    CommonButtonsInfo* buttons = reader.LoadCommonButtons();
    ASSERT_NE(buttons, nullptr);
    ASSERT_GE(buttons->sonVideoBtns.count, 2);
    ASSERT_GE(buttons->switchBtns.count, 8);
    std::multiset<int> functions;
    for (int i = 0; i < buttons->switchBtns.count; ++i) {
        const SwitchBtn& b = buttons->switchBtns.items[i];
        functions.insert(b.basic.eBtnFunction);
        ExpectButtonMasks(b.basic);
        ASSERT_NE(b.backPict.BackPictPath, nullptr);
        EXPECT_TRUE(IsFile(b.backPict.BackPictPath)) << b.backPict.BackPictPath;
    }
    // Each of the functions 7 to 10 must occur at least twice across the merged switches.
    for (int function : {7, 8, 9, 10})
        EXPECT_GE(functions.count(function), 2u) << function;
    for (int i = 0; i < buttons->sonVideoBtns.count; ++i) {
        const SonVideoBtn& b = buttons->sonVideoBtns.items[i];
        ExpectButtonMasks(b.basic);
        ASSERT_NE(b.backPict.BackPictPath, nullptr);
        // Both the back picture and the relative mask of each thumbnail button must exist as
        // regular files.
        EXPECT_TRUE(IsFile(b.backPict.BackPictPath));
        ASSERT_NE(b.backPict.relSubPictMaskPath, nullptr);
        EXPECT_TRUE(IsFile(b.backPict.relSubPictMaskPath));
    }
}
