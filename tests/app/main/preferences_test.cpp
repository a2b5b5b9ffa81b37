// The three preference pages against stand-ins of the converter and the
// media manager, which record what they are told.
#include "ModalKeys.h"
#include "ProgramSkin.h"
#include "RecordingResponder.h"
#include "VKMPreferenceConvert.h"
#include "VKMPreferenceDlg.h"
#include "VKMPreferenceGeneral.h"
#include "VKMPreferenceTivo.h"
#include "VRichMessageBox.h"
#include "brio.h"
#include "cappsetting.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "dravik.h"
#include "null_av_manager.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QStyleOptionGroupBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace {
// Stands in for the converter interface. Only SetMaxProcesses and SetCpuCores record anything:
// each appends one text line to calls, so a test can compare the exact values and order the
// convert page sends. The other overrides return fixed values so the page can run.
class FakeConverter : public IAVConverter {
public:
    void Release() override {}
    int32_t AddTask(const char*, const char*, IProfile*, int32_t, int32_t) override { return -1; }
    bool Start() override { return false; }
    void Stop(int32_t) override {}
    const char* GetTaskReason(int32_t) override { return ""; }
    bool SetTaskChapters(int32_t, const int64_t*, int32_t) override { return true; }
    int32_t Reserved6() override { return 0; }
    int32_t Reserved7() override { return 0; }
    int32_t Reserved8() override { return 0; }
    void ClearTasks() override {}
    bool CancelTask(int32_t) override { return false; }
    const ConverterTaskInfo* GetTaskInfo(int32_t) override { return nullptr; }
    int32_t IsBusy() override { return 0; }
    // Recorded as "processes N"; convert_okTellsTheConverter expects this entry before the cores
    // entry.
    void SetMaxProcesses(int32_t count) override { calls << QString("processes %1").arg(count); }
    int32_t Reserved14() override { return 0; }
    void SetRunMode(int32_t) override {}
    void SetCpuCores(int32_t count) override { calls << QString("cores %1").arg(count); }
    // Filled in call order. An empty list means the page told the converter nothing, which the
    // opening and cancel cases check.
    QStringList calls;
};

// Overrides only SetParameter and inherits every other manager call from NullAVManager, so the
// tivo page handing on its key is the only thing recorded.
class FakeManager : public NullAVManager {
public:
    bool SetParameter(const char* name, const char* value) override
    {
        // Stored as "name=value" with the value read as UTF-8, so a key with a non-ASCII letter
        // comes back in the same form the test compares.
        calls << QString("%1=%2").arg(name, QString::fromUtf8(value));
        // Reports success, so the page sees its parameter accepted.
        return true;
    }
    QStringList calls;
};

// The three pages in the order the main window adds them.
void AddThePages(VKMPreferenceDlg& dialog, FakeConverter& converter, FakeManager& manager)
{
    // The general page gets no project here; the cases that open the whole dialog look at no
    // project titles.
    dialog.addPage(new VKMPreferenceGeneral(nullptr));
    dialog.addPage(new VKMPreferenceConvert(&converter));
    // The tivo page is added third, which is why the cases select row 2 for it and expect its list
    // item to read "Tivo".
    dialog.addPage(new VKMPreferenceTivo(&manager));
}

// Looks up a child widget by object name and ends the whole run with qFatal when it is absent, so
// a renamed widget fails at once instead of as a null pointer further on.
template <typename W>
W* Find(QWidget* in, const char* name)
{
    W* w = in->findChild<W*>(name);
    if (!w)
        qFatal("no %s", name);
    return w;
}
} // namespace

// Each case drives the real page widgets through their object names, then checks both what reached
// the fakes and what the settings hold afterwards.
class PreferencesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void convert_openingCorrectsTheStoredCores();
    void convert_okTellsTheConverter_data();
    void convert_okTellsTheConverter();
    void tivo_okHandsTheKeyOn();
    void general_evenlyWithCount();
    void general_resetKeepsTheShowFlags();
    void general_resetNoticeOpensOverItsDialog();
    void dialog_cancelSendsNothing();
    void dialog_returnPressesOk_data();
    void dialog_returnPressesOk();
    void dialog_everyTextShowsWhole_data();
    void dialog_everyTextShowsWhole();

