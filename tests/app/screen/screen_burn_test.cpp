// The Burn page's questions and boxes on a real X server, with the real
// burner manager over simulated drives: clicks and keys go through the
// server (XTest), which hands them to the window under the pointer or the
// focused one, as it does for a user.
#include "BurnTestEngine.h"
#include "KMBurnTaskInfo.h"
#include "VKMBurnDiscFinishDlg.h"
#include "VKMCustomDVDQualityDlg.h"
#include "VKMOutputSettingPageWidget.h"
#include "VRichMessageBox.h"
#include "XServerInput.h"
#include "cappsetting.h"
#include "ckmoutputmgr.h"
#include "test_environment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <X11/keysym.h>

#include <memory>

namespace {
// Limit for a key or click to show its effect: a box closing, focus, text.
constexpr int kEffectMs = 10000;

struct Key {
    const char* name;
    unsigned long keysym;
};
// Row names and keysyms for both question tests' data tables.
const Key kKeys[] = {{"Return", XK_Return}, {"Space", XK_space}, {"Escape", XK_Escape}};
} // namespace

class ScreenBurnTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void outputTooBigForDvd9KeysSayNo_data();
    void outputTooBigForDvd9KeysSayNo();
    void insufficientDiscSpaceKeysSayNo_data();
    void insufficientDiscSpaceKeysSayNo();
    void customBitRateTypedAndReturn();
    void burnFinishedReturnEndsTheBox_data();
    void burnFinishedReturnEndsTheBox();

private:
    // Answers the next question by a key through the server; the box's
    // caption and whether the key closed it.
    std::shared_ptr<bool> answerByKey(unsigned long keysym, QString* caption, bool* closed);

    // Shared by all tests. x_ is opened once in initTestCase, and engine_ supplies the simulated
    // drive and burner manager.
    XServerInput x_;
    BurnTestEngine engine_;
    // manager_ holds a raw pointer to settings_, so cleanupTestCase resets manager_ first.
    std::unique_ptr<CAppSetting> settings_;
    std::unique_ptr<CKMOutputMgr> manager_;
};

void ScreenBurnTest::initTestCase()
{
    QString why;
    // Without a display or XTest every test would fail, so the reason is reported once here.
    QVERIFY2(x_.Open(&why), qPrintable(why));
    QVERIFY(engine_.Start({"dvd-r"}));
    settings_ = std::make_unique<CAppSetting>();
    manager_ = std::make_unique<CKMOutputMgr>(settings_.get());
}

void ScreenBurnTest::cleanupTestCase()
{
    manager_.reset();
    settings_.reset();
}

std::shared_ptr<bool> ScreenBurnTest::answerByKey(unsigned long keysym, QString* caption, bool* closed)
{
    return WhenWindowUp("VRichMessageBox", [=](QWidget* box) {
        *caption = box->findChild<QLabel*>("lblCaption")->text();
        x_.Key(keysym);
        *closed = QTest::qWaitFor([box] { return !box->isVisible(); }, kEffectMs);
    });
}

void ScreenBurnTest::outputTooBigForDvd9KeysSayNo_data()
{
    QTest::addColumn<unsigned long>("keysym");
    for (const Key& k : kKeys)
        QTest::newRow(k.name) << k.keysym;
}

// Output clicked with six hours of source: the question comes first, and
// no key answers Yes.
void ScreenBurnTest::outputTooBigForDvd9KeysSayNo()
{
    QFETCH(unsigned long, keysym);
    // The output goes to a fresh temporary folder with folder output on, so disc output can be
    // turned off below.
    manager_->SetOutputPath(QString::fromStdString(testsupport::MakeTempDir("out")));
    manager_->SetFolderOutput(true);
    VKMOutputSettingPageWidget page;
    page.SetBurnnerMgr(engine_.manager);
    page.SetOutputMgr(manager_.get());
    connect(&page, &VKMOutputSettingPageWidget::signal_QuerySourceDuration, this,
            [](CBaseTime& t) { t = CBaseTime(6 * 3600.0); });
    page.move(0, 0);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    if (page.findChild<QCheckBox*>("cbxDisc")->isChecked())
        QVERIFY(x_.Click(page.findChild<QCheckBox*>("cbxDisc")));
    QTRY_VERIFY(!manager_->IsDiscOutput());
    QSignalSpy started(&page, &VKMOutputSettingPageWidget::signal_StartOutputProject);
    QString caption;
    bool closed = false;
    // Armed before the click, so the watcher is already polling when the box appears in whatever
    // loop shows it.
    auto done = answerByKey(keysym, &caption, &closed);
    QVERIFY(x_.Click(page.findChild<QToolButton*>("btnOutput")));
    QTRY_VERIFY_WITH_TIMEOUT(*done, 60000);
    QVERIFY2(caption.startsWith("Estimate output size larger than the DVD9 standard"), qPrintable(caption));
    QVERIFY2(closed, "the key answered nothing");
    // Gives any queued start signal time to arrive before the spy is checked.
    QTest::qWait(200);
    QVERIFY(started.isEmpty());
}

