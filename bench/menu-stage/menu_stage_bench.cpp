// One DVD job per source, each with the source as its one title and the
// default menus (the first template, chapter pages as set), built by the
// output manager as Output builds it and run by the engine in this process.
// Prints, for each source, the seconds the engine spent in its menu stage
// and in the whole job. With ROUNDS, the sources are measured in turn that
// many times, after one job of the first that is not measured (the first
// job of a process also loads templates, fonts and libraries).
#include "cappsetting.h"
#include "ckmmediasrcmgr.h"
#include "ckmmenumgr.h"
#include "ckmmenustylemgr.h"
#include "ckmoutputmgr.h"
#include "ckmprojectdata.h"
#include "disc_project.h"
#include "dravik.h"
#include "dvdpattern.h"
#include "mastrel.h"
#include "ostra.h"
#include "tessar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QResource>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Holds the seconds for one job. Both fields stay -1 when RunJob fails before filling them. menus
// is 0 when the menu stage was never seen.
struct Times {
    double menus = -1;
    double job = -1;
};

// Runs the project file through the engine, watching its stages every 10 ms.
bool RunJob(AVBased::IMastrel* engine, const QString& projectFile, Times* times)
{
    // Start is called only after Create succeeds. Either failing ends the job before any polling.
    if (!engine->Create(projectFile.toUtf8().constData()) || !engine->Start())
        return false;
    QElapsedTimer clock;
    clock.start();
    qint64 menuStart = -1, menuEnd = -1;
    // Because of the 10 ms polling, each stage edge is timed to within about 10 ms. A stage 2
    // shorter than one poll can go unseen, which leaves menuStart at -1 and menus at 0.
    while (engine->GetStatus()->state == AVBased::CREATOR_RUNNING) {
        const uint8_t stage = engine->GetStatus()->stage;
        if (stage == 2 && menuStart < 0)
            menuStart = clock.elapsed();
        // The menu span ends at the first poll that sees a stage above 2, and only after stage 2
        // was seen.
        if (stage > 2 && menuStart >= 0 && menuEnd < 0)
            menuEnd = clock.elapsed();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (engine->GetStatus()->state != AVBased::CREATOR_FINISHED)
        return false;
    // A job that finishes while still in stage 2 has its menu span closed at the finishing time.
    if (menuEnd < 0)
        menuEnd = clock.elapsed();
    // For example, stage 2 first seen at 1200 ms and a later stage at 4700 ms give menus=3.50. job
    // counts from Start to the poll that saw the engine stop running.
    times->menus = menuStart >= 0 ? (menuEnd - menuStart) / 1000.0 : 0.0;
    times->job = clock.elapsed() / 1000.0;
    return true;
}

// Wires up the managers as Output does, imports one source as the only title, writes the project
// into its own folder and runs it. Returns false when the import or the run fails.
bool Measure(IAVManager* media, AVBased::IMastrel* engine, IProfile* pal, IProfile* ntsc, const QString& file,
             const QString& out, Times* times)
{
    AVBased::IDVDPattern* pattern = static_cast<AVBased::IDVDPattern*>(engine->GetInterface("DiscPatternTemplate"));
    AVBased::IDiscProject* disc = static_cast<AVBased::IDiscProject*>(engine->GetInterface("MastrelProject"));
    CAppSetting settings;
    settings.enableInstructionMenu = false;
    CKMProjectData project;
    project.SetAVManager(media);
    CKMMediaSrcMgr sources;
    sources.SetProjectData(&project);
    sources.SetAVManager(media);
    sources.SetBlackBG4x3Path(":/blackbg4x3.png");
    sources.SetBlackBG16x9Path(":/blackbg16x9.png");
    CKMMenuStyleMgr styles;
    styles.SetPatternInterface(pattern);
    styles.SetSettings(&settings);
    styles.LoadStyles(QCoreApplication::applicationDirPath() + "/StandardTemplates");
    // The selection is skipped when no style is current, for example when the template folder
    // holds none.
    if (SinglePatternID* current = styles.GetCurrentStyle())
        styles.SelectStyle(*current);
    CKMMenuMgr menus;
    menus.SetMenuStyleMgr(&styles);
    menus.SetProjectData(&project);
    menus.SetAVManager(media);
    menus.SetSettings(&settings);
    // These connections are made before the title is created and imported, so the menu manager
    // hears of the new title and its content.
    QObject::connect(&styles, QOverload<>::of(&CKMMenuStyleMgr::signal_MenuStyleChanged), &menus,
                     &CKMMenuMgr::slot_MenuStyleChanged);
    QObject::connect(&sources, &CKMMediaSrcMgr::signal_TitleAdded, &menus, &CKMMenuMgr::slot_TitleAdded);
    QObject::connect(&sources, &CKMMediaSrcMgr::signal_TitleContentChanged, &menus,
                     &CKMMenuMgr::slot_TitleContentChanged);
    menus.InitFromSettings();

    // A title is created before the import so the imported file has a title to go into.
    sources.slot_createTitle();
    bool imported = false, all = false;
    QEventLoop loop;
    // The import may finish before slot_ImportMediaFiles returns or later. The flag tells which,
    // so the loop runs only when the finish signal is still to come.
    QObject::connect(&sources, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished, [&](bool ok) {
        imported = true;
        all = ok;
        loop.quit();
    });
    sources.slot_ImportMediaFiles(QStringList{file}, 0);
    if (!imported)
        loop.exec();
    if (!all) {
        fprintf(stderr, "menu-stage-bench: %s was not imported\n", qPrintable(file));
        return false;
    }

    CKMOutputMgr output(&settings);
    output.SetProjectData(&project);
    output.SetMenuMgr(&menus);
    output.SetAVManager(media);
    output.SetDiscProject(disc);
    output.SetPALProfile(pal);
    output.SetNTSCProfile(ntsc);
    output.SetTVStandard(0);
    // The menu mode follows the menu manager: 0 with menus disabled, 2 with chapter pages enabled,
    // 1 otherwise.
    output.SetMenuMode(menus.IsMenuDisabled() ? 0 : menus.IsChapterPageEnabled() ? 2 : 1);
    output.SetDiscOutput(false);
    output.SetISOOutput(false);
    output.SetFolderOutput(true);
    // The source's folder is emptied and recreated, so files from an earlier round do not stay in
    // it.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    output.SetOutputPath(out);
    output.BuildProject();
    // The engine runs the project XML that BuildProject wrote.
    return RunJob(engine, output.GetProjectXmlPath(), times);
}

} // namespace

