// Every item of a menu keeps its room, on the canvas and on the disc: a
// heading of any length and script above what stands under it, its rule
// under its last line; a long button label and its highlight on the page;
// a title added late beside the button the user enlarged; a picture's frame
// dragged with it. Each case is made through the real canvas, managers and
// output road, and the canvas's page is held against the disc's whole frame
// at 4:3 and 16:9.
#include "VKMMenuEditWidget.h"
#include "VKMMenuPicItem.h"
#include "VKMMenuTextItem.h"
#include "base_exception.h"
#include "brio.h"
#include "ckmmenubutton.h"
#include "ckmmenutextbutton.h"
#include "ckmoutputmgr.h"
#include "ckmtitleitem.h"
#include "disc_project.h"
#include "disc_road.h"
#include "parity_measure.h"
#include "parity_studio.h"
#include "private_home.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QResource>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace parity;
using namespace testsupport;

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

QString Shots()
{
    return qEnvironmentVariable("DVDSTUDIO_SCREENSHOTS");
}

// The engine and the pictures, opened once for each suite.
class RoomBase : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pictures_ = OpenParitySuite("room_parity_test", road_);
    }
    static void TearDownTestSuite()
    {
        road_.Close();
    }

    static DiscEngine road_;
    static std::string pictures_;
};

DiscEngine RoomBase::road_;
std::string RoomBase::pictures_;

// Cases at 4:3 (0) and 16:9 (1).
class RoomParity : public RoomBase, public ::testing::WithParamInterface<int> {};

// The canvas at the page's size, showing `page`.
struct Canvas {
    VKMMenuEditWidget widget;
    Canvas(int ratio, CKMMenuItem* page)
    {
        widget.SetDVDRatio(ratio == 1 ? DVD_RATIO_16_9 : DVD_RATIO_4_3);
        widget.resize(720, page->GetCanvasHeight());
        widget.show();
        widget.slot_SetMenuData(page);
        QApplication::processEvents();
    }
    QGraphicsView* View() const { return widget.GetView(); }
    QImage Grab() const { return View()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // A drag with the mouse from one point of the page to another.
    void Drag(const QPointF& from, const QPointF& to)
    {
        QWidget* vp = View()->viewport();
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, View()->mapFromScene(from));
        for (int i = 1; i <= 4; ++i) {
            const QPoint p = View()->mapFromScene(from + (to - from) * (i / 4.0));
            QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
        }
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, View()->mapFromScene(to));
        QApplication::processEvents();
    }
};

// The disc of the studio's project (PAL, title menus), its engine project
// read back into `road.disc`; or "" with what the engine printed in
// `printed`.
std::string MakeDisc(Studio& studio, const DiscEngine& road, CKMOutputMgr& output, std::string* printed)
{
    // The manager read the settings when it was made: the folder is given to
    // it, so each case's disc is the only one there (cases run in one
    // process would otherwise share the home's default folder and read back
    // the first case's disc).
    output.SetOutputPath(Q(MakeTempDir("room out")));
    AimAtFolder(output, studio.project, road.media.get(), road.disc, road.pal.get(), road.ntsc.get(), 0, 1);
    output.SetMenuMgr(&studio.menus);
    output.BuildProject();
    const std::string dvd = RunEngine(output, printed);
    if (!dvd.empty() && !road.disc->Load(output.GetProjectXmlPath().toUtf8().constData())) {
        *printed += "\nthe engine project could not be read back";
        return std::string();
    }
    return dvd;
}

// A title of one photo; the main menu and the heading its template gives.
void APhotoTitle(Studio& studio, const std::string& pictures, CKMMenuItem** main, CKMMenuText** heading)
{
    studio.sources.slot_createTitle();
    Import(studio.sources, {Q(pictures + "/a-photo.png")}, 0);
    *main = studio.menus.GetMainMenu();
    ASSERT_TRUE(*main);
    *heading = TemplateHeading(*main);
    ASSERT_TRUE(*heading);
}

