// The Create Chapter dialog's preview as the X server shows it. The frame
// player draws into a native window, so a picture drawn in the wrong place
// stays there until something repaints it; an offscreen grab repaints and
// cannot see that.
#include "VKMChapterSettingDlg.h"
#include "ckmmediasrcmgr.h"
#include "ckmprojectdata.h"
#include "dialogs_support.h"
#include "vkmframeplayer.h"

#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

using namespace dialogtests;
using mediafixtures::WhiteRun;

class ScreenChapterPreviewTest : public QObject {
    Q_OBJECT
private slots:
    // A phone's clip, stored on its side and stood upright by its display
    // matrix, shows upright in its own shape from its first picture on.
    void aPhonesClipPreviewsInItsShape()
    {
        ApplySkin();
        mediafixtures::ClipSpec spec;
        spec.sampleRate = 0;
        spec.width = 320;
        spec.height = 180;
        spec.seconds = 4;
        spec.pattern = "color";
        spec.extra = "-vf negate";
        const std::string phone = mediafixtures::MakeClip(S(Folder() + "/white phone.mp4"), spec);
        mediafixtures::MarkMp4Rotated90(phone);
        CKMProjectData project;
        project.SetAVManager(Media());
        CKMMediaSrcMgr sources;
        sources.SetProjectData(&project);
        sources.SetAVManager(Media());
        QSignalSpy done(&sources, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
        sources.slot_createTitle();
        sources.slot_ImportMediaFiles(QStringList{QString::fromStdString(phone)}, 0);
        QVERIFY(done.wait(120000));

        VKMChapterSettingDlg dialog(Media());
        dialog.SetProjectData(&project);
        dialog.SetCurrentTitle(project.GetTitleAt(0));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        VKMFramePlayer* player = dialog.GetFramePlayer();
        const double expected = player->height() * 180.0 / 320.0 / player->width();
        auto shown = [player] { return player->screen()->grabWindow(player->winId()).toImage(); };
        // Settled: the same picture twice, a second apart.
        QImage last;
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(500);
            const QImage now = shown();
            if (!now.isNull() && now == last)
                break;
            last = now;
        }
        const double across = WhiteRun(last, true);
        QVERIFY2(qAbs(across - expected) < 0.04,
                 qPrintable(QString("white across %1 of the preview, not %2").arg(across).arg(expected)));
        QVERIFY(WhiteRun(last, false) > 0.9);
        dialog.reject();
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ScreenChapterPreviewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "screen_chapter_preview_test.moc"
