// Edits made on the menu canvas reach the disc: a main-menu text turned red
// and a button dragged elsewhere, with the real media manager, engine
// objects and shipped template, read back from the engine project and from
// the pictures of the menu the engine makes.
#include "VKMFontDlg.h"
#include "colorlisteditor.h"
#include "VKMMenuEditWidget.h"
#include "VKMMenuPicItem.h"
#include "VKMMenuTextItem.h"
#include "ckmmediasrcmgr.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmmenustylemgr.h"
#include "ckmmenutext.h"
#include "ckmmenutextbutton.h"
#include "ckmoutputmgr.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "disc_project.h"
#include "dravik.h"
#include "dvd_probe.h"
#include "dvd_titles.h"
#include "dvdpattern.h"
#include "mastrel.h"
#include "media_fixtures.h"
#include "tessar.h"
#include "private_home.h"
#include "test_environment.h"

#include <QApplication>
#include <QComboBox>
#include <QGraphicsView>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace testsupport;

namespace {

// Turns the helper's std::string paths into QString for the Qt managers.
QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Deleter for unique_ptr that calls Release() instead of delete, for objects given out by
// CreateAVManager, QueryModule and CreateProfile.
struct Releaser {
    template <typename T>
    void operator()(T* object) const { object->Release(); }
};

void Import(CKMMediaSrcMgr& sources, const QStringList& files, int title)
{
    // Created before the import starts, so a finish signal sent during the call is still caught;
    // ASSERT_TRUE fails the test but returns only from this helper.
    QSignalSpy done(&sources, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    sources.slot_ImportMediaFiles(files, title);
    ASSERT_TRUE(done.wait(300000));
}

// Drags on the canvas's view between two scene points.
void Drag(VKMMenuEditWidget& canvas, const QPointF& from, const QPointF& to)
{
    QGraphicsView* view = canvas.GetView();
    QWidget* vp = view->viewport();
    // Four evenly spaced moves with the left button held, then a release at the target, like a
    // user's drag.
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, view->mapFromScene(from));
    for (int i = 1; i <= 4; ++i) {
        const QPoint p = view->mapFromScene(from + (to - from) * (i / 4.0));
        QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, view->mapFromScene(to));
}

// A rectangle of the 720 x 540 page in the rows of a PAL picture.
QRect OnDisc(const QRect& r)
{
    // Columns stay the same and rows are scaled by 576/540. A top of 100 maps to 57600 / 540 =
    // 106; a bottom of 199 maps to (200 × 576 / 540) − 1 = 213 − 1 = 212, the row just before
    // where the next page row would begin.
    return QRect(QPoint(r.left(), r.top() * 576 / 540), QPoint(r.right(), (r.bottom() + 1) * 576 / 540 - 1));
}

int Count(const QImage& picture, const QRect& box, const std::function<bool(QRgb, QPoint)>& test)
{
    int n = 0;
    // The box is clipped to the picture, so parts of a rectangle outside the picture are skipped
    // rather than read.
    for (int y = std::max(0, box.top()); y <= std::min(picture.height() - 1, box.bottom()); ++y)
        for (int x = std::max(0, box.left()); x <= std::min(picture.width() - 1, box.right()); ++x)
            n += test(picture.pixel(x, y), QPoint(x, y));
    return n;
}

int Difference(QRgb a, QRgb b)
{
    // Sum of the absolute red, green and blue differences, from 0 to 765.
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

} // namespace

TEST(MenuCanvasDisc, ARedTextAndAMovedButtonReachTheDisc)
{
    // The private home is set up before QApplication is built.
    UsePrivateHome("canvas-disc-home");
    // Static, because QApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "menu_canvas_disc_demo";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    std::unique_ptr<IAVManager, Releaser> media(CreateAVManager((ProgramFolder() + "/").c_str(), 0));
    ASSERT_TRUE(media);
    std::unique_ptr<AVBased::IMastrel, Releaser> engine(
        static_cast<AVBased::IMastrel*>(media->QueryModule("IVantor")));
    ASSERT_TRUE(engine);
    auto* pattern = static_cast<AVBased::IDVDPattern*>(engine->GetInterface("DiscPatternTemplate"));
    auto* disc = static_cast<AVBased::IDiscProject*>(engine->GetInterface("MastrelProject"));
    ASSERT_TRUE(pattern && disc);
    std::unique_ptr<IProfile, Releaser> pal(CreateProfile());
    std::unique_ptr<IProfile, Releaser> ntsc(CreateProfile());
    ASSERT_TRUE(pal->LoadFromFile((ProgramFolder() + "/Profile/PAL.xml").c_str()));
    ASSERT_TRUE(ntsc->LoadFromFile((ProgramFolder() + "/Profile/NTSC.xml").c_str()));

    CAppSetting settings;
    settings.dvdDisplayRatio = 0;
    settings.enableInstructionMenu = false;
    CKMProjectData project;
    project.SetAVManager(media.get());
    CKMMediaSrcMgr sources;
    sources.SetProjectData(&project);
    sources.SetAVManager(media.get());
    CKMMenuStyleMgr styles;
    styles.SetPatternInterface(pattern);
    styles.SetSettings(&settings);
    styles.LoadStyles(Q(ProgramFolder() + "/StandardTemplates"));
    CKMMenuMgr menus;
    menus.SetMenuStyleMgr(&styles);
    menus.SetProjectData(&project);
    menus.SetAVManager(media.get());
    menus.SetSettings(&settings);
    // Only the style and title links are made here; chapters are never changed in this test.
    QObject::connect(&styles, QOverload<>::of(&CKMMenuStyleMgr::signal_MenuStyleChanged), &menus,
                     &CKMMenuMgr::slot_MenuStyleChanged);
    QObject::connect(&sources, &CKMMediaSrcMgr::signal_TitleAdded, &menus, &CKMMenuMgr::slot_TitleAdded);
    QObject::connect(&sources, &CKMMediaSrcMgr::signal_TitleContentChanged, &menus,
                     &CKMMenuMgr::slot_TitleContentChanged);
    if (SinglePatternID* current = styles.GetCurrentStyle())
        styles.SelectStyle(*current);
    menus.InitFromSettings();
    ASSERT_FALSE(menus.IsMenuDisabled());

    // Two four-second clips, the second with the smptebars pattern, imported into titles 0 and 1.
    std::string clips = MakeTempDir("canvas clips");
    mediafixtures::ClipSpec spec;
    spec.seconds = 4;
    mediafixtures::MakeClip(clips + "/one.mkv", spec);
    spec.pattern = "smptebars";
    mediafixtures::MakeClip(clips + "/two.mkv", spec);
    sources.slot_createTitle();
    sources.slot_createTitle();
    Import(sources, {Q(clips + "/one.mkv")}, 0);
    Import(sources, {Q(clips + "/two.mkv")}, 1);

    const SinglePatternID* harbour = nullptr;
    for (const SinglePatternID& style : styles.GetStyleList())
        if (QString::fromUtf8(style.name) == "Harbour Blue")
            harbour = &style;
    ASSERT_TRUE(harbour);
    ASSERT_TRUE(styles.SwitchStyle(*harbour));
    CKMMenuItem* main = menus.GetMainMenu();
    ASSERT_TRUE(main);

    // The canvas at the page's own size, as the user sees it.
    VKMMenuEditWidget canvas;
    // Only text removal is linked from the canvas to the menu manager in this test.
    QObject::connect(&canvas, &VKMMenuEditWidget::signal_RemoveText, &menus, &CKMMenuMgr::slot_RemoveText);
    canvas.resize(720, 540);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    // The page is shown only after the window is exposed, so item positions map to real viewport
    // pixels.
    canvas.slot_SetMenuData(main);

    CKMMenuText* heading = nullptr;
    for (CKMMenuVisibleElem* e : main->GetElements(KM_ELEM_TEXT))
        if (static_cast<CKMMenuText*>(e)->GetText() == "My DVD")
            heading = static_cast<CKMMenuText*>(e);
    ASSERT_TRUE(heading);
    CKMMenuTextButton* play = nullptr;
    for (CKMMenuVisibleElem* e : main->GetElements(KM_ELEM_TEXT_BUTTON))
        if (static_cast<CKMMenuButton*>(e)->GetButtonFunction() == e_BtnPlayAll)
            play = static_cast<CKMMenuTextButton*>(e);
    ASSERT_TRUE(play);

    // The heading turns red from the font panel.
    VKMMenuTextItem* headingItem = canvas.FindTextItem(heading);
    ASSERT_TRUE(headingItem);
    // Clicking the heading's inner rect opens the font panel, and choosing red there sets the
    // model's colour at once.
    QTest::mouseClick(canvas.GetView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      canvas.GetView()->mapFromScene(headingItem->mapToScene(headingItem->GetInnerRect().center())));
    ASSERT_TRUE(canvas.GetFontPanel()->isVisible());
    QComboBox* colours = canvas.GetFontPanel()->cbxColor;
    colours->setCurrentIndex(colours->findData(QColor(Qt::red)));
    ASSERT_EQ(heading->GetColor(), QColor(Qt::red));

    // "Play" dragged by its text down the page, the whole button with it.
    const QRect before = play->GetRect();
    const QRect textBefore = play->GetText()->GetRect();
    VKMMenuTextItem* playText = canvas.FindTextItem(play->GetText());
    ASSERT_TRUE(playText);
    // One pixel inside the top-left of the button's text item, on its band, so the drag carries
    // the whole button and its text together by (20, 230).
    const QPointF band = playText->mapToScene(playText->boundingRect().topLeft() + QPointF(1, 1));
    Drag(canvas, band, band + QPointF(20, 230));
    const QRect moved = play->GetRect();
    ASSERT_EQ(moved, before.translated(20, 230));
    const QRect textMoved = play->GetText()->GetRect();
    ASSERT_EQ(textMoved.topLeft(), textBefore.topLeft() + QPoint(20, 230));

    // The output settings write a folder only, with no disc and no ISO.
    settings.outputPath = Q(MakeTempDir("canvas out"));
    CKMOutputMgr output(&settings);
    output.SetProjectData(&project);
    output.SetAVManager(media.get());
    output.SetDiscProject(disc);
    output.SetPALProfile(pal.get());
    output.SetNTSCProfile(ntsc.get());
    output.SetMenuMgr(&menus);
    output.SetTVStandard(0);
    output.SetMenuMode(1);
    output.SetDiscOutput(false);
    output.SetISOOutput(false);
    output.SetFolderOutput(true);
    output.BuildProject();

    // The engine project holds the moved button, scaled to the PAL rows.
    ASSERT_TRUE(disc->Load(output.GetProjectXmlPath().toUtf8().constData()));
    const AVBased::DiscProjectData* data = disc->GetProjectData();
    ASSERT_GE(data->vmgmMenuPgcCount, 1);
    const AVBased::DiscMenuPGC& mainPgc = data->vmgmMenuPgcs[0];
    // The page's buttons are written in the page's order.
    const std::vector<CKMMenuVisibleElem*> buttons = main->GetElements(KM_ELEM_ALL_BUTTONS);
    // The button's index in page order; if play were missing, find returns end and at equals the
    // size, which ASSERT_LT rejects.
    const int at = int(std::find(buttons.begin(), buttons.end(), play) - buttons.begin());
    ASSERT_EQ(mainPgc.buttonCount, int(buttons.size()));
    ASSERT_LT(at, int(buttons.size()));
    const AVBased::DiscButton* written = &mainPgc.buttons[at];
    EXPECT_EQ(written->function, 0u); // play the first title
    EXPECT_EQ(written->vtsID, 1);
    // x is written unscaled and y scaled to PAL rows; xd and yd are the exclusive right and bottom
    // edges. A moved top of 300 is written as 300 × 576 / 540 = 320.
    EXPECT_EQ(written->x0, moved.left());
    EXPECT_EQ(written->y0, moved.top() * 576 / 540);
    EXPECT_EQ(written->xd, moved.right() + 1);
    EXPECT_EQ(written->yd, (moved.bottom() + 1) * 576 / 540);

    // The engine makes the disc; its menus and titles are there.
    std::string printed = ShellOutput(ShellQuote(ProgramFolder() + "/mastrel-run") + " " +
                                      ShellQuote(output.GetProjectXmlPath().toStdString()) + " 2>&1; echo exit=$?");
    ASSERT_NE(printed.find("exit=0"), std::string::npos) << printed;
    // Takes the first subfolder of the output folder; the trailing newline and slash from ls are
    // trimmed before it is used.
    std::string dvd = ShellOutput("cd " + ShellQuote(output.GetOutputPath().toStdString()) +
                                  " && ls -d */ 2>/dev/null | head -1");
    while (!dvd.empty() && (dvd.back() == '\n' || dvd.back() == '/'))
        dvd.pop_back();
    ASSERT_FALSE(dvd.empty()) << printed;
    dvd = output.GetOutputPath().toStdString() + "/" + dvd;
    std::string titles = DvdTitlesOf(dvd);
    EXPECT_NE(titles.find("Title: 02"), std::string::npos) << titles;
    std::vector<dvdprobe::MenuPgc> menuPgcs = dvdprobe::MenuPgcs(dvd, 0);
    ASSERT_FALSE(menuPgcs.empty());

    // A picture of the main menu as the player decodes it.
    std::string frames = MakeTempDir("canvas frames");
    // ffmpeg writes frame number 10 of the menu VOB as one PNG; the comma in the filter is escaped
    // so it is not read as a filter separator.
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -i " + ShellQuote(dvd + "/VIDEO_TS/VIDEO_TS.VOB") +
                       " -vf \"select=eq(n\\,10)\" -frames:v 1 " + ShellQuote(frames + "/menu.png")),
              0);
    QImage menu(Q(frames + "/menu.png"));
    ASSERT_EQ(menu.size(), QSize(720, 576));
    if (const char* shots = std::getenv("DVDSTUDIO_SCREENSHOTS"))
        menu.save(QString::fromLocal8Bit(shots) + "/menu-canvas-disc-main.png");
    // The template background is scaled to the PAL picture size in RGB32, so its pixels compare
    // directly with the decoded menu.
    QImage background = QImage(main->GetBGFrame()->GetImagePath())
                            .scaled(720, 576, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(background.isNull());

    // The heading is red where it stands.
    const int red = Count(menu, OnDisc(heading->GetRect()), [](QRgb c, QPoint) {
        return qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90;
    });
    EXPECT_GT(red, 60) << "red pixels in the heading";
    // "Play" stands at its new place; where it was, the background shows.
    auto changed = [&](QRgb c, QPoint p) { return Difference(c, background.pixel(p)) > 90; };
    const int atNew = Count(menu, OnDisc(textMoved), changed);
    const int atOld = Count(menu, OnDisc(textBefore), changed);
    EXPECT_GT(atNew, 40) << "text pixels at the new place";
    // Almost nothing but background may remain where the text stood before the drag.
    EXPECT_LT(atOld, 8) << "pixels off the background at the old place";
}
