// The skinned dialog kit driven as a user drives it: clicks, keys, ticks.
#include "ModalKeys.h"
#include "RecordingResponder.h"
#include "VBaseDialog.h"
#include "VBaseTitleBar.h"
#include "VKMCalcRuler.h"
#include "VKMEstimateBar.h"
#include "VKMLabel.h"
#include "VKMLabelButton.h"
#include "VRichMessageBox.h"
#include "VWaitingBlockDlg.h"
#include "XwAboutDialog.h"
#include "XwMessageBox.h"
#include "cappsetting.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

namespace {
// Runs `step` on the modal box once it is up (the box is the active modal
// widget while its exec runs).
void WhenModal(std::function<void(QWidget*)> step)
{
    // The single shot fires only once an event loop runs, which here is the one inside the box's
    // exec, so a step queued just before a blocking call acts on the box that call raises.
    QTimer::singleShot(0, [step] {
        // QTRY_VERIFY keeps processing events until a modal widget exists; if none appears in
        // time, the macro fails and returns from the lambda, so the step never runs.
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        step(QApplication::activeModalWidget());
    });
}
} // namespace

// QTest runs each private slot as one test, in declared order, and feeds every slot ending in
// _data as the row table of the slot of the same name without it.
class UikitTest : public QObject {
    Q_OBJECT
private slots:
    void questionWithOption_rememberedAnswer();
    void questionWithOption_escapeKeepsShowAgain();
    void richBox_soundOfEachKind_data();
    void richBox_soundOfEachKind();
    void richBox_replacingButtonsDropsLinks();
    void richBox_keysAnswerTheNamedButton_data();
    void richBox_keysAnswerTheNamedButton();
    void baseDialog_keys();
    void baseDialog_roundedMask();
    void baseDialog_outlineFollowsTheRoundedCorners();
    void baseDialog_maximizeAndRestore();
    void baseDialog_fixedSizeIgnoresDoubleClick();
    void baseDialog_modalFollowsParent();
    void estimateBar_capacityLines();
    void ruler_labels();
    void label_states();
    void xwMessageBox_openOutput();
    void aboutBox_titledAndFilled();
    void waitingBox_escapeDoesNotClose();
    void fileDialogs_startInTheNearestFolder();
    void chimes_withoutASoundServerStayQuiet();
};

// Checks that ticking the box's option gates the No button and that the answer given with the tick
// ticked is stored and reused.
void UikitTest::questionWithOption_rememberedAnswer()
{
    RecordingResponder recorder; // records the sound; the box itself runs
    bool answer = false;
    bool showAgain = true;
    // The tick disables No and unticking enables it again; the third click leaves the option
    // ticked before Yes is pressed, so Yes is the only answer possible.
    WhenModal([](QWidget* w) {
        auto* box = qobject_cast<VRichMessageBox*>(w);
        QVERIFY(box);
        QPushButton* no = box->button(QDialogButtonBox::No);
        QVERIFY(no->isEnabled());
        box->optionBox()->click();
        QVERIFY(!no->isEnabled());
        box->optionBox()->click();
        QVERIFY(no->isEnabled());
        box->optionBox()->click();
        QTest::mouseClick(box->button(QDialogButtonBox::Yes), Qt::LeftButton);
    });
    // Blocks in the box's exec until the queued step clicks Yes.
    const bool result = VRichMessageBox::questionWithOption(answer, showAgain, "Change?", QDialogButtonBox::Yes,
                                                            QDialogButtonBox::No, VRichMessageBox::Warning,
                                                            QDialogButtonBox::No);
    QVERIFY(result);
    QVERIFY(answer);
    // showAgain comes back false because the option was left ticked when the box closed.
    QVERIFY(!showAgain);
    // Exactly one chime, the one for the Warning kind.
    QCOMPARE(recorder.sounds, QStringList{"warning.wav"});

    // Not shown again: the stored answer comes back and nothing plays.
    answer = true;
    // No step is queued this time and answer was set to true beforehand, so a true result must
    // come from the stored answer and not from a box being shown and answered.
    QVERIFY(VRichMessageBox::questionWithOption(answer, showAgain, "Change?", QDialogButtonBox::Yes,
                                                QDialogButtonBox::No, VRichMessageBox::Warning, QDialogButtonBox::No));
    QCOMPARE(recorder.sounds.size(), 1);
}

