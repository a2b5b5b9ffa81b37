// The disc preview over a project built through the real model: title 1 of
// three 2 s chapters (red, green, blue), title 2 yellow, a shipped template
// with chapter menus. The page plays with the real players; sound goes to the
// null sink; pictures are read back from the player's surface.
#include "RecordingResponder.h"
#include "VKMDVDPreviewPageWidget.h"
#include "cappsetting.h"
#include "ckmavbasegrappic.h"
#include "ckmmediasrcmgr.h"
#include "ckmmenubutton.h"
#include "ckmmenucontentnode.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmmenumovie.h"
#include "ckmmenustylemgr.h"
#include "ckmoutputmgr.h"
#include "ckmpicgroupitem.h"
#include "ckmpicitem.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "dravik.h"
#include "dvdpattern.h"
#include "kmdvdpreviewnavigation.h"
#include "ikmvideoeditinfo.h"
#include "kmplayertypes.h"
#include "mastrel.h"
#include "released.h"
#include "test_environment.h"
#include "vindel.h"
#include "vkmdvdpreviewplayer.h"
#include "vkmframeplayer.h"
#include "vplayerslider.h"

#include <functional>
#include <QApplication>
#include <QFile>
#include <QResource>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <QLabel>
#include <QTextBrowser>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace KMDVDPreviewNavigation;

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string Folder()
{
    static std::string folder = testsupport::MakeTempDir("preview");
    return folder;
}

// A clip of one colour. Without sound its length is exactly its pictures',
// so chapters start on a picture.
QString Colour(const char* name, double seconds)
{
    std::string path = Folder() + "/" + name + ".mkv";
    if (!testsupport::PathExists(path))
        testsupport::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i 'color=c=" + std::string(name) +
                              ":size=320x240:rate=25:duration=" + std::to_string(seconds) +
                              "' -pix_fmt yuv420p -g 12 " + testsupport::ShellQuote(path));
    return Q(path);
}

QImage Surface(VKMFramePlayer* frame)
{
    QImage image;
    uint32_t paints = 0;
    if (!VindelCopySurface(static_cast<uintptr_t>(frame->winId()), &image, &paints))
        return QImage();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Mean colour distance between the surface and a reference picture of the
// menu over a menu rectangle, sampled every 3 menu pixels.
double Difference(const QImage& surface, const QImage& reference, const QRect& area, const QRect& frame,
                  const QSize& menu)
{
    double sum = 0;
    int n = 0;
    for (int y = area.top() + 1; y < area.bottom(); y += 3)
        for (int x = area.left() + 1; x < area.right(); x += 3) {
            int wx = frame.left() + x * (frame.width()) / menu.width();
            int wy = frame.top() + y * (frame.height()) / menu.height();
            if (!surface.rect().contains(wx, wy) || !reference.rect().contains(x, y))
                continue;
            QRgb a = surface.pixel(wx, wy), b = reference.pixel(x, y);
            sum += (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b))) / 3.0;
            ++n;
        }
    return n ? sum / n : 0;
}

QRgb Centre(VKMFramePlayer* frame)
{
    QImage s = Surface(frame);
    QPoint c = frame->GetFrameRect().center();
    return s.isNull() || !s.rect().contains(c) ? 0 : s.pixel(c);
}

// The share of the shown picture's pixels in the red of the band that marks
// what cannot be read.
double BandShare(VKMFramePlayer* frame)
{
    const QImage s = Surface(frame);
    const QRect r = frame->GetFrameRect().intersected(s.rect());
    if (r.isEmpty())
        return 0.0;
    qint64 red = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2) {
            const QRgb c = s.pixel(x, y);
            red += qRed(c) > 90 && qRed(c) < 220 && qRed(c) > 3 * qGreen(c) && qRed(c) > 3 * qBlue(c);
        }
    return 4.0 * double(red) / (double(r.width()) * r.height());
}

// Answers every box with its first button, keeping what it says.
std::function<int(QDialog*)> Keeping(QStringList* told)
{
    return [told](QDialog* box) {
        for (QLabel* l : box->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                *told << l->text();
        for (QTextBrowser* t : box->findChildren<QTextBrowser*>())
            if (!t->toPlainText().isEmpty())
                *told << t->toPlainText();
        return 1;
    };
}

bool Looks(QRgb c, int r, int g, int b)
{
    return std::abs(qRed(c) - r) < 60 && std::abs(qGreen(c) - g) < 60 && std::abs(qBlue(c) - b) < 60;
}

void Send(QWidget* w, QEvent::Type type, const QPoint& at)
{
    Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), button, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// With DVDSTUDIO_SCREENSHOT_DIR set (tools/demo/disc-preview.sh), the page
// as a user sees it at the moments that show the preview's work.
void Shot(QWidget* page, const char* name)
{
    const char* dir = getenv("DVDSTUDIO_SCREENSHOT_DIR");
    if (!dir || !*dir)
        return;
    QTest::qWait(400);
    page->window()->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

} // namespace

class DiscPreviewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void menusHighlightAndPlayChapters();
    void titleEndFollowsThePlaybackMode_data();
    void titleEndFollowsThePlaybackMode();
    void hidingWhileTheOwnerSaysNoKeepsPlaying();
    void aTitleWhoseFileVanishedStillEnds();
    void aClipThatNoLongerOpensIsNamedAndTheRestPlays();
    void aTitleWhoseFileVanishedShowsItsThumbnailMarked();
    void onlyThePicturesOfAnUnreadableClipAreMarked();
    void volumeAndPositionControls();
    void editsOfATitleShowOnce();
    void aPhotoThatNoLongerOpensIsNamedAndMarked();
    void aClipDeletedShowsOnThePreviewOnScreen();
    void cleanupTestCase();

private:
    std::unique_ptr<CKMOutputMgr> Output(int playMode, int start);
    void ShowPage();
    VKMDVDPreviewPlayer* Player() { return page_->Player(); }
    VKMFramePlayer* Frame() { return page_->Player()->FramePlayer(); }
    QPushButton* Btn(const char* name) { return Player()->findChild<QPushButton*>(name); }
    // The reference picture of a page: its loop timeline, grabbed apart.
    QImage Grab(CKMMenuItem* page);
    // Shows the page from the main menu and enters the title menu.
    void EnterTitleMenu();
    // The project's files read again, as the main window does before the
    // page shows; false when that did not end.
    bool ReadAgain();
    // Overwrites a clip of the project with junk and reads it again. Ending
    // the result stops the preview, puts the clip back and reads it again;
    // null when the clip could not be replaced.
    std::shared_ptr<void> ReplaceByJunk(const QString& clip);
    void Hover(int index);
    void Press(int index);
    int Highlighted();
    int IndexOf(int function);
    // The listed button `steps` round the disc's ring of the page on screen
    // from listed button `from` (negative steps go back).
    int RoundTheRing(int from, int steps);

    testsupport::Released<IAVManager> media_;
    std::unique_ptr<AVBased::IMastrel, testsupport::Releaser> engine_;
    CAppSetting settings_;
    std::unique_ptr<CKMProjectData> project_;
    std::unique_ptr<CKMMediaSrcMgr> sources_;
    std::unique_ptr<CKMMenuStyleMgr> styles_;
    std::unique_ptr<CKMMenuMgr> menus_;
    std::unique_ptr<CKMOutputMgr> output_;
    std::unique_ptr<VKMDVDPreviewPageWidget> page_;
    bool allow_ = true;
};

