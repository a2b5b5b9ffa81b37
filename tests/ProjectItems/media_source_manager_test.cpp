/*
 * Drives CKMMediaSrcMgr against real generated clips and watches its signals with QSignalSpy:
 * import order and numbering, refusal of overlapping or misdirected requests, dropping of a
 * removed title's pending items, and refusal of a re-entrant slot call.
 */
#include "ckmmediasrcmgr.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "items_support.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace itemtests;

namespace {

// Makes `count` one-second 160x120 clips named prefix plus index, such as b0.mkv, in the test
// folder.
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
    // Each test starts with one empty title at index 0, the target of the imports.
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
    // The files go in as b0, A0, yet A0 is announced first, numbered 1 in the signal's third
    // argument.
    EXPECT_TRUE(before.at(0).at(0).toString().endsWith("/A0.mkv"));
    EXPECT_EQ(before.at(0).at(2).toInt(), 1);
    EXPECT_TRUE(done.at(0).at(0).toBool());

    // Re-importing b0 with the extra argument 0 is expected to put a new source named b0 at index
    // 0, a different object from the b0 already at index 2.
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
    // The finish may already have been recorded while waiting for the refusal, so the count is
    // checked before waiting again.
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
                         // The title count guard makes the removal happen once, when the second
                         // file is about to be imported.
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
    // The fixture made one title and this call a second; the receiver's nested call is refused, so
    // it runs once and no third title appears.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(f.project.GetTitleCount(), 2);
}
