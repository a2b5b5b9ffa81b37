// The estimate strip and the custom quality dialog, on the real output
// manager: the size text, the disc buttons, the quality list and its custom
// entry, and the stored rate checked when the strip is shown.
#include "RecordingResponder.h"
#include "VKMCalcOutputWidget.h"
#include "VKMCustomDVDQualityDlg.h"
#include "VKMOutputSettingPageWidget.h"
#include "cappsetting.h"
#include "ckmoutputmgr.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <memory>

namespace {
// Types `text` into the custom dialog and clicks OK; returns what the dialog
// ended with (0 while it stays open).
// Types into the one field, then confirms with a click on OK or, when
// `byReturn`, with Return typed in the field.
int TypeAndClickOk(QDialog* box, const QString& text, bool byReturn = false)
{
    // The dialog's one line edit is found by its object name and cleared first, so the keys typed
    // make up the whole value.
    auto* edit = box->findChild<QLineEdit*>("edtBitRate");
    edit->clear();
    QTest::keyClicks(edit, text);
    if (byReturn) {
        // Return is typed into the field itself, so whatever check the dialog attaches to Return
        // runs. The result is read at once: 0 means the dialog stayed open or was rejected.
        QTest::keyClick(edit, Qt::Key_Return);
        return box->result();
    }
    // OK is found in the button box by its standard role, not by its label.
    auto* ok = box->findChild<QDialogButtonBox*>("btnBox")->button(QDialogButtonBox::Ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    return box->result();
}

// Lists each entry as "text=data", for example "Low Quality=2", so one comparison checks the
// labels, their values and their order.
QStringList Entries(QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i) + "=" + combo->itemData(i).toString();
    return out;
}
} // namespace

// init() builds a fresh settings store, output manager, strip and responder for every test, so no
// choice or custom entry carries over between tests.
class CalcOutputTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sizeTexts_data();
    void sizeTexts();
    void discButtonsChangeOnlyTheSuffix();
    void discChoiceIsOneForStripAndOutputPage();
    void qualityGoesToTheManager();
    void customQuality();
    void customDialogRange_data();
    void customDialogRange();
    void storedRateCheckedOnShow_data();
    void storedRateCheckedOnShow();

private:
    QLabel* size() { return strip_->findChild<QLabel*>("lblSize"); }
    QComboBox* quality() { return strip_->findChild<QComboBox*>("cbxQuality"); }
    // Selects the entry whose data is 10 and emits activated by hand, as a user pick would;
    // setCurrentIndex alone does not emit activated, and qualityGoesToTheManager shows that this
    // alone opens no dialog.
    void pickCustomize()
    {
        QComboBox* c = quality();
        c->setCurrentIndex(c->findData(10));
        emit c->activated(c->findData(10));
    }

    std::unique_ptr<CAppSetting> settings_;
    std::unique_ptr<CKMOutputMgr> manager_;
    std::unique_ptr<VKMCalcOutputWidget> strip_;
    std::unique_ptr<RecordingResponder> responder_;
};

// The manager is built on the settings store, so the store must exist first and outlive the
// manager.
void CalcOutputTest::init()
{
    settings_ = std::make_unique<CAppSetting>();
    manager_ = std::make_unique<CKMOutputMgr>(settings_.get());
    strip_ = std::make_unique<VKMCalcOutputWidget>();
    responder_ = std::make_unique<RecordingResponder>();
}

// The strip goes before the manager it may point to, and the manager before the settings it was
// built on.
void CalcOutputTest::cleanup()
{
    strip_.reset();
    manager_.reset();
    settings_.reset();
    responder_.reset();
}

// Each row gives the total seconds, whether D9 is clicked, and the expected "size/disc" label.
void CalcOutputTest::sizeTexts_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("d9");
    QTest::addColumn<QString>("text");
    // Low quality (2 Mbit/s) is 250,000 bytes a second.
    QTest::newRow("nothing") << 0.0 << false << "0M/4.7G";
    // At 250,000 bytes a second this is 1,000,999,999 bytes, still shown in megabytes; the next
    // row, at exactly 1,001,000,000 bytes, switches to gigabytes.
    QTest::newRow("a byte short of 1001M") << (1001000000.0 - 1) / 250000 << false << "1000M/4.7G";
    QTest::newRow("1001M") << 1001000000.0 / 250000 << false << "1G/4.7G";
    QTest::newRow("4.4G") << 4400000000.0 / 250000 << false << "4.4G/4.7G";
    // 12.3G on D9 is shown as "12G", and the label still shows it when the estimate exceeds the
    // 8.5G disc.
    QTest::newRow("12.3G on D9") << 12300000000.0 / 250000 << true << "12G/8.5G";
}

