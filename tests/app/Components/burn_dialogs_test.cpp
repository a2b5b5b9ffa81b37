// Quick burn and burn-finished dialogs on the real burner manager over
// simulated drives: the checks, then whole burns of a DVD folder and an ISO
// image, and a repeated burn onto a fresh disc.
#include "BurnTestEngine.h"
#include "ModalKeys.h"
#include "RecordingResponder.h"
#include "VKMBurnDiscFinishDlg.h"
#include "VKMBurnSettingDlg.h"
#include "VRichMessageBox.h"
#include "dvd_folder.h"
#include "dvd_titles.h"
#include "km_burn_setting_utility.h"

#include <QComboBox>
#include <QFileInfo>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTextBrowser>

// Lets a job pointer travel inside a QVariant, so QSignalSpy can record the argument of
// signal_StartBurnDisc and value<AVBased::IBurnner*>() can read it back. initTestCase also
// registers the type at run time.
Q_DECLARE_METATYPE(AVBased::IBurnner*)

namespace {
// Indexes into engine_.drives and into the burner combo box. The order must match the media list
// given to engine_.Start in initTestCase: BlankDvdR is drive0 ("dvd-r"), UsedDvdRw is drive1
// ("dvd-rw-used"), NoDisc is drive2 ("none"), and so on up to KeptDvdRw as drive5.
enum Drive { BlankDvdR, UsedDvdRw, NoDisc, Spare, Fresh, KeptDvdRw };
} // namespace

// One engine and one quick dialog serve every test, so a disc written or erased by one test stays
// that way for the tests after it. Message boxes are answered from answers_ unless realBoxes_ is
// set.
class BurnDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void checks_data();
    void checks();
    void browseCancelKeepsTheEntry();
    void folderToBlankDvdR();
    void isoToUsedDvdRwAfterErase();
    void notDvdVideoFolderIsRefused();
    void brokenSourcesLeaveTheDiscAlone_data();
    void brokenSourcesLeaveTheDiscAlone();
    void burnAgainOntoAFreshDisc();
    void burnAgainWithTheDriveGone();
    void exitAsksFirst();
    void keysOnTheQuestionsNeverDestroy_data();
    void keysOnTheQuestionsNeverDestroy();

private:
    // The caption, and the details under it when the box shows any.
    QString Caption(QDialog* d)
    {
        // Relies on every VRichMessageBox having a child named lblCaption. The result is used
        // without a null check.
        const QString caption = d->findChild<QLabel*>("lblCaption")->text();
        auto* details = d->findChild<QTextBrowser*>();
        // The details text is added only when the browser would be visible inside the box. Hidden
        // details leave the caption alone.
        return details && details->isVisibleTo(d) ? caption + "\n" + details->toPlainText() : caption;
    }
    void Choose(bool folder, const QString& path, const QString& label, int drive);
    AVBased::IBurnner* ClickBurn();

    BurnTestEngine engine_;
    QString work_, folder_, iso_;
    // Shared by all tests, so it keeps the entries of the previous test. Choose overwrites only
    // the radio button, path, label and drive that the current test needs.
    VKMBurnSettingDlg* quick_ = nullptr;
    RecordingResponder responder_;
    QStringList captions_;
    // Queued answers, one per message box, taken in order. An empty queue answers 0. In
    // exitAsksFirst, 0 keeps the dialog open and 1 exits.
    QList<int> answers_;
    bool realBoxes_ = false; // the boxes run for real, answered by keys
};