// A title of one photo; the main menu and its "Remark" button.
void APhotoTitleAndRemark(Studio& studio, const std::string& pictures, CKMMenuItem** main,
                          CKMMenuTextButton** remark)
{
    studio.sources.slot_createTitle();
    Import(studio.sources, {Q(pictures + "/a-photo.png")}, 0);
    *main = studio.menus.GetMainMenu();
    ASSERT_TRUE(*main);
    for (CKMMenuVisibleElem* e : (*main)->GetElements(KM_ELEM_TEXT_BUTTON))
        if (static_cast<CKMMenuTextButton*>(e)->GetButtonFunction() == e_BtnRemarkMenu)
            *remark = static_cast<CKMMenuTextButton*>(e);
    ASSERT_TRUE(*remark) << "the template has no Remark button";
}

// The canvas's whole page against the disc's whole frame.
void ExpectWholePage(const Canvas& canvas, const QImage& page, const QImage& frame, const char* disc,
                     const char* what)
{
    QGraphicsView* view = canvas.View();
    const QRectF scene = view->sceneRect();
    const QRect shown = view->mapFromScene(scene).boundingRect().intersected(page.rect());
    const QRectF back(view->mapToScene(shown.topLeft()), view->mapToScene(shown.bottomRight() + QPoint(1, 1)));
    const double scale = frame.height() / scene.height();
    const Measure m =
        Parity(page, shown, frame, QRectF(back.left(), back.top() * scale, back.width(), back.height() * scale));
    Report(disc, what, m);
    ExpectSame(m, what);
}

// The disc made from the studio by the real road, its main menu decoded and
// compared, whole, with the canvas's picture of the page; that frame, or
// none when no disc was made.
QImage MainMenuOnDisc(Studio& studio, DiscEngine& road, const Canvas& canvas, const QImage& shown,
                      const std::string& name)
{
    CKMOutputMgr output(&studio.settings);
    std::string printed;
    const std::string dvd = MakeDisc(studio, road, output, &printed);
    if (dvd.empty()) {
        ADD_FAILURE() << printed;
        return QImage();
    }
    const QImage frame = DecodedFrame(dvd + "/VIDEO_TS/VIDEO_TS.VOB", 25, MakeTempDir("room frames"), "menu");
    EXPECT_EQ(frame.size(), QSize(720, 576));
    if (frame.size() != QSize(720, 576))
        return QImage();
    ExpectWholePage(canvas, shown, frame, name.c_str(), "main menu, whole page");
    return frame;
}

void SaveShots(const QString& name, const QImage& canvas, const QImage& disc)
{
    if (Shots().isEmpty())
        return;
    canvas.save(Shots() + "/room-" + name + "-canvas.png");
    disc.save(Shots() + "/room-" + name + "-disc.png");
}

// The places that items of a page take: a text's ink, another item's
// rectangle; for the checks that nothing covers anything.
struct Place {
    QString what;
    QRect rect;
};

std::vector<Place> PlacesOf(CKMMenuItem* page)
{
    std::vector<Place> places;
    for (CKMMenuVisibleElem* e : page->GetElements(KM_ELEM_ALL)) {
        if (e->GetElemType() == KM_ELEM_TEXT) {
            auto* text = static_cast<CKMMenuText*>(e);
            places.push_back({"text \"" + text->GetText().left(20) + "\"", text->InkBox().translated(text->GetPosition())});
        } else if (e->GetElemType() & KM_ELEM_ALL_BUTTONS) {
            places.push_back({"button", e->GetRect()});
        } else if (e->GetElemType() == KM_ELEM_DECORATION_PIC && e->GetRect().height() * 10 > e->GetRect().width()) {
            // A picture's frame (rules are checked on their own).
            places.push_back({"picture", e->GetRect()});
        }
    }
    return places;
}

const char* RatioName(int ratio)
{
    return ratio == 1 ? "16x9" : "4x3";
}

// The headings the user types over the template's "My DVD".
struct HeadingRow {
    const char* name;
    QString text;
    bool legible; // kept at a legible size
};

