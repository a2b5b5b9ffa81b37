// The menu dialogs in the program's main window, offscreen, with its own
// managers, players and engine, in three-level mode: a picture for every
// page, a clip on the main menu, a frame on the title page, music with
// fades, the title page's thumbnails and title 1's chapters, each kept
// across the chapter pages' rebuild and found again on the disc the
// engine makes. Dialogs and boxes are answered through the seam.
#include "KMMainWindow.h"
#include "VKMBGFrameSettingDlg.h"
#include "VKMChapterSettingDlg.h"
#include "VKMLabelButton.h"
#include "VKMMenuEditPageWidget.h"
#include "VKMMenuEditScene.h"
#include "VKMMenuEditWidget.h"
#include "VKMMenuPicItem.h"
#include "VKMMenuStructWidget.h"
#include "VMenuEditToolBar.h"
#include "XwMainWindow.h"
#include "ckmchapteritem.h"
#include "ckmmediasrcmgr.h"
#include "ckmmenubgframe.h"
#include "ckmmenubgmusic.h"
#include "ckmmenucontentnode.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmmenustylemgr.h"
#include "ckmmenuthumbnail.h"
#include "ckmmenuthumbnailbutton.h"
#include "ckmoutputmgr.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "dialogs_demo_support.h"
#include "dvd_titles.h"
#include "vkmframeplayer.h"

#include <QApplication>
#include <QCheckBox>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>
#include <cstdio>
#include <sstream>

using namespace dialogtests;
using namespace testsupport;

namespace {

// Walks the tree in the iterator's order and returns the first entry of the given type whose
// column-0 text matches; an empty text matches any entry of that type. Returns nullptr when none
// does.
QTreeWidgetItem* FindEntry(QTreeWidget* tree, int type, const QString& text = QString())
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->type() == type && (text.isEmpty() || (*it)->text(0) == text))
            return *it;
    return nullptr;
}

void ClickEntry(QTreeWidget* tree, QTreeWidgetItem* entry)
{
    // ASSERT_TRUE in a void function ends only this helper, so a missing entry fails the test
    // without clicking.
    ASSERT_TRUE(entry);
    // Scrolling first keeps visualItemRect inside the viewport, so the click lands on the entry.
    tree->scrollToItem(entry);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(entry).center());
}

// Looks through the title pages' content nodes for the one that holds this title and returns that
// node's chapter pages; empty when no title page lists the title.
std::vector<CKMMenuItem*> ChapterPagesOf(CKMMenuMgr* menus, CKMTitleItem* title)
{
    for (CKMMenuItem* page : menus->GetTitlePages())
        for (int32_t i = 0; i < page->GetContentNodeCount(); ++i)
            if (page->GetContentNodeAt(i)->GetTitle() == title)
                return page->GetContentNodeAt(i)->Pages();
    return {};
}

// The order is the main menu, then each title page followed by the chapter pages of its nodes,
// then the remark menu only when it is both enabled and present.
std::vector<CKMMenuItem*> EveryPage(CKMMenuMgr* menus)
{
    std::vector<CKMMenuItem*> pages{menus->GetMainMenu()};
    for (CKMMenuItem* page : menus->GetTitlePages()) {
        pages.push_back(page);
        for (int32_t i = 0; i < page->GetContentNodeCount(); ++i)
            for (CKMMenuItem* chapterPage : page->GetContentNodeAt(i)->Pages())
                pages.push_back(chapterPage);
    }
    if (menus->IsRemarkMenuEnabled() && menus->GetRemarkMenu())
        pages.push_back(menus->GetRemarkMenu());
    return pages;
}

