// The background, background music and title thumbnail dialogs on real
// media with the real frame and music players; file dialogs and boxes are
// answered by the test.
#include "CKMMenuBGPlayItem.h"
#include "CKMMenuThumbnailPlayItem.h"
#include "RecordingResponder.h"
#include "VKMBGFrameSettingDlg.h"
#include "VKMBGMusicSettingDlg.h"
#include "VKMCustomThumbnailDlg.h"
#include "vkmframeplayer.h"
#include "VBaseTitleBar.h"
#include "VRichMessageBox.h"
#include "ckmmenubgframe.h"
#include "ckmmenubgmusic.h"
#include "ckmmenuthumbnail.h"
#include "ckmmusicplayitem.h"
#include "DialogControls.h"
#include "dialogs_support.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include <functional>

using namespace dialogcontrols;
using namespace dialogtests;

namespace {

// Writes plain text under a .mp4 name so the dialogs have a file that exists but cannot be read as
// media. Each call rewrites the same path; if the file cannot be opened for writing, the path is
// still returned, and whatever is already there is used.
QString TextFileAsVideo()
{
    const QString path = Folder() + "/text as video.mp4";
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("not a video at all\n");
    return path;
}

// A page background as the menu manager leaves it: the template's picture,
// editable, with the template's values saved.
void TemplateBackground(CKMMenuBGFrame& page)
{
    // Static, so the 720x540 template picture is made once per test run and shared by every page
    // that calls this helper.
    static const QString picture =
        QString::fromStdString(mediafixtures::MakePicture(S(Folder() + "/template bg.png"), 720, 540, 0xFF203040));
    // SaveCopy is the last call so that it runs after the editable flag, both paths and the media
    // type have been set.
    page.SetEditable(true);
    page.SetSourcePath(picture);
    page.SetImagePath(picture);
    page.SetMediaType(1);
    page.SaveCopy();
}

// A title's thumbnail button as the menu manager leaves it: the default.
void DefaultThumbnail(CKMMenuThumbnail& button, const QString& video = QString())
{
    // SaveSettings is the last call for the same reason: the source kind, and the video when one
    // is given, are set first.
    button.SetSourceKind(1);
    if (!video.isEmpty())
        button.SetVideoPath(video);
    button.SaveSettings();
}

// A dialog given the media manager and what it edits, then shown.
void ShowOn(VKMBGFrameSettingDlg& dialog, CKMMenuBGFrame& page)
{
    // The media manager and the edited object are handed over before show(), so the dialog already
    // has both when it is displayed.
    dialog.SetAVManager(Media());
    dialog.SetBGFrame(&page);
    dialog.show();
}

void ShowOn(VKMCustomThumbnailDlg& dialog, CKMMenuThumbnail& button)
{
    dialog.SetAVManager(Media());
    dialog.SetThumbnail(&button);
    dialog.show();
}

QImage Picture(const QString& path)
{
    // Converting to RGB32 gives pixel() the same format for every saved image, so the colour
    // checks do not depend on how the dialog wrote the file.
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

} // namespace

class MenuDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Fails the whole run early if the media manager or the colour clip or music fixtures
        // cannot be made, since every test below needs them.
        ApplySkin();
        QVERIFY(Media());
        QVERIFY(!ColourClip().isEmpty());
        QVERIFY(!TwoToneMusic().isEmpty());
    }

    void backgroundPictureIsFittedOnBlack()
    {
        RecordingResponder responder;
        CKMMenuBGFrame page;
        TemplateBackground(page);
        VKMBGFrameSettingDlg dialog;
        ShowOn(dialog, page);
        QVERIFY(Child<QRadioButton>(&dialog, "rbtnDefault")->isChecked());
        QVERIFY(!Child<QCheckBox>(&dialog, "cbxApplyToAll")->isEnabled());

        Click(&dialog, "rbtnPicture");
        responder.files = QStringList{YellowPicture()};
        Click(&dialog, "btnBrowsePicture");
        QVERIFY(dialog.GetPreviewItem());
        QCOMPARE(dialog.GetPreviewItem()->GetMediaKind(), 2);
        QVERIFY(!Child<QFrame>(&dialog, "frameTool")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(OkButton(&dialog)->isEnabled(), 5000);
        Click(&dialog, "cbxApplyToAll");
        QVERIFY(dialog.IsApplyToAll());
        // The dialog accepts only after the checks above have passed: the preview item is a
        // picture (kind 2), the clip tools are disabled for a still, and OK has become enabled.
        QTest::mouseClick(OkButton(&dialog), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        CKMMenuBGFrame* edited = dialog.GetBGFrame();
        QCOMPARE(edited->GetKind(), 3);
        // The picture is 1000x500 and is fitted into 720x540: 1000→720 scales by 0.72, so 500→360
        // rows, which leaves (540−360)/2 = 90 black rows above and below. Row 95 is therefore
        // yellow, row 85 is black, and row 455 (past 450) is black.
        const QImage fitted = Picture(edited->GetImagePath());
        QCOMPARE(fitted.size(), QSize(720, 540));
        QVERIFY(Near(fitted.pixel(360, 270), qRgb(255, 255, 0)));
        QVERIFY(Near(fitted.pixel(360, 95), qRgb(255, 255, 0)));
        QVERIFY(Near(fitted.pixel(360, 85), qRgb(0, 0, 0)));
        QVERIFY(Near(fitted.pixel(360, 455), qRgb(0, 0, 0)));
        // The page itself is untouched until the canvas takes the copy.
        QCOMPARE(page.GetKind(), 0);
    }

    void backgroundClipWritesOneClipTimelineAndItsFirstFrame()
    {
        RecordingResponder responder;
        CKMMenuBGFrame page;
        TemplateBackground(page);
        VKMBGFrameSettingDlg dialog;
        dialog.SetAVManager(Media());
        bool askedRatio = false;
        // The handler answers the dialog's frame-ratio query with wide=false, and askedRatio
        // records that the dialog asked at all. It must be connected before the frame is set and
        // OK is pressed.
        connect(&dialog, &VKMBGFrameSettingDlg::signal_queryDVDFrameRatio, this, [&](bool& wide) {
            askedRatio = true;
            wide = false;
        });
        dialog.SetBGFrame(&page);
        dialog.show();
        Click(&dialog, "rbtnVideo");
        responder.files = QStringList{ColourClip()};
        Click(&dialog, "btnBrowseVideo");
        QVERIFY(dialog.GetPreviewItem());
        QVERIFY(Child<QFrame>(&dialog, "frameTool")->isEnabled());
        auto* start = Child<QTimeEdit>(&dialog, "edtStartTime");
        auto* end = Child<QTimeEdit>(&dialog, "edtEndTime");
        // The clip is 6 s long. The start can go no further than 5 s, because a clip must run at
        // least 1 s.
        QCOMPARE(start->maximumTime(), QTime(0, 0, 5));
        QCOMPARE(end->maximumTime(), QTime(0, 0, 6));
        QCOMPARE(end->time(), QTime(0, 0, 6));
        QCOMPARE(Child<QLineEdit>(&dialog, "edtVideoPath")->text(), QDir::toNativeSeparators(ColourClip()));

        // The end is set before the start. With this order the start of 2 s always stays below the
        // end, which would not hold after the reset below if the start were set first.
        end->setTime(QTime(0, 0, 4));
        start->setTime(QTime(0, 0, 2));
        QCOMPARE(dialog.GetPreviewItem()->GetClipStart().GetMilliseconds(), 2000);
        QCOMPARE(dialog.GetPreviewItem()->GetClipEnd().GetMilliseconds(), 4000);
        // An end before the start yields to the 1 s minimum.
        end->setTime(QTime(0, 0, 1));
        // The end is asked for 1 s while the start is at 2 s. Afterwards the end reads 2 s and the
        // start reads 1 s, which keeps the 1 s gap.
        QCOMPARE(end->time(), QTime(0, 0, 2));
        QCOMPARE(start->time(), QTime(0, 0, 1));
        end->setTime(QTime(0, 0, 4));
        start->setTime(QTime(0, 0, 2));

        QTRY_VERIFY_WITH_TIMEOUT(OkButton(&dialog)->isEnabled(), 5000);
        QTest::mouseClick(OkButton(&dialog), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(askedRatio);
        CKMMenuBGFrame* edited = dialog.GetBGFrame();
        QCOMPARE(edited->GetKind(), 1);
        QCOMPARE(edited->GetRawSourcePath(), QDir::toNativeSeparators(ColourClip()));
        const QImage still = Picture(edited->GetImagePath());
        QCOMPARE(still.size(), QSize(720, 540));
        // The still is the clip's first frame, fitted into 720x540. The 1920x800 clip scaled to
        // 720 wide is 300 rows high, so rows above 120 are black bars.
        QVERIFY2(Near(still.pixel(360, 270), qRgb(0, 128, 0), 60), "the clip's first frame is green");
        QVERIFY(Near(still.pixel(360, 100), qRgb(0, 0, 0)));

        QFile seix(edited->GetSeixPath());
        QVERIFY(seix.open(QIODevice::ReadOnly));
        const QByteArray xml = seix.readAll();
        QVERIFY2(xml.contains("start=\"2000\"") && xml.contains("end=\"4000\""), xml.constData());
        // With wide=false the timeline pads the 1920x800 clip to 4:3: 1920/(4/3) = 1440 rows, and
        // (1440−800)/2 = 320 rows on each of two sides.
        QVERIFY2(xml.contains("pad=\"0 320 0 320\""), xml.constData());
        QCOMPARE(xml.count("<clip "), 1);
    }

    void videoFrameWritesNoTimeline()
    {
        RecordingResponder responder;
        CKMMenuBGFrame page;
        TemplateBackground(page);
        VKMBGFrameSettingDlg dialog;
        ShowOn(dialog, page);
        Click(&dialog, "rbtnVideo");
        responder.files = QStringList{ColourClip()};
        Click(&dialog, "btnBrowseVideo");
        Click(&dialog, "cbxUseVideoFrame");
        // Ticking "use video frame" switches the preview item to kind 2 while the same clip stays
        // loaded.
        QCOMPARE(dialog.GetPreviewItem()->GetKind(), 2);
        // The frame at 5000 ms is the still that gets saved; the test expects it to be blue.
        dialog.GetFramePlayer()->Seek(5000);
        QTRY_VERIFY_WITH_TIMEOUT(OkButton(&dialog)->isEnabled(), 5000);
        QTest::mouseClick(OkButton(&dialog), Qt::LeftButton);
        CKMMenuBGFrame* edited = dialog.GetBGFrame();
        QCOMPARE(edited->GetKind(), 2);
        QVERIFY(Near(Picture(edited->GetImagePath()).pixel(360, 270), qRgb(0, 0, 255), 60));
        // Taking a still from the video writes an empty timeline file rather than a clip timeline.
        QCOMPARE(QFileInfo(edited->GetSeixPath()).size(), 0);
    }

    void unreadableVideoWarnsAndOkIsRefused()
    {
        RecordingResponder responder;
        QStringList warnings;
        // Every modal box is accepted. Only the caption of a VRichMessageBox is recorded, so the
        // test can check the exact warning text.
        responder.onDialog = [&](QDialog* box) {
            if (auto* message = qobject_cast<VRichMessageBox*>(box))
                warnings << message->findChild<QLabel*>("lblCaption")->text();
            return int(QDialog::Accepted);
        };
        CKMMenuBGFrame page;
        TemplateBackground(page);
        VKMBGFrameSettingDlg dialog;
        ShowOn(dialog, page);
        Click(&dialog, "rbtnVideo");
        // Switching to the video option by itself must raise no box; only browsing to the bad file
        // may.
        QVERIFY(responder.dialogs.isEmpty());
        responder.files = QStringList{TextFileAsVideo()};
        Click(&dialog, "btnBrowseVideo");
        QCOMPARE(warnings, QStringList{"Invalid Video File."});
        QVERIFY(!dialog.GetPreviewItem());
        // Polled, because OK is enabled or disabled by a timer rather than straight after
        // browsing.
        QTRY_VERIFY_WITH_TIMEOUT(!OkButton(&dialog)->isEnabled(), 5000);
        // Enter (or a call) before the timer ticks changes nothing either.
        QTest::keyClick(&dialog, Qt::Key_Return);
        dialog.accept();
        QVERIFY(dialog.isVisible());
        // The dialog's working copy already shows kind 1 from the video choice, while the page
        // itself keeps kind 0.
        QCOMPARE(dialog.GetBGFrame()->GetKind(), 1);
        // Cancel leaves the page as it was.
        dialog.reject();
        QCOMPARE(page.GetKind(), 0);
        // TemplateBackground set both paths to the same picture, so equal paths show that the
        // source was not replaced.
        QCOMPARE(page.GetRawSourcePath(), page.GetImagePath());
    }

    // An unreadable video after a good one: the preview goes black, it does
    // not keep the good video's picture (in both dialogs of the form).
    void unreadableVideoClearsThePreview()
    {
        RecordingResponder responder;
        responder.onDialog = [](QDialog*) { return int(QDialog::Accepted); };
        // Shared steps for both dialogs. preview is the frame player widget that is grabbed for
        // its centre pixel, and hasItem reports whether the dialog still holds a preview item.
        auto goodThenUnreadable = [&](VBaseDialog* dialog, QWidget* preview, std::function<bool()> hasItem) {
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            auto centre = [preview] {
                const QImage shot = preview->grab().toImage();
                return shot.pixel(shot.width() / 2, shot.height() / 2);
            };
            Click(dialog, "rbtnVideo");
            responder.files = QStringList{ColourClip()};
            Click(dialog, "btnBrowseVideo");
            // Waits up to 10 s for the good clip to reach the preview, which shows red at its
            // centre, before the bad file is chosen.
            QTRY_VERIFY_WITH_TIMEOUT(Near(centre(), qRgb(255, 0, 0), 60), 10000);
            const char* clipControls[] = {"edtStartTime", "edtEndTime", "cbxUseVideoFrame"};
            for (const char* name : clipControls)
                QVERIFY2(Child<QWidget>(dialog, name)->isEnabled(), name);
            responder.files = QStringList{TextFileAsVideo()};
            Click(dialog, "btnBrowseVideo");
            QVERIFY(!hasItem());
            // No video: nothing to cut or take a still from.
            for (const char* name : clipControls)
                QVERIFY2(!Child<QWidget>(dialog, name)->isEnabled(), name);
            // The centre must turn black. After a further 500 ms it is checked again, so a late
            // frame from the good clip repainting the preview also fails the test.
            QTRY_VERIFY_WITH_TIMEOUT(Near(centre(), qRgb(0, 0, 0), 30), 5000);
            QTest::qWait(500);
            QVERIFY(Near(centre(), qRgb(0, 0, 0), 30));
            dialog->reject();
        };
        CKMMenuBGFrame page;
        TemplateBackground(page);
        VKMBGFrameSettingDlg background;
        ShowOn(background, page);
        goodThenUnreadable(&background, background.GetFramePlayer(),
                           [&] { return background.GetPreviewItem() != nullptr; });
        CKMMenuThumbnail button;
        DefaultThumbnail(button);
        VKMCustomThumbnailDlg thumbnail;
        ShowOn(thumbnail, button);
        goodThenUnreadable(&thumbnail, thumbnail.GetFramePlayer(),
                           [&] { return thumbnail.GetPreviewItem() != nullptr; });
    }

    // One dialog serves every page: each page shows its own paths, never the
    // previous page's.
    void reopenedOnAnotherPageShowsThatPagesPaths()
    {
        RecordingResponder responder;
        responder.onDialog = [](QDialog*) { return int(QDialog::Accepted); };
        CKMMenuBGFrame first, second, withClip;
        TemplateBackground(first);
        TemplateBackground(second);
        TemplateBackground(withClip);
        // This page holds a clip as its source, so opening the dialog on it must fill the video
        // path from the page rather than from what the dialog showed before.
        withClip.SetKind(1);
        withClip.SetSourcePath(ColourClip());
        VKMBGFrameSettingDlg dialog;
        ShowOn(dialog, first);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Click(&dialog, "rbtnVideo");
        responder.files = QStringList{ColourClip()};
        Click(&dialog, "btnBrowseVideo");
        QVERIFY(dialog.GetPreviewItem());
        dialog.reject();
        // The same dialog object is reopened on the second page after the first page's video was
        // rejected. It must show the default choice and empty paths.
        ShowOn(dialog, second);
        QVERIFY(Child<QRadioButton>(&dialog, "rbtnDefault")->isChecked());
        QCOMPARE(Child<QLineEdit>(&dialog, "edtVideoPath")->text(), QString());
        QCOMPARE(Child<QLineEdit>(&dialog, "edtPicturePath")->text(), QString());
        dialog.reject();
        ShowOn(dialog, withClip);
        QCOMPARE(Child<QLineEdit>(&dialog, "edtVideoPath")->text(), QDir::toNativeSeparators(ColourClip()));
        QVERIFY(Child<QLineEdit>(&dialog, "edtVideoPath")->isEnabled());
        dialog.reject();
    }

    void musicIsEditedOnACopyAndDefaultRestoresTheTemplate()
    {
        RecordingResponder responder;
        CKMMenuBGMusic page;
        // The page starts with music disabled, and SaveCopy records that state before the dialog
        // sees it.
        page.SetEnabled(false);
        page.SaveCopy();
        VKMBGMusicSettingDlg dialog;
        dialog.SetAVManager(Media());
        dialog.SetBGMusic(&page);
        dialog.show();
        QVERIFY(!Child<QCheckBox>(&dialog, "cbxApplyToAll")->isChecked());
        QVERIFY(!Child<QFrame>(&dialog, "framePlay")->isEnabled());
        Click(&dialog, "cbxEnableBGMusic");
        QVERIFY(Child<QFrame>(&dialog, "framePlay")->isEnabled());
        responder.files = QStringList{TwoToneMusic()};
        Click(&dialog, "btnBrowse");
        auto* start = Child<QTimeEdit>(&dialog, "edtStartTime");
        auto* end = Child<QTimeEdit>(&dialog, "edtEndTime");
        // The two-tone music is 15 s long, so the start can go no further than 14 s and the end no
        // further than 15 s.
        QCOMPARE(start->maximumTime(), QTime(0, 0, 14));
        QCOMPARE(end->maximumTime(), QTime(0, 0, 15));
        end->setTime(QTime(0, 0, 15));
        start->setTime(QTime(0, 0, 5));
        // The slider value 150 becomes a volume of 1.5 on the edited copy (checked below).
        Child<QSlider>(&dialog, "sldVolume")->setValue(150);
        // The poll mirrors the player without writing a volume back.
        QTest::qWait(400);
        QCOMPARE(Child<QSlider>(&dialog, "sldVolume")->value(), 150);
        QVERIFY(Child<QCheckBox>(&dialog, "cbxFadeIn")->isChecked());
        QTest::mouseClick(OkButton(&dialog), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        CKMMenuBGMusic* edited = dialog.GetBGMusic();
        QVERIFY(edited->IsEnabled());
        QCOMPARE(edited->GetFilePath(), QDir::toNativeSeparators(TwoToneMusic()));
        QCOMPARE(edited->GetStartTime().GetMilliseconds(), 5000);
        QCOMPARE(edited->GetEndTime().GetMilliseconds(), 15000);
        QVERIFY(qAbs(edited->GetVolume() - 1.5) < 1e-9);
        QVERIFY(edited->IsFadeIn() && edited->IsFadeOut());
        // The dialog edited a copy: the enabled, trimmed music is in GetBGMusic() while the page
        // stays disabled.
        QVERIFY(!page.IsEnabled());

        // Default brings back the template's music, whatever was edited.
        page = *edited;
        dialog.SetBGMusic(&page);
        dialog.show();
        Click(&dialog, "btnDefault");
        QVERIFY(!Child<QCheckBox>(&dialog, "cbxEnableBGMusic")->isChecked());
        QTest::mouseClick(OkButton(&dialog), Qt::LeftButton);
        QVERIFY(!dialog.GetBGMusic()->IsEnabled());
        QVERIFY(dialog.GetBGMusic()->GetFilePath().isEmpty());
    }

    // A file that is not sound, and a FLAC whose header gives 40 s but which
    // holds its first 3 s (the menu's music would fall silent there, on the
    // disc as well): each is refused saying why, and the music chosen
    // before stays.
    void musicThatCannotBeOpenedKeepsThePreviousFile()
    {
        // A 40 s stereo 48 kHz sine tone encoded as FLAC by the ffmpeg command line, so the header
        // reports the full length.
        const QString whole = Shell("ffmpeg -nostdin -v error -y -f lavfi -i sine=f=440:d=40:sample_rate=48000 -ac 2 "
                                    "-c:a flac",
                                    Folder() + "/forty.flac");
        const QString cut = Folder() + "/forty cut short.flac";
        {
            QFile from(whole), to(cut);
            QVERIFY(from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Keeps the first twelfth of the bytes, about 40/12 ≈ 3.3 s of sound, while the header
            // still reports 40 s.
            to.write(from.read(from.size() / 12));
        }
        RecordingResponder responder;
        QStringList told;
        // Records the caption of any box that has one, and accepts every box.
        responder.onDialog = [&told](QDialog* d) {
            if (auto* label = d->findChild<QLabel*>("lblCaption"))
                told << label->text();
            return int(QDialog::Accepted);
        };
        CKMMenuBGMusic page;
        page.SetEnabled(true);
        page.SetFilePath(TwoToneMusic());
        page.SaveCopy();
        VKMBGMusicSettingDlg dialog;
        dialog.SetAVManager(Media());
        dialog.SetBGMusic(&page);
        dialog.show();
        Click(&dialog, "cbxApplyToAll");
        responder.files = QStringList{TextFileAsVideo()};
        Click(&dialog, "btnBrowse");
        // The responder records the class name of each box it answered; exactly one message box
        // was raised for the text file.
        QCOMPARE(responder.dialogs, QStringList{"VRichMessageBox"});
        QCOMPARE(Child<QLineEdit>(&dialog, "edtMusicPath")->text(), TwoToneMusic());
        QCOMPARE(dialog.GetPreviewItem()->GetFilePath(), TwoToneMusic());
        responder.files = QStringList{cut};
        Click(&dialog, "btnBrowse");
        // Index 1 is the second caption recorded, which belongs to the cut FLAC; the first caption
        // came from the text file.
        QCOMPARE(told.value(1), QString("Invalid Audio File. It is damaged or cut short."));
        QCOMPARE(Child<QLineEdit>(&dialog, "edtMusicPath")->text(), TwoToneMusic());
        QCOMPARE(dialog.GetPreviewItem()->GetFilePath(), TwoToneMusic());
        QTest::mouseClick(OkButton(&dialog), Qt::LeftButton);
        QCOMPARE(dialog.GetBGMusic()->GetFilePath(), TwoToneMusic());
        // Apply-to-all was ticked before the failed browses and survives both refusals up to OK.
        QVERIFY(dialog.IsApplyToAll());
        // "Apply to all pages" is off again at the next opening.
        dialog.SetBGMusic(&page);
        dialog.show();
        QVERIFY(!dialog.IsApplyToAll());
        dialog.reject();
    }

    void thumbnailTakesAPictureOrAStillOfAClip()
    {
        RecordingResponder responder;
        CKMMenuThumbnail button;
        // A 3 s plain clip is given as the title's video, so the thumbnail button starts at its
        // default source kind 1.
        DefaultThumbnail(button, PlainClip("title.mkv", 3));
        VKMCustomThumbnailDlg dialog;
        ShowOn(dialog, button);
        QVERIFY(Child<QRadioButton>(&dialog, "rbtnDefault")->isChecked());
        Click(&dialog, "rbtnPicture");
        responder.files = QStringList{YellowPicture()};
        Click(&dialog, "btnBrowsePicture");
        QTRY_VERIFY_WITH_TIMEOUT(OkButton(&dialog)->isEnabled(), 5000);
        QTest::mouseClick(OkButton(&dialog), Qt::LeftButton);
        // The result is on the dialog's copy: it reads kind 5 with the chosen picture, while the
        // button passed in still reads 1.
        QCOMPARE(dialog.GetThumbnail()->GetSourceKind(), 5);
        QCOMPARE(dialog.GetThumbnail()->GetPicturePath(), QDir::toNativeSeparators(YellowPicture()));
        QCOMPARE(button.GetSourceKind(), 1);

        dialog.SetThumbnail(&button);
        dialog.show();
        Click(&dialog, "rbtnVideo");
        responder.files = QStringList{ColourClip()};
        Click(&dialog, "btnBrowseVideo");
        QVERIFY(dialog.GetPreviewItem());
        Child<QTimeEdit>(&dialog, "edtStartTime")->setTime(QTime(0, 0, 2));
        QTRY_VERIFY_WITH_TIMEOUT(OkButton(&dialog)->isEnabled(), 5000);
        QTest::mouseClick(OkButton(&dialog), Qt::LeftButton);
        CKMMenuThumbnail* edited = dialog.GetThumbnail();
        QCOMPARE(edited->GetSourceKind(), 3);
        QCOMPARE(edited->GetClipStart().GetMilliseconds(), 2000);
        const QImage still = Picture(edited->GetPicturePath());
        QCOMPARE(still.width(), 720);
        // Only the width is checked, because the still's height follows the clip's shape. The
        // centre row of the still taken at 2 s is green.
        QVERIFY(Near(still.pixel(360, still.height() / 2), qRgb(0, 128, 0), 60));
    }

    // Return typed anywhere in either dialog of the shared form is OK, as
    // in Preferences: the picture chosen is taken and the dialog closes.
    void returnPressesOk()
    {
        RecordingResponder responder;
        auto pictureThenReturn = [&](VBaseDialog* dialog) {
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            Click(dialog, "rbtnPicture");
            responder.files = QStringList{YellowPicture()};
            Click(dialog, "btnBrowsePicture");
            QTRY_VERIFY_WITH_TIMEOUT(OkButton(dialog)->isEnabled(), 5000);
            // Return can reach OK only because OK is the dialog's default button; that is checked
            // before the key is sent.
            QVERIFY(OkButton(dialog)->isDefault());
            // A control that has no use for the key, as the user left it.
            QWidget* focus = Child<QWidget>(dialog, "rbtnPicture");
            // The radio button does not handle Return, so the key goes on to the dialog, which
            // presses its default button.
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_Return);
            QVERIFY2(!dialog->isVisible(), qPrintable(dialog->objectName()));
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
        };
        CKMMenuBGFrame page;
        TemplateBackground(page);
        VKMBGFrameSettingDlg background;
        ShowOn(background, page);
        pictureThenReturn(&background);
        QCOMPARE(background.GetBGFrame()->GetKind(), 3);
        CKMMenuThumbnail button;
        DefaultThumbnail(button, PlainClip("title.mkv", 3));
        VKMCustomThumbnailDlg thumbnail;
        ShowOn(thumbnail, button);
        pictureThenReturn(&thumbnail);
        QCOMPARE(thumbnail.GetThumbnail()->GetSourceKind(), 5);
    }

    // A picture has no time: the video's time must not stay on show once
    // a picture replaced it, in either dialog of the shared form.
    void timeDisplayClearsWhenAPictureReplacesAVideo()
    {
        RecordingResponder responder;
        auto videoThenPicture = [&](QWidget* dialog) {
            auto* time = Child<QLabel>(dialog, "lblPlayTime");
            Click(dialog, "rbtnVideo");
            responder.files = QStringList{ColourClip()};
            Click(dialog, "btnBrowseVideo");
            // section('/', 1) is the total time after the slash; the 6 s clip must be shown before
            // the picture replaces it.
            QTRY_COMPARE_WITH_TIMEOUT(time->text().section('/', 1), QString("00:00:06"), 10000);
            Click(dialog, "rbtnPicture");
            responder.files = QStringList{YellowPicture()};
            Click(dialog, "btnBrowsePicture");
            QTest::qWait(600); // two polls
            QCOMPARE(time->text(), QString("00:00:00/00:00:00"));
        };
        CKMMenuBGFrame page;
        TemplateBackground(page);
        VKMBGFrameSettingDlg background;
        ShowOn(background, page);
        videoThenPicture(&background);
        background.reject();
        CKMMenuThumbnail button;
        DefaultThumbnail(button, PlainClip("title.mkv", 3));
        VKMCustomThumbnailDlg thumbnail;
        ShowOn(thumbnail, button);
        videoThenPicture(&thumbnail);
        thumbnail.reject();
    }

    // The content of both dialogs of the shared form keeps the same room
    // from the title bar as from the other edges.
    void contentKeepsItsMarginsFromTheTitleBar()
    {
        CKMMenuBGFrame page;
        TemplateBackground(page);
        VKMBGFrameSettingDlg background;
        ShowOn(background, page);
        CKMMenuThumbnail button;
        DefaultThumbnail(button);
        VKMCustomThumbnailDlg thumbnail;
        ShowOn(thumbnail, button);
        for (VBaseDialog* dialog : {static_cast<VBaseDialog*>(&background), static_cast<VBaseDialog*>(&thumbnail)}) {
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            // The title bar's bottom is the reference line. Each visible direct child of the
            // client area must lie more than 8 px below it.
            const int titleBottom = dialog->titleBar()->geometry().bottom();
            for (QWidget* part : dialog->clientArea()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (!part->isVisible())
                    continue;
                const QRect r(part->mapTo(dialog, QPoint(0, 0)), part->size());
                const QString name = dialog->objectName() + "/" + part->objectName();
                QVERIFY2(r.top() - titleBottom > 8, qPrintable(name));
                // QRect::right() and bottom() are inclusive, so the space left to the dialog's far
                // edges is width−1−right and height−1−bottom.
                QVERIFY2(r.left() >= 9 && dialog->width() - 1 - r.right() >= 9, qPrintable(name));
                QVERIFY2(dialog->height() - 1 - r.bottom() >= 9, qPrintable(name));
            }
            dialog->reject();
        }
    }

    // Pictures of the three dialogs in use, for tools/demo/menu-dialogs.sh.
    void dialogScreenshots()
    {
        RecordingResponder responder;
        CKMMenuBGFrame page;
        TemplateBackground(page);
        VKMBGFrameSettingDlg background;
        ShowOn(background, page);
        QVERIFY(QTest::qWaitForWindowExposed(&background));
        Click(&background, "rbtnVideo");
        responder.files = QStringList{ColourClip()};
        Click(&background, "btnBrowseVideo");
        Child<QTimeEdit>(&background, "edtStartTime")->setTime(QTime(0, 0, 2));
        Child<QTimeEdit>(&background, "edtEndTime")->setTime(QTime(0, 0, 4));
        // Seeks inside the 2–4 s clip and then waits 600 ms so the frame is painted before the
        // shot is taken.
        background.GetFramePlayer()->Seek(2500);
        QTest::qWait(600);
        SaveShot(&background, "background-dialog");
        background.reject();

        CKMMenuBGMusic music;
        music.SetEnabled(true);
        music.SetFilePath(TwoToneMusic());
        // The start and end are given as 5.0 and 15.0 here, and the music dialog shows them as
        // start and end times once it is open.
        music.SetStartTime(5.0);
        music.SetEndTime(15.0);
        music.SaveCopy();
        VKMBGMusicSettingDlg musicDialog;
        musicDialog.SetAVManager(Media());
        musicDialog.SetBGMusic(&music);
        musicDialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&musicDialog));
        QTest::qWait(600);
        SaveShot(&musicDialog, "music-dialog");
        musicDialog.reject();

        CKMMenuThumbnail button;
        DefaultThumbnail(button);
        VKMCustomThumbnailDlg thumbnail;
        ShowOn(thumbnail, button);
        QVERIFY(QTest::qWaitForWindowExposed(&thumbnail));
        Click(&thumbnail, "rbtnPicture");
        responder.files = QStringList{YellowPicture()};
        Click(&thumbnail, "btnBrowsePicture");
        QTest::qWait(600);
        SaveShot(&thumbnail, "thumbnail-dialog");
        thumbnail.reject();
    }
};

QTEST_MAIN(MenuDialogsTest)
#include "menu_dialogs_test.moc"