void BurnDialogsTest::initTestCase()
{
    qRegisterMetaType<AVBased::IBurnner*>();
    // Six drives, in Drive order. Start's default waitForList fails the test unless the manager
    // lists all six.
    QVERIFY(engine_.Start({"dvd-r", "dvd-rw-used", "none", "dvd-r", "dvd-r", "dvd-rw-used"}));
    // The space and the non-ASCII letter make every path below go through quoting and encoding:
    // shell commands, quillon-tool arguments and UTF-8 drive paths.
    work_ = engine_.dir.path() + "/work dir é";
    QVERIFY(QDir().mkpath(work_));
    // An empty string means the DVD folder was authored. Any other string is the error and shows
    // up in the comparison.
    QCOMPARE(testsupport::AuthorNtscDvd(work_.toStdString(), {{2, "0"}, {1, "0"}}), std::string());
    folder_ = work_ + "/dvd";
    iso_ = work_ + "/disc.iso";
    // The ISO is imaged from folder_ itself. That is why burns of iso_ are checked against the
    // titles of folder_.
    QVERIFY(BurnTestEngine::Tool({"image", folder_, iso_, "--label", "QUICK"}));
    responder_.onDialog = [this](QDialog* d) {
        // Returning -1 leaves the dialog to run for real. This happens for file dialogs and other
        // non-message boxes, and for every box while realBoxes_ is set.
        if (realBoxes_ || !qobject_cast<VRichMessageBox*>(d))
            return -1;
        // Each intercepted box adds one entry. A test that expects exactly one message also proves
        // that no other box appeared.
        captions_ << Caption(d);
        return answers_.isEmpty() ? 0 : answers_.takeFirst();
    };
    quick_ = new VKMBurnSettingDlg;
    quick_->SetBurnnerMgr(engine_.manager);
}

// realBoxes_ is not reset here. keysOnTheQuestionsNeverDestroy clears it itself before its checks.
void BurnDialogsTest::init()
{
    captions_.clear();
    answers_.clear();
    responder_.files.clear();
}

void BurnDialogsTest::Choose(bool folder, const QString& path, const QString& label, int drive)
{
    // The window must be exposed before its children are changed. Otherwise QVERIFY fails inside
    // this helper and the caller carries on.
    quick_->show();
    QVERIFY(QTest::qWaitForWindowExposed(quick_));
    quick_->findChild<QRadioButton*>(folder ? "rbtnDVDFloder" : "rbtnISO")->setChecked(true);
    quick_->findChild<QLineEdit*>(folder ? "edtDVDFloder" : "edtISO")->setText(path);
    quick_->findChild<QLineEdit*>("edtDiscLabel")->setText(label);
    // The combo index is the Drive value. folderToBlankDvdR confirms this through info.burnerPath,
    // because the box lists drives in engine order.
    quick_->findChild<QComboBox*>("cbxBurner")->setCurrentIndex(drive);
}

AVBased::IBurnner* BurnDialogsTest::ClickBurn()
{
    // The spy is created before the click so that an emission during click() is caught.
    QSignalSpy started(quick_, &VKMBurnSettingDlg::signal_StartBurnDisc);
    quick_->findChild<QPushButton*>("btnBurn")->click();
    // The drive and the source are asked off the GUI thread.
    if (!QTest::qWaitFor([this] { return !quick_->IsStarting(); }, 120000))
        qWarning("the burn never finished starting");
    // Null when no job was started: a check refused, or a question was answered No.
    return started.isEmpty() ? nullptr : started.first().first().value<AVBased::IBurnner*>();
}