// A point of the page no element covers, with a margin, as near the middle
// row as can be (a letterboxed background is black above and below).
QPoint FreePoint(CKMMenuItem* page)
{
    // Rows are tried outward from the middle in 10-pixel steps, above then below; for a 540-high
    // page, middle is 270 and d stops at 230, so y runs from 40 to 500. Each x from 30 to 680 must
    // stay at least 12 pixels clear of every element's rectangle. (-1, -1) means no row had such a
    // point.
    const int middle = page->GetCanvasHeight() / 2;
    for (int d = 0; d < middle - 30; d += 10)
        for (int y : {middle - d, middle + d})
            for (int x = 30; x < 690; x += 10) {
                bool free = true;
                for (CKMMenuVisibleElem* e : page->GetElements(KM_ELEM_ALL))
                    free = free && !e->GetRect().adjusted(-12, -12, 12, 12).contains(x, y);
                if (free)
                    return QPoint(x, y);
            }
    return QPoint(-1, -1);
}

// Mono 48 kHz samples of the file's first audio stream.
std::vector<int16_t> DecodeAudio(const std::string& file)
{
    const std::string raw = file + ".s16";
    std::vector<int16_t> samples;
    // ffmpeg writes the samples as raw signed 16-bit little-endian into a file beside the input;
    // any failure returns an empty vector.
    if (RunShell("ffmpeg -nostdin -v fatal -y -i " + ShellQuote(file) + " -map 0:a:0 -ac 1 -ar 48000 -f s16le " +
                 ShellQuote(raw)) != 0)
        return samples;
    const std::string bytes = ReadFile(raw);
    // Two bytes per sample; an odd trailing byte is dropped.
    samples.resize(bytes.size() / 2);
    memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

double Rms(const std::vector<int16_t>& s, double from, double to)
{
    // Seconds become sample indexes at 48000 per second, and the end is clamped to the samples
    // there are: 0 to 0.2 s covers samples 0 to 9600. An empty or reversed range gives 0.
    const size_t a = static_cast<size_t>(from * 48000), b = std::min(s.size(), static_cast<size_t>(to * 48000));
    double sum = 0;
    for (size_t i = a; i < b; ++i)
        sum += double(s[i]) * s[i];
    return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
}

// Frequency from the zero crossings between two times.
double ZeroCrossingHz(const std::vector<int16_t>& s, double from, double to)
{
    const size_t a = static_cast<size_t>(from * 48000), b = std::min(s.size(), static_cast<size_t>(to * 48000));
    int crossings = 0;
    // A sign change counts as one crossing, with zero taken as positive. A sine crosses twice per
    // cycle, so 1760 crossings over 1 s give 880 Hz.
    for (size_t i = a + 1; i < b; ++i)
        crossings += (s[i - 1] < 0) != (s[i] < 0);
    return b > a ? crossings / 2.0 / ((b - a) / 48000.0) : 0.0;
}

QRgb PalPixel(const QImage& frame, const QPoint& pagePoint, int pageHeight)
{
    // The page and the PAL frame are both 720 wide, so only y is scaled: on a 540-high page, y 200
    // gives 200 * 576 / 540 = 213 with integer division.
    return frame.pixel(pagePoint.x(), pagePoint.y() * 576 / pageHeight);
}

} // namespace