const std::vector<HeadingRow>& HeadingRows()
{
    static const std::vector<HeadingRow> rows = [] {
        QString longest;
        while (longest.size() < 220)
            longest += QString::fromUtf8("Unser Sommer am Meer 夏の旅 ");
        longest = longest.left(220);
        return std::vector<HeadingRow>{
            {"one_line", "Summer 2026", true},
            {"two_lines", QString::fromUtf8("Summer at the sea 2026 夏の旅"), true},
            {"german_36", QString::fromUtf8("Unsere Sommerreise an die Nordsee 26"), true},
            {"cjk", QString::fromUtf8("夏の旅の思い出・海辺の町で過ごした日々と家族"), true},
            {"mixed_script", QString::fromUtf8("Наш отпуск на море, 夏の思い出 2024, Sommer am Meer mit Oma"), true},
            {"missing_glyph", QString::fromUtf8("Ferien am Meer \uE000\uE001 2026 mit der ganzen Familie"), true},
            {"chars_220", longest, false},
        };
    }();
    return rows;
}

// A heading row at 4:3 (0) and 16:9 (1).
class HeadingRoom : public RoomBase, public ::testing::WithParamInterface<std::tuple<int, int>> {};

std::string HeadingName(const ::testing::TestParamInfo<std::tuple<int, int>>& info)
{
    return std::string(HeadingRows()[size_t(std::get<0>(info.param))].name) + "_" +
           RatioName(std::get<1>(info.param));
}

} // namespace

// A heading typed over the template's: it keeps the room the template gives
// it, smaller and then wrapped, never over the date, a button or the
// picture; its rule lies under its last line, and the date under the rule;
// the canvas shows what the disc shows.
TEST_P(HeadingRoom, AHeadingCoversNoOtherItem)
{
    const HeadingRow& row = HeadingRows()[size_t(std::get<0>(GetParam()))];
    const int ratio = std::get<1>(GetParam());
    const std::string name = std::string(row.name) + "-" + RatioName(ratio);
    Studio studio(road_, ratio);
    CKMMenuItem* main = nullptr;
    CKMMenuText* heading = nullptr;
    ASSERT_NO_FATAL_FAILURE(APhotoTitle(studio, pictures_, &main, &heading));
    Canvas canvas(ratio, main);
    ASSERT_NO_FATAL_FAILURE(TypeOver(canvas.widget, heading, row.text));
    ASSERT_EQ(heading->GetText(), row.text);

    // Nothing covers anything: the heading's ink, the date's, the buttons.
    const QRect page(0, 0, 720, main->GetCanvasHeight());
    const std::vector<Place> places = PlacesOf(main);
    for (size_t i = 0; i < places.size(); ++i) {
        EXPECT_TRUE(page.contains(places[i].rect)) << places[i].what.toStdString() << " leaves the page";
        for (size_t j = i + 1; j < places.size(); ++j)
            EXPECT_FALSE(places[i].rect.intersects(places[j].rect))
                << places[i].what.toStdString() << " covers " << places[j].what.toStdString();
    }
    const QRect ink = heading->InkBox().translated(heading->GetPosition());
    CKMMenuVisibleElem* rule = nullptr;
    for (CKMMenuVisibleElem* e : main->KeepRulesUnderHeadings())
        rule = e;
    ASSERT_TRUE(rule);
    // Under the last line: below its baseline (Latin descenders may cross
    // the rule, as in the template) and below other scripts' letters.
    EXPECT_GE(rule->GetRect().top(), heading->GetPosition().y() + heading->LastBaseline())
        << "the rule is not under the heading's last line";
    EXPECT_GT(rule->GetRect().top(), heading->GetPosition().y() + heading->NonLatinInkBottom());
    EXPECT_GE(rule->GetRect().right(), ink.right()) << "the rule is shorter than the heading's lines";
    for (const Place& p : places) {
        if (p.rect != ink) {
            EXPECT_FALSE(rule->GetRect().intersects(p.rect)) << "the rule strikes " << p.what.toStdString();
        }
    }
    if (row.legible) {
        EXPECT_GE(heading->GetFont().pointSize(), 14) << "the heading was made smaller than legible";
    }

    // The canvas shows the heading as the page has it.
    VKMMenuTextItem* item = canvas.widget.FindTextItem(heading);
    EXPECT_EQ(item->font().pointSize(), heading->GetFont().pointSize());
    EXPECT_EQ(item->scenePos().toPoint(), heading->GetPosition());
    VKMMenuPicItem* bar = canvas.widget.FindPicItem(rule);
    EXPECT_EQ(QRectF(bar->scenePos(), bar->GetRect().size()).toRect(), rule->GetRect());
    const QImage shown = canvas.Grab();
    const QImage frame = MainMenuOnDisc(studio, road_, canvas, shown, name);
    if (frame.isNull())
        return;
    SaveShots(Q("heading-" + name), shown, frame);
}

