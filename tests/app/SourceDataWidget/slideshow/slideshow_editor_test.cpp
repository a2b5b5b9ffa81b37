// The slideshow editor on a real imported slideshow: every edit made with
// the mouse and keyboard reaches the project's group on OK and its disc
// timeline, and nothing does on Cancel.
#include "cbasetime.h"
#include "CKMPicListItemDelegate.h"
#include "DialogControls.h"
#include "colorlisteditor.h"
#include "RecordingResponder.h"
#include "vkmframeplayer.h"
#include "VKMMenuBGItem.h"
#include "VKMPicEditWidget.h"
#include "VKMPicListItem.h"
#include "VKMSimplePicEditItem.h"
#include "VKMSlideShowEditDlg.h"
#include "VKMVideoTrimBar.h"
#include "vplayerslider.h"
#include "VRichMessageBox.h"
#include "VSkinStyle.h"
#include "ckmmusicplayitem.h"
#include "ckmpicitem.h"
#include "slideshow_support.h"
#include "timeline_renderer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QResource>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QTime>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

using namespace slideshowtests;

namespace {

const unsigned kBlue = 0xFF2040C0u, kGreen = 0xFF20A040u, kGrey = 0xFF808080u, kCyan = 0xFF20C0C0u;

using dialogcontrols::Child;

// What the tests compare of one picture.
QString Describe(CKMPicItem* p)
{
    return QString("%1 d%2 t%3 k%4 r%5 '%6' %7/%8 b%9 %10 %11,%12")
        .arg(QFileInfo(p->GetFilePath()).completeBaseName())
        .arg(p->GetDuration()->GetSeconds())
        .arg(p->GetTransitionDuration()->GetSeconds())
        .arg(p->GetTransitionType())
        .arg(p->GetRotation())
        .arg(p->GetText())
        .arg(p->GetFontFamily())
        .arg(p->GetFontSize())
        .arg(p->IsTextBold())
        .arg(p->GetTextColor().name())
        .arg(p->GetTextX())
        .arg(p->GetTextY());
}

QStringList Describe(CKMPicGroupItem* group)
{
    QStringList out;
    for (CKMPicItem* p : group->GetPictureList())
        out << Describe(p);
    CKMMusicPlayItem* m = group->GetMusic();
    out << QString("music %1 '%2' %3..%4 v%5 in%6 out%7 loop%8")
               .arg(group->IsBGMusicOn())
               .arg(m->GetFilePath())
               .arg(m->GetStartTime()->GetSeconds())
               .arg(m->GetEndTime()->GetSeconds())
               .arg(m->GetVolume())
               .arg(m->GetFadeIn())
               .arg(m->GetFadeOut())
               .arg(m->GetAutoRepeat());
    return out;
}

bool Near(QRgb a, QRgb b, int tolerance = 48)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

int CountNear(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += Near(image.pixel(x, y), colour) ? 1 : 0;
    return n;
}

bool IsRed(QRgb c)
{
    return qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80;
}

int Peak(MediaCore::TimelineRenderer& r, int64_t pos, int count)
{
    std::vector<int16_t> samples(size_t(count) * r.Channels());
    r.AudioAt(pos, count, samples.data());
    int peak = 0;
    for (int16_t s : samples)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

QString Seix()
{
    return Q(testsupport::ProgramFolder() + "/seix");
}

} // namespace

class SlideshowEditorTest : public QObject {
    Q_OBJECT

private:
    // Waits until the editor shows its canvas and takes input again.
    static void WaitIdle(VKMSlideShowEditDlg& dialog)
    {
        QTest::qWait(700);
        QTRY_VERIFY_WITH_TIMEOUT(Child<QWidget>(&dialog, "frmPicEditor")->isVisible() &&
                                     Child<QWidget>(&dialog, "frmImages")->isEnabled(),
                                 30000);
    }
    // The editor on a group, shown.
    static void ShowOn(VKMSlideShowEditDlg& dialog, CKMPicGroupItem* group)
    {
        dialog.SetPicGroup(group);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }
    static void SelectRow(VKMSlideShowEditDlg& dialog, int row)
    {
        auto* list = Child<QListWidget>(&dialog, "lstImages");
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(row)).center());
        QCOMPARE(list->currentRow(), row);
    }

