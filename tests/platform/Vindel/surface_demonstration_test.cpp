// The video driver in a real widget on the offscreen platform, and one
// renderer for player, frame grab and disc.
#include "vindel_support.h"

#include "disc_conversion.h"
#include "dravik_support.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace mediafixtures;
using namespace vindelfixtures;
using namespace testsupport;

namespace {

// Drives the video driver in real Qt widgets on the offscreen platform. EnsureWidgets makes the
// one QApplication the process needs, PumpUntil and PumpFor run its event loop so window paints
// happen, and SurfacePaints reads how often the driver has painted a window. The first test draws
// a picture, a shaded band and two lines with the driver, then grabs the window. The second sends
// a player's pictures through a converter and driver under a lock, checks that a paused player
// does not loop repaints, and deletes the window mid-play. The third checks that the player, the
// seix frame grab and a PAL disc show one picture of an edit.
void EnsureWidgets()
{
    if (QCoreApplication::instance())
        return;
    // Must be set before the QApplication is built, since the platform is chosen then.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static because QApplication keeps argc and argv for its whole life; the application is never
    // deleted, so later tests reuse it.
    static int argc = 1;
    static char name[] = "vindel_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Pumps the GUI thread until `done` holds.
template <typename F>
bool PumpUntil(F done, int timeoutMs = 10000)
{
    auto end = WallClock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (WallClock::now() > end)
            return false;
        // Each pass handles events for up to 10 ms, so the timeout is checked at least that often.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void PumpFor(int ms)
{
    // The predicate never holds, so this pumps for the full time.
    PumpUntil([] { return false; }, ms);
}

uint32_t SurfacePaints(QWidget* window)
{
    uint32_t paints = 0;
    // No image buffer is passed; only the paint count is filled in.
    VindelCopySurface(uintptr_t(window->winId()), nullptr, &paints);
    return paints;
}

// The program's frame widget: its paintEvent asks the player to redraw.
class FrameWidget final : public QWidget {
public:
    IPlayer* player = nullptr;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        // This is the path that would loop if a driver repaint made the widget paint again.
        if (player)
            player->Redraw();
    }
};

// Rectangles are left, top, right, bottom, so this one covers the whole 320 x 240 window.
const float kWhole[4] = {0, 0, 320, 240};

} // namespace

TEST(SurfaceDemonstration, GrabShowsThePictureBandsAndLines)
{
    EnsureWidgets();
    QWidget window;
    window.resize(320, 240);
    window.show();
    VindelDriverDesc desc{uintptr_t(window.winId()), 30, 2, 0};
    Ptr<IVideoDriver> driver(CreateVideoDriver(&desc));
    ASSERT_TRUE(driver);
    // This description differs from the good one in window id and in its second field, and
    // creation must fail.
    VindelDriverDesc bad{1, 12, 2, 0};
    EXPECT_EQ(CreateVideoDriver(&bad), nullptr);

    // A 64 x 48 picture: left half red, right half blue.
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(QColor(255, 0, 0));
    // The right half, x 32 to 63, is painted blue.
    QPainter(&picture).fillRect(32, 0, 32, 48, QColor(0, 0, 255));
    Ptr<IRawVideoFrameFiller> filler(CreateRawVideoFrameFiller());
    ASSERT_TRUE(filler->Init(30, 64, 48, 1));
    // Row stride is 64 pixels of 4 bytes.
    filler->FillPlane(0, picture.bits(), 64 * 4);

    driver->SetRect(kWhole);
    driver->BeginFrame();
    // Only the right half of the picture, scaled into 200 x 150.
    const float src[4] = {32, 0, 64, 48};
    // 200 x 150 at (60, 45), so the 32 x 48 source is stretched into it.
    const float dst[4] = {60, 45, 260, 195};
    driver->DrawFrame(filler->GetFrame(), src, dst);
    const float band[4] = {60, 45, 100, 195};
    // Alpha 0x64, which is 100, of black over the left 40 pixels of the picture.
    driver->FillRect(band, 0x64000000);
    driver->DrawLine(60, 20, 260, 20, 0xFF00FF00, 0x3333, 1);
    driver->DrawLine(60, 30, 260, 30, 0xFF00FF00, 0xFFFF, 1);
    driver->EndFrame();
    // The driver paints the window on a later event, so the loop pumps until it has.
    ASSERT_TRUE(PumpUntil([&] { return SurfacePaints(&window) > 0; }));

    QImage grab = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(grab.size(), QSize(320, 240));
    EXPECT_EQ(QColor(grab.pixel(200, 120)), QColor(0, 0, 255));          // the picture
    EXPECT_EQ(QColor(grab.pixel(10, 10)), QColor(0, 0, 0));              // outside it: black
    QColor banded(grab.pixel(80, 120));                                  // blue under alpha 100 black
    // Alpha 100 black keeps 155 of 255 parts of the blue: 255 * 155 / 255 = 155.
    EXPECT_NEAR(banded.blue(), 255 * 155 / 255, 2);
    EXPECT_EQ(banded.red(), 0);
    // The dashed line: two on, two off; the solid one never breaks.
    for (int x = 100; x < 108; ++x) {
        bool on = QColor(grab.pixel(x, 20)).green() > 200;
        // Counting from x = 60 in pairs, 100 and 101 are on and 102 and 103 off, since (100 - 60)
        // / 2 = 20 is even.
        EXPECT_EQ(on, ((x - 60) / 2) % 2 == 0) << x;
        EXPECT_GT(QColor(grab.pixel(x, 30)).green(), 200) << x;
    }
}

TEST(SurfaceDemonstration, PausedPlayerRepaintsBoundedAndSurvivesItsWindow)
{
    EnsureWidgets();
    setenv("VINDEL_AUDIO", "null", 1);
    std::string dir = MakeTempDir("surface");
    // On the heap so it can be deleted while the player still draws into it.
    auto* window = new FrameWidget();
    window->resize(320, 240);
    window->show();
    Ptr<IAVManager> manager = Manager();
    Playable p = OpenPlayable(manager.get(), NumberedClip(dir + "/n.mkv", 2.0));
    Ptr<IPlayer> player(CreatePlayer());

    // The program's picture path: every delivered picture drawn under its
    // output lock, converted to format 30 first.
    struct Output {
        std::mutex lock;
        IVideoDriver* driver = nullptr;
        IImageConverter* converter = CreateImageConverter(30);
        std::atomic<int> drawn{0};
        static void Video(void* context, IAVFrame* frame)
        {
            auto* self = static_cast<Output*>(context);
            // Each delivery draws under the output lock, so draws never overlap.
            std::lock_guard<std::mutex> guard(self->lock);
            IAVFrame* argb = self->converter->Convert(frame);
            self->driver->SetRect(kWhole);
            self->driver->BeginFrame();
            self->driver->DrawFrame(argb, nullptr, kWhole);
            self->driver->EndFrame();
            ++self->drawn;
        }
    } output;
    VindelDriverDesc desc{uintptr_t(window->winId()), 30, 2, 0};
    output.driver = CreateVideoDriver(&desc);
    ASSERT_TRUE(output.driver);
    player->SetVideoCallback(&Output::Video, &output);
    ASSERT_TRUE(player->SetSource(p.play.get()));
    // From here on each paintEvent of the widget calls Redraw.
    window->player = player.get();

    player->Play();
    ASSERT_TRUE(PumpUntil([&] { return output.drawn > 5; }));
    player->Pause();
    // 300 ms lets pending paints settle before the counts are taken.
    PumpFor(300);
    // A paused second: the surface's repaints never make the frame widget
    // paint, so nothing loops.
    int widgetPaints = window->paints;
    uint32_t surfacePaints = SurfacePaints(window);
    int drawn = output.drawn;
    PumpFor(1000);
    // Over a paused second at most one extra paint of each kind, so repaints never feed back into
    // redraws.
    EXPECT_LE(window->paints - widgetPaints, 1);
    EXPECT_LE(SurfacePaints(window) - surfacePaints, 2u);
    EXPECT_LE(output.drawn - drawn, 1);

    // The grab shows the paused picture.
    IAVFrame* current = player->GetCurrentFrame();
    ASSERT_TRUE(current);
    int number = PictureNumber(current);
    current->Release();
    QImage grab = window->grab().toImage();
    QColor seen(grab.pixel(100, 100));
    // The colour at (100, 100) encodes the current number, red (n mod 16) * 16 + 8 and green (n /
    // 16) * 16 + 8; n = 20 gives red 72, green 24.
    EXPECT_NEAR(seen.red(), (number % 16) * 16 + 8, 3);
    EXPECT_NEAR(seen.green(), (number / 16) * 16 + 8, 3);

    // The window goes while pictures are drawn into it.
    uintptr_t id = uintptr_t(window->winId());
    player->Play();
    PumpFor(100);
    // Unhooked before the widget is deleted.
    window->player = nullptr;
    delete window;
    int before = output.drawn;
    // Pictures go on being drawn into the deleted window; the wait's result is not required.
    PumpUntil([&] { return output.drawn > before + 3; }, 5000);
    PumpFor(50);
    player->Close();
    // The deleted window's surface no longer exists.
    EXPECT_FALSE(VindelCopySurface(id, nullptr, nullptr));
    // Released only after Close, because the callback uses both.
    output.driver->Release();
    output.converter->Release();
}

TEST(SurfaceDemonstration, PlayerGrabAndDiscShowOnePicture)
{
    EnsureWidgets();
    setenv("VINDEL_AUDIO", "null", 1);
    std::string dir = MakeTempDir("one");
    std::string clip = dir + "/clip.mkv";
    // A 2 s, 320 x 240 test pattern with a 440 Hz tone.
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 "
                       "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 -c:v ffv1 -c:a pcm_s16le '" +
                       clip + "'"),
              0);
    QImage mark(40, 30, QImage::Format_ARGB32);
    mark.fill(QColor(255, 0, 0));
    ASSERT_TRUE(mark.save(QString::fromStdString(dir + "/mark.png")));

    Ptr<IAVManager> manager = Manager();
    Ptr<IAVSource> importer(manager->CreateImporter("SimpleEditImporter"));
    ISimpleEditTimeLine* tl = dravikfixtures::EditView(importer.get());
    KMClipDescriptor d = dravikfixtures::TrimmedClip(clip, 400, 1600, 20, 16);
    // 24 of padding above and below the picture.
    d.padTop = d.padBottom = 24;
    ASSERT_TRUE(tl->AddClip(-1, &d));
    // The edit adds a gray effect, a mirror and two overlays, a picture and a text, so all three
    // renderers must agree on each of them.
    ASSERT_TRUE(tl->AddEffect(0, tl->CreateElement(0), "gray", nullptr, nullptr));
    ASSERT_TRUE(dravikfixtures::AddMirror(tl));
    KMOverlayRecord o = dravikfixtures::PlacedOverlay(30, 30);
    std::string markPath = dir + "/mark.png";
    ASSERT_TRUE(tl->AddOverlay(0, tl->CreateElement(0), markPath.c_str(), nullptr, &o));
    o = dravikfixtures::PlacedOverlay(120, 150);
    ASSERT_TRUE(tl->AddOverlay(0, tl->CreateElement(0), "SimpleHTMLTextImporter://",
                               "<font size=\"24\" color=\"#FF00FF00\" face=\"Arial\" fontstyle=\"bold \">Mark</font>",
                               &o));
    tl->SetFrameRate(25.0);
    std::string seix = dir + "/edit.seix";
    ASSERT_TRUE(tl->Save(seix.c_str()));

    // The player's picture after a seek...
    Playable p = OpenPlayable(manager.get(), seix);
    Ptr<IPlayer> player(CreatePlayer());
    ASSERT_TRUE(player->SetSource(p.play.get()));
    // 600 ms at 25 pictures per second is picture 15, the one taken from the disc below.
    ASSERT_TRUE(player->Seek(600));
    IAVFrame* frame = player->GetCurrentFrame();
    ASSERT_TRUE(frame);
    uint32_t w = 0, h = 0;
    frame->GetSize(&w, &h);
    int32_t stride = 0;
    uint8_t* bits = frame->GetPlane(0, nullptr, &stride, nullptr);
    // copy() makes the image own its pixels before the frame is released.
    QImage shown = QImage(bits, int(w), int(h), stride, QImage::Format_RGB32).copy();
    frame->Release();
    player->Close();

    // ...is the frame grab, byte for byte...
    std::string png = dir + "/grab.png";
    // The seix tool writes the picture at 600 ms to a PNG.
    ASSERT_EQ(RunShell("'" + ProgramFolder() + "/seix' frame '" + seix + "' 600 '" + png + "'"), 0);
    QImage grabbed = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(grabbed.size(), shown.size());
    EXPECT_TRUE(grabbed == shown);

    // ...and the disc's picture at that time (PSNR above 30 dB).
    ConvertToDvd(manager.get(), seix, dir + "/edit.mpg", "PAL.xml");
    std::string disc = DiscPictureRgb(dir + "/edit.mpg", 15);
    // 720 x 576 pixels of 3 bytes each.
    ASSERT_EQ(disc.size(), size_t(720 * 576 * 3));
    // The player's picture scaled to the disc's size for the comparison.
    QImage scaled = shown.scaled(720, 576, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_RGB888);
    double squares = 0;
    for (int y = 0; y < 576; ++y) {
        const uint8_t* line = scaled.constScanLine(y);
        for (int x = 0; x < 720 * 3; ++x) {
            double d = double(line[x]) - double(uint8_t(disc[size_t(y) * 720 * 3 + x]));
            squares += d * d;
        }
    }
    double mse = squares / (720.0 * 576 * 3);
    // PSNR is 10 log10(255² / MSE), and the 1e-9 floor keeps identical pictures from dividing by
    // zero; an MSE of 65 gives about 30 dB.
    double psnr = 10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-9));
    EXPECT_GT(psnr, 30.0);
}
