// The trim bar driven by the mouse as a user drives it, with the real skin.
#include "VKMVideoTrimBar.h"
#include "test_environment.h"

#include <QApplication>
#include <QFile>
#include <QResource>
#include <QSignalSpy>
#include <QtTest>

namespace {
// A move with the left button held (QTest's own move carries no button).
void DragTo(QWidget* w, QPoint to)
{
    // The event reports NoButton as the changed button and LeftButton among the held buttons,
    // which is how a drag step looks to a widget. It goes straight to the widget through
    // sendEvent, so the bar has handled it before the call returns.
    QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}
} // namespace

// Every slot gets its own 640 x 32 bar from init, and cleanup deletes it, so trim ratios, values
// and presses never carry over from one test to the next. The skin is loaded once for the whole
// run.
class TrimBarTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void construction();
    void fractionsHeldAgainstEachOther_data();
    void fractionsHeldAgainstEachOther();
    void pressNearCurrentValueMovesNothing();
    void pressAwayMovesAndReportsOnce();
    void pressPastTheEndsTakesTheEnds();
    void startHandleDragStopsAtEnd();
    void endHandleDragStopsAtStart();
    void releaseWithoutFollowKeepsPosition();
    void trimOffMakesHandlesPlainTrack();
    void pixelRatioIsThumbOverGroove();
    void skinDrawsHandlesAndRange();

private:
    // The centre of the start or the end trim handle's rectangle. A press there grabs that handle,
    // as long as trim mode is on.
    QPoint HandleCentre(bool start) const
    {
        return start ? bar_->StartHandleRect().center() : bar_->EndHandleRect().center();
    }
    // Owned by the test: created in init, deleted and set back to null in cleanup.
    VKMVideoTrimBar* bar_ = nullptr;
};

void TrimBarTest::initTestCase()
{
    // The compiled skin sits in the program folder beside the test binary. If registration fails,
    // the path is printed.
    const QString rcc = QString::fromStdString(testsupport::ProgramFolder()) + "/skin.rcc";
    QVERIFY2(QResource::registerResource(rcc), qPrintable(rcc));
    QFile css(":/skin.css");
    QVERIFY(css.open(QIODevice::ReadOnly));
    // The style sheet is set for the whole application before any bar exists, so each bar made in
    // init gets the skin's sizes, colours and pictures.
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
}

void TrimBarTest::init()
{
    bar_ = new VKMVideoTrimBar;
    bar_->resize(640, 32);
    bar_->show();
    // After this wait the handle rectangles, PointOfFraction and grab() all work on a laid-out,
    // painted widget.
    QVERIFY(QTest::qWaitForWindowExposed(bar_));
}

void TrimBarTest::cleanup()
{
    delete bar_;
    bar_ = nullptr;
}

void TrimBarTest::construction()
{
    QCOMPARE(bar_->minimum(), 0);
    // With a range of 0..10000 a fraction f is the value f * 10000. For example 0.75 is 7500 and
    // 0.6 is 6000, and later tests compare against these numbers.
    QCOMPARE(bar_->maximum(), 10000);
    QCOMPARE(bar_->height(), 32);
    // Tracking is off, so a thumb drag changes the value only on release.
    // pressAwayMovesAndReportsOnce relies on this.
    QVERIFY(!bar_->hasTracking());
    QCOMPARE(bar_->orientation(), Qt::Horizontal);
    QCOMPARE(bar_->contextMenuPolicy(), Qt::NoContextMenu);
    QCOMPARE(bar_->GetTrimStartRatio(), 0.0);
    QCOMPARE(bar_->GetTrimEndRatio(), 1.0);
    // The skin's properties arrive through the style sheet.
    QCOMPARE(bar_->videoTrimStart(), QString(":/trim-start.png"));
    QCOMPARE(bar_->videoLineColor(), QColor("#ffb957"));
    QCOMPARE(bar_->videoTrimBgPos(), 13);
    // The skin makes each handle 10 x 22 pixels, which fits inside the 32-pixel height with room
    // to spare.
    QCOMPARE(bar_->StartHandleRect().size(), QSize(10, 22));
}

