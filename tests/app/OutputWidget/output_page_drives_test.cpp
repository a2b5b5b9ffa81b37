// The output page with the real burner manager over simulated drives: the
// disc target follows the drives, the chosen drive reaches the manager, and
// the disc checks run before the project is built.
#include "BurnTestEngine.h"
#include "ModalKeys.h"
#include "RecordingResponder.h"
#include "VKMOutputSettingPageWidget.h"
#include "cappsetting.h"
#include "ckmoutputmgr.h"
#include "tessar.h"
#include "test_environment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>

#include <memory>
#include <thread>

class OutputPageDrivesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void discTargetFollowsTheDrives();
    void discChecksComeBeforeTheBuild_data();
    void discChecksComeBeforeTheBuild();
    void tooBigForTheDiscAsks();
    void tooBigForTheDiscKeysSayNo_data();
    void tooBigForTheDiscKeysSayNo();
    void driveReportsFromTheMonitorThread();

private:
    BurnTestEngine engine_;
    std::unique_ptr<CAppSetting> settings_;
    std::unique_ptr<CKMOutputMgr> manager_;
};

void OutputPageDrivesTest::initTestCase()
{
    QVERIFY(engine_.Start({"dvd-r", "none"}));
    settings_ = std::make_unique<CAppSetting>();
    manager_ = std::make_unique<CKMOutputMgr>(settings_.get());
}

void OutputPageDrivesTest::cleanupTestCase()
{
    manager_.reset();
    settings_.reset();
}

void OutputPageDrivesTest::discTargetFollowsTheDrives()
{
    VKMOutputSettingPageWidget page;
    page.SetBurnnerMgr(engine_.manager);
    page.SetOutputMgr(manager_.get());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* disc = page.findChild<QCheckBox*>("cbxDisc");
    auto* burners = page.findChild<QComboBox*>("cbxBurner");
    QVERIFY(disc->isEnabled());
    QCOMPARE(burners->count(), 2);
    burners->setCurrentIndex(1);
    QCOMPARE(manager_->GetBurner(), engine_.drives[1]);
    burners->setCurrentIndex(0);
    QCOMPARE(manager_->GetBurner(), engine_.drives[0]);
    // The burner list is for the disc target only.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(disc, Qt::LeftButton);
        QCOMPARE(manager_->IsDiscOutput(), disc->isChecked());
        QCOMPARE(burners->isEnabled(), disc->isChecked());
    }
}

void OutputPageDrivesTest::discChecksComeBeforeTheBuild_data()
{
    QTest::addColumn<int>("drive");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("messages");
    // A blank DVD-R that takes the job: no question; the build then fails
    // (no project) and says so.
    QTest::newRow("fits") << 0 << 60.0 << 0 << "The DVD project could not be built.";
    // No disc: the Ok/Cancel message, Cancel stops.
    QTest::newRow("no disc") << 1 << 60.0 << 0 << "No disc in burner,please insert a writable disc";
}

void OutputPageDrivesTest::discChecksComeBeforeTheBuild()
{
    QFETCH(int, drive);
    QFETCH(double, seconds);
    QFETCH(int, answer);
    QFETCH(QString, messages);
    RecordingResponder responder;
    QStringList shown;
    responder.onDialog = [&](QDialog* box) {
        QStringList texts;
        for (QLabel* l : box->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                texts << l->text();
        shown << texts.join('|');
        return answer;
    };
    manager_->SetOutputPath(QString::fromStdString(testsupport::MakeTempDir("out")));
    manager_->SetFolderOutput(true);
    VKMOutputSettingPageWidget page;
    page.SetBurnnerMgr(engine_.manager);
    page.SetOutputMgr(manager_.get());
    connect(&page, &VKMOutputSettingPageWidget::signal_QuerySourceDuration, this,
            [seconds](CBaseTime& t) { t = CBaseTime(seconds); });
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.findChild<QComboBox*>("cbxBurner")->setCurrentIndex(drive);
    auto* disc = page.findChild<QCheckBox*>("cbxDisc");
    if (!disc->isChecked())
        QTest::mouseClick(disc, Qt::LeftButton);
    int started = 0;
    connect(&page, &VKMOutputSettingPageWidget::signal_StartOutputProject, this, [&] { ++started; });
    auto* output = page.findChild<QToolButton*>("btnOutput");
    QTest::mouseClick(output, Qt::LeftButton);
    const QStringList expected = messages.split('/');
    // The drive is asked off the GUI thread; the button is back when the start has ended.
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), expected.size(), 120000);
    QTRY_VERIFY(output->isEnabled());
    QCOMPARE(started, 0);
    QCOMPARE(shown.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(shown[i].contains(expected[i]), qPrintable(shown.join(" / ")));
}

