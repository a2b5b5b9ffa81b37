// The video editor opened the way the source page opens it, on a generated
// clip, driven with clicks, keys and drags; pictures read from the players'
// surfaces, the edits read from the clone's record.
#include "CUiSeam.h"
#include "RecordingResponder.h"
#include "VKMVideoEditorDlg.h"
#include "VKMVideoTrimBar.h"
#include "base_exception.h"
#include "ckmavbasegrappic.h"
#include "brio.h"
#include "ckmvideoitem.h"
#include "shape_sources.h"
#include "dravik.h"
#include "tessar.h"
#include "test_environment.h"
#include "veditoreffectplayer.h"
#include "vindel.h"
#include "vkmframeplayer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QResource>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <functional>
#include <iterator>
#include <memory>

namespace {

// A short converter from std::string to QString.
QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

bool Ffmpeg(const QStringList& args)
{
    // ffmpeg's error output goes to the test's own output, so a failing generation shows its
    // reason in the log.
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The fixed options keep ffmpeg from reading stdin, limit its log to errors and let it
    // overwrite existing outputs.
    p.start("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y"} + args);
    // False if ffmpeg cannot start, runs longer than 180 s, crashes or exits with a non-zero code.
    // So a run without ffmpeg fails the QVERIFY around the call.
    return p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The picture a player last drew into a widget's window.
QImage Surface(QWidget* w)
{
    QImage image;
    uint32_t paints = 0;
    // When no surface can be copied, the result is a null image. NotBlack and the isNull checks
    // treat that as black or not ready.
    if (!VindelCopySurface(uintptr_t(w->winId()), &image, &paints))
        return QImage();
    // Converted to ARGB32 so that pixel() reads the same layout whatever format the surface came
    // in.
    return image.convertToFormat(QImage::Format_ARGB32);
}

double Luma(QRgb c)
{
    // The usual Rec. 601 luma weights, giving 0..255 for 8-bit channels.
    return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c);
}

// Mean luma of a rectangle of an image.
double MeanLuma(const QImage& image, const QRect& r)
{
    // The rectangle is first clipped to the image. A rectangle partly outside reads only what lies
    // inside; one wholly outside gives 0.
    const QRect area = r.intersected(image.rect());
    double sum = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            sum += Luma(image.pixel(x, y));
            ++n;
        }
    return n ? sum / n : 0.0;
}

bool NotBlack(const QImage& image)
{
    // A null image counts as black. Otherwise the mean luma of the whole picture must be above 12
    // of 255.
    return !image.isNull() && MeanLuma(image, image.rect()) > 12.0;
}

// Largest |R-G|, |G-B| over the rectangle's pixels.
int ColourSpread(const QImage& image, const QRect& r)
{
    int worst = 0;
    const QRect area = r.intersected(image.rect());
    // Every second row and column is read, a quarter of the pixels. A gray picture has equal
    // channels and gives 0.
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QRgb c = image.pixel(x, y);
            worst = qMax(worst, qMax(std::abs(qRed(c) - qGreen(c)), std::abs(qGreen(c) - qBlue(c))));
        }
    return worst;
}

// The centre x of the white marker's pixels on one row, or -1.
int MarkerX(const QImage& image, int y)
{
    int sum = 0, n = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb c = image.pixel(x, y);
        // Only pixels above 225 in all three channels count as marker white.
        if (qRed(c) > 225 && qGreen(c) > 225 && qBlue(c) > 225) {
            sum += x;
            ++n;
        }
    }
    // At least three white pixels are needed, so a few bright stray pixels do not count as the
    // marker. For example, white from x 40 to 159 gives a centre of 99, by integer division.
    return n > 2 ? sum / n : -1;
}

// With EDITOR_TEST_DUMP set, both previews are saved there under a tag.
void Dump(VKMVideoEditorDlg* editor, const char* tag)
{
    const QByteArray dir = qgetenv("EDITOR_TEST_DUMP");
    // Without the variable nothing is saved, so normal runs write no files.
    if (dir.isEmpty())
        return;
    // Three pictures per tag: the original player, the output player and the whole dialog.
    Surface(editor->framePlayer()).save(QString::fromUtf8(dir) + "/" + tag + "-original.png");
    Surface(editor->effectPlayer()).save(QString::fromUtf8(dir) + "/" + tag + "-output.png");
    editor->grab().save(QString::fromUtf8(dir) + "/" + tag + "-dialog.png");
}

void TypeInto(QWidget* box, const QString& text)
{
    // Ctrl+A selects what the box holds, so the typed text replaces it. Return then commits it, as
    // a user ends an entry.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

void DragTo(QWidget* w, QPoint to)
{
    // The same drag step as in the trim bar test: a move with the left button in the held set.
    QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

} // namespace

// initTestCase makes the media manager and generated files once, in a temporary folder. Each slot
// then gets a fresh item of the clip and a fresh editor from init. cleanup stops playback before
// freeing them, in the order the source page uses.
class VideoEditorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensOnACloneWithBothPreviews();
    void stopPutsTheTimeBackToTheStart();
    void trimByTypedTimesHandlesAndPlayClip();
    void cropDarkensTheOriginalAndCropsTheOutput();
    void grayAndMirrorChangeOnlyTheOutput();
    void volumeMuteAndReplacementWriteTheRecord();
    void soundFollowsVolumeMuteAndReplacement();
    void disabledControlsLookDisabled();
    void editsShowAfterStopAndAfterTheEnd();
    void watermarksKeepTheirOpacityAndShow();
    void resetsRestoreTheDefaults();
    void cancelLeavesTheItemAsItWas();
    void okHandsTheEditedClone();
    void badVideosLeaveTheEditorWorking_data();
    void badVideosLeaveTheEditorWorking();
    void aClipWhoseFileIsGoneOpensNothing();
    void flipButtonsStartAtRestForTheNextClip();
    void bothPreviewsShowEverySourceInItsShape_data();
    void bothPreviewsShowEverySourceInItsShape();
    void hugeWatermarkPictureShowsInItsBox();
    void screenshots();

private:
    // Returns a new item that the caller owns, even when its source could not be opened.
    CKMVideoItem* OpenItem(const QString& path);
    template <typename T>
    T* Find(const char* name) const
    {
        // On a missing child this warns with the name and returns null.
        T* w = editor_->findChild<T*>(name);
        if (!w)
            qWarning("no %s", name);
        return w;
    }
    void OpenEditor();
    void Pause();
    // A 100 ms timer keeps firing while the editor works: the window is not frozen.
    void ExpectResponsive();
    // Turns the picture watermark on with `picture` in a 200 x 150 box at
    // (800, 500) and waits for it in the output.
    void PictureWatermarkInItsBox(const QString& picture);
    // Clicks Cancel: the dialog closes, forgets its clone, and the item equals `copy`.
    void CancelLeaves(const CKMVideoItem& copy);
    // Plays the item in a fresh editor set up by `setup` for a while and
    // returns the recorded sound's RMS (and its frequency by zero crossings).
    double RecordedRms(const std::function<void(VKMVideoEditorDlg*)>& setup, double* frequency);

    // QTemporaryDir deletes the folder and everything in it when the test object is destroyed.
    QTemporaryDir dir_;
    // Made once and shared by every item and editor for the whole run.
    IAVManager* media_ = nullptr;
    QString clip_;
    QString tone880_;
    QString logo_;
    // Reset in init and in the data-driven tests that swap in another source.
    std::unique_ptr<CKMVideoItem> item_;
    VKMVideoEditorDlg* editor_ = nullptr;
    // Tests put the answers for the next file dialog in its files list before a Browse click, and
    // read the recorded requests back.
    RecordingResponder* responder_ = nullptr;
};

void VideoEditorTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    const QString rcc = Q(testsupport::ProgramFolder()) + "/skin.rcc";
    QVERIFY(QResource::registerResource(rcc));
    QFile css(":/skin.css");
    QVERIFY(css.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    // Set before the media manager exists: playback is silent unless RecordedRms switches the
    // output to a WAV file.
    qputenv("VINDEL_AUDIO", "null");
    // The program folder is passed with a trailing slash.
    media_ = CreateAVManager((testsupport::ProgramFolder() + "/").c_str(), 0);
    QVERIFY(media_);

    // 10 s of 1280 x 720: a colour that turns with the picture number, a white
    // marker at the left and a 440 Hz tone.
    clip_ = dir_.filePath("clip with blanks ü.mkv");
    // hue=h=t*36 turns the colour 36 degrees each second: 54 degrees at 1.5 s. At 25 pictures per
    // second, -g 12 puts a key picture every 12 pictures. The sound is 16-bit stereo PCM.
    QVERIFY(Ffmpeg({"-f", "lavfi", "-i",
                    "color=c=0x2060c0:size=1280x720:rate=25:duration=10,hue=h=t*36,"
                    "drawbox=x=40:y=300:w=120:h=120:color=white:t=fill",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=10", "-ac", "2",
                    "-c:a", "pcm_s16le", "-pix_fmt", "yuv420p", "-g", "12", "-t", "10", clip_}));
    tone880_ = dir_.filePath("tone 880.wav");
    // The 880 Hz tone lasts 12 s, longer than the 10 s clip, and uses a different sample rate.
    QVERIFY(Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=44100:duration=12", tone880_}));
    logo_ = dir_.filePath("logo.png");
    // A plain magenta 64 x 64 picture. Magenta is easy to tell apart from the clip's colours in
    // the output.
    QImage logo(64, 64, QImage::Format_ARGB32);
    logo.fill(QColor(255, 0, 255));
    QVERIFY(logo.save(logo_));
}

CKMVideoItem* VideoEditorTest::OpenItem(const QString& path)
{
    auto* item = new CKMVideoItem();
    item->SetAVManager(media_);
    item->SetFilePath(path);
    // Movie info is read again only when the source opened. Otherwise the item is returned as it
    // stands.
    if (item->OpenSource())
        item->ReloadMovieInfo();
    return item;
}

void VideoEditorTest::init()
{
    responder_ = new RecordingResponder;
    item_.reset(OpenItem(clip_));
    // The generated clip must have opened with close to its 10 s.
    QVERIFY(item_->GetDuration()->GetSeconds() > 9.5);
    // The dialog has no parent; cleanup deletes it.
    editor_ = new VKMVideoEditorDlg(nullptr);
}

void VideoEditorTest::cleanup()
{
    if (editor_) {
        // As the source page does before it frees its item.
        editor_->StopPlayback();
        delete editor_;
        editor_ = nullptr;
    }
    item_.reset();
    delete responder_;
    responder_ = nullptr;
}

void VideoEditorTest::OpenEditor()
{
    // The source page's calls: the media manager once, then per edit.
    editor_->SetMediaManager(media_);
    // Hands the item to the editor. It returns false for a clip whose file is gone, as
    // aClipWhoseFileIsGoneOpensNothing shows.
    QVERIFY(editor_->StopPlayback(item_.get()));
    editor_->ShowAndPlay();
    QVERIFY(QTest::qWaitForWindowExposed(editor_));
    // The dialog is made active so that the key clicks sent to it, such as Escape, reach it.
    editor_->activateWindow();
    // Up to 20 s each for the two previews to show a picture that is not black.
    QTRY_VERIFY_WITH_TIMEOUT(NotBlack(Surface(editor_->framePlayer())), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(NotBlack(Surface(editor_->effectPlayer())), 20000);
}

void VideoEditorTest::Pause()
{
    // Past the first pictures, so that a picture is current to be drawn again.
    QTRY_VERIFY_WITH_TIMEOUT(editor_->framePlayer()->GetPositionMs() > 400, 10000);
    auto* play = Find<QToolButton>("btnPlay");
    // Play is a checkable toggle, so it is clicked only while checked. A second click would start
    // playback again.
    if (play->isChecked())
        QTest::mouseClick(play, Qt::LeftButton);
    // These tests read run state 1 as paused and 0 as playing.
    QTRY_COMPARE_WITH_TIMEOUT(editor_->framePlayer()->GetRunState(), 1, 10000);
}

void VideoEditorTest::opensOnACloneWithBothPreviews()
{
    OpenEditor();
    CKMVideoItem* clone = editor_->GetEditedItem();
    // The editor works on a copy of the item, never on the item itself.
    QVERIFY(clone && clone != item_.get());
    QCOMPARE(editor_->windowTitle(), QString("Video Editor"));
    QCOMPARE(Find<QLabel>("lblOrgView")->text(), QString("Original Preview"));
    QCOMPARE(Find<QLabel>("lblOutputView")->text(), QString("Output Preview"));
    // The tab order matters: other tests pick a tab by index, 1 Crop, 2 Text, 3 Picture, 4 Effect
    // and 5 Audio.
    const QStringList tabs = {"Trim", "Crop", "Text Watermark", "Image/Video Watermark", "Effect", "Audio"};
    for (int i = 0; i < tabs.size(); ++i)
        QCOMPARE(editor_->tabs()->tabText(i), tabs[i]);
    // The editor's update timer ticks every 133 ms. watermarksKeepTheirOpacityAndShow waits a
    // whole number of these ticks.
    QCOMPARE(editor_->updateTimer()->interval(), 133);
    // It plays, and the time label follows.
    QTRY_COMPARE_WITH_TIMEOUT(editor_->framePlayer()->GetRunState(), 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!Find<QLabel>("lblPlayerTime")->text().startsWith("00:00:00.000"), 10000);
    // The label shows position/duration, and the duration part matches the item's formatted
    // length.
    QVERIFY(Find<QLabel>("lblPlayerTime")->text().endsWith("/" + QString::fromStdString(FormatTimeWithMs(*item_->GetDuration(), false))));
    // Esc while playing closes it like Cancel; the item is left as it was.
    CKMVideoItem copy(*item_);
    QTest::keyClick(editor_, Qt::Key_Escape);
    QTRY_VERIFY(!editor_->isVisible());
    QVERIFY(item_->HasSameEdits(copy));
    // After Cancel the editor keeps no clone.
    QVERIFY(editor_->GetEditedItem() == nullptr);
}

void VideoEditorTest::stopPutsTheTimeBackToTheStart()
{
    OpenEditor();
    auto* time = Find<QLabel>("lblPlayerTime");
    // The time label's text when the position is back at the start.
    const QString start = "00:00:00.000/" + QString::fromStdString(FormatTimeWithMs(*item_->GetDuration(), false));
    // The clip first plays past 1.5 s, so a reset to zero can be seen.
    QTRY_VERIFY_WITH_TIMEOUT(editor_->framePlayer()->GetPositionMs() > 1500, 10000);
    // At once, not only at the editor's next tick: a picture taken right
    // after Stop must not show the old time.
    QTest::mouseClick(Find<QToolButton>("btnStop"), Qt::LeftButton);
    QCOMPARE(time->text(), start);
    // And it stays there while the timer runs on.
    QTest::qWait(500);
    QCOMPARE(time->text(), start);
    // A picture of the stopped dialog is saved only when the screenshot folder variable is set.
    const QString folder = qEnvironmentVariable("DVDSTUDIO_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        editor_->grab().save(folder + "/video-editor-after-stop.png");
}

void VideoEditorTest::trimByTypedTimesHandlesAndPlayClip()
{
    OpenEditor();
    // The edits below are read from the clone's record, not from the item.
    IKMVideoEditInfo* edit = editor_->GetEditedItem();
    auto* start = Find<QLineEdit>("edtTrimStart");
    auto* end = Find<QLineEdit>("edtTrimEnd");
    auto* length = Find<QLabel>("lblTrimLengthTime");
    VKMVideoTrimBar* bar = editor_->trimBar();
    // The end box starts at the clip's full length.
    QCOMPARE(end->text(), QString::fromStdString(FormatTimeWithMs(*item_->GetDuration(), false)));

    TypeInto(start, "00:00:02.000");
    TypeInto(end, "00:00:06.000");
    // The typed times reach the record at once on Return. On the 10 s clip they are 0.2 and 0.6 of
    // the bar, and 6 - 2 = 4 s long.
    QCOMPARE(edit->GetTrimStart()->GetSeconds(), 2.0);
    QCOMPARE(edit->GetTrimEnd()->GetSeconds(), 6.0);
    QVERIFY(std::fabs(bar->GetTrimStartRatio() - 0.2) < 1e-9);
    QVERIFY(std::fabs(bar->GetTrimEndRatio() - 0.6) < 1e-9);
    QCOMPARE(length->text(), QString("00:00:04.000"));

    // No such time: the box is undone and nothing is written.
    TypeInto(start, "25:00:00.000");
    // 25 hours is no time in this clip, so the box shows the last accepted start again.
    QCOMPARE(start->text(), QString("00:00:02.000"));
    QCOMPARE(edit->GetTrimStart()->GetSeconds(), 2.0);
    // A start typed after the end is held at the end, a start past the
    // length likewise; then back.
    TypeInto(start, "00:00:09.000");
    // 9 s is past the 6 s end, so the start is held at 6 s and the length is zero.
    QCOMPARE(edit->GetTrimStart()->GetSeconds(), 6.0);
    QCOMPARE(length->text(), QString("00:00:00.000"));
    TypeInto(start, "00:00:02.000");
    QCOMPARE(edit->GetTrimStart()->GetSeconds(), 2.0);

    // Handle drags never put the start after the end.
    start->clearFocus();
    // Where the start handle sits now, at 0.2.
    const QPoint grab = bar->StartHandleRect().center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, grab);
    // The drag goes past the end at 0.6. At each step the start may not pass the end.
    for (double f : {0.3, 0.5, 0.7, 0.9}) {
        DragTo(bar, QPoint(bar->PointOfFraction(f), grab.y()));
        QVERIFY(bar->GetTrimStartRatio() <= bar->GetTrimEndRatio());
    }
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->PointOfFraction(0.9), grab.y()));
    QVERIFY(edit->GetTrimStart()->GetSeconds() <= edit->GetTrimEnd()->GetSeconds() + 1e-6);
    // Released at 0.9, the start is held at the 6 s end, to within 10 ms.
    QVERIFY(std::fabs(edit->GetTrimStart()->GetSeconds() - 6.0) < 0.01);
    // The start handle dragged back to 0.2 writes 2 s again.
    const QPoint back = bar->StartHandleRect().center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, back);
    DragTo(bar, QPoint(bar->PointOfFraction(0.2), back.y()));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->PointOfFraction(0.2), back.y()));
    // 2 s to within 20 ms: a drag ends on pixels, not on exact times.
    QVERIFY(std::fabs(edit->GetTrimStart()->GetSeconds() - 2.0) < 0.02);
    // Typed again so the start is exactly 2.000 s before Play clip.
    TypeInto(start, "00:00:02.000");
    start->clearFocus();

    // Play clip: from 2 s, and at 6 s it rests paused back at 2 s.
    auto* playClip = Find<QToolButton>("btnPlayTrim");
    // The button may only become enabled once the editor has processed the trim.
    QTRY_VERIFY(playClip->isEnabled());
    QTest::mouseClick(playClip, Qt::LeftButton);
    // First it plays from the clip's start: position between 2 and 3.5 s.
    QTRY_VERIFY_WITH_TIMEOUT(editor_->framePlayer()->GetRunState() == 0 &&
                                 editor_->framePlayer()->GetPositionMs() >= 2000 &&
                                 editor_->framePlayer()->GetPositionMs() < 3500,
                             10000);
    // Up to 20 s to pass through 6 s and come to rest paused.
    QTRY_VERIFY_WITH_TIMEOUT(editor_->framePlayer()->GetRunState() == 1, 20000);
    // It rests within 200 ms of 2 s. On failure the message shows the position and the time label.
    QTRY_VERIFY2_WITH_TIMEOUT(std::abs(int(editor_->framePlayer()->GetPositionMs()) - 2000) < 200,
                              qPrintable(QString::number(editor_->framePlayer()->GetPositionMs()) + " " +
                                         Find<QLabel>("lblPlayerTime")->text()),
                              10000);
    // Play clip leaves the Play button unchecked.
    QVERIFY(!Find<QToolButton>("btnPlay")->isChecked());
}