void TrimBarTest::fractionsHeldAgainstEachOther_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("wantStart");
    QTest::addColumn<double>("wantEnd");
    QTest::newRow("plain") << 0.2 << 0.6 << 0.2 << 0.6;
    // Fractions above one are held at one, and fractions below zero are held at zero.
    QTest::newRow("end above one") << 0.2 << 1.7 << 0.2 << 1.0;
    QTest::newRow("start below zero") << -0.5 << 0.6 << 0.0 << 0.6;
    // The end is set after the start, so it is held at the start.
    QTest::newRow("end below start") << 0.5 << 0.3 << 0.5 << 0.5;
    // NaN for both leaves the full range, 0 to 1.
    QTest::newRow("not a number") << qQNaN() << qQNaN() << 0.0 << 1.0;
}

void TrimBarTest::fractionsHeldAgainstEachOther()
{
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, wantStart);
    QFETCH(double, wantEnd);
    // The order matters: the end is held against the start set just before it.
    bar_->SetTrimStart(start);
    bar_->SetTrimEnd(end);
    QCOMPARE(bar_->GetTrimStartRatio(), wantStart);
    QCOMPARE(bar_->GetTrimEndRatio(), wantEnd);
    // A start above the end reads back as the end.
    bar_->SetTrimEnd(0.4);
    bar_->SetTrimStart(0.9);
    QCOMPARE(bar_->GetTrimStartRatio(), bar_->GetTrimEndRatio());
    // Even when both ratios are equal, the two handles lie side by side and do not overlap.
    QVERIFY(bar_->StartHandleRect().right() < bar_->EndHandleRect().left());
}

void TrimBarTest::pressNearCurrentValueMovesNothing()
{
    // Wide enough that 100 units reach past the thumb's edge.
    bar_->resize(1600, 32);
    bar_->setValue(5000);
    // Value and slider position are both 5000, so no pending difference between them can show up
    // as a change.
    bar_->SetPosition(5000);
    QSignalSpy changed(bar_, &QScrollBar::valueChanged);
    // Beside the thumb but within 100 units: nothing moves, nothing pages.
    const int x = bar_->PointOfFraction(0.5) + 12;
    QVERIFY(!bar_->StartHandleRect().contains(x, 16));
    QVERIFY(std::abs(bar_->ValueAtPoint(x) - 5000) <= 100);
    QVERIFY(!bar_->StartHandleRect().contains(x, 16) && !bar_->EndHandleRect().contains(x, 16));
    QTest::mousePress(bar_, Qt::LeftButton, Qt::NoModifier, QPoint(x, 16));
    QTest::qWait(600); // longer than a page-step auto-repeat delay
    QTest::mouseRelease(bar_, Qt::LeftButton, Qt::NoModifier, QPoint(x, 16));
    QCOMPARE(bar_->value(), 5000);
    QCOMPARE(bar_->sliderPosition(), 5000);
    // No valueChanged at all: the press did not jump, and it did not page either.
    QCOMPARE(changed.count(), 0);
}

void TrimBarTest::pressAwayMovesAndReportsOnce()
{
    // A trim start is set so the end of the test can show that a plain track click and a thumb
    // drag leave it alone.
    bar_->SetTrimStart(0.1);
    QSignalSpy changed(bar_, &QScrollBar::valueChanged);
    const QPoint at(bar_->PointOfFraction(0.75), 16);
    QTest::mouseClick(bar_, Qt::LeftButton, Qt::NoModifier, at);
    // The click jumps to the value under the point, 0.75 -> 7500. The 20-unit tolerance allows for
    // pixel rounding.
    QVERIFY(std::abs(bar_->value() - 7500) <= 20);
    QCOMPARE(bar_->sliderPosition(), bar_->value());
    // Exactly one signal for the whole click: the jump is not reported a second time on release.
    QCOMPARE(changed.count(), 1);
    // A press on the thumb then drags it; the value follows only on release.
    QTest::mousePress(bar_, Qt::LeftButton, Qt::NoModifier, at);
    DragTo(bar_, QPoint(bar_->PointOfFraction(0.9), 16));
    QTest::mouseRelease(bar_, Qt::LeftButton, Qt::NoModifier, QPoint(bar_->PointOfFraction(0.9), 16));
    // The thumb was dragged to 0.9, about 9000; rounding over the drag allows 30 units.
    QVERIFY(std::abs(bar_->value() - 9000) <= 30);
    QCOMPARE(bar_->GetTrimStartRatio(), 0.1);
}

