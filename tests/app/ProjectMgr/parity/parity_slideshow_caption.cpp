// A caption placed at the bottom of a photo in the slideshow editor, then
// the photo turned with the editor's button: the disc's frame holds the
// whole caption, where the editor's canvas shows it, at 4:3 and 16:9. And
// photos of other shapes, turned either way, keep on the disc the shape
// the canvas shows them in.
#include "DialogControls.h"
#include "RecordingResponder.h"
#include "VKMMenuBGItem.h"
#include "VKMPicEditWidget.h"
#include "VKMSimplePicEditItem.h"
#include "VKMSlideShowEditDlg.h"
#include "cappsetting.h"
#include "ckmmediasrcmgr.h"
#include "ckmoutputmgr.h"
#include "ckmpicgroupitem.h"
#include "ckmpicitem.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "colorlisteditor.h"
#include "disc_road.h"
#include "media_fixtures.h"
#include "parity_measure.h"
#include "private_home.h"
#include "slideshow_support.h"
#include "timeline_renderer.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QResource>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <iterator>

using namespace parity;
using namespace testsupport;
using dialogcontrols::Child;

namespace {

const QString kCaption = QString::fromUtf8("Turn me 回転 ok");

// The smallest rectangle holding the white pixels of `area` of a picture
// (null when there are none).
QRect WhiteExtent(const QImage& picture, const QRect& area)
{
    QRect extent;
    const QRect r = area.intersected(picture.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(picture.pixel(x, y)) > 200)
                extent |= QRect(x, y, 1, 1);
    return extent;
}

// The smallest rectangle holding the pixels of a frame brighter than its
// black bars (null when there are none).
QRect PictureExtent(const QImage& frame)
{
    QRect extent;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (qGray(frame.pixel(x, y)) > 60)
                extent |= QRect(x, y, 1, 1);
    return extent;
}

class CaptionParity : public ::testing::TestWithParam<DiscCase> {
protected:
    static void SetUpTestSuite()
    {
        UsePrivateHome("caption-parity-home");
        setenv("VINDEL_AUDIO", "null", 1);
        TestApplication("slideshow_caption_parity_test");
        ASSERT_TRUE(QResource::registerResource(QString::fromStdString(ProgramFolder() + "/skin.rcc")));
        ASSERT_NO_FATAL_FAILURE(road_.Open());
        pictures_ = MakeTempDir("caption parity pictures");
        // Plain mid-tone 4:3 photos.
        mediafixtures::MakePicture(pictures_ + "/a-photo.png", 800, 600, 0xFF3050A0u);
        mediafixtures::MakePicture(pictures_ + "/b-photo.png", 640, 480, 0xFF307050u);
        // Light, so their edge stands clear of the bars: a wide photo and a
        // phone's upright one.
        mediafixtures::MakePicture(pictures_ + "/c-wide.png", 1920, 1080, 0xFF80A0D0u);
        mediafixtures::MakePicture(pictures_ + "/d-upright.png", 1080, 1920, 0xFFD0A080u);
    }
    static void TearDownTestSuite()
    {
        road_.Close();
    }