INSTANTIATE_TEST_SUITE_P(Rows, HeadingRoom,
                         ::testing::Combine(::testing::Range(0, int(HeadingRows().size())), ::testing::Values(0, 1)),
                         HeadingName);

namespace {

// The labels the user types over the template's "Remark".
struct LabelRow {
    const char* name;
    QString text;
    bool legible; // kept at a legible size
};

const std::vector<LabelRow>& LabelRows()
{
    static const std::vector<LabelRow> rows{
        {"short", "Notes", true},
        {"chars_22", "Remarks about our trip", true},
        {"two_words", QString::fromUtf8("Reiseerinnerungen Sommerferien"), true},
        {"cjk", QString::fromUtf8("旅のメモと家族の思い出"), true},
        {"german_word", QString::fromUtf8("Sehenswürdigkeitenbeschreibungen"), false},
    };
    return rows;
}

// A label row at 4:3 (0) and 16:9 (1).
class LabelRoom : public RoomBase, public ::testing::WithParamInterface<std::tuple<int, int>> {};

std::string LabelName(const ::testing::TestParamInfo<std::tuple<int, int>>& info)
{
    return std::string(LabelRows()[size_t(std::get<0>(info.param))].name) + "_" + RatioName(std::get<1>(info.param));
}

QString Box(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
}

} // namespace

