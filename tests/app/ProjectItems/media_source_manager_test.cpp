#include "ckmmediasrcmgr.h"
#include "ckmmenucontentnode.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmmenustylemgr.h"
#include "ckmmenuthumbnail.h"
#include "ckmmenuthumbnailbutton.h"
#include "ckmtitleedit.h"
#include "mastrel.h"
#include "ckmpicgroupitem.h"
#include "ckmpicitem.h"
#include "ckmvideoitem.h"
#include "ckmvideoitemgrappic.h"
#include "ckmavbasegrappic.h"
#include "ckmneededfiles.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "items_support.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using namespace itemtests;

namespace {

QStringList Clips(const std::string& prefix, int count)
{
    mediafixtures::ClipSpec spec;
    spec.seconds = 1;
    spec.width = 160;
    spec.height = 120;
    QStringList files;
    for (int i = 0; i < count; ++i)
        files << Q(mediafixtures::MakeClip(Folder() + "/" + prefix + std::to_string(i) + ".mkv", spec));
    return files;
}

struct Fixture {
    CKMProjectData project;
    CKMMediaSrcMgr manager;
    Fixture()
    {
        mediafixtures::EnsureGuiApplication();
        project.SetAVManager(Media());
        manager.SetProjectData(&project);
        manager.SetAVManager(Media());
        manager.slot_createTitle();
    }
};

} // namespace