    // Presses OK in the slideshow editor and applies its edits to the show.
    static void Accept(VKMSlideShowEditDlg& dialog, CKMMediaSrcMgr& sources, CKMPicGroupItem* show)
    {
        QTest::mouseClick(Child<QDialogButtonBox>(&dialog, "btnBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
        ASSERT_EQ(dialog.result(), int(QDialog::Accepted));
        sources.slot_ApplyPicGroupEditResult(show, dialog.GetWorkingCopy());
    }
    // The editor's canvas at the frame's size, shown.
    static void ShowCanvas(VKMPicEditWidget& canvas)
    {
        canvas.resize(720, 540);
        canvas.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    }
    // Makes the project's disc through the real output road: its DVD folder.
    static void MakeDisc(DiscSources& studio, const DiscCase& c, const std::string& name, std::string* dvd)
    {
        studio.settings.outputPath = QString::fromStdString(MakeTempDir(name));
        CKMOutputMgr output(&studio.settings);
        AimAtFolder(output, studio.project, road_.media.get(), road_.disc, road_.pal.get(), road_.ntsc.get(),
                    c.standard, 0);
        output.BuildProject();
        std::string printed;
        *dvd = RunEngine(output, &printed);
        ASSERT_FALSE(dvd->empty()) << printed;
    }

    static DiscEngine road_;
    static std::string pictures_;
};

DiscEngine CaptionParity::road_;
std::string CaptionParity::pictures_;

} // namespace

TEST_P(CaptionParity, ACaptionStaysWholeOnTheDiscWhenItsPhotoIsTurned)
{
    const DiscCase c = GetParam();
    const int discRows = c.DiscRows();
    const double fps = c.FramesPerSecond(), titleRows = c.TitleRows();
    DiscSources studio(road_.media.get(), c.ratio);
    CKMMediaSrcMgr& sources = studio.sources;
    CKMTitleItem* title = nullptr;
    CKMPicGroupItem* show = nullptr;
    ASSERT_NO_FATAL_FAILURE(ImportSlideshow(
        sources, studio.project,
        {QString::fromStdString(pictures_ + "/a-photo.png"), QString::fromStdString(pictures_ + "/b-photo.png")},
        &title, &show));

    // In the editor: on each photo the caption in bold white, 40 pixels, dragged
    // to the bottom (the first to its centre, the second to its right
    // corner), then the photo turned right.
    RecordingResponder responder;
    VKMSlideShowEditDlg dialog(road_.media.get());
    dialog.SetPicGroup(show);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* list = Child<QListWidget>(&dialog, "lstImages");
    auto* canvas = Child<VKMPicEditWidget>(&dialog, "frmPicEditor");
    Child<QTabWidget>(&dialog, "tbEdit")->setCurrentIndex(1);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(i)).center());
        ASSERT_EQ(list->currentRow(), i);
        CKMPicItem* picture = dialog.GetWorkingCopy()->GetPicture(i);
        auto* text = Child<QTextEdit>(&dialog, "edtText");
        text->setFocus();
        slideshowtests::TypeText(text, kCaption);
        auto* colour = Child<ColorListEditor>(&dialog, "cbxColor");
        colour->setCurrentIndex(colour->findText("White"));
        auto* size = Child<QComboBox>(&dialog, "cbxSize");
        size->setCurrentIndex(size->findText("40"));
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnBold"), Qt::LeftButton);
        VKMSimplePicEditItem* caption = canvas->GetCaptionItem();
        ASSERT_TRUE(caption);
        auto grip = [&] { return canvas->mapFromScene(caption->mapToScene(QPointF(4, 4))); };
        const bool corner = i == 1;
        slideshowtests::Drag(canvas, grip(), QPoint(corner ? 2000 : 0, 2000));
        const QRect image = picture->GetImageRect();
        const QRect box = CKMPicItem::CaptionBox(picture->GetCaptionFont(), picture->GetText());
        if (!corner)
            slideshowtests::Drag(
                canvas, grip(),
                QPoint(int(((image.width() - box.width()) / 2 - picture->GetTextX()) * canvas->GetPictureItem()->scale()),
                       0));
        ASSERT_EQ(int(picture->GetTextY()), image.height() - box.height());
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnClockwise"), Qt::LeftButton);
        ASSERT_EQ(picture->GetRotation(), 90);
        EXPECT_TRUE(picture->CaptionInsidePicture());
    }
    ASSERT_NO_FATAL_FAILURE(Accept(dialog, sources, show));

    // Each slide on the editor's canvas at the frame's size, the caption's
    // box (a little around it) grabbed where the disc will be compared.
    VKMPicEditWidget shownCanvas;
    ASSERT_NO_FATAL_FAILURE(ShowCanvas(shownCanvas));
    struct Shown {
        QImage grab;
        QRect caption;
        QRectF onTitle;
        QRectF boxOnTitle; // the caption's own box
        QRectF pictureOnTitle;
    };
    std::vector<Shown> shown;
    for (int i = 0; i < 2; ++i) {
        CKMPicItem* picture = show->GetPicture(i);
        ASSERT_EQ(picture->GetText(), kCaption);
        EXPECT_TRUE(picture->CaptionInsidePicture());
        shownCanvas.SetPicture(picture);
        QApplication::processEvents();
        Shown s;
        s.grab = shownCanvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Within the photo: its edge against the bars is no part of the
        // caption.
        s.caption = shownCanvas.GetCaptionItem()->sceneBoundingRect().toAlignedRect().adjusted(-4, -4, 4, 4).intersected(
            picture->GetImageRect());
        s.onTitle = OnTitleCanvas(picture, s.caption, 720, titleRows);
        s.boxOnTitle = OnTitleCanvas(picture, shownCanvas.GetCaptionItem()->sceneBoundingRect().toAlignedRect(), 720,
                                     titleRows);
        s.pictureOnTitle = OnTitleCanvas(picture, picture->GetImageRect(), 720, titleRows);
        shown.push_back(s);
    }

    std::string dvd;
    ASSERT_NO_FATAL_FAILURE(MakeDisc(studio, c, "caption parity out", &dvd));
    const std::string frames = MakeTempDir("caption parity frames");
    const double discScale = discRows / titleRows;
    auto onDisc = [&](const QRectF& r) {
        return QRectF(r.left(), r.top() * discScale, r.width(), r.height() * discScale);
    };
    const char* const names[] = {"bottom centre, turned", "bottom right, turned"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        const QImage frame = DecodedFrame(dvd + "/VIDEO_TS/VTS_01_1.VOB", int(std::lround((3.0 * i + 1.5) * fps)),
                                          frames, "slide" + std::to_string(i));
        ASSERT_EQ(frame.size(), QSize(720, discRows));
        const Shown& s = shown[i];
        const QRectF box = onDisc(s.onTitle);
        // The same caption as on the canvas (the measure is for the log:
        // thin white strokes on a plain photo fare worse through the
        // encoder than a photo does).
        Report(c.name, names[i], Parity(s.grab, s.caption, frame, box));
        // Whole, where the canvas shows it: the letters on the disc span
        // the canvas's letters mapped onto it, to within what the encoder
        // and the row scaling blur, and the caption lies on the photo.
        const QRect inkOnCanvas = WhiteExtent(s.grab, s.caption);
        ASSERT_FALSE(inkOnCanvas.isNull());
        const QRectF want = onDisc(OnTitleCanvas(show->GetPicture(i), inkOnCanvas, 720, titleRows));
        const QRect ink = WhiteExtent(frame, box.toAlignedRect().adjusted(-8, -8, 8, 8));
        ASSERT_FALSE(ink.isNull()) << "no caption on the disc";
        EXPECT_NEAR(ink.left(), want.left(), 2.5);
        EXPECT_NEAR(ink.right() + 1, want.right(), 2.5);
        EXPECT_NEAR(ink.top(), want.top(), 2.5);
        EXPECT_NEAR(ink.bottom() + 1, want.bottom(), 2.5);
        // Its last letters ("ok") end where its box ends.
        EXPECT_GT(ink.right() + 1, onDisc(s.boxOnTitle).right() - 6) << "the caption's last letters are cut on the disc";
        const QRect photo = onDisc(s.pictureOnTitle).toAlignedRect().adjusted(-1, -1, 1, 1);
        EXPECT_TRUE(photo.contains(ink)) << "the caption runs off the photo on the disc";
        if (std::getenv("DVDSTUDIO_SCREENSHOTS")) {
            const QString shots = qEnvironmentVariable("DVDSTUDIO_SCREENSHOTS") + "/caption-parity-" + c.name +
                                  "-" + QString::number(i);
            s.grab.save(shots + "-canvas.png");
            frame.save(shots + "-disc.png");
        }
    }
}

