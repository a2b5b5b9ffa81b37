// The frame player and its video player on real generated clips: open,
// play, frame-exact seek, snapshots, a vanished file, the live edits of a
// video against the composed edits of a title, and resizes while playing.
#include "base_exception.h"
#include "ccroprect.h"
#include "ckmavbasegrappic.h"
#include "ckmimgwatermarkproc.h"
#include "ckmtextwatermarkproc.h"
#include "ckmtitleitem.h"
#include "ckmvideoitem.h"
#include "ckmvideoplayer.h"
#include "dravik.h"
#include "kmvideoeffectcontext.h"
#include "media_fixtures.h"
#include "ostra.h"
#include "released.h"
#include "test_environment.h"
#include "vindel.h"
#include "vkmframeplayer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Creates the AV manager once, on first call, from the program folder with a trailing slash; the
// static Released wrapper keeps that one manager for every test in the run.
IAVManager* Media()
{
    static testsupport::Released<IAVManager> manager(
        CreateAVManager((testsupport::ProgramFolder() + "/").c_str(), 0));
    return manager.get();
}

std::string Folder()
{
    // The temporary folder is made once and shared by every clip, snapshot and picture the tests
    // write.
    static std::string folder = testsupport::MakeTempDir("players");
    return folder;
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Builds a clip spec from the arguments and returns the path MakeClip gives back. The "extra" text
// is passed through as is; the tests use it for filter options such as drawbox or setsar.
std::string Clip(const std::string& name, double seconds, int width = 320, int height = 240,
                 const std::string& extra = "", const std::string& pattern = "testsrc2")
{
    mediafixtures::ClipSpec spec;
    spec.seconds = seconds;
    spec.width = width;
    spec.height = height;
    spec.extra = extra;
    spec.pattern = pattern;
    return mediafixtures::MakeClip(Folder() + "/" + name, spec);
}

// Returns nullptr when the source cannot be opened, so callers check the result with QVERIFY.
// ReloadMovieInfo runs only after a successful open.
std::unique_ptr<CKMVideoItem> VideoOf(const std::string& clip)
{
    auto item = std::make_unique<CKMVideoItem>();
    item->SetAVManager(Media());
    item->SetFilePath(Q(clip));
    if (!item->OpenSource())
        return nullptr;
    item->ReloadMovieInfo();
    return item;
}

// Returns a null image when VindelCopySurface fails, so callers poll with QTRY until a picture is
// available.
QImage Surface(QWidget& widget, uint32_t* paints = nullptr)
{
    QImage image;
    if (!VindelCopySurface(static_cast<uintptr_t>(widget.winId()), &image, paints))
        return QImage();
    return image;
}

// Sum of the absolute red, green and blue differences, from 0 for equal colours up to 765 for
// black against white.
int Distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Mean per-channel difference of two pictures of one size.
double MeanDifference(const QImage& a, const QImage& b)
{
    // A mismatched size or a null picture gives 1e9, so every "less than" threshold check fails
    // instead of comparing garbage.
    if (a.size() != b.size() || a.isNull())
        return 1e9;
    double sum = 0;
    // Only every second pixel of every second row is sampled. A 320 x 240 picture gives 160 * 120
    // = 19200 samples, and each sample's Distance is divided by 3 to give a per-channel value.
    for (int y = 0; y < a.height(); y += 2)
        for (int x = 0; x < a.width(); x += 2)
            sum += Distance(a.pixel(x, y), b.pixel(x, y)) / 3.0;
    return sum / ((a.width() / 2) * (a.height() / 2));
}

// A pointer move as the window system delivers it (QTest's moves go through
// the cursor, which the offscreen platform does not follow while pressed).
void Move(QWidget& widget, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton)
{
    // The event goes straight to the widget with sendEvent, so the given button state reaches the
    // widget's move handler even while a button is pressed.
    QMouseEvent move(QEvent::MouseMove, pos, widget.mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

bool IsGray(QRgb c)
{
    // A colour counts as gray when red is within 11 of green and green within 11 of blue. Pure
    // black also passes, which is why callers first check that red is above 40.
    return std::abs(qRed(c) - qGreen(c)) < 12 && std::abs(qGreen(c) - qBlue(c)) < 12;
}

// The live processors a preview owner hands its frame player.
struct Processors {
    // All three processors are built from the shared manager.
    KMVideoEffectContext video{Media()};
    CKMTextWatermarkProc text{Media()};
    CKMImgWatermarkProc image{Media()};
    // Hands the player pointers to these members. Each test that uses this declares the Processors
    // before the player it is attached to.
    void Attach(VKMFramePlayer& player)
    {
        player.SetVideoEffect(&video);
        player.SetTextWatermark(&text);
        player.SetImgWatermark(&image);
    }
};

} // namespace

class PlayersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void opensPlaysSeeksAndSnapshots();
    void snapshotFailuresAreReported();
    void vanishedFileStaysBlackAndReports();
    void frameRectByZoomAndCrop_data();
    void frameRectByZoomAndCrop();
    void stateSignalsOnlyWithASecondWindow();
    void cropDragWritesTheItem();
    void grayAndMirrorShowOnce();
    void watermarkSitsOnTheFlippedCrop();
    void resizeWhilePlaying();
};

void PlayersTest::initTestCase()
{
    // Set before the first call to Media(), so it is already in the environment when the manager
    // is created.
    qputenv("VINDEL_AUDIO", "null");
    QVERIFY(Media());
}

void PlayersTest::opensPlaysSeeksAndSnapshots()
{
    const std::string clip = Clip("play.mkv", 3);
    auto item = VideoOf(clip);
    QVERIFY(item);
    VKMFramePlayer player;
    player.resize(320, 240);
    player.show();
    // Each test waits for the window to be exposed before AttachWindow, so the player attaches to
    // a window that is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    player.AttachWindow();
    QVERIFY(player.OpenSource(item.get()));
    QVERIFY(player.IsOpened());
    QCOMPARE(player.GetRunState(), int(KM_PLAYER_STOPPED));
    QVERIFY(std::fabs(player.GetDuration().GetSeconds() - 3.0) < 0.1);
    // A 320 x 240 clip in a 320 x 240 widget fills the whole widget.
    QCOMPARE(player.GetFrameRect(), QRect(0, 0, 320, 240));
    // The same item again, unchanged: nothing happens.
    QVERIFY(player.OpenSource(item.get()));

    QVERIFY(player.Play());
    QCOMPARE(player.GetRunState(), int(KM_PLAYER_PLAYING));
    // Polls for up to 30 s until playback has moved past 400 ms.
    QTRY_VERIFY_WITH_TIMEOUT(player.GetPositionMs() > 400, 30000);
    QVERIFY(player.Pause());
    QVERIFY(player.Pause());   // already paused: nothing to do
    QCOMPARE(player.GetRunState(), int(KM_PLAYER_PAUSED));

    // Frame-exact: the snapshot is the picture a grab at 1000 ms reads.
    QVERIFY(player.Seek(1000));
    QCOMPARE(player.GetRunState(), int(KM_PLAYER_PAUSED));
    // The position must land on 1000 ms or within 40 ms after it.
    QVERIFY(player.GetPositionMs() >= 1000 && player.GetPositionMs() < 1040);
    const std::string shot = Folder() + "/shot.png";
    // Passing -1 for both sizes gives the clip's own 320 x 240; the call with 160 x 120 further
    // down scales the snapshot.
    QVERIFY(player.SaveSnapshot(-1, -1, 5, shot.c_str()));
    const QImage snapshot(Q(shot));
    QCOMPARE(snapshot.size(), QSize(320, 240));
    // An independent source and grabber read frame 1000 straight from the file. The player's
    // snapshot must match that picture within 2 per channel on average.
    testsupport::Released<IAVSource> source(Media()->OpenSource(clip.c_str()));
    QVERIFY(source);
    testsupport::Released<IAVPlaySource> play(source->CreatePlaySource(0, 0, -1));
    CKMAVBaseGrapPic grabber(play.get(), false);
    QVERIFY(grabber.GrabFrame(1000));
    const std::string grabbed = Folder() + "/grabbed.png";
    QVERIFY(grabber.SaveImage(grabbed.c_str(), 5, -1, -1));
    QVERIFY2(MeanDifference(snapshot, QImage(Q(grabbed))) < 2.0, "the snapshot is another picture");
    QVERIFY(player.SaveSnapshot(160, 120, 5, shot.c_str()));
    QCOMPARE(QImage(Q(shot)).size(), QSize(160, 120));

    // The window shows the same picture.
    QTRY_VERIFY_WITH_TIMEOUT(MeanDifference(Surface(player).copy(0, 0, 320, 240), snapshot) < 4.0, 10000);

    QVERIFY(player.Stop());
    QCOMPARE(player.GetRunState(), int(KM_PLAYER_STOPPED));
    player.Close();
    QCOMPARE(player.GetRunState(), int(KM_PLAYER_CLOSED));
    // After Close, Stop still reports success, but Seek and RefreshFrame fail. OpenSource(nullptr)
    // succeeds and leaves the player empty, and an empty player refuses both Play and Seek.
    QVERIFY(player.Stop());                 // closed: true, nothing done
    QVERIFY(!player.Seek(500));
    QVERIFY(!player.RefreshFrame());
    QVERIFY(player.OpenSource(nullptr));
    QVERIFY(player.IsEmpty());
    QVERIFY(!player.Play());
    QVERIFY(!player.Seek(0));
}

void PlayersTest::snapshotFailuresAreReported()
{
    VKMFramePlayer empty;
    // A player with nothing open has no picture to save. The failure is reported through the
    // pending exception, whose code and message are checked exactly.
    QVERIFY(!empty.SaveSnapshot(-1, -1, 5, (Folder() + "/none.png").c_str()));
    QCOMPARE(GetKalvoException()->GetCode(), 10021008);
    QCOMPARE(QString(GetKalvoException()->GetMessage()), QString("Fail to get player video buffer"));

    auto item = VideoOf(Clip("play.mkv", 3));
    QVERIFY(item);
    VKMFramePlayer player;
    player.resize(160, 120);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    player.AttachWindow();
    QVERIFY(player.OpenSource(item.get()));
    QVERIFY(player.Seek(200));
    // A folder that does not exist: false, with the reason pending, and the
    // picture is given back (the next snapshot works).
    QVERIFY(!player.SaveSnapshot(-1, -1, 5, (Folder() + "/no such folder/x.png").c_str()));
    QVERIFY(GetKalvoException()->GetCode() != 0);
    QVERIFY(player.SaveSnapshot(-1, -1, 5, (Folder() + "/after.png").c_str()));
}

void PlayersTest::vanishedFileStaysBlackAndReports()
{
    const std::string clip = Clip("vanish.mkv", 2);
    auto original = VideoOf(clip);
    QVERIFY(original);
    // The project keeps the item; its file is gone by the time it plays.
    CKMVideoItem item(*original);
    original.reset();
    QVERIFY(QFile::remove(Q(clip)));

    VKMFramePlayer player;
    player.resize(320, 240);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    player.AttachWindow();
    int asked = 0;
    // The handler asks for a retry on the first failure and gives up on the second, so OpenSource
    // raises the signal exactly twice before returning false.
    connect(player.GetVideoPlayer(), &CKMVideoPlayer::signal_createAVSourceFailed, [&asked](bool& retry) {
        ++asked;
        retry = asked < 2;   // one more try, then give up
    });
    QVERIFY(!player.OpenSource(&item));
    QCOMPARE(asked, 2);
    QVERIFY(GetKalvoException()->GetCode() != 0);
    QVERIFY(!player.IsOpened());
    // The item is kept even though it never opened, so the player is neither opened nor empty.
    QVERIFY(!player.IsEmpty());
    QVERIFY(!player.IsEndOfMedia());
    // Controls on it do nothing harmful.
    player.Play();
    player.Seek(500);
    player.Stop();
    QImage shown;
    QTRY_VERIFY_WITH_TIMEOUT(!(shown = Surface(player)).isNull(), 10000);
    // Both the centre and a corner stay black, because no picture was ever decoded.
    QCOMPARE(shown.pixel(160, 120), qRgb(0, 0, 0));
    QCOMPARE(shown.pixel(10, 10), qRgb(0, 0, 0));
}

void PlayersTest::frameRectByZoomAndCrop_data()
{
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QRectF>("crop");   // in stored pixels; empty: the whole picture
    QTest::addColumn<bool>("display43"); // a 720 x 480 source shown 720 x 540
    QTest::addColumn<QRectF>("frame");

    // A 533 x 400 frame centred in 600: (600 - 533) / 2 = 33.5 on each side.
    QTest::newRow("4:3 in 600x400") << QSize(600, 400) << 0x40003 << QRectF() << false
                                    << QRectF(QPointF(33.5, 0), QPointF(566.5, 400));
    // Full width, 600 * 9 / 16 = 337.5 rounded down to 337 high, centred: (400 - 337) / 2 = 31.5.
    QTest::newRow("16:9 in 600x400") << QSize(600, 400) << 0x100009 << QRectF() << false
                                     << QRectF(QPointF(0, 31.5), QPointF(600, 368.5));
    QTest::newRow("full") << QSize(600, 400) << -1 << QRectF() << false << QRectF(0, 0, 600, 400);
    // The crop keeps 360 of 720 stored columns and all 480 rows, which shows as 360 x 540. Fitted
    // to 600 high this gives 400 wide, centred at 200 in 800.
    QTest::newRow("keep, crop fit") << QSize(800, 600) << 0 << QRectF(0, 0, 360, 480) << true
                                    << QRectF(QPointF(200, 0), QPointF(600, 600));
    QTest::newRow("keep, whole picture") << QSize(800, 600) << 0 << QRectF() << true << QRectF(0, 0, 800, 600);
}

void PlayersTest::frameRectByZoomAndCrop()
{
    QFETCH(QSize, widget);
    QFETCH(int, zoom);
    QFETCH(QRectF, crop);
    QFETCH(bool, display43);
    QFETCH(QRectF, frame);

    // setsar=8/9 makes the 720 x 480 clip report a 540 display height; the PAL clip keeps its 576.
    const std::string clip = display43 ? Clip("ntsc.mkv", 1, 720, 480, "-vf setsar=8/9")
                                       : Clip("pal.mkv", 1, 720, 576);
    auto item = VideoOf(clip);
    QVERIFY(item);
    QCOMPARE(item->GetDisplayHeight(), display43 ? 540u : 576u);
    item->SetZoomMode(zoom);
    if (!crop.isEmpty())
        item->SetCropRect(float(crop.left()), float(crop.top()), float(crop.right()), float(crop.bottom()));
    VKMFramePlayer player;
    player.resize(widget);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    player.AttachWindow();
    QVERIFY(player.OpenSource(item.get()));
    const rect_t got = player.GetFrameRectF();
    QCOMPARE(QRectF(QPointF(got.left, got.top), QPointF(got.right, got.bottom)), frame);
    double w = 0, h = 0;
    // The reported frame size is the display size (720 wide, 540 or 576 high), not the stored one.
    player.slot_GetFrameWidthAndHeight(w, h);
    QCOMPARE(w, 720.0);
    QCOMPARE(h, display43 ? 540.0 : 576.0);

    // With a second window the zoom mode is left out: the item's own shape.
    QWidget result;
    result.resize(200, 150);
    result.show();
    player.SetSecondWindow(result.winId());
    player.UpdateLayout();
    const rect_t own = player.GetFrameRectF();
    // With the second window set, the frame's width/height ratio must equal 720 divided by the
    // display height, whatever the zoom row asked for.
    QVERIFY(std::fabs((own.right - own.left) / (own.bottom - own.top) - 720.0 / h) < 0.01);
}

void PlayersTest::stateSignalsOnlyWithASecondWindow()
{
    auto item = VideoOf(Clip("play.mkv", 3));
    QVERIFY(item);
    VKMFramePlayer player;
    player.resize(320, 240);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    player.AttachWindow();
    QSignalSpy states(&player, &VKMFramePlayer::signal_PlayerStateUpdata);
    QVERIFY(player.OpenSource(item.get()));
    player.Play();
    player.Pause();
    player.Stop();
    // Without a second window, the open and the three controls emit no state signals at all.
    QCOMPARE(states.count(), 0);

    QWidget result;
    result.resize(320, 240);
    result.show();
    QVERIFY(QTest::qWaitForWindowExposed(&result));
    player.SetSecondWindow(result.winId());
    // The source is closed and reopened so that its state changes are recorded once the second
    // window is set.
    QVERIFY(player.OpenSource(nullptr));
    QVERIFY(player.OpenSource(item.get()));
    player.Play();
    player.Pause();
    player.Stop();
    QList<int> seen;
    // Each recorded signal's first argument is its run state; the expected list fixes both the
    // values and their order.
    for (const QList<QVariant>& s : states)
        seen << s.at(0).value<KMPlayerRunState>();
    QCOMPARE(seen, (QList<int>{3, 3, 2, 0, 1, 2}));
    // The second output shows the cropped result.
    QVERIFY(player.Seek(800));
    // Once seeked, the second window must receive a picture of its own within 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(!Surface(result).isNull(), 10000);
}

void PlayersTest::cropDragWritesTheItem()
{
    // A solid gray clip, so the shaded band and the green handles stand out against a known flat
    // colour.
    auto item = VideoOf(Clip("gray.mkv", 1, 720, 576, "-vf drawbox=x=0:y=0:w=720:h=576:color=gray:t=fill", "color"));
    QVERIFY(item);
    VKMFramePlayer player;
    player.resize(360, 288);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    player.AttachWindow();
    QVERIFY(player.OpenSource(item.get()));
    // There is no crop rectangle until crop editing is shown and the layout is refreshed.
    QVERIFY(!player.GetVideoPlayer()->GetCropRectPtr());
    player.SetCropEditingShown(true);
    player.UpdateLayoutAndRefresh();
    QVERIFY(player.GetVideoPlayer()->GetCropRectPtr());
    rect_t shown{};
    player.slot_GetCropRect(shown);
    // With no crop stored, the crop rectangle covers the whole 360 x 288 widget, which is the 720
    // x 576 picture at half scale.
    QCOMPARE(QRectF(QPointF(shown.left, shown.top), QPointF(shown.right, shown.bottom)), QRectF(0, 0, 360, 288));

    // Hovering the left edge shows the horizontal cursor; dragging it in by
    // 36 widget pixels crops 72 source pixels.
    Move(player, QPoint(2, 100));
    QCOMPARE(player.cursor().shape(), Qt::SizeHorCursor);
    QTest::mousePress(&player, Qt::LeftButton, Qt::NoModifier, QPoint(2, 100));
    // The drag goes through an intermediate point. It moves 38 - 2 = 36 widget pixels, and at a
    // scale of 720 / 360 = 2 that is 72 source pixels, while the right edge stays at 720.
    Move(player, QPoint(20, 100), Qt::LeftButton);
    Move(player, QPoint(38, 100), Qt::LeftButton);
    QTest::mouseRelease(&player, Qt::LeftButton, Qt::NoModifier, QPoint(38, 100));
    const KMCropRect crop = item->GetCropRect();
    QVERIFY2(std::fabs(crop.x1 - 72) < 1.0, qPrintable(QString::number(crop.x1)));
    QCOMPARE(crop.x2, 720.0f);
    Move(player, QPoint(200, 150));
    QCOMPARE(player.cursor().shape(), Qt::SizeAllCursor);

    // The overlay: the cut-off band is shaded, the kept picture is not, and
    // the handles are green. The narrower crop gives a narrower frame.
    player.Seek(100);
    player.slot_GetCropRect(shown);
    const QRect frame = player.GetFrameRect();
    QVERIFY(frame.width() < 360);
    // The probe column lies halfway between the frame's left edge and the crop's left edge, inside
    // the cut-off band. There the red channel must be at least 20 below the kept picture at (200,
    // 150).
    const int band = (frame.left() + int(shown.left)) / 2;
    auto overlaid = [&] {
        const QImage shot = Surface(player);
        if (shot.isNull() || qRed(shot.pixel(band, 150)) + 20 > qRed(shot.pixel(200, 150)))
            return false;
        // Looks in the top 8 rows, within 5 pixels either side of the crop's left edge, for a
        // strongly green pixel drawn as a handle.
        for (int y = 0; y < 8; ++y)
            for (int x = int(shown.left) - 5; x < int(shown.left) + 6; ++x) {
                const QRgb c = shot.pixel(x, y);
                if (qGreen(c) > 220 && qRed(c) < 40 && qBlue(c) < 40)
                    return true;
            }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(overlaid(), 10000);

    // With the crop mouse off, nothing reaches the rectangle.
    player.SetCropMouseEnabled(false);
    QTest::mousePress(&player, Qt::LeftButton, Qt::NoModifier, QPoint(40, 100));
    Move(player, QPoint(100, 100), Qt::LeftButton);
    QTest::mouseRelease(&player, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // With crop mouse input off, the drag from 40 to 100 leaves the stored left edge at 72.
    QVERIFY(std::fabs(item->GetCropRect().x1 - 72) < 1.0);
}

void PlayersTest::grayAndMirrorShowOnce()
{
    // Left half red, right half black.
    const std::string clip =
        Clip("halves.mkv", 2, 320, 240, "-vf drawbox=x=0:y=0:w=160:h=240:color=red:t=fill", "color");
    Processors processors;

    // A video: the live processors apply its edits.
    auto video = VideoOf(clip);
    QVERIFY(video);
    // The test expects this filter index to turn the red half gray; the mirror moves that half to
    // the right.
    video->SetFilterIndex(3);
    video->SetMirror(true);
    VKMFramePlayer videoPlayer;
    videoPlayer.resize(320, 240);
    videoPlayer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&videoPlayer));
    processors.Attach(videoPlayer);
    videoPlayer.SetShowResult(true);
    videoPlayer.AttachWindow();
    QVERIFY(videoPlayer.OpenSource(video.get()));
    QVERIFY(videoPlayer.Seek(500));
    QImage shown;
    // Red above 40 at the right-half probe rules out a plain black frame. The gray check alone
    // would also accept black.
    QTRY_VERIFY_WITH_TIMEOUT(!(shown = Surface(videoPlayer)).isNull() && qRed(shown.pixel(240, 120)) > 40, 10000);
    QVERIFY(IsGray(shown.pixel(240, 120)));        // the red half, gray and mirrored to the right
    QVERIFY(qRed(shown.pixel(80, 120)) < 20);      // black on the left

    // A title: its timeline composes the edits; the live processors leave
    // it alone (a title has no edit record).
    CKMTitleItem title;
    title.SetAVManager(Media());
    title.SetMode(1);
    // The title gets its own copy of the edited video item, with the same filter and mirror
    // settings.
    auto* inTitle = new CKMVideoItem(*video);
    inTitle->SetAVManager(Media());
    title.AddSource(static_cast<IKMSourceItem*>(inTitle));
    VKMFramePlayer titlePlayer;
    titlePlayer.resize(320, 240);
    titlePlayer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&titlePlayer));
    processors.Attach(titlePlayer);
    titlePlayer.SetShowResult(true);
    titlePlayer.AttachWindow();
    QVERIFY(titlePlayer.OpenSource(&title));
    QVERIFY(titlePlayer.Seek(500));
    const QRect frame = titlePlayer.GetFrameRect();
    // The probes sit at a quarter and three quarters of the title's frame rectangle, because that
    // frame need not fill the widget.
    const QPoint left(frame.left() + frame.width() / 4, frame.center().y());
    const QPoint right(frame.left() + frame.width() * 3 / 4, frame.center().y());
    QTRY_VERIFY_WITH_TIMEOUT(!(shown = Surface(titlePlayer)).isNull() && qRed(shown.pixel(right)) > 40, 10000);
    QVERIFY(IsGray(shown.pixel(right)));
    QVERIFY(qRed(shown.pixel(left)) < 20);
}