TEST(MediaSourceManager, FilesGoInNameOrderAndHeldFilesAreCopied)
{
    Fixture f;
    QStringList files = Clips("b", 1) + Clips("A", 1);
    QSignalSpy before(&f.manager, &CKMMediaSrcMgr::signal_BeforeImportSingleFile);
    QSignalSpy done(&f.manager, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    f.manager.slot_ImportMediaFiles(files, 0);
    ASSERT_TRUE(done.wait(120000));
    ASSERT_EQ(before.count(), 2);
    EXPECT_TRUE(before.at(0).at(0).toString().endsWith("/A0.mkv"));
    EXPECT_EQ(before.at(0).at(2).toInt(), 1);
    EXPECT_TRUE(done.at(0).at(0).toBool());

    f.manager.slot_ImportMediaFiles(files.mid(0, 1), 0, 0);
    ASSERT_TRUE(done.wait(120000));
    CKMTitleItem* title = f.project.GetTitleAt(0);
    ASSERT_EQ(title->GetSourceCount(), 3);
    EXPECT_EQ(title->GetSource(0)->GetName(), "b0");
    EXPECT_NE(title->GetSource(0), title->GetSource(2));
}

TEST(MediaSourceManager, ARequestDuringAnImportIsRefused)
{
    Fixture f;
    QSignalSpy refused(&f.manager, &CKMMediaSrcMgr::signal_InitFailed);
    QSignalSpy done(&f.manager, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    f.manager.slot_ImportMediaFiles(Clips("first", 4), 0);
    f.manager.slot_ImportMediaFiles(Clips("second", 1), 0);
    ASSERT_TRUE(refused.wait(10000));
    ASSERT_TRUE(done.count() == 1 || done.wait(120000));
    EXPECT_EQ(f.project.GetTitleAt(0)->GetSourceCount(), 4);
    f.manager.slot_ImportMediaFiles(Clips("third", 1), 7);   // no such title
    EXPECT_TRUE(refused.wait(10000));
}

TEST(MediaSourceManager, ItemsOfARemovedTargetTitleAreDropped)
{
    Fixture f;
    QSignalSpy done(&f.manager, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    QObject::connect(&f.manager, &CKMMediaSrcMgr::signal_BeforeImportSingleFile, &f.manager,
                     [&](QString, int, int number) {
                         if (number == 2 && f.project.GetTitleCount() == 1)
                             f.manager.slot_removeSouItems({static_cast<IKMSourceItem*>(f.project.GetTitleAt(0))});
                     });
    f.manager.slot_ImportMediaFiles(Clips("gone", 3), 0);
    ASSERT_TRUE(done.wait(120000));
    EXPECT_EQ(f.project.GetTitleCount(), 0);
    f.manager.slot_createTitle();
    EXPECT_EQ(f.project.GetTitleAt(0)->GetSourceCount(), 0);
}

TEST(MediaSourceManager, AReceiverCallingBackIntoALockingSlotIsRefused)
{
#ifndef QT_NO_DEBUG
    GTEST_SKIP() << "debug builds stop on the assertion instead";
#endif
    Fixture f;
    int calls = 0;
    QObject::connect(&f.manager, &CKMMediaSrcMgr::signal_TitleAdded, &f.manager, [&](QString) {
        ++calls;
        f.manager.slot_createTitle();
    });
    f.manager.slot_createTitle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(f.project.GetTitleCount(), 2);
}

TEST(MediaSourceManager, EditorResultsReachTheProjectItems)
{
    Fixture f;
    QSignalSpy done(&f.manager, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    mediafixtures::ClipSpec spec;
    spec.seconds = 2;
    QStringList files{Q(mediafixtures::MakeClip(Folder() + "/edited.mkv", spec))};
    files << Q(mediafixtures::MakePicture(Folder() + "/slide.png", 320, 240, 0xFF204080u));
    f.manager.slot_ImportMediaFiles(files, 0);
    ASSERT_TRUE(done.wait(120000));
    CKMTitleItem* title = f.project.GetTitleAt(0);
    ASSERT_EQ(title->GetSourceCount(), 2);
    auto* video = dynamic_cast<CKMVideoItem*>(title->GetSource(0));
    ASSERT_TRUE(video);

    // The same edits change nothing; a crop takes effect with a new snapshot.
    QSignalSpy changed(&f.manager, &CKMMediaSrcMgr::signal_TitleContentChanged);
    std::unique_ptr<CKMVideoItem> copy(new CKMVideoItem(*video));
    f.manager.slot_videoEditDlg_accepted(video, copy.get());
    EXPECT_EQ(changed.count(), 0);
    copy->SetCropRect(0, 0, 160, 240);
    f.manager.slot_videoEditDlg_accepted(video, copy.get());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FLOAT_EQ(video->GetCropRect().x2, 160);
    EXPECT_EQ(QImage(video->GetThumbnailPath()).size(), QSize(320, 480));

    // The slideshow editor hands (project group, edited copy).
    auto* show = title->GetLastPicGroup();
    ASSERT_TRUE(show);
    std::unique_ptr<CKMPicGroupItem> edited(show->Clone());
    edited->InsertPicture(new CKMPicItem(*edited->GetPicture(0)), -1);
    f.manager.slot_ApplyPicGroupEditResult(show, edited.get());
    EXPECT_EQ(show->GetChildCount(), 2);
    EXPECT_NEAR(title->GetDuration()->GetSeconds(), 2.0 + 8.0, 0.05);

    // A source deleted after the import: a clear failure, no crash; its
    // title still plays the rest.
    ASSERT_TRUE(QFile::remove(files[0]));
    EXPECT_FALSE(video->OpenPlaySource());
    EXPECT_NE(GetKalvoException()->GetCode(), 0);
    EXPECT_TRUE(title->OpenPlaySource());
    title->SetChapterMode(1);
    title->RegenerateChapters();
}

TEST(MediaSourceManager, EditedSnapshotsPlaceWatermarksOnTheCroppedPicture)
{
    mediafixtures::EnsureGuiApplication();
    mediafixtures::ClipSpec spec;
    spec.seconds = 1;
    spec.pattern = "color";   // black
    std::string clip = mediafixtures::MakeClip(Folder() + "/black.mkv", spec);
    std::string logo = mediafixtures::MakePicture(Folder() + "/red.png", 20, 20, 0xFFFF0000u);
    CKMVideoItem video;
    video.SetAVManager(Media());
    video.SetFilePath(Q(clip));
    ASSERT_TRUE(video.OpenSource());
    video.ReloadMovieInfo();
    video.SetCropRect(100, 50, 300, 200);
    video.SetPicWatermarkOn(true);
    video.SetPicWatermarkPath(Q(logo));
    video.SetPicWatermarkWidth(20);
    video.SetPicWatermarkHeight(20);
    CKMVideoItemGrapPic grabber(Media(), &video);
    grabber.SetApplyPicWatermark(1);
    grabber.SetApplyCrop(1);
    std::string png = Folder() + "/cropped.png";
    ASSERT_TRUE(grabber.Grab(png, 5, 320, 240, false, false));
    QImage image(Q(png));
    ASSERT_EQ(image.size(), QSize(200, 150));
    EXPECT_GT(qRed(image.pixel(5, 5)), 180);
    EXPECT_LT(qRed(image.pixel(100, 100)), 60);
}

TEST(MediaSourceManager, TitleAndItemRequests)
{
    Fixture f;
    f.manager.slot_createTitle();
    auto video = [](const char* name) {
        auto* v = new CKMVideoItem();
        v->SetAVManager(Media());
        v->SetName(name);
        MovieRecord record(320, 240, 0, 2, 0);
        const KMMovieInfo* movies[] = {&record.movie};
        v->SetMovieInfo(movies, 1);
        return static_cast<IKMSourceItem*>(v);
    };
    CKMTitleItem* one = f.project.GetTitleAt(0);
    CKMTitleItem* two = f.project.GetTitleAt(1);
    IKMSourceItem* a = video("a");
    IKMSourceItem* b = video("b");
    IKMSourceItem* c = video("c");
    one->AddSource(a);
    two->AddSource(b);
    two->AddSource(c);

    // Renames: another title's name is refused; its own name is announced.
    QSignalSpy renamed(&f.manager, &CKMMediaSrcMgr::signal_TitleNameChanged);
    f.manager.slot_RenameSourceItem(static_cast<IKMSourceItem*>(one), "Title2");
    EXPECT_EQ(renamed.count(), 0);
    f.manager.slot_RenameSourceItem(static_cast<IKMSourceItem*>(one), "Title1");
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed.at(0).at(0), renamed.at(0).at(1));

    // The bottom items of the last title cannot go down; the top item of a
    // title goes up to the end of the title before.
    QSignalSpy changed(&f.manager, &CKMMediaSrcMgr::signal_sourceDataChanged);
    f.manager.slot_move_sourceItems({b, c}, true);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(two->IndexOfSource(c), 1);
    f.manager.slot_move_sourceItems({b}, false);
    EXPECT_EQ(one->IndexOfSource(b), 1);
    EXPECT_EQ(two->GetSourceCount(), 1);
    f.manager.slot_move_sourceItems_to(QList<IKMSourceItem*>{a}, static_cast<IKMSourceItem*>(two));
    EXPECT_EQ(two->IndexOfSource(a), 1);

    // Titles: a copy goes right after its original; two removed at once.
    f.manager.slot_cloneSourceItem(static_cast<IKMSourceItem*>(two));
    ASSERT_EQ(f.project.GetTitleCount(), 3);
    EXPECT_EQ(f.project.GetTitleAt(2)->GetName(), "Title3");
    EXPECT_EQ(f.project.GetTitleAt(2)->GetSourceCount(), 2);
    f.manager.slot_move_titles({one}, true);
    EXPECT_EQ(f.project.IndexOfTitle(one), 1);
    QSignalSpy removedOne(&f.manager, &CKMMediaSrcMgr::signal_TitleRemoved);
    QSignalSpy removedMany(&f.manager, &CKMMediaSrcMgr::signal_TitlesRemoved);
    f.manager.slot_removeSouItems({static_cast<IKMSourceItem*>(one), static_cast<IKMSourceItem*>(two)});
    EXPECT_EQ(removedOne.count(), 0);
    EXPECT_EQ(removedMany.count(), 1);
    EXPECT_EQ(f.project.GetTitleCount(), 1);
    CKMTitleItem* found = nullptr;
    f.manager.slot_QueryTitleItemByName(&found, "Title3");
    EXPECT_EQ(found, f.project.GetTitleAt(0));
}

namespace {

// Imports three one-second clips into a title whose chapters are made by
// count, so the end of the import has chapter pictures to grab; `atEnd` runs
// inside the import's end signal, while those pictures are being made.
void ImportWithChapterPictures(Fixture& f, const std::string& prefix, const std::function<void()>& atEnd)
{
    f.project.SetChapterMode(2);
    QSignalSpy done(&f.manager, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    QMetaObject::Connection c =
        QObject::connect(&f.manager, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished, &f.manager, [&](bool) {
            atEnd();
        });
    f.manager.slot_ImportMediaFiles(Clips(prefix, 3), 0);
    ASSERT_TRUE(done.wait(120000));
    QObject::disconnect(c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.manager.IsMakingChapterPictures(); }, 120000));
    // Whatever the worker posted last has been handled.
    QTest::qWait(50);
}

} // namespace

TEST(MediaSourceManager, ChapterPicturesArriveAfterTheImportFromAnotherThread)
{
    Fixture f;
    QSignalSpy chapters(&f.manager, &CKMMediaSrcMgr::signal_TitleChapterChanged);
    CKMTitleItem* title = f.project.GetTitleAt(0);
    bool pending = false;
    qint64 sizeAtEnd = -1;
    ImportWithChapterPictures(f, "chapters", [&] {
        // The end of the import leaves the grabs to the worker: the second
        // chapter has no picture yet and this thread is free.
        pending = f.manager.IsMakingChapterPictures();
        ASSERT_EQ(title->GetChapterCount(), 2);
        sizeAtEnd = QFileInfo(title->GetChapterAt(1)->GetThumbnailPath()).size();
    });
    EXPECT_TRUE(pending);
    EXPECT_EQ(sizeAtEnd, 0);
    ASSERT_EQ(chapters.count(), 1);
    EXPECT_EQ(chapters.at(0).at(0).toString(), title->GetName());
    EXPECT_FALSE(QImage(title->GetChapterAt(1)->GetThumbnailPath()).isNull());
    EXPECT_FALSE(QImage(title->GetChapterAt(0)->GetThumbnailPath()).isNull());
}

TEST(MediaSourceManager, ChapterPicturesOfADeletedOrChangedTitleAreDropped)
{
    struct Case {
        const char* name;
        bool deleteTitle;
    };
    for (const Case& c : {Case{"deleted", true}, Case{"changed", false}}) {
        SCOPED_TRACE(c.name);
        Fixture f;
        QSignalSpy chapters(&f.manager, &CKMMediaSrcMgr::signal_TitleChapterChanged);
        CKMTitleItem* title = f.project.GetTitleAt(0);
        ImportWithChapterPictures(f, std::string("dropped-") + c.name, [&] {
            if (c.deleteTitle)
                f.manager.slot_removeSouItems({static_cast<IKMSourceItem*>(title)});
            else
                f.manager.slot_removeSouItems({title->GetSource(0)});
        });
        // The stale pictures never reach the project, and nothing crashed.
        EXPECT_EQ(chapters.count(), 0);
        if (c.deleteTitle) {
            EXPECT_EQ(f.project.GetTitleCount(), 0);
        } else {
            ASSERT_EQ(f.project.GetTitleCount(), 1);
            EXPECT_EQ(title->GetSourceCount(), 2);
        }
    }
}

namespace {

std::vector<double> ChapterStarts(CKMTitleItem* title)
{
    std::vector<double> starts;
    for (CKMChapterItem* c : title->GetChapterList())
        starts.push_back(c->GetStartTime().GetSeconds());
    return starts;
}

void ExpectStarts(CKMTitleItem* title, const std::vector<double>& want)
{
    const std::vector<double> got = ChapterStarts(title);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 0.01) << "chapter " << i;
}

// Imports the files into the first title and waits for their chapter pictures.
void Import(Fixture& f, const QStringList& files)
{
    QSignalSpy done(&f.manager, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    f.manager.slot_ImportMediaFiles(files, 0);
    ASSERT_TRUE(done.wait(120000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.manager.IsMakingChapterPictures(); }, 120000));
}

// Touches the file: a new time, the same bytes.
void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QFileInfo(file).lastModified().addSecs(-60), QFileDevice::FileModificationTime));
}

