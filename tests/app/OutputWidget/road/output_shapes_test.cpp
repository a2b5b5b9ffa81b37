// Every shape of source in one title, through the real main window: the
// disc's decoded frame and the Preview page show each source where its
// display shape puts it (within a pixel) with nothing but the bars' black
// around it, whole frame, at 4:3 and 16:9, PAL and NTSC. The title mixes
// them all, portrait, landscape and non-square, one after another; each is
// looked at in the middle of its time. Prints a table of the worst edge
// error and the brightest bar line per source and window.
#include "OutputRoad.h"

#include "VKMDVDPreviewPageWidget.h"
#include "shape_sources.h"
#include "vindel.h"
#include "vkmdvdpreviewplayer.h"
#include "vkmframeplayer.h"

#include <QDeadlineTimer>

#include <cmath>
#include <utility>

using namespace road;

namespace {

const double kSeconds = 2.0;

// A bar line brighter than this mean grey is a fault (the grey column the
// scaler once left beside a portrait was 129), as is an edge more than a
// pixel of the disc's frame off: a window showing that frame bigger shows
// its sub-pixel placement bigger too.
const double kBarGrey = 16.0;
const int kDiscWidth = 720;

struct Shape {
    int ratio;    // 0 4:3, 1 16:9
    bool ntsc;
};

void AddShapeRows()
{
    QTest::addColumn<int>("ratio");
    QTest::addColumn<bool>("ntsc");
    QTest::newRow("4x3 PAL") << 0 << false;
    QTest::newRow("16x9 PAL") << 1 << false;
    QTest::newRow("4x3 NTSC") << 0 << true;
    QTest::newRow("16x9 NTSC") << 1 << true;
}

// How many times the player's surface has painted.
uint32_t Paints(VKMFramePlayer* screen)
{
    QImage shown;
    uint32_t paints = 0;
    VindelCopySurface(static_cast<uintptr_t>(screen->winId()), &shown, &paints);
    return paints;
}

// The player held at `ms`, once the picture sought has painted and no
// other follows for a while.
bool HoldAt(VKMFramePlayer* screen, uint32_t ms)
{
    screen->Pause();
    const uint32_t before = Paints(screen);
    if (!screen->Seek(ms) || !QTest::qWaitFor([&] { return Paints(screen) > before; }, 60000))
        return false;
    uint32_t last = Paints(screen);
    for (QDeadlineTimer deadline(60000); !deadline.hasExpired();) {
        QTest::qWait(300);
        if (std::exchange(last, Paints(screen)) == last)
            return true;
    }
    return false;
}

} // namespace

class OutputShapesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void discFrames_data() { AddShapeRows(); }
    void discFrames();
    void previewPage_data() { AddShapeRows(); }
    void previewPage();

private:
    bool MakeTitle(int ratio, bool ntsc);
    // The middle of each source's time in the title, in seconds.
    QList<double> Middles();
    // Measures one window's frame of each source (`frame` gives it, in
    // the frame's own pixels) and says what is out of place.
    QString Check(const char* window, const std::function<QImage(int source, double at)>& frame, double frameAspect);

    Program program_;
    QTemporaryDir media_;
    QStringList files_;
};

void OutputShapesTest::initTestCase()
{
    QVERIFY(program_.Start({}));
    QVERIFY(media_.isValid());
    qputenv("VINDEL_AUDIO", "null");
    for (const shapesources::ShapeSource& source : shapesources::Sources()) {
        QString why;
        files_ << shapesources::MakeSource(media_.path(), source, kSeconds, &why);
        QVERIFY2(!files_.last().isEmpty(), qPrintable(why));
    }
}

// One title of every source, no menu, at the shape and standard asked.
bool OutputShapesTest::MakeTitle(int ratio, bool ntsc)
{
    // From the Source page, as a user comes back to it for new files.
    QTest::mouseClick(program_.main->pageButton(0), Qt::LeftButton);
    // The gallery takes a template once there is a title.
    if (!program_.ImportTitle(files_) || !program_.ChooseTemplate(-1))
        return false;
    program_.main->menuMgr()->slot_ChangeDVDRatio(ratio ? DVD_RATIO_16_9 : DVD_RATIO_4_3);
    if (!program_.OpenBurnPage())
        return false;
    QRadioButton* standard = program_.pageChild<QRadioButton>(ntsc ? "rbtnNTSC" : "rbtnPAL");
    QTest::mouseClick(standard, Qt::LeftButton);
    return standard->isChecked();
}

QList<double> OutputShapesTest::Middles()
{
    CKMTitleItem* title = program_.main->projectData()->GetTitleAt(0);
    // Untrimmed, each source takes its whole length.
    QList<double> middles;
    double start = 0;
    for (IKMSourceItem* source : title->GetSourceList()) {
        const double length = source->GetDuration()->GetSeconds();
        middles << start + length / 2;
        start += length;
    }
    return middles;
}