void BurnDialogsTest::checks_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("label");
    // Zero means the path is used as it is.
    QTest::addColumn<qint64>("sparseSize"); // > 0: path is made as a sparse file of that size
    QTest::addColumn<int>("drive");
    QTest::addColumn<QString>("message");
    // %1 is the source kind and %2 its formatted size. The disc size uses a non-breaking space
    // before GB.
    const QString space = "Insufficient disc space.\n%1 size:%2,disc size:4.71\u00a0GB\nPlease insert another disc.";
    QTest::newRow("no folder") << true << "" << "L" << 0LL << 0 << "Please select a valid DVD floder";
    QTest::newRow("missing folder") << true << "/no/such" << "L" << 0LL << 0 << "Please select a valid DVD floder";
    // Relative paths resolve under work_, so "dvd" is folder_.
    QTest::newRow("no label") << true << "dvd" << "" << 0LL << 0 << "DVD label can not be empty";
    QTest::newRow("missing ISO") << false << "none.iso" << "L" << 0LL << 0 << "Please select a valid ISO File";
    // An ISO needs no label, so an empty label passes. The first refusal comes from the empty
    // drive: KMBurnStateText(2).
    QTest::newRow("ISO without label reaches the drive check")
        << false << "disc.iso" << "" << 0LL << int(NoDisc) << KMBurnStateText(2);
    // One byte over 8,500,000,000 already reads 8.50 GB and is refused as larger than DVD 9.
    QTest::newRow("folder over 8.5 GB") << true << "big" << "L" << 8500000001LL << 0
                                       << "Invalid DVD floder\nDVD floder size:8.50\u00a0GB,larger than DVD 9 standard.";
    // Exactly 8,500,000,000 bytes passes the DVD 9 limit. It is then refused only for the disc's
    // space.
    QTest::newRow("folder of exactly 8.5 GB passes the limit")
        << true << "big" << "L" << 8500000000LL << 0 << space.arg("DVD floder", "8.50\u00a0GB");
    // 2,298,496 sectors × 2048 bytes is 4,707,319,808 bytes, shown as 4.71 GB. The row expects the
    // same space refusal as for a larger source.
    QTest::newRow("ISO exactly as large as the disc")
        << false << "cap.iso" << "" << 2298496LL * 2048 << 0 << space.arg("ISO file", "4.71\u00a0GB");
}

void BurnDialogsTest::checks()
{
    QFETCH(bool, folder);
    QFETCH(QString, path);
    QFETCH(qint64, sparseSize);
    QFETCH(QString, label);
    QFETCH(int, drive);
    // Empty and absolute paths are used as they are. Other paths are placed under work_.
    QString full = path.isEmpty() || path.startsWith('/') ? path : work_ + "/" + path;
    if (sparseSize > 0) {
        QString file = full;
        if (folder) {
            // Starts from an empty folder, so the size check sees only the two files made here.
            QDir(full).removeRecursively();
            QVERIFY(QDir().mkpath(full + "/sub/.hidden"));
            // The large file sits in a nested hidden folder, so the folder size must count hidden
            // and nested files.
            file = full + "/sub/.hidden/VTS_01_1.VOB";
            QFile small(full + "/VIDEO_TS.IFO");
            QVERIFY(small.open(QIODevice::WriteOnly));
            small.write("0123456789");
            // The 10-byte IFO is subtracted so the folder totals exactly sparseSize. For example,
            // 8,500,000,001 gives a VOB of 8,499,999,991 bytes.
            sparseSize -= 10;
        }
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // resize() extends the file without writing its bytes, so gigabytes cost no real disk
        // space where the filesystem supports sparse files.
        QVERIFY(f.resize(sparseSize));
    }
    QFETCH(QString, message);
    Choose(folder, full, label, drive);
    QVERIFY(!ClickBurn());
    QVERIFY(quick_->isVisible());
    // Exactly one box, holding the expected message.
    QCOMPARE(captions_, QStringList{message});
}

void BurnDialogsTest::browseCancelKeepsTheEntry()
{
    Choose(true, folder_, "L", 0);
    // responder_.files was emptied by init, so this file dialog comes back cancelled.
    quick_->findChild<QPushButton*>("btnBrowseISO")->click(); // cancelled
    QCOMPARE(responder_.asked.last(), QString("open-file:Select a ISO File"));
    QVERIFY(quick_->findChild<QRadioButton*>("rbtnDVDFloder")->isChecked());
    QCOMPARE(quick_->findChild<QLineEdit*>("edtDVDFloder")->text(), folder_);
    // The next file dialog returns iso_, which also switches the source to the ISO radio button.
    responder_.files = QStringList{iso_};
    quick_->findChild<QPushButton*>("btnBrowseISO")->click();
    QVERIFY(quick_->findChild<QRadioButton*>("rbtnISO")->isChecked());
    QCOMPARE(quick_->findChild<QLineEdit*>("edtISO")->text(), iso_);
}