int main(int argc, char** argv)
{
    // A platform the caller set is kept; otherwise Qt renders offscreen, so the bench runs without
    // a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    int rounds = 1;
    int first = 2;
    // With --rounds N, the output folder moves from argv[1] to argv[3]. For example, "--rounds 3
    // out a.mp4" gives rounds 3, first 4, out from argv[3] and sources from argv[4].
    if (argc > 2 && QString::fromLocal8Bit(argv[1]) == "--rounds") {
        rounds = QString::fromLocal8Bit(argv[2]).toInt();
        first = 4;
    }
    // At least one source must follow the output folder. A rounds value that is not a number
    // converts to 0 and is refused.
    if (argc <= first || rounds < 1) {
        fprintf(stderr, "usage: menu-stage-bench [--rounds N] OUT_FOLDER FILE...\n");
        return 2;
    }
    const QString programs = QCoreApplication::applicationDirPath();
    // The resource file supplies the :/blackbg images that Measure gives the source manager.
    QResource::registerResource(programs + "/skin.rcc");
    IAVManager* media = CreateAVManager((programs + "/").toUtf8().constData(), 0);
    auto* engine = media ? static_cast<AVBased::IMastrel*>(media->QueryModule("IVantor")) : nullptr;
    IProfile* pal = CreateProfile();
    IProfile* ntsc = CreateProfile();
    if (!engine || !pal->LoadFromFile((programs + "/Profile/PAL.xml").toUtf8().constData()) ||
        !ntsc->LoadFromFile((programs + "/Profile/NTSC.xml").toUtf8().constData())) {
        fprintf(stderr, "menu-stage-bench: cannot open the media libraries or the engine\n");
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[first - 1]);
    // Each source gets a subfolder named by its argument index, for example out/2 for the first
    // source without --rounds. The same folder is reused in every round.
    auto run = [&](int i, Times* times) {
        const QString file = QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
        bool done = false;
        // Anything the managers throw counts as a failed job. The text printed is the calling
        // thread's pending error.
        try {
            done = Measure(media, engine, pal, ntsc, file, out + "/" + QString::number(i), times);
        } catch (...) {
        }
        if (!done)
            fprintf(stderr, "menu-stage-bench: the job of %s failed: %s\n", argv[i], GetKalvoException()->GetMessage());
        return done;
    };
    int status = 0;
    // The warm-up job runs only with more than one round, and its times are dropped. A failed
    // warm-up skips every measured round.
    if (rounds > 1) {
        Times warm;
        if (!run(first, &warm))
            status = 1;
    }
    // After a failure, the remaining sources of that round still run, but no later round starts.
    for (int round = 0; round < rounds && status == 0; ++round)
        for (int i = first; i < argc; ++i) {
            Times times;
            if (!run(i, &times)) {
                status = 1;
                continue;
            }
            printf("%s menus=%.2f job=%.2f\n", argv[i], times.menus, times.job);
            fflush(stdout);
        }
    // The profiles and the engine are released before the media manager the engine was queried
    // from.
    pal->Release();
    ntsc->Release();
    engine->Release();
    media->Release();
    return status;
}
