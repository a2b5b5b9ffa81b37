// The menu dialogs on the canvas with the real managers, players, template
// and engine: backgrounds, music, thumbnails and chapters reach the pages,
// the project and the disc. Dialogs and boxes are answered through the seam.
#include "RecordingResponder.h"
#include "VKMBGFrameSettingDlg.h"
#include "VKMBGMusicSettingDlg.h"
#include "VKMChapterSettingDlg.h"
#include "VKMCustomThumbnailDlg.h"
#include "VKMMenuEditScene.h"
#include "VKMMenuEditWidget.h"
#include "VKMMenuPicItem.h"
#include "VRichMessageBox.h"
#include "ckmchapteritem.h"
#include "ckmmediasrcmgr.h"
#include "ckmmenubgframe.h"
#include "ckmmenubgmusic.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmmenustylemgr.h"
#include "ckmmenuthumbnail.h"
#include "ckmmenuthumbnailbutton.h"
#include "ckmoutputmgr.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "dialogs_demo_support.h"
#include "dialogs_support.h"
#include "disc_project.h"
#include "dvd_titles.h"
#include "dvdpattern.h"
#include "mastrel.h"
#include "tessar.h"
#include "vkmframeplayer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <memory>

using namespace dialogtests;
using namespace testsupport;

namespace {

// Deleter for std::unique_ptr that hands the object back through its own Release() instead of
// delete; the engine module and both profiles come from factory calls and are freed this way when
// the test returns.
struct ReleaseObject {
    // A template, so one deleter serves IMastrel and IProfile alike.
    template <typename T>
    void operator()(T* object) const { object->Release(); }
};

} // namespace