void CalcOutputTest::sizeTexts()
{
    QFETCH(double, seconds);
    QFETCH(bool, d9);
    QFETCH(QString, text);
    // The rows assume the default Low entry (data 2); a different default would change the byte
    // rate behind every row.
    QCOMPARE(quality()->currentData().toInt(), 2);
    if (d9)
        QTest::mouseClick(strip_->findChild<QToolButton*>("btnD9"), Qt::LeftButton);
    // Split between source and menu: both count.
    strip_->slot_SourceDurationChanged(CBaseTime(seconds / 2));
    // The second part is seconds minus the first half, so the two durations add back to exactly
    // `seconds`.
    strip_->slot_MenuDurationChanged(CBaseTime(seconds - seconds / 2));
    QCOMPARE(size()->text(), text);
}

void CalcOutputTest::discButtonsChangeOnlyTheSuffix()
{
    strip_->SetOutputMgr(manager_.get());
    // 4000 kbit/s is 500,000 bytes a second, so 3600 s gives 1,800,000,000 bytes, shown as "1.8G".
    manager_->SetOutputBitrate(4000);
    strip_->show();
    QVERIFY(QTest::qWaitForWindowExposed(strip_.get()));
    strip_->slot_SourceDurationChanged(CBaseTime(3600));
    QCOMPARE(size()->text(), QString("1.8G/4.7G"));
    const qint64 bytes = strip_->estimatedSize();
    QCOMPARE(bytes, qint64(1800000000));
    auto* d5 = strip_->findChild<QToolButton*>("btnD5");
    auto* d9 = strip_->findChild<QToolButton*>("btnD9");
    // The disc buttons act as a pair: checking one unchecks the other. Only the capacity suffix
    // changes; estimatedSize must stay the same byte count.
    QTest::mouseClick(d9, Qt::LeftButton);
    QVERIFY(d9->isChecked() && !d5->isChecked());
    QCOMPARE(size()->text(), QString("1.8G/8.5G"));
    QCOMPARE(strip_->estimatedSize(), bytes);
    QTest::mouseClick(d5, Qt::LeftButton);
    QCOMPARE(size()->text(), QString("1.8G/4.7G"));
}

// The strip under the source page and the output page show one disc: a
// switch on either is what the other shows next.
void CalcOutputTest::discChoiceIsOneForStripAndOutputPage()
{
    // Both widgets share the one manager; a disc switch made on one widget while the other is
    // hidden shows up when the other is shown.
    strip_->SetOutputMgr(manager_.get());
    VKMOutputSettingPageWidget page;
    page.SetOutputMgr(manager_.get());
    strip_->show();
    QVERIFY(QTest::qWaitForWindowExposed(strip_.get()));
    QTest::mouseClick(strip_->findChild<QToolButton*>("btnD9"), Qt::LeftButton);
    strip_->hide();
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(page.findChild<QToolButton*>("btnD9")->isChecked());
    QVERIFY(page.findChild<QLabel*>("lblOutputSize")->text().endsWith("/8.5G"));
    QTest::mouseClick(page.findChild<QToolButton*>("btnD5"), Qt::LeftButton);
    page.hide();
    strip_->show();
    QVERIFY(strip_->findChild<QToolButton*>("btnD5")->isChecked());
    QVERIFY(size()->text().endsWith("/4.7G"));
}

void CalcOutputTest::qualityGoesToTheManager()
{
    // Before the manager is set only the strip changes.
    manager_->SetOutputBitrate(5000);
    // Data 6 is the High entry. With no manager set yet, the stored 5000 must stay.
    quality()->setCurrentIndex(quality()->findData(6));
    QCOMPARE(manager_->GetOutputBitrate(), 5000);
    strip_->SetOutputMgr(manager_.get());
    strip_->slot_SourceDurationChanged(CBaseTime(1000));
    // Low is 2000 kbit/s, or 250,000 bytes a second, so 1000 s gives 250,000,000 bytes, "250M".
    quality()->setCurrentIndex(quality()->findData(2));
    QCOMPARE(manager_->GetOutputBitrate(), 2000);
    QCOMPARE(size()->text(), QString("250M/4.7G"));
    // "Customize" never becomes the rate.
    quality()->setCurrentIndex(quality()->findData(10));
    QCOMPARE(manager_->GetOutputBitrate(), 2000);
    QCOMPARE(size()->text(), QString("250M/4.7G"));
    // With no custom rate picked, only the four presets are listed, each with its value in Mbit/s.
    QCOMPARE(Entries(quality()), QStringList({"Low Quality=2", "Normal Quality=4", "High Quality=6", "Customize=10"}));
}

