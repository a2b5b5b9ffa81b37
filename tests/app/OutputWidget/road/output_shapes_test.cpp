// Every shape of source in one title, through the real main window: the
// disc's decoded frame and the Preview page show each source where its
// display shape puts it (within a pixel) with nothing but the bars' black
// around it, whole frame, at 4:3 and 16:9, PAL and NTSC. The title mixes
// them all, portrait, landscape and non-square, one after another; each is
// looked at in the middle of its time; two discs have a title of each
// source alone too. Prints a table of the worst edge error and the
// brightest bar line per source and window.
#include "OutputRoad.h"

#include "FramePlayerHold.h"
#include "VKMDVDPreviewPageWidget.h"
#include "shape_sources.h"
#include "vkmdvdpreviewplayer.h"
#include "vkmframeplayer.h"

#include <cmath>
#include <utility>

using namespace frameplayerhold;
using namespace road;

namespace {

const double kSeconds = 2.0;

// A bar line brighter than this mean grey is a fault (the grey column the
// scaler once left beside a portrait was 129), as is an edge more than a
// pixel of the disc's frame off: a window showing that frame bigger shows
// its sub-pixel placement bigger too.
const double kBarGrey = 16.0;
const int kDiscWidth = 720;

// Every shape of disc; with `alone`, also two discs with each source in a
// title of its own.
void AddShapeRows(bool alone)
{
    QTest::addColumn<int>("ratio");
    QTest::addColumn<bool>("ntsc");
    QTest::addColumn<bool>("alone");
    QTest::newRow("4x3 PAL") << 0 << false << false;
    QTest::newRow("16x9 PAL") << 1 << false << false;
    QTest::newRow("4x3 NTSC") << 0 << true << false;
    QTest::newRow("16x9 NTSC") << 1 << true << false;
    if (!alone)
        return;
    QTest::newRow("16x9 PAL, a title each") << 1 << false << true;
    QTest::newRow("4x3 NTSC, a title each") << 0 << true << true;
}

} // namespace

class OutputShapesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void discFrames_data() { AddShapeRows(true); }
    void discFrames();
    void previewPage_data() { AddShapeRows(false); }
    void previewPage();

private:
    // One title of every source, or a title each.
    bool MakeTitles(int ratio, bool ntsc, bool alone);
    // The middle of each source's time: its title, and seconds into it.
    QList<QPair<int, double>> Middles();
    // Measures one window's frame of each source (`frame` gives it, in
    // the frame's own pixels) and says what is out of place.
    QString Check(const char* window, const std::function<QImage(int source, int title, double at)>& frame,
                  double frameAspect);

    Program program_;
    QTemporaryDir media_;
    QStringList files_;
};

void OutputShapesTest::initTestCase()
{
    // The Preview page's sound goes nowhere.
    qputenv("VINDEL_AUDIO", "null");
    QVERIFY(program_.Start({}));
    QVERIFY(media_.isValid());
    for (const shapesources::ShapeSource& source : shapesources::Sources()) {
        QString why;
        files_ << shapesources::MakeSource(media_.path(), source, kSeconds, &why);
        QVERIFY2(!files_.last().isEmpty(), qPrintable(why));
    }
}

// No menu, at the shape and standard asked.
bool OutputShapesTest::MakeTitles(int ratio, bool ntsc, bool alone)
{
    // From the Source page, as a user comes back to it for new files.
    QTest::mouseClick(program_.main->pageButton(0), Qt::LeftButton);
    // The gallery takes a template once there is a title.
    if (!(alone ? program_.ImportTitles(files_) : program_.ImportTitle(files_)) || !program_.ChooseTemplate(-1))
        return false;
    program_.main->menuMgr()->slot_ChangeDVDRatio(ratio ? DVD_RATIO_16_9 : DVD_RATIO_4_3);
    if (!program_.OpenBurnPage())
        return false;
    QRadioButton* standard = program_.pageChild<QRadioButton>(ntsc ? "rbtnNTSC" : "rbtnPAL");
    QTest::mouseClick(standard, Qt::LeftButton);
    return standard->isChecked();
}

QList<QPair<int, double>> OutputShapesTest::Middles()
{
    // Untrimmed, each source takes its whole length.
    CKMProjectData* project = program_.main->projectData();
    QList<QPair<int, double>> middles;
    for (int t = 0; t < project->GetTitleCount(); ++t) {
        double start = 0;
        for (IKMSourceItem* source : project->GetTitleAt(t)->GetSourceList()) {
            const double length = source->GetDuration()->GetSeconds();
            middles << qMakePair(t, start + length / 2);
            start += length;
        }
    }
    return middles;
}

QString OutputShapesTest::Check(const char* window, const std::function<QImage(int, int, double)>& frame,
                                double frameAspect)
{
    const QList<QPair<int, double>> middles = Middles();
    if (middles.size() != int(shapesources::Sources().size()))
        return QString("the title has %1 sources").arg(middles.size());
    QStringList faults;
    for (int i = 0; i < middles.size(); ++i) {
        const shapesources::ShapeSource& source = shapesources::Sources()[size_t(i)];
        const QImage picture = frame(i, middles[i].first, middles[i].second);
        if (picture.isNull()) {
            faults << QString("%1: no frame").arg(source.name);
            continue;
        }
        const QRectF expected = shapesources::PictureRect(source.DisplayAspect(), picture.size(), frameAspect);
        const shapesources::ShapeMeasure m = shapesources::Measure(picture, expected);
        qInfo("[shapes] %-22s %-8s %-30s edge error %5.2f px, brightest bar line %6.2f (%s)",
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
    QFETCH(bool, alone);
    QVERIFY(MakeTitles(ratio, ntsc, alone));
    const QString out = program_.dir.path() + "/" + QTest::currentDataTag();
    QVERIFY(QDir().mkpath(out));
    QVERIFY(program_.SetOutput(out, false, false, true));
    program_.captions.clear();
    QVERIFY(program_.StartOutput());
    QCOMPARE(program_.captions, QStringList{"Output task complete"});
    const QStringList folders = QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(folders.size(), 1);
    const double fps = ntsc ? 30000.0 / 1001.0 : 25.0;
    const QString faults = Check(
        "disc",
        [&](int source, int title, double at) {
            // Each title is a title set of its own.
            const QString vob =
                out + "/" + folders.first() + QString("/VIDEO_TS/VTS_%1_1.VOB").arg(title + 1, 2, 10, QChar('0'));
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
    QVERIFY(MakeTitles(ratio, ntsc, false));
    QTest::mouseClick(program_.main->pageButton(2), Qt::LeftButton);
    auto* preview = program_.main->findChild<VKMDVDPreviewPageWidget*>();
    QVERIFY(preview && QTest::qWaitForWindowExposed(preview));
    VKMDVDPreviewPlayer* player = preview->Player();
    VKMFramePlayer* screen = player->FramePlayer();
    QVERIFY(QTest::qWaitFor([&] { return player->GetMode() == KM_PREVIEW_TITLE; }, 60000));
    const QString faults = Check(
        "Preview",
        [&](int, int, double at) {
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