private:
    CAppSetting* settings_ = nullptr;
};

void PreferencesTest::initTestCase()
{
    // The skin's paddings and fonts, as the program shows the pages.
    QVERIFY(programskin::Apply());
}

// Runs before every case and puts back the values the pages read and write: 4 processes, 0 cores,
// policy 0, a count of 3 and an empty key. Each case therefore starts from these, whatever an
// earlier case saved.
void PreferencesTest::init()
{
    settings_ = CAppSetting::instance();
    settings_->outputMaxProcess = 4;
    settings_->outputCPUCores = 0;
    settings_->chapterGeneratePolicy = 0;
    settings_->chapterGenerateCount = 3;
    settings_->tivoMediaKey.clear();
}

// Stores a core count 8 above the processor count and 9 processes. Loading must select the custom
// choice with the count clamped to the processor count, show and store 4 processes, and write both
// corrections back to the settings.
void PreferencesTest::convert_openingCorrectsTheStoredCores()
{
    FakeConverter converter;
    VKMPreferenceConvert page(&converter);
    const int n = page.processorCount();
    settings_->outputCPUCores = n + 8;
    settings_->outputMaxProcess = 9;
    page.loadSettings();
    QVERIFY(Find<QRadioButton>(&page, "rbtnCustomCores")->isChecked());
    QCOMPARE(Find<QComboBox>(&page, "cbxCustomCores")->currentData().toInt(), n);
    QCOMPARE(settings_->outputCPUCores, n);
    QCOMPARE(settings_->outputMaxProcess, 4);
    QCOMPARE(Find<QComboBox>(&page, "cbxMaxProcesses")->currentData().toInt(), 4);
    // A negative count is read as all cores: that button is checked, the custom list is disabled
    // and 0 is stored.
    settings_->outputCPUCores = -5;
    page.loadSettings();
    QVERIFY(Find<QRadioButton>(&page, "rbtnAllCores")->isChecked());
    QVERIFY(!Find<QComboBox>(&page, "cbxCustomCores")->isEnabled());
    QCOMPARE(settings_->outputCPUCores, 0);
    // Loading and correcting change only the settings; the converter hears nothing until
    // saveSettings.
    QVERIFY(converter.calls.isEmpty());
}

// Each row names the radio button to pick, the value saveSettings should store for it, and whether
// the converter is told the processor count or 1. For example, "least" stores -1 and sends 1,
// while "all" stores 0 and sends processorCount().
void PreferencesTest::convert_okTellsTheConverter_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("allCores"); // the converter gets the processor count
    QTest::newRow("least") << "rbtnLeastCores" << -1 << false;
    QTest::newRow("all") << "rbtnAllCores" << 0 << true;
}

void PreferencesTest::convert_okTellsTheConverter()
{
    QFETCH(QString, choice);
    QFETCH(int, stored);
    QFETCH(bool, allCores);
    FakeConverter converter;
    VKMPreferenceConvert page(&converter);
    page.loadSettings();
    Find<QRadioButton>(&page, qPrintable(choice))->setChecked(true);
    // Index 2 of the process list is expected to mean 3 processes, as both the recorded call and
    // the stored value below show.
    Find<QComboBox>(&page, "cbxMaxProcesses")->setCurrentIndex(2);
    page.saveSettings();
    const int cores = allCores ? page.processorCount() : 1;
    // Both calls in this order: the process count first, then the cores.
    QCOMPARE(converter.calls, (QStringList{"processes 3", QString("cores %1").arg(cores)}));
    QCOMPARE(settings_->outputCPUCores, stored);
    QCOMPARE(settings_->outputMaxProcess, 3);
}