void BurnDialogsTest::folderToBlankDvdR()
{
    Choose(true, folder_, "MY DVD", BlankDvdR);
    SaveScreenshot(quick_, "quick-burn");
    AVBased::IBurnner* job = ClickBurn();
    QVERIFY2(job, qPrintable(captions_.join('|')));
    // A blank disc with enough room asks no question before the burn.
    QVERIFY(captions_.isEmpty()); // a blank disc that fits: no question
    QVERIFY(!quick_->isVisible());
    // The task record that the finished dialog later uses for a burn again.
    const KMBurnTaskInfo info = *quick_->GetBurnTaskInfo();
    QCOMPARE(info.folderPath, folder_);
    QVERIFY(info.imagePath.isEmpty());
    QCOMPARE(info.discLabel, QString("MY DVD"));
    QCOMPARE(info.burnerPath, engine_.drives[BlankDvdR]);
    // sourceKind 0 means a folder here. The ISO burn below expects 1.
    QCOMPARE(info.sourceKind, 0);
    QVERIFY(info.writeSpeed > 0 && info.recordMode > 0);
    const AVBased::BurnnerStatus s = RunBurnJob(job);
    // State 5 is where a completed burn ends in these tests. RunBurnJob stops polling at any state
    // of 3 or more.
    QCOMPARE(int(s.state), 5);
    // The burned image in the drive folder must hold the same titles as the source.
    QCOMPARE(testsupport::DvdTitlesOf((engine_.drives[BlankDvdR] + "/medium.img").toStdString()),
             testsupport::DvdTitlesOf(folder_.toStdString()));
}

void BurnDialogsTest::isoToUsedDvdRwAfterErase()
{
    Choose(false, iso_, "", UsedDvdRw);
    // The used DVD-RW raises the erase question, answered 1 (Yes).
    answers_ = {1}; // erase: Yes
    AVBased::IBurnner* job = ClickBurn();
    QVERIFY2(job, qPrintable(captions_.join('|')));
    // The erase question, KMBurnStateText(3), is the only box shown.
    QCOMPARE(captions_, QStringList{KMBurnStateText(3)});
    const KMBurnTaskInfo info = *quick_->GetBurnTaskInfo();
    QCOMPARE(info.imagePath, iso_);
    QVERIFY(info.folderPath.isEmpty() && info.discLabel.isEmpty());
    QCOMPARE(info.sourceKind, 1);
    QList<int> steps;
    const AVBased::BurnnerStatus s = RunBurnJob(job, &steps);
    QCOMPARE(int(s.state), 5);
    // The message shows how many steps were seen when the burn step is missing.
    QVERIFY2(steps.contains(AVBased::BURN_STEP_BURN), qPrintable(QString::number(steps.size())));
    QCOMPARE(testsupport::DvdTitlesOf((engine_.drives[UsedDvdRw] + "/medium.img").toStdString()),
             testsupport::DvdTitlesOf(folder_.toStdString()));
}

void BurnDialogsTest::notDvdVideoFolderIsRefused()
{
    const QString plain = work_ + "/plain";
    QVERIFY(QDir().mkpath(plain));
    QFile f(plain + "/notes.txt");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a DVD");
    f.close();
    Choose(true, plain, "L", Spare);
    QVERIFY(!ClickBurn());
    // The folder has no VIDEO_TS subfolder, so the VIDEO_TS check refuses it before any drive
    // question.
    QCOMPARE(captions_, QStringList{"Invalid DVD folder.\n" + plain + "/VIDEO_TS folder is not include VIDEO_TS"});
    QVERIFY(quick_->isVisible());
    // Hidden by hand, because a refusal leaves the shared dialog open for the next test.
    quick_->hide();
}