void PlayersTest::watermarkSitsOnTheFlippedCrop()
{
    // A black picture cropped to (100, 50)-(300, 200) and mirrored, with a red
    // square at (10, 10) of the cropped picture: the disc draws it there, and
    // so must the preview.
    const std::string clip = Clip("black.mkv", 2, 320, 240, "", "color");
    const std::string logo = mediafixtures::MakePicture(Folder() + "/red.png", 20, 20, 0xFFFF0000u);
    auto video = VideoOf(clip);
    QVERIFY(video);
    // The 200 x 150 crop is shown in a 200 x 150 widget, so a widget pixel maps one-to-one to a
    // cropped pixel.
    video->SetCropRect(100, 50, 300, 200);
    video->SetMirror(true);
    video->SetPicWatermarkOn(true);
    video->SetPicWatermarkPath(Q(logo));
    video->SetPicWatermarkX(10);
    video->SetPicWatermarkY(10);
    video->SetPicWatermarkWidth(20);
    video->SetPicWatermarkHeight(20);
    Processors processors;
    VKMFramePlayer player;
    player.resize(200, 150);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    processors.Attach(player);
    player.SetShowResult(true);
    player.AttachWindow();
    QVERIFY(player.OpenSource(video.get()));
    QCOMPARE(player.GetFrameRect(), QRect(0, 0, 200, 150));
    QVERIFY(player.Seek(300));
    QImage shown;
    // The 20 x 20 square at (10, 10) covers 10 to 29 on each axis, so (20, 20) must be pure red.
    // The point (5, 5) is before it and (35, 35) after it. A square mirrored with the picture
    // would land near x = 170 and leave (20, 20) black.
    QTRY_VERIFY_WITH_TIMEOUT(!(shown = Surface(player)).isNull() && qRed(shown.pixel(20, 20)) > 200, 10000);
    QCOMPARE(qGreen(shown.pixel(20, 20)), 0);
    QVERIFY(qRed(shown.pixel(5, 5)) < 30);
    QVERIFY(qRed(shown.pixel(35, 35)) < 30);
    QVERIFY(qRed(shown.pixel(150, 100)) < 30);
}

