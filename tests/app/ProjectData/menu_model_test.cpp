// The menu model with the real media manager: element geometry and layers,
// backgrounds and music, text pictures, the page timelines and highlight
// layers.
#include "base_exception.h"
#include "ckmbuttonstatestyle.h"
#include "ckmfontcoverage.h"
#include "ckmmenubgframe.h"
#include "ckmmenubgmusic.h"
#include "ckmmenuitem.h"
#include "ckmmenutext.h"
#include "ckmmenutextbutton.h"
#include "ckmmenutextpic.h"
#include "ckmmenuthumbnailbutton.h"
#include "dravik.h"
#include "media_fixtures.h"
#include "test_environment.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace testsupport;

namespace {

// Deleter that hands the media manager back through its own Release call instead of deleting it.
struct Releaser {
    void operator()(IAVManager* m) const { m->Release(); }
};

// Every test in this file shares one media manager, created on the first call and released when
// static objects are destroyed at program exit.
IAVManager* Media()
{
    // A function-local static, so it is created once, on first use; the program folder gets a
    // trailing slash before it is passed in.
    static std::unique_ptr<IAVManager, Releaser> media(CreateAVManager((ProgramFolder() + "/").c_str(), 0));
    return media.get();
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

QString ReadText(const QString& path)
{
    // The result of open is not checked: if the file cannot be opened, readAll yields nothing and
    // the text is empty.
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// "start-end" of every clip of a saved timeline, in order.
QStringList ClipRanges(const QString& seix)
{
    QStringList out;
    // The match stays inside one tag because [^>]* cannot pass a '>', and start must come before
    // end; for example, <clip src="a" start="0" end="3000"> gives "0-3000".
    QRegularExpression clip("<clip [^>]*start=\"(-?\\d+)\" end=\"(-?\\d+)\"");
    auto it = clip.globalMatch(ReadText(seix));
    while (it.hasNext()) {
        auto m = it.next();
        out << m.captured(1) + "-" + m.captured(2);
    }
    return out;
}

// SetUpTestSuite makes the GUI application before any test runs, because text and pictures need
// it. BackgroundRuns is a member function that returns void, so its fatal assertions can return
// from it, and the test that calls it can still catch exceptions.
class MenuModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() { mediafixtures::EnsureGuiApplication(); }
    void BackgroundRuns();
};

TEST_F(MenuModel, RectangleClampAndChildLayout)
{
    // With a default rectangle 100 wide (0 to 99), the cases show widths held between 25 and 400:
    // 500 becomes 400, 10 and 24 become 25, and 100, 399 and 401 give 100, 399 and 400.
    struct Case {
        int width;
        int expected;
    } cases[] = {{500, 400}, {10, 25}, {100, 100}, {399, 399}, {401, 400}, {24, 25}};
    for (const Case& c : cases) {
        CKMMenuText text;
        text.SetDefaultRect(0, 0, 99, 49);
        text.SetRect(QRect(10, 10, c.width, 50));
        EXPECT_EQ(text.GetWidth(), c.expected) << c.width;
        // Clamping changes only the width; the left edge stays at 10.
        EXPECT_EQ(text.GetRect().left(), 10);
    }
    // A zero template size does not scale.
    CKMMenuText free;
    free.SetRect(QRect(5, 5, 700, 30));
    // There is no default rectangle, so 700 is kept as it is, well past the 400 cap that applies
    // above.
    EXPECT_EQ(free.GetWidth(), 700);

    // Doubling only the width doubles the text's horizontal offset and both
    // of its sides, and keeps its vertical offset.
    CKMMenuTextButton button;
    // The label is 40 wide (130 to 169) and sits 30 to the right of the button's left edge at 100;
    // the button is 100 wide (100 to 199).
    button.GetText()->SetAllRects(QRect(QPoint(130, 210), QPoint(169, 229)));
    button.SetAllRects(QRect(QPoint(100, 200), QPoint(199, 239)));
    EXPECT_EQ(button.GetText()->GetRect(), QRect(QPoint(130, 210), QPoint(169, 229)));
    // The width goes from 100 to 200 while the height stays 40. The offset 30 becomes 60 and the
    // label width 40 becomes 80, but the top stays at 210.
    button.SetRect(QRect(QPoint(100, 200), QPoint(299, 239)));
    QRect t = button.GetText()->GetRect();
    EXPECT_EQ(t.left() - 100, 60);
    EXPECT_EQ(t.width(), 80);
    EXPECT_EQ(t.top(), 210);
    // ResetToDefault goes back to the rectangle that SetAllRects set, not to the one SetRect set
    // later.
    button.ResetToDefault();
    EXPECT_EQ(button.GetRect(), QRect(QPoint(100, 200), QPoint(199, 239)));
}

TEST_F(MenuModel, LayersMasksAndNodes)
{
    CKMMenuItem page(KM_PAGE_TITLE, Media());
    auto* text = new CKMMenuText;
    auto* plain = new CKMMenuButton;
    auto* textButton = new CKMMenuTextButton;
    page.AddElement(text);
    page.AddElement(plain);
    page.AddElement(textButton);
    // The z values are handed out as elements are added: 0, then 5, then 10. A text button's label
    // lies one above the button.
    EXPECT_EQ(text->GetZOrder(), 0);
    EXPECT_EQ(plain->GetZOrder(), 5);
    EXPECT_EQ(textButton->GetZOrder(), 10);
    EXPECT_EQ(textButton->GetText()->GetZOrder(), 11);
    auto* thumbButton = new CKMMenuThumbnailButton;
    thumbButton->SetZOrder(10);
    // For a thumbnail button, the thumbnail keeps the z value that was set, and the button frame
    // goes one above it.
    EXPECT_EQ(thumbButton->GetThumbnail()->GetZOrder(), 10);
    EXPECT_EQ(thumbButton->GetZOrder(), 11);
    page.AddElement(thumbButton);
    EXPECT_EQ(page.GetElements(KM_ELEM_ALL).size(), 4u);
    EXPECT_EQ(page.GetElements(KM_ELEM_ALL_BUTTONS).size(), 3u);
    EXPECT_EQ(page.GetElements(KM_ELEM_TEXT).size(), 1u);
    // The type filters differ from GetTextElements: that call also counts the text button's label,
    // so it gives 2 against 1 for KM_ELEM_TEXT.
    EXPECT_EQ(page.GetTextElements().size(), 2u);
    page.RestackLayers();
    // Thumbnail buttons, plain buttons, text buttons, then texts.
    EXPECT_EQ(thumbButton->GetZOrder(), 1);
    EXPECT_EQ(plain->GetZOrder(), 5);
    EXPECT_EQ(textButton->GetZOrder(), 10);
    EXPECT_EQ(text->GetZOrder(), 15);

    for (int i = 0; i < 3; ++i) {
        auto* node = new CKMMenuContentNode(0, nullptr);
        node->SetName(QString("Title%1").arg(i + 1));
        page.AddContentNode(node);
    }
    // Index -1 stands for the last node; 3 is past the end of a list of three, so the call gives
    // null.
    EXPECT_EQ(page.GetContentNodeAt(-1)->GetName(), "Title3");
    EXPECT_EQ(page.GetContentNodeAt(3), nullptr);
    EXPECT_TRUE(page.RemoveContentNodeAt(-1));
    EXPECT_EQ(page.GetContentNodeCount(), 2);
    // After one removal only indices 0 and 1 remain, so index 2 is refused.
    EXPECT_FALSE(page.RemoveContentNodeAt(2));

    // The intro source is made once.
    page.SetIntroEnabled(true);
    CKMMenuAnimation* intro = page.GetIntroSource();
    page.SetIntroEnabled(true);
    EXPECT_EQ(page.GetIntroSource(), intro);
    page.SetIntroMode(1);
    // In intro mode 1, the page lasts 33 seconds. BackgroundRuns shows the same length as clips of
    // 3 + 7 + 10 + 10 + 3 seconds.
    EXPECT_DOUBLE_EQ(page.GetDuration().GetSeconds(), 33.0);
}

TEST_F(MenuModel, PageDeletesItsTemporaryFiles)
{
    // The inner block ends the page's life before the second loop, so that loop checks what the
    // destructor removed.
    QStringList paths;
    {
        CKMMenuItem page(KM_PAGE_MAIN, Media());
        page.RenderHighlightLayers(720, 576);
        paths << page.GetHighlightLayer1Path() << page.GetHighlightLayer2Path() << page.GetBGTimelinePath()
              << page.GetLoopTimelinePath();
        for (const QString& p : paths)
            EXPECT_TRUE(QFile::exists(p)) << p.toStdString();
    }
    for (const QString& p : paths)
        EXPECT_FALSE(QFile::exists(p)) << p.toStdString();
}

TEST_F(MenuModel, BackgroundMusicAndStateStyle)
{
    CKMMenuBGMusic music;
    // A path that does not exist is refused, and the stored path stays empty.
    music.SetFilePath("/no/such/file.mp3");
    EXPECT_TRUE(music.GetFilePath().isEmpty());
    music.SetStartTime(5.0);
    // Starting at 5 s leaves 25 s, so the end defaults to 30 s; moving the end to 20 s leaves 15
    // s.
    EXPECT_DOUBLE_EQ(music.GetDuration().GetSeconds(), 25.0);
    music.SetEndTime(20.0);
    EXPECT_DOUBLE_EQ(music.GetDuration().GetSeconds(), 15.0);
    music.SaveCopy();
    music.SetVolume(0.3);
    // RestoreSaved undoes the volume set after SaveCopy and brings back 1.0.
    music.RestoreSaved();
    EXPECT_DOUBLE_EQ(music.GetVolume(), 1.0);

    CKMMenuBGFrame frame;
    frame.SetMediaType(2);
    frame.SetSourcePath("/a/title.seix");
    frame.SaveCopy();
    frame.SetKind(2);
    // Once the kind is set to 2, the source path resolves to the picture path, while the raw
    // source path still keeps what SetSourcePath stored.
    EXPECT_EQ(frame.GetSourcePath(), frame.GetPicturePath());
    EXPECT_EQ(frame.GetRawSourcePath(), "/a/title.seix");
    frame.RestoreSaved();
    EXPECT_EQ(frame.GetKind(), 0);
    EXPECT_EQ(frame.GetImagePath(), frame.GetStillPicturePath());

    // A background that is not editable refuses and reports.
    CKMMenuBGFrame other;
    other.SetSourcePath("/b/other.png");
    other.SetKind(3);
    frame.SetBGInfo(&other);
    // The refusal is read back from the pending exception that GetKalvoException holds, and the
    // frame's kind is left at 0.
    IKalvoException* pending = static_cast<IKalvoException*>(GetKalvoException());
    EXPECT_EQ(pending->GetErrorCode(), 10021015);
    EXPECT_STREQ(pending->GetErrorMessage(), "Can not Edit BG Info");
    EXPECT_EQ(frame.GetKind(), 0);
    frame.SetEditable(true);
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // The red picture is written to the other frame's picture path, so the copy made below has a
    // real file to point at.
    ASSERT_TRUE(red.save(other.GetPicturePath()));
    frame.SetBGInfo(&other);
    EXPECT_EQ(frame.GetKind(), 3);
    // After the copy, the frame's source path leads to that red picture.
    EXPECT_EQ(QImage(frame.GetSourcePath()).pixel(1, 1), qRgb(255, 0, 0));

    // Recolouring paints every visible pixel, alpha included.
    QString mask = Q(MakeTempDir("mask")) + "/mask.png";
    QImage shape(8, 8, QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    // One pixel is opaque; the other has alpha 1. Both should come out in the new colour with its
    // alpha of 200, and only alpha 0 stays untouched.
    shape.setPixel(2, 2, qRgba(255, 255, 255, 255));
    shape.setPixel(3, 3, qRgba(10, 10, 10, 1));
    ASSERT_TRUE(shape.save(mask));
    CKMButtonStateStyle style;
    style.GetSelected()->SetImagePath(mask);
    style.ApplyColor(QColor(0, 128, 255, 200));
    const QImage* painted = style.GetSelected()->GetImage();
    EXPECT_EQ(painted->pixel(2, 2), qRgba(0, 128, 255, 200));
    EXPECT_EQ(painted->pixel(3, 3), qRgba(0, 128, 255, 200));
    EXPECT_EQ(qAlpha(painted->pixel(0, 0)), 0);
}

namespace {
// The picture a menu heading becomes on the disc, in `family`.
QImage Heading(const QString& text, const QString& family)
{
    CKMMenuText heading;
    heading.SetText(text);
    heading.SetFontFamily(family);
    heading.SetFontSize(28);
    heading.SetColor(QColor(255, 255, 255));
    // When rendering fails, a null image is returned, and Ink counts 0 for it.
    if (!heading.RenderToPng())
        return QImage();
    return QImage(heading.GetPngPath());
}

// Pixels drawn: an empty box is a thin outline, a letter or an ideogram has
// strokes of its own.
int Ink(const QImage& image)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qAlpha(image.pixel(x, y)) > 128;
    return ink;
}
} // namespace

// Headings typed in other scripts, in a template's Latin font: the fallback
// fonts the package brings draw them as a font made for them does, not as
// the empty boxes of characters no font has.
TEST_F(MenuModel, HeadingsInOtherScriptsAreDrawnNotBoxed)
{
    struct Case {
        const char* script;
        QString text;
        QString coveringFont;
    } cases[] = {
        {"CJK", QString::fromUtf8("メインメニュー 主菜单"), "Noto Sans CJK JP"},
        {"Cyrillic", QString::fromUtf8("Главное меню"), "Noto Sans"},
        {"Greek", QString::fromUtf8("Κύριο μενού"), "Noto Sans"},
    };
    // The installed families are read once for all cases. A missing covering font stops the test
    // at the ASSERT instead of giving misleading ink counts.
    const QStringList installed = QFontDatabase().families();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_TRUE(installed.contains(c.coveringFont)) << "the package's fonts are not installed";
        CKMMenuText probe;
        probe.SetFontFamily("Liberation Sans");
        // No character should be reported as undrawable, because the fallback fonts are expected
        // to cover each one.
        EXPECT_EQ(CKMFontCoverage::Undrawable(c.text, probe.GetFont()), QString());
        const int drawn = Ink(Heading(c.text, "Liberation Sans"));
        const int reference = Ink(Heading(c.text, c.coveringFont));
        // As many empty boxes as the heading has characters.
        QString unassigned;
        for (QChar ch : c.text)
            unassigned += ch.isSpace() ? QString(ch) : QString(QChar(0x0378));
        const int boxes = Ink(Heading(unassigned, "Liberation Sans"));
        EXPECT_GT(drawn, 0);
        // The heading passes when its ink count is closer to the covering font's count than to the
        // box count.
        EXPECT_LT(std::abs(drawn - reference), std::abs(drawn - boxes))
            << "drawn " << drawn << ", in " << c.coveringFont.toStdString() << " " << reference << ", as boxes "
            << boxes;
    }
}

// Characters no font has are named, each once, in text order; blanks and
// line breaks never count.
TEST_F(MenuModel, CharactersNoFontHasAreFound)
{
    const QFont font("Liberation Sans");
    // The text holds U+0378 twice, a plane-16 private-use character (a surrogate pair in QString),
    // and blanks, a newline and a tab. The 'x' after them can be drawn.
    const QString text = QString::fromUtf8("Menu \u0378 \n\t") + QChar(0x0378) + QString::fromUcs4(U"\U0010FFFDx");
    const QString missing = CKMFontCoverage::Undrawable(text, font);
    // The repeated U+0378 shows up once, and the surrogate pair comes back whole, in text order.
    EXPECT_EQ(missing, QString(QChar(0x0378)) + QString::fromUcs4(U"\U0010FFFD"));
    // CodePoints writes four hex digits at least, and six for U+10FFFD, separated by spaces.
    EXPECT_EQ(CKMFontCoverage::CodePoints(missing), QString("U+0378 U+10FFFD"));
    EXPECT_EQ(CKMFontCoverage::Undrawable(QString::fromUtf8("Plain text, é ü ß"), font), QString());
}

// A free text longer than the page wraps inside it, and one whose lines
// then reach below the page is raised onto it; the disc's picture of it is
// no wider than the room it was given. A button's label wraps inside the
// page too, and its button holds it there.
TEST_F(MenuModel, FreeTextsAreKeptOnThePage)
{
    struct Case {
        const char* what;
        QPoint corner;
        int wide;
        QString words;
        bool wraps;
    } cases[] = {
        {"fits", {60, 40}, 0, "My DVD", false},
        {"wider than the page", {60, 40}, 0, QString::fromUtf8("Наш отпуск на море, 夏の思い出 2024"), true},
        {"wrapped below a wide page's bottom", {200, 340}, 1, QString::fromUtf8("Летний отпуск — 夏の思い出"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKMMenuItem page(0, nullptr);
        // A wide page gives a different canvas height, which is why the bottom check below uses
        // GetCanvasHeight rather than a fixed number.
        page.SetWideRatio(c.wide);
        auto* text = new CKMMenuText;
        text->SetText(c.words);
        text->SetFontFamily("Liberation Sans");
        text->SetFontSize(40);
        text->SetBold(true);
        text->SetAllRects(QRect(c.corner, QSize(40, 40)));
        page.AddElement(text);
        auto* label = new CKMMenuTextButton;
        label->GetText()->SetText(c.words);
        label->GetText()->SetFontSize(40);
        page.AddElement(label);
        // The free text and the button's label are both handed back, in the order they were added,
        // even in the case that fits.
        ASSERT_EQ(page.FitTextsToPage(), (std::vector<CKMMenuText*>{text, label->GetText()}));
        const QRect box = text->GetRect();
        EXPECT_EQ(text->GetTextWidth() > 0, c.wraps);
        EXPECT_EQ(box.left(), c.corner.x());
        // 719 is the last column of a page 720 wide.
        EXPECT_LE(box.right(), 719);
        EXPECT_LE(box.bottom(), page.GetCanvasHeight() - 1);
        EXPECT_EQ(box.size(), text->LaidOutSize());
        EXPECT_LE(label->GetRect().right(), 719);
        // The button must contain the rectangle of its label's laid-out lines at the label's
        // position.
        EXPECT_TRUE(label->GetRect().contains(label->GetText()->LinesAt(label->GetText()->GetPosition())));
        ASSERT_TRUE(text->RenderToPng());
        // The picture must fit in the room to the right of the corner; for a corner at x 60, that
        // is 660 columns.
        EXPECT_LE(QImage(text->GetPngPath()).width(), 720 - c.corner.x());
        // Short again: one line, as wide as its letters.
        text->SetText("DVD");
        page.FitTextsToPage();
        EXPECT_EQ(text->GetTextWidth(), -1);
        EXPECT_LT(text->GetRect().width(), 200);
    }
}

TEST_F(MenuModel, TextIsDrawnLiterally)
{
    CKMMenuText text;
    // The ampersand, the tag and the quotes are plain characters, not markup, and the newline
    // splits the text into two blocks.
    text.SetText("A & <b>B</b> \"q\"\nЖ");
    text.SetColor(QColor(255, 0, 0));
    {
        QTextDocument document;
        text.FillDocument(&document);
        EXPECT_EQ(document.toPlainText(), QString::fromUtf8("A & <b>B</b> \"q\"\nЖ"));
        EXPECT_EQ(document.blockCount(), 2);
        // The colour is checked on the format at the start of the document.
        EXPECT_EQ(QTextCursor(&document).charFormat().foreground().color(), QColor(255, 0, 0));
    }
    text.SetFontSize(20);
    ASSERT_TRUE(text.RenderToPng());
    QImage png(text.GetPngPath());
    EXPECT_GT(png.height(), 40); // two lines

    // A text picture without a fixed width keeps its text.
    QString back = Q(mediafixtures::MakePicture(MakeTempDir("textpic") + "/panel.png", 200, 100, 0xFF000000u));
    CKMMenuTextPic picture;
    picture.SetImagePath(back);
    picture.GetTextElem()->SetText("Notes");
    picture.GetTextElem()->SetColor(QColor(255, 255, 255));
    picture.GetTextElem()->SetFontSize(16);
    picture.GetTextElem()->SetDefaultRect(10, 10, 109, 49);
    picture.SetAllRects(QRect(0, 0, 200, 100));
    ASSERT_TRUE(picture.RenderToPng());
    QImage out(picture.GetRenderedPath());
    int lit = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            lit += qGray(out.pixel(x, y)) > 128;
    EXPECT_GT(lit, 10);
}

TEST_F(MenuModel, BackgroundRunsAndLoopClip)
{
    try {
        BackgroundRuns();
    } catch (CBaseException& e) {
        // Any CBaseException thrown inside BackgroundRuns becomes a test failure showing its code
        // and message.
        FAIL() << e.code() << " " << e.message();
    }
}

void MenuModel::BackgroundRuns()
{
    mediafixtures::ClipSpec spec;
    // The 10-second clip gives the lengths traced below.
    spec.seconds = 10;
    spec.sampleRate = 0;
    // The fixture maker quotes for the shell: make it plain, then give it quotes.
    std::string folder = MakeTempDir("bg");
    QString plain = Q(mediafixtures::MakeClip(folder + "/bg.mkv", spec));
    // The name holds a space and single quotes, so the saved timelines must carry such a path
    // intact.
    QString video = Q(folder + "/bg 'ten'.mkv");
    ASSERT_TRUE(QFile::rename(plain, video));
    {
        CKMMenuItem page(KM_PAGE_MAIN, Media());
        page.GetBGFrame()->SetMediaType(2);
        page.GetBGFrame()->SetSourcePath(video);
        page.SetIntroEnabled(true);
        page.SetIntroMode(1);
        page.BuildPlayTimeline();
        EXPECT_EQ(ClipRanges(page.GetBGTimelinePath()),
                  QStringList({"0-3000", "3000-10000", "0-10000", "0-10000", "0-3000"}));
        QString loop = ReadText(page.GetLoopTimelinePath());
        EXPECT_TRUE(loop.contains("acuracy_seek=1")) << loop.toStdString();
        // The loop skips the 3 s intro, running from 3000 to 33000, which is 30 s.
        EXPECT_EQ(ClipRanges(page.GetLoopTimelinePath()), QStringList({"3000-33000"}));
        EXPECT_TRUE(QFile::exists(page.GetIntroTimelinePath()));
    }
    {
        CKMMenuItem page(KM_PAGE_MAIN, Media());
        page.GetBGFrame()->SetMediaType(2);
        page.GetBGFrame()->SetSourcePath(video);
        page.BuildPlayTimeline();
        // Without the intro, three whole 10 s passes fill 30 s, and the loop covers all of it.
        EXPECT_EQ(ClipRanges(page.GetBGTimelinePath()), QStringList({"0-10000", "0-10000", "0-10000"}));
        EXPECT_EQ(ClipRanges(page.GetLoopTimelinePath()), QStringList({"0-30000"}));
    }
    {
        // A picture background writes no background timeline.
        CKMMenuItem page(KM_PAGE_MAIN, Media());
        QString picture = Q(mediafixtures::MakePicture(MakeTempDir("pic") + "/bg.png", 720, 540, 0xFF103050u));
        page.GetBGFrame()->SetMediaType(4);
        page.GetBGFrame()->SetSourcePath(picture);
        // The old file is removed first, so the check below shows that this build wrote none.
        QFile::remove(page.GetBGTimelinePath());
        page.BuildPlayTimeline();
        EXPECT_FALSE(QFile::exists(page.GetBGTimelinePath()));
        EXPECT_TRUE(ReadText(page.GetLoopTimelinePath()).contains("ImageImporter"));
    }
    {
        // A custom video background of length 0 is a still: the build ends.
        CKMMenuItem page(KM_PAGE_MAIN, Media());
        page.GetBGFrame()->SetKind(1);
        page.BuildPlayTimeline();
        EXPECT_EQ(ClipRanges(page.GetLoopTimelinePath()), QStringList({"0-30000"}));
    }
    {
        // An unreadable background video is refused with the page's own error.
        CKMMenuItem page(KM_PAGE_MAIN, Media());
        QString broken = Q(MakeTempDir("broken")) + "/broken.mp4";
        // 2000 bytes of 'x' form no media container, so opening the background fails.
        WriteFile(broken.toStdString(), std::string(2000, 'x'));
        page.GetBGFrame()->SetMediaType(2);
        page.GetBGFrame()->SetSourcePath(broken);
        try {
            page.BuildPlayTimeline();
            // This line is reached only if the build threw nothing.
            FAIL() << "no error";
        } catch (CBaseException& e) {
            EXPECT_EQ(e.code(), KALVO_ERR_NOT_MEDIA);
        }
    }
}

TEST_F(MenuModel, HighlightLayersStayInsideButtons)
{
    CKMMenuItem page(KM_PAGE_TITLE, Media());
    QString folder = Q(MakeTempDir("hl"));
    QString mask = Q(mediafixtures::MakePicture(folder.toStdString() + "/sel.png", 48, 48, 0xFFFFFFFFu));
    auto* button = new CKMMenuButton;
    button->GetStateStyle()->GetSelected()->SetImagePath(mask);
    button->GetStateStyle()->GetActivated()->SetImagePath(mask);
    button->GetStateStyle()->ApplyColor(QColor(255, 0, 0));
    // The button covers columns 100 to 147 (48 wide) and rows 100 to 139.
    button->SetAllRects(QRect(QPoint(100, 100), QPoint(147, 139)));
    page.AddElement(button);
    page.RenderHighlightLayers(720, 576);
    QImage first(page.GetHighlightLayer1Path());
    QImage second(page.GetHighlightLayer2Path());
    ASSERT_EQ(second.size(), QSize(720, 576));
    int inside = 0, outside = 0;
    for (int y = 0; y < 576; ++y)
        for (int x = 0; x < 720; ++x) {
            // Layer 1 must stay fully transparent everywhere for this button.
            EXPECT_EQ(qAlpha(first.pixel(x, y)), 0);
            if (qAlpha(second.pixel(x, y)) == 0)
                continue;
            // Ink on layer 2 counts as inside only in columns 100 to 147 and rows 106 to 148; any
            // other ink counts as outside.
            bool in = x >= 100 && x <= 147 && y >= 106 && y < 149;
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

} // namespace