// Reads the changed files of the project again and waits for the end;
// `unreadable` gets those that no longer open.
void ReadAgain(Fixture& f, QStringList* unreadable = nullptr)
{
    bool finished = false;
    f.manager.ReadChangedSources([&](const QStringList& failed) {
        if (unreadable)
            *unreadable = failed;
        finished = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 120000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.manager.IsMakingChapterPictures(); }, 120000));
}

} // namespace

// Three clips, chapters at each clip's start and two placed by hand, a
// crop, a trim and a watermark: a touched file keeps them all; a file
// replaced by a shorter, smaller one keeps what still fits, and says so.
TEST(MediaSourceManager, FilesReadAgainKeepTheUsersEdits)
{
    Fixture f;
    f.project.SetChapterMode(0);
    mediafixtures::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    QStringList files;
    for (int i = 0; i < 3; ++i)
        files << Q(mediafixtures::MakeClip(Folder() + "/again" + std::to_string(i) + ".mkv", spec));
    ASSERT_NO_FATAL_FAILURE(Import(f, files));
    CKMTitleItem* title = f.project.GetTitleAt(0);
    ASSERT_EQ(title->GetSourceCount(), 3);
    auto* first = dynamic_cast<CKMVideoItem*>(title->GetSource(0));
    auto* last = dynamic_cast<CKMVideoItem*>(title->GetSource(2));
    ASSERT_TRUE(first && last);
    const double d0 = first->GetDuration()->GetSeconds(), d1 = title->GetSource(1)->GetDuration()->GetSeconds();
    for (double at : {1.5, d0 + 1.5}) {
        auto* chapter = new CKMChapterItem();
        chapter->SetStartTime(at);
        title->AddChapter(chapter);
    }
    first->SetCropRect(20, 10, 140, 110);
    first->SetTextWatermarkOn(true);
    first->SetWatermarkText("mine");
    last->SetTrimEnd(1.5, false);
    title->UpdateDuration();
    ExpectStarts(title, {0.0, 1.5, d0, d0 + 1.5, d0 + d1});
    QSignalSpy told(&f.manager, &CKMMediaSrcMgr::signal_SourcesChangedWhenReadAgain);

    // Touched: the same length and picture, and every edit stays.
    Touch(files[0]);
    ASSERT_TRUE(first->IsSourceChanged());
    ReadAgain(f);
    ASSERT_FALSE(first->IsSourceChanged());
    ExpectStarts(title, {0.0, 1.5, d0, d0 + 1.5, d0 + d1});
    const KMCropRect crop = first->GetCropRect();
    EXPECT_EQ(QRectF(QPointF(crop.x1, crop.y1), QPointF(crop.x2, crop.y2)), QRectF(20, 10, 120, 100));
    EXPECT_TRUE(first->IsTextWatermarkOn());
    EXPECT_EQ(first->GetWatermarkText(), "mine");
    EXPECT_NEAR(last->GetTrimEnd()->GetSeconds(), 1.5, 0.01);
    EXPECT_EQ(told.count(), 0);

    // Replaced by a one-second clip of 80 x 60: the chapter 1.5 s into it is
    // gone, the one 1.5 s into the next clip moves with that clip, the crop
    // is cut at the new edges, and the user reads what changed.
    mediafixtures::ClipSpec small;
    small.width = 80;
    small.height = 60;
    small.seconds = 1.0;
    const QString made = Q(mediafixtures::MakeClip(Folder() + "/again-small.mkv", small));
    ASSERT_TRUE(QFile::remove(files[0]) && QFile::copy(made, files[0]));
    ReadAgain(f);
    const double n0 = first->GetDuration()->GetSeconds();
    ASSERT_LT(n0, 1.5);
    ExpectStarts(title, {0.0, n0, n0 + 1.5, n0 + d1});
    const KMCropRect fitted = first->GetCropRect();
    EXPECT_EQ(QRectF(QPointF(fitted.x1, fitted.y1), QPointF(fitted.x2, fitted.y2)), QRectF(20, 10, 60, 50));
    EXPECT_EQ(first->GetWatermarkText(), "mine");
    EXPECT_NEAR(last->GetTrimEnd()->GetSeconds(), 1.5, 0.01);
    ASSERT_EQ(told.count(), 1);
    const QStringList lines = told.at(0).at(0).toStringList();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(files[0] + ": ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("80x60 (it was 160x120)")) << lines[0].toStdString();
    EXPECT_EQ(lines[1].toStdString(), (f.project.GetTitleAt(0)->GetName() + ": 1 chapter past the new end of its file was removed").toStdString());
}

namespace {

// A title of clips A and B (4 s each, two sound tracks) and a slideshow of
// one 4 s picture, whose chapters were made as `kind` says: placed by
// hand, by number, one a file, or one a file with one placed by hand
// (in A, at 1.5 s).
enum class Made { ByHand, ByNumber, ByFile, ByFileAndHand };

// The program's menus over the manager's project, wired as the main window
// wires them, with the first shipped template.
struct AttachedMenus {
    struct Releaser {
        void operator()(AVBased::IMastrel* engine) const { engine->Release(); }
    };
    std::unique_ptr<AVBased::IMastrel, Releaser> engine;
    CAppSetting settings;
    CKMMenuStyleMgr styles;
    CKMMenuMgr menus;

    AttachedMenus(CKMProjectData* project, CKMMediaSrcMgr* sources)
        : engine(static_cast<AVBased::IMastrel*>(Media()->QueryModule("IVantor")))
    {
        settings.dvdDisplayRatio = 0;
        settings.enableInstructionMenu = false;
        settings.enableChapterMenu = true;
        settings.noMenu = false;
        styles.SetPatternInterface(static_cast<AVBased::IDVDPattern*>(engine->GetInterface("DiscPatternTemplate")));
        styles.SetSettings(&settings);
        styles.LoadStyles(Q(testsupport::ProgramFolder() + "/StandardTemplates"));
        menus.SetMenuStyleMgr(&styles);
        menus.SetProjectData(project);
        menus.SetAVManager(Media());
        menus.SetSettings(&settings);
        QObject::connect(&styles, QOverload<>::of(&CKMMenuStyleMgr::signal_MenuStyleChanged), &menus,
                         &CKMMenuMgr::slot_MenuStyleChanged);
        QObject::connect(sources, &CKMMediaSrcMgr::signal_TitleAdded, &menus, &CKMMenuMgr::slot_TitleAdded);
        QObject::connect(sources, &CKMMediaSrcMgr::signal_TitleRemoved, &menus, &CKMMenuMgr::slot_TitleRemoved);
        QObject::connect(sources, &CKMMediaSrcMgr::signal_TitlesRemoved, &menus, &CKMMenuMgr::slot_TitlesRemoved);
        QObject::connect(sources, &CKMMediaSrcMgr::signal_AllTitleCleared, &menus, &CKMMenuMgr::slot_AllTitleCleared);
        QObject::connect(sources, &CKMMediaSrcMgr::signal_TitleContentChanged, &menus,
                         &CKMMenuMgr::slot_TitleContentChanged);
        QObject::connect(sources, &CKMMediaSrcMgr::signal_TitleChapterChanged, &menus,
                         &CKMMenuMgr::slot_TitleChapterChanged);
        QObject::connect(sources, &CKMMediaSrcMgr::signal_TitlesOrderChanged, &menus,
                         &CKMMenuMgr::slot_TitlesOrderChanged);
        if (SinglePatternID* current = styles.GetCurrentStyle())
            styles.SelectStyle(*current);
        menus.InitFromSettings();
    }

    // Each listed title's chapters against its chapter pages' buttons: the
    // same chapters in the same order, each button playing from its
    // chapter's start. Empty when they agree.
    std::string Disagreement(CKMProjectData* project)
    {
        std::string said;
        std::vector<CKMTitleItem*> listed;
        project->GetNonEmptyTitles(listed);
        size_t nodes = 0;
        for (CKMMenuItem* page : menus.GetTitlePages())
            for (int32_t n = 0; n < page->GetContentNodeCount(); ++n, ++nodes) {
                CKMMenuContentNode* node = page->GetContentNodeAt(n);
                if (std::find(listed.begin(), listed.end(), node->GetTitle()) == listed.end()) {
                    said += "a button for a title not listed; ";
                    continue;
                }
                const CKMChapterItemList_t chapters = node->GetTitle()->GetChapterList();
                size_t k = 0;
                for (CKMMenuItem* chapterPage : node->Pages())
                    for (int32_t b = 0; b < chapterPage->GetContentNodeCount(); ++b, ++k) {
                        CKMMenuContentNode* button = chapterPage->GetContentNodeAt(b);
                        auto* thumbnail = dynamic_cast<CKMMenuThumbnailButton*>(button->GetButton());
                        if (k >= chapters.size() || button->GetChapter() != chapters[k])
                            said += node->GetName().toStdString() + ": button " + std::to_string(k + 1) +
                                    " is not its chapter; ";
                        else if (!thumbnail || std::fabs((thumbnail->GetThumbnail()->GetClipStart() -
                                                          chapters[k]->GetStartTime()).GetSeconds()) > 0.002)
                            said += node->GetName().toStdString() + ": button " + std::to_string(k + 1) +
                                    " plays from elsewhere; ";
                    }
                if (k != chapters.size())
                    said += node->GetName().toStdString() + ": " + std::to_string(k) + " buttons for " +
                            std::to_string(chapters.size()) + " chapters; ";
            }
        if (nodes != listed.size())
            said += std::to_string(nodes) + " title buttons for " + std::to_string(listed.size()) + " titles";
        return said;
    }
};

struct EditedTitle {
    Fixture f;
    AttachedMenus menus{&f.project, &f.manager};
    CKMTitleItem* title = nullptr;
    CKMVideoItem* a = nullptr;
    CKMVideoItem* b = nullptr;
    CKMPicGroupItem* show = nullptr;
    QString added;

    explicit EditedTitle(Made kind)
    {
        mediafixtures::ClipSpec spec;
        spec.width = 160;
        spec.height = 120;
        spec.seconds = 4;
        spec.extra = "-map 0:v -map 1:a -map 1:a";
        auto open = [&](const char* name) {
            auto* item = new CKMVideoItem();
            item->SetAVManager(Media());
            item->SetFilePath(Q(mediafixtures::MakeClip(Folder() + "/kept-" + name + ".mkv", spec)));
            EXPECT_TRUE(item->OpenSource());
            item->ReloadMovieInfo();
            return item;
        };
        mediafixtures::ClipSpec shortSpec;
        shortSpec.width = 160;
        shortSpec.height = 120;
        shortSpec.sampleRate = 0;   // exactly 2 s: no longer sound track
        added = Q(mediafixtures::MakeClip(Folder() + "/kept-added.mkv", shortSpec));
        title = f.project.GetTitleAt(0);
        title->SetChapterMode(0);
        a = open("a");
        b = open("b");
        title->AddSource(static_cast<IKMSourceItem*>(a));
        title->AddSource(static_cast<IKMSourceItem*>(b));
        show = new CKMPicGroupItem();
        show->SetAVManager(Media());
        auto* picture = new CKMPicItem();
        picture->SetFilePath(Q(mediafixtures::MakePicture(Folder() + "/kept.png", 320, 240, 0xFF336699u)));
        picture->LoadPicture();
        show->InsertPicture(picture, -1);
        title->AddSource(static_cast<IKMSourceItem*>(show));
        EXPECT_NEAR(title->GetDuration()->GetSeconds(), 12.0, 0.05);
        if (kind == Made::ByHand) {
            // As the Create Chapter dialog's OK hands them over.
            std::vector<std::unique_ptr<CKMChapterItem>> placed;
            CKMChapterItemList_t list;
            for (double at : {0.0, 1.5, 5.0, 7.0, 9.0}) {
                placed.push_back(std::make_unique<CKMChapterItem>());
                placed.back()->SetStartTime(at);
                list.push_back(placed.back().get());
            }
            f.manager.slot_setTitleChapters(title, list);
        } else if (kind == Made::ByNumber) {
            title->MakeChaptersByCount(8);
        } else {
            title->MakeChaptersPerSource();
        }
        if (kind == Made::ByFileAndHand) {
            auto* placed = new CKMChapterItem();
            placed->SetStartTime(1.5);
            title->AddChapter(placed);
        }
        // As after the import: the menu is made of the title.
        menus.menus.slot_TitleContentChanged(title->GetName());
        EXPECT_FALSE(menus.menus.GetTitlePages().empty());
        EXPECT_EQ(menus.Disagreement(&f.project), "");
    }
};

} // namespace

// Chapters made by hand, by number (with the per-file mode left as it was)
// and by file, through every later change to the title's sources: an edit
// that changes no length keeps every chapter; one that changes a length
// keeps each chapter the user placed at its place in its own clip while the
// clip still holds it; the mode's own chapters are made again; the user is
// told how many were removed.
TEST(MediaSourceManager, ChaptersSurviveEveryLaterChange)
{
    using Starts = std::vector<double>;
    enum Change { Crop, Trim, Stream, Slideshow, Added, Removed, RemovedMiddle, Moved, MovedAcross };
    struct Row {
        Made kind;
        Change change;
        Starts after;
        int removed;
    } rows[] = {
        {Made::ByHand, Crop, {0, 1.5, 5, 7, 9}, 0},
        {Made::ByHand, Trim, {0, 1.5, 4.5, 7}, 1},
        {Made::ByHand, Stream, {0, 1.5, 5, 7, 9}, 0},
        {Made::ByHand, Slideshow, {0, 1.5, 5, 7, 9}, 0},
        {Made::ByHand, Added, {0, 1.5, 4, 7, 9, 11}, 0},
        {Made::ByHand, Removed, {0, 1, 3, 5}, 1},
        {Made::ByHand, Moved, {0, 1, 3, 4, 5.5, 9}, 0},
        {Made::ByHand, MovedAcross, {0, 1.5, 5, 7}, 1},
        {Made::ByNumber, Crop, {0, 1.5, 3, 4.5, 6, 7.5, 9, 10.5}, 0},
        {Made::ByNumber, Trim, {0, 1.5, 3, 4, 5.5, 7, 8.5}, 1},
        {Made::ByNumber, Stream, {0, 1.5, 3, 4.5, 6, 7.5, 9, 10.5}, 0},
        {Made::ByNumber, Slideshow, {0, 1.5, 3, 4.5, 6, 7.5, 9, 10.5}, 0},
        {Made::ByNumber, Added, {0, 1.5, 3, 4, 6.5, 8, 9.5, 11, 12.5}, 0},
        {Made::ByNumber, Removed, {0, 0.5, 2, 3.5, 5, 6.5}, 2},
        {Made::ByNumber, Moved, {0, 0.5, 2, 3.5, 4, 5.5, 7, 9, 10.5}, 0},
        {Made::ByNumber, MovedAcross, {0, 1.5, 3, 4.5, 6, 7.5}, 2},
        {Made::ByFile, Crop, {0, 4, 8}, 0},
        {Made::ByFile, Trim, {0, 4, 6}, 0},
        {Made::ByFile, Stream, {0, 4, 8}, 0},
        {Made::ByFile, Slideshow, {0, 4, 8}, 0},
        {Made::ByFile, Added, {0, 4, 6, 10}, 0},
        {Made::ByFile, Removed, {0, 4}, 0},
        {Made::ByFile, RemovedMiddle, {0, 4}, 0},
        {Made::ByFile, Moved, {0, 4, 8}, 0},
        {Made::ByFile, MovedAcross, {0, 4}, 0},
        // The mode's chapters beside one placed by hand: a clip added gets
        // its chapter, and only the hand's chapter lost is told.
        {Made::ByFileAndHand, Trim, {0, 1.5, 4, 6}, 0},
        {Made::ByFileAndHand, Added, {0, 1.5, 4, 6, 10}, 0},
        {Made::ByFileAndHand, Removed, {0, 4}, 1},
        {Made::ByFileAndHand, RemovedMiddle, {0, 1.5, 4}, 0},
        // The clip moved down keeps the chapter at its start, the title's
        // first: every clip starts a chapter, the hand's stays in A.
        {Made::ByFileAndHand, Moved, {0, 4, 5.5, 8}, 0},
        {Made::ByFileAndHand, MovedAcross, {0, 1.5, 4}, 0},
    };
    const char* kinds[] = {"by hand", "by number", "by file", "by file and by hand"};
    const char* changes[] = {"editor OK, crop", "editor OK, trim", "stream", "slideshow edit", "clip added",
                             "first clip removed", "middle clip removed", "clip moved up within a title",
                             "slideshow moved down into the next title"};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(kinds[int(row.kind)]) + ", " + changes[row.change]);
        EditedTitle t(row.kind);
        QSignalSpy told(&t.f.manager, &CKMMediaSrcMgr::signal_TitleChaptersRemoved);
        switch (row.change) {
        case Crop:
        case Trim: {
            std::unique_ptr<CKMVideoItem> edited(new CKMVideoItem(*(row.change == Crop ? t.a : t.b)));
            if (row.change == Crop) {
                edited->SetCropRect(0, 0, 80, 60);
            } else {
                edited->SetTrimStart(0.5, false);
                edited->SetTrimEnd(2.5, false);
            }
            t.f.manager.slot_videoEditDlg_accepted(row.change == Crop ? t.a : t.b, edited.get());
            break;
        }
        case Stream: {
            std::unique_ptr<CKMVideoItem> chosen(new CKMVideoItem(*t.a));
            ASSERT_TRUE(chosen->SelectStream(2, 1));
            t.f.manager.slot_changeVideoSourceStream(static_cast<IKMSourceItem*>(t.a),
                                                     static_cast<IKMSourceItem*>(chosen.get()));
            ASSERT_EQ(t.a->GetSelectedStreamId(2), 1);
            break;
        }
        case Slideshow: {
            std::unique_ptr<CKMPicGroupItem> edited(t.show->Clone());
            edited->InsertPicture(new CKMPicItem(*edited->GetPicture(0)), -1);
            t.f.manager.slot_ApplyPicGroupEditResult(t.show, edited.get());
            ASSERT_NEAR(t.title->GetDuration()->GetSeconds(), 16.0, 0.05);
            break;
        }
        case Added: {
            QSignalSpy done(&t.f.manager, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
            t.f.manager.slot_ImportMediaFiles({t.added}, 0, 1);
            ASSERT_TRUE(done.wait(120000));
            ASSERT_EQ(t.title->GetSourceCount(), 4);
            ASSERT_NEAR(t.title->GetSource(1)->GetDuration()->GetSeconds(), 2.0, 0.05);
            break;
        }
        case Removed:
            t.f.manager.slot_removeSouItems({static_cast<IKMSourceItem*>(t.a)});
            break;
        case RemovedMiddle:
            t.f.manager.slot_removeSouItems({static_cast<IKMSourceItem*>(t.b)});
            break;
        case Moved:
            t.f.manager.slot_move_sourceItems({static_cast<IKMSourceItem*>(t.b)}, false);
            ASSERT_EQ(t.title->IndexOfSource(static_cast<IKMSourceItem*>(t.b)), 0);
            break;
        case MovedAcross: {
            t.f.manager.slot_createTitle();
            CKMTitleItem* next = t.f.project.GetTitleAt(1);
            next->SetChapterMode(0);
            auto* clip = new CKMVideoItem();
            clip->SetAVManager(Media());
            clip->SetFilePath(t.added);
            ASSERT_TRUE(clip->OpenSource());
            clip->ReloadMovieInfo();
            next->AddSource(static_cast<IKMSourceItem*>(clip));
            t.menus.menus.slot_TitleContentChanged(next->GetName());
            ASSERT_EQ(t.menus.Disagreement(&t.f.project), "");
            t.f.manager.slot_move_sourceItems({static_cast<IKMSourceItem*>(t.show)}, true);
            ASSERT_EQ(next->IndexOfSource(static_cast<IKMSourceItem*>(t.show)), 0);
            ExpectStarts(next, {0, 4});
            break;
        }
        }
        // The menu's chapter pages hold the title's chapters as they are now.
        EXPECT_EQ(t.menus.Disagreement(&t.f.project), "");
        ExpectStarts(t.title, row.after);
        ASSERT_EQ(told.count(), row.removed ? 1 : 0);
        if (row.removed) {
            EXPECT_EQ(told.at(0).at(1).toInt(), row.removed);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !t.f.manager.IsMakingChapterPictures(); }, 120000));
        QTest::qWait(20);
        EXPECT_EQ(t.menus.Disagreement(&t.f.project), "");
    }
}