// The stored key shows in the field on load. Saving hands the edited key to the manager as a
// single parameter and also stores it.
void PreferencesTest::tivo_okHandsTheKeyOn()
{
    FakeManager manager;
    VKMPreferenceTivo page(&manager);
    settings_->tivoMediaKey = "OLD";
    page.loadSettings();
    QCOMPARE(Find<QLineEdit>(&page, "edtTivo")->text(), QString("OLD"));
    Find<QLineEdit>(&page, "edtTivo")->setText("Schlüssel");
    page.saveSettings();
    // The parameter name is compared exactly as the page passes it, and the value keeps its
    // non-ASCII letter.
    QCOMPARE(manager.calls, QStringList{"PfTrGbggqGqbyzbEza=Schlüssel"});
    QCOMPARE(settings_->tivoMediaKey, QString("Schlüssel"));
}

// The title starts in chapter mode 1, with policy 1 and a count of 7 stored. Loading corrects
// these to policy 0 and count 3 and pushes mode 0 to the title. Choosing evenly with 5 then saves
// policy 2 and puts mode 2 on the title, and the spin box maximum is expected to be 6.
void PreferencesTest::general_evenlyWithCount()
{
    CKMProjectData project;
    CKMTitleItem* title = project.AddTitle(-1);
    project.SetChapterMode(1);
    VKMPreferenceGeneral page(&project);
    settings_->chapterGeneratePolicy = 1;
    settings_->chapterGenerateCount = 7;
    page.loadSettings();
    // The corrected policy reaches the project's titles at once.
    QCOMPARE(title->GetChapterMode(), 0);
    QCOMPARE(settings_->chapterGeneratePolicy, 0);
    QCOMPARE(settings_->chapterGenerateCount, 3);
    QVERIFY(Find<QRadioButton>(&page, "rbtnInsertbyFile")->isChecked());
    // The count belongs to the evenly choice, so it stays disabled until that button is checked.
    QVERIFY(!Find<QSpinBox>(&page, "spbChapterCount")->isEnabled());
    Find<QRadioButton>(&page, "rbtnInsertEvenly")->setChecked(true);
    QVERIFY(Find<QSpinBox>(&page, "spbChapterCount")->isEnabled());
    Find<QSpinBox>(&page, "spbChapterCount")->setValue(5);
    page.saveSettings();
    QCOMPARE(title->GetChapterMode(), 2);
    QCOMPARE(settings_->chapterGeneratePolicy, 2);
    QCOMPARE(settings_->chapterGenerateCount, 5);
    QCOMPARE(Find<QSpinBox>(&page, "spbChapterCount")->maximum(), 6);
}

// The reset button turns both confirmations back on but leaves both show flags false. It also
// shows exactly one message box, whose caption and icon the handler reads before accepting it.
void PreferencesTest::general_resetKeepsTheShowFlags()
{
    RecordingResponder recorder;
    int icon = -1;
    QString caption;
    // Whatever this returns is what the dialog's exec returns, as the cancel case below relies on.
    recorder.onDialog = [&](QDialog* d) {
        icon = static_cast<VRichMessageBox*>(d)->iconKind();
        caption = d->findChild<QLabel*>("lblCaption")->text();
        return int(QDialog::Accepted);
    };
    settings_->confirmSwitchDVDRatio = false;
    settings_->confirmChangeMenuStyle = false;
    settings_->showSwitchDVDRatioMsg = false;
    settings_->showChangeMenuStyle = false;
    // No project is passed; the reset works on the settings alone.
    VKMPreferenceGeneral page(nullptr);
    Find<QToolButton>(&page, "btnResetHint")->click();
    QVERIFY(settings_->confirmSwitchDVDRatio);
    QVERIFY(settings_->confirmChangeMenuStyle);
    QVERIFY(!settings_->showSwitchDVDRatioMsg);
    QVERIFY(!settings_->showChangeMenuStyle);
    QCOMPARE(recorder.dialogs, QStringList{"VRichMessageBox"});
    // Good news, told with the information icon.
    QCOMPARE(caption, QString("Reset succeeded!"));
    QCOMPARE(icon, int(VRichMessageBox::Information));
}

