// The small player widgets driven as a user drives them: the slider, the
// colour list and the result preview's layout.
#include "RecordingResponder.h"
#include "colorlisteditor.h"
#include "veditoreffectplayer.h"
#include "vplayerslider.h"

#include <QColorDialog>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// True when the target took the turn; an ignored turn goes on to the parent.
bool Wheel(QWidget* target, int delta)
{
    // The wheel event is aimed at the widget's centre with a vertical delta.
    const QPoint pos = target->rect().center();
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
    // The accepted flag shows whether the slider handled the turn itself.
    return event.isAccepted();
}

} // namespace

class WidgetsTest : public QObject {
    Q_OBJECT
private slots:
    void sliderClickJumpsAndHandleDrags();
    void sliderWheelSwitch();
    void colorListEntries();
    void colorListMoreDialog();
    void effectPlayerLayout_data();
    void effectPlayerLayout();
};

void WidgetsTest::sliderClickJumpsAndHandleDrags()
{
    VPlayerSlider slider(Qt::Horizontal);
    // Tracking is off and the default range ends at 10000 until setRange changes it.
    QVERIFY(!slider.hasTracking());
    QCOMPARE(slider.maximum(), 10000);
    slider.setRange(0, 1000);
    slider.resize(400, 24);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    slider.repaint();
    QVERIFY(slider.GetHandleWidth() > 0);
    QCOMPARE(slider.GetSliderWidth(), 400);
    const int hw = slider.GetHandleWidth();
    const int half = hw / 2;

    QSignalSpy changed(&slider, &QSlider::valueChanged);
    QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(300, 12));
    // A click maps its position, less half a handle, onto the track length less a whole handle.
    // With a 20-pixel handle: (300 - 10) / (400 - 20) * 1000 = 763.
    const int expected = static_cast<int>(static_cast<double>(300 - half) / (400 - hw) * 1000);
    QCOMPARE(slider.value(), expected);
    // The jump emits valueChanged exactly once.
    QCOMPARE(changed.count(), 1);

    // The ends: left of half a handle and right of the width less half.
    if (half > 0) {
        QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(half - 1, 12));
        QCOMPARE(slider.value(), 0);
        // The right-end click is kept inside the widget by std::min(399, ...).
        QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(std::min(399, 400 - half + 1), 12));
        QCOMPARE(slider.value(), 1000);
    }

    // A press on the handle starts the usual drag; the value waits for the release.
    slider.setValue(500);
    slider.repaint();
    // The inverse of the click mapping gives the handle's centre for value 500.
    const int handleX = half + static_cast<int>(500.0 / 1000 * (400 - hw));
    changed.clear();
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(handleX, 12));
    QVERIFY(slider.isSliderDown());
    // Pressing on the handle starts the drag without changing the value.
    QCOMPARE(slider.value(), 500);
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(handleX, 12));

    // A right click or a disabled slider behaves as a plain slider: no jump.
    QTest::mouseClick(&slider, Qt::RightButton, Qt::NoModifier, QPoint(20, 12));
    QCOMPARE(slider.value(), 500);
    slider.setEnabled(false);
    QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(20, 12));
    QCOMPARE(slider.value(), 500);
}

void WidgetsTest::sliderWheelSwitch()
{
    QWidget parent;
    auto* layout = new QVBoxLayout(&parent);
    auto* slider = new VPlayerSlider(Qt::Horizontal);
    layout->addWidget(slider);
    parent.resize(300, 40);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    slider->setRange(0, 100);
    slider->setValue(50);

    // With the wheel on, the slider takes the turn and changes its value.
    QVERIFY(Wheel(slider, 120));
    QVERIFY(slider->value() != 50);

    // Switched off: the value stays and the turn is left to the parent.
    slider->setValue(50);
    slider->SetWheelEnabled(false);
    // With the wheel off, turns in both directions are left unaccepted, so they go on to the
    // parent and the value stays at 50.
    QVERIFY(!Wheel(slider, 120));
    QVERIFY(!Wheel(slider, -120));
    QCOMPARE(slider->value(), 50);
}

