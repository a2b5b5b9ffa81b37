// The video editor's output preview against the disc: clips in BT.709 and
// BT.601, limited and full range, each edited through the editor's own
// controls (an effect, brightness and contrast, a crop, a mirror, both
// watermarks, all of them at once), the preview grabbed as the user sees it,
// the disc built by the output manager and the engine, and the title's
// picture decoded from the disc held against the grab, at 4:3 and 16:9.
#include "RecordingResponder.h"
#include "VKMVideoEditorDlg.h"
#include "bars_clip.h"
#include "cappsetting.h"
#include "ckmmediasrcmgr.h"
#include "ckmoutputmgr.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "ckmvideoitem.h"
#include "disc_project.h"
#include "disc_road.h"
#include "dravik.h"
#include "mastrel.h"
#include "parity_measure.h"
#include "private_home.h"
#include "released.h"
#include "tessar.h"
#include "test_environment.h"
#include "veditoreffectplayer.h"
#include "vkmframeplayer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPainter>
#include <QPushButton>
#include <QResource>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

using namespace parity;
using namespace testsupport;

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

struct Source {
    const char* name;
    mediafixtures::BarsClip spec;
};

const Source kSources[] = {
    {"HD BT.709 limited", {1280, 720, "bt709", false, 4.0}},
    {"HD BT.709 full", {1280, 720, "bt709", true, 4.0}},
    {"HD untagged", {1280, 720, "bt709", false, 4.0, false}},
    {"SD BT.601 limited", {720, 576, "bt470bg", false, 4.0}},
};

// The editor's widgets by object name.
template <typename T>
T* Child(VKMVideoEditorDlg& editor, const char* name)
{
    // A missing widget is recorded as a failure through EXPECT_TRUE rather than ASSERT, so the
    // test goes on and this returns null.
    T* w = editor.findChild<T*>(name);
    EXPECT_TRUE(w) << "no " << name;
    return w;
}

// Ctrl+A selects the box's current text, so the typed number replaces it instead of being
// appended. Return then commits the value the way a keyboard user would.
void TypeInto(QSpinBox* box, int value)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::number(value));
    QTest::keyClick(box, Qt::Key_Return);
    box->clearFocus();
}

// Carries what the edit functions need; width and height come from the source clip's spec, so
// positions and sizes scale with the clip rather than with the preview.
struct EditContext {
    VKMVideoEditorDlg& editor;
    RecordingResponder& responder;
    QString logo;
    int width, height; // the source's
};

void Gray(EditContext& c)
{
    // Each edit switches to the tab holding its controls first, as a user would, so the widgets it
    // touches are on the page that is showing.
    c.editor.tabs()->setCurrentIndex(4);
    auto* effect = Child<QComboBox>(c.editor, "cbbxEffectSelect");
    effect->setCurrentIndex(effect->findText("Gray"));
}

void BrightnessContrast(EditContext& c)
{
    c.editor.tabs()->setCurrentIndex(4);
    TypeInto(Child<QSpinBox>(c.editor, "edtEffectBrightnessShow"), 20);
    TypeInto(Child<QSpinBox>(c.editor, "edtEffectContrastShow"), 40);
}

// Off the chroma grid on purpose: an odd left and top edge.
void Crop(EditContext& c)
{
    // For a 1280x720 source this types left 129, top 73, width 768 and height 504.
    c.editor.tabs()->setCurrentIndex(1);
    TypeInto(Child<QSpinBox>(c.editor, "edtCropLeftShow"), c.width / 10 + 1);
    TypeInto(Child<QSpinBox>(c.editor, "edtCropTopShow"), c.height / 10 + 1);
    TypeInto(Child<QSpinBox>(c.editor, "edtCropWidthShow"), c.width * 6 / 10);
    TypeInto(Child<QSpinBox>(c.editor, "edtCropHeightShow"), c.height * 7 / 10);
}

void Mirror(EditContext& c)
{
    c.editor.tabs()->setCurrentIndex(4);
    QTest::mouseClick(Child<QToolButton>(c.editor, "btnMirrow"), Qt::LeftButton);
}