void BurnDialogsTest::brokenSourcesLeaveTheDiscAlone_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("make"); // a shell command
    QTest::addColumn<QString>("message");
    // Read when the rows are built, after initTestCase has made iso_ and folder_.
    const qint64 isoBytes = QFileInfo(iso_).size();
    const qint64 vobBytes = QFileInfo(folder_ + "/VIDEO_TS/VTS_01_1.VOB").size();
    // Half the image rounded down to whole 2048-byte blocks. For 10,000,000 bytes: 4882 blocks,
    // half is 2441, giving 4,999,168 bytes.
    const qint64 half = isoBytes / 2048 / 2 * 2048;
    // {copy} stands for the copy of the source.
    const QString vob = "{copy}/VTS_01_1.VOB is cut short: VTS_01_0.IFO gives the title video %1 sectors (%2 bytes), "
                        "the file holds %3 bytes; %4 bytes missing";
    QTest::newRow("half an image")
        << false << "truncate -s " + QString::number(half) + " '{copy}'"
        << QString("{copy} is cut short: its ISO 9660 volume declares %1 blocks (%2 bytes), the file holds %3 bytes; "
                   "%4 bytes missing")
               .arg(isoBytes / 2048)
               .arg(isoBytes)
               .arg(half)
               .arg(isoBytes - half);
    // An empty VOB: all of its bytes are missing.
    QTest::newRow("an empty VOB") << true << "truncate -s 0 '{copy}/VTS_01_1.VOB'"
                                  << vob.arg(vobBytes / 2048).arg(vobBytes).arg(0).arg(vobBytes);
    // The negative size makes truncate shrink the file by 100,000 bytes.
    QTest::newRow("a VOB 100,000 bytes short")
        << true << "truncate -s -100000 '{copy}/VTS_01_1.VOB'"
        << vob.arg(vobBytes / 2048).arg(vobBytes).arg(vobBytes - 100000).arg(100000);
    QTest::newRow("a missing BUP") << true << "rm '{copy}/VTS_01_0.BUP'"
                                   << "{copy}/VTS_01_0.BUP is missing: VTS_01_0.IFO needs its backup copy beside it";
}

// A source cut short onto a used disc: the refusal names the file and what
// is missing before anything asks about erasing, and the disc is untouched.
void BurnDialogsTest::brokenSourcesLeaveTheDiscAlone()
{
    QFETCH(bool, folder);
    QFETCH(QString, make);
    QFETCH(QString, message);
    // Each row gets its own copy under its data tag, so no row sees another row's damage.
    const QString copy = work_ + "/broken/" + QTest::currentDataTag() + (folder ? "/VIDEO_TS" : "/disc.iso");
    QVERIFY(QDir().mkpath(QFileInfo(copy).path()));
    QProcess shell;
    // One shell command copies the good source and then breaks the copy. The single quotes keep
    // the space in work_ intact.
    shell.start("sh", {"-c", QString("cp -r '%1' '%2' && ").arg(folder ? folder_ + "/VIDEO_TS" : iso_, copy) +
                                 make.replace("{copy}", copy)});
    QVERIFY(shell.waitForFinished(60000) && shell.exitCode() == 0);
    // A snapshot of the drive's configuration shows afterwards that the refusal left the disc
    // untouched.
    QFile conf(engine_.drives[KeptDvdRw] + "/drive.conf");
    QVERIFY(conf.open(QIODevice::ReadOnly));
    const QByteArray before = conf.readAll();
    conf.close();

    Choose(folder, copy, "L", KeptDvdRw);
    // Had the erase question come, it would be answered Yes. It would also add a second caption
    // and fail the comparison.
    answers_ = {1}; // erase, were it asked: Yes
    QVERIFY(!ClickBurn());
    QVERIFY(quick_->isVisible());
    const QString refusal = (folder ? "Invalid DVD folder.\n{copy} not valid DVD-Video folder\n"
                                    : "Invalid ISO file.\n{copy} not valid DVD-Video Image\n") +
                            message;
    QCOMPARE(captions_, QStringList{QString(refusal).replace("{copy}", copy)});
    QVERIFY(conf.open(QIODevice::ReadOnly));
    QCOMPARE(conf.readAll(), before);
    quick_->hide();
}