QString OutputShapesTest::Check(const char* window, const std::function<QImage(int, double)>& frame,
                                double frameAspect)
{
    const QList<double> middles = Middles();
    if (middles.size() != int(shapesources::Sources().size()))
        return QString("the title has %1 sources").arg(middles.size());
    QStringList faults;
    for (int i = 0; i < middles.size(); ++i) {
        const shapesources::ShapeSource& source = shapesources::Sources()[size_t(i)];
        const QImage picture = frame(i, middles[i]);
        if (picture.isNull()) {
            faults << QString("%1: no frame").arg(source.name);
            continue;
        }
        const QRectF expected = shapesources::PictureRect(source.DisplayAspect(), picture.size(), frameAspect);
        const shapesources::ShapeMeasure m = shapesources::Measure(picture, expected);
        qInfo("[shapes] %-9s %-11s %-32s edge error %5.2f px, brightest bar line %6.2f (%s)",
              QTest::currentDataTag(), window, source.name, m.rectError, m.brightestBar,
              qPrintable(m.brightestAt));
        const double tolerance = std::max(1.0, double(picture.width()) / kDiscWidth);
        if (m.rectError > tolerance || m.brightestBar > kBarGrey)
            faults << QString("%1: edge %2 px off (%3,%4 %5x%6 for %7,%8 %9x%10), bar grey %11 at %12")
                          .arg(source.name)
                          .arg(m.rectError, 0, 'f', 2)
                          .arg(m.found.x(), 0, 'f', 1)
                          .arg(m.found.y(), 0, 'f', 1)
                          .arg(m.found.width(), 0, 'f', 1)
                          .arg(m.found.height(), 0, 'f', 1)
                          .arg(expected.x(), 0, 'f', 1)
                          .arg(expected.y(), 0, 'f', 1)
                          .arg(expected.width(), 0, 'f', 1)
                          .arg(expected.height(), 0, 'f', 1)
                          .arg(m.brightestBar, 0, 'f', 1)
                          .arg(m.brightestAt);
        if (qEnvironmentVariableIsSet("DVDSTUDIO_SCREENSHOTS"))
            picture.save(qEnvironmentVariable("DVDSTUDIO_SCREENSHOTS") + QString("/shapes-%1-%2-%3.png")
                                                                           .arg(window, QTest::currentDataTag())
                                                                           .arg(i));
    }
    return faults.join("; ");
}

void OutputShapesTest::discFrames()
{
    QFETCH(int, ratio);
    QFETCH(bool, ntsc);
    QVERIFY(MakeTitle(ratio, ntsc));
    const QString out = program_.dir.path() + "/" + QTest::currentDataTag();
    QVERIFY(QDir().mkpath(out));
    QVERIFY(program_.SetOutput(out, false, false, true));
    program_.captions.clear();
    QVERIFY(program_.StartOutput());
    QCOMPARE(program_.captions, QStringList{"Output task complete"});
    const QStringList folders = QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(folders.size(), 1);
    const QString vob = out + "/" + folders.first() + "/VIDEO_TS/VTS_01_1.VOB";
    const double fps = ntsc ? 30000.0 / 1001.0 : 25.0;
    const QString faults = Check(
        "disc",
        [&](int source, double at) {
            const QString png = out + QString("/frame %1.png").arg(source);
            if (!Run("ffmpeg", {"-nostdin", "-v", "error", "-y", "-i", vob, "-vf",
                                QString("select=eq(n\\,%1)").arg(std::lround(at * fps)), "-frames:v", "1", png}))
                return QImage();
            const QImage frame(png);
            return frame.size() == QSize(kDiscWidth, ntsc ? 480 : 576) ? frame : QImage();
        },
        ratio ? 16.0 / 9.0 : 4.0 / 3.0);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

void OutputShapesTest::previewPage()
{
    QFETCH(int, ratio);
    QFETCH(bool, ntsc);
    QVERIFY(MakeTitle(ratio, ntsc));
    QTest::mouseClick(program_.main->pageButton(2), Qt::LeftButton);
    auto* preview = program_.main->findChild<VKMDVDPreviewPageWidget*>();
    QVERIFY(preview && QTest::qWaitForWindowExposed(preview));
    VKMDVDPreviewPlayer* player = preview->Player();
    VKMFramePlayer* screen = player->FramePlayer();
    QVERIFY(QTest::qWaitFor([&] { return player->GetMode() == KM_PREVIEW_TITLE; }, 60000));
    const QString faults = Check(
        "Preview",
        [&](int, double at) {
            if (!HoldAt(screen, uint32_t(std::lround(at * 1000))))
                return QImage();
            const QRect f(screen->mapTo(preview, screen->GetFrameRect().topLeft()), screen->GetFrameRect().size());
            return preview->grab().toImage().copy(f);
        },
        ratio ? 16.0 / 9.0 : 4.0 / 3.0);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

int main(int argc, char** argv)
{
    QtSingleApplication app(argc, argv, true);
    OutputShapesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "output_shapes_test.moc"
