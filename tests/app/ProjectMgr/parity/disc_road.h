// The disc's side of a parity test: sources imported through the manager,
// the output folder's disc and a frame of a VOB decoded with FFmpeg.
#pragma once

#include "cappsetting.h"
#include "ckmmediasrcmgr.h"
#include "ckmmenumgr.h"
#include "ckmmenustylemgr.h"
#include "ckmpicgroupitem.h"
#include "ckmpicitem.h"
#include "ckmoutputmgr.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "disc_project.h"
#include "dravik.h"
#include "dvdpattern.h"
#include "mastrel.h"
#include "released.h"
#include "tessar.h"
#include "test_environment.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QRectF>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>

namespace parity {

// A disc's shape and TV standard, named as the test cases are.
struct DiscCase {
    int ratio;    // 0 4:3, 1 16:9
    int standard; // 0 PAL, 1 NTSC
    const char* name;

    int DiscRows() const { return standard == 0 ? 576 : 480; }
    double FramesPerSecond() const { return standard == 0 ? 25.0 : 30000.0 / 1001.0; }
    // The rows of the title's canvas (720 wide), before the disc's scaling.
    double TitleRows() const { return ratio == 1 ? 404 : 540; }
};

inline std::ostream& operator<<(std::ostream& out, const DiscCase& c)
{
    return out << c.name;
}

// Every shape in every standard.
inline const DiscCase kDiscCases[] = {
    {0, 0, "4x3_PAL"}, {1, 0, "16x9_PAL"}, {0, 1, "4x3_NTSC"}, {1, 1, "16x9_NTSC"}};

inline std::string DiscCaseName(const ::testing::TestParamInfo<DiscCase>& info)
{
    return info.param.name;
}

// The media libraries, the engine and both TV standards' profiles, opened
// once for a test suite as the program opens them.
struct DiscEngine {
    testsupport::Released<IAVManager> media;
    testsupport::Released<AVBased::IMastrel> engine;
    AVBased::IDVDPattern* pattern = nullptr;
    AVBased::IDiscProject* disc = nullptr;
    testsupport::Released<IProfile> pal;
    testsupport::Released<IProfile> ntsc;