// "Remark" typed over on the canvas: the label wraps or shrinks within its
// own room, left of the main picture and above the page's edge; its button
// (the disc's highlight) holds it and covers no other item; the canvas
// shows the label where and as the disc does.
TEST_P(LabelRoom, ALabelKeepsItsRoom)
{
    const LabelRow& row = LabelRows()[size_t(std::get<0>(GetParam()))];
    const int ratio = std::get<1>(GetParam());
    const std::string name = std::string("label-") + row.name + "-" + RatioName(ratio);
    Studio studio(road_, ratio, true);
    CKMMenuItem* main = nullptr;
    CKMMenuTextButton* remark = nullptr;
    ASSERT_NO_FATAL_FAILURE(APhotoTitleAndRemark(studio, pictures_, &main, &remark));
    Canvas canvas(ratio, main);
    CKMMenuText* label = remark->GetText();
    ASSERT_NO_FATAL_FAILURE(TypeOver(canvas.widget, label, row.text));
    ASSERT_EQ(label->GetText(), row.text);

    const QRect page(0, 0, 720, main->GetCanvasHeight());
    const QRect ink = label->InkBox().translated(label->GetPosition());
    EXPECT_TRUE(remark->GetRect().contains(ink)) << "the highlight does not hold the label";
    std::vector<Place> places = PlacesOf(main);
    for (const Place& p : places)
        EXPECT_TRUE(page.contains(p.rect)) << p.what.toStdString() << " leaves the page";
    for (size_t i = 0; i < places.size(); ++i)
        for (size_t j = i + 1; j < places.size(); ++j)
            EXPECT_FALSE(places[i].rect.intersects(places[j].rect))
                << places[i].what.toStdString() << " " << Box(places[i].rect).toStdString() << " covers "
                << places[j].what.toStdString() << " " << Box(places[j].rect).toStdString();
    for (const Place& p : places) {
        if (p.rect != remark->GetRect()) {
            EXPECT_FALSE(ink.intersects(p.rect)) << "the label covers " << p.what.toStdString();
        }
    }
    if (row.legible) {
        EXPECT_GE(label->GetFont().pointSize(), 14) << "the label was made smaller than legible";
    }
    // The canvas shows the label as the page has it.
    VKMMenuTextItem* shown = canvas.widget.FindTextItem(label);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->font().pointSize(), label->GetFont().pointSize());
    EXPECT_EQ(shown->scenePos().toPoint(), label->GetPosition());
    EXPECT_TRUE(QRectF(label->GetRect()).adjusted(-1, -1, 1, 1).contains(shown->sceneBoundingRect()))
        << "the canvas lays the label out otherwise than the page";
    const QImage picture = canvas.Grab();
    const QImage frame = MainMenuOnDisc(studio, road_, canvas, picture, name);
    if (frame.isNull())
        return;
    // The label's letters, found by their colour round the button, lie in
    // the same box on the canvas and on the disc.
    const double rows = 576.0 / main->GetCanvasHeight();
    const QRect around = remark->GetRect().united(label->LinesAt(label->GetPosition())).adjusted(-8, -8, 8, 8) & page;
    const QColor ink0 = label->GetColor();
    auto letters = [&](const QImage& image, const QRect& area) {
        QRect box;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (std::abs(qRed(p) - ink0.red()) + std::abs(qGreen(p) - ink0.green()) +
                        std::abs(qBlue(p) - ink0.blue()) < 90)
                    box |= QRect(x, y, 1, 1);
            }
        return box;
    };
    const QRect onView = canvas.View()->mapFromScene(QRectF(around)).boundingRect() & picture.rect();
    const QRect canvasLetters =
        canvas.View()->mapToScene(letters(picture, onView)).boundingRect().toRect();
    const QRect discRows = letters(frame, QRect(around.left(), int(around.top() * rows), around.width(),
                                                int(around.height() * rows)) & frame.rect());
    const QRect discLetters(QPoint(discRows.left(), qRound(discRows.top() / rows)),
                            QPoint(discRows.right(), qRound(discRows.bottom() / rows)));
    EXPECT_FALSE(canvasLetters.isEmpty()) << "no letters of the label on the canvas";
    EXPECT_NEAR(canvasLetters.left(), discLetters.left(), 3) << Box(canvasLetters).toStdString() << " on the disc "
                                                              << Box(discLetters).toStdString();
    EXPECT_NEAR(canvasLetters.right(), discLetters.right(), 3) << Box(canvasLetters).toStdString() << " on the disc "
                                                                << Box(discLetters).toStdString();
    EXPECT_NEAR(canvasLetters.top(), discLetters.top(), 3) << Box(canvasLetters).toStdString() << " on the disc "
                                                            << Box(discLetters).toStdString();
    EXPECT_NEAR(canvasLetters.bottom(), discLetters.bottom(), 3) << Box(canvasLetters).toStdString()
                                                                  << " on the disc " << Box(discLetters).toStdString();
    // The disc's highlight of the button is where the page has it.
    const AVBased::DiscMenuPGC& pgc = road_.disc->GetProjectData()->vmgmMenuPgcs[0];
    QString buttons;
    bool found = false;
    for (int b = 0; b < pgc.buttonCount; ++b) {
        const AVBased::DiscButton& d = pgc.buttons[b];
        const QRect onDisc(QPoint(d.x0, d.y0), QPoint(d.xd - 1, d.yd - 1));
        buttons += " [" + Box(onDisc) + "]";
        const QRect r = remark->GetRect();
        found = found || (std::abs(d.x0 - r.left()) <= 2 && std::abs(d.xd - 1 - r.right()) <= 2 &&
                          std::abs(d.y0 - r.top() * rows) <= 3 && std::abs(d.yd - 1 - r.bottom() * rows) <= 3);
    }
    EXPECT_TRUE(found) << "no button on the disc lies on the label's: " << buttons.toStdString();
    std::printf("[room] %s: %dpt, label's letters on the canvas %s, on the disc %s, button %s; disc buttons (576 "
                "rows):%s\n",
                name.c_str(), label->GetFont().pointSize(), qPrintable(Box(canvasLetters)),
                qPrintable(Box(discLetters)), qPrintable(Box(remark->GetRect())), qPrintable(buttons));
    std::fflush(stdout);
    SaveShots(Q(name), picture, frame);
}

INSTANTIATE_TEST_SUITE_P(Rows, LabelRoom,
                         ::testing::Combine(::testing::Range(0, int(LabelRows().size())), ::testing::Values(0, 1)),
                         LabelName);

