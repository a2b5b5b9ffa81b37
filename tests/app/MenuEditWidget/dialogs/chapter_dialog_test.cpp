// The chapter dialog on two imported 12 s titles: refusals, divisions with
// thumbnails, insertion at the shown frame, title switching, OK and Cancel.
#include "CKMMenuThumbnailPlayItem.h"
#include "RecordingResponder.h"
#include "VChapterDivideSlider.h"
#include "VKMChapterItem.h"
#include "VKMChapterSettingDlg.h"
#include "vkmframeplayer.h"
#include "VRichMessageBox.h"
#include "ckmchapteritem.h"
#include "ckmmediasrcmgr.h"
#include "ckmmenumgr.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "DialogControls.h"
#include "dialogs_support.h"
#include "shape_sources.h"

#include "utility.h"
#include "vindel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <iterator>
#include <memory>


using namespace dialogcontrols;
using namespace dialogtests;
using mediafixtures::WhiteRun;

namespace {

QList<int> StartsMs(CKMTitleItem* title)
{
    QList<int> starts;
    for (CKMChapterItem* chapter : title->GetChapterList())
        starts << chapter->GetStartTime().GetMilliseconds();
    return starts;
}

// Answers every box: "No" when `refuse` is set, else Yes/Ok; keeps the texts.
struct Boxes {
    RecordingResponder responder;
    QStringList texts;
    bool refuse = false;
    Boxes()
    {
        responder.onDialog = [this](QDialog* box) {
            if (auto* message = qobject_cast<VRichMessageBox*>(box))
                texts << message->findChild<QLabel*>("lblCaption")->text();
            return refuse ? int(QDialog::Rejected) : int(QDialog::Accepted);
        };
    }
};

// A 12 s clip of white pictures, so the bars around it show.
QString WhiteClip(int width, int height)
{
    mediafixtures::ClipSpec spec;
    spec.sampleRate = 0;
    spec.width = width;
    spec.height = height;
    spec.seconds = 12;
    spec.pattern = "color";
    spec.extra = "-vf negate";
    return QString::fromStdString(
        mediafixtures::MakeClip(S(Folder() + QString("/white %1x%2.mkv").arg(width).arg(height)), spec));
}

// A title of one white clip of every shape, 2 s each, on a disc of one shape.
struct MixedTitle {
    CKMProjectData project;
    CKMMediaSrcMgr sources;
    CKMMenuMgr menus;
    double aspect = 0; // the disc's
};

// One project per disc shape, made once for the whole run.
MixedTitle* Mixed(bool wide)
{
    static std::unique_ptr<MixedTitle> made[2];
    std::unique_ptr<MixedTitle>& title = made[wide];
    if (title)
        return title.get();
    title = std::make_unique<MixedTitle>();
    title->project.SetAVManager(Media());
    title->sources.SetProjectData(&title->project);
    title->sources.SetAVManager(Media());
    // The slideshow's canvas, as the program's skin gives it.
    title->sources.SetBlackBG4x3Path(
        QString::fromStdString(mediafixtures::MakePicture(S(Folder() + "/black 4x3.png"), 720, 540, 0xFF000000u)));
    title->sources.SetBlackBG16x9Path(
        QString::fromStdString(mediafixtures::MakePicture(S(Folder() + "/black 16x9.png"), 720, 404, 0xFF000000u)));
    title->menus.SetProjectData(&title->project);
    title->menus.slot_ChangeDVDRatio(wide ? DVD_RATIO_16_9 : DVD_RATIO_4_3);
    title->aspect = wide ? 16.0 / 9.0 : 4.0 / 3.0;
    QSignalSpy done(&title->sources, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    title->sources.slot_createTitle();
    // One file at a time, so they keep the table's order.
    for (const shapesources::ShapeSource& source : shapesources::Sources()) {
        QString why;
        const QString file = shapesources::MakeSource(Folder(), source, 2.0, &why);
        if (file.isEmpty())
            qFatal("%s", qPrintable(why));
        title->sources.slot_ImportMediaFiles(QStringList{file}, 0);
        if (!done.wait(300000))
            qFatal("%s was not imported", source.name);
    }
    return title.get();
}

int SourceCount()
{
    return int(shapesources::Sources().size());
}

double ShapeOf(int index)
{
    return shapesources::Sources()[size_t(index)].DisplayAspect();
}

// A rectangle of `aspect` as large as fits, centred in `place`.
QRectF Fit(const QRectF& place, double aspect)
{
    return shapesources::PictureRect(aspect, place.size(), place.width() / place.height()).translated(place.topLeft());
}

void AddShapeRows()
{
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("index");
    for (bool wide : {false, true})
        for (int i = 0; i < SourceCount(); ++i)
            QTest::newRow(qPrintable(QString("%1 disc, %2").arg(wide ? "16x9" : "4x3", shapesources::Sources()[size_t(i)].name)))
                << wide << i;
}

// Within a pixel of where the shape puts it, nothing but black around it.
const double kBarGrey = 16.0;


// The worst edge and the brightest bar line of each window and source.
void ReportShape(const char* window, const shapesources::ShapeMeasure& m)
{
    qInfo("[shape] %-16s %-44s worst edge %.2f px, brightest bar %.1f (%s)", window, QTest::currentDataTag(),
          m.rectError, m.brightestBar, qPrintable(m.brightestAt));
}

} // namespace

class ChapterDialogTest : public QObject {
    Q_OBJECT
    CKMProjectData project_;
    CKMMediaSrcMgr sources_;

private slots:
    void initTestCase()
    {
        ApplySkin();
        project_.SetAVManager(Media());
        sources_.SetProjectData(&project_);
        sources_.SetAVManager(Media());
        QSignalSpy done(&sources_, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
        for (int i = 0; i < 2; ++i) {
            sources_.slot_createTitle();
            sources_.slot_ImportMediaFiles(QStringList{PlainClip(QString("title %1.mkv").arg(i + 1), 12, 320, 240, false)}, i);
            QVERIFY(done.wait(120000));
        }
        QCOMPARE(project_.GetTitleCount(), 2);
        QVERIFY2(qAbs(project_.GetTitleAt(0)->GetDuration()->GetSeconds() - 12.0) < 1e-3,
                 qPrintable(QString::number(project_.GetTitleAt(0)->GetDuration()->GetSeconds())));
    }

    void divisionsRefusalsInsertionsAndOk()
    {
        Boxes boxes;
        VKMChapterSettingDlg dialog(Media());
        dialog.SetProjectData(&project_);
        connect(&dialog, &VKMChapterSettingDlg::signal_setTitleChapters, &sources_,
                &CKMMediaSrcMgr::slot_setTitleChapters);
        QSignalSpy emitted(&dialog, &VKMChapterSettingDlg::signal_setTitleChapters);
        CKMTitleItem* first = project_.GetTitleAt(0);
        dialog.SetCurrentTitle(first);
        dialog.show();
        QCOMPARE(Child<QLabel>(&dialog, "lblSwitch")->text(), QString("1/2"));
        QVERIFY(!Child<QToolButton>(&dialog, "btnPreTitle")->isEnabled());
        QVERIFY(Child<QToolButton>(&dialog, "btnNextTitle")->isEnabled());
        QCOMPARE(Child<QTimeEdit>(&dialog, "tEdtDuration")->time(), QTime(0, 1, 0));
        QCOMPARE(Child<QSpinBox>(&dialog, "spbChapterCount")->value(), 3);
        CKMTitleItem* copy = dialog.GetCurrentTitle();
        QVERIFY(copy != first);
        const QList<int> before = StartsMs(copy);

        QTest::mouseClick(Child<QRadioButton>(&dialog, "rbtnInsertByDuration"), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(Child<QToolButton>(&dialog, "btnInsertByDuration")->isVisible());
        QVERIFY(!Child<QToolButton>(&dialog, "btnInsertbyFile")->isVisible());
        auto* length = Child<QTimeEdit>(&dialog, "tEdtDuration");
        length->setTime(QTime(0, 0, 1));
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnInsertByDuration"), Qt::LeftButton);
        QCOMPARE(boxes.texts, (QStringList{"Will remove all existing chapters markers,continue?",
                                           "The time interval between chapters must be longer than or equal to 1s"}));
        QCOMPARE(StartsMs(copy), before);
        boxes.texts.clear();
        length->setTime(QTime(0, 0, 13));
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnInsertByDuration"), Qt::LeftButton);
        QCOMPARE(boxes.texts.value(1), QString("The time interval between chapters must be shorter than title duration"));

        length->setTime(QTime(0, 0, 3));
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnInsertByDuration"), Qt::LeftButton);
        QCOMPARE(StartsMs(copy), (QList<int>{0, 3000, 6000, 9000}));
        for (CKMChapterItem* chapter : copy->GetChapterList())
            QCOMPARE(QImage(chapter->GetThumbnailPath()).size(), QSize(720, 540));
        QCOMPARE(Child<QListWidget>(&dialog, "lstChapters")->count(), 4);
        auto* row = static_cast<VKMChapterItem*>(Child<QListWidget>(&dialog, "lstChapters")->item(1));
        QCOMPARE(row->data(Qt::UserRole).toString(), QString("00:00:03"));
        QCOMPARE(Child<VChapterDivideSlider>(&dialog, "sldPlayer")->Markers(), (QList<double>{0, 0.25, 0.5, 0.75}));

        // No to the question changes nothing.
        boxes.refuse = true;
        QTest::mouseClick(Child<QRadioButton>(&dialog, "rbtnInsertEvenly"), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnInsertEvenly"), Qt::LeftButton);
        QCOMPARE(StartsMs(copy).size(), 4);
        boxes.refuse = false;
        Child<QSpinBox>(&dialog, "spbChapterCount")->setValue(50);
        boxes.texts.clear();
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnInsertEvenly"), Qt::LeftButton);
        QCOMPARE(boxes.texts.value(1), QString("The time interval between chapters must be longer than or equal to 1s"));
        Child<QSpinBox>(&dialog, "spbChapterCount")->setValue(3);
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnInsertEvenly"), Qt::LeftButton);
        QCOMPARE(StartsMs(copy), (QList<int>{0, 4000, 8000}));

        // Insert at the shown frame, but never within a second of a chapter.
        VKMFramePlayer* player = dialog.GetFramePlayer();
        QVERIFY(player->Seek(6000));
        QTest::mouseClick(Child<QPushButton>(&dialog, "btnInsert"), Qt::LeftButton);
        QCOMPARE(StartsMs(copy), (QList<int>{0, 4000, 6000, 8000}));
        QVERIFY(QImage(copy->GetChapterAt(2)->GetThumbnailPath()).size() == QSize(720, 540));
        QVERIFY(player->Seek(8500));
        QTest::mouseClick(Child<QPushButton>(&dialog, "btnInsert"), Qt::LeftButton);
        QCOMPARE(StartsMs(copy).size(), 4);

        // Switching titles keeps each copy's edits.
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnNextTitle"), Qt::LeftButton);
        QCOMPARE(Child<QLabel>(&dialog, "lblSwitch")->text(), QString("2/2"));
        QCOMPARE(Child<QLabel>(&dialog, "lblTitleName")->text(), project_.GetTitleAt(1)->GetName());
        QVERIFY(!Child<QToolButton>(&dialog, "btnNextTitle")->isEnabled());
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnPreTitle"), Qt::LeftButton);
        QCOMPARE(dialog.GetCurrentTitle(), copy);
        QCOMPARE(StartsMs(copy).size(), 4);

        QTest::mouseClick(Child<QDialogButtonBox>(&dialog, "btnBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(emitted.count(), 2);
        QCOMPARE(StartsMs(first), (QList<int>{0, 4000, 6000, 8000}));
        QVERIFY(!dialog.GetCurrentTitle());

        // Reopening starts from the project's chapters; Cancel drops edits.
        dialog.SetCurrentTitle(first);
        dialog.show();
        QCOMPARE(StartsMs(dialog.GetCurrentTitle()).size(), 4);
        QTest::mouseClick(Child<QRadioButton>(&dialog, "rbtnInsertbyFile"), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnInsertbyFile"), Qt::LeftButton);
        QCOMPARE(StartsMs(dialog.GetCurrentTitle()), QList<int>{0});
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(StartsMs(first).size(), 4);
    }

    // The pictures show the title as the disc does, at the disc's shape as
    // it is now (before any output, and again after a switch): the source
    // keeps its shape between the bars the title gets.
    void chapterPicturesShowTheTitleAsTheDiscDoes()
    {
        Boxes boxes;
        CKMProjectData project;
        project.SetAVManager(Media());
        CKMMediaSrcMgr sources;
        sources.SetProjectData(&project);
        sources.SetAVManager(Media());
        QSignalSpy done(&sources, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
        const double sourceAspects[] = {4.0 / 3.0, 16.0 / 9.0};
        for (int i = 0; i < 2; ++i) {
            sources.slot_createTitle();
            sources.slot_ImportMediaFiles(QStringList{WhiteClip(i == 0 ? 320 : 384, i == 0 ? 240 : 216)}, i);
            QVERIFY(done.wait(120000));
        }
        CKMMenuMgr menus;
        menus.SetProjectData(&project);
        const struct {
            DVDFrameRatio ratio;
            QSize picture;
            double aspect;
        } shapes[] = {{DVD_RATIO_16_9, QSize(720, 404), 16.0 / 9.0}, {DVD_RATIO_4_3, QSize(720, 540), 4.0 / 3.0}};
        for (const auto& shape : shapes) {
            menus.slot_ChangeDVDRatio(shape.ratio);
            for (int t = 0; t < 2; ++t) {
                const double source = sourceAspects[t];
                const QString what = QString("a %1 source on a %2 disc")
                                         .arg(t == 0 ? "4:3" : "16:9", shape.ratio == DVD_RATIO_16_9 ? "16:9" : "4:3");
                auto check = [&](const QString& path) {
                    const QImage picture(path);
                    QCOMPARE(picture.size(), shape.picture);
                    // Bars at the sides (pillarbox) or above and below
                    // (letterbox), none where the shapes agree.
                    const double across = source < shape.aspect * 0.99 ? source / shape.aspect : 1.0;
                    const double down = source > shape.aspect * 1.01 ? shape.aspect / source : 1.0;
                    QVERIFY2(qAbs(WhiteRun(picture, true) - across) < 0.03,
                             qPrintable(what + ": across " + QString::number(WhiteRun(picture, true))));
                    QVERIFY2(qAbs(WhiteRun(picture, false) - down) < 0.03,
                             qPrintable(what + ": down " + QString::number(WhiteRun(picture, false))));
                };
                VKMChapterSettingDlg dialog(Media());
                dialog.SetProjectData(&project);
                dialog.SetCurrentTitle(project.GetTitleAt(t));
                dialog.show();
                QTest::mouseClick(Child<QRadioButton>(&dialog, "rbtnInsertEvenly"), Qt::LeftButton, {}, QPoint(4, 4));
                // The window keeps running while the pictures are made: a
                // timer of the GUI thread ticks during the click.
                int ticks = 0;
                QTimer tick;
                connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
                tick.start(0);
                QTest::mouseClick(Child<QToolButton>(&dialog, "btnInsertEvenly"), Qt::LeftButton);
                tick.stop();
                QVERIFY2(ticks > 0, qPrintable(what + ": the GUI thread waited for the pictures"));
                CKMTitleItem* copy = dialog.GetCurrentTitle();
                QCOMPARE(copy->GetChapterCount(), 3);
                for (CKMChapterItem* chapter : copy->GetChapterList())
                    check(chapter->GetThumbnailPath());
                QVERIFY(dialog.GetFramePlayer()->Seek(6000));
                QTest::mouseClick(Child<QPushButton>(&dialog, "btnInsert"), Qt::LeftButton);
                QCOMPARE(copy->GetChapterCount(), 4);
                check(copy->GetChapterAt(2)->GetThumbnailPath());
                // The dialog's list shows a picture in its 4:3 frame in its
                // own shape, bars added, never squeezed to the frame.
                auto* list = Child<QListWidget>(&dialog, "lstChapters");
                const QRect row = list->visualItemRect(list->item(0));
                const int height = row.height() - 1;
                const QRect inside(10, 10, (4 * height - 60) / 3 - 4, height - 19);
                const QImage shown = list->viewport()->grab(row).toImage().copy(inside);
                const double frameAspect = double(inside.width()) / inside.height();
                const double own[] = {source < shape.aspect * 0.99 ? source / shape.aspect : 1.0,
                                      source > shape.aspect * 1.01 ? shape.aspect / source : 1.0};
                const double fit[] = {shape.aspect < frameAspect ? shape.aspect / frameAspect : 1.0,
                                      shape.aspect > frameAspect ? frameAspect / shape.aspect : 1.0};
                for (int d = 0; d < 2; ++d) {
                    const double run = WhiteRun(shown, d == 0);
                    QVERIFY2(qAbs(run - own[d] * fit[d]) < 0.06,
                             qPrintable(QString("%1, in the list %2: %3, not %4")
                                            .arg(what, d == 0 ? "across" : "down")
                                            .arg(run)
                                            .arg(own[d] * fit[d])));
                }
                QTest::keyClick(&dialog, Qt::Key_Escape);
            }
        }
    }

    // The preview plays the title as the disc has it: inside every source
    // the picture stands where that source's display shape puts it inside
    // the disc's shape, with black bars around it, whatever shape the
    // sources before it had.
    void previewShowsEverySourceOfAMixedTitleInItsShape_data() { AddShapeRows(); }
    void previewShowsEverySourceOfAMixedTitleInItsShape()
    {
        QFETCH(bool, wide);
        QFETCH(int, index);
        MixedTitle* mixed = Mixed(wide);
        VKMChapterSettingDlg dialog(Media());
        dialog.SetProjectData(&mixed->project);
        dialog.SetCurrentTitle(mixed->project.GetTitleAt(0));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        VKMFramePlayer* player = dialog.GetFramePlayer();
        // From the first source on, as Play runs, then into the middle of this one.
        QVERIFY(player->Play());
        QTest::qWait(300);
        // A second into the source: its chapter starts where it does.
        CKMTitleItem* title = mixed->project.GetTitleAt(0);
        QCOMPARE(title->GetChapterCount(), SourceCount());
        QVERIFY(player->Seek(uint32_t(title->GetChapterAt(index)->GetStartTime().GetMilliseconds() + 1000)));
        const QRectF disc = Fit(QRectF(player->rect()), mixed->aspect);
        const QRectF expected = Fit(disc, ShapeOf(index));
        shapesources::ShapeMeasure shown;
        auto measured = [&] {
            QImage image;
            uint32_t paints = 0;
            if (!VindelCopySurface(uintptr_t(player->winId()), &image, &paints) || image.isNull())
                return false;
            shown = shapesources::Measure(image.copy(player->rect()), expected);
            return shown.rectError <= 1.0 && shown.brightestBar <= kBarGrey;
        };
        // The picture of the sought time may take a few to come.
        if (!QTest::qWaitFor(measured, 10000))
            qInfo("the picture did not settle where it belongs");
        ReportShape("Create Chapter", shown);
        QVERIFY2(shown.rectError <= 1.0 && shown.brightestBar <= kBarGrey, qPrintable(shapesources::Describe(shown, expected)));
        dialog.reject();
    }

    // Chapters by file take each chapter's picture from the title as the
    // disc shows it at that source's start: the source in its shape, bars
    // where the disc's shape gives them, never its own thumbnail's shape.
    // The Title Thumbnail dialog's default choice plays the title itself:
    // whatever timeline a source-page player left (each source bent into the
    // first one's frame), the title is made anew composed at the disc's
    // frame and shown at the disc's shape.
    void titleThumbnailPlaysTheTitleComposed_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("4:3") << false;
        QTest::newRow("16:9") << true;
    }
    void titleThumbnailPlaysTheTitleComposed()
    {
        QFETCH(bool, wide);
        MixedTitle* mixed = Mixed(wide);
        CKMTitleItem* title = mixed->project.GetTitleAt(0);
        title->SetMode(0);
        QVERIFY(title->BuildTimeline());
        mixed->menus.slot_ComposeTitleOf(title->GetTimelinePath());
        CKMMenuThumbnail thumbnail;
        thumbnail.SetSourceKind(1);
        thumbnail.SetVideoPath(title->GetTimelinePath());
        CKMMenuThumbnailPlayItem item(thumbnail);
        item.SetAVManager(Media());
        item.SetComposedTitleShape(mixed->aspect);
        QVERIFY(item.OpenSource());
        QCOMPARE(item.GetWidth(), 720u);
        QVERIFY2(item.GetHeight() == 576u || item.GetHeight() == 480u, qPrintable(QString::number(item.GetHeight())));
        QCOMPARE(item.GetDisplayHeight(), wide ? 405u : 540u);
    }

    void chapterPicturesByFileShowEachSourceInItsShape_data() { AddShapeRows(); }
    void chapterPicturesByFileShowEachSourceInItsShape()
    {
        QFETCH(bool, wide);
        QFETCH(int, index);
        Boxes boxes;
        MixedTitle* mixed = Mixed(wide);
        VKMChapterSettingDlg dialog(Media());
        dialog.SetProjectData(&mixed->project);
        dialog.SetCurrentTitle(mixed->project.GetTitleAt(0));
        dialog.show();
        QTest::mouseClick(Child<QRadioButton>(&dialog, "rbtnInsertbyFile"), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnInsertbyFile"), Qt::LeftButton);
        CKMTitleItem* copy = dialog.GetCurrentTitle();
        QCOMPARE(copy->GetChapterCount(), SourceCount());
        const QImage picture(copy->GetChapterAt(index)->GetThumbnailPath());
        const QSize size(720, wide ? 404 : 540);
        QCOMPARE(picture.size(), size);
        const QRectF expected = Fit(QRectF(QPointF(0, 0), QSizeF(size)), ShapeOf(index));
        const shapesources::ShapeMeasure shown = shapesources::Measure(picture, expected);
        ReportShape("chapter picture", shown);
        // The list draws the picture in its shape inside its 4:3 frame.
        auto* list = Child<QListWidget>(&dialog, "lstChapters");
        list->scrollToItem(list->item(index));
        const QRect row = list->visualItemRect(list->item(index));
        const int height = row.height() - 1;
        const QRect frame(10, 10, (4 * height - 60) / 3 - 4, height - 19);
        const QImage drawn = list->viewport()->grab(row).toImage().copy(frame);
        const QRectF inList = Fit(
            Fit(QRectF(drawn.rect()), mixed->aspect), ShapeOf(index));
        const shapesources::ShapeMeasure listed = shapesources::Measure(drawn, inList);
        ReportShape("chapter list", listed);
        QVERIFY2(shown.rectError <= 1.0 && shown.brightestBar <= kBarGrey, qPrintable(shapesources::Describe(shown, expected)));
        QVERIFY2(listed.rectError <= 1.0 && listed.brightestBar <= kBarGrey,
                 qPrintable("in the list: " + shapesources::Describe(listed, inList)));
        dialog.reject();
    }

    void titleWithoutLengthIsRefusedAndDrawsNoMarkers()
    {
        Boxes boxes;
        CKMProjectData empty;
        empty.SetAVManager(Media());
        CKMTitleItem* title = empty.AddTitle(-1);
        VKMChapterSettingDlg dialog(Media());
        dialog.SetProjectData(&empty);
        dialog.SetCurrentTitle(title);
        dialog.show();
        QCOMPARE(Child<QLabel>(&dialog, "lblSwitch")->text(), QString("0/0"));
        QTest::mouseClick(Child<QRadioButton>(&dialog, "rbtnInsertEvenly"), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnInsertEvenly"), Qt::LeftButton);
        QCOMPARE(boxes.texts.value(1), QString("The time interval between chapters must be longer than or equal to 1s"));
        QVERIFY(Child<VChapterDivideSlider>(&dialog, "sldPlayer")->Markers().isEmpty());
        QTest::qWait(300);
        dialog.reject();
    }

    void markersKeepTheirOrderOrSort()
    {
        VChapterDivideSlider slider;
        // The skin names its own marker picture when the slider is polished.
        slider.ensurePolished();
        QVERIFY(!slider.MarkerPixmap().isNull());
        slider.SetMarkers({0.8, 0.2});
        QCOMPARE(slider.Markers(), (QList<double>{0.8, 0.2}));
        slider.SortMarkers();
        slider.AddMarker(0.5);
        QCOMPARE(slider.Markers(), (QList<double>{0.2, 0.5, 0.8}));
        slider.ClearMarkers();
        QVERIFY(slider.Markers().isEmpty());
        // A marker picture is drawn centred on its share of the groove.
        const QString marker = QString::fromStdString(mediafixtures::MakePicture(S(Folder() + "/marker.png"), 9, 9,
                                                                                 0xFFFF00FF));
        slider.setInsertMarkerImg(marker);
        QCOMPARE(slider.insertMarkerImg(), marker);
        QVERIFY(!slider.MarkerPixmap().isNull());
        slider.resize(400, 40);
        const QImage plain = slider.grab().toImage();
        slider.SetMarkers({0.5});
        const QImage marked = slider.grab().toImage();
        QVERIFY(plain != marked);
        bool magentaInMiddle = false;
        for (int y = 0; y < marked.height(); ++y)
            for (int x = 180; x < 220; ++x)
                magentaInMiddle = magentaInMiddle || marked.pixel(x, y) == qRgb(255, 0, 255);
        QVERIFY(magentaInMiddle);
    }

    // A title of two files whose second loses its pictures once the
    // chapters have theirs: a new division takes the pictures in the first
    // file and fails on the first chapter in the second. The division is
    // refused with that chapter, and the chapters, their pictures and the
    // temporary folder are as they were.
    void pictureFailingMidwayLeavesTheChapters()
    {
        CKMProjectData project;
        project.SetAVManager(Media());
        CKMMediaSrcMgr sources;
        sources.SetProjectData(&project);
        sources.SetAVManager(Media());
        const QString damaged = PlainClip("damaged later.mkv", 12, 320, 240, false);
        QSignalSpy done(&sources, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
        sources.slot_createTitle();
        // One file at a time, so they keep this order.
        for (const QString& file : {PlainClip("kept.mkv", 12, 320, 240, false), damaged}) {
            sources.slot_ImportMediaFiles(QStringList{file}, 0);
            QVERIFY(done.wait(120000));
        }
        QCOMPARE(project.GetTitleCount(), 1);

        Boxes boxes;
        VKMChapterSettingDlg dialog(Media());
        dialog.SetProjectData(&project);
        dialog.SetCurrentTitle(project.GetTitleAt(0));
        dialog.show();
        CKMTitleItem* copy = dialog.GetCurrentTitle();
        QTest::mouseClick(Child<QRadioButton>(&dialog, "rbtnInsertEvenly"), Qt::LeftButton, {}, QPoint(4, 4));
        Child<QSpinBox>(&dialog, "spbChapterCount")->setValue(3);
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnInsertEvenly"), Qt::LeftButton);
        QCOMPARE(StartsMs(copy), (QList<int>{0, 8000, 16000}));
        QList<QByteArray> pictures;
        for (CKMChapterItem* chapter : copy->GetChapterList()) {
            QFile picture(chapter->GetThumbnailPath());
            QVERIFY(picture.open(QIODevice::ReadOnly));
            pictures << picture.readAll();
            QVERIFY(!pictures.last().isEmpty());
        }

        const QString folder = QString::fromStdString(GetAppTempDir());
        const QStringList before = QDir(folder).entryList({"*.png"}, QDir::Files);
        // The second file keeps its header and loses every picture.
        QFile clip(damaged);
        QVERIFY(clip.open(QIODevice::ReadWrite));
        const QByteArray bytes = clip.readAll();
        const int cluster = bytes.indexOf(QByteArray::fromHex("1F43B675"));
        QVERIFY(cluster > 0);
        const QByteArray zeros(bytes.size() - cluster - 12, '\0');
        QVERIFY(clip.seek(cluster + 12));
        QVERIFY(clip.write(zeros) == zeros.size() && clip.flush());
        clip.close();
        boxes.texts.clear();
        QTest::mouseClick(Child<QRadioButton>(&dialog, "rbtnInsertByDuration"), Qt::LeftButton, {}, QPoint(4, 4));
        Child<QTimeEdit>(&dialog, "tEdtDuration")->setTime(QTime(0, 0, 4));
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnInsertByDuration"), Qt::LeftButton);
        QCOMPARE(boxes.texts.size(), 2);
        // The chapters at 0, 4 and 8 s had their pictures; the one at 12 s,
        // the second file's start, has none.
        QCOMPARE(boxes.texts[1], QString("The picture of the chapter at 00:00:12 could not be taken from the title's "
                                         "video. The chapters are left as they were."));
        QCOMPARE(StartsMs(copy), (QList<int>{0, 8000, 16000}));
        for (int i = 0; i < 3; ++i) {
            QFile picture(copy->GetChapterAt(i)->GetThumbnailPath());
            QVERIFY(picture.open(QIODevice::ReadOnly));
            QCOMPARE(picture.readAll(), pictures[i]);
        }
        QCOMPARE(Child<QListWidget>(&dialog, "lstChapters")->count(), 3);
        QCOMPARE(Child<VChapterDivideSlider>(&dialog, "sldPlayer")->Markers().size(), 3);
        // No picture of the failed run is left behind.
        QCOMPARE(QDir(folder).entryList({"*.png"}, QDir::Files).size(), before.size());
        dialog.reject();
    }

    // A title whose second clip's file is gone or no longer opens: the
    // dialog names the file and shows the rest, black in the lost clip's
    // place, at the title's whole length.
    void aFileThatCannotBeReadIsNamedAndTheRestShows_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("deleted") << true;
        QTest::newRow("replaced by garbage") << false;
    }
    void aFileThatCannotBeReadIsNamedAndTheRestShows()
    {
        QFETCH(bool, deleted);
        CKMProjectData project;
        project.SetAVManager(Media());
        CKMMediaSrcMgr sources;
        sources.SetProjectData(&project);
        sources.SetAVManager(Media());
        const QString tag = deleted ? "deleted" : "garbage";
        const QString lost = PlainClip("lost " + tag + ".mkv", 4, 320, 240, false);
        QSignalSpy done(&sources, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
        sources.slot_createTitle();
        for (const QString& file : {PlainClip("healthy " + tag + ".mkv", 4, 320, 240, false), lost}) {
            sources.slot_ImportMediaFiles(QStringList{file}, 0);
            QVERIFY(done.wait(120000));
        }
        CKMTitleItem* title = project.GetTitleAt(0);
        QCOMPARE(title->GetSourceCount(), 2);
        const int lengthMs = title->GetDuration()->GetMilliseconds();
        if (deleted) {
            QVERIFY(QFile::remove(lost));
        } else {
            QFile file(lost);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray(40000, 'x'));
        }
        // As Create Chapter does: files replaced since they were read are
        // read again first.
        bool read = false;
        sources.ReadChangedSources([&read](const QStringList&) { read = true; });
        QTRY_VERIFY_WITH_TIMEOUT(read, 60000);

        Boxes boxes;
        VKMChapterSettingDlg dialog(Media());
        dialog.SetProjectData(&project);
        dialog.SetCurrentTitle(title);
        dialog.show();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, 10000);
        QVERIFY2(boxes.texts[0].contains(lost) && boxes.texts[0].contains("cannot be read"),
                 qPrintable(boxes.texts[0]));
        VKMFramePlayer* player = dialog.GetFramePlayer();
        QVERIFY(player->IsOpened());
        QVERIFY(qAbs(player->GetDuration().GetMilliseconds() - lengthMs) < 100);
        // The mean grey of the upper half: the lost clip's black stands
        // above the band that marks it.
        auto grey = [player](uint32_t ms) {
            player->Seek(ms);
            const QString path = Folder() + "/chapter-dialog-frame.png";
            if (!player->SaveSnapshot(160, 120, 5, path.toUtf8().constData()))
                return -1.0;
            const QImage frame = QImage(path).convertToFormat(QImage::Format_Grayscale8);
            double sum = 0;
            for (int y = 0; y < frame.height() / 2; ++y)
                for (int x = 0; x < frame.width(); ++x)
                    sum += qGray(frame.pixel(x, y));
            return sum / (frame.width() * (frame.height() / 2));
        };
        QVERIFY2(grey(1000) > 40, "the healthy clip does not show");
        const double inLost = grey(uint32_t(lengthMs - 1500));
        QVERIFY2(inLost >= 0 && inLost < 20, qPrintable(QString::number(inLost)));
        dialog.reject();
    }

    // A picture of the dialog in use, for tools/demo/menu-dialogs.sh.
    void dialogScreenshot()
    {
        Boxes boxes;
        VKMChapterSettingDlg dialog(Media());
        dialog.SetProjectData(&project_);
        dialog.SetCurrentTitle(project_.GetTitleAt(1));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(Child<QRadioButton>(&dialog, "rbtnInsertEvenly"), Qt::LeftButton, {}, QPoint(4, 4));
        Child<QSpinBox>(&dialog, "spbChapterCount")->setValue(4);
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnInsertEvenly"), Qt::LeftButton);
        dialog.GetFramePlayer()->Seek(4000);
        QTest::qWait(600);
        SaveShot(&dialog, "chapter-dialog");
        dialog.reject();
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    qRegisterMetaType<CKMTitleItem*>("CKMTitleItem*");
    ChapterDialogTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "chapter_dialog_test.moc"