void WidgetsTest::colorListEntries()
{
    ColorListEditor list;
    // 17 named colours plus a trailing "More ..." entry, which carries no colour data.
    QCOMPARE(list.count(), 18);
    QCOMPARE(list.itemText(0), QString("White"));
    QCOMPARE(list.itemText(16), QString("Light gray"));
    QCOMPARE(list.itemText(17), QString("More ..."));
    QVERIFY(!list.itemData(17).isValid());
    QCOMPARE(list.itemIcon(2).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));

    struct Step {
        QColor color;
        int index;
        int count;
        QString text;
    } steps[] = {
        {Qt::red, 2, 18, "Red"},
        {QColor(1, 2, 3), 17, 19, "Custom color1"},
        {QColor(4, 5, 6), 18, 20, "Custom color2"},
        {QColor(1, 2, 3), 17, 20, "Custom color1"},   // already listed: nothing added
        {QColor(Qt::darkYellow), 13, 20, "Dark yellow"},
    };
    for (const Step& s : steps) {
        list.setColor(s.color);
        QCOMPARE(list.currentIndex(), s.index);
        QCOMPARE(list.count(), s.count);
        QCOMPARE(list.currentText(), s.text);
        QCOMPARE(list.color(), s.color);
    }
    QCOMPARE(list.itemText(list.count() - 1), QString("More ..."));
    // The colour is also readable as the "color" property.
    QCOMPARE(list.property("color").value<QColor>(), QColor(Qt::darkYellow));
}

void WidgetsTest::colorListMoreDialog()
{
    RecordingResponder responder;
    QColor answer;
    // Answers any colour dialog without showing it. It accepts with the current answer, and
    // rejects when the answer is invalid or the dialog is not a QColorDialog.
    responder.onDialog = [&answer](QDialog* box) {
        auto* dialog = qobject_cast<QColorDialog*>(box);
        if (!dialog || !answer.isValid())
            return int(QDialog::Rejected);
        dialog->setCurrentColor(answer);
        return int(QDialog::Accepted);
    };

    // Cancelled before any colour was taken: no current entry, no colour.
    {
        ColorListEditor fresh;
        // Choosing "More ..." opens the dialog. Cancelling it with no colour taken before leaves
        // no current entry (-1) and an invalid colour.
        fresh.setCurrentIndex(17);
        QCOMPARE(responder.dialogs.count(), 1);
        QCOMPARE(fresh.currentIndex(), -1);
        QVERIFY(!fresh.color().isValid());
    }

    ColorListEditor list;
    list.setColor(Qt::blue);
    QCOMPARE(list.currentIndex(), 6);

    // A listed colour selects its entry.
    answer = QColor(Qt::cyan);
    list.setCurrentIndex(17);
    // A chosen colour that is already listed selects that entry (cyan is at index 8) and adds
    // nothing.
    QCOMPARE(list.currentIndex(), 8);
    QCOMPARE(list.color(), QColor(Qt::cyan));
    QCOMPARE(list.count(), 18);

    // A new colour becomes a custom entry above "More ...".
    answer = QColor(10, 20, 30);
    list.setCurrentIndex(17);
    QCOMPARE(list.currentIndex(), 17);
    QCOMPARE(list.currentText(), QString("Custom color1"));
    QCOMPARE(list.color(), QColor(10, 20, 30));

    // Cancel goes back to the colour last taken.
    answer = QColor();
    // After the custom entry was inserted, "More ..." sits at index 18. Cancelling its dialog goes
    // back to entry 17 and the custom colour.
    list.setCurrentIndex(18);
    QCOMPARE(list.currentIndex(), 17);
    QCOMPARE(list.color(), QColor(10, 20, 30));
    // Four dialogs in all: the fresh list's cancel, cyan, the custom colour and the last cancel.
    QCOMPARE(responder.dialogs.count(), 4);

    // The slot is connected again: picking a named entry still takes it.
    list.setCurrentIndex(0);
    QCOMPARE(list.color(), QColor(Qt::white));
}