// "Remark" typed over with a label longer than the page: on the canvas the
// label wraps inside the page and its button holds it, the disc is made and
// its button lies on the picture. The main picture dragged on the canvas
// takes its frame with it, on the disc too. A button pushed off the page
// stops the output before any encoding, naming it.
TEST_P(RoomParity, ALongLabelAndADraggedPictureStayOnThePage)
{
    const int ratio = GetParam();
    Studio studio(road_, ratio, true);
    CKMMenuItem* main = nullptr;
    CKMMenuTextButton* remark = nullptr;
    ASSERT_NO_FATAL_FAILURE(APhotoTitleAndRemark(studio, pictures_, &main, &remark));
    Canvas canvas(ratio, main);
    const QString label = QString::fromUtf8("Bemerkungen und Hinweise zur Reise 夏の旅 und noch mehr Text");
    ASSERT_NO_FATAL_FAILURE(TypeOver(canvas.widget, remark->GetText(), label));
    ASSERT_EQ(remark->GetText()->GetText(), label);
    const QRect page(0, 0, 720, main->GetCanvasHeight());
    VKMMenuTextItem* shownLabel = canvas.widget.FindTextItem(remark->GetText());
    EXPECT_TRUE(QRectF(page).contains(shownLabel->sceneBoundingRect())) << "the label is cut at the page's edge";
    EXPECT_TRUE(page.contains(remark->GetRect())) << "the highlight leaves the page";
    EXPECT_TRUE(remark->GetRect().contains(remark->GetText()->LinesAt(remark->GetText()->GetPosition())));

    // The main picture dragged 40 pixels left and 30 down.
    std::vector<CKMMenuVisibleElem*> pictures = main->GetElements(KM_ELEM_THUMBNAIL);
    ASSERT_EQ(pictures.size(), 1u);
    CKMMenuVisibleElem* picture = pictures[0];
    CKMMenuVisibleElem* frame = main->FrameOf(picture);
    ASSERT_TRUE(frame) << "the template's picture has no frame";
    const QPoint border = picture->GetRect().topLeft() - frame->GetRect().topLeft();
    const QPoint before = picture->GetRect().topLeft();
    const QPointF grip = QRectF(picture->GetRect()).center();
    canvas.Drag(grip, grip + QPointF(-40, 30));
    EXPECT_EQ(picture->GetRect().topLeft(), before + QPoint(-40, 30));
    EXPECT_EQ(picture->GetRect().topLeft() - frame->GetRect().topLeft(), border) << "the frame stayed behind";
    VKMMenuPicItem* frameItem = canvas.widget.FindPicItem(frame);
    EXPECT_EQ(frameItem->scenePos().toPoint(), frame->GetRect().topLeft()) << "the canvas's frame stayed behind";
    const QImage shown = canvas.Grab();

    CKMOutputMgr output(&studio.settings);
    std::string printed;
    const std::string dvd = MakeDisc(studio, road_, output, &printed);
    ASSERT_FALSE(dvd.empty()) << printed;
    const AVBased::DiscMenuPGC& mainPgc = road_.disc->GetProjectData()->vmgmMenuPgcs[0];
    for (int b = 0; b < mainPgc.buttonCount; ++b) {
        const AVBased::DiscButton& d = mainPgc.buttons[b];
        EXPECT_LE(d.xd, 720) << "button " << b;
        EXPECT_LE(d.yd, 576) << "button " << b;
    }
    const QImage discFrame = DecodedFrame(dvd + "/VIDEO_TS/VIDEO_TS.VOB", 25, MakeTempDir("room frames"), "menu");
    ASSERT_EQ(discFrame.size(), QSize(720, 576));
    const std::string name = std::string("label-") + RatioName(ratio);
    ExpectWholePage(canvas, shown, discFrame, name.c_str(), "long label, dragged picture");
    SaveShots(Q(name), shown, discFrame);

    // A button off the page (as a project from elsewhere may hold) is
    // refused before the disc is begun, and named.
    remark->SetRectAsIs(QRect(600, 300, 200, 44));
    remark->GetText()->SetRectAsIs(QRect(630, 304, 10, 10));
    QFile::remove(output.GetProjectXmlPath());
    try {
        output.BuildProject();
        ADD_FAILURE() << "a button off the page was not refused";
    } catch (const CBaseException& e) {
        EXPECT_NE(e.message().find("reach past the edge"), std::string::npos) << e.message();
        EXPECT_NE(e.message().find("Bemerkungen"), std::string::npos) << e.message();
    }
    EXPECT_FALSE(QFile::exists(output.GetProjectXmlPath())) << "a project was written for the engine";
}