// Escape closes the box with the option ticked, yet the result and answer are false and showAgain
// stays true, so the tick only counts when a button answers the box.
void UikitTest::questionWithOption_escapeKeepsShowAgain()
{
    bool answer = true;
    bool showAgain = true;
    WhenModal([](QWidget* w) {
        auto* box = qobject_cast<VRichMessageBox*>(w);
        box->optionBox()->click();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    const bool result = VRichMessageBox::questionWithOption(answer, showAgain, "Switch?", QDialogButtonBox::Yes,
                                                            QDialogButtonBox::No, VRichMessageBox::Warning,
                                                            QDialogButtonBox::No);
    QVERIFY(!result);
    QVERIFY(!answer);
    QVERIFY(showAgain);
}

// Kinds 0 to 4 and the chime each plays: kind 0 plays none, and information and question share
// notify.wav.
void UikitTest::richBox_soundOfEachKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("sound");
    QTest::newRow("none") << 0 << QString();
    QTest::newRow("information") << 1 << "notify.wav";
    QTest::newRow("warning") << 2 << "warning.wav";
    QTest::newRow("critical") << 3 << "error.wav";
    QTest::newRow("question") << 4 << "notify.wav";
}

void UikitTest::richBox_soundOfEachKind()
{
    QFETCH(int, kind);
    QFETCH(QString, sound);
    RecordingResponder recorder;
    // The responder answers the box itself, so exec returns Accepted without the box waiting for
    // input, and the dialog's class name is recorded.
    recorder.onDialog = [](QDialog*) { return QDialog::Accepted; };
    // The row's kind goes where the other tests pass the icon kind.
    VRichMessageBox box(nullptr, QDialogButtonBox::Ok, kind, 7);
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QCOMPARE(recorder.sounds, sound.isEmpty() ? QStringList() : QStringList{sound});
    QCOMPARE(recorder.dialogs, QStringList{"VRichMessageBox"});
    // Kind 0 takes no room; the others a square beside the text.
    QCOMPARE(box.findChild<QLabel*>("lblIcon")->width() == 0, kind == 0);
}

void UikitTest::richBox_replacingButtonsDropsLinks()
{
    bool answer = false;
    bool showAgain = true;
    // A linked button that the box does not have links nothing.
    WhenModal([](QWidget* w) {
        auto* box = qobject_cast<VRichMessageBox*>(w);
        box->optionBox()->click();
        // Ok is passed as both the yes and the no answer; after the tick it stays enabled, and
        // clicking it returns true and stores showAgain false.
        QVERIFY(box->button(QDialogButtonBox::Ok)->isEnabled());
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QVERIFY(VRichMessageBox::questionWithOption(answer, showAgain, "Go?", QDialogButtonBox::Ok,
                                                QDialogButtonBox::Ok, VRichMessageBox::Question,
                                                QDialogButtonBox::No));
    QVERIFY(!showAgain);
}

// Rows: the default button, whether the option box is shown, the key pressed, what exec must
// return and which button must count as clicked; exec returns 1 only when Yes answers, and Escape
// answers with no button at all.
void UikitTest::richBox_keysAnswerTheNamedButton_data()
{
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<bool>("withOption");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("clicked");
    const int yes = QDialogButtonBox::Yes;
    const int no = QDialogButtonBox::No;
    const int none = QDialogButtonBox::NoButton;
    QTest::newRow("No default, Return") << no << false << int(Qt::Key_Return) << 0 << no;
    QTest::newRow("No default, Enter") << no << false << int(Qt::Key_Enter) << 0 << no;
    QTest::newRow("No default, Space") << no << false << int(Qt::Key_Space) << 0 << no;
    QTest::newRow("No default, Escape") << no << false << int(Qt::Key_Escape) << 0 << none;
    QTest::newRow("Yes default, Return") << yes << false << int(Qt::Key_Return) << 1 << yes;
    QTest::newRow("Yes default, Escape") << yes << false << int(Qt::Key_Escape) << 0 << none;
    QTest::newRow("with option, Return") << no << true << int(Qt::Key_Return) << 0 << no;
    QTest::newRow("with option, Space") << no << true << int(Qt::Key_Space) << 0 << no;
}

void UikitTest::richBox_keysAnswerTheNamedButton()
{
    QFETCH(int, defaultButton);
    QFETCH(bool, withOption);
    QFETCH(int, key);
    QFETCH(int, result);
    QFETCH(int, clicked);
    // The row stores the button as an int, so it is cast back before it is used.
    const auto def = QDialogButtonBox::StandardButton(defaultButton);
    VRichMessageBox box(nullptr, QDialogButtonBox::Yes | QDialogButtonBox::No, VRichMessageBox::Warning,
                        withOption ? VRichMessageBox::Caption | VRichMessageBox::Option : VRichMessageBox::Caption);
    box.setDefaultButton(def);
    box.setText("Erase?");
    // The returned record is filled while exec runs: whether the key went in, whether the box was
    // still open after it, and the text of the focused button.
    auto seen = modalkeys::PressWhenShown(key);
    QCOMPARE(box.exec(), result);
    QVERIFY(seen->pressed);
    QVERIFY(!seen->leftOpen);
    // The named button is the one highlighted and focused.
    QCOMPARE(seen->focused, box.button(def)->text());
    QVERIFY(box.button(def)->isDefault());
    // Escape rows expect NoButton here, so a key that closes the box must not count as a click.
    QCOMPARE(int(box.clickedButton()), clicked);
}

// Return and Enter in a line edit must not press the dialog's default button, while Escape still
// rejects it.
void UikitTest::baseDialog_keys()
{
    VBaseDialog dialog;
    auto* layout = new QVBoxLayout;
    auto* edit = new QLineEdit;
    auto* ok = new QPushButton("OK");
    ok->setDefault(true);
    layout->addWidget(edit);
    layout->addWidget(ok);
    dialog.setClientLayout(layout);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    // Any click of OK accepts, so an accepted count of 0 shows that neither Return nor Enter
    // clicked it.
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    QCOMPARE(accepted.count(), 0);
    QVERIFY(dialog.isVisible());
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(rejected.count(), 1);
}

// With the default radius 13, the corner pixel (0,0) lies about 18.4 px from the corner circle's
// centre (13,13) and falls outside the mask, while (6,6) lies about 9.9 px away and falls inside.
void UikitTest::baseDialog_roundedMask()
{
    VBaseDialog dialog;
    dialog.resize(200, 120);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.cornerRadius(), 13);
    QVERIFY(!dialog.mask().contains(QPoint(0, 0)));
    QVERIFY(!dialog.mask().contains(QPoint(dialog.width() - 1, dialog.height() - 1)));
    QVERIFY(dialog.mask().contains(QPoint(100, 0)));
    QVERIFY(dialog.mask().contains(QPoint(6, 6)));
    dialog.setCornerRadius(0);
    // Radius 0 turns the mask into the full rectangle.
    QCOMPARE(dialog.mask(), QRegion(dialog.rect()));
}

void UikitTest::baseDialog_outlineFollowsTheRoundedCorners()
{
    // A title bar that paints its own background over the corners, as the
    // skin's does; the outline still runs unbroken around the shape.
    VBaseDialog dialog;
    // A black title bar and a white body let each pixel's colour tell title, body and outline
    // apart.
    dialog.setStyleSheet("VBaseTitleBar { background: #000000; } VBaseDialog { background: #ffffff; }");
    // Magenta differs from both the body and the title colour, so any outline pixel is recognised
    // by its colour alone.
    const QColor outline(255, 0, 255);
    dialog.setOutlineColor(outline);
    dialog.resize(200, 120);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage shot = dialog.grab().toImage();
    const QRegion shape = dialog.mask();
    const int bar = dialog.titleBar()->height();
    int edge = 0, corner = 0;
    for (int y = 0; y < dialog.height(); ++y)
        for (int x = 0; x < dialog.width(); ++x) {
            const QPoint p(x, y);
            if (!shape.contains(p))
                continue;
            // A pixel inside the shape with a 4-neighbour outside it belongs to the shape's
            // one-pixel rim.
            const bool onEdge = !shape.contains(p + QPoint(1, 0)) || !shape.contains(p - QPoint(1, 0)) ||
                                !shape.contains(p + QPoint(0, 1)) || !shape.contains(p - QPoint(0, 1));
            // The title bar meets the outline: no light band between them,
            // and it fills the rounded corners up to the edge.
            if (!onEdge && y < bar)
                QVERIFY2(shot.pixelColor(p) == QColor(0, 0, 0), qPrintable(QString("title pixel %1,%2").arg(x).arg(y)));
            if (!onEdge)
                continue;
            ++edge;
            // A corner pixel lies in one of the four 13×13 squares, the size of the default
            // radius.
            const bool inCorner = (x < 13 || x >= dialog.width() - 13) && (y < 13 || y >= dialog.height() - 13);
            corner += inCorner;
            QVERIFY2(shot.pixelColor(p) == outline, qPrintable(QString("edge pixel %1,%2").arg(x).arg(y)));
        }
    // The straight perimeter is 2 × (200 + 120) = 640 pixels, and the rounded corners take away
    // fewer than 40, so more than 600 rim pixels must be found, each of them magenta.
    QVERIFY(edge > 2 * (200 + 120) - 40);
    // More than 52 corner rim pixels means that on average over 13 fall in each corner, so the
    // curves are outlined and not only the straight sides.
    QVERIFY(corner > 4 * 13);
    // One pixel wide: the next pixel in is the dialog's own.
    QCOMPARE(shot.pixelColor(100, 119 - 1), QColor(255, 255, 255));
    QCOMPARE(shot.pixelColor(1, 60), QColor(255, 255, 255));
    // The outline takes no clicks from the widgets under it.
    QWidget* under = dialog.childAt(100, 10);
    QVERIFY(under == dialog.titleBar() || dialog.titleBar()->isAncestorOf(under));
}

// While maximized the dialog can be neither moved nor resized and fills the primary screen's
// available area; restore brings back the exact geometry and both abilities.
void UikitTest::baseDialog_maximizeAndRestore()
{
    VBaseDialog dialog;
    dialog.setGeometry(40, 50, 300, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect before = dialog.geometry();
    VBaseTitleBar* bar = dialog.titleBar();
    bar->maximizeButton()->click();
    QVERIFY(bar->isMaximized());
    QVERIFY(!dialog.isMovable());
    QVERIFY(!dialog.isResizable());
    QVERIFY(bar->restoreButton()->isVisible());
    QCOMPARE(dialog.geometry().size(), QGuiApplication::primaryScreen()->availableGeometry().size());
    bar->restoreButton()->click();
    QVERIFY(!bar->isMaximized());
    QCOMPARE(dialog.geometry(), before);
    QVERIFY(dialog.isMovable());
    QVERIFY(dialog.isResizable());
}

// In fixed-size mode a double-click on the title bar must neither maximize the dialog nor change
// its 300×200 size.
void UikitTest::baseDialog_fixedSizeIgnoresDoubleClick()
{
    VBaseDialog dialog;
    dialog.setGeometry(40, 50, 300, 200);
    dialog.setFixedSizeMode(true);
    dialog.setMinMaxButtonsHidden(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseDClick(dialog.titleBar(), Qt::LeftButton);
    QVERIFY(!dialog.titleBar()->isMaximized());
    QCOMPARE(dialog.geometry().size(), QSize(300, 200));
}

// Modality is checked before show, and the window-state changes come from the window system later,
// so QTRY polls for both signals and for the parent's state.
void UikitTest::baseDialog_modalFollowsParent()
{
    QWidget parent;
    parent.show();
    VBaseDialog dialog(&parent);
    dialog.setModalFollowParent(true);
    QVERIFY(dialog.isModal());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy minimized(&dialog, &VBaseDialog::signal_minimize);
    QSignalSpy restored(&dialog, &VBaseDialog::signal_minimizetoNormal);
    dialog.titleBar()->minimizeButton()->click();
    QTRY_COMPARE(minimized.count(), 1);
    QTRY_VERIFY(parent.isMinimized());
    dialog.showNormal();
    QTRY_COMPARE(restored.count(), 1);
    QTRY_VERIFY(!parent.isMinimized());
}

void UikitTest::estimateBar_capacityLines()
{
    VKMEstimateBar bar;
    bar.resize(700, 40);
    bar.setMaxSize(14);
    bar.setRulerScale(0.5);
    // 50 ticks = 10 labelled divisions of 0.5 GB: 5 GB over 700 pixels.
    QCOMPARE(bar.bytesPerPixel(), qint64(5000000000LL / 700));
    // At scale 0.5 each pixel holds 5,000,000,000 / 700 = 7,142,857 bytes, so the mark for
    // 4,700,000,000 bytes falls at pixel 658.
    QCOMPARE(bar.ruler()->capacityMark(), int(4700000000.0 / bar.bytesPerPixel()));
    bar.setEstimatedSize(6000000000LL);
    // An estimate of 6,000,000,000 bytes lies past the mark, and the label may then grow wider
    // than the mark's position.
    QVERIFY(bar.estimateLabel()->maximumWidth() > bar.ruler()->capacityMark());
    bar.setRulerScale(1.0);
    // After the scale change the mark stands for 8,500,000,000 bytes, measured with the bytes per
    // pixel read after the change.
    QCOMPARE(bar.ruler()->capacityMark(), int(8500000000.0 / bar.bytesPerPixel()));
}

void UikitTest::ruler_labels()
{
    // The label equals tick × scale ÷ 5, with whole values written without a fraction: 15 × 0.5 ÷
    // 5 = 1.5 and 10 × 1.0 ÷ 5 = 2.
    QCOMPARE(VKMCalcRuler::labelOf(5, 0.5), QString("0.5G"));
    QCOMPARE(VKMCalcRuler::labelOf(10, 0.5), QString("1G"));
    QCOMPARE(VKMCalcRuler::labelOf(15, 0.5), QString("1.5G"));
    QCOMPARE(VKMCalcRuler::labelOf(10, 1.0), QString("2G"));
}

// The shadow shows only in the normal state; checked and disabled buttons take their own colour
// and lose it.
void UikitTest::label_states()
{
    VKMLabelButton button;
    button.setCheckable(true);
    button.setText("Menu");
    VKMLabel* label = button.label();
    QVERIFY(label->hasShadow());
    QCOMPARE(label->stateColor(), label->normalStateColor());
    button.setChecked(true);
    QCOMPARE(label->stateColor(), label->downStateColor());
    QVERIFY(!label->hasShadow());
    // A Leave event must not reset the down colour of a checked button.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    QCOMPARE(label->stateColor(), label->downStateColor());
    button.setChecked(false);
    QCOMPARE(label->stateColor(), label->normalStateColor());
    QVERIFY(label->hasShadow());
    button.setEnabled(false);
    QCOMPARE(label->stateColor(), label->disableStateColor());
    QVERIFY(!label->hasShadow());
}

void UikitTest::xwMessageBox_openOutput()
{
    // The OpenOutput kind shows the reset button as Open Output; a click emits openPath once and
    // also rejects the box.
    XwMessageBox box(nullptr, XwMessageBox::OpenOutput, "Done");
    QSignalSpy open(&box, &XwMessageBox::openPath);
    QSignalSpy rejected(&box, &QDialog::rejected);
    QVERIFY(!box.resetButton()->isHidden());
    QCOMPARE(box.resetButton()->text(), QString("Open Output"));
    box.resetButton()->click();
    QCOMPARE(open.count(), 1);
    QCOMPARE(rejected.count(), 1);

    XwDialog plain(nullptr, true);
    QSignalSpy plainRejected(&plain, &QDialog::rejected);
    // On a plain dialog, reset only rejects it.
    plain.on_reset();
    QCOMPARE(plainRejected.count(), 1);
    // An empty text keeps the old one and only shows or hides.
    plain.setOkButton(false, QString());
    QCOMPARE(plain.okButton()->text(), QString("OK"));
    QVERIFY(plain.okButton()->isHidden());
}

void UikitTest::aboutBox_titledAndFilled()
{
    CAppSetting* settings = CAppSetting::instance();
    XwAboutDialog about(nullptr);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // Texts come from the settings singleton, so they match whatever product the build describes.
    QCOMPARE(about.titleLabel()->text(), "About " + settings->productName);
    QCOMPARE(about.findChild<QLabel*>("name_label")->text(), settings->getProductFullName());
    QCOMPARE(about.findChild<QLabel*>("version_label")->text(), settings->getVersion());
    // Every text whole, and no empty band under the content.
    for (QLabel* label : about.findChildren<QLabel*>())
        if (label->isVisible())
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->objectName()));
    // The content frame reaches to within 2 px of the dialog's bottom.
    QVERIFY(about.contentFrame()->geometry().bottom() >= about.height() - 2);
    // Addresses the product has not are not shown as empty rows.
    QCOMPARE(about.findChild<QLabel*>("homePage_label")->isVisible(), !settings->companyURL.isEmpty());
    QCOMPARE(about.findChild<QLabel*>("support_label")->isVisible(), !settings->supportEmail.isEmpty());
}

// Escape leaves the waiting box open; only accept closes it.
void UikitTest::waitingBox_escapeDoesNotClose()
{
    VWaitingBlockDlg box(nullptr, "Looking for drives");
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::keyClick(&box, Qt::Key_Escape);
    QVERIFY(box.isVisible());
    box.accept();
    QVERIFY(!box.isVisible());
}

// A remembered folder that is gone (a new account's "Videos") opens the
// real dialog in the nearest folder that exists, its name field empty.
void UikitTest::fileDialogs_startInTheNearestFolder()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Neither Videos nor the folder below it exists, so the nearest existing folder is the
    // temporary home itself.
    const QString gone = home.path() + "/Videos/Tallowbay";
    using Open = std::function<void()>;
    const QList<QPair<QString, Open>> dialogs{
        {"open file", [&] { CUiSeam::getOpenFileName(nullptr, "Open", gone, "All (*)"); }},
        {"open files", [&] { CUiSeam::getOpenFileNames(nullptr, "Open", gone, "All (*)"); }},
        {"folder", [&] { CUiSeam::getExistingDirectory(nullptr, "Folder", gone); }}};
    for (const auto& dialog : dialogs) {
        // typed starts non-empty, so a dialog without a fileNameEdit field fails the check below
        // instead of passing unseen.
        QString folder, typed = "unseen";
        WhenModal([&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (!d)
                return;
            folder = d->directory().absolutePath();
            if (auto* name = d->findChild<QLineEdit*>("fileNameEdit"))
                typed = name->text();
            // Rejecting ends the dialog's modal call, so dialog.second() returns.
            d->reject();
        });
        dialog.second();
        // Both sides go through QDir::absolutePath, so the comparison is not upset by differences
        // in how the path is written.
        QCOMPARE(folder, QDir(home.path()).absolutePath());
        QVERIFY2(typed.isEmpty(), qPrintable(dialog.first + ": " + typed));
    }
    // A folder that exists is kept as it is given.
    QCOMPARE(CUiSeam::startFolder(home.path()), home.path());
    // An empty folder stays empty.
    QCOMPARE(CUiSeam::startFolder(QString()), QString());
}

namespace {
// Collects every message while Collect is the installed handler; the handler ignores the message
// type and context.
QStringList g_messages;
void Collect(QtMsgType, const QMessageLogContext&, const QString& text) { g_messages << text; }
} // namespace

// No sound server: the boxes' chimes are silent without a warning each.
void UikitTest::chimes_withoutASoundServerStayQuiet()
{
    // The chimes must exist beside the test binary in sound/, or silence would prove nothing.
    QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() + "/sound/notify.wav"));
    QTemporaryDir dir;
    qunsetenv("VINDEL_AUDIO");
    // The server points at a socket in an empty temporary folder, so a PulseAudio client cannot
    // connect to it.
    qputenv("PULSE_SERVER", ("unix:" + dir.path() + "/no-such-socket").toUtf8());
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(Collect);
    // notify.wav plays twice, so a warning given only once per chime would still be caught.
    for (const char* chime : {"notify.wav", "warning.wav", "error.wav", "notify.wav"})
        CUiSeam::playSound(chime);
    // Playback may report trouble after a delay, so messages are collected for a second before the
    // handler is restored.
    QTest::qWait(1000);
    qInstallMessageHandler(previous);
    qunsetenv("PULSE_SERVER");
    // Any message mentioning PulseAudio fails the test, and the joined messages are printed with
    // the failure.
    QVERIFY2(g_messages.filter("PulseAudio").isEmpty(), qPrintable(g_messages.join('\n')));
}

// The moc output is included because the Q_OBJECT class is declared in this .cpp; QTEST_MAIN
// creates the application object and runs the slots.
QTEST_MAIN(UikitTest)
#include "uikit_test.moc"