void BurnDialogsTest::burnAgainOntoAFreshDisc()
{
    // The record of a folder burn onto a drive that now holds a fresh disc.
    KMBurnTaskInfo info{folder_, QString(), "AGAIN", engine_.drives[Fresh], 2, 1, 99, 0};
    // A copy kept to show the dialog's record is unchanged after the burn.
    const KMBurnTaskInfo before = info;
    VKMBurnDiscFinishDlg finish;
    finish.SetBurnnerMgr(engine_.manager);
    finish.SetBurnTaskInfo(&info);
    QSignalSpy started(&finish, &VKMBurnDiscFinishDlg::signal_StartBurnDisc);
    finish.show();
    SaveScreenshot(&finish, "burn-finished");
    finish.findChild<QPushButton*>("btnBurnAgain")->click();
    // The dialog must close with no box shown. The job only arrives after it has closed.
    QTRY_VERIFY_WITH_TIMEOUT(!finish.IsStarting(), 120000);
    QVERIFY(captions_.isEmpty());
    QVERIFY(!finish.isVisible());
    QVERIFY(started.isEmpty()); // the job comes after the dialog has closed
    // The job is emitted later, within 30 s.
    QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 30000);
    QCOMPARE(int(RunBurnJob(started.first().first().value<AVBased::IBurnner*>()).state), 5);
    QCOMPARE(testsupport::DvdTitlesOf((engine_.drives[Fresh] + "/medium.img").toStdString()),
             testsupport::DvdTitlesOf(folder_.toStdString()));
    // Speed 99 is no speed of the drive: the job took the drive's, the record kept its own.
    QCOMPARE(info.writeSpeed, before.writeSpeed);
    QCOMPARE(info.discLabel, before.discLabel);

    // Now the disc is written and closed: the check says so and
    // the dialog stays open.
    finish.show();
    // The Fresh disc now holds the burn, so the check refuses with KMBurnStateText(4) and the
    // dialog stays open.
    finish.findChild<QPushButton*>("btnBurnAgain")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!finish.IsStarting(), 120000);
    QCOMPARE(captions_, QStringList{KMBurnStateText(4)});
    QVERIFY(finish.isVisible());
    // Waits for ejects started by the check to end before the test leaves.
    QVERIFY(QTest::qWaitFor([] { return KMEjectsRunning() == 0; }, 30000));
}

void BurnDialogsTest::burnAgainWithTheDriveGone()
{
    // A drive path the manager does not know.
    KMBurnTaskInfo info{folder_, QString(), "L", "/no/such/drive", 2, 1, 4, 0};
    VKMBurnDiscFinishDlg finish;
    finish.SetBurnnerMgr(engine_.manager);
    finish.SetBurnTaskInfo(&info);
    QSignalSpy started(&finish, &VKMBurnDiscFinishDlg::signal_StartBurnDisc);
    finish.show();
    finish.findChild<QPushButton*>("btnBurnAgain")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!finish.IsStarting(), 120000);
    // The first stage refuses with KMBurnStateText(1).
    QCOMPARE(captions_, QStringList{KMBurnStateText(1)});
    // A drive gone between the two stages: a message instead of a throw.
    captions_.clear();
    // Calls the second stage directly. The missing drive then reaches it and must produce a box,
    // not a throw.
    finish.slot_BurnAgain();
    QTRY_COMPARE_WITH_TIMEOUT(captions_.size(), 1, 60000);
    QCOMPARE(captions_, QStringList{"The disc burner /no/such/drive is no longer available."});
    QVERIFY(started.isEmpty());
}

void BurnDialogsTest::exitAsksFirst()
{
    // No manager is set: exit and burn-another never touch a drive.
    VKMBurnDiscFinishDlg finish;
    QSignalSpy exited(&finish, &VKMBurnDiscFinishDlg::signal_Exit);
    QSignalSpy another(&finish, &VKMBurnDiscFinishDlg::signal_BurnAnotherProject);
    finish.show();
    answers_ = {0};
    finish.findChild<QPushButton*>("btnExit")->click();
    QCOMPARE(captions_, QStringList{"Are you sure you want to exit?"});
    QVERIFY(finish.isVisible());
    QVERIFY(exited.isEmpty());
    answers_ = {1};
    finish.findChild<QPushButton*>("btnExit")->click();
    QCOMPARE(exited.size(), 1);
    QVERIFY(!finish.isVisible());
    finish.show();
    // Burn another asks nothing, emits once and hides the dialog.
    finish.findChild<QPushButton*>("btnBurnAnother")->click();
    QCOMPARE(another.size(), 1);
    QVERIFY(!finish.isVisible());
}

