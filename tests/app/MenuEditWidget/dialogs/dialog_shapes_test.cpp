// Every kind of source at its display shape in the title thumbnail and
// background dialogs and on the menu canvas: stored size times the pixels'
// shape, turned by the file's rotation. Each source is white with a red top
// quarter (as shown), so the picture's rectangle, its bars and which way up
// it stands can be read from any window's whole frame.
#include "RecordingResponder.h"
#include "VKMBGFrameSettingDlg.h"
#include "VKMCustomThumbnailDlg.h"
#include "VKMMenuPicItem.h"
#include "ckmmenubgframe.h"
#include "ckmmenuthumbnail.h"
#include "DialogControls.h"
#include "dialogs_support.h"
#include "vindel.h"
#include "vkmframeplayer.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace dialogcontrols;
using namespace dialogtests;

namespace {

// How a source is made: its size in pixels as it stands upright and the
// shape of its stored pixels, and whether it is a clip stored on its side
// and marked as turned (as a phone records) or a JPEG stored on its side
// with an Exif orientation.
struct SourceSpec {
    int width;
    int height;
    const char* sar;
    enum Kind { Clip, TurnedClip, ExifJpeg } kind;
};

QString MakeSource(const QString& name, const SourceSpec& s)
{
    const QString path = Folder() + "/" + name + (s.kind == SourceSpec::ExifJpeg ? ".jpg" : ".mp4");
    if (QFile::exists(path))
        return path;
    if (s.kind == SourceSpec::ExifJpeg) {
        // Upright it is width x height; stored on its side.
        QImage upright(s.width, s.height, QImage::Format_RGB32);
        upright.fill(Qt::white);
        QPainter(&upright).fillRect(QRect(0, 0, s.width, s.height / 4), Qt::red);
        return mediafixtures::SaveExifSidewaysJpeg(upright, S(path)) ? path : QString();
    }
    // The red quarter is drawn upright, then a turned clip is stored on its
    // side and marked as shown turned back.
    const bool turned = s.kind == SourceSpec::TurnedClip;
    const QString filter = QString("drawbox=x=0:y=0:w=iw:h=ih/4:color=red:t=fill,%1setsar=%2")
                               .arg(turned ? "transpose=cclock," : "")
                               .arg(QString(s.sar).replace(':', '/'));
    const QString command = QString("ffmpeg -nostdin -v error -y -f lavfi -i color=c=white:s=%1x%2:r=25:d=1 "
                                    "-vf %3 -c:v libx264 -preset ultrafast -pix_fmt yuv420p")
                                .arg(s.width)
                                .arg(s.height)
                                .arg(filter);
    if (Shell(command, path).isEmpty())
        return QString();
    if (turned)
        mediafixtures::MarkMp4Rotated90(S(path));
    return path;
}

// Where a picture lies in a whole frame of a window, against where its
// shape puts it: fitted and centred in `area`.
struct Placement {
    QRect shown;         // the picture's pixels (not black)
    QRect expected;
    int worstEdge = 0;   // pixels between the two rectangles' edges
    int barColumn = -1;  // the brightest column or row of the bars
    int barLevel = 0;    // its mean grey
    bool upright = false;
};

bool Lit(QRgb p)
{
    return std::max({qRed(p), qGreen(p), qBlue(p)}) > 100;
}

Placement Measure(const QImage& frame0, const QRect& area, double aspect)
{
    const QImage frame = frame0.convertToFormat(QImage::Format_RGB32);
    // Every frame measured is kept when DVDSTUDIO_SCREENSHOT_DIR names a folder.
    static int kept = 0;
    if (const QString folder = qEnvironmentVariable("DVDSTUDIO_SCREENSHOT_DIR"); !folder.isEmpty())
        frame.save(QString("%1/shape-%2-%3.png")
                       .arg(folder)
                       .arg(QTest::currentDataTag())
                       .arg(++kept, 2, 10, QChar('0')));
    Placement m;
    const QSizeF fitted = QSizeF(aspect, 1.0).scaled(QSizeF(area.size()), Qt::KeepAspectRatio);
    m.expected = QRectF(area.x() + (area.width() - fitted.width()) / 2,
                        area.y() + (area.height() - fitted.height()) / 2, fitted.width(), fitted.height())
                     .toRect();
    int left = area.right(), right = area.left(), top = area.bottom(), bottom = area.top();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Lit(frame.pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    m.shown = QRect(QPoint(left, top), QPoint(right, bottom));
    m.worstEdge = std::max({std::abs(m.shown.left() - m.expected.left()),
                            std::abs(m.shown.right() - m.expected.right()),
                            std::abs(m.shown.top() - m.expected.top()),
                            std::abs(m.shown.bottom() - m.expected.bottom())});
    // Every column and row of the bars, the picture's edge pixel aside.
    auto lineMean = [&](bool column, int at) {
        int64_t sum = 0;
        const int n = column ? area.height() : area.width();
        for (int i = 0; i < n; ++i)
            sum += qGray(column ? frame.pixel(at, area.top() + i) : frame.pixel(area.left() + i, at));
        return int(sum / std::max(1, n));
    };
    auto scan = [&](bool column, int from, int to) {
        for (int at = from; at <= to; ++at)
            if (const int level = lineMean(column, at); level > m.barLevel) {
                m.barLevel = level;
                m.barColumn = at;
            }
    };
    scan(true, area.left(), m.expected.left() - 2);
    scan(true, m.expected.right() + 2, area.right());
    scan(false, area.top(), m.expected.top() - 2);
    scan(false, m.expected.bottom() + 2, area.bottom());
    if (!m.shown.isEmpty()) {
        const QRgb top = frame.pixel(m.shown.center().x(), m.shown.top() + m.shown.height() / 8);
        const QRgb low = frame.pixel(m.shown.center().x(), m.shown.bottom() - m.shown.height() / 4);
        m.upright = qRed(top) > 180 && qGreen(top) < 90 && qGreen(low) > 180;
    }
    return m;
}

// Prints the measure and adds what is wrong to `faults`: every window is
// measured and reported even when an earlier one is wrong.
void Check(const char* window, const Placement& m, QStringList& faults)
{
    std::printf("[shape] %-34s %-26s rect %dx%d+%d+%d want %dx%d+%d+%d  worst edge %d  brightest bar %d at %d\n",
                QTest::currentDataTag(), window, m.shown.width(), m.shown.height(), m.shown.x(), m.shown.y(),
                m.expected.width(), m.expected.height(), m.expected.x(), m.expected.y(), m.worstEdge, m.barLevel,
                m.barColumn);
    const QString what = QString(window) + ": ";
    if (m.worstEdge > 1)
        faults << what + "the picture is not at its display shape";
    if (m.barLevel > 8)
        faults << what + "a bar is not black";
    if (!m.upright)
        faults << what + "the picture does not stand upright";
}

bool AnyLit(const QImage& image)
{
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (Lit(image.pixel(x, y)))
                return true;
    return false;
}

// The frame player's whole window once a picture has painted there and no
// other follows (the window is blanked first, as a source opens). On an X
// server, what the server shows in that window: the player draws into a
// native window, where a picture drawn in the wrong place stays.
QImage Shown(VKMFramePlayer* player)
{
    QImage image;
    uint32_t paints = 0, last = 0;
    QDeadlineTimer deadline(20000);
    do {
        QTest::qWait(200);
        last = paints;
        VindelCopySurface(static_cast<uintptr_t>(player->winId()), &image, &paints);
    } while ((paints == 0 || paints != last || !AnyLit(image)) && !deadline.hasExpired());
    if (QGuiApplication::platformName() == "xcb")
        return player->screen()->grabWindow(player->winId()).toImage();
    return image;
}

// Chooses a video or picture in a dialog of the shared form, as the user
// does.
void Choose(QWidget* dialog, RecordingResponder& responder, const QString& source, bool picture)
{
    Click(dialog, picture ? "rbtnPicture" : "rbtnVideo");
    responder.files = QStringList{source};
    Click(dialog, picture ? "btnBrowsePicture" : "btnBrowseVideo");
}

void PressOk(QWidget* dialog)
{
    QTRY_VERIFY_WITH_TIMEOUT(OkButton(dialog)->isEnabled(), 5000);
    QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
}

// The canvas's thumbnail of a saved picture, on a page of `rows` rows.
Placement OnCanvas(const QString& picture, int rows, double aspect)
{
    VKMMenuPicItem item;
    item.SetThumbnailCanvas(QSize(720, rows));
    item.SetThumbnailPath(picture);
    const QImage shown = item.GetMaskedThumbnail().toImage();
    return Measure(shown, shown.rect(), aspect);
}

} // namespace

class DialogShapesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ApplySkin();
        QVERIFY(Media());
    }

    // One row per kind of source; a new kind costs one line.
    void sources_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("sar");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("aspect");
        QTest::newRow("SD 4:3 square pixels") << 640 << 480 << "1:1" << int(SourceSpec::Clip) << 4.0 / 3.0;
        QTest::newRow("720x576 at 64:45") << 720 << 576 << "64:45" << int(SourceSpec::Clip) << 16.0 / 9.0;
        QTest::newRow("720x480 at 8:9") << 720 << 480 << "8:9" << int(SourceSpec::Clip) << 4.0 / 3.0;
        QTest::newRow("HD") << 1280 << 720 << "1:1" << int(SourceSpec::Clip) << 16.0 / 9.0;
        QTest::newRow("4K") << 3840 << 2160 << "1:1" << int(SourceSpec::Clip) << 16.0 / 9.0;
        QTest::newRow("1080x1920 portrait") << 1080 << 1920 << "1:1" << int(SourceSpec::Clip) << 9.0 / 16.0;
        QTest::newRow("turned phone clip") << 720 << 1280 << "1:1" << int(SourceSpec::TurnedClip) << 9.0 / 16.0;
        QTest::newRow("turned 720x576 at 64:45") << 576 << 720 << "64:45" << int(SourceSpec::TurnedClip)
                                                 << 9.0 / 16.0;
        QTest::newRow("Exif-turned JPEG") << 300 << 400 << "1:1" << int(SourceSpec::ExifJpeg) << 3.0 / 4.0;
    }

    // The title thumbnail dialog: its preview, the picture it saves for a
    // thumbnail clip and for "Use the frame of the video", and the canvas's
    // thumbnail of that picture on a 4:3 and a 16:9 page.
    void sources()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, sar);
        QFETCH(int, kind);
        QFETCH(double, aspect);
        const QByteArray sarText = sar.toLatin1();
        const QString source = MakeSource(QString(QTest::currentDataTag()).replace(' ', '-'),
                                          SourceSpec{width, height, sarText.constData(), SourceSpec::Kind(kind)});
        QVERIFY(!source.isEmpty());
        const bool picture = kind == SourceSpec::ExifJpeg;
        RecordingResponder responder;
        QStringList faults;

        CKMMenuThumbnail button;
        button.SetSourceKind(1);
        button.SaveSettings();
        VKMCustomThumbnailDlg thumbnails;
        thumbnails.SetAVManager(Media());
        for (const bool frameOnly : {false, true}) {
            if (picture && frameOnly)
                break;
            thumbnails.SetThumbnail(&button);
            thumbnails.show();
            Choose(&thumbnails, responder, source, picture);
            QVERIFY(thumbnails.GetPreviewItem());
            if (frameOnly)
                Click(&thumbnails, "cbxUseVideoFrame");
            VKMFramePlayer* player = thumbnails.GetFramePlayer();
            const QImage preview = Shown(player);
            QVERIFY(!preview.isNull());
            Check("thumbnail preview", Measure(preview, preview.rect(), aspect), faults);
            PressOk(&thumbnails);
            CKMMenuThumbnail* edited = thumbnails.GetThumbnail();
            const QString saved = frameOnly ? edited->GetImagePath() : edited->GetPicturePath();
            if (picture) {
                // The user's own picture is shown as it is.
                QCOMPARE(edited->GetSourceKind(), 5);
            } else {
                QCOMPARE(edited->GetSourceKind(), frameOnly ? 4 : 3);
                const QImage still(saved);
                Check(frameOnly ? "snapshot (video frame)" : "snapshot (clip)", Measure(still, still.rect(), aspect),
                      faults);
            }
            Check("canvas thumbnail 4:3", OnCanvas(saved, 540, aspect), faults);
            Check("canvas thumbnail 16:9", OnCanvas(saved, 404, aspect), faults);
        }

        // The background dialog's preview and the page's still, on a 4:3
        // and a 16:9 menu.
        for (const bool wide : {false, true}) {
            CKMMenuBGFrame page;
            page.SetEditable(true);
            page.SaveCopy();
            VKMBGFrameSettingDlg backgrounds;
            backgrounds.SetAVManager(Media());
            connect(&backgrounds, &VKMBGFrameSettingDlg::signal_queryDVDFrameRatio, this,
                    [wide](bool& isWide) { isWide = wide; });
            backgrounds.SetBGFrame(&page);
            backgrounds.show();
            Choose(&backgrounds, responder, source, picture);
            QVERIFY(backgrounds.GetPreviewItem());
            if (!wide) {
                const QImage preview = Shown(backgrounds.GetFramePlayer());
                QVERIFY(!preview.isNull());
                Check("background preview", Measure(preview, preview.rect(), aspect), faults);
            }
            PressOk(&backgrounds);
            QCOMPARE(backgrounds.result(), int(QDialog::Accepted));
            const QImage still(backgrounds.GetBGFrame()->GetImagePath());
            QCOMPARE(still.size(), QSize(720, wide ? 404 : 540));
            Check(wide ? "background still 16:9" : "background still 4:3", Measure(still, still.rect(), aspect),
                  faults);
            if (picture)
                continue;
            // The page's clip is padded to the menu's shape as shown: the
            // bars the timeline adds, in the source's own pixels, give the
            // menu's shape once its pixels' shape is applied.
            QFile seix(backgrounds.GetBGFrame()->GetSeixPath());
            QVERIFY(seix.open(QIODevice::ReadOnly));
            const QByteArray xml = seix.readAll();
            const int at = xml.indexOf("pad=\"");
            QVERIFY2(at >= 0, xml.constData());
            const QList<QByteArray> pads = xml.mid(at + 5, xml.indexOf('"', at + 5) - at - 5).split(' ');
            QCOMPARE(pads.size(), 4);
            QCOMPARE(pads[0], pads[2]);
            QCOMPARE(pads[1], pads[3]);
            const QStringList ratio = sar.split(':');
            const double pixel = ratio[0].toDouble() / ratio[1].toDouble();
            // As delivered, a turned clip's pixels are turned too: their
            // shape then stretches it down, not across. The pads are left,
            // top, right, bottom.
            const bool sideways = kind == SourceSpec::TurnedClip;
            const double pixelAcross = sideways ? 1.0 : pixel, pixelDown = sideways ? pixel : 1.0;
            const double shownWidth = (width + 2 * pads[0].toDouble()) * pixelAcross;
            const double shownHeight = (height + 2 * pads[1].toDouble()) * pixelDown;
            const double menu = wide ? 16.0 / 9.0 : 4.0 / 3.0;
            if (std::abs(shownWidth / shownHeight - menu) > 0.01)
                faults << QString("background clip padded to %1, not the menu's %2")
                              .arg(shownWidth / shownHeight)
                              .arg(menu);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    }
};

QTEST_MAIN(DialogShapesTest)
#include "dialog_shapes_test.moc"
