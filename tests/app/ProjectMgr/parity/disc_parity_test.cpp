// What the program shows is what the disc shows: a project made through the
// real model and managers, its disc built by the output manager and the
// engine, and each element's picture in the widget the user looks at
// (grabbed) held against the frame FFmpeg decodes from the disc, in that
// element's rectangle, at 4:3 and 16:9, PAL and NTSC. One disc per case
// carries every element, so the four discs are the only builds.
#include "FramePlayerHold.h"
#include "RecordingResponder.h"
#include "VKMCustomThumbnailDlg.h"
#include "VKMDVDPreviewPageWidget.h"
#include "VKMMenuEditWidget.h"
#include "VKMMenuPicItem.h"
#include "VKMMenuTextItem.h"
#include "VKMPicEditWidget.h"
#include "VKMSimplePicEditItem.h"
#include "cappsetting.h"
#include "ckmmediasrcmgr.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmmenustylemgr.h"
#include "ckmmenutext.h"
#include "ckmmenutextbutton.h"
#include "ckmmenuthumbnail.h"
#include "ckmmenuthumbnailbutton.h"
#include "ckmoutputmgr.h"
#include "ckmpicgroupitem.h"
#include "ckmpicitem.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "disc_project.h"
#include "disc_road.h"
#include "dravik.h"
#include "dvdpattern.h"
#include "kmdvdpreviewnavigation.h"
#include "mastrel.h"
#include "media_fixtures.h"
#include "parity_measure.h"
#include "parity_studio.h"
#include "tessar.h"
#include "private_home.h"
#include "released.h"
#include "test_environment.h"
#include "vindel.h"
#include "vkmdvdpreviewplayer.h"
#include "vkmframeplayer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QGraphicsView>
#include <QDialogButtonBox>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QResource>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

using namespace frameplayerhold;
using namespace parity;
using namespace testsupport;

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}


// ------------------------------------------------------------ the pictures

// A green circle at half opacity on a transparent square.
QImage HalfTransparentCircle(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 255, 0, 128));
    p.drawEllipse(QRect(side / 8, side / 8, side * 3 / 4, side * 3 / 4));
    return image;
}

// A portrait photo as a phone writes it, stored on its side with an Exif
// orientation. Upright, the top half is red and the bottom half blue.
QImage RedOverBlue(int uprightW, int uprightH)
{
    QImage upright(uprightW, uprightH, QImage::Format_RGB32);
    upright.fill(QColor(30, 60, 200));
    QPainter(&upright).fillRect(QRect(0, 0, uprightW, uprightH / 2), QColor(210, 40, 40));
    return upright;
}

// ------------------------------------------------------------ placement

// The mean grey of a rectangle of a picture.
int MeanGray(const QImage& picture, const QRect& r)
{
    int64_t sum = 0, count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x, ++count)
            sum += qGray(picture.pixel(x, y));
    return count ? int(sum / count) : 255;
}

// The lowest row of dark ink in the right quarter of `box` and a little
// below it: where the last letters of a heading stand.
int InkBottom(const QImage& picture0, const QRect& box)
{
    const QImage picture = picture0.convertToFormat(QImage::Format_RGB32);
    const QRect area = QRect(box.left() + box.width() * 3 / 4, box.top(), box.width() / 4, box.height() + 16)
                           .intersected(picture.rect());
    for (int y = area.bottom(); y >= area.top(); --y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(picture.pixel(x, y)) < 100)
                return y;
    return -1;
}

// ------------------------------------------------------------ the disc

// The pictures of a video file, counted by decoding it.
int FrameCount(const std::string& vob)
{
    return std::atoi(ShellOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                 "stream=nb_read_frames -of csv=p=0 " +
                                 ShellQuote(vob))
                         .c_str());
}

class DiscParity : public ::testing::TestWithParam<DiscCase> {
protected:
    static void SetUpTestSuite()
    {
        pictures_ = OpenParitySuite("disc_parity_test", road_);
        Photo(640, 480).save(Q(pictures_ + "/c-photo.png"));
        Photo(1024, 768).mirrored(false, true).save(Q(pictures_ + "/d-photo.png"));
        HalfTransparentCircle(400).save(Q(pictures_ + "/e-circle.png"));
        ASSERT_TRUE(mediafixtures::SaveExifSidewaysJpeg(RedOverBlue(300, 400), pictures_ + "/f-portrait.jpg"));
    }
    static void TearDownTestSuite()
    {
        road_.Close();
    }

    static DiscEngine road_;
    static std::string pictures_;
};

DiscEngine DiscParity::road_;
std::string DiscParity::pictures_;

// A slide of the slideshow as the editor's canvas shows it, and where the
// disc shows the same slide.
struct Slide {
    const char* what;
    QImage shown;      // the editor's canvas, grabbed
    QRect element;     // the element's rectangle on the canvas
    QRectF onTitle;    // the same rectangle on the title's canvas
};


} // namespace