void Watermarks(EditContext& c)
{
    c.editor.tabs()->setCurrentIndex(2);
    Child<QCheckBox>(c.editor, "cbxTxtWatermarkEnable")->click();
    Child<QTextEdit>(c.editor, "edtTxtWaterMarkAdd")->setPlainText("Holiday 2026");
    auto* colour = Child<QComboBox>(c.editor, "cbbxTxtWatermarkColor");
    colour->setCurrentIndex(colour->findText("Red"));
    // The text watermark is placed at half the source size, which is 640,360 for the HD clips.
    TypeInto(Child<QSpinBox>(c.editor, "edtTxtWatermarkHorPos"), c.width / 2);
    TypeInto(Child<QSpinBox>(c.editor, "edtTxtWatermarkVerPos"), c.height / 2);
    c.editor.tabs()->setCurrentIndex(3);
    Child<QCheckBox>(c.editor, "cbxImgWatermarkEnable")->click();
    // The logo's path is put in the responder before Browse is clicked, so the choice is ready
    // when the button is pressed.
    c.responder.files = QStringList{c.logo};
    QTest::mouseClick(Child<QPushButton>(c.editor, "btnImgWatermarkBrowse"), Qt::LeftButton);
    // The image watermark sits at an eighth across and halfway down, a quarter of the source in
    // each dimension: 160,360 at 320x180 for HD.
    TypeInto(Child<QSpinBox>(c.editor, "edtImgWatermarkLeftShow"), c.width / 8);
    TypeInto(Child<QSpinBox>(c.editor, "edtImgWatermarkTopShow"), c.height / 2);
    TypeInto(Child<QSpinBox>(c.editor, "edtImgWatermarkWidthShow"), c.width / 4);
    TypeInto(Child<QSpinBox>(c.editor, "edtImgWatermarkHeightShow"), c.height / 4);
}

// The effects on a picture the crop has cut off its colour grid.
void GrayCropped(EditContext& c)
{
    Crop(c);
    Gray(c);
}

void BrightnessContrastCropped(EditContext& c)
{
    Crop(c);
    BrightnessContrast(c);
}

// Applies every edit in this order. Watermark positions still use the uncropped source size, not
// the cropped one.
void Everything(EditContext& c)
{
    Crop(c);
    Gray(c);
    BrightnessContrast(c);
    Mirror(c);
    Watermarks(c);
}

// A plain function pointer keeps kEdits a constant table. Every entry runs once for each source,
// so one disc holds 4 × 8 titles.
struct Edit {
    const char* name;
    void (*apply)(EditContext&);
};

const Edit kEdits[] = {
    {"gray", Gray},
    {"brightness/contrast", BrightnessContrast},
    {"crop", Crop},
    {"mirror", Mirror},
    {"both watermarks", Watermarks},
    {"gray, cropped", GrayCropped},
    {"brightness/contrast, cropped", BrightnessContrastCropped},
    {"all edits", Everything},
};

// A logo with colour, a gradient and half-transparent parts.
QImage Logo()
{
    // Starts fully transparent. The top 80 rows get an opaque orange-to-blue gradient, and a strip
    // at 20,80 of 120x40 gets green at alpha 128. The rest stays clear.
    QImage image(160, 120, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QLinearGradient g(0, 0, 160, 0);
    g.setColorAt(0, QColor(255, 140, 0));
    g.setColorAt(1, QColor(0, 160, 255));
    p.fillRect(QRect(0, 0, 160, 80), g);
    p.fillRect(QRect(20, 80, 120, 40), QColor(40, 220, 60, 128));
    return image;
}

// What one case leaves for the comparison: the grab, where the picture
// stands in it, and where it stands on the title's canvas.
struct Shown {
    std::string what;
    QImage grab;
    // Where the picture stands inside the grab, in the grab's own pixels, as the effect player
    // reports it.
    QRect picture;
    QRectF onCanvas; // as fractions of the title's canvas
};

// The engine and the clip folder are static and filled once in SetUpTestSuite, so every DiscCase
// parameter reuses the same clips and engine.
class VideoEditorParity : public ::testing::TestWithParam<DiscCase> {
protected:
    static void SetUpTestSuite()
    {
        UsePrivateHome("editor-parity-home");
        TestApplication("video_editor_parity_test");
        ASSERT_TRUE(QResource::registerResource(Q(ProgramFolder() + "/skin.rcc")));
        qputenv("VINDEL_AUDIO", "null");
        ASSERT_NO_FATAL_FAILURE(road_.Open());
        fixtures_ = MakeTempDir("editor parity clips");
        // One clip is written per kSources entry, named after the entry, which is the path the
        // test imports.
        for (const Source& s : kSources)
            mediafixtures::MakeBarsClip(fixtures_ + "/" + s.name + ".mkv", s.spec);
        // The logo is saved beside the clips, the path Watermarks hands to the responder.
        ASSERT_TRUE(Logo().save(Q(fixtures_ + "/logo.png")));
    }
    static void TearDownTestSuite()
    {
        road_.Close();
    }

    static DiscEngine road_;
    static std::string fixtures_;
};

DiscEngine VideoEditorParity::road_;
std::string VideoEditorParity::fixtures_;

// Samples every fourth pixel each way and sums their grey. For a 400x300 area the sum must exceed
// 20·100·75 = 150000, roughly an average grey above 20. An area outside the image comes out empty
// and gives false.
bool NotBlack(const QImage& image, const QRect& r)
{
    const QRect area = r.intersected(image.rect());
    long sum = 0;
    for (int y = area.top(); y <= area.bottom(); y += 4)
        for (int x = area.left(); x <= area.right(); x += 4)
            sum += qGray(image.pixel(x, y));
    return !area.isEmpty() && sum > 20L * (area.width() / 4) * (area.height() / 4);
}

} // namespace