void VideoEditorTest::cropDarkensTheOriginalAndCropsTheOutput()
{
    OpenEditor();
    Pause();
    IKMVideoEditInfo* edit = editor_->GetEditedItem();
    // Tab 1 is Crop.
    editor_->tabs()->setCurrentIndex(1);
    VKMFramePlayer* original = editor_->framePlayer();
    // The paused picture before any crop, for comparison.
    const QImage before = Surface(original);
    // The picture stands centred in the original preview at 456 / 1280.
    const double scale = double(original->width()) / 1280.0;
    const int top = int((original->height() - 720 * scale) / 2);
    // The preview row of source row 360, the picture's middle.
    const int midY = top + int(360 * scale);

    auto* left = Find<QSpinBox>("edtCropLeftShow");
    TypeInto(left, "100");
    // The box writes the left edge in source pixels, and the slider follows.
    QCOMPARE(edit->GetCropRect().x1, 100.0f);
    QCOMPARE(Find<QSlider>("sldCropLeft")->value(), 100);
    QTest::qWait(500);
    Dump(editor_, "crop");
    // A strip left of the crop line, from x 2 to six pixels before it and 60 pixels below the
    // middle, must fall below 80% of its earlier light. The area cut off is shown darkened.
    QTRY_VERIFY_WITH_TIMEOUT(MeanLuma(Surface(original), QRect(2, midY + 60, int(100 * scale) - 6, 20)) <
                                 0.8 * MeanLuma(before, QRect(2, midY + 60, int(100 * scale) - 6, 20)),
                             10000);
    // Inside the crop the picture keeps its light.
    const QImage cropped = Surface(original);
    // Source column 400 lies inside the crop and keeps more than 90% of its light.
    const QRect inside(int(400 * scale), midY + 60, 40, 20);
    QVERIFY(MeanLuma(cropped, inside) > 0.9 * MeanLuma(before, inside));

    // A drag of the crop's right edge on the original: the boxes follow at the
    // next tick.
    left->clearFocus();
    auto* width = Find<QSpinBox>("edtCropWidthShow");
    const int oldWidth = width->value();
    // The crop's right edge x2 in preview pixels, one pixel inside, so the press lands on the
    // edge.
    const QPoint edge(int(std::lround(edit->GetCropRect().x2 * scale)) - 1, midY);
    QTest::mousePress(original, Qt::LeftButton, Qt::NoModifier, edge);
    // Six steps of 10 pixels leftward, 60 pixels in all.
    for (int dx = 10; dx <= 60; dx += 10)
        DragTo(original, edge - QPoint(dx, 0));
    QTest::mouseRelease(original, Qt::LeftButton, Qt::NoModifier, edge - QPoint(60, 0));
    // At a scale of 0.35625, 60 preview pixels are about 168 source pixels, so the width must
    // shrink by more than 100.
    QTRY_VERIFY_WITH_TIMEOUT(width->value() < oldWidth - 100, 5000);
    // The width box shows exactly the record's x2 - x1.
    QCOMPARE(width->value(), int(edit->GetCropRect().x2 - edit->GetCropRect().x1));

    // The output shows the cropped picture in its result rectangle: the
    // marker (x 40..160 of the source) is cut at the left, so the output's
    // first column is the marker's white.
    const KMCropRect c = edit->GetCropRect();
    QTRY_VERIFY([&] {
        const rect_t q = editor_->effectPlayer()->GetResultRectF();
        // The output's result rectangle has the crop's width-to-height ratio, to within 0.02.
        return std::fabs((q.right - q.left) / (q.bottom - q.top) - (c.x2 - c.x1) / (c.y2 - c.y1)) < 0.02;
    }());
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage out = Surface(editor_->effectPlayer());
            const rect_t r = editor_->effectPlayer()->GetResultRectF();
            // Source row 360 mapped into the result rectangle, given the crop's top and height.
            // With a crop from 0 to 720, it is the rectangle's middle row.
            const int rowY = int(r.top + (360 - c.y1) / (c.y2 - c.y1) * (r.bottom - r.top));
            // Two pixels inside the left edge. With the crop at x 100, the marker's white (x
            // 40..160) begins the cropped picture.
            const QRgb first = out.pixel(int(r.left) + 2, rowY);
            return qRed(first) > 200 && qGreen(first) > 200 && qBlue(first) > 200;
        }(),
        10000);
}

void VideoEditorTest::grayAndMirrorChangeOnlyTheOutput()
{
    OpenEditor();
    Pause();
    // Tab 4 is Effect.
    editor_->tabs()->setCurrentIndex(4);
    auto* effect = Find<QComboBox>("cbbxEffectSelect");
    effect->setCurrentIndex(effect->findText("Gray"));
    // In the record, Gray is filter index 3.
    QCOMPARE(editor_->GetEditedItem()->GetFilterIndex(), 3);
    Dump(editor_, "gray");
    auto spreadOut = [&] { return ColourSpread(Surface(editor_->effectPlayer()), QRect(100, 100, 250, 120)); };
    // The output has gone gray (spread at most 6), while the original keeps colour (spread above
    // 40).
    QTRY_VERIFY_WITH_TIMEOUT(spreadOut() <= 6, 10000);
    QVERIFY(ColourSpread(Surface(editor_->framePlayer()), QRect(250, 100, 150, 60)) > 40);

    // Mirror: the marker moves to the right in the output only.
    const int row = editor_->effectPlayer()->height() / 2 + 10;
    QTRY_VERIFY(MarkerX(Surface(editor_->effectPlayer()), row) >= 0);
    // Before the mirror the marker is in the left third: x 40..160 of 1280.
    QVERIFY(MarkerX(Surface(editor_->effectPlayer()), row) < editor_->effectPlayer()->width() / 3);
    QTest::mouseClick(Find<QToolButton>("btnMirrow"), Qt::LeftButton);
    QVERIFY(editor_->GetEditedItem()->IsMirror());
    // After the mirror it is in the output's right third.
    QTRY_VERIFY_WITH_TIMEOUT(MarkerX(Surface(editor_->effectPlayer()), row) > 2 * editor_->effectPlayer()->width() / 3,
                             10000);
    // The original preview is not mirrored.
    const int originalMarker = MarkerX(Surface(editor_->framePlayer()), editor_->framePlayer()->height() / 2 + 10);
    QVERIFY(originalMarker >= 0 && originalMarker < editor_->framePlayer()->width() / 3);
}