TEST_P(DiscParity, WhatTheProgramShowsIsWhatTheDiscShows)
{
    const DiscCase c = GetParam();
    const int discRows = c.DiscRows();
    const double fps = c.FramesPerSecond(), titleRows = c.TitleRows();

    Studio studio(road_, c.ratio);
    ASSERT_FALSE(studio.menus.IsMenuDisabled());
    CAppSetting& settings = studio.settings;
    CKMProjectData& project = studio.project;
    CKMMediaSrcMgr& sources = studio.sources;
    CKMMenuMgr& menus = studio.menus;

    // One title: a slideshow of six pictures, three seconds each, no
    // transitions, so each slide's middle frame is the slide alone. The
    // first, without a caption, is the title's picture in the menu.
    const QStringList files = {Q(pictures_ + "/a-photo.png"),  Q(pictures_ + "/b-photo.png"),
                               Q(pictures_ + "/c-photo.png"),  Q(pictures_ + "/d-photo.png"),
                               Q(pictures_ + "/e-circle.png"), Q(pictures_ + "/f-portrait.jpg")};
    CKMTitleItem* title = nullptr;
    CKMPicGroupItem* show = nullptr;
    ASSERT_NO_FATAL_FAILURE(ImportSlideshow(sources, project, files, &title, &show));

    // The portrait photo stands upright once read: taller than wide.
    CKMPicItem* portrait = show->GetPicture(5);
    EXPECT_GT(portrait->GetHeight(), portrait->GetWidth()) << "the Exif orientation is not applied";

    // Captions placed on the editor's canvas near each edge: the lower
    // quarter (two lines, the second with Japanese from a taller fallback
    // font), the top left, the right edge.
    struct CaptionAt {
        int slide;
        const char* text;
        int edge; // 0 bottom, 1 top left, 2 right
    } captions[] = {{1, "Lower quarter\n下の字幕 gjpqy", 0}, {2, "Top left", 1}, {3, "Right", 2}};
    VKMPicEditWidget canvas;
    canvas.resize(720, 540);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    std::vector<Slide> slides(6);
    for (const CaptionAt& at : captions) {
        CKMPicItem* picture = show->GetPicture(at.slide);
        picture->SetText(QString::fromUtf8(at.text));
        picture->SetFontFamily("Liberation Sans");
        picture->SetFontSize(40);
        picture->SetTextBold(true);
        picture->SetTextColor(QColor(255, 255, 255));
        canvas.SetPicture(picture);
        VKMSimplePicEditItem* caption = canvas.GetCaptionItem();
        ASSERT_TRUE(caption);
        const QRect image = picture->GetImageRect();
        const QSizeF size = caption->boundingRect().size();
        const QPointF want = at.edge == 0   ? QPointF(40, image.height() - size.height() - 6)
                             : at.edge == 1 ? QPointF(6, 6)
                                            : QPointF(image.width() - size.width() - 6, image.height() / 2);
        // Dragged there as the user drags it; the canvas keeps it inside.
        caption->setPos(image.topLeft() + want);
        canvas.slot_text_moved();
        QApplication::processEvents();
    }
    // The editor's result taken as the program takes it: the chapters
    // (three, so the disc has a chapter menu) and their pictures made anew.
    title->SetChapterMode(2);
    title->SetChapterCount(3);
    title->ApplyChapterMode();
    title->RegenerateChapters();
    title->UpdateThumbnail();
    menus.slot_TitleChapterChanged(title->GetName());
    ASSERT_EQ(title->GetChapterCount(), 3);
    auto grabSlide = [&](int index, const char* what, const std::function<QRect(CKMPicItem*)>& element) {
        CKMPicItem* picture = show->GetPicture(index);
        canvas.SetPicture(picture);
        QApplication::processEvents();
        Slide s;
        s.what = what;
        s.shown = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
        s.element = element(picture);
        s.onTitle = OnTitleCanvas(picture, s.element, 720, titleRows);
        return s;
    };
    auto captionBox = [&](CKMPicItem*) {
        return canvas.GetCaptionItem()->sceneBoundingRect().toAlignedRect().adjusted(-4, -4, 4, 4);
    };
    auto wholePicture = [](CKMPicItem* p) { return p->GetImageRect(); };
    slides[0] = grabSlide(0, "photo", wholePicture);
    slides[1] = grabSlide(1, "caption, lower quarter", captionBox);
    slides[2] = grabSlide(2, "caption, top left", captionBox);
    slides[3] = grabSlide(3, "caption, right edge", captionBox);
    slides[4] = grabSlide(4, "half-transparent PNG", wholePicture);
    slides[5] = grabSlide(5, "Exif portrait photo", wholePicture);
    for (int i = 1; i < 4; ++i)
        ASSERT_TRUE(QRect(0, 0, 720, 540).contains(slides[i].element)) << slides[i].what;

    // The menu canvas: "Play" typed over with a longer label, and the
    // title menu's label emptied, the way the user types on the page.
    VKMMenuEditWidget menuCanvas;
    menuCanvas.SetDVDRatio(c.ratio == 1 ? DVD_RATIO_16_9 : DVD_RATIO_4_3);
    menuCanvas.resize(720, c.ratio == 1 ? 404 : 540);
    menuCanvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menuCanvas));
    CKMMenuItem* main = menus.GetMainMenu();
    ASSERT_TRUE(main);
    menuCanvas.slot_SetMenuData(main);
    CKMMenuTextButton* play = nullptr;
    CKMMenuTextButton* titles = nullptr;
    for (CKMMenuVisibleElem* e : main->GetElements(KM_ELEM_TEXT_BUTTON)) {
        auto* button = static_cast<CKMMenuTextButton*>(e);
        if (button->GetButtonFunction() == e_BtnPlayAll)
            play = button;
        else if (button->GetButtonFunction() == e_BtnTitleMenu)
            titles = button;
    }
    ASSERT_TRUE(play && titles);
    QGraphicsView* view = menuCanvas.GetView();
    auto typeOver = [&](CKMMenuText* label, const QString& text) { TypeOver(menuCanvas, label, text); };
    const QString longLabel = QString::fromUtf8("Воспроизвести всё");
    const QString titleLabel = titles->GetText()->GetText();
    // The heading in Chinese: its Latin letters stay on the line "My DVD"
    // stands on, clear of the template's underline.
    CKMMenuText* heading = TemplateHeading(main);
    ASSERT_TRUE(heading);
    auto headingLines = [&] {
        VKMMenuTextItem* item = menuCanvas.FindTextItem(heading);
        const qreal m = item->document()->documentMargin();
        return item->mapRectToScene(item->boundingRect().adjusted(m, m, -m, -m));
    };
    const QRectF latinLines = headingLines();
    const int latinBaseline =
        InkBottom(view->viewport()->grab().toImage(), view->mapFromScene(latinLines).boundingRect());
    typeOver(heading, QString::fromUtf8("我的DVD"));
    typeOver(play->GetText(), longLabel);
    typeOver(titles->GetText(), QString());
    EXPECT_EQ(play->GetText()->GetText(), longLabel);
    EXPECT_EQ(titles->GetText()->GetText(), titleLabel) << "an emptied label is kept";
    EXPECT_EQ(menuCanvas.FindTextItem(titles->GetText())->toPlainText(), titleLabel);
    QApplication::processEvents();
    const QImage page = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRectF cjkLines = headingLines();
    EXPECT_NEAR(InkBottom(page, view->mapFromScene(cjkLines).boundingRect()), latinBaseline, 1)
        << "the Chinese heading's line drops below the Latin one's on the canvas";
    auto onPage = [&](const QRectF& scene) { return view->mapFromScene(scene).boundingRect(); };
    // The page's pixels of a rectangle of the view, back on the page.
    auto pageToScene = [&](const QRect& r) {
        return QRectF(view->mapToScene(r.topLeft()), view->mapToScene(r.bottomRight() + QPoint(1, 1)));
    };
    // Where a label's lines lie on the page: the text item inside its
    // document's margin.
    auto linesOf = [&](CKMMenuTextButton* button) {
        VKMMenuTextItem* item = menuCanvas.FindTextItem(button->GetText());
        const qreal m = item->document()->documentMargin();
        return item->mapRectToScene(item->boundingRect().adjusted(m, m, -m, -m));
    };
    const QRectF playLabel = linesOf(play);
    const QRectF titleLabelRect = linesOf(titles);
    // Where the canvas shows a title's or chapter's picture on the page it
    // holds: the main menu's thumbnail, title and chapter buttons.
    auto picturesOn = [&](CKMMenuItem* shownPage, int kind) {
        std::vector<QRectF> areas;
        for (CKMMenuVisibleElem* e : shownPage->GetElements(kind))
            if (VKMMenuPicItem* item = menuCanvas.FindPicItem(e); item && item->isVisible())
                areas.push_back(
                    item->mapRectToScene(item->GetThumbnailArea().translated(item->GetRect().topLeft())));
        return areas;
    };
    const std::vector<QRectF> thumbnails = picturesOn(main, KM_ELEM_THUMBNAIL);
    ASSERT_EQ(thumbnails.size(), 1u) << "the main menu shows no title thumbnail";
    const QRectF thumbnailArea = thumbnails[0];

    // The later pages as the user opens them on the canvas: the title page
    // and the title's chapter page, with their buttons' pictures.
    struct LaterPage {
        const char* what;
        CKMMenuItem* page;
        QImage shown;
        std::vector<QRectF> pictures;
    };
    const std::vector<CKMMenuItem*> titlePages = menus.GetTitlePages();
    ASSERT_EQ(titlePages.size(), 1u);
    ASSERT_EQ(titlePages[0]->GetContentNodeCount(), 1);
    ASSERT_FALSE(titlePages[0]->GetContentNodeAt(0)->Pages().empty());
    LaterPage later[] = {{"title button", titlePages[0], {}, {}},
                         {"chapter button", titlePages[0]->GetContentNodeAt(0)->Pages()[0], {}, {}}};
    // The chapter buttons show the user's own picture, video frame and clip,
    // each of the other shape than the menu's (4:3 on 16:9, 16:9 on 4:3),
    // as the Title Thumbnail dialog leaves them.
    const std::vector<CKMMenuVisibleElem*> chapterButtons = later[1].page->GetElements(KM_ELEM_THUMBNAIL_BUTTON);
    ASSERT_GE(chapterButtons.size(), 3u);
    const bool wideMenu = c.ratio == 1;
    const std::string own = pictures_ + (wideMenu ? "/g-own-4x3.png" : "/g-own-16x9.png");
    const std::string clip = pictures_ + (wideMenu ? "/g-clip-4x3.mp4" : "/g-clip-16x9.mp4");
    const QImage ownPicture = wideMenu ? Photo(800, 600) : Photo(1280, 720).mirrored(true, false);
    ASSERT_TRUE(ownPicture.save(Q(own)));
    // The clip as a camcorder or DVD holds it: 720 x 576 with pixels of
    // the picture's shape (not square).
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -loop 1 -i " + ShellQuote(own) + " -t 3 -r 25 -vf scale=720:576:" +
                       "out_color_matrix=bt709:out_range=tv,format=yuv420p,setsar=" + (wideMenu ? "16/15" : "64/45") +
                       " -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv"
                       " -c:v libx264 -crf 8 " +
                       ShellQuote(clip)),
              0);
    CKMMenuThumbnail* customs[3];
    for (int i = 0; i < 3; ++i)
        customs[i] = static_cast<CKMMenuThumbnailButton*>(chapterButtons[size_t(i)])->GetThumbnail();
    customs[0]->SetSourceKind(5);
    customs[0]->SetPicturePath(Q(own));
    customs[0]->SetVideoPath(Q(own));
    // A video chosen in the dialog, the frame the dialog saves from it as
    // the picture the canvas shows, as the canvas takes the dialog's result.
    auto chooseInDialog = [&](CKMMenuThumbnail* button, const std::string& video, bool frameOnly) {
        RecordingResponder responder;
        VKMCustomThumbnailDlg dialog;
        dialog.SetAVManager(road_.media.get());
        dialog.SetThumbnail(button);
        dialog.show();
        for (const char* name : {"rbtnVideo", "btnBrowseVideo", frameOnly ? "cbxUseVideoFrame" : nullptr}) {
            if (!name)
                break;
            responder.files = QStringList{Q(video)};
            auto* control = dialog.findChild<QAbstractButton*>(name);
            ASSERT_TRUE(control && control->isEnabled()) << name;
            QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(4, control->height() / 2));
        }
        QPushButton* ok = dialog.findChild<QDialogButtonBox*>("btnBox")->button(QDialogButtonBox::Ok);
        ASSERT_TRUE(WaitFor([&] { return ok->isEnabled(); }, 5000));
        QTest::mouseClick(ok, Qt::LeftButton);
        ASSERT_EQ(dialog.result(), int(QDialog::Accepted));
        button->CopySettingsFrom(dialog.GetThumbnail());
        ASSERT_EQ(button->GetSourceKind(), frameOnly ? 4 : 3);
    };
    ASSERT_NO_FATAL_FAILURE(chooseInDialog(customs[1], clip, true));
    ASSERT_NO_FATAL_FAILURE(chooseInDialog(customs[2], clip, false));
    // The title button shows a phone's clip: stored on its side (1280 x 720)
    // and stood upright (720 x 1280, red above blue) by its display matrix.
    const std::string phone = pictures_ + "/h-phone.mp4";
    {
        QImage upright(720, 1280, QImage::Format_RGB32);
        upright.fill(QColor(30, 60, 200));
        QPainter(&upright).fillRect(QRect(0, 0, 720, 640), QColor(210, 40, 40));
        const std::string stored = pictures_ + "/h-phone-stored.png";
        ASSERT_TRUE(upright.transformed(QTransform().rotate(-90)).save(Q(stored)));
        ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -loop 1 -i " + ShellQuote(stored) +
                           " -t 3 -r 25 -vf scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"
                           " -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv"
                           " -c:v libx264 -crf 8 " +
                           ShellQuote(phone)),
                  0);
        mediafixtures::MarkMp4Rotated90(phone);
    }
    const std::vector<CKMMenuVisibleElem*> titleButtons = later[0].page->GetElements(KM_ELEM_THUMBNAIL_BUTTON);
    ASSERT_GE(titleButtons.size(), 1u);
    CKMMenuThumbnail* phoneThumbnail = static_cast<CKMMenuThumbnailButton*>(titleButtons[0])->GetThumbnail();
    ASSERT_NO_FATAL_FAILURE(chooseInDialog(phoneThumbnail, phone, false));
    for (LaterPage& l : later) {
        menuCanvas.slot_SetMenuData(l.page);
        QApplication::processEvents();
        l.shown = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        l.pictures = picturesOn(l.page, KM_ELEM_THUMBNAIL_BUTTON);
        ASSERT_FALSE(l.pictures.empty()) << l.what;
    }

    // The disc, through the output manager and the engine.
    settings.outputPath = Q(MakeTempDir("parity out"));
    CKMOutputMgr output(&settings);
    // With chapter menus, as the chapter pages are on.
    AimAtFolder(output, project, road_.media.get(), road_.disc, road_.pal.get(), road_.ntsc.get(), c.standard, 2);
    output.SetMenuMgr(&menus);
    output.BuildProject();
    ASSERT_TRUE(road_.disc->Load(output.GetProjectXmlPath().toUtf8().constData()));
    const AVBased::DiscProjectData* data = road_.disc->GetProjectData();
    ASSERT_GE(data->vmgmMenuPgcCount, 1);
    const AVBased::DiscMenuPGC& mainPgc = data->vmgmMenuPgcs[0];
    const std::vector<CKMMenuVisibleElem*> buttons = main->GetElements(KM_ELEM_ALL_BUTTONS);
    ASSERT_EQ(mainPgc.buttonCount, int(buttons.size()));
    auto discButton = [&](CKMMenuVisibleElem* button) {
        const int at = int(std::find(buttons.begin(), buttons.end(), button) - buttons.begin());
        const AVBased::DiscButton& b = mainPgc.buttons[at];
        return QRect(QPoint(b.x0, b.y0), QPoint(b.xd - 1, b.yd - 1));
    };
    std::string printed;
    const std::string dvd = RunEngine(output, &printed);
    ASSERT_FALSE(dvd.empty()) << printed;
    const std::string frames = MakeTempDir("parity frames");

    // The slides, each in the middle of its three seconds.
    const double discScale = discRows / titleRows;
    for (int i = 0; i < 6; ++i) {
        const QImage frame = DecodedFrame(dvd + "/VIDEO_TS/VTS_01_1.VOB", int(std::lround((3.0 * i + 1.5) * fps)),
                                          frames, "slide" + std::to_string(i));
        ASSERT_EQ(frame.size(), QSize(720, discRows)) << slides[i].what;
        const QRectF r = slides[i].onTitle;
        const QRectF onDisc(r.left(), r.top() * discScale, r.width(), r.height() * discScale);
        const Measure m = Parity(slides[i].shown, slides[i].element, frame, onDisc);
        Report(c.name, slides[i].what, m);
        ExpectSame(m, slides[i].what);
        if (std::getenv("DVDSTUDIO_SCREENSHOTS")) {
            const QString shots = qEnvironmentVariable("DVDSTUDIO_SCREENSHOTS") + "/parity-" + c.name;
            slides[i].shown.save(shots + "-slide" + QString::number(i) + "-canvas.png");
            frame.save(shots + "-slide" + QString::number(i) + "-disc.png");
        }
        if (i == 5) {
            // Upright on both: red above blue.
            const QRect box = onDisc.toAlignedRect();
            const QRgb top = frame.pixel(box.center().x(), box.top() + box.height() / 4);
            const QRgb bottom = frame.pixel(box.center().x(), box.bottom() - box.height() / 4);
            EXPECT_GT(qRed(top), qBlue(top) + 80) << "the portrait's top is not red on the disc";
            EXPECT_GT(qBlue(bottom), qRed(bottom) + 80) << "the portrait's bottom is not blue on the disc";
        }
    }

    // The main menu: the labels as the canvas shows them, and the disc's
    // buttons holding the whole label.
    const QImage menu = DecodedFrame(dvd + "/VIDEO_TS/VIDEO_TS.VOB", 25, frames, "menu");
    ASSERT_EQ(menu.size(), QSize(720, discRows));
    const double menuScale = double(discRows) / main->GetCanvasHeight();
    auto toDisc = [&](const QRectF& scene) {
        return QRectF(scene.left(), scene.top() * menuScale, scene.width(), scene.height() * menuScale);
    };
    struct Label {
        const char* what;
        CKMMenuTextButton* button;
        QRectF scene;
    } labels[] = {{"long button label", play, playLabel}, {"emptied button label", titles, titleLabelRect}};
    {
        const QRect shown = onPage(cjkLines);
        const Measure m = Parity(page, shown, menu, toDisc(pageToScene(shown)));
        Report(c.name, "CJK heading", m);
        ExpectSame(m, "CJK heading");
        const QRectF latinOnDisc = toDisc(pageToScene(QRect(0, latinBaseline, 1, 1)));
        std::printf("[parity] %-10s %-28s canvas %d, disc %d (Latin at %.1f)\n", c.name, "heading baseline row",
                    InkBottom(page, shown), InkBottom(menu, toDisc(pageToScene(shown)).toAlignedRect()),
                    latinOnDisc.top());
        EXPECT_NEAR(InkBottom(menu, toDisc(pageToScene(shown)).toAlignedRect()), latinOnDisc.top(), 2.0)
            << "the Chinese heading's line drops below the Latin one's on the disc";
    }
    {
        const QRect shown = onPage(thumbnailArea.adjusted(3, 3, -3, -3));
        const Measure m = Parity(page, shown, menu, toDisc(pageToScene(shown)));
        Report(c.name, "main-menu thumbnail", m);
        ExpectSame(m, "main-menu thumbnail");
    }
    for (const Label& l : labels) {
        const QRect shown = onPage(l.scene);
        const Measure m = Parity(page, shown, menu, toDisc(pageToScene(shown)));
        Report(c.name, l.what, m);
        ExpectSame(m, l.what);
        const QRect highlight = discButton(l.button);
        const QRect label = toDisc(l.scene).toAlignedRect().adjusted(1, 1, -1, -1);
        EXPECT_TRUE(highlight.contains(label))
            << l.what << ": the disc's button " << highlight.x() << "," << highlight.y() << " " << highlight.width()
            << "x" << highlight.height() << " does not hold the label " << label.x() << "," << label.y() << " "
            << label.width() << "x" << label.height();
    }
    if (std::getenv("DVDSTUDIO_SCREENSHOTS")) {
        const QString shots = qEnvironmentVariable("DVDSTUDIO_SCREENSHOTS") + "/parity-" + c.name;
        page.save(shots + "-menu-canvas.png");
        menu.save(shots + "-menu-disc.png");
    }

    // The title page follows the main menu in the manager's menus, every
    // menu as long as the others; the chapter page opens the title set's.
    // Their buttons play the title from where it or the chapter starts, so
    // the pictures are taken near the menus' start, where those are the
    // pictures the canvas shows.
    ASSERT_EQ(data->vmgmMenuPgcCount, 2);
    ASSERT_EQ(data->titleCount, 1);
    ASSERT_GE(data->titles[0].menuPgcCount, 1) << "the disc has no chapter menu";
    const int managerFrames = FrameCount(dvd + "/VIDEO_TS/VIDEO_TS.VOB");
    ASSERT_EQ(managerFrames % 2, 0) << managerFrames;
    const QImage laterMenus[] = {
        DecodedFrame(dvd + "/VIDEO_TS/VIDEO_TS.VOB", managerFrames / 2 + 5, frames, "title-menu"),
        DecodedFrame(dvd + "/VIDEO_TS/VTS_01_0.VOB", 5, frames, "chapter-menu")};
    for (int p = 0; p < 2; ++p) {
        const LaterPage& l = later[p];
        ASSERT_EQ(laterMenus[p].size(), QSize(720, discRows)) << l.what;
        for (size_t b = 0; b < l.pictures.size(); ++b) {
            const QRect shown = onPage(l.pictures[b].adjusted(3, 3, -3, -3));
            const Measure m = Parity(l.shown, shown, laterMenus[p], toDisc(pageToScene(shown)));
            const char* const kinds[] = {" (own picture)", " (video frame)", " (clip)"};
            const bool phoneClip = p == 0 && b == 0;
            const std::string what = std::string(l.what) + " " + std::to_string(b + 1) +
                                     (p == 1 && b < 3 ? kinds[b] : phoneClip ? " (phone clip)" : "");
            Report(c.name, what.c_str(), m);
            ExpectSame(m, what.c_str());
            const QRect area = toDisc(pageToScene(shown)).toAlignedRect();
            const int w = area.width(), h = area.height();
            if (phoneClip || (p == 1 && b < 3)) {
                // Kept its shape on the disc: bars (a sixteenth of the
                // area's side each) across the middle of the two sides the
                // picture does not reach, where a stretched picture would
                // show. The upright phone clip is narrower than any menu.
                const bool sideBars = phoneClip || wideMenu;
                const QRect bar = sideBars ? QRect(area.left(), area.top() + h * 3 / 10, w / 16, h * 2 / 5)
                                           : QRect(area.left() + w * 3 / 10, area.top(), w * 2 / 5, h / 16);
                const QRect across = sideBars ? bar.translated(w - bar.width(), 0) : bar.translated(0, h - bar.height());
                for (const QRect& r : {bar, across})
                    EXPECT_LT(MeanGray(laterMenus[p], r), 40) << what << ": no bar on the disc, the picture is stretched";
            }
            if (phoneClip) {
                // Upright: red above blue.
                const QRgb top = laterMenus[p].pixel(area.center().x(), area.top() + h / 4);
                const QRgb bottom = laterMenus[p].pixel(area.center().x(), area.bottom() - h / 4);
                EXPECT_GT(qRed(top), qBlue(top) + 80) << what << ": the clip's top is not red on the disc";
                EXPECT_GT(qBlue(bottom), qRed(bottom) + 80) << what << ": the clip's bottom is not blue on the disc";
            }
        }
        if (std::getenv("DVDSTUDIO_SCREENSHOTS")) {
            const QString shots = qEnvironmentVariable("DVDSTUDIO_SCREENSHOTS") + "/parity-" + c.name + "-" +
                                  QString(l.what).replace(' ', '-');
            l.shown.save(shots + "-canvas.png");
            laterMenus[p].save(shots + "-disc.png");
        }
    }

    // The Preview page as the user opens it: the main menu in its first
    // second, where the disc's picture is taken, then Play All and a slide
    // with its caption, held where the disc's picture of it is taken.
    VKMDVDPreviewPageWidget preview;
    preview.resize(760, 560);
    preview.SetAVManager(road_.media.get());
    preview.SetProject(&project);
    preview.SetMenuMgr(&menus);
    preview.SetOutputMgr(&output);
    QObject::connect(&preview, &VKMDVDPreviewPageWidget::signal_BeforeHideShowEvent, [](bool& allowed) {
        allowed = true;
    });
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    VKMDVDPreviewPlayer* player = preview.Player();
    VKMFramePlayer* screen = player->FramePlayer();
    ASSERT_TRUE(WaitFor([&] { return player->GetMode() == KM_PREVIEW_MAIN; }, 60000));
    ASSERT_TRUE(HoldAt(screen, 1000));
    // A rectangle of a canvas (`rows` high) where the page shows it, in
    // whole pixels, and that rectangle back on the canvas.
    auto previewRect = [&](const QRectF& scene, double rows) {
        const QRect f(screen->mapTo(&preview, screen->GetFrameRect().topLeft()), screen->GetFrameRect().size());
        const double sx = f.width() / 720.0, sy = f.height() / rows;
        const QRect shown =
            QRectF(f.x() + scene.x() * sx, f.y() + scene.y() * sy, scene.width() * sx, scene.height() * sy)
                .toAlignedRect();
        const QRectF back((shown.x() - f.x()) / sx, (shown.y() - f.y()) / sy, shown.width() / sx,
                          shown.height() / sy);
        return std::make_pair(shown, back);
    };
    const QImage previewMenu = preview.grab().toImage().convertToFormat(QImage::Format_RGB32);
    struct PreviewElement {
        const char* what;
        QRectF scene;
    } const previewed[] = {{"Preview: main-menu thumbnail", thumbnailArea.adjusted(3, 3, -3, -3)},
                           {"Preview: CJK heading", cjkLines}};
    for (const PreviewElement& e : previewed) {
        const auto [shown, scene] = previewRect(e.scene, main->GetCanvasHeight());
        const Measure m = Parity(previewMenu, shown, menu, toDisc(scene));
        Report(c.name, e.what, m);
        ExpectSame(m, e.what);
    }

    int playAll = -1;
    for (size_t b = 0; b < player->GetButtons().list.size(); ++b)
        if (player->GetButtons().list[b]->GetButtonFunction() == e_BtnPlayAll)
            playAll = int(b);
    ASSERT_GE(playAll, 0);
    const QPoint at = KMDVDPreviewNavigation::MenuCentreToWidget(player->GetButtons().list[size_t(playAll)]->GetRect(),
                                         screen->GetFrameRect(), QSize(720, main->GetCanvasHeight()));
    for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, screen->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(screen, &event);
    }
    ASSERT_TRUE(WaitFor([&] { return player->GetMode() == KM_PREVIEW_TITLE; }, 60000));
    ASSERT_TRUE(HoldAt(screen, 4500));
    const QImage previewSlide = preview.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage slideFrame = DecodedFrame(dvd + "/VIDEO_TS/VTS_01_1.VOB", int(std::lround(4.5 * fps)), frames,
                                           "preview-slide");
    const QRectF captionOnTitle = slides[1].onTitle;
    const QRectF photoOnTitle = OnTitleCanvas(show->GetPicture(1), show->GetPicture(1)->GetImageRect(), 720, titleRows);
    struct PreviewSlide {
        const char* what;
        QRectF onTitle;
    } const slideParts[] = {{"Preview: slide", photoOnTitle}, {"Preview: caption, lower quarter", captionOnTitle}};
    for (const PreviewSlide& e : slideParts) {
        const auto [shown, onTitle] = previewRect(e.onTitle, titleRows);
        const QRectF onDisc(onTitle.left(), onTitle.top() * discScale, onTitle.width(), onTitle.height() * discScale);
        const Measure m = Parity(previewSlide, shown, slideFrame, onDisc);
        Report(c.name, e.what, m);
        ExpectSame(m, e.what);
    }
    if (std::getenv("DVDSTUDIO_SCREENSHOTS")) {
        const QString shots = qEnvironmentVariable("DVDSTUDIO_SCREENSHOTS") + "/parity-" + c.name;
        previewMenu.save(shots + "-preview-menu.png");
        previewSlide.save(shots + "-preview-slide.png");
        slideFrame.save(shots + "-preview-slide-disc.png");
    }
}