void TrimBarTest::pressPastTheEndsTakesTheEnds()
{
    // With trim off, the handles at both ends cannot catch these presses near the edges.
    bar_->SetTrimEnabled(false);
    // Two pixels from the right edge lies beyond the groove's last point, so the value is held at
    // the maximum instead of coming from the point.
    QTest::mouseClick(bar_, Qt::LeftButton, Qt::NoModifier, QPoint(bar_->width() - 2, 16));
    QCOMPARE(bar_->value(), 10000);
    QTest::mouseClick(bar_, Qt::LeftButton, Qt::NoModifier, QPoint(1, 16));
    QCOMPARE(bar_->value(), 0);
    QCOMPARE(bar_->sliderPosition(), 0);
}

void TrimBarTest::startHandleDragStopsAtEnd()
{
    bar_->SetTrimEnd(0.6);
    QSignalSpy changed(bar_, &QScrollBar::valueChanged);
    QList<bool> heldWhenChanged;
    // Records, at each valueChanged, whether the start handle still counts as pressed. This shows
    // the order of the steps on release.
    connect(bar_, &QScrollBar::valueChanged, this, [&] { heldWhenChanged << bar_->IsStartHandlePressed(); });
    QTest::mousePress(bar_, Qt::LeftButton, Qt::NoModifier, HandleCentre(true));
    QVERIFY(bar_->IsStartHandlePressed());
    QVERIFY(!bar_->IsEndHandlePressed());
    // The steps run past the end at 0.6, up to 0.95. After each one the start may not pass the
    // end.
    for (double f : {0.3, 0.5, 0.8, 0.95}) {
        DragTo(bar_, QPoint(bar_->PointOfFraction(f), 16));
        QVERIFY(bar_->GetTrimStartRatio() <= bar_->GetTrimEndRatio());
    }
    QTest::mouseRelease(bar_, Qt::LeftButton, Qt::NoModifier, QPoint(bar_->PointOfFraction(0.95), 16));
    QVERIFY(!bar_->IsStartHandlePressed());
    // Released at 0.95, the start is held at the end, 0.6.
    QCOMPARE(bar_->GetTrimStartRatio(), 0.6);
    QCOMPARE(bar_->GetTrimEndRatio(), 0.6);
    // The play position follows the released handle, reported while the
    // handle still counts as held so that listeners know which one moved.
    QCOMPARE(bar_->value(), 6000);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(heldWhenChanged, QList<bool>{true});
}

void TrimBarTest::endHandleDragStopsAtStart()
{
    bar_->SetTrimStart(0.4);
    QTest::mousePress(bar_, Qt::LeftButton, Qt::NoModifier, HandleCentre(false));
    QVERIFY(bar_->IsEndHandlePressed());
    DragTo(bar_, QPoint(bar_->PointOfFraction(0.7), 16));
    // While held, the end handle follows the pointer to within 0.01.
    QVERIFY(std::abs(bar_->GetTrimEndRatio() - 0.7) < 0.01);
    // Five pixels from the left is well before the start at 0.4, so the end is held at 0.4.
    DragTo(bar_, QPoint(5, 16));
    QTest::mouseRelease(bar_, Qt::LeftButton, Qt::NoModifier, QPoint(5, 16));
    QCOMPARE(bar_->GetTrimEndRatio(), 0.4);
    QCOMPARE(bar_->GetTrimStartRatio(), 0.4);
    // The play position follows the released end handle: 0.4 -> 4000.
    QCOMPARE(bar_->value(), 4000);
}