// A title added after the user enlarged the first title's button gets a
// button that overlaps none, on the canvas and on the disc.
TEST_P(RoomParity, ALateTitleOverlapsNoEnlargedButton)
{
    const int ratio = GetParam();
    Studio studio(road_, ratio);
    studio.sources.slot_createTitle();
    Import(studio.sources, {Q(pictures_ + "/a-photo.png")}, 0);
    ASSERT_EQ(studio.menus.GetTitlePages().size(), 1u);
    CKMMenuItem* titles = studio.menus.GetTitlePages()[0];
    Canvas canvas(ratio, titles);
    std::vector<CKMMenuVisibleElem*> buttons = titles->GetElements(KM_ELEM_THUMBNAIL_BUTTON);
    ASSERT_EQ(buttons.size(), 1u);
    // Enlarged by its corner handle, as the user drags it.
    VKMMenuPicItem* first = canvas.widget.FindPicItem(buttons[0]);
    ASSERT_TRUE(first);
    const QRect r = buttons[0]->GetRect();
    emit first->signal_ItemDragResized(QRectF(0, 0, r.width() * 1.45, r.height() * 1.45), first->pos());
    const QRect enlarged = buttons[0]->GetRect();
    ASSERT_GT(enlarged.width(), r.width() * 1.4) << "the button was not enlarged";

    studio.sources.slot_createTitle();
    Import(studio.sources, {Q(pictures_ + "/b-photo.png")}, 1);
    ASSERT_EQ(titles->GetContentNodeCount(), 2);
    EXPECT_EQ(buttons[0]->GetRect(), enlarged) << "the enlarged button was changed";
    // The canvas shows the page anew, as when the user opens it again.
    canvas.widget.BuildScene();
    QApplication::processEvents();
    buttons = titles->GetElements(KM_ELEM_ALL_BUTTONS);
    for (size_t i = 0; i < buttons.size(); ++i) {
        VKMMenuPicItem* a = canvas.widget.FindPicItem(buttons[i]);
        ASSERT_TRUE(a) << "button " << i << " is not on the canvas";
        for (size_t j = i + 1; j < buttons.size(); ++j) {
            EXPECT_FALSE(buttons[i]->GetRect().intersects(buttons[j]->GetRect())) << i << " and " << j;
            VKMMenuPicItem* b = canvas.widget.FindPicItem(buttons[j]);
            ASSERT_TRUE(b) << "button " << j << " is not on the canvas";
            // Where the canvas shows them (without the selection's handles).
            EXPECT_FALSE(QRectF(a->scenePos(), a->GetRect().size()).intersects(QRectF(b->scenePos(), b->GetRect().size())))
                << "on the canvas: " << i << " and " << j;
        }
    }
    const QImage shown = canvas.Grab();

    CKMOutputMgr output(&studio.settings);
    std::string printed;
    const std::string dvd = MakeDisc(studio, road_, output, &printed);
    ASSERT_FALSE(dvd.empty()) << printed;
    const AVBased::DiscProjectData* data = road_.disc->GetProjectData();
    ASSERT_EQ(data->vmgmMenuPgcCount, 2);
    const AVBased::DiscMenuPGC& pgc = data->vmgmMenuPgcs[1];
    std::string listed;
    for (int i = 0; i < pgc.buttonCount; ++i) {
        const AVBased::DiscButton& a = pgc.buttons[i];
        listed += " [" + std::to_string(i + 1) + ":" + std::to_string(a.x0) + "," + std::to_string(a.y0) + "-" +
                  std::to_string(a.xd) + "," + std::to_string(a.yd) + "]";
        for (int j = i + 1; j < pgc.buttonCount; ++j) {
            const AVBased::DiscButton& b = pgc.buttons[j];
            EXPECT_FALSE(a.x0 < b.xd && b.x0 < a.xd && a.y0 < b.yd && b.y0 < a.yd) << "on the disc: " << listed;
        }
    }
    std::printf("[room] %s title page buttons:%s\n", RatioName(ratio), listed.c_str());
    const int frames = std::atoi(ShellOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                             "stream=nb_read_frames -of csv=p=0 " +
                                             ShellQuote(dvd + "/VIDEO_TS/VIDEO_TS.VOB"))
                                     .c_str());
    const QImage frame =
        DecodedFrame(dvd + "/VIDEO_TS/VIDEO_TS.VOB", frames / 2 + 5, MakeTempDir("room frames"), "titles");
    ASSERT_EQ(frame.size(), QSize(720, 576));
    const std::string name = std::string("late-title-") + RatioName(ratio);
    ExpectWholePage(canvas, shown, frame, name.c_str(), "title page, late title");
    SaveShots(Q(name), shown, frame);
}