// Stopped, or played to its end, the editor shows the first picture at 0 on
// the clock, and an edit reaches the output preview at once.
void VideoEditorTest::editsShowAfterStopAndAfterTheEnd()
{
    OpenEditor();
    auto* time = Find<QLabel>("lblPlayerTime");
    QWidget* output = editor_->effectPlayer();
    // A quarter of the way down, above the marker's rows, where only the turning colour shows.
    const QPoint centre(output->width() / 2, output->height() / 4);
    // Taken right after opening, so this is close to the first picture's colour.
    const QRgb first = Surface(output).pixel(centre);
    // 1.5 s in, the hue has turned 54 degrees.
    QTRY_VERIFY_WITH_TIMEOUT(editor_->framePlayer()->GetPositionMs() > 1500, 10000);
    QTest::mouseClick(Find<QToolButton>("btnStop"), Qt::LeftButton);
    // The clock is back at zero after Stop.
    QTRY_VERIFY_WITH_TIMEOUT(time->text().startsWith("00:00:00.000/"), 10000);
    // Near means a summed channel difference under 60.
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 60;
    };
    // The colour under the sample is the first picture's again, not the 54-degree turn.
    QTRY_VERIFY2_WITH_TIMEOUT(near(Surface(output).pixel(centre), first), "the first picture shows", 10000);
    const int row = output->height() / 2 + 10;
    QVERIFY(MarkerX(Surface(output), row) >= 0 && MarkerX(Surface(output), row) < output->width() / 3);
    editor_->tabs()->setCurrentIndex(4);
    QTest::mouseClick(Find<QToolButton>("btnMirrow"), Qt::LeftButton);
    // The mirror reaches the output while stopped.
    QTRY_VERIFY_WITH_TIMEOUT(MarkerX(Surface(output), row) > 2 * output->width() / 3, 10000);

    // From 9.5 s the clip plays out; at its end the same holds.
    VKMVideoTrimBar* bar = editor_->trimBar();
    // A click at 0.95 of the bar moves to 9.5 s.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->PointOfFraction(0.95), bar->height() / 2));
    QTest::mouseClick(Find<QToolButton>("btnPlay"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(editor_->framePlayer()->GetPositionMs() > 9000, 15000);
    // Once the clip has played out, the clock is back at zero.
    QTRY_VERIFY_WITH_TIMEOUT(time->text().startsWith("00:00:00.000/"), 15000);
    QTRY_VERIFY2_WITH_TIMEOUT(near(Surface(output).pixel(centre), first), "the first picture shows", 10000);
    // A second mirror click turns it off again, and the marker goes back to the left third.
    QTest::mouseClick(Find<QToolButton>("btnMirrow"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(MarkerX(Surface(output), row) >= 0 && MarkerX(Surface(output), row) < output->width() / 3,
                             10000);
}

// The darkest pixel of a widget's text area (its left `skip` pixels, where a
// check box draws its box, and a frame of 4 pixels left out).
static int DarkestLuma(QWidget* w, int skip)
{
    // grab() renders the widget through its own paint code, so the result does not depend on what
    // is on screen.
    const QImage image = w->grab().toImage();
    int darkest = 255;
    for (int y = 4; y < image.height() - 4; ++y)
        for (int x = skip + 4; x < image.width() - 4; ++x)
            darkest = qMin(darkest, int(Luma(image.pixel(x, y))));
    return darkest;
}

// Browse... and Loop while audio replacement is off do nothing, and look it.
void VideoEditorTest::disabledControlsLookDisabled()
{
    OpenEditor();
    editor_->tabs()->setCurrentIndex(5);
    auto* enable = Find<QCheckBox>("cbxAudioReplaceEnable");
    auto* browse = Find<QPushButton>("btnAudioReplaceBrowse");
    auto* loop = Find<QCheckBox>("cbxAudioLoop");
    QVERIFY(!enable->isChecked());
    QVERIFY(!browse->isEnabled() && !loop->isEnabled());
    const int browseOff = DarkestLuma(browse, 0);
    // The left 24 pixels hold the check box's indicator, so only the label text is read.
    const int loopOff = DarkestLuma(loop, 24);
    enable->click();
    QVERIFY(browse->isEnabled());
    const int browseOn = DarkestLuma(browse, 0);
    // The enabled text must be dark (below 90), and the disabled text at least 60 lighter.
    QVERIFY2(browseOn < 90 && browseOff > browseOn + 60,
             qPrintable(QString("Browse... text: %1 enabled, %2 disabled").arg(browseOn).arg(browseOff)));
    // Loop's disabled text is compared with the enabled Browse text, since Loop cannot be enabled
    // here without a path.
    QVERIFY2(loopOff > browseOn + 60, qPrintable(QString("Loop text when disabled: %1").arg(loopOff)));
}

void VideoEditorTest::volumeMuteAndReplacementWriteTheRecord()
{
    OpenEditor();
    IKMVideoEditInfo* edit = editor_->GetEditedItem();
    editor_->tabs()->setCurrentIndex(5);
    auto* volume = Find<QSpinBox>("edtAudioVolumeShow");
    auto* slider = Find<QSlider>("sldAudioVolume");
    auto* mute = Find<QToolButton>("btnAudioMute");
    QCOMPARE(slider->value(), 100);
    TypeInto(volume, "250");
    // The box is in percent: 250 is a volume of 2.5.
    QCOMPARE(edit->GetAudioVolume(), 2.5);
    volume->clearFocus();
    QTest::mouseClick(mute, Qt::LeftButton);
    QVERIFY(mute->isChecked());
    QCOMPARE(slider->value(), 0);
    // Mute puts both the slider and the record at 0.
    QCOMPARE(edit->GetAudioVolume(), 0.0);
    QTest::mouseClick(mute, Qt::LeftButton);
    // Unmute brings back the level from before the mute: 250.
    QCOMPARE(slider->value(), 250);
    QCOMPARE(edit->GetAudioVolume(), 2.5);
    // Down to 0 by the box checks mute without its own save: unmute brings
    // back the level of the last mute.
    TypeInto(volume, "120");
    TypeInto(volume, "0");
    volume->clearFocus();
    QVERIFY(mute->isChecked());
    QTest::mouseClick(mute, Qt::LeftButton);
    // The typed 120 was not saved. Unmute brings back 250 from the last mute.
    QCOMPARE(slider->value(), 250);

    // Replacement: a cancelled dialog changes nothing; a file is taken; the
    // loop box waits for a path.
    auto* enable = Find<QCheckBox>("cbxAudioReplaceEnable");
    auto* loop = Find<QCheckBox>("cbxAudioLoop");
    auto* browse = Find<QPushButton>("btnAudioReplaceBrowse");
    // Muted first, so the next step shows that enabling replacement unmutes.
    QTest::mouseClick(mute, Qt::LeftButton);
    QVERIFY(mute->isChecked());
    enable->click();
    QVERIFY(edit->IsAudioFileOn());
    QVERIFY(!mute->isChecked()); // enabling replacement unmutes
    QCOMPARE(slider->value(), 250);
    QVERIFY(!loop->isEnabled());
    // With no files in the answer, the browse ends without a file and the path stays empty.
    responder_->files = QStringList();
    QTest::mouseClick(browse, Qt::LeftButton);
    QVERIFY(edit->GetAudioFilePath().isEmpty());
    responder_->files = QStringList{tone880_};
    QTest::mouseClick(browse, Qt::LeftButton);
    // The responder records the last request as this string.
    QCOMPARE(responder_->asked.last(), QString("open-file:Open"));
    QCOMPARE(edit->GetAudioFilePath(), tone880_);
    // Loop may become enabled only once the path is set, hence QTRY.
    QTRY_VERIFY(loop->isEnabled());
    loop->click();
    // Unticking Loop clears the file flag in the record.
    QVERIFY(!edit->GetAudioFileFlag());

    // Reset: full level, no replacement, no path, loop ticked in box and record.
    QTest::mouseClick(Find<QPushButton>("btnResetAudio"), Qt::LeftButton);
    QCOMPARE(edit->GetAudioVolume(), 1.0);
    QVERIFY(!edit->IsAudioFileOn());
    QVERIFY(edit->GetAudioFilePath().isEmpty());
    QVERIFY(edit->GetAudioFileFlag());
    QVERIFY(loop->isChecked());
    // The slider may reach 100 only after the editor updates its controls, hence QTRY.
    QTRY_COMPARE(slider->value(), 100);
}

double VideoEditorTest::RecordedRms(const std::function<void(VKMVideoEditorDlg*)>& setup, double* frequency)
{
    // A counter across calls, so each call writes its own file: sound-1.wav, sound-2.wav and so
    // on.
    static int run = 0;
    const QString wav = dir_.filePath(QString("sound-%1.wav").arg(++run));
    // Only this editor's playback writes to the WAV file. Output goes back to null after the
    // block.
    qputenv("VINDEL_AUDIO", ("wav:" + wav).toUtf8());
    {
        // The editor lives only in this block, so it is stopped and destroyed before the file is
        // read.
        VKMVideoEditorDlg editor(nullptr);
        editor.SetMediaManager(media_);
        editor.StopPlayback(item_.get());
        setup(&editor);
        editor.ShowAndPlay();
        // About 2.5 s of sound is recorded.
        QTest::qWait(2500);
        editor.StopPlayback();
    }
    qputenv("VINDEL_AUDIO", "null");
    QFile file(wav);
    // A 44-byte header and at least one second of 16-bit stereo at 44100 Hz (4 bytes per frame). A
    // shorter file returns -1, which fails the callers' level checks.
    if (!file.open(QIODevice::ReadOnly) || file.size() < 44 + 44100 * 4)
        return -1.0;
    const QByteArray bytes = file.readAll().mid(44);
    const auto* samples = reinterpret_cast<const int16_t*>(bytes.constData());
    // Each frame is two 16-bit samples, left then right, so the left sample of frame i is
    // samples[2 * i].
    const int frames = bytes.size() / 4;
    // Past the first 0.3 s (start-up), left channel.
    double sum = 0;
    int n = 0, crossings = 0;
    // 13230 frames are 0.3 s at 44100 Hz.
    for (int i = 13230; i < frames; ++i) {
        const int v = samples[2 * i];
        sum += double(v) * v;
        ++n;
        // A sign change between neighbouring samples is one zero crossing, so the first frame is
        // only a start point.
        if (i > 13230 && (samples[2 * (i - 1)] < 0) != (v < 0))
            ++crossings;
    }
    if (frequency)
        *frequency = n ? crossings / 2.0 / (n / 44100.0) : 0.0;
    // The RMS of the left channel after start-up. It is 0 if no frames remain.
    return n ? std::sqrt(sum / n) : 0.0;
}

void VideoEditorTest::soundFollowsVolumeMuteAndReplacement()
{
    double hz = 0;
    // Nothing is set, which gives the clip's sound at full level as the reference.
    const double full = RecordedRms([](VKMVideoEditorDlg*) {}, &hz);
    QVERIFY2(full > 1000, qPrintable(QString::number(full)));
    QVERIFY2(std::fabs(hz - 440) < 20, qPrintable(QString::number(hz)));
    const double half = RecordedRms(
        [](VKMVideoEditorDlg* e) {
            // A volume of 50 must give half the reference RMS, to within 5%.
            e->findChild<QSpinBox*>("edtAudioVolumeShow")->setValue(50);
        },
        nullptr);
    QVERIFY2(std::fabs(half / full - 0.5) < 0.05, qPrintable(QString::number(half / full)));
    const double muted = RecordedRms(
        [](VKMVideoEditorDlg* e) { QTest::mouseClick(e->findChild<QToolButton*>("btnAudioMute"), Qt::LeftButton); },
        nullptr);
    // Muted, the level stays below 50 of 32767.
    QVERIFY2(muted < 50, qPrintable(QString::number(muted)));
    const double unmuted = RecordedRms(
        [](VKMVideoEditorDlg* e) {
            auto* mute = e->findChild<QToolButton*>("btnAudioMute");
            // Mute and then unmute must bring the level back to the reference, to within 5%.
            QTest::mouseClick(mute, Qt::LeftButton);
            QTest::mouseClick(mute, Qt::LeftButton);
        },
        nullptr);
    QVERIFY2(std::fabs(unmuted / full - 1.0) < 0.05, qPrintable(QString::number(unmuted / full)));
    // The answer is set before the call, because the setup clicks Browse.
    responder_->files = QStringList{tone880_};
    const double replaced = RecordedRms(
        [](VKMVideoEditorDlg* e) {
            e->findChild<QCheckBox*>("cbxAudioReplaceEnable")->click();
            QTest::mouseClick(e->findChild<QPushButton*>("btnAudioReplaceBrowse"), Qt::LeftButton);
        },
        &hz);
    QVERIFY2(replaced > 1000, qPrintable(QString::number(replaced)));
    // The replacement tone's 880 Hz is heard instead of the clip's 440 Hz.
    QVERIFY2(std::fabs(hz - 880) < 30, qPrintable(QString::number(hz)));
}

void VideoEditorTest::watermarksKeepTheirOpacityAndShow()
{
    OpenEditor();
    Pause();
    IKMVideoEditInfo* edit = editor_->GetEditedItem();
    editor_->tabs()->setCurrentIndex(2);
    // While off, the text box writes nothing.
    auto* text = Find<QTextEdit>("edtTxtWaterMarkAdd");
    // While the text watermark is off, the text box leaves the record's default "Text" alone.
    text->setPlainText("ignored");
    QCOMPARE(edit->GetWatermarkText(), QString("Text"));
    Find<QCheckBox>("cbxTxtWatermarkEnable")->click();
    QVERIFY(edit->IsTextWatermarkOn());
    // Non-ASCII letters and markup-like characters are stored exactly as typed.
    const QString words = QString::fromUtf8("Ünïcødé & <b>");
    text->setPlainText(words);
    QCOMPARE(edit->GetWatermarkText(), words);
    auto* colour = Find<QComboBox>("cbbxTxtWatermarkColor");
    colour->setCurrentIndex(colour->findText("Red"));
    QCOMPARE(edit->GetTextColor().rgb(), QColor(Qt::red).rgb());
    TypeInto(Find<QSpinBox>("edtTxtWatermarkHorPos"), "200");
    TypeInto(Find<QSpinBox>("edtTxtWatermarkVerPos"), "100");
    TypeInto(Find<QSpinBox>("edtTxtWatermarkAlpha"), "50");
    Find<QSpinBox>("edtTxtWatermarkAlpha")->clearFocus();
    // The box is in percent: 50% of 255 is 127.5, stored as 128.
    QCOMPARE(edit->GetTextColor().alpha(), 128);
    QCOMPARE(edit->GetTextX(), int16_t(200));
    // Twenty ticks later the opacity is still 50 / 128.
    QTest::qWait(20 * 133 + 100);
    QCOMPARE(edit->GetTextColor().alpha(), 128);
    QCOMPARE(Find<QSlider>("sldTxtWatermarkAlpha")->value(), 50);
    QCOMPARE(Find<QSpinBox>("edtTxtWatermarkAlpha")->value(), 50);
    Dump(editor_, "text");
    // Red shows in the output near the watermark's place.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage out = Surface(editor_->effectPlayer());
            const rect_t r = editor_->effectPlayer()->GetResultRectF();
            // Output pixels per source pixel, from the result rectangle's width over the source's
            // 1280.
            const double s = (r.right - r.left) / 1280.0;
            // A 260 x 60 source-pixel area starting at the watermark's place, (200, 100).
            const QRect box(int(r.left + 200 * s), int(r.top + 100 * s), int(260 * s), int(60 * s));
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) {
                    const QRgb c = out.pixel(x, y);
                    // Red means red above green by 60 and above blue by 20.
                    if (qRed(c) > qGreen(c) + 60 && qRed(c) > qBlue(c) + 20)
                        return true;
                }
            return false;
        }(),
        10000);

    // Picture watermark: the browse answer goes in through the path box.
    PictureWatermarkInItsBox(logo_);
}