// Asked directly: a click would first need the estimate's bytes free on the
// test machine's disk.
void OutputPageDrivesTest::tooBigForTheDiscAsks()
{
    RecordingResponder responder;
    QStringList shown;
    int answer = 0;
    responder.onDialog = [&](QDialog* box) {
        for (QLabel* l : box->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                shown << l->text();
        return answer;
    };
    double seconds = 60;
    VKMOutputSettingPageWidget page;
    page.SetOutputMgr(manager_.get());
    connect(&page, &VKMOutputSettingPageWidget::signal_QuerySourceDuration, this,
            [&seconds](CBaseTime& t) { t = CBaseTime(seconds); });
    AVBased::IDevice* blank = engine_.Device(0);
    QVERIFY(blank);
    QVERIFY(!page.CheckDiscSpace(nullptr));
    QVERIFY(page.CheckDiscSpace(blank));
    QVERIFY(shown.isEmpty());
    // One second over the capacity does not fit.
    const double capacity = blank->GetDiscCapacity();
    seconds = capacity / (page.estimatedSize() / 60.0) + 1;
    QVERIFY(!page.CheckDiscSpace(blank));
    QVERIFY(page.estimatedSize() > qint64(capacity));
    // The sizes in the ruler's unit (decimal GB, as discs are labelled): the
    // blank DVD-R holds 4.71 GB, the label and the box say the same size.
    const QString estimate = QString::number(page.estimatedSize() / 1e9, 'f', 2);
    QVERIFY2(shown.join('|').contains("Insufficient disc space.\nEstimated output size:" + estimate +
                                      "\u00a0GB,disc size:4.71\u00a0GB"),
             qPrintable(shown.join(" / ")));
    QCOMPARE(page.findChild<QLabel*>("lblOutputSize")->text(),
             "Estimated size: " + QString::number(page.estimatedSize() / 1e9, 'g', 2) + "G/4.7G");
    answer = 1;
    QVERIFY(page.CheckDiscSpace(blank));
}

void OutputPageDrivesTest::tooBigForTheDiscKeysSayNo_data()
{
    QTest::addColumn<int>("key");
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Space), int(Qt::Key_Escape)})
        QTest::newRow(qPrintable(QKeySequence(key).toString())) << key;
}

// Hours of encoding toward a disc the output cannot fit are never started
// by a key: the question's default is No.
void OutputPageDrivesTest::tooBigForTheDiscKeysSayNo()
{
    QFETCH(int, key);
    VKMOutputSettingPageWidget page;
    page.SetOutputMgr(manager_.get());
    AVBased::IDevice* blank = engine_.Device(0);
    QVERIFY(blank);
    const double capacity = blank->GetDiscCapacity();
    connect(&page, &VKMOutputSettingPageWidget::signal_QuerySourceDuration, this,
            [capacity](CBaseTime& t) { t = CBaseTime(capacity / 500000.0); }); // 4 Mbit/s: twice the disc
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto seen = modalkeys::PressWhenShown(key);
    QVERIFY(!page.CheckDiscSpace(blank));
    QVERIFY(seen->pressed);
    QVERIFY2(seen->caption.startsWith("Insufficient disc space."), qPrintable(seen->caption));
    QVERIFY2(!seen->leftOpen, "the key answered nothing");
    QCOMPARE(seen->focused.remove(QLatin1Char('&')), QString("No"));
}

// Reports arrive on another thread; they reach the list, the box and the
// disc target on the GUI thread, and only while the page is shown.
void OutputPageDrivesTest::driveReportsFromTheMonitorThread()
{
    VKMOutputSettingPageWidget page;
    page.SetBurnnerMgr(engine_.manager);
    page.SetOutputMgr(manager_.get());
    auto* disc = page.findChild<QCheckBox*>("cbxDisc");
    auto* burners = page.findChild<QComboBox*>("cbxBurner");
    auto report = [&](int drive, AVBased::DeviceChangeType type) {
        std::thread([&] { page.slot_BurnDeviceChanged(engine_.Device(drive), type); }).join();
        QCoreApplication::processEvents();
    };
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    if (!disc->isChecked())
        QTest::mouseClick(disc, Qt::LeftButton);
    report(0, AVBased::DEVICE_REMOVED);
    QTRY_COMPARE(burners->count(), 1);
    QVERIFY(disc->isEnabled());
    report(1, AVBased::DEVICE_REMOVED);
    QTRY_COMPARE(burners->count(), 0);
    QTRY_VERIFY(!disc->isEnabled());
    QVERIFY(!disc->isChecked());
    QVERIFY(!manager_->IsDiscOutput());
    page.hide();
    report(0, AVBased::DEVICE_ADDED);
    QTest::qWait(50);
    QCOMPARE(burners->count(), 0);
    page.show();
    // Shown again: the list is re-read from the manager.
    QCOMPARE(burners->count(), 2);
    QVERIFY(disc->isEnabled());
}

QTEST_MAIN(OutputPageDrivesTest)
#include "output_page_drives_test.moc"