// What the user reads of the chapters they placed that an edit removed,
// and of those a file read again no longer reaches: the form that fits.
TEST(MediaSourceManager, LostChaptersAreToldInTheFormThatFits)
{
    EXPECT_EQ(CKMTitleEdit::LostText("Title1", 1).toStdString(),
              "Title1: 1 chapter you placed was removed, because its clip no longer reaches it.");
    EXPECT_EQ(CKMTitleEdit::LostText("Title1", 2).toStdString(),
              "Title1: 2 chapters you placed were removed, because their clips no longer reach them.");
    EXPECT_EQ(CKMTitleEdit::PastEndText("Title2", 3).toStdString(),
              "Title2: 3 chapters past the new end of their files were removed");
}

namespace {

// The largest mean difference of a colour channel, 255 for other sizes.
double MeanDifference(const QImage& a0, const QImage& b0)
{
    if (a0.size() != b0.size() || a0.isNull())
        return 255.0;
    const QImage a = a0.convertToFormat(QImage::Format_RGB32), b = b0.convertToFormat(QImage::Format_RGB32);
    double sum[3] = {0, 0, 0};
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum[0] += std::abs(qRed(p) - qRed(q));
            sum[1] += std::abs(qGreen(p) - qGreen(q));
            sum[2] += std::abs(qBlue(p) - qBlue(q));
        }
    return std::max({sum[0], sum[1], sum[2]}) / (double(a.width()) * a.height());
}

} // namespace