void VideoEditorTest::PictureWatermarkInItsBox(const QString& picture)
{
    IKMVideoEditInfo* edit = editor_->GetEditedItem();
    editor_->tabs()->setCurrentIndex(3);
    Find<QCheckBox>("cbxImgWatermarkEnable")->click();
    // The answer is set before Browse, which asks the responder for a file.
    responder_->files = QStringList{picture};
    QTest::mouseClick(Find<QPushButton>("btnImgWatermarkBrowse"), Qt::LeftButton);
    QCOMPARE(edit->GetPicWatermarkPath(), picture);
    TypeInto(Find<QSpinBox>("edtImgWatermarkLeftShow"), "800");
    TypeInto(Find<QSpinBox>("edtImgWatermarkTopShow"), "500");
    TypeInto(Find<QSpinBox>("edtImgWatermarkWidthShow"), "200");
    TypeInto(Find<QSpinBox>("edtImgWatermarkHeightShow"), "150");
    Find<QSpinBox>("edtImgWatermarkHeightShow")->clearFocus();
    QCOMPARE(edit->GetPicWatermarkX(), int16_t(800));
    // The typed numbers reach the record in source pixels.
    QCOMPARE(edit->GetPicWatermarkHeight(), uint16_t(150));
    // The magenta picture, scaled into its box, in the output.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage out = Surface(editor_->effectPlayer());
            const rect_t r = editor_->effectPlayer()->GetResultRectF();
            const double s = (r.right - r.left) / 1280.0;
            // The middle of the 200 x 150 box at (800, 500): 800 + 100 = 900 and 500 + 75 = 575,
            // in source pixels.
            const QRgb c = out.pixel(int(r.left + 900 * s), int(r.top + 575 * s));
            return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) > 200;
        }(),
        30000);
}

void VideoEditorTest::resetsRestoreTheDefaults()
{
    OpenEditor();
    IKMVideoEditInfo* edit = editor_->GetEditedItem();
    // Text watermark.
    editor_->tabs()->setCurrentIndex(2);
    Find<QCheckBox>("cbxTxtWatermarkEnable")->click();
    Find<QTextEdit>("edtTxtWaterMarkAdd")->setPlainText("Hello");
    TypeInto(Find<QSpinBox>("edtTxtWatermarkAlpha"), "30");
    TypeInto(Find<QSpinBox>("edtTxtWatermarkHorPos"), "70");
    Find<QSpinBox>("edtTxtWatermarkHorPos")->clearFocus();
    QTest::mouseClick(Find<QPushButton>("btnResetTxtWatermark"), Qt::LeftButton);
    QVERIFY(!edit->IsTextWatermarkOn());
    QCOMPARE(edit->GetWatermarkText(), QString("Text"));
    // After reset the colour is opaque green and the font size is 32.
    QCOMPARE(edit->GetTextColor(), QColor(0, 255, 0, 255));
    QCOMPARE(edit->GetTextFontSize(), 32);
    QCOMPARE(edit->GetTextX(), int16_t(0));
    QCOMPARE(Find<QComboBox>("cbbxTxtWatermarkSize")->currentText(), QString("32"));
    // Picture watermark.
    QTest::mouseClick(Find<QPushButton>("btnResetImgWatermark"), Qt::LeftButton);
    QVERIFY(!edit->IsPicWatermarkOn());
    QVERIFY(edit->GetPicWatermarkPath().isEmpty());
    // After reset the picture watermark is 64 x 64.
    QCOMPARE(edit->GetPicWatermarkWidth(), uint16_t(64));
    QCOMPARE(edit->GetPicWatermarkHeight(), uint16_t(64));
    // Effects: deinterlace follows the source (progressive here).
    editor_->tabs()->setCurrentIndex(4);
    TypeInto(Find<QSpinBox>("edtEffectBrightnessShow"), "30");
    Find<QSpinBox>("edtEffectBrightnessShow")->clearFocus();
    QCOMPARE(edit->GetBrightness(), 30);
    // The check box's name is spelt as it stands in the form.
    Find<QCheckBox>("cbxEffectDeinterace")->click();
    QVERIFY(edit->IsDeinterlace());
    QTest::mouseClick(Find<QPushButton>("btnResetEffect"), Qt::LeftButton);
    QCOMPARE(edit->GetBrightness(), 0);
    QCOMPARE(edit->GetFilterIndex(), 0);
    QVERIFY(!edit->IsDeinterlace());
    QTRY_COMPARE(Find<QSlider>("sldEffectBrightness")->value(), 0);
    // Crop and zoom.
    editor_->tabs()->setCurrentIndex(1);
    TypeInto(Find<QSpinBox>("edtCropTopShow"), "80");
    auto* zoom = Find<QComboBox>("cbbxCropZoom");
    // Zoom entry 3 is mode -1 in the record.
    zoom->setCurrentIndex(3);
    QCOMPARE(editor_->GetEditedItem()->GetZoomMode(), -1);
    QTest::mouseClick(Find<QPushButton>("btnResetCrop"), Qt::LeftButton);
    const KMCropRect c = edit->GetCropRect();
    QCOMPARE(c.y1, 0.0f);
    // The crop goes back to the whole picture: top 0, right edge 1280.
    QCOMPARE(c.x2, 1280.0f);
    QCOMPARE(editor_->GetEditedItem()->GetZoomMode(), 0);
    QTRY_COMPARE(Find<QSpinBox>("edtCropTopShow")->value(), 0);
    // Trim.
    editor_->tabs()->setCurrentIndex(0);
    TypeInto(Find<QLineEdit>("edtTrimStart"), "00:00:03.000");
    QTest::mouseClick(Find<QPushButton>("btnResetTrim"), Qt::LeftButton);
    QCOMPARE(edit->GetTrimStart()->GetSeconds(), 0.0);
    // The trim end goes back to the clone's full length.
    QCOMPARE(edit->GetTrimEnd()->GetSeconds(), editor_->GetEditedItem()->GetDuration()->GetSeconds());
    QCOMPARE(editor_->trimBar()->GetTrimStartRatio(), 0.0);
}