// Reuses the Return, Space and Escape rows.
void ScreenBurnTest::insufficientDiscSpaceKeysSayNo_data() { outputTooBigForDvd9KeysSayNo_data(); }

void ScreenBurnTest::insufficientDiscSpaceKeysSayNo()
{
    QFETCH(unsigned long, keysym);
    VKMOutputSettingPageWidget page;
    page.SetOutputMgr(manager_.get());
    AVBased::IDevice* blank = engine_.Device(0);
    QVERIFY(blank);
    const double capacity = blank->GetDiscCapacity();
    connect(&page, &VKMOutputSettingPageWidget::signal_QuerySourceDuration, this,
            [capacity](CBaseTime& t) { t = CBaseTime(capacity / 500000.0); }); // twice the disc
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QString caption;
    bool closed = false;
    // Armed before the call, since the box may come up and be answered inside CheckDiscSpace.
    auto done = answerByKey(keysym, &caption, &closed);
    QVERIFY(!page.CheckDiscSpace(blank));
    QTRY_VERIFY(*done);
    QVERIFY2(caption.startsWith("Insufficient disc space."), qPrintable(caption));
    QVERIFY(closed);
}

// "9" then Return, typed on the keyboard: the box closes with 9.
void ScreenBurnTest::customBitRateTypedAndReturn()
{
    VKMCustomDVDQualityDlg dialog;
    int result = -1;
    // The step runs inside dialog.exec()'s loop. A failing QTRY or QVERIFY there returns only from
    // the lambda, though the failure is still recorded.
    auto done = WhenWindowUp("VKMCustomDVDQualityDlg", [&](QWidget* d) {
        auto* edit = d->findChild<QLineEdit*>("edtBitRate");
        QVERIFY(x_.Click(edit));
        QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), kEffectMs);
        x_.Type("9");
        QTRY_COMPARE_WITH_TIMEOUT(edit->text(), QString("9"), kEffectMs);
        x_.Key(XK_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), kEffectMs);
    });
    // Blocks until the step's Return accepts the dialog.
    result = dialog.exec();
    QVERIFY(*done);
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dialog.GetBitRate(), 9);
}

void ScreenBurnTest::burnFinishedReturnEndsTheBox_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click on Return to main page") << "click";
    QTest::newRow("Return") << "Return";
    QTest::newRow("Space") << "Space";
    QTest::newRow("Escape") << "Escape";
}

void ScreenBurnTest::burnFinishedReturnEndsTheBox()
{
    QFETCH(QString, how);
    const QString folder = QString::fromStdString(testsupport::MakeTempDir("again"));
    KMBurnTaskInfo info{folder, QString(), "AGAIN", engine_.drives[0], 2, 1, 0, 0};
    VKMBurnDiscFinishDlg finish;
    finish.SetBurnnerMgr(engine_.manager);
    finish.SetBurnTaskInfo(&info);
    // Both spies must stay empty: closing the box must neither start a burn nor begin another
    // project.
    QSignalSpy started(&finish, &VKMBurnDiscFinishDlg::signal_StartBurnDisc);
    QSignalSpy another(&finish, &VKMBurnDiscFinishDlg::signal_BurnAnotherProject);
    auto done = WhenWindowUp("VKMBurnDiscFinishDlg", [&](QWidget* d) {
        if (how == "click")
            QVERIFY(x_.Click(d->findChild<QPushButton*>("btnReturn")));
        else
            x_.Key(how == "Return" ? XK_Return : how == "Space" ? XK_space : XK_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), kEffectMs);
    });
    const int result = finish.exec();
    QVERIFY(*done);
    // Escape rejects the dialog; the click, Return and Space accept it.
    QCOMPARE(result, how == "Escape" ? int(QDialog::Rejected) : int(QDialog::Accepted));
    QVERIFY(!finish.IsStarting());
    QTest::qWait(300); // a burn again would start its second stage 100 ms after the box closed
    QVERIFY(started.isEmpty());
    QVERIFY(another.isEmpty());
}

QTEST_MAIN(ScreenBurnTest)
#include "screen_burn_test.moc"