TEST_P(VideoEditorParity, TheOutputPreviewIsWhatTheDiscShows)
{
    const DiscCase c = GetParam();
    const bool wide = c.ratio == 1;
    // Standard 1 gives 480 disc rows; any other value gives 576.
    const int discRows = c.standard == 1 ? 480 : 576;
    DiscSources studio(road_.media.get(), c.ratio);
    CAppSetting& settings = studio.settings;
    CKMProjectData& project = studio.project;
    CKMMediaSrcMgr& sources = studio.sources;

    RecordingResponder responder;
    VKMVideoEditorDlg editor(nullptr);
    editor.SetMediaManager(road_.media.get());
    std::vector<Shown> shown;
    // Incremented once per case, so the i-th Shown entry belongs to the i-th title, which the VOB
    // loop below relies on.
    int titleIndex = 0;
    for (const Source& source : kSources)
        for (const Edit& edit : kEdits) {
            const std::string what = std::string(source.name) + ", " + edit.name;
            SCOPED_TRACE(what);
            sources.slot_createTitle();
            Import(sources, {Q(fixtures_ + "/" + source.name + ".mkv")}, titleIndex);
            CKMTitleItem* title = project.GetTitleAt(titleIndex++);
            ASSERT_TRUE(title);
            auto* video = dynamic_cast<CKMVideoItem*>(title->GetSource(0));
            ASSERT_TRUE(video);

            // Opened as the source page opens it, edited with its controls.
            ASSERT_TRUE(editor.StopPlayback(video));
            editor.ShowAndPlay();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
            VEditorEffectPlayer* output = editor.effectPlayer();
            EditContext context{editor, responder, Q(fixtures_ + "/logo.png"), source.spec.width,
                                source.spec.height};
            edit.apply(context);
            // The edits reach the preview while it plays; then it is paused,
            // and the picture the user looks at is grabbed.
            auto position = [&] { return int64_t(editor.framePlayer()->GetPositionMs()); };
            // The wait ends once playback is 600 ms past the moment of the edit. It also ends if
            // the position jumped back by more than a second, which happens when playback wrapped
            // round.
            const int64_t edited = position();
            QTRY_VERIFY_WITH_TIMEOUT(position() > edited + 600 || position() + 1000 < edited, 20000);
            auto* play = Child<QToolButton>(editor, "btnPlay");
            // Only clicked when checked, since clicking an unchecked play button would start
            // playback instead of pausing it.
            if (play->isChecked())
                QTest::mouseClick(play, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(editor.framePlayer()->GetRunState(), 1, 10000);
            // The pause is given time, and pending events are run, so the paused frame is painted
            // before it is grabbed.
            QTest::qWait(300);
            QApplication::processEvents();
            Shown s;
            s.what = what;
            s.picture = output->GetResultRect();
            // Grabbing is retried until the picture area is not black. The kept grab is taken
            // afterwards and converted to RGB32 for Parity.
            QTRY_VERIFY_WITH_TIMEOUT(NotBlack(output->grab().toImage(), s.picture), 10000);
            s.grab = output->grab().toImage().convertToFormat(QImage::Format_RGB32);

            // OK, as the source page takes it.
            CKMVideoItem* taken = nullptr;
            // The handler is connected before OK is clicked, so accepted fires into it. It is
            // disconnected afterwards so a later iteration's accept cannot write through this
            // iteration's reference to taken.
            const QMetaObject::Connection accepted =
                QObject::connect(&editor, &QDialog::accepted, [&] { taken = editor.TakeEditedItem(); });
            QTest::mouseClick(editor.findChild<QDialogButtonBox*>("btnBoxFinish")->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
            QObject::disconnect(accepted);
            QTRY_VERIFY(!editor.isVisible());
            ASSERT_TRUE(taken);
            // The edited item is handed to the source manager as the source page does, which is
            // what puts the edit onto the title that gets built.
            sources.slot_videoEditDlg_accepted(video, taken);
            taken->Destroy();
            // Leaves the editor with no item before the next title is opened.
            editor.StopPlayback(nullptr);

            // The kept picture on the title's canvas: the crop inside its
            // zoom padding.
            const KMCropRect crop = video->GetCropRect();
            int32_t padH = 0, padV = 0;
            video->ComputeZoomPadding(wide, &padH, &padV);
            // Example: a crop of 768x504 with padH 100 and padV 0 gives W 968 and H 504. onCanvas
            // is then about (0.103, 0, 0.793, 1).
            const double cw = crop.x2 - crop.x1, ch = crop.y2 - crop.y1;
            const double W = cw + 2 * padH, H = ch + 2 * padV;
            s.onCanvas = QRectF(padH / W, padV / H, cw / W, ch / H);
            shown.push_back(s);
        }

    // The disc, through the output manager and the engine.
    settings.outputPath = Q(MakeTempDir("editor parity out"));
    CKMOutputMgr output(&settings);
    // Without menus: the titles alone.
    AimAtFolder(output, project, road_.media.get(), road_.disc, road_.pal.get(), road_.ntsc.get(), c.standard, 0);
    output.BuildProject();
    std::string printed;
    const std::string dvd = RunEngine(output, &printed);
    // An empty folder means the engine made no disc; its printed output explains why.
    ASSERT_FALSE(dvd.empty()) << printed;
    const std::string frames = MakeTempDir("editor parity frames");
    for (size_t i = 0; i < shown.size(); ++i) {
        const Shown& s = shown[i];
        // Each title is a title set of its own.
        char vob[32];
        // Title i is in title set i+1, so i 0 reads VTS_01_1.VOB. The 32-byte buffer holds the
        // longest name with room to spare.
        std::snprintf(vob, sizeof vob, "/VIDEO_TS/VTS_%02d_1.VOB", int(i) + 1);
        const QImage frame = DecodedFrame(dvd + vob, 50, frames, "title" + std::to_string(i));
        ASSERT_EQ(frame.size(), QSize(720, discRows)) << s.what;
        // The canvas fractions become disc pixels. With the example above, 0.103·720 ≈ 74 from the
        // left and 0.793·720 ≈ 571 wide, with top 0 and full height at 576 rows.
        const QRectF onDisc(s.onCanvas.left() * 720, s.onCanvas.top() * discRows, s.onCanvas.width() * 720,
                            s.onCanvas.height() * discRows);
        const Measure m = Parity(s.grab, s.picture, frame, onDisc);
        Report(c.name, s.what.c_str(), m);
        ExpectSame(m, s.what.c_str());
        // Screenshots are saved only when the variable is set: the preview's picture area and the
        // matching area of the disc frame.
        if (std::getenv("DVDSTUDIO_SCREENSHOTS")) {
            const QString shots = qEnvironmentVariable("DVDSTUDIO_SCREENSHOTS") + "/editor-parity-" + c.name +
                                  "-" + QString::number(i);
            s.grab.copy(s.picture).save(shots + "-preview.png");
            frame.copy(onDisc.toAlignedRect()).save(shots + "-disc.png");
        }
    }
}

// One instance per kDiscCases entry, each named by DiscCaseName.
INSTANTIATE_TEST_SUITE_P(Discs, VideoEditorParity, ::testing::ValuesIn(kDiscCases), DiscCaseName);
