// The Create Chapter dialog's preview as the X server shows it. The frame
// player draws into a native window, so a picture drawn in the wrong place
// stays there until something repaints it; an offscreen grab repaints and
// cannot see that.
#include "VKMChapterSettingDlg.h"
#include "ckmmediasrcmgr.h"
#include "ckmmenumgr.h"
#include "ckmprojectdata.h"
#include "dialogs_support.h"
#include "shape_sources.h"
#include "vkmframeplayer.h"

#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

using namespace dialogtests;
using mediafixtures::WhiteRun;

namespace {

// A project of one title made of `files`, imported one at a time, in order.
struct OneTitle {
    CKMProjectData project;
    CKMMediaSrcMgr sources;

    bool Import(const QStringList& files)
    {
        project.SetAVManager(Media());
        sources.SetProjectData(&project);
        sources.SetAVManager(Media());
        QSignalSpy done(&sources, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
        sources.slot_createTitle();
        for (const QString& file : files) {
            sources.slot_ImportMediaFiles(QStringList{file}, 0);
            if (!done.wait(120000))
                return false;
        }
        return true;
    }
};

// The dialog on the project's title, shown on the X server.
bool ShowOn(VKMChapterSettingDlg& dialog, CKMProjectData& project)
{
    dialog.SetProjectData(&project);
    dialog.SetCurrentTitle(project.GetTitleAt(0));
    dialog.show();
    return QTest::qWaitForWindowExposed(&dialog);
}

} // namespace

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
        OneTitle title;
        QVERIFY(title.Import(QStringList{QString::fromStdString(phone)}));
        VKMChapterSettingDlg dialog(Media());
        QVERIFY(ShowOn(dialog, title.project));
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

    // A title of a portrait clip then a landscape one on a 16:9 disc, played
    // from its start: once playback is inside the landscape clip, that clip
    // fills the disc's 16:9 picture, never squeezed into the portrait one's.
    void playbackCrossesIntoALandscapeClipInItsShape()
    {
        ApplySkin();
        const shapesources::ShapeSource portrait{"portrait 720x1280", 720, 1280, 1, 1, 0, false};
        const shapesources::ShapeSource landscape{"landscape 1280x720", 1280, 720, 1, 1, 0, false};
        QString why;
        const QStringList files{shapesources::MakeSource(Folder(), portrait, 3.0, &why),
                                shapesources::MakeSource(Folder(), landscape, 3.0, &why)};
        QVERIFY2(!files.contains(QString()), qPrintable(why));
        OneTitle title;
        CKMMenuMgr menus;
        menus.SetProjectData(&title.project);
        menus.slot_ChangeDVDRatio(DVD_RATIO_16_9);
        QVERIFY(title.Import(files));
        VKMChapterSettingDlg dialog(Media());
        QVERIFY(ShowOn(dialog, title.project));
        VKMFramePlayer* player = dialog.GetFramePlayer();
        QVERIFY(player->Play());
        QTRY_VERIFY_WITH_TIMEOUT(player->GetPositionMs() > 4000, 20000);
        QVERIFY(player->Pause());
        QTest::qWait(500);
        const QImage shown = player->screen()->grabWindow(player->winId()).toImage();
        // The disc's 16:9 picture in the window, and the landscape clip filling it.
        const QRectF disc = shapesources::PictureRect(16.0 / 9.0, QSizeF(player->size()),
                                                      double(player->width()) / player->height());
        const QRectF expected = shapesources::PictureRect(landscape.DisplayAspect(), disc.size(), 16.0 / 9.0)
                                    .translated(disc.topLeft());
        const shapesources::ShapeMeasure measured = shapesources::Measure(shown, expected);
        QVERIFY2(measured.rectError <= 1.0 && measured.brightestBar <= 16.0,
                 qPrintable(shapesources::Describe(measured, expected)));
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