void DiscPreviewTest::initTestCase()
{
    setenv("VINDEL_AUDIO", "null", 1);
    // The program's own look, as the main window has it.
    if (QResource::registerResource(Q(testsupport::ProgramFolder() + "/skin.rcc"))) {
        QFile css(":/skin.css");
        if (css.open(QIODevice::ReadOnly))
            qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    }
    media_.reset(CreateAVManager((testsupport::ProgramFolder() + "/").c_str(), 0));
    QVERIFY(media_);
    engine_.reset(static_cast<AVBased::IMastrel*>(media_->QueryModule("IVantor")));
    QVERIFY(engine_);
    auto* pattern = static_cast<AVBased::IDVDPattern*>(engine_->GetInterface("DiscPatternTemplate"));
    QVERIFY(pattern);

    project_ = std::make_unique<CKMProjectData>();
    project_->SetAVManager(media_.get());
    sources_ = std::make_unique<CKMMediaSrcMgr>();
    sources_->SetProjectData(project_.get());
    sources_->SetAVManager(media_.get());
    sources_->SetBlackBG4x3Path(":/blackbg4x3.png");
    sources_->SetBlackBG16x9Path(":/blackbg16x9.png");

    settings_.dvdDisplayRatio = 0;
    settings_.enableInstructionMenu = false;
    styles_ = std::make_unique<CKMMenuStyleMgr>();
    styles_->SetPatternInterface(pattern);
    styles_->SetSettings(&settings_);
    styles_->LoadStyles(Q(testsupport::ProgramFolder() + "/StandardTemplates"));
    menus_ = std::make_unique<CKMMenuMgr>();
    menus_->SetMenuStyleMgr(styles_.get());
    menus_->SetProjectData(project_.get());
    menus_->SetAVManager(media_.get());
    menus_->SetSettings(&settings_);
    connect(styles_.get(), QOverload<>::of(&CKMMenuStyleMgr::signal_MenuStyleChanged), menus_.get(),
            &CKMMenuMgr::slot_MenuStyleChanged);
    connect(sources_.get(), &CKMMediaSrcMgr::signal_TitleAdded, menus_.get(), &CKMMenuMgr::slot_TitleAdded);
    connect(sources_.get(), &CKMMediaSrcMgr::signal_TitleContentChanged, menus_.get(),
            &CKMMenuMgr::slot_TitleContentChanged);
    connect(sources_.get(), &CKMMediaSrcMgr::signal_TitleChapterChanged, menus_.get(),
            &CKMMenuMgr::slot_TitleChapterChanged);
    if (SinglePatternID* current = styles_->GetCurrentStyle())
        styles_->SelectStyle(*current);
    menus_->InitFromSettings();
    QVERIFY(!menus_->IsMenuDisabled());

    sources_->slot_createTitle();
    sources_->slot_createTitle();
    // One file at a time, so the chapters keep this order.
    for (auto [name, title] : {std::make_pair("red", 0), std::make_pair("lime", 0), std::make_pair("blue", 0),
                               std::make_pair("yellow", 1)}) {
        QSignalSpy done(sources_.get(), &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
        sources_->slot_ImportMediaFiles(QStringList{Colour(name, 2)}, title);
        QVERIFY(done.wait(300000));
    }
    for (CKMTitleItem* title : project_->GetTitleList()) {
        title->SetChapterMode(0);
        title->RegenerateChapters();
        menus_->slot_TitleChapterChanged(title->GetName());
    }
    QCOMPARE(project_->GetTitleAt(0)->GetChapterCount(), 3);
    QCOMPARE(project_->GetTitleAt(1)->GetChapterCount(), 1);
    QCOMPARE(project_->GetTitleAt(0)->GetChapterAt(2)->GetStartTime().GetMilliseconds(), 4000);

    output_ = Output(0, 0);
    page_ = std::make_unique<VKMDVDPreviewPageWidget>();
    page_->resize(760, 560);
    page_->SetAVManager(media_.get());
    page_->SetProject(project_.get());
    page_->SetMenuMgr(menus_.get());
    page_->SetOutputMgr(output_.get());
    connect(page_.get(), &VKMDVDPreviewPageWidget::signal_BeforeHideShowEvent, this,
            [this](bool& allowed) { allowed = allow_; });
}

void DiscPreviewTest::cleanupTestCase()
{
    page_.reset();
    output_.reset();
    menus_.reset();
    styles_.reset();
    sources_.reset();
    project_.reset();
}

std::unique_ptr<CKMOutputMgr> DiscPreviewTest::Output(int playMode, int start)
{
    settings_.dvdPlayMode = playMode;
    settings_.dvdStartMenu = start;
    settings_.dvdOptimizeMode = 1;
    auto output = std::make_unique<CKMOutputMgr>(&settings_);
    output->SetProjectData(project_.get());
    output->SetAVManager(media_.get());
    output->SetMenuMgr(menus_.get());
    output->SetMenuMode(2);
    return output;
}

void DiscPreviewTest::ShowPage()
{
    allow_ = true;
    page_->show();
    QVERIFY(QTest::qWaitForWindowExposed(page_.get()));
    QApplication::setActiveWindow(page_.get());
}

void DiscPreviewTest::EnterTitleMenu()
{
    page_->SetOutputMgr(output_.get());
    ShowPage();
    QTRY_COMPARE_WITH_TIMEOUT(Player()->GetMode(), int(KM_PREVIEW_MAIN), 20000);
    Hover(IndexOf(e_BtnTitleMenu));
    QTRY_VERIFY_WITH_TIMEOUT(Btn("btnEnter")->isEnabled(), 5000);
    QTest::mouseClick(Btn("btnEnter"), Qt::LeftButton);
    QCOMPARE(Player()->GetMode(), int(KM_PREVIEW_TITLES));
}

bool DiscPreviewTest::ReadAgain()
{
    bool read = false;
    sources_->ReadChangedSources([&read](const QStringList&) { read = true; });
    return QTest::qWaitFor([&read] { return read; }, 60000);
}

std::shared_ptr<void> DiscPreviewTest::ReplaceByJunk(const QString& clip)
{
    QFile file(clip);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.readAll();
    file.close();
    std::shared_ptr<void> restore(static_cast<void*>(this), [this, clip, bytes](void*) {
        page_->hide();
        (void)QTest::qWaitFor([this] { return Player()->IsStopped(); }, 5000);
        QFile back(clip);
        if (back.open(QIODevice::WriteOnly | QIODevice::Truncate))
            back.write(bytes);
        back.close();
        ReadAgain();
        page_->SetOutputMgr(output_.get());
    });
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    file.write(QByteArray(30000, 'x'));
    file.close();
    return ReadAgain() ? restore : nullptr;
}

QImage DiscPreviewTest::Grab(CKMMenuItem* page)
{
    CKMMenuMovie loop;
    loop.SetAVManager(media_.get());
    loop.SetFilePath(page->GetLoopTimelinePath());
    if (!loop.OpenPlaySource())
        return QImage();
    std::string path = Folder() + "/grab.png";
    CKMAVBaseGrapPic grab(loop.GetPlaySource(), 500, false);
    if (!grab.SaveImage(path.c_str(), 5, 720, page->GetCanvasHeight()))
        return QImage();
    return QImage(Q(path)).convertToFormat(QImage::Format_ARGB32);
}

void DiscPreviewTest::Hover(int index)
{
    CKMMenuButton* b = Player()->GetButtons().list.at(static_cast<size_t>(index));
    QSize menu(720, Player()->GetCurrentPage()->GetCanvasHeight());
    Send(Frame(), QEvent::MouseMove, MenuCentreToWidget(b->GetRect(), Frame()->GetFrameRect(), menu));
}

void DiscPreviewTest::Press(int index)
{
    CKMMenuButton* b = Player()->GetButtons().list.at(static_cast<size_t>(index));
    QSize menu(720, Player()->GetCurrentPage()->GetCanvasHeight());
    QPoint at = MenuCentreToWidget(b->GetRect(), Frame()->GetFrameRect(), menu);
    Send(Frame(), QEvent::MouseMove, at);
    Send(Frame(), QEvent::MouseButtonPress, at);
    Send(Frame(), QEvent::MouseButtonRelease, at);
}

int DiscPreviewTest::RoundTheRing(int from, int steps)
{
    const auto& list = Player()->GetButtons().list;
    const std::vector<CKMMenuVisibleElem*> disc = Player()->GetCurrentPage()->GetElements(KM_ELEM_ALL_BUTTONS);
    const int count = static_cast<int>(disc.size());
    const int start = static_cast<int>(std::find(disc.begin(), disc.end(), list.at(size_t(from))) - disc.begin());
    CKMMenuVisibleElem* target = disc.at(size_t(((start + steps) % count + count) % count));
    return static_cast<int>(std::find(list.begin(), list.end(), target) - list.begin());
}

int DiscPreviewTest::IndexOf(int function)
{
    const auto& list = Player()->GetButtons().list;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->GetButtonFunction() == function)
            return static_cast<int>(i);
    return -1;
}