void WidgetsTest::effectPlayerLayout_data()
{
    QTest::addColumn<double>("sourceW");
    QTest::addColumn<double>("sourceH");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QRectF>("crop");   // left, top, width, height; empty: none
    QTest::addColumn<QRectF>("result"); // left, top, width, height
    QTest::addColumn<QRect>("resultInt");

    // The 16:9 frame fits the 400-wide area: 400 * 9 / 16 = 225 high, top (300 - 225) / 2 = 37.5.
    // The integer rectangle ends at 37 + 225 - 1 = 261.
    QTest::newRow("16:9") << 720.0 << 576.0 << 0x00100009 << QRectF() << QRectF(0, 37.5, 400, 225)
                          << QRect(QPoint(0, 37), QPoint(399, 261));
    QTest::newRow("4:3") << 720.0 << 576.0 << 0x00040003 << QRectF() << QRectF(0, 0, 400, 300)
                         << QRect(QPoint(0, 0), QPoint(399, 299));
    QTest::newRow("full") << 720.0 << 576.0 << -1 << QRectF() << QRectF(0, 0, 400, 300)
                          << QRect(QPoint(0, 0), QPoint(399, 299));
    // The 720 x 576 shape in 400 x 300: 300 high, 375 wide, left 12.5. The integer rectangle spans
    // 12 to 12 + 375 - 1 = 386.
    QTest::newRow("keep, no crop") << 720.0 << 576.0 << 0 << QRectF() << QRectF(12.5, 0, 375, 300)
                                   << QRect(QPoint(12, 0), QPoint(386, 299));
    // A 360 x 288 crop has the source's shape, so the layout matches the uncropped case.
    QTest::newRow("keep, crop") << 720.0 << 576.0 << 0 << QRectF(10, 10, 360, 288) << QRectF(12.5, 0, 375, 300)
                                << QRect(QPoint(12, 0), QPoint(386, 299));
    // A 4:1 crop fills the width at 100 high, centred at top 100.
    QTest::newRow("keep, wide crop") << 720.0 << 576.0 << 0 << QRectF(0, 0, 400, 100) << QRectF(0, 100, 400, 100)
                                     << QRect(QPoint(0, 100), QPoint(399, 199));
    // This zoom value gets the same layout as the keep-shape rows.
    QTest::newRow("unlisted mode") << 720.0 << 576.0 << 0x00020001 << QRectF() << QRectF(12.5, 0, 375, 300)
                                   << QRect(QPoint(12, 0), QPoint(386, 299));
    // With a zero source size the result is the whole area.
    QTest::newRow("no source") << 0.0 << 0.0 << 0x00100009 << QRectF() << QRectF(0, 0, 400, 300)
                               << QRect(QPoint(0, 0), QPoint(399, 299));
}

void WidgetsTest::effectPlayerLayout()
{
    QFETCH(double, sourceW);
    QFETCH(double, sourceH);
    QFETCH(int, zoom);
    QFETCH(QRectF, crop);
    QFETCH(QRectF, result);
    QFETCH(QRect, resultInt);

    VEditorEffectPlayer player;
    player.resize(400, 300);
    // The player asks for the source size and the crop through signals; these lambdas answer with
    // the row's values.
    connect(&player, &VEditorEffectPlayer::signal_GetFrameWidthAndHeight, [&](double& w, double& h) {
        w = sourceW;
        h = sourceH;
    });
    connect(&player, &VEditorEffectPlayer::signal_GetCropRect, [&](rect_t& r) {
        // An empty crop leaves the rectangle untouched, which the player takes as no crop.
        if (!crop.isEmpty())
            r = rect_t{float(crop.left()), float(crop.top()), float(crop.right()), float(crop.bottom())};
    });
    player.SetZoomMode(zoom);
    player.LayoutResultRect();
    const rect_t got = player.GetResultRectF();
    QCOMPARE(QRectF(QPointF(got.left, got.top), QPointF(got.right, got.bottom)), result);
    QCOMPARE(player.GetResultRect(), resultInt);
    const rect_t area = player.GetAreaRectF();
    // The area rectangle is always the whole widget, whatever the zoom or crop.
    QCOMPARE(QRectF(QPointF(area.left, area.top), QPointF(area.right, area.bottom)), QRectF(0, 0, 400, 300));
    QVERIFY(!player.IsDragFlagSet());
}

QTEST_MAIN(WidgetsTest)
#include "widgets_test.moc"