// Photos that are not 4:3 turned left and right in the editor: on the disc
// each fills the rectangle the editor's canvas shows it in, bars and all.
TEST_P(CaptionParity, ATurnedPhotoKeepsTheCanvasShapeOnTheDisc)
{
    const DiscCase c = GetParam();
    const int discRows = c.DiscRows();
    const double fps = c.FramesPerSecond(), titleRows = c.TitleRows();
    DiscSources studio(road_.media.get(), c.ratio);
    CKMMediaSrcMgr& sources = studio.sources;
    struct Row {
        const char* name;
        const char* file;
        const char* button;
        int rotation;
    } const rows[] = {{"16:9 turned right", "/c-wide.png", "btnClockwise", 90},
                      {"16:9 turned left", "/c-wide.png", "btnAntiClockWise", 270},
                      {"upright turned right", "/d-upright.png", "btnClockwise", 90},
                      {"upright turned left", "/d-upright.png", "btnAntiClockWise", 270}};
    const int count = int(std::size(rows));
    QStringList files;
    for (const Row& row : rows)
        files << QString::fromStdString(pictures_ + row.file);
    CKMTitleItem* title = nullptr;
    CKMPicGroupItem* show = nullptr;
    ASSERT_NO_FATAL_FAILURE(ImportSlideshow(sources, studio.project, files, &title, &show));

    VKMSlideShowEditDlg dialog(road_.media.get());
    dialog.SetPicGroup(show);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* list = Child<QListWidget>(&dialog, "lstImages");
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(rows[i].name);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(i)).center());
        ASSERT_EQ(list->currentRow(), i);
        ASSERT_TRUE(dialog.GetWorkingCopy()->GetPicture(i)->GetFilePath().endsWith(rows[i].file));
        QTest::mouseClick(Child<QToolButton>(&dialog, rows[i].button), Qt::LeftButton);
        ASSERT_EQ(dialog.GetWorkingCopy()->GetPicture(i)->GetRotation(), rows[i].rotation);
    }
    ASSERT_NO_FATAL_FAILURE(Accept(dialog, sources, show));

    // The picture as the editor's canvas draws it, at the frame's size.
    VKMPicEditWidget shownCanvas;
    ASSERT_NO_FATAL_FAILURE(ShowCanvas(shownCanvas));
    std::vector<QRectF> pictureOnTitle;
    for (int i = 0; i < count; ++i) {
        shownCanvas.SetPicture(show->GetPicture(i));
        QApplication::processEvents();
        const QRect image = show->GetPicture(i)->GetImageRect();
        const QRectF drawn = shownCanvas.GetPictureItem()->sceneBoundingRect();
        EXPECT_NEAR(drawn.width(), image.width(), 1.5) << rows[i].name;
        EXPECT_NEAR(drawn.height(), image.height(), 1.5) << rows[i].name;
        pictureOnTitle.push_back(OnTitleCanvas(show->GetPicture(i), image, 720, titleRows));
    }

    std::string dvd;
    ASSERT_NO_FATAL_FAILURE(MakeDisc(studio, c, "turned parity out", &dvd));
    const std::string frames = MakeTempDir("turned parity frames");
    const double discScale = discRows / titleRows;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(rows[i].name);
        const QImage frame = DecodedFrame(dvd + "/VIDEO_TS/VTS_01_1.VOB", int(std::lround((3.0 * i + 1.5) * fps)),
                                          frames, "turned" + std::to_string(i));
        ASSERT_EQ(frame.size(), QSize(720, discRows));
        const QRectF& r = pictureOnTitle[size_t(i)];
        const QRectF want(r.left(), r.top() * discScale, r.width(), r.height() * discScale);
        const QRect got = PictureExtent(frame);
        std::cout << "[ turned  ] " << c.name << " " << rows[i].name << ": canvas " << want.width() << " x "
                  << want.height() << " at " << want.left() << "," << want.top() << "; disc " << got.width() << " x "
                  << got.height() << " at " << got.left() << "," << got.top() << std::endl;
        ASSERT_FALSE(got.isNull()) << "no picture on the disc";
        // To within what the encoder blurs at the picture's edge.
        EXPECT_NEAR(got.left(), want.left(), 3);
        EXPECT_NEAR(got.right() + 1, want.right(), 3);
        EXPECT_NEAR(got.top(), want.top(), 3);
        EXPECT_NEAR(got.bottom() + 1, want.bottom(), 3);
        if (std::getenv("DVDSTUDIO_SCREENSHOTS"))
            frame.save(qEnvironmentVariable("DVDSTUDIO_SCREENSHOTS") + "/turned-parity-" + c.name + "-" +
                       QString::number(i) + "-disc.png");
    }

    // The Preview page plays the title's timeline through the same
    // renderer: at the title's canvas, the picture where the canvas has it.
    auto preview = MediaCore::TimelineRenderer::OpenFile(title->GetTimelinePath().toStdString());
    preview->SetOutputSize(720, int(titleRows));
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(std::string("Preview: ") + rows[i].name);
        const QImage played = MediaCore::ImageView(preview->VideoAt(int64_t((3.0 * i + 1.5) * 1e6)))
                                  .convertToFormat(QImage::Format_RGB32);
        const QRectF& want = pictureOnTitle[size_t(i)];
        const QRect got = PictureExtent(played);
        ASSERT_FALSE(got.isNull()) << "no picture in the preview";
        EXPECT_NEAR(got.left(), want.left(), 2);
        EXPECT_NEAR(got.right() + 1, want.right(), 2);
        EXPECT_NEAR(got.top(), want.top(), 2);
        EXPECT_NEAR(got.bottom() + 1, want.bottom(), 2);
    }
}

// Both shapes, in PAL.
INSTANTIATE_TEST_SUITE_P(Discs, CaptionParity, ::testing::Values(kDiscCases[0], kDiscCases[1]), DiscCaseName);