void VideoEditorTest::cancelLeavesTheItemAsItWas()
{
    // Copied before the editor opens, as the state Cancel must keep.
    CKMVideoItem copy(*item_);
    OpenEditor();
    IKMVideoEditInfo* edit = editor_->GetEditedItem();
    QTest::mouseClick(Find<QToolButton>("btnMirrow"), Qt::LeftButton);
    QTest::mouseClick(Find<QToolButton>("btnVerReverse"), Qt::LeftButton);
    // Brightness is written straight into the clone's record, not through the boxes.
    edit->SetBrightness(40);
    QVERIFY(edit->IsMirror() && edit->IsVertical());
    CancelLeaves(copy);
    // The editor opens again on the same item.
    OpenEditor();
    // Opened again on the same item, nothing from the cancelled session remains.
    QVERIFY(!editor_->GetEditedItem()->IsMirror());
}

void VideoEditorTest::okHandsTheEditedClone()
{
    CKMVideoItem copy(*item_);
    OpenEditor();
    CKMVideoItem* taken = nullptr;
    // The source page's slot on accepted(): it takes the clone.
    connect(editor_, &QDialog::accepted, this, [&] { taken = editor_->TakeEditedItem(); });
    editor_->tabs()->setCurrentIndex(1);
    TypeInto(Find<QSpinBox>("edtCropLeftShow"), "100");
    TypeInto(Find<QSpinBox>("edtCropTopShow"), "40");
    // Left 100 and width 900 put the right edge at 1000, as the checks after OK show.
    TypeInto(Find<QSpinBox>("edtCropWidthShow"), "900");
    QTest::mouseClick(Find<QToolButton>("btnMirrow"), Qt::LeftButton);
    editor_->tabs()->setCurrentIndex(4);
    auto* effect = Find<QComboBox>("cbbxEffectSelect");
    // In the record, Invert is filter index 5.
    effect->setCurrentIndex(effect->findText("Invert"));
    TypeInto(Find<QSpinBox>("edtEffectBrightnessShow"), "30");
    editor_->tabs()->setCurrentIndex(2);
    Find<QCheckBox>("cbxTxtWatermarkEnable")->click();
    Find<QTextEdit>("edtTxtWaterMarkAdd")->setPlainText("OK 4 s");
    TypeInto(Find<QSpinBox>("edtTxtWatermarkHorPos"), "60");
    TypeInto(Find<QSpinBox>("edtTxtWatermarkVerPos"), "50");
    editor_->tabs()->setCurrentIndex(3);
    Find<QCheckBox>("cbxImgWatermarkEnable")->click();
    responder_->files = QStringList{logo_};
    QTest::mouseClick(Find<QPushButton>("btnImgWatermarkBrowse"), Qt::LeftButton);
    TypeInto(Find<QSpinBox>("edtImgWatermarkLeftShow"), "500");
    TypeInto(Find<QSpinBox>("edtImgWatermarkTopShow"), "300");
    TypeInto(Find<QSpinBox>("edtImgWatermarkWidthShow"), "128");
    TypeInto(Find<QSpinBox>("edtImgWatermarkHeightShow"), "128");
    Find<QSpinBox>("edtImgWatermarkHeightShow")->clearFocus();

    // The output preview at 3 s, paused there by a click on the trim bar.
    Pause();
    VKMVideoTrimBar* bar = editor_->trimBar();
    // A click at 0.3 of the bar moves to 3 s on the 10 s clip.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->PointOfFraction(0.3), bar->height() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(editor_->framePlayer()->GetPositionMs() - 3000) < 20, 10000);
    // Time for the output preview to draw the picture at 3 s with all edits.
    QTest::qWait(800);
    const rect_t r = editor_->effectPlayer()->GetResultRectF();
    // Only the result rectangle is kept: left and top rounded up, right and bottom rounded down
    // and less one, so no partly covered edge pixels remain.
    const QImage preview = Surface(editor_->effectPlayer())
                               .copy(QRect(QPoint(int(std::ceil(r.left)), int(std::ceil(r.top))),
                                           QPoint(int(r.right) - 1, int(r.bottom) - 1)));
    QVERIFY(!preview.isNull());

    QTest::mouseClick(editor_->findChild<QDialogButtonBox*>("btnBoxFinish")->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QTRY_VERIFY(!editor_->isVisible());
    QVERIFY(taken);
    std::unique_ptr<CKMVideoItem> clone(taken);
    QVERIFY(item_->HasSameEdits(copy));
    // The item is untouched, and the clone carries the edits.
    QVERIFY(!clone->HasSameEdits(copy));
    QCOMPARE(clone->GetCropRect().x1, 100.0f);
    QCOMPARE(clone->GetCropRect().x2, 1000.0f);
    QVERIFY(clone->IsMirror());
    QCOMPARE(clone->GetFilterIndex(), 5);
    QCOMPARE(clone->GetBrightness(), 30);
    // The opener copies the edits into its item.
    item_->CopyFrom(*clone);
    QVERIFY(item_->HasSameEdits(*clone));
    QVERIFY(editor_->GetEditedItem() == nullptr);

    // The disc's road: the item's rebuilt timeline shows at 3 s what the
    // output preview showed (only the scalers differ).
    item_->BuildTimeline(true, false);
    IAVSource* source = media_->OpenSource(item_->GetTimelinePath().toUtf8().constData());
    QVERIFY(source);
    IAVPlaySource* play = source->CreatePlaySource(0, 0, -1);
    QVERIFY(play);
    const QString grabbed = dir_.filePath("timeline-3s.png");
    {
        // The grabber lives only in this block, so it is gone before the play source and the
        // source are released.
        CKMAVBaseGrapPic grabber(play, false);
        QVERIFY(grabber.GrabFrame(3000));
        QVERIFY(grabber.SaveImage(grabbed.toUtf8().constData(), 5, -1, -1));
    }
    play->Release();
    source->Release();
    QImage disc(grabbed);
    int32_t padH = 0, padV = 0;
    // The zoom padding on each side, in the same units as the crop rectangle.
    item_->ComputeZoomPadding(false, &padH, &padV);
    const KMCropRect kept = item_->GetCropRect();
    const QSize common = preview.size();
    // The disc's picture in the preview's frame: the zoom padding cut off,
    // scaled to the preview's size.
    auto framed = [&](const QImage& picture) {
        // Picture pixels per crop unit across the crop plus padding on both sides. For example, a
        // 1000-pixel-wide picture with a crop width of 900 and padH 50 gives sx 1.0, and 50 pixels
        // are cut from each side.
        const double sx = picture.width() / double(kept.x2 - kept.x1 + 2 * padH);
        const double sy = picture.height() / double(kept.y2 - kept.y1 + 2 * padV);
        return picture
            .copy(QRect(int(std::lround(padH * sx)), int(std::lround(padV * sy)),
                        int(std::lround((kept.x2 - kept.x1) * sx)), int(std::lround((kept.y2 - kept.y1) * sy))))
            .scaled(common, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    };
    const QImage b = preview.convertToFormat(QImage::Format_RGB32);
    // PSNR of an image against the preview b over all three channels. The mean squared error is
    // per channel sample.
    auto psnrOf = [&](const QImage& a) {
        double mse = 0;
        for (int y = 0; y < common.height(); ++y)
            for (int x = 0; x < common.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                mse += std::pow(qRed(p) - qRed(q), 2) + std::pow(qGreen(p) - qGreen(q), 2) +
                       std::pow(qBlue(p) - qBlue(q), 2);
            }
        mse /= 3.0 * common.width() * common.height();
        // For example, an error of 20.7 gives 10 * log10(65025 / 20.7), about 35 dB. Identical
        // images give 99.
        return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
    };
    const QImage a = framed(disc);
    const double psnr = psnrOf(a);
    if (!qEnvironmentVariableIsEmpty("EDITOR_TEST_DUMP")) {
        a.save(qEnvironmentVariable("EDITOR_TEST_DUMP") + "/ok-disc.png");
        b.save(qEnvironmentVariable("EDITOR_TEST_DUMP") + "/ok-preview.png");
    }
    // Only the scalers differ: colours, crop, mirror and watermarks agree.
    QVERIFY2(psnr > 35.0, qPrintable(QString("PSNR %1 dB").arg(psnr)));

    // Through the converter: trimmed to 2-6 s, the title lasts 4 s and its
    // picture at 1 s is the one the preview showed at 3 s.
    item_->SetTrimStart(CBaseTime(2.0), false);
    item_->SetTrimEnd(CBaseTime(6.0), false);
    item_->BuildTimeline(true, false);
    const QString mpg = dir_.filePath("title.mpg");
    {
        IProfile* profile = CreateProfile();
        QVERIFY(profile);
        // The PAL profile comes from the program folder.
        const QString profileFile = QString::fromStdString(testsupport::ProgramFolder()) + "/Profile/PAL.xml";
        QVERIFY(profile->LoadFromFile(profileFile.toUtf8().constData()));
        IAVConverter* converter = CreateAVConverter(media_);
        QVERIFY(converter);
        converter->SetRunMode(1);
        QCOMPARE(converter->AddTask(item_->GetTimelinePath().toUtf8().constData(), mpg.toUtf8().constData(), profile,
                                    0, 0),
                 0);
        converter->SetCpuCores(2);
        converter->SetMaxProcesses(1);
        QVERIFY(converter->Start());
        // Up to five minutes for the conversion.
        QTRY_VERIFY_WITH_TIMEOUT(!converter->IsBusy(), 300000);
        // The task's state is read before the converter is released.
        const uint32_t state = converter->GetTaskInfo(0)->state;
        converter->Release();
        profile->Release();
        QCOMPARE(state, uint32_t(kTaskFinished));
    }
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", mpg});
    QVERIFY(probe.waitForFinished(60000));
    const double seconds = probe.readAllStandardOutput().trimmed().toDouble();
    // 4 s to within 40 ms, one picture at 25 pictures per second.
    QVERIFY2(std::abs(seconds - 4.0) <= 0.04 + 1e-6, qPrintable(QString("title lasts %1 s").arg(seconds)));
    const QString brioPng = dir_.filePath("title-1s.png");
    // Picture 25 is at 1 s of the title, which is 3 s of the source after the 2 s trim. The comma
    // is escaped for the filter syntax. Scaling to the timeline grab's size lets framed cut it the
    // same way.
    QVERIFY(Ffmpeg({"-i", mpg, "-vf", QString("select=eq(n\\,25),scale=%1:%2:flags=bicubic").arg(disc.width()).arg(disc.height()),
                    "-frames:v", "1", brioPng}));
    const QImage brio = framed(QImage(brioPng));
    const double brioPsnr = psnrOf(brio);
    if (!qEnvironmentVariableIsEmpty("EDITOR_TEST_DUMP"))
        brio.save(qEnvironmentVariable("EDITOR_TEST_DUMP") + "/ok-brio.png");
    qInfo("preview against the timeline %.1f dB, against the converted title %.1f dB", psnr, brioPsnr);
    // A lower bar than the timeline's 35 dB, because this picture has gone through the converter's
    // encoding.
    QVERIFY2(brioPsnr > 30.0, qPrintable(QString("converted PSNR %1 dB").arg(brioPsnr)));
}

void VideoEditorTest::CancelLeaves(const CKMVideoItem& copy)
{
    QTest::mouseClick(editor_->findChild<QDialogButtonBox*>("btnBoxFinish")->button(QDialogButtonBox::Cancel),
                      Qt::LeftButton);
    QTRY_VERIFY(!editor_->isVisible());
    QVERIFY(item_->HasSameEdits(copy));
    // The item is not mirrored, whatever the session did to its clone.
    QVERIFY(!item_->IsMirror());
    QVERIFY(editor_->GetEditedItem() == nullptr);
}

void VideoEditorTest::ExpectResponsive()
{
    // In 3 s a 100 ms timer would fire about 30 times. Five ticks are enough to show the event
    // loop is not blocked.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(100);
    QTest::qWait(3000);
    QVERIFY2(ticks >= 5, qPrintable(QString("%1 ticks in 3 s").arg(ticks)));
}

void VideoEditorTest::badVideosLeaveTheEditorWorking_data()
{
    QTest::addColumn<QString>("path");
    // Whether both previews must show pictures, and the picture width the
    // crop ranges must come from (0: none known).
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<int>("width");
    // The middle third of a transport stream overwritten with noise.
    const QString corrupt = dir_.filePath("corrupt.ts");
    // 6 s of MPEG-2 video in a transport stream.
    QVERIFY(Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=6", "-c:v", "mpeg2video",
                    "-q:v", "4", corrupt}));
    {
        QFile f(corrupt);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        // The middle third of the file is overwritten. Its first and last thirds stay intact.
        QVERIFY(f.seek(size / 3));
        QByteArray noise(int(size / 3), '\0');
        // Unsigned: the index times the step passes INT_MAX in a file this size.
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((uint32_t(i) * 7919u + 13u) & 0xFFu);
        // The noise pattern is the same on every run.
        QVERIFY(f.write(noise) == noise.size());
    }
    QTest::newRow("corrupt mid-way") << corrupt << true << 640;

    const QString empty = dir_.filePath("empty.mp4");
    {
        QFile f(empty);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // An empty file: no pictures and no known width.
    QTest::newRow("zero-length") << empty << false << 0;

    const QString one = dir_.filePath("one picture.mp4");
    QVERIFY(Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-frames:v", "1", "-pix_fmt", "yuv420p",
                    one}));
    // A single picture: the previews need not show it, but the crop width must be 320.
    QTest::newRow("one picture") << one << false << 320;

    const QString uhd = dir_.filePath("uhd.mp4");
    QVERIFY(Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=25:duration=2", "-c:v", "libx264",
                    "-preset", "ultrafast", "-pix_fmt", "yuv420p", uhd}));
    QTest::newRow("3840 x 2160") << uhd << true << 3840;

    // Shot upright on a phone: stored 320 x 240 with a 90 degree display rotation.
    const QString upright = dir_.filePath("upright.mp4");
    const QString rotated = dir_.filePath("rotated.mp4");
    QVERIFY(Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=3", "-c:v", "libx264", "-preset",
                    "ultrafast", "-pix_fmt", "yuv420p", upright}));
    QVERIFY(Ffmpeg({"-i", upright, "-c", "copy", "-metadata:s:v", "rotate=90", rotated}));
    // A width of -1 means the expected width is read from the item below.
    QTest::newRow("rotated") << rotated << true << -1;
}