// One long run whose steps build on each other: the backgrounds, music and thumbnails set on the
// canvas and the chapters made in step 4 are what the output manager builds into the disc in step
// 5. Reordering or dropping a step changes what the later checks see.
TEST(MenuDialogsDemo, BackgroundsMusicThumbnailsAndChaptersReachPagesAndDisc)
{
    // Static because QApplication keeps references to argc and argv, which must stay valid for as
    // long as the application object exists.
    static int argc = 1;
    static char name[] = "menu_dialogs_demo";
    static char* argv[] = {name, nullptr};
    // Must be set before QApplication is constructed; the offscreen platform lets widgets be shown
    // and grabbed without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Registers the pointer type by name with Qt's meta-type system, since the managers' signals
    // carry CKMTitleItem* arguments.
    qRegisterMetaType<CKMTitleItem*>("CKMTitleItem*");
    // Applied before any dialog or canvas is created, so they all pick up the program's style and
    // stylesheet.
    ApplySkin();

    IAVManager* media = Media();
    ASSERT_TRUE(media);
    // The engine module is looked up by name on the media manager and released through
    // ReleaseObject when the test ends.
    std::unique_ptr<AVBased::IMastrel, ReleaseObject> engine(static_cast<AVBased::IMastrel*>(media->QueryModule("IVantor")));
    ASSERT_TRUE(engine);
    // Both interfaces come from the engine and are kept as plain pointers that are never released
    // here; the pattern feeds the style manager and the disc project feeds the output manager.
    auto* pattern = static_cast<AVBased::IDVDPattern*>(engine->GetInterface("DiscPatternTemplate"));
    auto* disc = static_cast<AVBased::IDiscProject*>(engine->GetInterface("MastrelProject"));
    ASSERT_TRUE(pattern && disc);
    // Both profiles are handed to the output manager in step 5; loading fails the test early if
    // either XML file is missing.
    std::unique_ptr<IProfile, ReleaseObject> pal(CreateProfile());
    std::unique_ptr<IProfile, ReleaseObject> ntsc(CreateProfile());
    ASSERT_TRUE(pal->LoadFromFile((ProgramFolder() + "/Profile/PAL.xml").c_str()));
    ASSERT_TRUE(ntsc->LoadFromFile((ProgramFolder() + "/Profile/NTSC.xml").c_str()));

    CAppSetting settings;
    settings.dvdDisplayRatio = 0;
    settings.enableInstructionMenu = false;
    CKMProjectData project;
    project.SetAVManager(media);
    CKMMediaSrcMgr sources;
    sources.SetProjectData(&project);
    sources.SetAVManager(media);
    CKMMenuStyleMgr styles;
    styles.SetPatternInterface(pattern);
    styles.SetSettings(&settings);
    styles.LoadStyles(QString::fromStdString(ProgramFolder() + "/StandardTemplates"));
    CKMMenuMgr menus;
    menus.SetMenuStyleMgr(&styles);
    menus.SetProjectData(&project);
    menus.SetAVManager(media);
    menus.SetSettings(&settings);
    // The connections are made before InitFromSettings and before any import, so the menu manager
    // sees every title added, every content change and every chapter change from the source
    // manager.
    QObject::connect(&styles, QOverload<>::of(&CKMMenuStyleMgr::signal_MenuStyleChanged), &menus,
                     &CKMMenuMgr::slot_MenuStyleChanged);
    QObject::connect(&sources, &CKMMediaSrcMgr::signal_TitleAdded, &menus, &CKMMenuMgr::slot_TitleAdded);
    QObject::connect(&sources, &CKMMediaSrcMgr::signal_TitleContentChanged, &menus,
                     &CKMMenuMgr::slot_TitleContentChanged);
    QObject::connect(&sources, &CKMMediaSrcMgr::signal_TitleChapterChanged, &menus,
                     &CKMMenuMgr::slot_TitleChapterChanged);
    menus.InitFromSettings();

    // Two 12 s titles.
    QSignalSpy imported(&sources, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    // Each pass creates an empty title and imports a silent 12 s 320x240 clip into title i, then
    // waits up to 300 s for the import to finish before the next title is created.
    for (int i = 0; i < 2; ++i) {
        sources.slot_createTitle();
        sources.slot_ImportMediaFiles(QStringList{PlainClip(QString("demo title %1.mkv").arg(i + 1), 12, 320, 240, false)}, i);
        ASSERT_TRUE(imported.wait(300000));
    }
    // Scans the template list by display name; if several match, the last one is kept.
    const SinglePatternID* harbour = nullptr;
    for (const SinglePatternID& style : styles.GetStyleList())
        if (QString::fromUtf8(style.name) == "Harbour Blue")
            harbour = &style;
    ASSERT_TRUE(harbour);
    ASSERT_TRUE(styles.SwitchStyle(*harbour));
    // Menus are enabled only if the manager starts with them disabled; the assertion below covers
    // both cases.
    if (menus.IsMenuDisabled())
        menus.slot_setEnableMenus(true);
    ASSERT_FALSE(menus.IsMenuDisabled());
    CKMMenuItem* main = menus.GetMainMenu();
    ASSERT_TRUE(main);
    // The main menu comes first, followed by the title pages in the manager's order, so pages[1]
    // is the first title page.
    std::vector<CKMMenuItem*> pages{main};
    for (CKMMenuItem* page : menus.GetTitlePages())
        pages.push_back(page);
    ASSERT_GE(pages.size(), 2u);
    CKMMenuItem* titlePage = pages[1];

    // Each dialog is created once and reused by every step; the canvas opens them, and the seam's
    // responder runs the current script on them.
    VKMBGFrameSettingDlg backgroundDialog;
    backgroundDialog.SetAVManager(media);
    VKMBGMusicSettingDlg musicDialog;
    musicDialog.SetAVManager(media);
    VKMCustomThumbnailDlg thumbnailDialog;
    thumbnailDialog.SetAVManager(media);
    VKMMenuEditWidget canvas;
    canvas.SetBGFrameSettingDlg(&backgroundDialog);
    canvas.SetBGMusicSettingDlg(&musicDialog);
    canvas.SetCustomThumbnailDlg(&thumbnailDialog);
    QObject::connect(&canvas, &VKMMenuEditWidget::signal_MenuBGFrameApplyToAll, &menus,
                     &CKMMenuMgr::slot_MenuBGFrameApplyToAll);
    QObject::connect(&canvas, &VKMMenuEditWidget::signal_MenuMusicApplyToAll, &menus,
                     &CKMMenuMgr::slot_MenuMusicApplyToAll);
    QObject::connect(&canvas, &VKMMenuEditWidget::signal_ThumbnailApplyToAll, &menus,
                     &CKMMenuMgr::slot_ThumbnailApplyToAll);
    // The canvas needs a real size and must be exposed, because SceneColour reads colours from a
    // grab of its viewport.
    canvas.resize(760, 600);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    // Constructed after the dialogs and the canvas, so from here on every dialog or box they raise
    // is answered by seam.script or recorded in seam.boxes.
    Seam seam;

    // 1. The picture for every page.
    canvas.slot_SetMenuData(main);
    // With Apply to all ticked, a single edit from the main menu must reach every page.
    seam.script = seam.PictureBackground(true);
    canvas.slot_EditBGFrame();
    for (CKMMenuItem* page : pages) {
        // Worked number: the 1000x500 picture scaled to width 720 is 360 rows high and is centred
        // in 540, so yellow runs from row 90 to row 450, and rows 88 and 452 fall in the black
        // bands.
        ASSERT_EQ(page->GetBGFrame()->GetKind(), 3);
        const QImage picture = QImage(page->GetBGFrame()->GetImagePath()).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(picture.size(), QSize(720, 540));
        EXPECT_TRUE(Near(picture.pixel(360, 92), qRgb(255, 255, 0)));
        EXPECT_TRUE(Near(picture.pixel(360, 88), qRgb(0, 0, 0)));
        EXPECT_TRUE(Near(picture.pixel(360, 452), qRgb(0, 0, 0)));
        // Each page is shown in turn, so the canvas check applies to that page's own background.
        canvas.slot_SetMenuData(page);
        EXPECT_TRUE(Close(SceneColour(canvas, QPointF(5, 100)), qRgb(255, 255, 0))) << "yellow band on the canvas";
        EXPECT_TRUE(Close(SceneColour(canvas, QPointF(5, 40)), qRgb(0, 0, 0))) << "black above it";
    }

    // The main menu plays 00:00:02 to 00:00:04 of the colour clip.
    canvas.slot_SetMenuData(main);
    // The clip is red from 0 to 2 s, green from 2 to 4 s and blue from 4 to 6 s, so a 2 to 4 s
    // segment shows green on the canvas.
    seam.script = seam.ClipBackground(2, 4);
    canvas.slot_EditBGFrame();
    CKMMenuBGFrame* mainBackground = main->GetBGFrame();
    ASSERT_EQ(mainBackground->GetKind(), 1);
    const std::string info = ShellOutput(ShellQuote(ProgramFolder() + "/seix") + " info " +
                                         ShellQuote(S(mainBackground->GetSeixPath())));
    EXPECT_NE(info.find("1 clips"), std::string::npos) << info;
    EXPECT_NE(info.find("[2000..4000 ms]"), std::string::npos) << info;
    EXPECT_NE(ReadFile(S(mainBackground->GetSeixPath())).find("pad=\"0 320 0 320\""), std::string::npos);
    EXPECT_TRUE(Close(SceneColour(canvas, QPointF(8, 200)), qRgb(0, 128, 0))) << "the canvas is green";
    // Apply to all was left unticked, so the title page keeps the picture set in step 1.
    EXPECT_EQ(titlePage->GetBGFrame()->GetKind(), 3);

    // A title page takes the frame at 5 s: a blue still, no timeline.
    canvas.slot_SetMenuData(titlePage);
    // The player is seeked through the dialog's own frame player; 5000 ms falls in the blue third
    // of the clip. The resulting still leaves an empty timeline file, which is what the size check
    // of 0 tests.
    seam.script = seam.FrameBackground(5000, [](QDialog* d, int ms) {
        static_cast<VKMBGFrameSettingDlg*>(d)->GetFramePlayer()->Seek(ms);
    });
    canvas.slot_EditBGFrame();
    EXPECT_EQ(titlePage->GetBGFrame()->GetKind(), 2);
    EXPECT_TRUE(Near(QImage(titlePage->GetBGFrame()->GetImagePath()).pixel(360, 270), qRgb(0, 0, 255), 60));
    EXPECT_EQ(QFileInfo(titlePage->GetBGFrame()->GetSeixPath()).size(), 0);

    // A text file as video: the warning, and Enter changes nothing.
    const QString text = Folder() + "/demo text.mp4";
    WriteFile(S(text), "only words\n");
    seam.boxes.clear();
    // Return is pressed while the warning is up, then the dialog is rejected, so its result tells
    // the canvas to apply nothing and the title page keeps its still.
    seam.script = [&](QDialog* d) {
        Click(d, "rbtnVideo");
        seam.responder.files = QStringList{text};
        Click(d, "btnBrowseVideo");
        QTest::keyClick(d, Qt::Key_Return);
        d->reject();
    };
    canvas.slot_EditBGFrame();
    EXPECT_EQ(seam.boxes, QStringList{"Invalid Video File."});
    EXPECT_EQ(titlePage->GetBGFrame()->GetKind(), 2);

    // 2. Music on the main menu; Default brings the template's back.
    canvas.slot_SetMenuData(main);
    // A copy of the template's music, taken before any edit, against which the Default button is
    // checked.
    CKMMenuBGMusic templateMusic(*main->GetBGMusic());
    // Kept in a variable so the same answers can be replayed after Default: the slider's 150 is
    // read back as a volume of 1.5.
    const Seam::Script editMusic = seam.Music();
    seam.script = editMusic;
    canvas.slot_EditBGMusic();
    CKMMenuBGMusic* music = main->GetBGMusic();
    EXPECT_TRUE(music->IsEnabled());
    EXPECT_EQ(music->GetFilePath(), QDir::toNativeSeparators(TwoToneMusic()));
    EXPECT_EQ(music->GetStartTime().GetMilliseconds(), 5000);
    EXPECT_EQ(music->GetEndTime().GetMilliseconds(), 15000);
    EXPECT_NEAR(music->GetVolume(), 1.5, 1e-9);
    EXPECT_TRUE(music->IsFadeIn() && music->IsFadeOut());
    seam.script = [&](QDialog* d) {
        Click(d, "btnDefault");
        PressOk(d);
    };
    canvas.slot_EditBGMusic();
    EXPECT_EQ(music->GetFilePath(), templateMusic.GetFilePath());
    EXPECT_EQ(music->IsEnabled(), templateMusic.IsEnabled());
    EXPECT_NEAR(music->GetVolume(), templateMusic.GetVolume(), 1e-9);
    // Replaying the edit after Default shows that the dialog still accepts a start time of 5 s
    // once the template's values have been restored.
    seam.script = editMusic;
    canvas.slot_EditBGMusic();
    EXPECT_EQ(music->GetStartTime().GetMilliseconds(), 5000);

    // 3. The title page's thumbnails: a picture, then a clip from 2 s.
    canvas.slot_SetMenuData(titlePage);
    std::vector<CKMMenuThumbnail*> thumbnails;
    std::vector<VKMMenuPicItem*> thumbItems;
    for (CKMMenuVisibleElem* e : titlePage->GetElements(KM_ELEM_THUMBNAIL_BUTTON)) {
        thumbnails.push_back(static_cast<CKMMenuThumbnailButton*>(e)->GetThumbnail());
        thumbItems.push_back(canvas.FindPicItem(e));
    }
    ASSERT_GE(thumbnails.size(), 2u);
    ASSERT_TRUE(thumbItems[0] && thumbItems[1]);
    // The canvas customizes the thumbnail of the selected item, so the selection is cleared first
    // and exactly one item is left selected.
    canvas.GetScene()->clearSelection();
    thumbItems[0]->setSelected(true);
    seam.script = seam.Thumbnail(true);
    canvas.slot_CustomizeThumbnail();
    // The picture gives source kind 5 here and the clip gives kind 3 below; the checks use only
    // these values.
    EXPECT_EQ(thumbnails[0]->GetSourceKind(), 5);
    const QRectF area0 = thumbItems[0]->mapRectToScene(thumbItems[0]->GetThumbnailArea());
    EXPECT_TRUE(Close(SceneColour(canvas, area0.center()), qRgb(255, 255, 0))) << "yellow inside the frame";
    canvas.GetScene()->clearSelection();
    thumbItems[1]->setSelected(true);
    seam.script = seam.Thumbnail(false);
    canvas.slot_CustomizeThumbnail();
    EXPECT_EQ(thumbnails[1]->GetSourceKind(), 3);
    // The clip is read from 2 s, where it is green, and editing the second thumbnail must leave
    // the first one on its picture.
    EXPECT_TRUE(Near(QImage(thumbnails[1]->GetPicturePath()).pixel(360, 150), qRgb(0, 128, 0), 60));
    EXPECT_EQ(thumbnails[0]->GetSourceKind(), 5);

    // 4. "Create Chapters" on title 1.
    VKMChapterSettingDlg chapters(media);
    chapters.SetProjectData(&project);
    QObject::connect(&chapters, &VKMChapterSettingDlg::signal_setTitleChapters, &sources,
                     &CKMMediaSrcMgr::slot_setTitleChapters);
    CKMTitleItem* first = project.GetTitleAt(0);
    chapters.SetCurrentTitle(first);
    chapters.show();
    // With a 1 s interval the second recorded box holds the minimum-interval message;
    // boxes.value(1) yields an empty string if fewer boxes were shown, so the check fails instead
    // of crashing.
    Click(&chapters, "rbtnInsertByDuration");
    Child<QTimeEdit>(&chapters, "tEdtDuration")->setTime(QTime(0, 0, 1));
    seam.boxes.clear();
    Click(&chapters, "btnInsertByDuration");
    EXPECT_EQ(seam.boxes.value(1), "The time interval between chapters must be longer than or equal to 1s");
    Child<QTimeEdit>(&chapters, "tEdtDuration")->setTime(QTime(0, 0, 3));
    Click(&chapters, "btnInsertByDuration");
    // A 3 s interval on the 12 s title gives four chapters, and each chapter's thumbnail is
    // rendered at 720x540.
    ASSERT_EQ(chapters.GetCurrentTitle()->GetChapterCount(), 4);
    EXPECT_EQ(QImage(chapters.GetCurrentTitle()->GetChapterAt(3)->GetThumbnailPath()).size(), QSize(720, 540));
    Click(&chapters, "rbtnInsertEvenly");
    Child<QSpinBox>(&chapters, "spbChapterCount")->setValue(3);
    Click(&chapters, "btnInsertEvenly");
    ASSERT_TRUE(chapters.GetFramePlayer()->Seek(6000));
    Click(&chapters, "btnInsert");
    ASSERT_TRUE(chapters.GetFramePlayer()->Seek(8500));
    Click(&chapters, "btnInsert");
    Click(&chapters, "btnNextTitle");
    Click(&chapters, "btnPreTitle");
    // OK sends the edited chapters through signal_setTitleChapters to the source manager. The
    // expected list 0, 4, 6 and 8 s contains the even split and the 6 s insert, with no chapter at
    // 8.5 s.
    PressOk(&chapters);
    ASSERT_EQ(first->GetChapterCount(), 4);
    const int expected[] = {0, 4000, 6000, 8000};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(first->GetChapterAt(i)->GetStartTime().GetMilliseconds(), expected[i]);

    // 5. The disc: chapters, the main menu's clip and its music.
    settings.outputPath = QString::fromStdString(MakeTempDir("dialogs out"));
    CKMOutputMgr output(&settings);
    output.SetProjectData(&project);
    output.SetAVManager(media);
    output.SetDiscProject(disc);
    output.SetPALProfile(pal.get());
    output.SetNTSCProfile(ntsc.get());
    output.SetMenuMgr(&menus);
    output.SetTVStandard(0);
    output.SetMenuMode(1);
    output.SetDiscOutput(false);
    output.SetISOOutput(false);
    // Only folder output is requested, so RunEngine's listing of the output path finds the DVD
    // folder and no disc or ISO is written.
    output.SetFolderOutput(true);
    output.BuildProject();
    std::string printed;
    // An empty result means the engine did not print exit=0; its output in printed then explains
    // the failure.
    const std::string dvd = RunEngine(output, &printed);
    ASSERT_FALSE(dvd.empty()) << printed;
    const std::string titles = DvdTitlesOf(dvd);
    EXPECT_NE(titles.find("Chapter: 04"), std::string::npos) << titles;
    // Title 1's chapters start at 0, 4, 6 and 8 s: lengths 4, 2, 2, 4 s,
    // each within a GOP (12 frames).
    const std::vector<double> lengths = FirstTitleChapterLengths(titles);
    const double wanted[] = {4, 2, 2, 4};
    ASSERT_EQ(lengths.size(), 4u) << titles;
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(lengths[i], wanted[i], 0.5) << titles;
    std::string frames = MakeTempDir("dialogs frames");
    // The main menu lies in the manager's menu or, in three-level mode, in
    // the first title set's.
    std::string menuVob = dvd + "/VIDEO_TS/VIDEO_TS.VOB";
    // Falls back to the first title set's menu file when the manager's menu file was not written.
    if (!PathExists(menuVob))
        menuVob = dvd + "/VIDEO_TS/VTS_01_0.VOB";
    // Frame index 10 is zero-based, so the 11th frame is taken; the comma is escaped for ffmpeg's
    // filter parser. On failure the folder listing, the engine output and the menu tags of the
    // project XML are printed.
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -i " + ShellQuote(menuVob) +
                       " -vf \"select=eq(n\\,10)\" -frames:v 1 " + ShellQuote(frames + "/menu.png")),
              0)
        << ShellOutput("find " + ShellQuote(dvd) + " -maxdepth 2 | head -30") << printed
        << ShellOutput("grep -o '<[A-Za-z]*[Mm]enu[^>]*>' " + ShellQuote(output.GetProjectXmlPath().toStdString()) +
                       " | head -20");
    const QImage menu(QString::fromStdString(frames + "/menu.png"));
    ASSERT_FALSE(menu.isNull());
    // Free background left of the buttons, the page's (8, 200) on PAL rows.
    const QRgb free = menu.pixel(8, 200 * 576 / 540);
    EXPECT_TRUE(Near(free, qRgb(0, 128, 0), 70)) << "green main menu: " << std::hex << free;
    // The frame is written one level above the process folder, where it stays for a person to look
    // at.
    menu.save(QString::fromStdString(ProcessFolder() + "/../menu-dialogs-demo-menu.png"));
}