// The dialog is moved away from the screen's centre, so a notice centred on the screen would fail.
// The notice's centre must lie inside the dialog's frame and within 60 pixels, by Manhattan
// length, of the dialog's centre.
void PreferencesTest::general_resetNoticeOpensOverItsDialog()
{
    FakeConverter converter;
    FakeManager manager;
    VKMPreferenceDlg dialog;
    AddThePages(dialog, converter, manager);
    dialog.move(330, 130); // its middle well away from the screen's
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    RecordingResponder recorder;
    QPoint noticeCentre;
    recorder.onDialog = [&](QDialog* d) {
        // The notice is really shown, so its frame geometry is where it was placed. It is then
        // hidden and accepted.
        d->show();
        (void)QTest::qWaitForWindowExposed(d);
        noticeCentre = d->frameGeometry().center();
        d->hide();
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(Find<QToolButton>(&dialog, "btnResetHint"), Qt::LeftButton);
    QCOMPARE(recorder.dialogs, QStringList{"VRichMessageBox"});
    const QPoint dialogCentre = dialog.frameGeometry().center();
    QVERIFY2(dialog.frameGeometry().contains(noticeCentre) && (noticeCentre - dialogCentre).manhattanLength() < 60,
             qPrintable(QString("notice at %1,%2, dialog at %3,%4")
                            .arg(noticeCentre.x())
                            .arg(noticeCentre.y())
                            .arg(dialogCentre.x())
                            .arg(dialogCentre.y())));
}

// Edits on the tivo and convert pages followed by Cancel must send nothing to either fake and
// leave the stored key empty.
void PreferencesTest::dialog_cancelSendsNothing()
{
    FakeConverter converter;
    FakeManager manager;
    VKMPreferenceDlg dialog;
    AddThePages(dialog, converter, manager);
    QCOMPARE(dialog.pageList()->count(), 3);
    QCOMPARE(dialog.pageList()->item(2)->text(), QString("Tivo"));
    RecordingResponder recorder;
    recorder.onDialog = [](QDialog* d) {
        auto* dlg = static_cast<VKMPreferenceDlg*>(d);
        dlg->pageList()->setCurrentRow(2);
        // Selecting row 2 must also switch the page stack; returning 99 makes exec's result show
        // that it did not.
        if (dlg->pages()->currentIndex() != 2)
            return 99;
        d->findChild<QLineEdit*>("edtTivo")->setText("NEW");
        d->findChild<QRadioButton*>("rbtnLeastCores")->setChecked(true);
        dlg->buttonBox()->button(QDialogButtonBox::Cancel)->click();
        // The dialog's own result after Cancel, expected to be Rejected.
        return d->result();
    };
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(converter.calls.isEmpty());
    QVERIFY(manager.calls.isEmpty());
    QCOMPARE(settings_->tivoMediaKey, QString());
    // The next opening shows the settings again, not the cancelled edits.
    recorder.onDialog = [](QDialog* d) {
        // Returns 1 only when the key field was reloaded empty, and 0 if the cancelled "NEW" is
        // still there.
        return d->findChild<QLineEdit*>("edtTivo")->text().isEmpty() ? 1 : 0;
    };
    QCOMPARE(dialog.exec(), 1);
}

void PreferencesTest::dialog_returnPressesOk_data()
{
    // Row 2 is the tivo key field. Row 0 is the general page's chapter count, which is editable
    // because policy 2 is stored before the dialog opens.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("field");
    QTest::newRow("the key typed") << 2 << "edtTivo";
    QTest::newRow("the chapter count") << 0 << "spbChapterCount";
}

// Return typed in a field is OK, as in any box with fields and OK.
void PreferencesTest::dialog_returnPressesOk()
{
    QFETCH(int, page);
    QFETCH(QString, field);
    FakeConverter converter;
    FakeManager manager;
    VKMPreferenceDlg dialog;
    AddThePages(dialog, converter, manager);
    settings_->chapterGeneratePolicy = 2;
    bool typed = false;
    // Runs once the dialog is shown modally, types into the chosen field as a user would and
    // presses Return.
    modalkeys::WhenShown("VKMPreferenceDlg", [&](QDialog* d) {
        auto* dlg = static_cast<VKMPreferenceDlg*>(d);
        dlg->pageList()->setCurrentRow(page);
        QWidget* edit = d->findChild<QWidget*>(field);
        // A click near the field's left edge gives it focus. Ctrl+A then selects the current text,
        // so "5" replaces it.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, "5");
        typed = true;
        QTest::keyClick(edit, Qt::Key_Return);
        if (d->isVisible())
            d->reject(); // the key left the box open: end the test's wait
    });
    // Accepted only if Return pressed OK; if the box stays open, the reject above makes exec
    // return Rejected and the check fails.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(typed);
    if (page == 2)
        QCOMPARE(settings_->tivoMediaKey, QString("5"));
    else
        QCOMPARE(settings_->chapterGenerateCount, 5);
}

void PreferencesTest::dialog_everyTextShowsWhole_data()
{
    // The rows run at the application's font size and at 125 percent of its point size.
    QTest::addColumn<double>("scale");
    QTest::newRow("default font") << 1.0;
    QTest::newRow("125 %") << 1.25;
}

// Every label, button and group title of every page shows its whole text.
void PreferencesTest::dialog_everyTextShowsWhole()
{
    QFETCH(double, scale);
    // The changed application font applies to the dialog made below. The dialog lives in an inner
    // block, so it is destroyed before the original font is put back.
    const QFont original = qApp->font();
    QFont font = original;
    font.setPointSizeF(original.pointSizeF() * scale);
    qApp->setFont(font);
    // Collects the object name of every widget whose text is clipped, so one run reports all of
    // them at once.
    QStringList cut;
    {
        FakeConverter converter;
        FakeManager manager;
        VKMPreferenceDlg dialog;
        AddThePages(dialog, converter, manager);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (int row = 0; row < dialog.pageList()->count(); ++row) {
            dialog.pageList()->setCurrentRow(row);
            QWidget* page = dialog.pages()->currentWidget();
            // Lets the newly current page lay itself out before any size is measured.
            QApplication::processEvents();
            for (QLabel* label : page->findChildren<QLabel*>()) {
                if (!label->isVisible())
                    continue;
                // A wrapped label fits when its height for its own width is no more than its
                // height. An unwrapped label fits when its preferred width is no more than its
                // width.
                const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                                    : label->sizeHint().width() <= label->width();
                if (!fits)
                    cut << label->objectName();
            }
            for (QAbstractButton* button : page->findChildren<QAbstractButton*>())
                if (button->isVisible() && button->sizeHint().width() > button->width())
                    cut << button->objectName();
            for (QGroupBox* box : page->findChildren<QGroupBox*>()) {
                // The style is asked for the title rectangle using the box's own state and title.
                // A right edge at or beyond the box's width means the title is cut.
                QStyleOptionGroupBox option;
                option.initFrom(box);
                option.text = box->title();
                option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
                const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                                 QStyle::SC_GroupBoxLabel, box);
                if (box->isVisible() && title.right() >= box->width())
                    cut << box->objectName();
            }
            // The page's contents fit the stack they are shown in.
            if (page->minimumSizeHint().height() > dialog.pages()->height())
                cut << page->objectName() + " (height)";
        }
    }
    qApp->setFont(original);
    // Fails once, listing every clipped widget.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
}

QTEST_MAIN(PreferencesTest)
#include "preferences_test.moc"