void VideoEditorTest::badVideosLeaveTheEditorWorking()
{
    QFETCH(QString, path);
    QFETCH(bool, pictures);
    QFETCH(int, width);
    item_.reset(OpenItem(path));
    // A copy of the freshly opened item, for CancelLeaves at the end.
    const CKMVideoItem copy(*item_);

    editor_->SetMediaManager(media_);
    QVERIFY(editor_->StopPlayback(item_.get()));
    // A video that cannot be opened leaves its reason pending (black previews).
    if (!pictures && width != 320)
        QVERIFY(GetKalvoException()->GetCode() != 0);
    editor_->ShowAndPlay();
    QVERIFY(QTest::qWaitForWindowExposed(editor_));
    // The dump pictures are named after the data row.
    Dump(editor_, QTest::currentDataTag());
    if (pictures) {
        QTRY_VERIFY_WITH_TIMEOUT(NotBlack(Surface(editor_->framePlayer())), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(NotBlack(Surface(editor_->effectPlayer())), 30000);
    }
    ExpectResponsive();
    IKMVideoEditInfo* edit = editor_->GetEditedItem();
    QVERIFY(edit);
    // The crop ranges come from the item (a rotated video's as the item sees it).
    if (width < 0)
        width = int(item_->GetWidth());
    editor_->tabs()->setCurrentIndex(1);
    if (width > 0)
        QCOMPARE(Find<QSpinBox>("edtCropWidthShow")->maximum(), width);

    // The controls still work: play, pause, stop, a flip, a typed trim.
    QTest::mouseClick(Find<QToolButton>("btnPlay"), Qt::LeftButton);
    QTest::mouseClick(Find<QToolButton>("btnPlay"), Qt::LeftButton);
    QTest::mouseClick(Find<QToolButton>("btnStop"), Qt::LeftButton);
    QTest::mouseClick(Find<QToolButton>("btnMirrow"), Qt::LeftButton);
    QVERIFY(edit->IsMirror());
    editor_->tabs()->setCurrentIndex(0);
    TypeInto(Find<QLineEdit>("edtTrimStart"), "00:00:00.500");
    // Whatever the clip's length, the typed 0.5 s start is held within the clip and not past the
    // end.
    QVERIFY(edit->GetTrimStart()->GetSeconds() <= item_->GetDuration()->GetSeconds());
    QVERIFY(edit->GetTrimStart()->GetSeconds() <= edit->GetTrimEnd()->GetSeconds());
    ExpectResponsive();

    // Cancel: the item is as it was.
    CancelLeaves(copy);
}

// A clip whose file went away after import: the editor says so and opens
// nothing; a clip that is there but cannot be opened opens with both
// previews black. Neither shows the picture of the clip edited before.
void VideoEditorTest::aClipWhoseFileIsGoneOpensNothing()
{
    QStringList texts;
    // Every dialog shown during the test adds its caption text here and is answered with Accepted.
    responder_->onDialog = [&texts](QDialog* box) {
        if (auto* caption = box->findChild<QLabel*>("lblCaption"))
            texts << caption->text();
        return int(QDialog::Accepted);
    };
    auto bothBlack = [this] {
        return !NotBlack(Surface(editor_->framePlayer())) && !NotBlack(Surface(editor_->effectPlayer()));
    };

    const QString empty = dir_.filePath("nothing inside.mp4");
    {
        QFile f(empty);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // An ordinary clip is opened first, so the previews have already drawn pictures before the
    // unreadable one.
    OpenEditor();
    QTest::keyClick(editor_, Qt::Key_Escape);
    QTRY_VERIFY(!editor_->isVisible());
    std::unique_ptr<CKMVideoItem> unreadable(OpenItem(empty));
    QVERIFY(editor_->StopPlayback(unreadable.get()));
    editor_->ShowAndPlay();
    QVERIFY(QTest::qWaitForWindowExposed(editor_));
    // The file is there but holds nothing: both previews turn black within 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(bothBlack(), 5000);
    // A file that is present but unreadable brings no message.
    QVERIFY(texts.isEmpty());
    QTest::keyClick(editor_, Qt::Key_Escape);
    QTRY_VERIFY(!editor_->isVisible());

    const QString vanishing = dir_.filePath("vanishing clip.mkv");
    QVERIFY(QFile::copy(clip_, vanishing));
    // The item is opened while its file exists, and then the file is deleted.
    std::unique_ptr<CKMVideoItem> gone(OpenItem(vanishing));
    QVERIFY(QFile::remove(vanishing));
    OpenEditor();
    QTest::keyClick(editor_, Qt::Key_Escape);
    QTRY_VERIFY(!editor_->isVisible());
    const CKMVideoItem copy(*gone);
    // StopPlayback refuses the item and shows one message, which names the file.
    QVERIFY(!editor_->StopPlayback(gone.get()));
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].contains("missing") && texts[0].contains("vanishing clip.mkv"), qPrintable(texts[0]));
    QVERIFY(editor_->GetEditedItem() == nullptr);
    editor_->ShowAndPlay();
    QTest::qWait(300);
    // After the refusal, ShowAndPlay leaves the dialog hidden.
    QVERIFY(!editor_->isVisible());
    QVERIFY(bothBlack());
    // The refused item's edits are unchanged.
    QVERIFY(gone->HasSameEdits(copy));
    // The next clip that is there opens as usual.
    OpenEditor();
}

