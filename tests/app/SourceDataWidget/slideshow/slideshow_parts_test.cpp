// The slideshow editor's parts one by one: the caption's clamping on the
// canvas, the list rows and their painter, the duration rules, loading
// without writing back, and the music frame's guards.
#include "CKMPicListItemDelegate.h"
#include "DialogControls.h"
#include "RecordingResponder.h"
#include "VKMMenuBGItem.h"
#include "VKMPicEditWidget.h"
#include "VKMPicListItem.h"
#include "VKMSimplePicEditItem.h"
#include "VKMSlideShowEditDlg.h"
#include "VKMVideoTrimBar.h"
#include "ckmmusicplayer.h"
#include "vplayerslider.h"
#include "ckmmusicplayitem.h"
#include "ckmpicitem.h"
#include "slideshow_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionGraphicsItem>
#include <QStyleOptionViewItem>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace slideshowtests;

namespace {

using dialogcontrols::Child;

} // namespace

class SlideshowPartsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Project> project_;

    CKMPicGroupItem* Group()
    {
        if (!project_)
            project_ = std::make_unique<Project>(
                std::vector<Project::Picture>{{"a-wide", 0xFF2040C0u, 400, 300}, {"b-tall", 0xFF20A040u, 300, 400}});
        return project_->group;
    }