    void Open()
    {
        const std::string programs = testsupport::ProgramFolder();
        media.reset(CreateAVManager((programs + "/").c_str(), 0));
        ASSERT_TRUE(media);
        engine.reset(static_cast<AVBased::IMastrel*>(media->QueryModule("IVantor")));
        ASSERT_TRUE(engine);
        pattern = static_cast<AVBased::IDVDPattern*>(engine->GetInterface("DiscPatternTemplate"));
        disc = static_cast<AVBased::IDiscProject*>(engine->GetInterface("MastrelProject"));
        ASSERT_TRUE(pattern && disc);
        pal.reset(CreateProfile());
        ntsc.reset(CreateProfile());
        ASSERT_TRUE(pal->LoadFromFile((programs + "/Profile/PAL.xml").c_str()));
        ASSERT_TRUE(ntsc->LoadFromFile((programs + "/Profile/NTSC.xml").c_str()));
    }
    void Close()
    {
        pal.reset();
        ntsc.reset();
        engine.reset();
        media.reset();
    }
};

inline QImage DecodedFrame(const std::string& vob, int index, const std::string& folder, const std::string& name)
{
    const std::string png = folder + "/" + name + ".png";
    if (testsupport::RunShell("ffmpeg -nostdin -v error -i " + testsupport::ShellQuote(vob) +
                              " -vf \"select=eq(n\\," + std::to_string(index) + ")\" -frames:v 1 -y " +
                              testsupport::ShellQuote(png)) != 0)
        return QImage();
    return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
}

inline std::string FirstFolder(const std::string& out)
{
    std::string found =
        testsupport::ShellOutput("cd " + testsupport::ShellQuote(out) + " && ls -d */ 2>/dev/null | head -1");
    while (!found.empty() && (found.back() == '\n' || found.back() == '/'))
        found.pop_back();
    return found.empty() ? std::string() : out + "/" + found;
}

inline void Import(CKMMediaSrcMgr& sources, const QStringList& files, int title)
{
    QSignalSpy done(&sources, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    sources.slot_ImportMediaFiles(files, title);
    ASSERT_TRUE(done.wait(300000));
}

// The project and its source manager, wired as the main window wires them.
inline void WireSources(CKMMediaSrcMgr& sources, CKMProjectData& project, IAVManager* media)
{
    project.SetAVManager(media);
    sources.SetProjectData(&project);
    sources.SetAVManager(media);
    sources.SetBlackBG4x3Path(":/blackbg4x3.png");
    sources.SetBlackBG16x9Path(":/blackbg16x9.png");
}

// A new title holding a slideshow of `files`, each picture shown three
// seconds without a transition, so each slide's middle frame is the slide
// alone.
inline void ImportSlideshow(CKMMediaSrcMgr& sources, CKMProjectData& project, const QStringList& files,
                            CKMTitleItem** title, CKMPicGroupItem** show)
{
    const int index = project.GetTitleCount();
    sources.slot_createTitle();
    ASSERT_NO_FATAL_FAILURE(Import(sources, files, index));
    *title = project.GetTitleAt(index);
    ASSERT_TRUE(*title);
    *show = (*title)->GetLastPicGroup();
    ASSERT_TRUE(*show);
    ASSERT_EQ((*show)->GetChildCount(), files.size());
    for (CKMPicItem* picture : (*show)->GetPictureList()) {
        picture->SetDuration(CBaseTime(3.0));
        picture->SetTransitionType(0);
    }
    (*show)->UpdateDuration();
    (*title)->UpdateDuration();
}

// The settings at the disc's shape, the project and its sources, wired as
// the main window wires them.
struct DiscSources {
    CAppSetting settings;
    CKMProjectData project;
    CKMMediaSrcMgr sources;

    DiscSources(IAVManager* media, int ratio)
    {
        settings.dvdDisplayRatio = ratio;
        settings.enableInstructionMenu = false;
        WireSources(sources, project, media);
    }
};

// The output manager set to write the project as a DVD folder (no disc, no
// image) in the TV standard given (0 PAL, 1 NTSC).
inline void AimAtFolder(CKMOutputMgr& output, CKMProjectData& project, IAVManager* media,
                        AVBased::IDiscProject* disc, IProfile* pal, IProfile* ntsc, int standard, int menuMode)
{
    output.SetProjectData(&project);
    output.SetAVManager(media);
    output.SetDiscProject(disc);
    output.SetPALProfile(pal);
    output.SetNTSCProfile(ntsc);
    output.SetTVStandard(standard);
    output.SetMenuMode(menuMode);
    output.SetDiscOutput(false);
    output.SetISOOutput(false);
    output.SetFolderOutput(true);
}

// The editor's frame (720 x 540) mapped onto the title's canvas as the disc
// fits the picture there.
inline QRectF OnTitleCanvas(CKMPicItem* picture, const QRect& r, double width, double height)
{
    const double pw = picture->TurnedSize().width(), ph = picture->TurnedSize().height();
    const double scale = std::min(width / pw, height / ph);
    const QRect image = picture->GetImageRect();
    const double k = pw * scale / image.width();
    const double left = (width - pw * scale) / 2, top = (height - ph * scale) / 2;
    return QRectF(left + (r.left() - image.left()) * k, top + (r.top() - image.top()) * k, r.width() * k,
                  r.height() * k);
}

// Runs the engine on the project the output manager built: the DVD folder,
// or "" when there is none; what the engine printed goes in `printed`.
inline std::string RunEngine(const CKMOutputMgr& output, std::string* printed)
{
    *printed = testsupport::ShellOutput(testsupport::ShellQuote(testsupport::ProgramFolder() + "/mastrel-run") + " " +
                                        testsupport::ShellQuote(output.GetProjectXmlPath().toStdString()) +
                                        " 2>&1; echo exit=$?");
    if (printed->find("exit=0") == std::string::npos)
        return std::string();
    return FirstFolder(output.GetOutputPath().toStdString());
}

// Polls `done` with the events running until it holds or `ms` pass.
template <typename Condition>
bool WaitFor(Condition done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(20);
    return done();
}

// The project, its sources, the shipped templates and the menus, wired as
// the main window wires them, at the disc's shape.
struct Studio : DiscSources {
    CKMMenuStyleMgr styles;
    CKMMenuMgr menus;

    // `remark`: the remark page a new user's settings have.
    Studio(const DiscEngine& road, int ratio, bool remark = false) : DiscSources(road.media.get(), ratio)
    {
        settings.enableInstructionMenu = remark;
        styles.SetPatternInterface(road.pattern);
        styles.SetSettings(&settings);
        styles.LoadStyles(QString::fromStdString(testsupport::ProgramFolder() + "/StandardTemplates"));
        // As the main window does: the look is chosen before the menus listen.
        if (SinglePatternID* current = styles.GetCurrentStyle())
            styles.SelectStyle(*current);
        menus.SetMenuStyleMgr(&styles);
        menus.SetProjectData(&project);
        menus.SetAVManager(road.media.get());
        menus.SetSettings(&settings);
        QObject::connect(&styles, QOverload<>::of(&CKMMenuStyleMgr::signal_MenuStyleChanged), &menus,
                         &CKMMenuMgr::slot_MenuStyleChanged);
        QObject::connect(&sources, &CKMMediaSrcMgr::signal_TitleAdded, &menus, &CKMMenuMgr::slot_TitleAdded);
        QObject::connect(&sources, &CKMMediaSrcMgr::signal_TitleContentChanged, &menus,
                         &CKMMenuMgr::slot_TitleContentChanged);
        menus.InitFromSettings();
    }

    // The rest of what the main window's menus hear of the titles: their
    // chapters (and chapter pictures), names, order and removal.
    void HearEveryTitleChange()
    {
        QObject::connect(&sources, &CKMMediaSrcMgr::signal_TitleNameChanged, &menus,
                         &CKMMenuMgr::slot_TitleNameChanged);
        QObject::connect(&sources, &CKMMediaSrcMgr::signal_TitleRemoved, &menus, &CKMMenuMgr::slot_TitleRemoved);
        QObject::connect(&sources, &CKMMediaSrcMgr::signal_TitlesRemoved, &menus, &CKMMenuMgr::slot_TitlesRemoved);
        QObject::connect(&sources, &CKMMediaSrcMgr::signal_AllTitleCleared, &menus,
                         &CKMMenuMgr::slot_AllTitleCleared);
        QObject::connect(&sources, &CKMMediaSrcMgr::signal_TitleChapterChanged, &menus,
                         &CKMMenuMgr::slot_TitleChapterChanged);
        QObject::connect(&sources, &CKMMediaSrcMgr::signal_TitlesOrderChanged, &menus,
                         &CKMMenuMgr::slot_TitlesOrderChanged);
    }
};

} // namespace parity