// A flip button clicked, the editor closed with the mouse still on it: the
// next session, for a clip without flips, shows both buttons at rest.
void VideoEditorTest::flipButtonsStartAtRestForTheNextClip()
{
    OpenEditor();
    auto* mirror = Find<QToolButton>("btnMirrow");
    // The button's look at rest, before hover or click.
    const QImage rest = mirror->grab().toImage();
    QTest::mouseMove(mirror);
    QTRY_VERIFY(mirror->underMouse());
    QTest::mouseClick(mirror, Qt::LeftButton);
    QVERIFY(editor_->GetEditedItem()->IsMirror());
    // Once checked, and under the mouse, the button looks different from its resting look.
    QVERIFY(mirror->grab().toImage() != rest);
    // Closed with the mouse still over the button.
    QTest::keyClick(editor_, Qt::Key_Escape);
    QTRY_VERIFY(!editor_->isVisible());

    OpenEditor();
    QVERIFY(!editor_->GetEditedItem()->IsMirror());
    QVERIFY(!mirror->isDown() && !mirror->underMouse() && !mirror->hasFocus());
    // Pixel for pixel the same as the resting look from the first session.
    QCOMPARE(mirror->grab().toImage(), rest);
}

// Both previews of a paused clip, whole windows: the picture where the
// clip's display shape puts it (stored size, sample aspect, rotation) and
// black bars around it.
void VideoEditorTest::bothPreviewsShowEverySourceInItsShape_data()
{
    QTest::addColumn<int>("index");
    // The clips of the table: the editor edits videos.
    for (size_t i = 0; i < shapesources::Sources().size(); ++i)
        if (!shapesources::Sources()[i].photo)
            QTest::newRow(shapesources::Sources()[i].name) << int(i);
}

void VideoEditorTest::bothPreviewsShowEverySourceInItsShape()
{
    QFETCH(int, index);
    // The table entry for this row. Its index came from the data function.
    const shapesources::ShapeSource& source = shapesources::Sources()[size_t(index)];
    QString why;
    // A 4 s clip of this shape. On failure, why holds the reason.
    const QString clip = shapesources::MakeSource(dir_.path(), source, 4.0, &why);
    QVERIFY2(!clip.isEmpty(), qPrintable(why));
    item_.reset(OpenItem(clip));
    OpenEditor();
    Pause();
    // The same check for both players.
    for (QWidget* window : {static_cast<QWidget*>(editor_->framePlayer()), static_cast<QWidget*>(editor_->effectPlayer())}) {
        const QRectF expected =
            shapesources::PictureRect(source.DisplayAspect(), QSizeF(window->size()), double(window->width()) / window->height());
        shapesources::ShapeMeasure shown;
        // Within a pixel of where the shape puts it, nothing but black around it.
        auto measured = [&] {
            const QImage image = Surface(window);
            if (image.isNull())
                return false;
            shown = shapesources::Measure(image.copy(window->rect()), expected);
            return shown.rectError <= 1.0 && shown.brightestBar <= 16.0;
        };
        // Waits up to 10 s for the picture to settle. The last measurement is logged and checked
        // either way.
        if (!QTest::qWaitFor(measured, 10000))
            qInfo("the picture did not settle where it belongs");
        const char* name = window == editor_->framePlayer() ? "Original Preview" : "Output Preview";
        qInfo("[shape] %-16s %-44s worst edge %.2f px, brightest bar %.1f (%s)", name, source.name, shown.rectError,
              shown.brightestBar, qPrintable(shown.brightestAt));
        QVERIFY2(shown.rectError <= 1.0 && shown.brightestBar <= 16.0,
                 qPrintable(QString(name) + ": " + shapesources::Describe(shown, expected)));
    }
}

void VideoEditorTest::hugeWatermarkPictureShowsInItsBox()
{
    const QString huge = dir_.filePath("huge 8000.png");
    {
        // An 8000 x 8000 magenta picture as the watermark source.
        QImage picture(8000, 8000, QImage::Format_RGB32);
        picture.fill(QColor(255, 0, 255));
        QVERIFY(picture.save(huge));
    }
    CKMVideoItem copy(*item_);
    OpenEditor();
    PictureWatermarkInItsBox(huge);
    // Playing on, and the window answers.
    ExpectResponsive();
    const qint64 at = editor_->framePlayer()->GetPositionMs();
    // Playback goes on with the huge watermark.
    QTRY_VERIFY_WITH_TIMEOUT(editor_->framePlayer()->GetPositionMs() != at, 10000);
    CancelLeaves(copy);
}

void VideoEditorTest::screenshots()
{
    const QByteArray out = qgetenv("DVDSTUDIO_SCREENSHOT_DIR");
    // Without the screenshot folder variable the whole slot is skipped.
    if (out.isEmpty())
        QSKIP("set DVDSTUDIO_SCREENSHOT_DIR to save the editor's pictures");
    OpenEditor();
    // Time for the previews to show a picture before the first shot.
    QTest::qWait(1500);
    auto shoot = [&](const char* name) {
        // Each shot waits 600 ms, so the last change has been drawn.
        QTest::qWait(600);
        QVERIFY(editor_->grab().save(QString::fromUtf8(out) + "/video-editor-" + name + ".png"));
    };
    shoot("trim");
    IKMVideoEditInfo* edit = editor_->GetEditedItem();
    // The trim is written straight into the record, not typed into the boxes.
    edit->SetTrimStart(CBaseTime(2.0), false);
    edit->SetTrimEnd(CBaseTime(7.5), false);
    editor_->tabs()->setCurrentIndex(1);
    TypeInto(Find<QSpinBox>("edtCropLeftShow"), "160");
    TypeInto(Find<QSpinBox>("edtCropWidthShow"), "960");
    Find<QSpinBox>("edtCropWidthShow")->clearFocus();
    shoot("crop");
    editor_->tabs()->setCurrentIndex(2);
    Find<QCheckBox>("cbxTxtWatermarkEnable")->click();
    Find<QTextEdit>("edtTxtWaterMarkAdd")->setPlainText(QString::fromUtf8("Sommerfest 2026 – Ünïcødé"));
    TypeInto(Find<QSpinBox>("edtTxtWatermarkHorPos"), "60");
    TypeInto(Find<QSpinBox>("edtTxtWatermarkVerPos"), "40");
    Find<QSpinBox>("edtTxtWatermarkVerPos")->clearFocus();
    shoot("text-watermark");
    editor_->tabs()->setCurrentIndex(3);
    Find<QCheckBox>("cbxImgWatermarkEnable")->click();
    responder_->files = QStringList{logo_};
    QTest::mouseClick(Find<QPushButton>("btnImgWatermarkBrowse"), Qt::LeftButton);
    TypeInto(Find<QSpinBox>("edtImgWatermarkLeftShow"), "700");
    TypeInto(Find<QSpinBox>("edtImgWatermarkTopShow"), "480");
    Find<QSpinBox>("edtImgWatermarkTopShow")->clearFocus();
    shoot("picture-watermark");
    editor_->tabs()->setCurrentIndex(4);
    auto* effect = Find<QComboBox>("cbbxEffectSelect");
    effect->setCurrentIndex(effect->findText("Gray"));
    shoot("effect");
    editor_->tabs()->setCurrentIndex(5);
    shoot("audio");
}

QTEST_MAIN(VideoEditorTest)
#include "video_editor_test.moc"