// Drives the real main window from import to a built disc folder, checking each dialog's edit
// first in the menu data, then on the canvas, then in the frames and sound of the disc.
TEST(MenuDialogsWindowDemo, ThreeLevelMenusKeepTheDialogEditsUpToTheDisc)
{
    ApplySkin();
    XwMainWindow window(nullptr);
    KMMainWindow* main = window.mainWidget();
    ASSERT_TRUE(main->isReady()) << main->startupError().toStdString();
    window.showMainWindow();
    window.resize(1100, 760);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CKMMenuMgr* menus = main->menuMgr();
    CKMMediaSrcMgr* sources = main->mediaSrcMgr();

    // Two 12 s titles.
    QSignalSpy imported(sources, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    // The same spy serves both imports; wait() returns on the next emission, up to 300 s each.
    sources->slot_ImportMediaFiles(QStringList{PlainClip("window title 1.mkv", 12, 320, 240, false)}, 0);
    ASSERT_TRUE(imported.wait(300000));
    sources->slot_createTitle(false);
    sources->slot_ImportMediaFiles(QStringList{PlainClip("window title 2.mkv", 12, 320, 240, false)}, 1);
    ASSERT_TRUE(imported.wait(300000));
    ASSERT_EQ(main->projectData()->GetTitleCount(), 2);
    CKMTitleItem* first = main->projectData()->GetTitleAt(0);

    // "Harbour Blue" at 4:3 on the Menu step, in three-level mode.
    const SinglePatternID* harbour = nullptr;
    // Picks the style by its name; should two share it, the last one listed is used.
    for (const SinglePatternID& style : main->menuStyleMgr()->GetStyleList())
        if (QString::fromUtf8(style.name) == "Harbour Blue")
            harbour = &style;
    ASSERT_TRUE(harbour);
    ASSERT_TRUE(main->menuStyleMgr()->SwitchStyle(*harbour));
    // Menus are switched on when disabled so that the pages below exist to edit.
    if (menus->IsMenuDisabled())
        menus->slot_setEnableMenus(true);
    menus->slot_ChangeDVDRatio(DVD_RATIO_4_3);
    // Page button 1 leads to the Menu step.
    QTest::mouseClick(main->pageButton(1), Qt::LeftButton);
    VKMMenuStructWidget* structure = main->menuEditPage()->GetMenuStructWidget();
    QTreeWidget* tree = structure->tree();
    VKMMenuEditWidget& canvas = *main->menuEditPage()->GetMenuEditWidget();
    VMenuEditToolBar* tools = canvas.GetToolBar();
    auto* threeLevels = structure->findChild<QToolButton*>("btnEnableChapter");
    // Clicked only when not yet checked, since a click on a checked button would leave three-level
    // mode.
    if (!threeLevels->isChecked())
        QTest::mouseClick(threeLevels, Qt::LeftButton);
    ASSERT_TRUE(menus->IsChapterPageEnabled());
    // Menu mode 2 is what the output manager reports while chapter pages are on.
    ASSERT_EQ(main->outputMgr()->GetMenuMode(), 2);
    ASSERT_FALSE(ChapterPagesOf(menus, first).empty());
    // Each tool button click below opens a dialog that seam.script answers, so the script is set
    // before every click.
    Seam seam;

    // 1. The picture for every page, chapter pages too.
    ClickEntry(tree, FindEntry(tree, VKMMenuStructWidget::MainMenu));
    ASSERT_EQ(canvas.GetCurrentMenu(), menus->GetMainMenu());
    seam.script = seam.PictureBackground(true, "window-background-dialog");
    QTest::mouseClick(tools->btnCustomizeBG, Qt::LeftButton);
    // Kind 3 is the picture background; every page, chapter pages included, must have taken it
    // from the one dialog on the main menu.
    for (CKMMenuItem* page : EveryPage(menus))
        EXPECT_EQ(page->GetBGFrame()->GetKind(), 3) << page->GetTitleName().toStdString();
    // The picture is letterboxed: its yellow band shows at y 100, with black above it at y 40.
    EXPECT_TRUE(Close(SceneColour(canvas, QPointF(5, 100)), qRgb(255, 255, 0))) << "yellow band";
    EXPECT_TRUE(Close(SceneColour(canvas, QPointF(5, 40)), qRgb(0, 0, 0))) << "black above it";

    // The main menu plays 00:00:02 to 00:00:04 of the colour clip.
    seam.script = seam.ClipBackground(2, 4);
    QTest::mouseClick(tools->btnCustomizeBG, Qt::LeftButton);
    // Only the main menu changes to the clip background (kind 1); the other pages keep the
    // picture.
    ASSERT_EQ(menus->GetMainMenu()->GetBGFrame()->GetKind(), 1);
    EXPECT_TRUE(Close(SceneColour(canvas, QPointF(8, 200)), qRgb(0, 128, 0))) << "the canvas is green";

    // Music: 00:00:05 to 00:00:15 of the two tones (880 Hz there), louder,
    // fading in and out.
    seam.script = seam.Music("window-music-dialog");
    QTest::mouseClick(tools->btnCustomizeBGMusic, Qt::LeftButton);
    CKMMenuBGMusic* music = menus->GetMainMenu()->GetBGMusic();
    // The start is kept in milliseconds, so the dialog's 5 s appears as 5000.
    ASSERT_EQ(music->GetStartTime().GetMilliseconds(), 5000);
    ASSERT_TRUE(music->IsFadeIn() && music->IsFadeOut());

    // The title page: the frame at 5 s (blue), then its two thumbnails: the
    // picture, and the clip from 2 s (a green still).
    CKMMenuItem* titlePage = menus->GetTitlePageAt(0);
    ClickEntry(tree, FindEntry(tree, VKMMenuStructWidget::TitlePage, titlePage->GetTitleName()));
    ASSERT_EQ(canvas.GetCurrentMenu(), titlePage);
    // The script moves the dialog's own frame player to the requested time before it is confirmed,
    // so kind 2, a frame background, takes the frame at 5 s.
    seam.script = seam.FrameBackground(5000, [](QDialog* d, int ms) {
        static_cast<VKMBGFrameSettingDlg*>(d)->GetFramePlayer()->Seek(ms);
    });
    QTest::mouseClick(tools->btnCustomizeBG, Qt::LeftButton);
    ASSERT_EQ(titlePage->GetBGFrame()->GetKind(), 2);
    std::vector<CKMMenuThumbnail*> thumbnails;
    // Collected in element order, so thumbnails[i] and the i-th thumbnail button below refer to
    // the same thumbnail.
    for (CKMMenuVisibleElem* e : titlePage->GetElements(KM_ELEM_THUMBNAIL_BUTTON))
        thumbnails.push_back(static_cast<CKMMenuThumbnailButton*>(e)->GetThumbnail());
    ASSERT_EQ(thumbnails.size(), 2u);
    // The picture, yellow; the clip from 2 s, green.
    const QRgb looks[] = {qRgb(255, 255, 0), qRgb(0, 128, 0)};
    // Only this thumbnail is selected when the thumbnail button is clicked, and the first one is
    // given the picture while the second one is given the clip.
    for (int i = 0; i < 2; ++i) {
        VKMMenuPicItem* item = canvas.FindPicItem(titlePage->GetElements(KM_ELEM_THUMBNAIL_BUTTON)[i]);
        ASSERT_TRUE(item);
        canvas.GetScene()->clearSelection();
        item->setSelected(true);
        seam.script = seam.Thumbnail(i == 0, QString("window-thumbnail-dialog-%1").arg(i + 1));
        QTest::mouseClick(tools->btnCustomizeThumbnail, Qt::LeftButton);
        // The thumbnail area is in item coordinates; mapping it into the scene gives the point the
        // canvas is sampled at.
        const QRectF area = item->mapRectToScene(item->GetThumbnailArea());
        EXPECT_TRUE(Close(SceneColour(canvas, area.center()), looks[i])) << "thumbnail " << i;
    }
    // Source kind 5 is the picture and kind 3 the clip, matching the two thumbnails set above.
    EXPECT_EQ(thumbnails[0]->GetSourceKind(), 5);
    EXPECT_EQ(thumbnails[1]->GetSourceKind(), 3);
    SaveShot(&window, "window-title-page");

    // "Create Chapters" on title 1: 0, 4, 6 and 8 s. The chapter pages are
    // built anew and keep the picture given to every page.
    ClickEntry(tree, FindEntry(tree, VKMMenuStructWidget::TitleNode, first->GetName()));
    // Emptied so that the check after the dialog sees only the boxes this dialog raises.
    seam.boxes.clear();
    // The 1 s interval, the 3 s interval, three even chapters and an insert at 6 s are tried in
    // turn; what the test requires of them is a box about the 1 s interval and the chapters 0, 4,
    // 6 and 8 s.
    seam.script = [&](QDialog* d) {
        Click(d, "rbtnInsertByDuration");
        Child<QTimeEdit>(d, "tEdtDuration")->setTime(QTime(0, 0, 1));
        Click(d, "btnInsertByDuration");
        Child<QTimeEdit>(d, "tEdtDuration")->setTime(QTime(0, 0, 3));
        Click(d, "btnInsertByDuration");
        Click(d, "rbtnInsertEvenly");
        Child<QSpinBox>(d, "spbChapterCount")->setValue(3);
        Click(d, "btnInsertEvenly");
        auto* chapters = static_cast<VKMChapterSettingDlg*>(d);
        EXPECT_TRUE(chapters->GetFramePlayer()->Seek(6000));
        Click(d, "btnInsert");
        // The wait lets the dialog repaint before its screenshot.
        QTest::qWait(300);
        SaveShot(d, "window-chapter-dialog");
        PressOk(d);
    };
    QTest::mouseClick(structure->findChild<QToolButton*>("btnCreateChapter"), Qt::LeftButton);
    EXPECT_TRUE(seam.boxes.contains("The time interval between chapters must be longer than or equal to 1s"))
        << seam.boxes.join(" | ").toStdString();
    ASSERT_EQ(first->GetChapterCount(), 4);
    const int starts[] = {0, 4000, 6000, 8000};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(first->GetChapterAt(i)->GetStartTime().GetMilliseconds(), starts[i]);
    // Fetched again after the dialog because the chapter pages were rebuilt; the pages found
    // before it are not used.
    const std::vector<CKMMenuItem*> chapterPages = ChapterPagesOf(menus, first);
    ASSERT_FALSE(chapterPages.empty());
    for (CKMMenuItem* page : chapterPages)
        EXPECT_EQ(page->GetBGFrame()->GetKind(), 3) << "kept on " << page->GetTitleName().toStdString();
    ClickEntry(tree, FindEntry(tree, VKMMenuStructWidget::ChapterPage, chapterPages.front()->GetTitleName()));
    EXPECT_EQ(canvas.GetCurrentMenu(), chapterPages.front());
    EXPECT_TRUE(Close(SceneColour(canvas, QPointF(5, 100)), qRgb(255, 255, 0))) << "chapter page keeps yellow";
    SaveShot(&window, "window-chapter-page");
    // The title page's frame and both thumbnail sources must survive the rebuild of its chapter
    // pages.
    EXPECT_EQ(titlePage->GetBGFrame()->GetKind(), 2);
    EXPECT_EQ(thumbnails[0]->GetSourceKind(), 5);
    EXPECT_EQ(thumbnails[1]->GetSourceKind(), 3);

    // The disc, through the program's output manager and the engine's run.
    CKMOutputMgr* output = main->outputMgr();
    // Only a folder is written, at TV standard 0, into a new temporary directory whose name holds
    // a space.
    output->SetOutputPath(QString::fromStdString(MakeTempDir("window out")));
    output->SetTVStandard(0);
    output->SetDiscOutput(false);
    output->SetISOOutput(false);
    output->SetFolderOutput(true);
    // Any exception from building the project becomes a test failure instead of ending the run.
    try {
        output->BuildProject();
    } catch (...) {
        FAIL() << "the project was not built";
    }
    std::string printed;
    // An empty path means the engine made no disc; its printed output is shown in the failure.
    const std::string dvd = RunEngine(*output, &printed);
    ASSERT_FALSE(dvd.empty()) << printed;

    // Title 1's chapters: 4, 2, 2 and 4 s long, each within a GOP.
    const std::vector<double> lengths = FirstTitleChapterLengths(DvdTitlesOf(dvd));
    // Chapters at 0, 4, 6 and 8 s on a 12 s title last 4, 2, 2 and 4 s; the 0.5 s margin allows
    // for cuts that fall on GOP boundaries.
    const double wanted[] = {4, 2, 2, 4};
    ASSERT_EQ(lengths.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(lengths[i], wanted[i], 0.5) << "chapter " << i + 1;

    const std::string menuVob = dvd + "/VIDEO_TS/VIDEO_TS.VOB";
    const std::string frames = MakeTempDir("window frames");
    // The main menu's picture is green where nothing covers it.
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -i " + ShellQuote(menuVob) +
                       " -vf \"select=eq(n\\,10)\" -frames:v 1 " + ShellQuote(frames + "/main.png")),
              0);
    const QImage mainFrame(QString::fromStdString(frames + "/main.png"));
    ASSERT_EQ(mainFrame.size(), QSize(720, 576));
    // Point (8, 200) on the 540-high page is row 213 of the 576-line frame; 70 allows for the
    // colour shifts of encoding.
    EXPECT_TRUE(Near(PalPixel(mainFrame, QPoint(8, 200), 540), qRgb(0, 128, 0), 70));

    // Its sound: 880 Hz, rising from silence at the start and falling to
    // it at the end of the loop.
    const double loop = menus->GetMainMenu()->GetDuration().GetSeconds();
    ASSERT_GT(loop, 1.0);
    const std::vector<int16_t> sound = DecodeAudio(menuVob);
    // At least 95% of one loop's samples must have been decoded for the windows below to be
    // meaningful.
    ASSERT_GE(sound.size(), static_cast<size_t>(loop * 48000 * 0.95));
    // The middle is a half second around the loop's centre, the start its first 0.2 s, and the end
    // the window from 0.25 to 0.05 s before it ends.
    const double middle = Rms(sound, loop / 2 - 0.25, loop / 2 + 0.25);
    const double start = Rms(sound, 0.0, 0.2);
    const double end = Rms(sound, loop - 0.25, loop - 0.05);
    // One second around the middle for the pitch, which must be 880 Hz within 20 Hz.
    const double hz = ZeroCrossingHz(sound, loop / 2 - 0.5, loop / 2 + 0.5);
    std::printf("main menu: %.2f s, %.1f Hz, level %.0f at the start, %.0f mid-loop, %.0f at the end\n", loop, hz,
                start, middle, end);
    EXPECT_NEAR(hz, 880.0, 20.0);
    EXPECT_GT(middle, 1000.0);
    // With fades in and out, both ends must be under 70% of the middle's level.
    EXPECT_LT(start, middle * 0.7);
    EXPECT_LT(end, middle * 0.7);

    // The title page: its two thumbnails, yellow and green, on blue.
    const QPoint free = FreePoint(titlePage);
    ASSERT_GE(free.x(), 0);
    // Every quarter second of the VOB is saved as f0001.png, f0002.png and so on.
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -i " + ShellQuote(menuVob) + " -vf fps=4 " +
                       ShellQuote(frames + "/f%04d.png")),
              0);
    QImage titleFrame;
    // Frames are read in order until one is blue at the free point, which is taken as the title
    // page; a missing file ends the search.
    for (int n = 1; titleFrame.isNull(); ++n) {
        const QImage frame(QString::fromStdString(frames + "/f" + QString::asprintf("%04d", n).toStdString() + ".png"));
        if (frame.isNull())
            break;
        if (Near(PalPixel(frame, free, 540), qRgb(0, 0, 255), 70))
            titleFrame = frame;
    }
    ASSERT_FALSE(titleFrame.isNull()) << "no title page frame on blue";
    SaveShot(&window, "window-done");
    // The two disc frames are saved only when a screenshot directory is given.
    if (!qEnvironmentVariableIsEmpty("DVDSTUDIO_SCREENSHOT_DIR")) {
        titleFrame.save(qEnvironmentVariable("DVDSTUDIO_SCREENSHOT_DIR") + "/window-disc-title-page.png");
        mainFrame.save(qEnvironmentVariable("DVDSTUDIO_SCREENSHOT_DIR") + "/window-disc-main-menu.png");
    }
    for (int i = 0; i < 2; ++i) {
        // Each thumbnail's centre on the page is mapped to its row in the PAL frame before
        // sampling.
        const QRgb seen = PalPixel(titleFrame, thumbnails[i]->GetRect().center(), 540);
        EXPECT_TRUE(Near(seen, looks[i], 70)) << "thumbnail " << i << ": " << std::hex << seen;
    }
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The title pointer type is registered so it can travel in queued signals and be held by
    // signal spies.
    qRegisterMetaType<CKMTitleItem*>("CKMTitleItem*");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