// Each clip replaced by a shorter, smaller one: the user reads what changed
// of it, and that a trim or crop was fitted only where one was set.
TEST(MediaSourceManager, TheChangeOfAFileReadAgainSaysOnlyWhatChanged)
{
    Fixture f;
    mediafixtures::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.seconds = 3.0;
    const char* const kinds[] = {"plain", "trimmed", "cropped", "both"};
    QStringList files;
    for (const char* kind : kinds)
        files << Q(mediafixtures::MakeClip(Folder() + "/said-" + kind + ".mkv", spec));
    ASSERT_NO_FATAL_FAILURE(Import(f, files));
    CKMTitleItem* title = f.project.GetTitleAt(0);
    ASSERT_EQ(title->GetSourceCount(), 4);
    auto video = [&](const QString& file) {
        for (IKMSourceItem* s : title->GetSourceList())
            if (auto* v = dynamic_cast<CKMVideoItem*>(s); v && v->GetFilePath() == file)
                return v;
        return static_cast<CKMVideoItem*>(nullptr);
    };
    for (int i : {1, 3})
        video(files[i])->SetTrimEnd(2.5, false);
    for (int i : {2, 3})
        video(files[i])->SetCropRect(20, 10, 140, 110);

    mediafixtures::ClipSpec small;
    small.width = 80;
    small.height = 60;
    small.seconds = 1.0;
    const QString made = Q(mediafixtures::MakeClip(Folder() + "/said-small.mkv", small));
    for (const QString& file : files)
        ASSERT_TRUE(QFile::remove(file) && QFile::copy(made, file));
    QSignalSpy told(&f.manager, &CKMMediaSrcMgr::signal_SourcesChangedWhenReadAgain);
    ReadAgain(f);
    ASSERT_EQ(told.count(), 1);
    const QStringList lines = told.at(0).at(0).toStringList();
    struct Row {
        bool trim, crop;
    };
    const Row rows[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (int i = 0; i < 4; ++i) {
        QString line;
        for (const QString& l : lines)
            if (l.startsWith(files[i] + ": "))
                line = l;
        SCOPED_TRACE(kinds[i]);
        ASSERT_FALSE(line.isEmpty()) << lines.join(" | ").toStdString();
        EXPECT_TRUE(line.contains("its length is now")) << line.toStdString();
        EXPECT_TRUE(line.contains("80x60 (it was 160x120)")) << line.toStdString();
        EXPECT_EQ(line.contains("its trim was fitted"), rows[i].trim) << line.toStdString();
        EXPECT_EQ(line.contains("its crop was fitted"), rows[i].crop) << line.toStdString();
    }
}

// A touched file is read again: its row picture and its title's picture
// still show the crop, the effect and the watermark, as the editor's own
// grab made them, not the plain frame.
TEST(MediaSourceManager, PicturesGrabbedAgainCarryTheEdits)
{
    Fixture f;
    mediafixtures::ClipSpec spec;
    spec.width = 320;
    spec.height = 240;
    const QString file = Q(mediafixtures::MakeClip(Folder() + "/regrab.mkv", spec));
    ASSERT_NO_FATAL_FAILURE(Import(f, {file}));
    CKMTitleItem* title = f.project.GetTitleAt(0);
    auto* item = dynamic_cast<CKMVideoItem*>(title->GetSource(0));
    ASSERT_TRUE(item);
    const QImage plain(item->GetThumbnailPath());

    CKMVideoItem edited(*item);
    edited.SetCropRect(0, 0, 160, 120);
    edited.SetMirror(true);
    edited.SetTextWatermarkOn(true);
    edited.SetWatermarkText("kept");
    f.manager.slot_videoEditDlg_accepted(item, &edited);
    const QImage byEditor(item->GetThumbnailPath());
    ASSERT_FALSE(byEditor.isNull());
    ASSERT_GT(MeanDifference(plain, byEditor), 10.0) << "the edits do not show on the editor's picture";

    Touch(file);
    ReadAgain(f);
    ASSERT_FALSE(item->IsSourceChanged());
    EXPECT_LT(MeanDifference(QImage(item->GetThumbnailPath()), byEditor), 2.0);
    EXPECT_LT(MeanDifference(QImage(title->GetThumbnailPath()), byEditor), 2.0);
}

namespace {

// The mean grey of the title's composed picture at `ms` (of its upper half
// alone with `upper`), -1 when no picture came.
double GreyAt(CKMTitleItem* title, int32_t ms, bool upper = false)
{
    IAVPlaySource* play = title->GetPlaySource();
    if (!play)
        return -1;
    try {
        CKMAVBaseGrapPic grab(play, ms, false);
        const std::string path = Folder() + "/grey-at.png";
        if (!grab.SaveImage(path.c_str(), 5, 160, 120))
            return -1;
        const QImage picture = QImage(Q(path)).convertToFormat(QImage::Format_Grayscale8);
        const int rows = upper ? picture.height() / 2 : picture.height();
        double sum = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < picture.width(); ++x)
                sum += qGray(picture.pixel(x, y));
        return sum / (picture.width() * rows);
    } catch (...) {
        return -1;
    }
}

} // namespace