void BurnDialogsTest::keysOnTheQuestionsNeverDestroy_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("key");
    // Three questions times four keys make twelve rows. Return and Enter are distinct keys.
    for (const char* question : {"erase", "exit", "finished"})
        for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Space), int(Qt::Key_Escape)})
            QTest::addRow("%s, %s", question, qPrintable(QKeySequence(key).toString()))
                << QString(question) << key;
}

// The real boxes, answered by a key as a user would: none of them erases
// the disc or leaves the program.
void BurnDialogsTest::keysOnTheQuestionsNeverDestroy()
{
    QFETCH(QString, question);
    QFETCH(int, key);
    // With realBoxes_ set, the responder returns -1, so the boxes really show and only the key
    // answers them.
    realBoxes_ = true;
    if (question == "finished") {
        // The box itself: a key ends it, and never burns again.
        KMBurnTaskInfo info{folder_, QString(), "AGAIN", engine_.drives[Fresh], 2, 1, 99, 0};
        VKMBurnDiscFinishDlg finish;
        finish.SetBurnnerMgr(engine_.manager);
        finish.SetBurnTaskInfo(&info);
        QSignalSpy started(&finish, &VKMBurnDiscFinishDlg::signal_StartBurnDisc);
        QSignalSpy another(&finish, &VKMBurnDiscFinishDlg::signal_BurnAnotherProject);
        // Presses the key once the finished dialog itself is shown. exec() below blocks until the
        // key ends it.
        auto seen = modalkeys::PressWhenShown(key, "VKMBurnDiscFinishDlg");
        finish.exec();
        // Cleared before the checks, since a failing QVERIFY returns at once and would leave later
        // tests with real boxes.
        realBoxes_ = false;
        QVERIFY(seen->pressed);
        QVERIFY2(!seen->leftOpen, "the key answered nothing");
        if (key != Qt::Key_Escape)
            QCOMPARE(seen->focused, QString()); // the buttons carry no text: the name says which
        QCOMPARE(finish.focusWidget() ? finish.focusWidget()->objectName() : QString(), QString("btnReturn"));
        QVERIFY(!finish.IsStarting());
        // 200 ms outlasts the 100 ms after which a burn again's second stage would emit.
        QTest::qWait(200); // the second stage of a burn again would come 100 ms later
        QVERIFY(started.isEmpty());
        QVERIFY(another.isEmpty());
        return;
    }
    auto seen = modalkeys::PressWhenShown(key);
    if (question == "erase") {
        // The titles on the used disc are recorded to prove that no key erased it.
        const QString medium = engine_.drives[UsedDvdRw] + "/medium.img";
        const auto titles = testsupport::DvdTitlesOf(medium.toStdString());
        Choose(false, iso_, "", UsedDvdRw);
        // No job means the key did not answer Yes to the erase question.
        QVERIFY(!ClickBurn());
        quick_->hide();
        QCOMPARE(seen->caption, KMBurnStateText(3));
        QCOMPARE(testsupport::DvdTitlesOf(medium.toStdString()), titles);
    } else {
        VKMBurnDiscFinishDlg finish;
        QSignalSpy exited(&finish, &VKMBurnDiscFinishDlg::signal_Exit);
        finish.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finish));
        // A mouse click opens the modal exit question, which the key then answers.
        QTest::mouseClick(finish.findChild<QPushButton*>("btnExit"), Qt::LeftButton);
        QCOMPARE(seen->caption, QString("Are you sure you want to exit?"));
        QVERIFY(exited.isEmpty());
        QVERIFY(finish.isVisible());
    }
    realBoxes_ = false;
    QVERIFY(seen->pressed);
    QVERIFY2(!seen->leftOpen, "the key answered nothing");
    // The focused button, with its & mnemonic marker removed, must be No. So Return, Enter and
    // Space all answer No, and Escape closes the box without an answer.
    QCOMPARE(seen->focused.remove(QLatin1Char('&')), QString("No"));
}

QTEST_MAIN(BurnDialogsTest)
#include "burn_dialogs_test.moc"