// A heading typed longer than the page (mixed scripts at the template's
// 40 pt) wraps inside the page, its rule under its last line and as long
// as its lines, the same on the canvas and on the disc: the heading's band
// across the whole page and the whole menu picture compared.
TEST_P(DiscParity, ALongHeadingWrapsInsideThePageOnCanvasAndDisc)
{
    const DiscCase c = GetParam();
    const int discRows = c.standard == 0 ? 576 : 480;
    Studio studio(road_, c.ratio);
    ASSERT_FALSE(studio.menus.IsMenuDisabled());
    studio.sources.slot_createTitle();
    Import(studio.sources, {Q(pictures_ + "/a-photo.png")}, 0);
    CKMMenuItem* main = studio.menus.GetMainMenu();
    ASSERT_TRUE(main);
    CKMMenuText* heading = TemplateHeading(main);
    ASSERT_TRUE(heading);
    CKMMenuVisibleElem* rule = nullptr;
    for (CKMMenuVisibleElem* e : main->GetElements(KM_ELEM_DECORATION_PIC))
        if (e->GetDefaultRect().height() * 10 <= e->GetDefaultRect().width())
            rule = e;
    ASSERT_TRUE(rule) << "the template has no rule under its heading";

    VKMMenuEditWidget canvas;
    canvas.SetDVDRatio(c.ratio == 1 ? DVD_RATIO_16_9 : DVD_RATIO_4_3);
    canvas.resize(720, main->GetCanvasHeight());
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    canvas.slot_SetMenuData(main);
    const QString words = QString::fromUtf8("Наш отпуск на море, 夏の思い出 2024");
    TypeOver(canvas, heading, words);
    ASSERT_EQ(heading->GetText(), words);
    QGraphicsView* view = canvas.GetView();
    const QImage page = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // On the canvas: inside the page (smaller, or wrapped), the rule under
    // its last line and as long as its lines.
    VKMMenuTextItem* item = canvas.FindTextItem(heading);
    const QRectF lines = item->sceneBoundingRect();
    EXPECT_LE(lines.right(), 720.0) << "the heading runs past the page's edge";
    const QRect ink = heading->InkBox().translated(heading->GetPosition());
    const QRect now = rule->GetRect();
    EXPECT_GT(now.top(), ink.bottom()) << "the rule is not under the last line";
    EXPECT_GE(now.top(), rule->GetDefaultRect().top());
    EXPECT_GE(now.right(), ink.right()) << "the rule is shorter than the heading";
    EXPECT_LE(now.right(), 719);
    VKMMenuPicItem* bar = canvas.FindPicItem(rule);
    EXPECT_EQ(QRectF(bar->scenePos(), bar->GetRect().size()).toRect(), now);

    // The disc, main menu and title, through the output manager and the engine.
    studio.settings.outputPath = Q(MakeTempDir("heading out"));
    CKMOutputMgr output(&studio.settings);
    AimAtFolder(output, studio.project, road_.media.get(), road_.disc, road_.pal.get(), road_.ntsc.get(), c.standard,
                1);
    output.SetMenuMgr(&studio.menus);
    output.BuildProject();
    std::string printed;
    const std::string dvd = RunEngine(output, &printed);
    ASSERT_FALSE(dvd.empty()) << printed;
    const QImage menu =
        DecodedFrame(dvd + "/VIDEO_TS/VIDEO_TS.VOB", 25, MakeTempDir("heading frames"), "menu");
    ASSERT_EQ(menu.size(), QSize(720, discRows));
    const double menuScale = double(discRows) / main->GetCanvasHeight();
    // The page's rectangle in the view's pixels and in the disc's.
    auto compare = [&](const char* what, const QRectF& scene) {
        const QRect shown = view->mapFromScene(scene).boundingRect().intersected(page.rect());
        const QRectF back(view->mapToScene(shown.topLeft()), view->mapToScene(shown.bottomRight() + QPoint(1, 1)));
        const Measure m =
            Parity(page, shown, menu, QRectF(back.left(), back.top() * menuScale, back.width(), back.height() * menuScale));
        Report(c.name, what, m);
        ExpectSame(m, what);
    };
    compare("long heading and its rule", QRectF(0, 0, 720, now.bottom() + 8));
    compare("menu with a long heading", QRectF(0, 0, 720, main->GetCanvasHeight()));
    if (std::getenv("DVDSTUDIO_SCREENSHOTS")) {
        const QString shots = qEnvironmentVariable("DVDSTUDIO_SCREENSHOTS") + "/parity-" + c.name;
        page.save(shots + "-long-heading-canvas.png");
        menu.save(shots + "-long-heading-disc.png");
    }
}

INSTANTIATE_TEST_SUITE_P(Discs, DiscParity, ::testing::ValuesIn(kDiscCases), DiscCaseName);