// The middle clip of three suffers each event a user makes to a file after
// the import. A file gone or no longer opening is named, the title still
// opens at its length and shows its healthy clips, black in the lost
// clip's place; a file that still opens is read and plays as it now is.
TEST(MediaSourceManager, ATitleWithAnUnreadableFileNamesItAndPlaysTheRest)
{
    enum Event { Deleted, Garbage, OtherFile, TouchedAfterEdits };
    const struct {
        Event event;
        const char* name;
        bool unreadable;
    } rows[] = {{Deleted, "deleted", true},
                {Garbage, "replaced by garbage", true},
                {OtherFile, "replaced by another clip", false},
                {TouchedAfterEdits, "touched after a crop", false}};
    mediafixtures::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.seconds = 2.0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.project.SetChapterMode(0);
        QStringList files;
        for (const char* name : {"a", "b", "c"})
            files << Q(mediafixtures::MakeClip(Folder() + "/rest-" + std::to_string(row.event) + name + ".mkv", spec));
        ASSERT_NO_FATAL_FAILURE(Import(f, files));
        CKMTitleItem* title = f.project.GetTitleAt(0);
        ASSERT_EQ(title->GetSourceCount(), 3);
        auto* lost = dynamic_cast<CKMVideoItem*>(title->GetSource(1));
        ASSERT_TRUE(lost && lost->GetFilePath() == files[1]);
        const double length = title->GetDuration()->GetSeconds();
        const double d0 = title->GetSource(0)->GetDuration()->GetSeconds();
        const double d1 = lost->GetDuration()->GetSeconds();

        switch (row.event) {
        case Deleted:
            ASSERT_TRUE(QFile::remove(files[1]));
            break;
        case Garbage: {
            QFile file(files[1]);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray(50000, '\x5a'));
            break;
        }
        case OtherFile: {
            mediafixtures::ClipSpec other = spec;
            other.width = 80;
            other.height = 60;
            other.seconds = 1.0;
            const QString made = Q(mediafixtures::MakeClip(Folder() + "/rest-other.mkv", other));
            ASSERT_TRUE(QFile::remove(files[1]) && QFile::copy(made, files[1]));
            break;
        }
        case TouchedAfterEdits:
            lost->SetCropRect(40, 30, 120, 90);
            Touch(files[1]);
            break;
        }
        QStringList failed;
        ASSERT_NO_FATAL_FAILURE(ReadAgain(f, &failed));
        // The output refuses what the re-reading could not open (a file
        // gone it finds missing first).
        EXPECT_EQ(failed, row.event == Garbage ? QStringList{files[1]} : QStringList());
        EXPECT_EQ(CKMNeededFiles::UnreadableOfTitle(title), row.unreadable ? QStringList{files[1]} : QStringList());
        if (row.unreadable) {
            EXPECT_TRUE(CKMNeededFiles::UnreadableText(title->GetName(), {files[1]}).contains(files[1]));
            EXPECT_NEAR(title->GetDuration()->GetSeconds(), length, 0.01);
        }

        title->SetMode(1);
        ASSERT_TRUE(title->OpenPlaySource());
        const double now1 = lost->GetDuration()->GetSeconds();
        EXPECT_GT(GreyAt(title, int32_t(d0 * 500)), 40.0);
        // Black above the band that marks what cannot be read.
        const double middle = GreyAt(title, int32_t((d0 + now1 / 2) * 1000), true);
        if (row.unreadable)
            EXPECT_LT(middle, 20.0);
        else
            EXPECT_GT(middle, 40.0);
        EXPECT_GT(GreyAt(title, int32_t((d0 + now1 + 1.0) * 1000)), 40.0);
        title->CloseSource();
        (void)d1;
    }
}