private slots:
    void initTestCase()
    {
        QApplication::setStyle("Fusion");
        QVERIFY(Group());
        QCOMPARE(Group()->GetChildCount(), 2);
    }

    // The caption stays inside the picture whichever way it is dragged;
    // one wider than the picture sticks to the left edge. The box kept
    // inside is the caption's whole: a second line, and the taller letters
    // a fallback font gives Japanese in a Latin face, stay on the picture,
    // in the editor and on the disc.
    void captionDragIsClamped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QString>("expected");
        QTest::newRow("past the right and bottom") << "Hi" << 24 << false << QPoint(900, 900) << "right,bottom";
        QTest::newRow("past the left and top") << "Hi" << 24 << false << QPoint(-900, -900) << "0,0";
        QTest::newRow("wider than the picture") << QString(60, QChar('W')) << 24 << false << QPoint(300, 0)
                                                << "0,keep";
        QTest::newRow("two lines to the bottom") << "First line\nsecond, gjpqy" << 32 << false << QPoint(0, 900)
                                                 << "keep,bottom";
        QTest::newRow("Cyrillic and Japanese, bold 48") << QString::fromUtf8("Привет, 日本語のタイトル") << 48 << true
                                                        << QPoint(900, 900) << "right,bottom";
    }
    void captionDragIsClamped()
    {
        QFETCH(QString, text);
        QFETCH(int, size);
        QFETCH(bool, bold);
        QFETCH(QPoint, delta);
        QFETCH(QString, expected);
        std::unique_ptr<CKMPicGroupItem> copy(Group()->Clone());
        CKMPicItem* picture = copy->GetPicture(0);
        VKMPicEditWidget canvas;
        QVERIFY(ShowCaption(canvas, picture, text, size, bold));
        VKMSimplePicEditItem* caption = canvas.GetCaptionItem();
        const QSize box = caption->boundingRect().toAlignedRect().size();
        // The box holds every letter the canvas draws of it.
        QImage drawn(box + QSize(40, 40), QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        {
            QPainter painter(&drawn);
            painter.translate(20, 20);
            QStyleOptionGraphicsItem option;
            caption->paint(&painter, &option, nullptr);
        }
        const QRect inside(QPoint(20, 20), box);
        int outside = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                outside += !inside.contains(x, y) && qAlpha(drawn.pixel(x, y)) > 0;
        QCOMPARE(outside, 0);

        const QPoint grip = canvas.mapFromScene(caption->mapToScene(QPointF(4, 4)));
        Drag(&canvas, grip, delta);
        const QRect image = picture->GetImageRect();
        const QStringList want = expected.split(',');
        if (want[0] == "right")
            QCOMPARE(int(picture->GetTextX()), image.width() - box.width());
        else if (want[0] != "keep")
            QCOMPARE(int(picture->GetTextX()), want[0].toInt());
        if (want[1] == "bottom")
            QCOMPARE(int(picture->GetTextY()), image.height() - box.height());
        else if (want[1] != "keep")
            QCOMPARE(int(picture->GetTextY()), want[1].toInt());
        QCOMPARE(caption->pos(), QPointF(image.left() + picture->GetTextX(), image.top() + picture->GetTextY()));
        // The disc draws a caption kept inside as text at that place, whole.
        if (box.width() <= image.width())
            QVERIFY(picture->CaptionInsidePicture());

        // No text, no caption; typing again brings it back at the stored place.
        picture->SetText(QString());
        canvas.RefreshCaption();
        QVERIFY(!canvas.GetCaptionItem());
        picture->SetText("Back");
        canvas.RefreshCaption();
        QVERIFY(canvas.GetCaptionItem());
        QCOMPARE(canvas.GetCaptionItem()->pos(),
                 QPointF(image.left() + picture->GetTextX(), image.top() + picture->GetTextY()));
    }

    // The canvas fits the frame into the view with bars at the sides, and a
    // quarter turn shows the picture with its sides swapped.
    void canvasFitsAndTurnsThePicture()
    {
        std::unique_ptr<CKMPicGroupItem> copy(Group()->Clone());
        CKMPicItem* picture = copy->GetPicture(0);   // 400 x 300 in a 720 x 540 frame
        VKMPicEditWidget canvas;
        canvas.resize(600, 300);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        canvas.SetPicture(picture);
        const QImage shot = canvas.grab().toImage();
        QCOMPARE(QColor(shot.pixel(10, 150)), QColor(Qt::black));           // bar on the left
        QVERIFY(QColor(shot.pixel(300, 150)).blue() > 150);                  // the blue picture in the middle
        picture->SetRotation(90);
        canvas.UpdateLayout();
        const QRect turned = picture->GetImageRect();
        QVERIFY(turned.height() > turned.width());
        QCOMPARE(canvas.GetPictureItem()->GetRotation(), 90);
        QCOMPARE(canvas.GetPictureItem()->boundingRect(), QRectF(turned));
    }

    // Rows keep the picture's shape at 160 pixels wide and paint it inside a
    // grey 4:3 frame with a 2-pixel border.
    void listRowsAndTheirPainter()
    {
        std::unique_ptr<CKMPicGroupItem> copy(Group()->Clone());
        VKMPicListItem wide, tall, empty;
        wide.SetPicItem(copy->GetPicture(0));
        tall.SetPicItem(copy->GetPicture(1));
        QCOMPARE(wide.GetPixmap().size(), QSize(160, 120));
        QCOMPARE(tall.GetPixmap().size(), QSize(120, 160)); // by its aspect, never stretched
        QCOMPARE(tall.sizeHint(), wide.sizeHint());   // both drawn into the same 4:3 frame
        QCOMPARE(wide.text(), QString("a-wide"));
        copy->GetPicture(0)->SetDuration(CBaseTime(2.5));
        wide.UpdateData();
        QCOMPARE(wide.data(Qt::UserRole + 1).toString(), QString("2"));
        QCOMPARE(wide.data(Qt::UserRole).toString(), QString("2"));
        empty.UpdateData();
        QCOMPARE(empty.text(), QString());

        QListWidget list;
        list.addItem(new VKMPicListItem(wide));
        CKMPicListItemDelegate delegate;
        QImage canvas(300, 60, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 300, 60);
        option.palette = list.palette();
        delegate.paint(&painter, option, list.model()->index(0, 0));
        painter.end();
        // Frame 64 x 48 at (6, 6); the picture inside it from (8, 8), 60 x 44.
        QCOMPARE(QColor(canvas.pixel(6, 6)), QColor(Qt::gray));
        QCOMPARE(QColor(canvas.pixel(69, 53)), QColor(Qt::gray));
        QCOMPARE(QColor(canvas.pixel(5, 5)), QColor(Qt::white));
        QVERIFY(QColor(canvas.pixel(10, 10)).blue() > 150);
        QVERIFY(QColor(canvas.pixel(65, 50)).blue() > 150);
        QCOMPARE(QColor(canvas.pixel(70, 30)), QColor(Qt::white));

        // A portrait picture stands in the frame by its aspect, on black
        // beside it as the disc shows it: 33 x 44 at (21, 8).
        list.addItem(new VKMPicListItem(tall));
        canvas.fill(Qt::white);
        painter.begin(&canvas);
        delegate.paint(&painter, option, list.model()->index(1, 0));
        painter.end();
        QCOMPARE(QColor(canvas.pixel(10, 30)), QColor(Qt::black));
        QCOMPARE(QColor(canvas.pixel(66, 30)), QColor(Qt::black));
        QVERIFY(QColor(canvas.pixel(37, 9)).green() > 120);
        QVERIFY(QColor(canvas.pixel(37, 50)).green() > 120);
        QCOMPARE(QColor(canvas.pixel(18, 30)), QColor(Qt::black));
        QVERIFY(QColor(canvas.pixel(24, 30)).green() > 120);
    }

    // Durations: a transition never outlasts its picture; Default; Remove
    // keeps the last picture however it is asked.
    void durationsDefaultAndRemove()
    {
        VKMSlideShowEditDlg dialog(Media());
        dialog.SetPicGroup(Group());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* display = Child<QSpinBox>(&dialog, "sbDuration");
        auto* transition = Child<QSpinBox>(&dialog, "sbTrDuration");
        CKMPicItem* picture = dialog.GetWorkingCopy()->GetPicture(0);
        TypeValue(display, 5);
        TypeValue(transition, 5);
        TypeValue(display, 3);
        QCOMPARE(transition->value(), 3);
        QCOMPARE(picture->GetTransitionDuration()->GetSeconds(), 3.0);
        TypeValue(transition, 4);
        QCOMPARE(transition->value(), 3);
        QCOMPARE(picture->GetTransitionDuration()->GetSeconds(), 3.0);
        QCOMPARE(dialog.GetWorkingCopy()->GetDuration()->GetSeconds(), 7.0);

        // "none" plays no preview.
        auto* effect = Child<QComboBox>(&dialog, "cbxEffect");
        QTest::keyClicks(effect, "n");
        QCOMPARE(picture->GetTransitionType(), 0);
        QTest::qWait(600);
        QVERIFY(Child<QWidget>(&dialog, "frmPicEditor")->isVisible());

        QTest::mouseClick(Child<QPushButton>(&dialog, "btnDefault"), Qt::LeftButton);
        QCOMPARE(picture->GetDuration()->GetSeconds(), 4.0);
        QCOMPARE(picture->GetTransitionDuration()->GetSeconds(), 2.0);
        QCOMPARE(picture->GetTransitionType(), 1);
        QCOMPARE(effect->currentText(), QString("fade"));
        auto* list = Child<QListWidget>(&dialog, "lstImages");
        QCOMPARE(list->item(0)->data(Qt::UserRole + 1).toString(), QString("4"));

        // Removing the last row selects the new last; the last picture stays
        // even when Remove comes before the poll disables it.
        list->setCurrentRow(1);
        QTRY_VERIFY(Child<QToolButton>(&dialog, "btnRemovePic")->isEnabled());
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnRemovePic"), Qt::LeftButton);
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->currentRow(), 0);
        QVERIFY(QMetaObject::invokeMethod(&dialog, "on_btnRemovePic_clicked"));
        QCOMPARE(list->count(), 1);
        QCOMPARE(dialog.GetWorkingCopy()->GetChildCount(), 1);
        QTRY_VERIFY(!Child<QToolButton>(&dialog, "btnRemovePic")->isEnabled());
        dialog.reject();
        QCOMPARE(Group()->GetChildCount(), 2);
    }

    // While the slideshow plays or pauses the editor takes no edits and
    // shows the player; stopped, it is back within a poll. A transition
    // preview gives way to the whole slideshow when it ends.
    void previewLocksTheEditor()
    {
        VKMSlideShowEditDlg dialog(Media());
        dialog.SetPicGroup(Group());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* images = Child<QWidget>(&dialog, "frmImages");
        auto* canvas = Child<QWidget>(&dialog, "frmPicEditor");
        auto* player = Child<QWidget>(&dialog, "frmContent");
        auto* ok = Child<QDialogButtonBox>(&dialog, "btnBox");
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnPlay"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(player->isVisible() && !canvas->isVisible(), 10000);
        QVERIFY(!images->isEnabled() && !ok->isEnabled() && !Child<QWidget>(&dialog, "tbEdit")->isEnabled() &&
                !Child<QWidget>(&dialog, "frmBGMusic")->isEnabled() &&
                !Child<QWidget>(&dialog, "btnClockwise")->isEnabled());
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnPlay"), Qt::LeftButton);   // pause
        QTest::qWait(600);
        QVERIFY(player->isVisible() && !images->isEnabled());
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnStop"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(canvas->isVisible() && images->isEnabled() && ok->isEnabled(), 5000);

        // Four quarter turns bring a picture back upright.
        CKMPicItem* first = dialog.GetWorkingCopy()->GetPicture(0);
        for (int turn = 0; turn < 4; ++turn)
            QTest::mouseClick(Child<QToolButton>(&dialog, "btnClockwise"), Qt::LeftButton);
        QCOMPARE(first->GetRotation(), 0);
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnAntiClockWise"), Qt::LeftButton);
        QCOMPARE(first->GetRotation(), 270);

        // A transition choice previews it, then the whole slideshow returns.
        QTest::keyClicks(Child<QComboBox>(&dialog, "cbxEffect"), "c");
        QCOMPARE(first->GetTransitionType(), 4);
        QTRY_VERIFY_WITH_TIMEOUT(player->isVisible(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(canvas->isVisible() && images->isEnabled(), 20000);
        dialog.reject();
    }

    // Loading shows what is stored and writes nothing back: a family the
    // font box lacks, a size outside the list, bold only.
    void loadingWritesNothingBack()
    {
        std::unique_ptr<CKMPicGroupItem> source(Group()->Clone());
        CKMPicItem* picture = source->GetPicture(1);
        picture->SetFontFamily("Arial");
        picture->SetFontSize(13);
        picture->SetTextBold(true);
        picture->SetText("Caption");
        picture->SetTextColor(QColor(10, 20, 30));
        VKMSlideShowEditDlg dialog(Media());
        dialog.SetPicGroup(source.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Child<QListWidget>(&dialog, "lstImages")->setCurrentRow(1);
        CKMPicItem* loaded = dialog.GetWorkingCopy()->GetPicture(1);
        auto* sizes = Child<QComboBox>(&dialog, "cbxSize");
        QCOMPARE(sizes->currentText(), QString("13"));
        QCOMPARE(sizes->itemText(sizes->count() - 1), QString("13"));
        QVERIFY(Child<QToolButton>(&dialog, "btnBold")->isChecked());
        QVERIFY(!Child<QToolButton>(&dialog, "btnItalic")->isChecked());
        QVERIFY(!Child<QToolButton>(&dialog, "btnUnderline")->isChecked());
        QCOMPARE(Child<QTextEdit>(&dialog, "edtText")->toPlainText(), QString("Caption"));
        QTest::qWait(600);
        QCOMPARE(loaded->GetFontFamily(), QString("Arial"));
        QCOMPARE(loaded->GetFontSize(), 13);
        QCOMPARE(loaded->GetTextColor(), QColor(10, 20, 30));
        QCOMPARE(loaded->GetText(), QString("Caption"));
        dialog.reject();
    }

    // The music frame: the volume mirror never stores, a file that is no
    // music keeps the old one with a warning, and the trim follows the
    // slideshow's length.
    void musicGuards()
    {
        RecordingResponder responder;
        responder.onDialog = [](QDialog*) { return 1; };
        const QString tone = Tone("tone20p.m4a", 20);
        VKMSlideShowEditDlg dialog(Media());
        dialog.SetPicGroup(Group());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(Child<QCheckBox>(&dialog, "cbxEnableBGMusic"), Qt::LeftButton);
        responder.files = QStringList{tone};
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnBrowse"), Qt::LeftButton);
        CKMMusicPlayItem* music = dialog.GetWorkingCopy()->GetMusic();
        QCOMPARE(music->GetFilePath(), tone);

        // Volume: the slider's 400 is 4.0; a stored 0.29 shows as 29, and
        // the mirror neither truncates it nor stores 0 while unbound.
        auto* volume = Child<VPlayerSlider>(&dialog, "sldVolume");
        volume->setValue(400);
        QCOMPARE(music->GetVolume(), 4.0);
        music->SetVolume(0.29);
        QTRY_COMPARE(volume->value(), 29);
        QCOMPARE(music->GetVolume(), 0.29);
        QTest::mouseClick(Child<QCheckBox>(&dialog, "cbxEnableBGMusic"), Qt::LeftButton);
        QVERIFY(!Child<QToolButton>(&dialog, "btnPlayMusic")->isEnabled());
        QTest::qWait(800);
        QCOMPARE(music->GetVolume(), 0.29);
        QTest::mouseClick(Child<QCheckBox>(&dialog, "cbxEnableBGMusic"), Qt::LeftButton);
        QVERIFY(Child<QToolButton>(&dialog, "btnPlayMusic")->isEnabled());

        // A trim-bar release near the playing position does not seek; one
        // far from it does.
        auto* bar = Child<VKMVideoTrimBar>(&dialog, "trimBar");
        CKMMusicPlayer* player = dialog.findChild<CKMMusicPlayer*>();
        QVERIFY(player && player->HasSource());
        player->slot_Seek(10000);
        QTRY_VERIFY(std::abs(player->GetPosition().GetSeconds() - 10.0) < 0.5);
        const int here = int(player->GetPosition().GetSeconds() / 20.0 * bar->maximum());
        QVERIFY(!KMMusicSeekNeeded(player, bar, here));
        QVERIFY(KMMusicSeekNeeded(player, bar, bar->maximum() / 10));

        // A text file named like music: the old file and flags stay, and
        // the user is told.
        music->SetFadeOut(false);
        const std::string fake = Folder() + "/not-music.mp3";
        testsupport::WriteFile(fake, "this is no sound");
        responder.files = QStringList{Q(fake)};
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnBrowse"), Qt::LeftButton);
        QCOMPARE(music->GetFilePath(), tone);
        QVERIFY(!music->GetFadeOut());
        QCOMPARE(Child<QLineEdit>(&dialog, "edtMusicPath")->text(), tone);
        QVERIFY(responder.dialogs.contains("VRichMessageBox"));

        // 2 pictures of 4 s cover 8 s; a 30 s show takes the whole 20 s.
        QCOMPARE(music->GetTrimmedLength().GetSeconds(), 8.0);
        auto* display = Child<QSpinBox>(&dialog, "sbDuration");
        Child<QListWidget>(&dialog, "lstImages")->setCurrentRow(0);
        display->setValue(26);
        QCOMPARE(dialog.GetWorkingCopy()->GetDuration()->GetSeconds(), 30.0);
        QCOMPARE(music->GetStartTime()->GetSeconds(), 0.0);
        QCOMPARE(music->GetEndTime()->GetSeconds(), 20.0);
        // Moving the 26 s picture leaves the show at 30 s and the music whole.
        auto* list = Child<QListWidget>(&dialog, "lstImages");
        list->setCurrentRow(0);
        QTRY_VERIFY(Child<QToolButton>(&dialog, "btnMoveDown")->isEnabled());
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnMoveDown"), Qt::LeftButton);
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(dialog.GetWorkingCopy()->GetPicture(1)->GetDuration()->GetSeconds(), 26.0);
        QCOMPARE(dialog.GetWorkingCopy()->GetDuration()->GetSeconds(), 30.0);
        QCOMPARE(music->GetStartTime()->GetSeconds(), 0.0);
        QCOMPARE(music->GetEndTime()->GetSeconds(), 20.0);

        // Music deleted after it was chosen: Play says the file is missing.
        const QString gone = Q(Folder() + "/gone-music.m4a");
        QFile::remove(gone);
        QVERIFY(QFile::copy(tone, gone));
        responder.files = QStringList{gone};
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnBrowse"), Qt::LeftButton);
        QCOMPARE(music->GetFilePath(), gone);
        QVERIFY(QFile::remove(gone));
        QString said;
        responder.onDialog = [&said](QDialog* box) {
            said = box->objectName() + ": " + box->findChild<QLabel*>("lblCaption")->text();
            return 1;
        };
        auto* play = Child<QToolButton>(&dialog, "btnPlayMusic");
        QTest::mouseClick(play, Qt::LeftButton);
        QCOMPARE(said, "musicMissingBox: The music file \"" + gone + "\" is missing: it was moved, renamed or deleted.");
        QVERIFY(!play->isChecked());
        dialog.reject();
    }
};

QTEST_MAIN(SlideshowPartsTest)
#include "slideshow_parts_test.moc"