void PlayersTest::resizeWhilePlaying()
{
    auto item = VideoOf(Clip("long.mkv", 6, 640, 360));
    QVERIFY(item);
    Processors processors;
    VKMFramePlayer player;
    player.resize(320, 240);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    processors.Attach(player);
    player.AttachWindow();
    QVERIFY(player.OpenSource(item.get()));
    QVERIFY(player.Play());
    QTRY_VERIFY_WITH_TIMEOUT(player.GetPositionMs() > 200, 30000);
    VindelPlayStats before{};
    player.GetVideoPlayer()->GetPlayStats(&before);
    QElapsedTimer timer;
    timer.start();
    int step = 0;
    // Resizes every 15 ms for 1.5 s, or until the media ends. Widths cycle through 200 to 440 in
    // steps of 40 and heights through 150 to 270 in steps of 30.
    while (timer.elapsed() < 1500 && !player.IsEndOfMedia()) {
        player.resize(200 + (step % 7) * 40, 150 + (step % 5) * 30);
        ++step;
        QTest::qWait(15);
    }
    VindelPlayStats after{};
    player.GetVideoPlayer()->GetPlayStats(&after);
    // The count of presented pictures must grow during the resizes, so playback keeps drawing
    // while the window changes size.
    QVERIFY2(after.presented > before.presented, "no pictures while resizing");
    player.resize(320, 180);
    // 320 x 180 matches the clip's 640 x 360 shape, so the frame fills the widget once the layout
    // catches up.
    QTRY_COMPARE(player.GetFrameRect(), QRect(0, 0, 320, 180));
    QVERIFY(player.Stop());
}

QTEST_MAIN(PlayersTest)
#include "players_test.moc"