void CalcOutputTest::customQuality()
{
    strip_->SetOutputMgr(manager_.get());
    manager_->SetOutputBitrate(4000);
    strip_->show();
    QVERIFY(QTest::qWaitForWindowExposed(strip_.get()));
    strip_->slot_SourceDurationChanged(CBaseTime(1000));
    QString typed;
    // The lambda captures `typed` by reference, so each assignment below sets the answer the next
    // dialog gets.
    responder_->onDialog = [&](QDialog* box) { return TypeAndClickOk(box, typed); };

    typed = "3";
    // "3" is no preset, so a fifth entry "3 Mbps" is appended and selected. The rate becomes 3000,
    // and 1000 s at 375,000 bytes a second is "375M".
    pickCustomize();
    QCOMPARE(quality()->count(), 5);
    QCOMPARE(quality()->itemText(4), QString("3 Mbps"));
    QCOMPARE(quality()->currentIndex(), 4);
    QCOMPARE(manager_->GetOutputBitrate(), 3000);
    QCOMPARE(size()->text(), QString("375M/4.7G"));

    typed = "5";
    // A second custom value rewrites the fifth entry instead of adding a sixth.
    pickCustomize();
    QCOMPARE(quality()->count(), 5);
    QCOMPARE(quality()->currentText(), QString("5 Mbps"));
    QCOMPARE(manager_->GetOutputBitrate(), 5000);

    typed = "4";
    // 4 matches the Normal preset, so that preset is selected, and the custom entry keeps its
    // earlier "5 Mbps".
    pickCustomize();
    QCOMPARE(quality()->currentText(), QString("Normal Quality"));
    QCOMPARE(quality()->itemText(4), QString("5 Mbps"));
    QCOMPARE(manager_->GetOutputBitrate(), 4000);

    // Cancel goes back to the entry of the current quality.
    responder_->onDialog = [](QDialog* box) {
        QTest::mouseClick(box->findChild<QDialogButtonBox*>("btnBox")->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);
        return box->result();
    };
    // After a cancel the selection returns to the entry of the current rate (Normal, 4000), not to
    // Customize.
    pickCustomize();
    QCOMPARE(quality()->currentText(), QString("Normal Quality"));
    QCOMPARE(manager_->GetOutputBitrate(), 4000);
    // Each of the four picks opened the dialog exactly once.
    QCOMPARE(responder_->dialogs.count(QStringLiteral("VKMCustomDVDQualityDlg")), 4);
}

void CalcOutputTest::customDialogRange_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("byReturn");
    // Result 0 means the dialog stays open and shows the tooltip; only values from 2 to 9 close it
    // with 1.
    QTest::newRow("empty") << "" << 0 << false;
    QTest::newRow("0") << "0" << 0 << false;
    QTest::newRow("1") << "1" << 0 << false;
    // The validator accepts no second digit, so the field holds "1", which is below the minimum.
    QTest::newRow("10 is cut by the validator to 1") << "10" << 0 << false;
    QTest::newRow("2") << "2" << 1 << false;
    QTest::newRow("9") << "9" << 1 << false;
    // Return in the field presses OK, with OK's own check.
    QTest::newRow("9, Return") << "9" << 1 << true;
    QTest::newRow("1, Return") << "1" << 0 << true;
}

void CalcOutputTest::customDialogRange()
{
    QFETCH(QString, typed);
    QFETCH(int, result);
    QFETCH(bool, byReturn);
    VKMCustomDVDQualityDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(TypeAndClickOk(&dialog, typed, byReturn), result);
    // A rejected value leaves the dialog visible; an accepted one hides it.
    QCOMPARE(dialog.isVisible(), result == 0);
    if (result == 0)
        QCOMPARE(QToolTip::text(), QString("Please enter a valid value"));
    else
        QCOMPARE(dialog.GetBitRate(), typed.toInt());
    // The tooltip is hidden so that it cannot leak into the next row's check.
    QToolTip::hideText();
}

void CalcOutputTest::storedRateCheckedOnShow_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("current");
    QTest::newRow("normal") << 4000 << 4000 << "Normal Quality";
    // A stored 7500 is cut to whole Mbit/s: the rate is rewritten as 7000 and a "7 Mbps" entry is
    // added.
    QTest::newRow("7 Mbit/s adds an entry") << 7500 << 7000 << "7 Mbps";
    // Rates outside the range the dialog accepts are replaced by Normal's 4000 when the strip is
    // shown.
    QTest::newRow("below 2") << 1999 << 4000 << "Normal Quality";
    QTest::newRow("above 10") << 11000 << 4000 << "Normal Quality";
}

void CalcOutputTest::storedRateCheckedOnShow()
{
    QFETCH(int, stored);
    QFETCH(int, kept);
    QFETCH(QString, current);
    strip_->SetOutputMgr(manager_.get());
    manager_->SetOutputBitrate(stored);
    strip_->show();
    QVERIFY(QTest::qWaitForWindowExposed(strip_.get()));
    QCOMPARE(manager_->GetOutputBitrate(), kept);
    QCOMPARE(quality()->currentText(), current);
    // Shown again with another custom rate: the old custom entry goes.
    strip_->hide();
    // 3000 is no preset, so the custom entry becomes "3 Mbps": it replaces the "7 Mbps" entry, or
    // is added to the four presets, and in every row the list ends with five entries.
    manager_->SetOutputBitrate(3000);
    strip_->show();
    QCOMPARE(quality()->currentText(), QString("3 Mbps"));
    QCOMPARE(quality()->count(), 5);
}

// QTEST_MAIN creates the application object and runs the slots. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(CalcOutputTest)
#include "calc_output_test.moc"