// A photo of a slideshow replaced on disk is read again and the user is
// told; a touched one, the same picture, is taken silently.
TEST(MediaSourceManager, AReplacedPhotoIsReadAgainAndTold)
{
    Fixture f;
    // The slideshow's canvas, as the program's skin gives it.
    f.manager.SetBlackBG4x3Path(Q(mediafixtures::MakePicture(Folder() + "/black 4x3.png", 720, 540, 0xFF000000u)));
    const QString photo = Q(mediafixtures::MakePicture(Folder() + "/replaced photo.png", 320, 240, 0xFF2040C0u));
    QSignalSpy done(&f.manager, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    f.manager.slot_ImportMediaFiles({photo}, 0);
    ASSERT_TRUE(done.wait(120000));
    CKMTitleItem* title = f.project.GetTitleAt(0);
    CKMPicGroupItem* show = title->GetLastPicGroup();
    ASSERT_TRUE(show && show->GetChildCount() == 1);
    CKMPicItem* picture = show->GetPicture(0);
    QSignalSpy told(&f.manager, &CKMMediaSrcMgr::signal_SourcesChangedWhenReadAgain);

    Touch(photo);
    ASSERT_TRUE(picture->IsSourceChanged());
    ReadAgain(f);
    EXPECT_FALSE(picture->IsSourceChanged());
    EXPECT_EQ(told.count(), 0);

    const QString other = Q(mediafixtures::MakePicture(Folder() + "/other photo.png", 200, 200, 0xFFE02020u));
    ASSERT_TRUE(QFile::remove(photo) && QFile::copy(other, photo));
    ReadAgain(f);
    ASSERT_EQ(told.count(), 1);
    const QStringList lines = told.at(0).at(0).toStringList();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(photo + ": the photo was replaced")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("200x200, it was 320x240")) << lines[0].toStdString();
    // What the disc and the row show is the new photo.
    const QImage stored(picture->GetThumbnailPath());
    ASSERT_EQ(stored.size(), QSize(200, 200));
    EXPECT_EQ(QColor(stored.pixel(100, 100)).red(), 0xE0);
    const QImage row(show->GetThumbnailPath());
    ASSERT_FALSE(row.isNull());
    EXPECT_GT(QColor(row.pixel(row.width() / 2, row.height() / 2)).red(), 0xC0);

    // Another photo of the same size: no sizes that would read as no change
    // (two large photos are both kept at the same scaled size).
    const QString same = Q(mediafixtures::MakePicture(Folder() + "/same size photo.png", 200, 200, 0xFF20C040u));
    ASSERT_TRUE(QFile::remove(photo) && QFile::copy(same, photo));
    ReadAgain(f);
    ASSERT_EQ(told.count(), 2);
    const QStringList sameSize = told.at(1).at(0).toStringList();
    ASSERT_EQ(sameSize.size(), 1);
    EXPECT_EQ(sameSize[0].toStdString(), (photo + ": the photo was replaced; the slideshow now shows the new one").toStdString());

    // One that no longer opens is handed back as unreadable.
    {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a picture");
    }
    QStringList failed;
    ASSERT_NO_FATAL_FAILURE(ReadAgain(f, &failed));
    EXPECT_EQ(failed, QStringList{photo});
}