int DiscPreviewTest::Highlighted()
{
    const auto& list = Player()->GetButtons().list;
    auto at = std::find(list.begin(), list.end(), Player()->GetHighlighted());
    return at == list.end() ? -1 : static_cast<int>(at - list.begin());
}

void DiscPreviewTest::menusHighlightAndPlayChapters()
{
    page_->SetOutputMgr(output_.get());
    ShowPage();
    QTRY_COMPARE_WITH_TIMEOUT(Player()->GetMode(), int(KM_PREVIEW_MAIN), 20000);
    CKMMenuItem* main = menus_->GetMainMenu();
    const QSize menu(720, main->GetCanvasHeight());
    const KMPageButtons& buttons = Player()->GetButtons();
    QVERIFY(buttons.Total() >= 2);
    // The loop starts with the first button highlighted.
    QTRY_COMPARE_WITH_TIMEOUT(Highlighted(), 0, 10000);

    // The picture is the page's loop timeline, the highlight over its button.
    QImage reference = Grab(main);
    QVERIFY(!reference.isNull());
    auto pictureIsTheMenu = [&](int highlighted) {
        QImage s = Surface(Frame());
        if (s.isNull())
            return false;
        QRect frame = Frame()->GetFrameRect();
        QRect lit = buttons.list[size_t(highlighted)]->GetRect();
        if (Difference(s, reference, lit, frame, menu) < 8)
            return false;
        for (int i = 0; i < buttons.Total(); ++i)
            if (i != highlighted && Difference(s, reference, buttons.list[size_t(i)]->GetRect(), frame, menu) > 12)
                return false;
        return Difference(s, reference, QRect(0, 0, 720, 60), frame, menu) < 12;
    };
    QTRY_VERIFY_WITH_TIMEOUT(pictureIsTheMenu(0), 10000);

    // The mouse highlights the button under it.
    for (int i = buttons.Total() - 1; i >= 0; --i) {
        Hover(i);
        QCOMPARE(Highlighted(), i);
        QTRY_VERIFY_WITH_TIMEOUT(pictureIsTheMenu(i), 10000);
    }
    // A move outside every button keeps the highlight.
    Send(Frame(), QEvent::MouseMove, Frame()->GetFrameRect().topLeft() + QPoint(2, 2));
    QCOMPARE(Highlighted(), 0);

    // The remote arrows, as keys pressed at a person's pace: round the
    // disc's ring of the page's buttons, wrapping at both ends.
    struct Keys {
        const char* name;
        std::vector<Qt::Key> keys;
        int steps;   // round the ring from the first listed button
    } table[] = {{"right", {Qt::Key_Right}, 1},
                 {"right wraps past the last", {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, 4},
                 {"right then left", {Qt::Key_Right, Qt::Key_Left}, 0},
                 {"down", {Qt::Key_Down}, 1},
                 {"down then up", {Qt::Key_Down, Qt::Key_Up}, 0},
                 {"left at the first wraps to the last", {Qt::Key_Left}, -1}};
    for (const Keys& row : table) {
        Hover(0);
        for (Qt::Key key : row.keys) {
            QTest::qWait(300);
            QTest::keyClick(page_.get(), key);
        }
        const int expected = RoundTheRing(0, row.steps);
        QTRY_COMPARE_WITH_TIMEOUT(Highlighted(), expected, 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(pictureIsTheMenu(expected), row.name, 10000);
    }
    Shot(page_.get(), "1-main-menu-highlight");

    // Enter on the title menu button opens the title page.
    int titleMenu = -1;
    for (int i = 0; i < buttons.Total(); ++i)
        if (buttons.list[size_t(i)]->GetButtonFunction() == e_BtnTitleMenu)
            titleMenu = i;
    QVERIFY(titleMenu >= 0);
    Hover(titleMenu);
    QTRY_VERIFY_WITH_TIMEOUT(Btn("btnEnter")->isEnabled(), 5000);
    QTest::mouseClick(Btn("btnEnter"), Qt::LeftButton);
    QCOMPARE(Player()->GetMode(), int(KM_PREVIEW_TITLES));
    QCOMPARE(Player()->GetButtons().contentCount, 2);
    QTRY_COMPARE_WITH_TIMEOUT(Highlighted(), 0, 10000);
    // Back leads to the main menu.
    int back = IndexOf(e_BtnBack);
    QCOMPARE(back, 2);
    Press(back);
    QCOMPARE(Player()->GetMode(), int(KM_PREVIEW_MAIN));

    // Title menu, title 1, chapter 2: green from the chapter start.
    Press(titleMenu);
    QTRY_COMPARE_WITH_TIMEOUT(Highlighted(), 0, 10000);
    QTest::mouseClick(Btn("btnEnter"), Qt::LeftButton);
    QCOMPARE(Player()->GetMode(), int(KM_PREVIEW_CHAPTERS));
    QCOMPARE(Player()->GetButtons().contentCount, 3);
    QCOMPARE(Player()->GetCurrentTitle(), project_->GetTitleAt(0));
    // Back from a chapter menu leads to the title menu.
    Press(IndexOf(e_BtnBack));
    QCOMPARE(Player()->GetMode(), int(KM_PREVIEW_TITLES));
    Press(0);
    QCOMPARE(Player()->GetMode(), int(KM_PREVIEW_CHAPTERS));
    QTRY_COMPARE_WITH_TIMEOUT(Highlighted(), 0, 10000);
    // Arrow keys one straight after the other, as a held key repeats: each
    // press moves the highlight once, whatever the one before it did.
    QVERIFY(Player()->GetButtons().Total() >= 4);
    const struct {
        const char* name;
        std::vector<Qt::Key> keys;
        int expected;
    } bursts[] = {{"three rights", {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, RoundTheRing(0, 3)},
                  {"a left after leaving the first", {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}, RoundTheRing(0, 1)}};
    for (const auto& row : bursts) {
        Hover(0);
        QCOMPARE(Highlighted(), 0);
        for (Qt::Key key : row.keys)
            QTest::keyClick(page_.get(), key);
        const auto where = [&] { return QString("%1: the highlight is on %2").arg(row.name).arg(Highlighted()); };
        QTRY_VERIFY2_WITH_TIMEOUT(Highlighted() == row.expected, qPrintable(where()), 5000);
        // No press is left to land late.
        QTest::qWait(300);
        QVERIFY2(Highlighted() == row.expected, qPrintable(where()));
    }
    Hover(0);
    QTest::qWait(300);
    QTest::keyClick(page_.get(), Qt::Key_Right);
    QTRY_COMPARE_WITH_TIMEOUT(Highlighted(), RoundTheRing(0, 1), 5000);
    QTest::qWait(300);
    Shot(page_.get(), "2-chapter-menu");
    QTest::mouseClick(Btn("btnEnter"), Qt::LeftButton);
    QCOMPARE(Player()->GetMode(), int(KM_PREVIEW_TITLE));
    QCOMPARE(Player()->GetTitleIndex(), 0);
    QCOMPARE(Player()->GetChapterIndex(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(Looks(Centre(Frame()), 0, 255, 0), 15000);
    int at = Frame()->GetPositionMs();
    QVERIFY2(at >= 2000 && at < 4000, qPrintable(QString::number(at)));
    Shot(page_.get(), "3-title-chapter-2");

    // The next chapter is blue.
    QTRY_VERIFY_WITH_TIMEOUT(Btn("btnNext")->isEnabled(), 5000);
    QTest::mouseClick(Btn("btnNext"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(Looks(Centre(Frame()), 0, 0, 255), 15000);
    at = Frame()->GetPositionMs();
    QVERIFY2(at >= 4000, qPrintable(QString("%1; chapter 3 starts at %2 ms").arg(at).arg(project_->GetTitleAt(0)->GetChapterAt(2)->GetStartTime().GetMilliseconds())));
    QCOMPARE(Player()->GetChapterIndex(), 2);

    // Menu shows the main menu, lit on the button that led away from it, as
    // the disc does; Stop starts the disc again from its menu.
    QTest::mouseClick(Btn("btnMenu"), Qt::LeftButton);
    QCOMPARE(Player()->GetMode(), int(KM_PREVIEW_MAIN));
    QTRY_VERIFY_WITH_TIMEOUT(pictureIsTheMenu(titleMenu), 10000);
    Press(0);   // play all
    QCOMPARE(Player()->GetMode(), int(KM_PREVIEW_TITLE));
    QTRY_VERIFY_WITH_TIMEOUT(Looks(Centre(Frame()), 255, 0, 0), 15000);
    QTest::mouseClick(Btn("btnStop"), Qt::LeftButton);
    QCOMPARE(Player()->GetMode(), int(KM_PREVIEW_MAIN));
    QVERIFY(!Player()->IsStopped());

    page_->hide();
    QTRY_VERIFY_WITH_TIMEOUT(Player()->IsStopped(), 5000);
    QCOMPARE(Player()->GetMode(), int(KM_PREVIEW_NONE));
    QVERIFY(Frame()->IsEmpty());
}

void DiscPreviewTest::titleEndFollowsThePlaybackMode_data()
{
    QTest::addColumn<int>("playMode");
    QTest::addColumn<int>("afterFirst");    // title index playing next, -1 the main menu
    QTest::addColumn<int>("afterSecond");   // after that title, when one played
    QTest::newRow("0 single title") << 0 << -1 << -2;
    QTest::newRow("1 all titles") << 1 << 1 << -1;
    QTest::newRow("2 all titles in a loop") << 2 << 1 << 0;
    QTest::newRow("3 one title again") << 3 << 0 << -2;
}

void DiscPreviewTest::titleEndFollowsThePlaybackMode()
{
    QFETCH(int, playMode);
    QFETCH(int, afterFirst);
    QFETCH(int, afterSecond);
    auto output = Output(playMode, 1);
    page_->SetOutputMgr(output.get());
    ShowPage();
    // Starting with the first title.
    QTRY_COMPARE_WITH_TIMEOUT(Player()->GetMode(), int(KM_PREVIEW_TITLE), 20000);
    QCOMPARE(Player()->GetTitleIndex(), 0);
    auto endTitle = [&](int expected) {
        QTRY_VERIFY_WITH_TIMEOUT(Frame()->GetRunState() == KM_PLAYER_PLAYING, 10000);
        CBaseTime length = Frame()->GetDuration();
        Frame()->Seek(static_cast<uint32_t>(length.GetMilliseconds() - 300));
        Frame()->Play();
        if (expected < 0) {
            QTRY_COMPARE_WITH_TIMEOUT(Player()->GetMode(), int(KM_PREVIEW_MAIN), 15000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(Frame()->GetRunState() == KM_PLAYER_PLAYING && Frame()->GetPositionMs() < 1500 &&
                                         Player()->GetTitleIndex() == expected,
                                     15000);
            QCOMPARE(Player()->GetMode(), int(KM_PREVIEW_TITLE));
        }
    };
    endTitle(afterFirst);
    if (afterSecond > -2)
        endTitle(afterSecond);
    page_->hide();
    QTRY_VERIFY_WITH_TIMEOUT(Player()->IsStopped(), 5000);
    page_->SetOutputMgr(output_.get());
}

void DiscPreviewTest::hidingWhileTheOwnerSaysNoKeepsPlaying()
{
    page_->SetOutputMgr(output_.get());
    ShowPage();
    QTRY_COMPARE_WITH_TIMEOUT(Player()->GetMode(), int(KM_PREVIEW_MAIN), 20000);
    allow_ = false;
    page_->hide();
    QTest::qWait(300);
    QVERIFY(!Player()->IsStopped());
    QCOMPARE(Player()->GetMode(), int(KM_PREVIEW_MAIN));
    // Shown and hidden at once: nothing starts after the hide.
    allow_ = true;
    page_->show();
    page_->hide();
    QTest::qWait(300);
    QVERIFY(Player()->IsStopped());
}

void DiscPreviewTest::aTitleWhoseFileVanishedStillEnds()
{
    QString yellow = Colour("yellow", 2);
    QVERIFY(QFile::rename(yellow, yellow + ".gone"));
    RecordingResponder responder;
    QStringList told;
    responder.onDialog = Keeping(&told);
    auto output = Output(1, 1);
    page_->SetOutputMgr(output.get());
    ShowPage();
    QTRY_COMPARE_WITH_TIMEOUT(Player()->GetMode(), int(KM_PREVIEW_TITLE), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(Frame()->GetRunState() == KM_PLAYER_PLAYING, 10000);
    Frame()->Seek(static_cast<uint32_t>(Frame()->GetDuration().GetMilliseconds() - 300));
    Frame()->Play();
    // Title 2 plays black in place of its file; the step after it (the
    // menu, in this mode) follows.
    QTRY_COMPARE_WITH_TIMEOUT(Player()->GetMode(), int(KM_PREVIEW_MAIN), 20000);
    // The user hears which file is gone.
    QTRY_VERIFY_WITH_TIMEOUT(told.join('|').contains(yellow), 10000);
    QVERIFY2(told.join('|').contains("cannot be read"), qPrintable(told.join('|')));
    page_->hide();
    QTRY_VERIFY_WITH_TIMEOUT(Player()->IsStopped(), 5000);
    page_->SetOutputMgr(output_.get());
    QVERIFY(QFile::rename(yellow + ".gone", yellow));
}

// Title 1's middle clip replaced by a file that does not open: read again
// (as the main window does before the page shows), it is named, and the
// title plays its other clips, black in its place.
void DiscPreviewTest::aClipThatNoLongerOpensIsNamedAndTheRestPlays()
{
    const QString lime = Colour("lime", 2);
    const auto restore = ReplaceByJunk(lime);
    QVERIFY(restore);

    RecordingResponder responder;
    QStringList told;
    responder.onDialog = Keeping(&told);
    auto output = Output(1, 1);
    page_->SetOutputMgr(output.get());
    ShowPage();
    QTRY_COMPARE_WITH_TIMEOUT(Player()->GetMode(), int(KM_PREVIEW_TITLE), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(told.join('|').contains(lime), 10000);
    QVERIFY2(told.join('|').contains("cannot be read"), qPrintable(told.join('|')));
    QTRY_VERIFY_WITH_TIMEOUT(Frame()->GetRunState() == KM_PLAYER_PLAYING, 10000);
    QVERIFY(qAbs(Frame()->GetDuration().GetMilliseconds() - 6000) < 200);
    Frame()->Pause();
    const struct {
        uint32_t ms;
        int r, g, b;
    } seen[] = {{1000, 255, 0, 0}, {3000, 0, 0, 0}, {5000, 0, 0, 255}};
    for (const auto& at : seen) {
        Frame()->Seek(at.ms);
        QTRY_VERIFY2_WITH_TIMEOUT(Looks(Centre(Frame()), at.r, at.g, at.b),
                                  qPrintable(QString("%1 ms: %2").arg(at.ms).arg(QColor(Centre(Frame())).name())),
                                  15000);
    }
    // The black in its place is marked, low on the picture, and names it.
    Frame()->Seek(3000);
    QTRY_VERIFY2_WITH_TIMEOUT(BandShare(Frame()) > 0.1, qPrintable(QString::number(BandShare(Frame()))), 15000);
    Shot(page_.get(), "title-with-an-unreadable-clip");
}

// Title 1's middle clip replaced by a file that does not open: on the menus
// only the pictures taken from it are marked. Title 1's button shows its
// red first clip as it is; of its chapters, only the second (the clip's
// own) carries the band.
void DiscPreviewTest::onlyThePicturesOfAnUnreadableClipAreMarked()
{
    const QString lime = Colour("lime", 2);
    const auto restore = ReplaceByJunk(lime);
    QVERIFY(restore);

    RecordingResponder responder;
    responder.onDialog = [](QDialog*) { return 1; };
    EnterTitleMenu();
    if (QTest::currentTestFailed())
        return;
    // Where a band would lie, and above it, on a button of the page.
    auto at = [](const QImage& page, const QRect& button, bool low) {
        return page.pixel(button.center().x() - button.width() / 3,
                          low ? button.bottom() - button.height() / 10 : button.top() + button.height() / 4);
    };
    auto bright = [](QRgb c, int r, int g, int b) {
        return std::abs(qRed(c) - r) < 60 && std::abs(qGreen(c) - g) < 60 && std::abs(qBlue(c) - b) < 60;
    };
    auto marked = [](QRgb c) { return qRed(c) > 60 && qRed(c) > 2 * qGreen(c) && qRed(c) < 200; };
    const QImage titles = Grab(Player()->GetCurrentPage());
    QVERIFY(!titles.isNull());
    const QRect first = Player()->GetButtons().list.at(0)->GetRect();
    QVERIFY2(bright(at(titles, first, true), 255, 0, 0) && bright(at(titles, first, false), 255, 0, 0),
             qPrintable(QColor(at(titles, first, true)).name()));
    Shot(page_.get(), "title-menu-unreadable-middle-clip");

    Press(0);
    QCOMPARE(Player()->GetMode(), int(KM_PREVIEW_CHAPTERS));
    QCOMPARE(Player()->GetButtons().contentCount, 3);
    const QImage chapters = Grab(Player()->GetCurrentPage());
    QVERIFY(!chapters.isNull());
    const QRect one = Player()->GetButtons().list.at(0)->GetRect();
    const QRect two = Player()->GetButtons().list.at(1)->GetRect();
    const QRect three = Player()->GetButtons().list.at(2)->GetRect();
    QVERIFY2(bright(at(chapters, one, true), 255, 0, 0), qPrintable(QColor(at(chapters, one, true)).name()));
    QVERIFY2(marked(at(chapters, two, true)), qPrintable(QColor(at(chapters, two, true)).name()));
    QVERIFY2(bright(at(chapters, three, true), 0, 0, 255), qPrintable(QColor(at(chapters, three, true)).name()));
    Shot(page_.get(), "chapter-menu-unreadable-middle-clip");
}

// The title menu keeps showing which title it is, not an empty frame, and
// says that its file is gone.
void DiscPreviewTest::aTitleWhoseFileVanishedShowsItsThumbnailMarked()
{
    QString yellow = Colour("yellow", 2);
    QVERIFY(QFile::rename(yellow, yellow + ".gone"));
    // The file comes back and the preview stops, whatever this test finds.
    struct Restore {
        DiscPreviewTest* test;
        QString file;
        ~Restore()
        {
            test->page_->hide();
            (void)QTest::qWaitFor([this] { return test->Player()->IsStopped(); }, 5000);
            QFile::rename(file + ".gone", file);
        }
    } restore{this, yellow};
    RecordingResponder responder;
    responder.onDialog = [](QDialog*) { return 1; };
    EnterTitleMenu();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(Player()->GetButtons().contentCount, 2);
    Shot(page_.get(), "title-menu-missing-file");
    const QImage menu = Grab(Player()->GetCurrentPage());
    QVERIFY(!menu.isNull());
    // The second title's button: its yellow picture, dimmed, above a red band.
    const QRect button = Player()->GetButtons().list.at(1)->GetRect();
    const QRgb picture = menu.pixel(button.center().x(), button.top() + button.height() / 4);
    const QRgb band = menu.pixel(button.center().x() - button.width() / 3, button.bottom() - button.height() / 10);
    QVERIFY2(qRed(picture) > 60 && qGreen(picture) > 60 && qBlue(picture) < 50,
             qPrintable(QColor(picture).name()));
    QVERIFY2(qRed(band) > 2 * qGreen(band) && qRed(band) > 2 * qBlue(band), qPrintable(QColor(band).name()));
}

// A photo of a slideshow overwritten with junk after its import: read
// again, the preview names it as it names a clip, and plays black marked in
// its place, not the picture it held before; the other photo plays.
void DiscPreviewTest::aPhotoThatNoLongerOpensIsNamedAndMarked()
{
    QString why;
    const QString teal = Q(Folder() + "/photo teal.png"), olive = Q(Folder() + "/photo olive.png");
    for (auto [path, colour] : {std::make_pair(teal, QColor(0, 160, 160)), std::make_pair(olive, QColor(160, 160, 0))}) {
        QImage photo(640, 480, QImage::Format_RGB32);
        photo.fill(colour);
        QVERIFY(photo.save(path, "PNG"));
    }
    sources_->slot_createTitle();
    const int last = project_->GetTitleCount() - 1;
    CKMTitleItem* title = project_->GetTitleAt(last);
    QVERIFY(title);
    {
        QSignalSpy done(sources_.get(), &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
        sources_->slot_ImportMediaFiles(QStringList{teal, olive}, last);
        QVERIFY(done.wait(300000));
    }
    // The title goes, whatever this test finds.
    struct Remove {
        DiscPreviewTest* test;
        CKMTitleItem* title;
        ~Remove()
        {
            test->page_->hide();
            (void)QTest::qWaitFor([this] { return test->Player()->IsStopped(); }, 5000);
            test->sources_->slot_removeSouItems({title});
            test->page_->SetOutputMgr(test->output_.get());
        }
    } remove{this, title};
    QFile junk(teal);
    QVERIFY(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write(QByteArray(20000, 'x'));
    junk.close();
    bool read = false;
    QStringList failed;
    sources_->ReadChangedSources([&](const QStringList& unreadable) {
        failed = unreadable;
        read = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(read, 60000);
    QCOMPARE(failed, QStringList{teal});

    RecordingResponder responder;
    QStringList told;
    responder.onDialog = Keeping(&told);
    auto output = Output(1, 1);
    page_->SetOutputMgr(output.get());
    ShowPage();
    // The titles before it run to their ends; it follows.
    for (int i = 0; i < last; ++i) {
        QTRY_VERIFY_WITH_TIMEOUT(Player()->GetCurrentTitle() == project_->GetTitleAt(i) &&
                                     Frame()->GetRunState() == KM_PLAYER_PLAYING,
                                 20000);
        Frame()->Seek(static_cast<uint32_t>(Frame()->GetDuration().GetMilliseconds() - 300));
        Frame()->Play();
    }
    QTRY_VERIFY_WITH_TIMEOUT(Player()->GetCurrentTitle() == title, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(told.join('|').contains(teal), 10000);
    QVERIFY2(told.join('|').contains("cannot be read") && !told.join('|').contains(olive), qPrintable(told.join('|')));
    QTRY_VERIFY_WITH_TIMEOUT(Frame()->GetRunState() == KM_PLAYER_PLAYING, 10000);
    Frame()->Pause();
    // Each photo a second into its own time in the slideshow.
    CKMPicGroupItem* show = title->GetLastPicGroup();
    QVERIFY(show);
    QCOMPARE(title->GetSourceCount(), 1);
    QHash<QString, uint32_t> middle;
    int64_t start = 0;
    for (CKMPicItem* picture : show->GetPictureList()) {
        middle[picture->GetFilePath()] = static_cast<uint32_t>(start + 1000);
        start += picture->GetDuration()->GetMilliseconds();
    }
    QCOMPARE(middle.size(), 2);
    Frame()->Seek(middle[teal]);
    QTRY_VERIFY2_WITH_TIMEOUT(BandShare(Frame()) > 0.05,
                              qPrintable(QString("%1, centre %2").arg(BandShare(Frame())).arg(
                                  QColor(Centre(Frame())).name())),
                              15000);
    QVERIFY2(!Looks(Centre(Frame()), 0, 160, 160), qPrintable(QColor(Centre(Frame())).name()));
    Shot(page_.get(), "slideshow-with-an-unreadable-photo");
    Frame()->Seek(middle[olive]);
    QTRY_VERIFY2_WITH_TIMEOUT(Looks(Centre(Frame()), 160, 160, 0), qPrintable(QColor(Centre(Frame())).name()), 15000);
    QCOMPARE(BandShare(Frame()), 0.0);
}

void DiscPreviewTest::volumeAndPositionControls()
{
    auto output = Output(0, 1);
    page_->SetOutputMgr(output.get());
    ShowPage();
    QTRY_VERIFY_WITH_TIMEOUT(Player()->GetMode() == KM_PREVIEW_TITLE && Frame()->GetRunState() == KM_PLAYER_PLAYING,
                             20000);
    // Resizing while a title plays relays the picture out without a stall.
    for (QSize size : {QSize(900, 640), QSize(700, 520), QSize(760, 560)}) {
        page_->resize(size);
        QTRY_VERIFY_WITH_TIMEOUT(Frame()->GetFrameRect().right() < Frame()->width(), 5000);
        QVERIFY(Frame()->GetFrameRect().width() > 300);
    }
    QTRY_VERIFY_WITH_TIMEOUT(Looks(Centre(Frame()), 255, 0, 0) || Looks(Centre(Frame()), 0, 255, 0) ||
                                 Looks(Centre(Frame()), 0, 0, 255),
                             10000);
    QCOMPARE(Frame()->GetRunState(), int(KM_PLAYER_PLAYING));
    auto* volume = Player()->findChild<VPlayerSlider*>("sldVolume");
    auto* position = Player()->findChild<VPlayerSlider*>("sldPlayer");
    QVERIFY(volume && position);
    QCOMPARE(position->maximum(), 2000);
    QVERIFY(!position->IsWheelEnabled());
    // Mute remembers the level and gives it back.
    volume->setValue(250);
    QCOMPARE(Frame()->GetVolume(), 250);
    QTest::mouseClick(Btn("btnVolume"), Qt::LeftButton);
    QVERIFY(Btn("btnVolume")->isChecked());
    QCOMPARE(volume->value(), 0);
    QCOMPARE(Frame()->GetVolume(), 0);
    QTest::qWait(300);
    QVERIFY(Btn("btnVolume")->isChecked());
    QTest::mouseClick(Btn("btnVolume"), Qt::LeftButton);
    QVERIFY(!Btn("btnVolume")->isChecked());
    QCOMPARE(volume->value(), 250);
    QCOMPARE(Frame()->GetVolume(), 250);

    // A drag by less than the threshold does not seek; a longer one does.
    QTest::mouseClick(Btn("btnPlay"), Qt::LeftButton);   // pause
    QTRY_COMPARE_WITH_TIMEOUT(Frame()->GetRunState(), int(KM_PLAYER_PAUSED), 5000);
    QTest::qWait(300);
    QVERIFY(position->GetHandleRatio() > 0.0);
    int here = Frame()->GetPositionMs();
    // The threshold in slider steps: ratio x 2000 x 0.125, here a few steps.
    int steps = static_cast<int>(position->GetHandleRatio() * 2000 * 0.125);
    int value = static_cast<int>(2000.0 * here / 6000.0);
    Player()->on_sldPlayer_sliderMoved(std::max(0, value - steps / 2));
    QTest::qWait(400);
    QCOMPARE(Frame()->GetPositionMs(), here);
    Player()->on_sldPlayer_sliderMoved(1500);
    // A tick between the drag and the seek timer must not swallow the seek.
    QTest::qWait(40);
    Player()->slot_OnUpdatePlayerTime();
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(Frame()->GetPositionMs() - 4500) < 100, 5000);
    QCOMPARE(Frame()->GetRunState(), int(KM_PLAYER_PAUSED));
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(position->value() - 1500) < 20, 5000);
    QVERIFY(Looks(Centre(Frame()), 0, 0, 255));
    page_->hide();
    QTRY_VERIFY_WITH_TIMEOUT(Player()->IsStopped(), 5000);
    page_->SetOutputMgr(output_.get());
}

// Runs last: it adds a third title.
void DiscPreviewTest::editsOfATitleShowOnce()
{
    std::string split = Folder() + "/split.mkv";
    testsupport::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i "
                          "'color=c=red:size=320x240:rate=25:duration=2,drawbox=x=160:y=0:w=160:h=240:color=blue:t=fill'"
                          " -pix_fmt yuv420p -g 12 " + testsupport::ShellQuote(split));
    sources_->slot_createTitle();
    QSignalSpy done(sources_.get(), &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    sources_->slot_ImportMediaFiles(QStringList{Q(split)}, 2);
    QVERIFY(done.wait(300000));
    CKMTitleItem* third = project_->GetTitleAt(2);
    QVERIFY(third && third->GetSourceCount() == 1);
    auto* edit = static_cast<IKMVideoEditInfo*>(third->GetSource(0)->QueryInterface("KM_VIDEOEDITINFO_INTERFACE"));
    QVERIFY(edit);
    edit->SetFilterIndex(3);   // gray
    edit->SetMirror(true);

    auto output = Output(1, 1);
    page_->SetOutputMgr(output.get());
    ShowPage();
    for (int title = 0; title < 2; ++title) {
        QTRY_VERIFY_WITH_TIMEOUT(Player()->GetTitleIndex() == title && Frame()->GetRunState() == KM_PLAYER_PLAYING,
                                 15000);
        Frame()->Seek(static_cast<uint32_t>(Frame()->GetDuration().GetMilliseconds() - 300));
        Frame()->Play();
    }
    QTRY_COMPARE_WITH_TIMEOUT(Player()->GetTitleIndex(), 2, 15000);
    // Gray, and mirrored once: blue's gray on the left, red's on the right.
    auto grayAndMirrored = [&] {
        QImage s = Surface(Frame());
        QRect f = Frame()->GetFrameRect();
        if (s.isNull() || f.width() < 10)
            return false;
        QRgb left = s.pixel(f.left() + f.width() / 4, f.center().y());
        QRgb right = s.pixel(f.left() + f.width() * 3 / 4, f.center().y());
        auto gray = [](QRgb c) { return std::abs(qRed(c) - qGreen(c)) < 20 && std::abs(qGreen(c) - qBlue(c)) < 20; };
        return gray(left) && gray(right) && qGreen(left) + 20 < qGreen(right);
    };
    QTRY_VERIFY_WITH_TIMEOUT(grayAndMirrored(), 15000);
    page_->hide();
    QTRY_VERIFY_WITH_TIMEOUT(Player()->IsStopped(), 5000);
    page_->SetOutputMgr(output_.get());
}

// Runs after the others: it deletes two clips of title 1, each while the
// Preview on screen plays title 1's chapter page. The first goes with the
// Preview still playing: the menu stops it before any page goes, so its
// reader never reaches a freed page. The second goes as the main window has
// Delete reach them, the Preview let go of first. Each time it starts again
// from the menu's pages as they are now, and the chapter page it then shows
// is the menu's, with a button for each chapter left.
void DiscPreviewTest::aClipDeletedShowsOnThePreviewOnScreen()
{
    page_->SetOutputMgr(output_.get());
    ShowPage();
    auto toFirstChapterPage = [this] {
        QTRY_COMPARE_WITH_TIMEOUT(Player()->GetMode(), int(KM_PREVIEW_MAIN), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(Highlighted(), 0, 10000);
        Press(IndexOf(e_BtnTitleMenu));
        QCOMPARE(Player()->GetMode(), int(KM_PREVIEW_TITLES));
        QTRY_COMPARE_WITH_TIMEOUT(Highlighted(), 0, 10000);
        Press(0);
        QCOMPARE(Player()->GetMode(), int(KM_PREVIEW_CHAPTERS));
        QTRY_COMPARE_WITH_TIMEOUT(Highlighted(), 0, 10000);
    };
    CKMTitleItem* first = project_->GetTitleAt(0);
    const struct {
        bool stoppedFirst;
        int clip;
        int chaptersLeft;
    } rows[] = {{false, 2, 2}, {true, 1, 1}};
    toFirstChapterPage();
    for (const auto& row : rows) {
        QCOMPARE(Player()->GetButtons().contentCount, row.chaptersLeft + 1);
        QVERIFY(!Player()->IsStopped());
        if (row.stoppedFirst)
            page_->slot_clearAllTitles();
        sources_->slot_removeSouItems({first->GetSource(row.clip)});
        QCOMPARE(first->GetChapterCount(), row.chaptersLeft);
        toFirstChapterPage();
        CKMMenuContentNode* node = menus_->GetTitlePages().front()->GetContentNodeAt(0);
        QCOMPARE(node->GetTitle(), first);
        QCOMPARE(Player()->GetCurrentPage(), node->Pages().front());
        QCOMPARE(Player()->GetButtons().contentCount, row.chaptersLeft);
    }
    page_->hide();
    QTRY_VERIFY_WITH_TIMEOUT(Player()->IsStopped(), 5000);
}

QTEST_MAIN(DiscPreviewTest)
#include "disc_preview_test.moc"