// Builds the project and runs it on the program's own converter, in this
// process, as the output page does; returns the disc folder the run added
// to the output folder, or "" with the cause in `printed`.
std::string OutputInProcess(Studio& studio, const DiscEngine& road, CKMOutputMgr& output, IAVConverter* converter,
                            std::string* printed)
{
    const QDir folder(output.GetOutputPath());
    const QStringList before = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    AimAtFolder(output, studio.project, road.media.get(), road.disc, road.pal.get(), road.ntsc.get(), 0, 1);
    output.SetMenuMgr(&studio.menus);
    output.BuildProject();
    converter->ClearTasks();
    if (converter->AddTask(output.GetProjectXmlPath().toUtf8().constData(), "", road.pal.get(), 0, 0) < 0 ||
        !converter->Start()) {
        *printed = "the converter refused the project";
        return std::string();
    }
    for (int i = 0; i < 6000 && converter->IsBusy(); ++i)
        QTest::qWait(50);
    if (converter->GetTaskInfo(0)->state != uint32_t(kTaskFinished)) {
        *printed = "the output did not finish: " + std::string(GetKalvoException()->GetMessage());
        return std::string();
    }
    QStringList added = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& old : before)
        added.removeAll(old);
    if (added.size() != 1) {
        *printed = "the output added " + std::to_string(added.size()) + " disc folders";
        return std::string();
    }
    return folder.filePath(added[0]).toStdString();
}

// The user makes a disc, types a new heading, and makes a second disc in
// the same session, into the same folder: the second disc's menu shows the
// new heading, as the canvas does, and not the first disc's.
TEST_P(RoomParity, ASecondOutputCarriesTheEditedHeading)
{
    const int ratio = GetParam();
    Studio studio(road_, ratio);
    CKMMenuItem* main = nullptr;
    CKMMenuText* heading = nullptr;
    ASSERT_NO_FATAL_FAILURE(APhotoTitle(studio, pictures_, &main, &heading));
    Canvas canvas(ratio, main);
    testsupport::Released<IAVConverter> converter(CreateAVConverter(road_.media.get()));
    CKMOutputMgr output(&studio.settings);
    output.SetOutputPath(Q(MakeTempDir("room again out")));

    QImage frames[2];
    const QString headings[2] = {"Summer 2026", QString::fromUtf8("Winter am Meer 冬の旅 2027")};
    for (int k = 0; k < 2; ++k) {
        ASSERT_NO_FATAL_FAILURE(TypeOver(canvas.widget, heading, headings[k]));
        ASSERT_EQ(heading->GetText(), headings[k]);
        const QImage shown = canvas.Grab();
        std::string printed;
        const std::string dvd = OutputInProcess(studio, road_, output, converter.get(), &printed);
        ASSERT_FALSE(dvd.empty()) << "output " << k + 1 << ": " << printed;
        frames[k] = DecodedFrame(dvd + "/VIDEO_TS/VIDEO_TS.VOB", 25, MakeTempDir("room frames"), "menu");
        ASSERT_EQ(frames[k].size(), QSize(720, 576));
        const std::string name = std::string("again-") + std::to_string(k + 1) + "-" + RatioName(ratio);
        ExpectWholePage(canvas, shown, frames[k], name.c_str(), "main menu after the heading's edit");
        SaveShots(Q(name), shown, frames[k]);
    }
    // The heading's place differs between the two discs.
    const QRect ink = heading->InkBox().translated(heading->GetPosition());
    const QRect rows(ink.left(), ink.top() * 576 / main->GetCanvasHeight(), ink.width(),
                     ink.height() * 576 / main->GetCanvasHeight());
    EXPECT_NE(frames[0].copy(rows), frames[1].copy(rows)) << "the second disc shows the first disc's heading";
}

INSTANTIATE_TEST_SUITE_P(Ratios, RoomParity, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(RatioName(info.param)); });