private slots:
    // The program's own look: the trim bar and the tool buttons take their
    // pictures from the skin.
    void initTestCase()
    {
        QVERIFY(QResource::registerResource(Q(testsupport::ProgramFolder() + "/skin.rcc")));
        qApp->setStyle(new VSkinStyle);
        QFile css(":/skin.css");
        QVERIFY(css.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    }

    // Demonstration: reorder, 6 s with "roll" 3 s, a bold red caption
    // dragged past the right edge, a rotation, music trimmed from 2 s with
    // fade-in, OK; then the project's group and its timeline.
    void editsReachTheProjectAndItsTimeline()
    {
        Project project({{"1-blue", kBlue}, {"2-green", kGreen}, {"3-grey", kGrey}, {"4-cyan", kCyan}});
        QVERIFY(project.group);
        QCOMPARE(project.group->GetChildCount(), 4);
        RecordingResponder responder;
        const QString tone = Tone("tone20.m4a", 20);

        VKMSlideShowEditDlg dialog(Media());
        dialog.SetPicGroup(project.group);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* list = Child<QListWidget>(&dialog, "lstImages");
        QCOMPARE(list->count(), 4);
        QCOMPARE(list->currentRow(), 0);

        // Reorder: "one" moves down below "two".
        auto* down = Child<QToolButton>(&dialog, "btnMoveDown");
        QTRY_VERIFY(down->isEnabled());
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(list->item(0)->text(), QString("2-green"));
        QCOMPARE(list->item(1)->text(), QString("1-blue"));
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(dialog.GetWorkingCopy()->GetPicture(1)->GetFilePath(), Q(Folder() + "/1-blue.png"));

        // "one" is shown 6 s with a 3 s roll into "three".
        TypeValue(Child<QSpinBox>(&dialog, "sbDuration"), 6);
        auto* effect = Child<QComboBox>(&dialog, "cbxEffect");
        QTest::keyClicks(effect, "r");
        QCOMPARE(effect->currentText(), QString("roll"));
        WaitIdle(dialog);
        TypeValue(Child<QSpinBox>(&dialog, "sbTrDuration"), 3);
        CKMPicItem* one = dialog.GetWorkingCopy()->GetPicture(1);
        QCOMPARE(one->GetDuration()->GetSeconds(), 6.0);
        QCOMPARE(one->GetTransitionType(), 3);
        QCOMPARE(one->GetTransitionDuration()->GetSeconds(), 3.0);
        QVERIFY(list->item(1)->data(Qt::UserRole + 1).toString() == "6");
        QCOMPARE(dialog.GetWorkingCopy()->GetDuration()->GetSeconds(), 18.0);

        // A bold red caption, dragged far past the right edge.
        Child<QTabWidget>(&dialog, "tbEdit")->setCurrentIndex(1);
        QTest::keyClicks(Child<QTextEdit>(&dialog, "edtText"), "Hi");
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnBold"), Qt::LeftButton);
        auto* colour = Child<ColorListEditor>(&dialog, "cbxColor");
        colour->setCurrentIndex(colour->findText("Red"));
        QCOMPARE(one->GetText(), QString("Hi"));
        QVERIFY(one->IsTextBold());
        QCOMPARE(one->GetTextColor(), QColor(Qt::red));
        auto* canvas = Child<VKMPicEditWidget>(&dialog, "frmPicEditor");
        QCOMPARE(canvas->GetPicture(), one);
        QVERIFY(canvas->GetCaptionItem());
        VKMSimplePicEditItem* caption = canvas->GetCaptionItem();
        const QPoint grip = canvas->mapFromScene(caption->mapToScene(caption->boundingRect().center()));
        Drag(canvas, grip, QPoint(canvas->width() + 200, 10));
        const QRect image = one->GetImageRect();
        const int textWidth = QFontMetrics(caption->font()).horizontalAdvance("Hi");
        QCOMPARE(int(one->GetTextX()), image.width() - textWidth);
        QVERIFY(one->GetTextY() > 0);
        QCOMPARE(caption->x(), double(image.left() + one->GetTextX()));

        // "three" turns a quarter clockwise.
        SelectRow(dialog, 2);
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnClockwise"), Qt::LeftButton);
        QCOMPARE(dialog.GetWorkingCopy()->GetPicture(2)->GetRotation(), 90);
        // Its row in the list turns with it: the 400 x 300 picture stands.
        const QPixmap turned = static_cast<VKMPicListItem*>(list->item(2))->GetPixmap();
        QVERIFY2(turned.height() > turned.width(), qPrintable(QString("%1 x %2").arg(turned.width()).arg(turned.height())));

        // Music through the file dialog, trimmed to start at 2 s.
        QTest::mouseClick(Child<QCheckBox>(&dialog, "cbxEnableBGMusic"), Qt::LeftButton);
        QVERIFY(dialog.GetWorkingCopy()->IsBGMusicOn());
        responder.files = QStringList{tone};
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnBrowse"), Qt::LeftButton);
        CKMMusicPlayItem* music = dialog.GetWorkingCopy()->GetMusic();
        QCOMPARE(music->GetFilePath(), tone);
        QVERIFY(music->GetFadeIn() && music->GetFadeOut() && music->GetAutoRepeat());
        QCOMPARE(Child<QLineEdit>(&dialog, "edtMusicPath")->text(), tone);
        auto* bar = Child<VKMVideoTrimBar>(&dialog, "trimBar");
        QTRY_VERIFY(bar->isEnabled());
        DragHandle(bar, true, 0.1);
        QVERIFY2(std::abs(music->GetStartTime()->GetSeconds() - 2.0) < 0.25,
                 qPrintable(QString::number(music->GetStartTime()->GetSeconds())));
        const double trimStart = music->GetStartTime()->GetSeconds();

        QTest::mouseClick(Child<QDialogButtonBox>(&dialog, "btnBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        // What the source page does on Accepted.
        project.manager.slot_ApplyPicGroupEditResult(project.group, dialog.GetWorkingCopy());

        CKMPicGroupItem* group = project.group;
        QCOMPARE(group->GetChildCount(), 4);
        QStringList names;
        for (CKMPicItem* p : group->GetPictureList())
            names << QFileInfo(p->GetFilePath()).completeBaseName();
        QCOMPARE(names, QStringList({"2-green", "1-blue", "3-grey", "4-cyan"}));
        // Named after its first picture, as its row shows it.
        QCOMPARE(group->GetName(), QString("2-green"));
        CKMPicItem* shown = group->GetPicture(1);
        QCOMPARE(shown->GetDuration()->GetSeconds(), 6.0);
        QCOMPARE(shown->GetTransitionType(), 3);
        QCOMPARE(shown->GetTransitionDuration()->GetSeconds(), 3.0);
        QCOMPARE(shown->GetText(), QString("Hi"));
        QVERIFY(shown->IsTextBold());
        QCOMPARE(shown->GetTextColor(), QColor(Qt::red));
        QCOMPARE(int(shown->GetTextX()), image.width() - textWidth);
        QCOMPARE(group->GetPicture(2)->GetRotation(), 90);
        QVERIFY(group->IsBGMusicOn());
        QCOMPARE(group->GetMusic()->GetFilePath(), tone);
        QCOMPARE(group->GetMusic()->GetStartTime()->GetSeconds(), trimStart);
        QVERIFY(group->GetMusic()->GetFadeIn());
        QCOMPARE(group->GetDuration()->GetSeconds(), 18.0);

        // The timeline lasts the sum of the durations.
        group->SetAVManager(Media());
        group->BuildTimeline(false);
        const std::string timeline = group->GetTimelinePath().toStdString();
        const QString info = Q(testsupport::ShellOutput(Seix().toStdString() + " info " +
                                                        testsupport::ShellQuote(timeline)));
        QRegularExpression total("duration ([0-9.]+) s");
        const auto found = total.match(info);
        QVERIFY2(found.hasMatch(), qPrintable(info));
        QVERIFY2(std::abs(found.captured(1).toDouble() - 18.0) < 0.05, qPrintable(info));

        // The caption's red pixels end at the picture's right edge ("one"
        // plays from 4 s and is alone until its roll starts 3.1 s in).
        const std::string still = Folder() + "/caption.png";
        QCOMPARE(testsupport::RunShell(Seix().toStdString() + " frame " + testsupport::ShellQuote(timeline) +
                                       " 5500 " + testsupport::ShellQuote(still)),
                 0);
        QImage frame(Q(still));
        QVERIFY(!frame.isNull());
        const QRect shownRect = shown->GetImageRect();
        const double sx = double(frame.width()) / (shown->GetFrameRect().width());
        int rightmost = -1, reds = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (IsRed(frame.pixel(x, y))) {
                    rightmost = std::max(rightmost, x);
                    ++reds;
                }
        QVERIFY2(reds > 20, qPrintable(QString::number(reds)));
        const int edge = int((shownRect.right() + 1) * sx);
        QVERIFY2(rightmost <= edge && rightmost >= edge - 6,
                 qPrintable(QString("red ends at %1, picture at %2").arg(rightmost).arg(edge)));

        // Inside the roll into "three" a frame holds both pictures.
        const std::string mixed = Folder() + "/roll.png";
        QCOMPARE(testsupport::RunShell(Seix().toStdString() + " frame " + testsupport::ShellQuote(timeline) +
                                       " 8500 " + testsupport::ShellQuote(mixed)),
                 0);
        QImage roll(Q(mixed));
        // The demonstration keeps the two disc frames beside its pictures.
        const QString shots = qEnvironmentVariable("DVDSTUDIO_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            frame.save(shots + "/slideshow-disc-caption.png");
            roll.save(shots + "/slideshow-disc-roll.png");
        }
        const int blue = CountNear(roll, kBlue), grey = CountNear(roll, kGrey);
        QVERIFY2(blue > 2000 && grey > 2000, qPrintable(QString("blue %1, grey %2").arg(blue).arg(grey)));

        // The music fades in: quiet in its first 300 ms, full at 5 s.
        auto renderer = MediaCore::TimelineRenderer::OpenFile(timeline);
        const int start = Peak(*renderer, 0, 48000 * 3 / 10);
        const int later = Peak(*renderer, 5 * 48000, 4800);
        QVERIFY2(later > 1000 && start * 3 < later, qPrintable(QString("%1 against %2").arg(start).arg(later)));
    }

    // A caption placed at the bottom of a photo, then a change that moves
    // or grows its box (a turn either way, a larger size, a longer text, a
    // wider font), on a 4:3, a 16:9 and a portrait photo: the caption stays
    // whole on the picture, moved the least, and the canvas draws all of
    // it, up to its last letters.
    void captionStaysWholeThroughLaterChanges_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<bool>("corner"); // bottom right, else bottom centre
        QTest::addColumn<QString>("change");
        const struct {
            const char* name;
            QSize size;
        } photos[] = {{"4:3", {400, 300}}, {"16:9", {640, 360}}, {"portrait", {300, 400}}};
        const char* changes[] = {"rotate right", "rotate left", "size", "text", "font"};
        bool corner = false;
        for (const auto& photo : photos)
            for (const char* change : changes) {
                QTest::addRow("%s, %s, %s", photo.name, corner ? "bottom right" : "bottom centre", change)
                    << photo.size << corner << QString(change);
                corner = !corner;
            }
    }
    void captionStaysWholeThroughLaterChanges()
    {
        QFETCH(QSize, photo);
        QFETCH(bool, corner);
        QFETCH(QString, change);
        Project project({{"photo", kBlue, photo.width(), photo.height()}});
        QVERIFY(project.group);
        RecordingResponder responder;
        VKMSlideShowEditDlg dialog(Media());
        ShowOn(dialog, project.group);
        CKMPicItem* picture = dialog.GetWorkingCopy()->GetPicture(0);
        auto* canvas = Child<VKMPicEditWidget>(&dialog, "frmPicEditor");

        // "Turn me 回転 ok" in red, dragged to the bottom, then to the
        // centre or the corner.
        Child<QTabWidget>(&dialog, "tbEdit")->setCurrentIndex(1);
        auto* text = Child<QTextEdit>(&dialog, "edtText");
        text->setFocus();
        TypeText(text, QString::fromUtf8("Turn me 回転 ok"));
        auto* colour = Child<ColorListEditor>(&dialog, "cbxColor");
        colour->setCurrentIndex(colour->findText("Red"));
        QCOMPARE(picture->GetText(), QString::fromUtf8("Turn me 回転 ok"));
        VKMSimplePicEditItem* caption = canvas->GetCaptionItem();
        QVERIFY(caption);
        auto grip = [&] { return canvas->mapFromScene(caption->mapToScene(QPointF(4, 4))); };
        Drag(canvas, grip(), QPoint(corner ? 2000 : 0, 2000));
        QRect image = picture->GetImageRect();
        QRect box = CKMPicItem::CaptionBox(picture->GetCaptionFont(), picture->GetText());
        QCOMPARE(int(picture->GetTextY()), image.height() - box.height());
        if (corner) {
            QCOMPARE(int(picture->GetTextX()), image.width() - box.width());
        } else {
            const double scale = canvas->GetPictureItem()->scale();
            Drag(canvas, grip(), QPoint(int(((image.width() - box.width()) / 2 - picture->GetTextX()) * scale), 0));
            QVERIFY(std::abs(picture->GetTextX() - (image.width() - box.width()) / 2) <= 3);
        }
        QVERIFY(picture->CaptionInsidePicture());
        const QPoint before(picture->GetTextX(), picture->GetTextY());

        if (change == "rotate right")
            QTest::mouseClick(Child<QToolButton>(&dialog, "btnClockwise"), Qt::LeftButton);
        else if (change == "rotate left")
            QTest::mouseClick(Child<QToolButton>(&dialog, "btnAntiClockWise"), Qt::LeftButton);
        else if (change == "size") {
            auto* size = Child<QComboBox>(&dialog, "cbxSize");
            size->setCurrentIndex(size->findText("32"));
            QCOMPARE(picture->GetFontSize(), 32);
        } else if (change == "text") {
            text->moveCursor(QTextCursor::End);
            TypeText(text, QString::fromUtf8(" then"));
        } else {
            QTest::mouseClick(Child<QToolButton>(&dialog, "btnBold"), Qt::LeftButton);
            // A wide family that tools/install-deps.sh installs (fonts-noto-core).
            Child<QFontComboBox>(&dialog, "cbxFont")->setCurrentFont(QFont("Noto Serif"));
            QCOMPARE(picture->GetFontFamily(), QString("Noto Serif"));
        }
        QApplication::processEvents();

        // Moved the least that keeps it whole: still at the bottom when the
        // picture kept its height, flush with the right edge when it no
        // longer fits where it stood.
        image = picture->GetImageRect();
        box = CKMPicItem::CaptionBox(picture->GetCaptionFont(), picture->GetText());
        QVERIFY2(box.width() <= image.width() && box.height() <= image.height(),
                 qPrintable(QString("a %1 x %2 caption on a %3 x %4 picture")
                                .arg(box.width()).arg(box.height()).arg(image.width()).arg(image.height())));
        QVERIFY(picture->CaptionInsidePicture());
        QCOMPARE(int(picture->GetTextX()), std::min(int(before.x()), image.width() - box.width()));
        QCOMPARE(int(picture->GetTextY()), std::min(int(before.y()), image.height() - box.height()));
        if (change.startsWith("rotate"))
            QVERIFY(picture->GetRotation() != 0);

        // The canvas shows it there, whole: its box inside the picture, and
        // red letters in the last fifth of it (the "ok").
        caption = canvas->GetCaptionItem();
        QVERIFY(caption);
        QCOMPARE(caption->pos(), QPointF(image.left() + picture->GetTextX(), image.top() + picture->GetTextY()));
        QVERIFY(QRectF(image).contains(caption->mapRectToParent(caption->boundingRect())));
        const QImage shown = canvas->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect onView = canvas->mapFromScene(caption->sceneBoundingRect()).boundingRect();
        const QRect pictureOnView = canvas->mapFromScene(canvas->GetPictureItem()->sceneBoundingRect()).boundingRect();
        const QRect lastFifth(onView.right() - onView.width() / 5, onView.top(), onView.width() / 5, onView.height());
        int last = 0, outside = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (IsRed(shown.pixel(x, y))) {
                    last += lastFifth.contains(x, y);
                    outside += !pictureOnView.adjusted(-1, -1, 1, 1).contains(x, y);
                }
        QVERIFY2(last > 5, qPrintable(QString("%1 red pixels in the caption's last fifth").arg(last)));
        QCOMPARE(outside, 0);
        const QString shots = qEnvironmentVariable("DVDSTUDIO_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            shown.save(shots + "/slideshow-caption-" + QString(QTest::currentDataTag()).replace(QRegularExpression("[^a-z0-9]+"), "-") + ".png");
        dialog.reject();
    }

    // Music cut short after its header was written, in each format a user
    // brings: 40 s encoded, then the file cut to its first twelfth (about
    // 3.3 s). Taken at the header's 40 s, the editor's time would run on
    // past the sound and the disc fall silent. A length the file states is a
    // cut and refused, saying why; one only guessed from the size is taken
    // at what the file holds.
    void musicCutShortIsMeasuredInEveryFormat_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<bool>("refused");
        QTest::newRow("FLAC") << "flac" << "-c:a flac" << true;
        QTest::newRow("OGG Vorbis") << "ogg" << "-c:a libvorbis" << false;
        QTest::newRow("WAV") << "wav" << "-c:a pcm_s16le" << false;
        QTest::newRow("M4A") << "m4a" << "-c:a aac -movflags +faststart" << true;
        QTest::newRow("AC-3") << "ac3" << "-c:a ac3" << false;
        QTest::newRow("MP3") << "mp3" << "-c:a libmp3lame" << true;
    }

    void musicCutShortIsMeasuredInEveryFormat()
    {
        QFETCH(QString, extension);
        QFETCH(QString, codec);
        QFETCH(bool, refused);
        const std::string whole = Folder() + "/forty." + extension.toStdString();
        testsupport::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000:duration=40 "
                              "-ac 2 " + codec.toStdString() + " " + testsupport::ShellQuote(whole));
        const QString cut = Q(Folder() + "/forty cut short." + extension.toStdString());
        {
            QFile from(Q(whole)), to(cut);
            QVERIFY(from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly | QIODevice::Truncate));
            to.write(from.read(from.size() / 12));
        }
        Project project({{"s1", kBlue}, {"s2", kGreen}});
        QVERIFY(project.group);
        RecordingResponder responder;
        QStringList boxes;
        responder.onDialog = [&boxes](QDialog* d) {
            if (auto* box = qobject_cast<VRichMessageBox*>(d))
                boxes << box->findChild<QLabel*>("lblCaption")->text();
            return int(QDialog::Accepted);
        };
        VKMSlideShowEditDlg dialog(Media());
        ShowOn(dialog, project.group);
        QTest::mouseClick(Child<QCheckBox>(&dialog, "cbxEnableBGMusic"), Qt::LeftButton);
        responder.files = QStringList{cut};
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnBrowse"), Qt::LeftButton);
        CKMMusicPlayItem* music = dialog.GetWorkingCopy()->GetMusic();
        if (refused) {
            QCOMPARE(boxes, QStringList{QString("The file \"%1\" cannot be used as background music. It is damaged or "
                                                "cut short.")
                                            .arg(QFileInfo(cut).fileName())});
            QVERIFY(music->GetFilePath().isEmpty());
            QCOMPARE(Child<QLineEdit>(&dialog, "edtMusicPath")->text(), QString());
        } else {
            QCOMPARE(boxes, QStringList());
            QCOMPARE(music->GetFilePath(), cut);
            // The time the editor shows ends where the sound does.
            auto* time = Child<QLabel>(&dialog, "lblTime");
            QTRY_VERIFY(!time->text().endsWith("/00:00:00"));
            const QTime shown = QTime::fromString(time->text().section('/', 1), "hh:mm:ss");
            QVERIFY2(shown.isValid() && shown.msecsSinceStartOfDay() >= 1000 && shown.msecsSinceStartOfDay() <= 5000,
                     qPrintable(time->text()));
            const double length = music->GetDuration()->GetSeconds();
            QVERIFY2(length > 1.0 && length < 5.0, qPrintable(QString::number(length)));
        }
        dialog.reject();
    }

    // The music trimmed by hand to 11 s on a 20 s slideshow keeps its trim
    // through moves up and down and a removed picture (no move changes the
    // length); a shorter slideshow cuts it, and a longer one gives back no
    // more than the 11 s the user chose. Music left covering the slideshow
    // goes on covering it.
    void musicTrimSurvivesMovesAndLengthChanges_data()
    {
        QTest::addColumn<bool>("byHand");
        // Each step, then the trim's length it leaves: "up N" and "down N"
        // move row N, "remove N" removes it, "duration N S" types S seconds
        // for row N.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<double>>("lengths");
        QTest::newRow("11 s, move up") << true << QStringList{"up 1"} << QList<double>{11};
        QTest::newRow("11 s, move down, down, up")
            << true << QStringList{"down 0", "down 1", "up 2"} << QList<double>{11, 11, 11};
        QTest::newRow("11 s, the first picture moved down and back")
            << true << QStringList{"down 0", "up 1"} << QList<double>{11, 11};
        QTest::newRow("11 s, a picture removed (16 s)") << true << QStringList{"remove 2"} << QList<double>{11};
        QTest::newRow("11 s, cut to 8 s, then 20 s again")
            << true << QStringList{"duration 0 2", "duration 1 2", "duration 0 8", "duration 1 8"}
            << QList<double>{11, 8, 11, 11};
        QTest::newRow("covering, move up, then 24 s")
            << false << QStringList{"up 1", "duration 2 8"} << QList<double>{20, 24};
    }
    void musicTrimSurvivesMovesAndLengthChanges()
    {
        QFETCH(bool, byHand);
        QFETCH(QStringList, steps);
        QFETCH(QList<double>, lengths);
        Project project({{"s1", kBlue}, {"s2", kGreen}, {"s3", kGrey}});
        QVERIFY(project.group);
        RecordingResponder responder;
        VKMSlideShowEditDlg dialog(Media());
        ShowOn(dialog, project.group);
        auto* duration = Child<QSpinBox>(&dialog, "sbDuration");
        auto setDuration = [&](int row, int seconds) {
            SelectRow(dialog, row);
            TypeValue(duration, seconds);
        };
        // 8 + 8 + 4 = 20 s.
        setDuration(0, 8);
        setDuration(1, 8);
        setDuration(2, 4);
        QCOMPARE(dialog.GetWorkingCopy()->GetDuration()->GetSeconds(), 20.0);

        QTest::mouseClick(Child<QCheckBox>(&dialog, "cbxEnableBGMusic"), Qt::LeftButton);
        responder.files = QStringList{Tone("tone30.m4a", 30)};
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnBrowse"), Qt::LeftButton);
        CKMMusicPlayItem* music = dialog.GetWorkingCopy()->GetMusic();
        const double length = music->GetDuration()->GetSeconds();
        QVERIFY2(std::abs(length - 30.0) < 0.2, qPrintable(QString::number(length)));
        QCOMPARE(music->GetTrimmedLength().GetSeconds(), 20.0);
        auto* bar = Child<VKMVideoTrimBar>(&dialog, "trimBar");
        QTRY_VERIFY(bar->isEnabled());
        if (byHand)
            DragHandle(bar, false, 11.0 / length);
        const double chosen = music->GetTrimmedLength().GetSeconds();
        QVERIFY2(std::abs(chosen - (byHand ? 11.0 : 20.0)) < 0.25, qPrintable(QString::number(chosen)));
        const double start = music->GetStartTime()->GetSeconds();

        for (int i = 0; i < steps.size(); ++i) {
            const QStringList step = steps[i].split(' ');
            const int row = step[1].toInt();
            if (step[0] == "duration") {
                setDuration(row, step[2].toInt());
            } else {
                SelectRow(dialog, row);
                const char* button = step[0] == "up" ? "btnMoveUp" : step[0] == "down" ? "btnMoveDown" : "btnRemovePic";
                QTRY_VERIFY(Child<QToolButton>(&dialog, button)->isEnabled());
                QTest::mouseClick(Child<QToolButton>(&dialog, button), Qt::LeftButton);
            }
            // The music's own length in place of a round 11 s or 20 s.
            const double want = lengths[i] == 11 ? chosen : lengths[i];
            QVERIFY2(std::abs(music->GetTrimmedLength().GetSeconds() - want) < 0.001,
                     qPrintable(QString("after \"%1\": %2 s, not %3 s")
                                    .arg(steps[i]).arg(music->GetTrimmedLength().GetSeconds()).arg(want)));
            QCOMPARE(music->GetStartTime()->GetSeconds(), start);
        }
        // The trim bar shows the trim: its end handle where the trim ends.
        QTest::qWait(600);
        QVERIFY(std::abs(bar->GetTrimEndRatio() - music->GetEndTime()->GetSeconds() / length) < 0.005);

        // OK: the project's music plays the same part.
        const double end = music->GetEndTime()->GetSeconds();
        QTest::mouseClick(Child<QDialogButtonBox>(&dialog, "btnBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
        project.manager.slot_ApplyPicGroupEditResult(project.group, dialog.GetWorkingCopy());
        QCOMPARE(project.group->GetMusic()->GetStartTime()->GetSeconds(), start);
        QCOMPARE(project.group->GetMusic()->GetEndTime()->GetSeconds(), end);
    }

    // The background music's own player: Play moves the time, a click on
    // the bar seeks, Stop goes back to the start.
    void musicPlaysSeeksAndStops()
    {
        Project project({{"m1", kBlue}, {"m2", kGreen}});
        QVERIFY(project.group);
        RecordingResponder responder;
        VKMSlideShowEditDlg dialog(Media());
        ShowOn(dialog, project.group);
        QTest::mouseClick(Child<QCheckBox>(&dialog, "cbxEnableBGMusic"), Qt::LeftButton);
        responder.files = QStringList{Tone("tone20.m4a", 20)};
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnBrowse"), Qt::LeftButton);
        auto* time = Child<QLabel>(&dialog, "lblTime");
        auto seconds = [time] { return QTime::fromString(time->text().section('/', 0, 0), "hh:mm:ss").msecsSinceStartOfDay() / 1000; };
        auto* play = Child<QToolButton>(&dialog, "btnPlayMusic");
        QTRY_VERIFY(play->isEnabled());
        QTest::mouseClick(play, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(seconds() >= 2, 20000);
        QVERIFY(play->isChecked());
        // Paused, then a click 30 % along the bar: 6 s into the 20 s tone
        // (which plays its first 8 s, as long as the slideshow).
        QTest::mouseClick(play, Qt::LeftButton);
        QTRY_VERIFY(!play->isChecked());
        auto* bar = Child<VKMVideoTrimBar>(&dialog, "trimBar");
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->PointOfFraction(0.3), bar->height() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(seconds(), 6, 10000);
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnStopMusic"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(seconds(), 0, 10000);
        QTRY_VERIFY(!play->isChecked());
        dialog.reject();
    }

    // Cancel after edits leaves the project's group as it was, and the
    // next edit starts from the group again.
    // The time display reads the slideshow's new length after a duration
    // changes, and the preview's own length while a transition plays.
    void timeDisplayFollowsDurationsAndTheTransitionPreview()
    {
        Project project({{"t1", kBlue}, {"t2", kGreen}, {"t3", kGrey}});
        QVERIFY(project.group);
        RecordingResponder responder;
        VKMSlideShowEditDlg dialog(Media());
        ShowOn(dialog, project.group);
        auto* time = Child<QLabel>(&dialog, "lblPlayTime");
        auto total = [&dialog] {
            return QString::fromStdString(FormatTimeHms(*dialog.GetWorkingCopy()->GetDuration()));
        };
        QTRY_COMPARE_WITH_TIMEOUT(time->text(), "00:00:00/" + total(), 10000);
        const QString before = total();
        TypeValue(Child<QSpinBox>(&dialog, "sbDuration"), 9);
        QVERIFY(total() != before);
        QTRY_COMPARE_WITH_TIMEOUT(time->text(), "00:00:00/" + total(), 10000);
        const QString folder = qEnvironmentVariable("DVDSTUDIO_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            dialog.grab().save(folder + "/slideshow-editor-new-length.png");

        // A transition chosen plays its preview; the display counts in it.
        auto* effect = Child<QComboBox>(&dialog, "cbxEffect");
        QTest::keyClicks(effect, "r");
        QCOMPARE(effect->currentText(), QString("roll"));
        QTRY_VERIFY_WITH_TIMEOUT(time->text().section('/', 1) != "00:00:00" &&
                                     !Child<QWidget>(&dialog, "frmPicEditor")->isVisible(),
                                 10000);
        // The longer reading shows whole.
        QVERIFY2(time->sizeHint().width() <= time->width(), qPrintable(time->text()));
        if (!folder.isEmpty())
            dialog.grab().save(folder + "/slideshow-editor-transition-preview.png");
        WaitIdle(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(time->text().section('/', 1), total(), 10000);
        dialog.reject();
    }

    // Only for the demonstration: the editor as a user sees it.

    void cancelChangesNothing()
    {
        Project project({{"c1", kBlue}, {"c2", kGreen}, {"c3", kGrey}});
        QVERIFY(project.group);
        const QStringList before = Describe(project.group);
        RecordingResponder responder;
        responder.files = QStringList{Tone("tone8.m4a", 8)};
        VKMSlideShowEditDlg dialog(Media());
        dialog.SetPicGroup(project.group);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnMoveDown"), Qt::LeftButton);
        TypeValue(Child<QSpinBox>(&dialog, "sbDuration"), 7);
        QTest::keyClicks(Child<QTextEdit>(&dialog, "edtText"), "Gone");
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnClockwise"), Qt::LeftButton);
        QTest::mouseClick(Child<QCheckBox>(&dialog, "cbxEnableBGMusic"), Qt::LeftButton);
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnBrowse"), Qt::LeftButton);
        QTRY_VERIFY(Child<QToolButton>(&dialog, "btnRemovePic")->isEnabled());
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnRemovePic"), Qt::LeftButton);
        QCOMPARE(dialog.GetWorkingCopy()->GetChildCount(), 2);
        QVERIFY(Describe(dialog.GetWorkingCopy()) != before);

        QTest::mouseClick(Child<QDialogButtonBox>(&dialog, "btnBox")->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(Describe(project.group), before);
        QCOMPARE(Child<QListWidget>(&dialog, "lstImages")->count(), 0);

        dialog.SetPicGroup(project.group);
        QCOMPARE(Describe(dialog.GetWorkingCopy()), before);
        dialog.reject();
    }

    // Only for the demonstration: the editor as a user sees it.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("DVDSTUDIO_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("pictures only for the demonstration");
        Project project({{"Harbour", kBlue, 640, 480}, {"Lagoon", kCyan, 640, 480}, {"Meadow", kGreen, 640, 480}, {"Stones", kGrey, 640, 480}});
        QVERIFY(project.group);
        RecordingResponder responder;
        VKMSlideShowEditDlg dialog(Media());
        ShowOn(dialog, project.group);
        QTest::qWait(500);
        dialog.grab().save(folder + "/slideshow-editor-open.png");

        SelectRow(dialog, 1);
        Child<QTabWidget>(&dialog, "tbEdit")->setCurrentIndex(1);
        QTest::keyClicks(Child<QTextEdit>(&dialog, "edtText"), "Summer 2026");
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnBold"), Qt::LeftButton);
        auto* colour = Child<ColorListEditor>(&dialog, "cbxColor");
        colour->setCurrentIndex(colour->findText("Yellow"));
        QTest::mouseClick(Child<QCheckBox>(&dialog, "cbxEnableBGMusic"), Qt::LeftButton);
        responder.files = QStringList{Tone("Evening tune.m4a", 30)};
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnBrowse"), Qt::LeftButton);
        QTest::qWait(700);
        dialog.grab().save(folder + "/slideshow-editor-caption-music.png");

        Child<QTabWidget>(&dialog, "tbEdit")->setCurrentIndex(0);
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnPlay"), Qt::LeftButton);
        QTest::qWait(5000);
        dialog.grab().save(folder + "/slideshow-editor-playing.png");
        QTest::mouseClick(Child<QToolButton>(&dialog, "btnStop"), Qt::LeftButton);
        dialog.reject();
    }

private:
    // Drags a handle of the trim bar (the start's or the end's) to a
    // fraction of the bar and holds it there until the editor's poll has
    // taken it.
    static void DragHandle(VKMVideoTrimBar* bar, bool start, double fraction)
    {
        const QPoint from = (start ? bar->StartHandleRect() : bar->EndHandleRect()).center();
        const QPoint to(bar->PointOfFraction(fraction), from.y());
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
        QVERIFY(start ? bar->IsStartHandlePressed() : bar->IsEndHandlePressed());
        for (int step = 1; step <= 4; ++step) {
            const QPoint at(from.x() + (to.x() - from.x()) * step / 4, from.y());
            QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(bar, &move);
        }
        // The editor takes the handle into the music on its poll, while the
        // handle is held.
        QTest::qWait(900);
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, to);
    }
};

QTEST_MAIN(SlideshowEditorTest)
#include "slideshow_editor_test.moc"