void TrimBarTest::releaseWithoutFollowKeepsPosition()
{
    // With these flags, releasing a handle does not move the play position, as the last two checks
    // show.
    bar_->SetHandlesVisible(true, false);
    bar_->setValue(1234);
    bar_->SetPosition(1234);
    QSignalSpy changed(bar_, &QScrollBar::valueChanged);
    QTest::mousePress(bar_, Qt::LeftButton, Qt::NoModifier, HandleCentre(false));
    DragTo(bar_, QPoint(bar_->PointOfFraction(0.5), 16));
    QTest::mouseRelease(bar_, Qt::LeftButton, Qt::NoModifier, QPoint(bar_->PointOfFraction(0.5), 16));
    QVERIFY(std::abs(bar_->GetTrimEndRatio() - 0.5) < 0.01);
    // The value stays at 1234 and no signal is sent, although the end handle moved to 0.5.
    QCOMPARE(bar_->value(), 1234);
    QCOMPARE(changed.count(), 0);
}

void TrimBarTest::trimOffMakesHandlesPlainTrack()
{
    bar_->SetTrimStart(0.5);
    // Trim is turned off after the start handle was placed at 0.5, so the handle's rectangle still
    // lies in the middle of the track.
    bar_->SetTrimEnabled(false);
    const QPoint at = HandleCentre(true);
    QTest::mouseClick(bar_, Qt::LeftButton, Qt::NoModifier, at);
    // A press where the handle was is now a plain track click: no handle is held.
    QVERIFY(!bar_->IsStartHandlePressed());
    // The value becomes the one under the point, to within a unit, and the trim start keeps its
    // 0.5.
    QVERIFY(std::abs(bar_->value() - bar_->ValueAtPoint(at.x())) <= 1);
    QCOMPARE(bar_->GetTrimStartRatio(), 0.5);
}

void TrimBarTest::pixelRatioIsThumbOverGroove()
{
    // The skin gives a 16-pixel thumb and 12-pixel margins at each side.
    const double ratio = bar_->GetPixelRatio();
    QVERIFY(ratio > 0.0 && ratio < 0.1);
    // At 640 pixels this is 16 / 616, about 0.02597. The tight tolerance shows the ratio comes
    // from the width alone.
    QVERIFY2(std::abs(ratio - 16.0 / (640 - 24)) < 1e-9, qPrintable(QString::number(ratio)));
    bar_->resize(320, 32);
    // At 320 pixels it is 16 / 296, about 0.05405: half the groove, about twice the ratio.
    QVERIFY(std::abs(bar_->GetPixelRatio() - 16.0 / (320 - 24)) < 1e-9);
}

void TrimBarTest::skinDrawsHandlesAndRange()
{
    bar_->SetTrimStart(0.25);
    bar_->SetTrimEnd(0.75);
    bar_->SetPosition(0);
    // grab() renders the widget through its own paint code, so the skin's pictures and colours are
    // in the image.
    const QImage shot = bar_->grab().toImage();
    const QColor amber("#f0a13a");
    // Colours count as near when each channel differs by less than 24, which absorbs antialiasing
    // and blending.
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
               std::abs(a.blue() - b.blue()) < 24;
    };
    const QRect s = bar_->StartHandleRect();
    const QRect e = bar_->EndHandleRect();
    // Sampled two pixels inside the top outer corner of each handle, away from edges that may be
    // blended.
    QVERIFY(near(shot.pixelColor(s.left() + 2, s.top() + 2), amber));
    QVERIFY(near(shot.pixelColor(e.right() - 2, e.top() + 2), amber));
    // The range strip lies between the handles, and not outside them.
    const int y = bar_->videoTrimLinePos();
    // Midway between the handles, on the row where the range strip is drawn.
    QVERIFY(near(shot.pixelColor((s.right() + e.left()) / 2, y), bar_->videoLineColor()));
    // Twenty pixels left of the start handle lies outside the range, so the strip colour must not
    // be there.
    QVERIFY(!near(shot.pixelColor(s.left() - 20, y), bar_->videoLineColor()));
    // Without trim mode neither handle nor strip is drawn.
    bar_->SetTrimEnabled(false);
    // A second grab after trim is off shows the bar as repainted in its plain state.
    const QImage plain = bar_->grab().toImage();
    QVERIFY(!near(plain.pixelColor(s.left() + 2, s.top() + 2), amber));
    QVERIFY(!near(plain.pixelColor((s.right() + e.left()) / 2, y), bar_->videoLineColor()));
}

QTEST_MAIN(TrimBarTest)
#include "trimbar_test.moc"
