// The drive list, the drive questions and the readiness check, on the real
// burner manager over simulated drives; the questions' tables on a stub
// description.
#include "BurnTestEngine.h"
#include "RecordingResponder.h"
#include "VRichMessageBox.h"
#include "km_burn_setting_utility.h"

#include <QComboBox>
#include <QLabel>
#include <QWidget>

#include <vector>

namespace {
// A drive description with set lists, for the questions' tables.
class StubDevice final : public AVBased::IDevice {
public:
    virtual ~StubDevice() = default;
    // Clone copies the four lists and the disc type, so a clone answers exactly as the original;
    // vanishedDriveIsDroppedAtItsOwnIndex puts such a clone into the burner list under the path
    // "/stub".
    IDevice* Clone() override { return new StubDevice(*this); }
    const char* GetName() override { return "stub"; }
    const char* GetPath() override { return "/stub"; }
    // Each list question goes through Out, so the count and the pointer always describe the same
    // vector.
    const uint32_t* GetSupportedDiscTypes(int32_t* n) override { return Out(types, n); }
    uint8_t GetDiscType() override { return discType; }
    // Blank, zero capacity and an ejecting tray are fixed; only the lists and the disc type vary
    // between tests.
    uint8_t IsDiscBlank() override { return 1; }
    double GetDiscCapacity() override { return 0; }
    const uint32_t* GetWriteSpeeds(int32_t* n) override { return Out(speeds, n); }
    const uint32_t* GetRecordModes(int32_t* n) override { return Out(recordModes, n); }
    const uint32_t* GetEraseModes(int32_t* n) override { return Out(eraseModes, n); }
    bool Eject() override { return true; }
    void Release() override { delete this; }

    // All four lists start empty, which is what emptyListsThrowWithTheirTexts relies on for its
    // throws.
    std::vector<uint32_t> types, speeds, recordModes, eraseModes;
    uint8_t discType = 4;

private:
    // Writes the count only when the caller passed a place for it, and returns null for an empty
    // list, so zero entries never come with a pointer. The pointer stays valid only while the stub
    // lives and the vector is unchanged.
    static const uint32_t* Out(const std::vector<uint32_t>& v, int32_t* n)
    {
        if (n)
            *n = static_cast<int32_t>(v.size());
        return v.empty() ? nullptr : v.data();
    }
};

// The owner of a check: its space answer is set by the test and its calls counted.
class Owner : public QWidget {
public:
    // Called by the readiness check on its owner; counting the calls lets readiness rows prove the
    // space question was skipped for a missing or closed disc (0) and asked once otherwise (1).
    bool CheckDiscSpace(AVBased::IDevice* drive)
    {
        ++spaceChecks;
        // A null drive records -1 rather than calling through it.
        lastCapacity = drive ? drive->GetDiscCapacity() : -1;
        return fits;
    }
    // Set per row by the tests; init resets fits and spaceChecks, but lastCapacity keeps its value
    // across tests.
    bool fits = true;
    int spaceChecks = 0;
    double lastCapacity = 0;
};

// Runs f and returns the code of a thrown CBaseException, with its text in message when one is
// given; 0 means nothing was thrown, and message is then left untouched. Other exception types are
// not caught here.
template <typename F>
int ThrownCode(F f, QString* message = nullptr)
{
    try {
        f();
    } catch (CBaseException& e) {
        if (message)
            *message = QString::fromStdString(e.message());
        return e.code();
    }
    return 0;
}

// Runs the check and lets the window run until it has answered.
bool CheckReady(Owner* owner, AVBased::IBurnnerMgr* manager, KMBurnerList& list, QComboBox* box, const QString& path)
{
    // Shared rather than a local so a callback that comes after the wait gave up writes into live
    // memory; -1 means no answer yet.
    auto answer = std::make_shared<int>(-1);
    KMCheckBurnerReady(owner, manager, list, box, path, [answer](bool ready, const QString& error) {
        if (!error.isEmpty())
            qWarning() << error;
        *answer = ready ? 1 : 0;
    });
    // qWaitFor keeps the event loop running, which the check needs for its queued steps and the
    // message boxes the responder answers.
    if (!QTest::qWaitFor([answer] { return *answer >= 0; }, 120000))
        qWarning("the check never answered");
    // On timeout the value is still -1, so a check that never answered counts as not ready.
    return *answer == 1;
}

// Indices into the drive list of initTestCase, in the same order as the media kinds passed to
// engine_.Start; changing one list means changing the other.
enum Drive { BlankDvdR, UsedDvdRw, NoDisc, ClosedDvdR, Spare, ClosedDvdR2, NoDisc2 };
} // namespace

class BurnUtilityTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Empties the list that Reload filled, once all tests have run.
    void cleanupTestCase() { ClearBurnerList(list_); }
    void init();
    void stateTexts();
    void questions_data();
    void questions();
    void emptyListsThrowWithTheirTexts();
    void nullObjectsThrowBadPointer();
    void listAndBoxFollowTheManager();
    void changesKeepListAndBoxInStep();
    void changeFromAnotherThreadIsAppliedOnTheOwnersThread();
    void readiness_data();
    void readiness();
    void noDriveIsReportedWithoutARefresh();
    void okChecksAgain();
    void vanishedDriveIsDroppedAtItsOwnIndex();

private:
    // Reloads list and box with the given current index.
    void Reload(int current);

    BurnTestEngine engine_;
    // Shared by all tests and refilled by Reload, so each test that needs a known drive set must
    // call Reload first.
    KMBurnerList list_;
    QComboBox box_;
    Owner owner_;
    RecordingResponder responder_;
    QStringList captions_;
    QList<int> answers_; // the answers given to the boxes in turn; none left: 0
};

void BurnUtilityTest::initTestCase()
{
    QVERIFY(engine_.Start({"dvd-r", "dvd-rw-used", "none", "dvd-r-complete", "dvd-r", "dvd-r-complete", "none"}));
    // Only VRichMessageBox dialogs are recorded and answered; any other dialog gets -1. With the
    // queue empty every box gets 0, which readiness rows treat as No or Cancel.
    responder_.onDialog = [this](QDialog* d) {
        auto* box = qobject_cast<VRichMessageBox*>(d);
        if (!box)
            return -1;
        captions_ << box->findChild<QLabel*>("lblCaption")->text();
        return answers_.isEmpty() ? 0 : answers_.takeFirst();
    };
}

void BurnUtilityTest::init()
{
    // Also called in the middle of readiness, to start its second check with no captions and no
    // queued answers.
    captions_.clear();
    answers_.clear();
    owner_.fits = true;
    owner_.spaceChecks = 0;
}

void BurnUtilityTest::Reload(int current)
{
    // The box is built from the list, so the list must be loaded before the box is filled and an
    // index is chosen.
    LoadBurnerList(engine_.manager, list_);
    FillBurnerCombo(list_, &box_);
    box_.setCurrentIndex(current);
}

void BurnUtilityTest::stateTexts()
{
    // Codes 2 and 4 are read by readiness_data; 6 and -1 show that codes outside the known ones
    // give an empty text rather than throwing.
    QCOMPARE(KMBurnStateText(0), QString("Please Select a Disc Burner"));
    QCOMPARE(KMBurnStateText(1), QString("No Disc Burner founded"));
    QCOMPARE(KMBurnStateText(3), QString("there's old data in the disc,erase?"));
    QCOMPARE(KMBurnStateText(5), QString("Waiting for device......"));
    QVERIFY(KMBurnStateText(6).isEmpty());
    QVERIFY(KMBurnStateText(-1).isEmpty());
}

void BurnUtilityTest::questions_data()
{
    QTest::addColumn<QList<uint>>("values");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("erase");
    // A 0 in the record or erase column means that question is not checked for the row.
    QTest::newRow("4 8 16 / 3 2 / 1 2") << QList<uint>{4, 8, 16} << 8 << 0 << 0;
    QTest::newRow("4") << QList<uint>{4} << 4 << 0 << 0;
    QTest::newRow("3 2") << QList<uint>{3, 2} << 3 << 2 << 2;
    QTest::newRow("1 2") << QList<uint>{1, 2} << 1 << 1 << 2;
    QTest::newRow("3") << QList<uint>{3} << 3 << 3 << 0;
    QTest::newRow("1") << QList<uint>{1} << 1 << 1 << 1;
}

void BurnUtilityTest::questions()
{
    QFETCH(QList<uint>, values);
    QFETCH(int, speed);
    QFETCH(int, record);
    QFETCH(int, erase);
    StubDevice d;
    // One list serves speeds, record modes and erase modes alike, so each row tests all three
    // tables on the same values.
    d.speeds = d.recordModes = d.eraseModes = std::vector<uint32_t>(values.begin(), values.end());
    QCOMPARE(GetDeviceWriteSpeed(&d), speed);
    if (record)
        QCOMPARE(GetDeviceRecordMode(&d), record);
    if (erase)
        QCOMPARE(GetDeviceEraseMode(&d), erase);
    // The first listed speed is always supported and 99 is in no row; erase mode 2 is supported
    // exactly when the list holds a 2.
    QVERIFY(IsWriteSpeedSupported(&d, values.first()));
    QVERIFY(!IsWriteSpeedSupported(&d, 99));
    QCOMPARE(IsEraseModeSupported(&d, 2), values.contains(2));
}

void BurnUtilityTest::emptyListsThrowWithTheirTexts()
{
    StubDevice d;
    QString m;
    QCOMPARE(ThrownCode([&] { GetDeviceWriteSpeed(&d); }, &m), 10021015);
    QCOMPARE(m, QString("Invalid device,can not get disc speed info."));
    QCOMPARE(ThrownCode([&] { GetDeviceRecordMode(&d); }, &m), 10021015);
    QCOMPARE(m, QString("Invalid device,can not get disc record info."));
    QCOMPARE(ThrownCode([&] { GetDeviceEraseMode(&d); }, &m), 10021015);
    QCOMPARE(m, QString("Invalid device,can not get erase mode."));
    QCOMPARE(ThrownCode([&] { GetDeviceRWProperties(&d, false); }, &m), 10021015);
    QCOMPARE(m, QString("Invalid Device,can not get RW properties."));
    // With empty lists the Is...Supported checks answer false instead of throwing like the Get...
    // questions.
    QVERIFY(!IsEraseModeSupported(&d, 1));
    QVERIFY(!IsRecordModeSupported(&d, 1));

    // The upper flag of the current disc type; types 1 to 3 are never writable.
    d.types = {0x400u << 2, 1u << 3}; // DVD-R written, DVD-RW read
    d.discType = 4;
    QVERIFY(GetDeviceRWProperties(&d, false));
    QVERIFY(!GetDeviceRWProperties(&d, true));
    d.discType = 5;
    QVERIFY(!GetDeviceRWProperties(&d, false));
    QVERIFY(GetDeviceRWProperties(&d, true));
    // Even with every bit set, disc types 0, 1 and 10 answer false, so the answer depends on the
    // disc type and not only on the flags.
    d.types = {0xFFFFFFFFu};
    for (uint8_t t : {0, 1, 10}) {
        d.discType = t;
        QVERIFY(!GetDeviceRWProperties(&d, false));
    }
}

void BurnUtilityTest::nullObjectsThrowBadPointer()
{
    QString m;
    QCOMPARE(ThrownCode([] { GetDeviceWriteSpeed(nullptr); }, &m), 10021003);
    QCOMPARE(m, QString("Bad pointer"));
    QCOMPARE(ThrownCode([] { IsEraseModeSupported(nullptr, 1); }), 10021003);
    QCOMPARE(ThrownCode([this] { LoadBurnerList(nullptr, list_); }), 10021003);
    QCOMPARE(ThrownCode([this] { FillBurnerCombo(list_, nullptr); }), 10021003);
    // The explicit template argument is needed because a bare nullptr cannot tell the compiler the
    // owner type.
    QCOMPARE(ThrownCode([this] { KMCheckBurnerReady<Owner>(nullptr, engine_.manager, list_, &box_, QString(), nullptr); }),
             10021003);
    // The null manager is refused before the null callback is ever used, and the throw happens
    // during the call itself, where ThrownCode can catch it.
    QCOMPARE(ThrownCode([this] { KMCheckBurnerReady(&owner_, nullptr, list_, &box_, QString(), nullptr); }), 10021003);
}

void BurnUtilityTest::listAndBoxFollowTheManager()
{
    Reload(0);
    QCOMPARE(int(list_.size()), engine_.drives.size());
    QCOMPARE(box_.count(), engine_.drives.size());
    for (int i = 0; i < box_.count(); ++i) {
        QCOMPARE(box_.itemData(i).toString(), engine_.drives[i]);
        // The model readable, the device path apart from it.
        QCOMPARE(box_.itemText(i), "SIMDRV DVDRW SIM-1 (" + engine_.drives[i] + ")");
        QVERIFY(list_[i] != engine_.Device(i)); // copies, not the manager's own
    }
    ClearBurnerList(list_);
    QVERIFY(list_.empty());
}

void BurnUtilityTest::changesKeepListAndBoxInStep()
{
    Reload(0);
    AVBased::IDevice* used = engine_.Device(UsedDvdRw);
    // Adding a path already listed must not duplicate it in the list or the box.
    ApplyBurnerChange(used, AVBased::DEVICE_ADDED, list_, &box_); // already listed
    QCOMPARE(box_.count(), engine_.drives.size());
    ApplyBurnerChange(used, AVBased::DEVICE_CHANGED, list_, &box_);
    QCOMPARE(int(list_.size()), engine_.drives.size());
    ApplyBurnerChange(used, AVBased::DEVICE_REMOVED, list_, &box_);
    QCOMPARE(int(list_.size()), engine_.drives.size() - 1);
    QCOMPARE(box_.findData(engine_.drives[UsedDvdRw]), -1);
    // After a removal, the following entries shift down one place, in the box as in the list.
    QCOMPARE(box_.itemData(UsedDvdRw).toString(), engine_.drives[UsedDvdRw + 1]);
    ApplyBurnerChange(used, AVBased::DEVICE_ADDED, list_, &box_); // back, at the end
    QCOMPARE(box_.itemData(box_.count() - 1).toString(), engine_.drives[UsedDvdRw]);
    QVERIFY(IsSameBurnerPath(list_.back(), engine_.drives[UsedDvdRw]));
    // A null device changes nothing; the full count comes from the re-add just before it.
    ApplyBurnerChange(nullptr, AVBased::DEVICE_REMOVED, list_, &box_);
    QCOMPARE(int(list_.size()), engine_.drives.size());
}

void BurnUtilityTest::changeFromAnotherThreadIsAppliedOnTheOwnersThread()
{
    Reload(0);
    AVBased::IDevice* used = engine_.Device(UsedDvdRw);
    owner_.show();
    // Posted from another thread and joined at once, so the box can only change later, when the
    // event loop runs the queued work.
    std::thread([&] { KMPostBurnerChange(&owner_, used, AVBased::DEVICE_REMOVED, &list_, &box_, true); }).join();
    QCOMPARE(box_.count(), engine_.drives.size()); // nothing before the owner's thread runs it
    QTRY_COMPARE(box_.count(), engine_.drives.size() - 1);
    owner_.hide();
    KMPostBurnerChange(&owner_, used, AVBased::DEVICE_ADDED, &list_, &box_, true);
    // Gives a queued change time to run, so the unchanged count shows it was dropped and not
    // merely late.
    QTest::qWait(50);
    QCOMPARE(box_.count(), engine_.drives.size() - 1); // a hidden owner ignores it
    // With the last argument false, the same change reaches the box although the owner is still
    // hidden.
    KMPostBurnerChange(&owner_, used, AVBased::DEVICE_ADDED, &list_, &box_, false);
    QTRY_COMPARE(box_.count(), engine_.drives.size());
}

void BurnUtilityTest::readiness_data()
{
    QTest::addColumn<int>("drive");
    QTest::addColumn<int>("pathDrive"); // the drive of the check without a box
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<int>("spaceChecks");
    QTest::addColumn<QStringList>("asked");
    // Texts 3, 2 and 4 are the erase question, the missing disc and the disc that is not empty.
    const QString erase = KMBurnStateText(3), noDisc = KMBurnStateText(2), notEmpty = KMBurnStateText(4);
    QTest::newRow("blank fits: no question") << int(BlankDvdR) << int(BlankDvdR) << true << QList<int>{} << true << 1 << QStringList{};
    QTest::newRow("blank too small: the owner's message only")
        << int(BlankDvdR) << int(BlankDvdR) << false << QList<int>{} << false << 1 << QStringList{};
    QTest::newRow("used, erase Yes") << int(UsedDvdRw) << int(UsedDvdRw) << true << QList<int>{1} << true << 1 << QStringList{erase};
    QTest::newRow("used, erase No") << int(UsedDvdRw) << int(UsedDvdRw) << true << QList<int>{0} << false << 1 << QStringList{erase};
    // When the disc is too small, the erase question is never reached, so the queued Yes is left
    // unused.
    QTest::newRow("used, too small: never asks to erase")
        << int(UsedDvdRw) << int(UsedDvdRw) << false << QList<int>{1} << false << 1 << QStringList{};
    QTest::newRow("no disc, Cancel") << int(NoDisc) << int(NoDisc) << true << QList<int>{0} << false << 0 << QStringList{noDisc};
    // The path check uses a second drive holding the same kind of disc, because the first check's
    // message opened the first drive's tray.
    QTest::newRow("closed DVD-R, Cancel")
        << int(ClosedDvdR) << int(ClosedDvdR2) << true << QList<int>{0} << false << 0 << QStringList{notEmpty};
}

void BurnUtilityTest::readiness()
{
    QFETCH(int, drive);
    QFETCH(int, pathDrive);
    QFETCH(bool, fits);
    QFETCH(QList<int>, answers);
    Reload(drive);
    owner_.fits = fits;
    answers_ = answers;
    QTEST(CheckReady(&owner_, engine_.manager, list_, &box_, QString()), "ready");
    QTEST(owner_.spaceChecks, "spaceChecks");
    QTEST(captions_, "asked");
    // Each message about the disc opened the tray first.
    QVERIFY(QTest::qWaitFor([] { return KMEjectsRunning() == 0; }, 30000));
    // A drive with the same disc, by its path, without a box. by its path, without a box.
    init();
    owner_.fits = fits;
    answers_ = answers;
    QTEST(CheckReady(&owner_, engine_.manager, list_, nullptr, engine_.drives[pathDrive]), "ready");
    QTEST(captions_, "asked");
    QVERIFY(QTest::qWaitFor([] { return KMEjectsRunning() == 0; }, 30000));
}

void BurnUtilityTest::noDriveIsReportedWithoutARefresh()
{
    KMBurnerList empty;
    QComboBox none;
    // An empty list and an empty box fail at once with text 0, before any space question.
    QVERIFY(!CheckReady(&owner_, engine_.manager, empty, &none, QString()));
    QCOMPARE(captions_, QStringList{KMBurnStateText(0)});
    captions_.clear();
    Reload(0);
    // A path that no listed drive has gives text 1, and the owner is never asked about space.
    QVERIFY(!CheckReady(&owner_, engine_.manager, list_, nullptr, "/no/such/drive"));
    QCOMPARE(captions_, QStringList{KMBurnStateText(1)});
    QCOMPARE(owner_.spaceChecks, 0);

    // Index -1 with drives listed picks the last one.
    captions_.clear();
    Reload(0);
    // With index -1 and drives listed, the last drive, NoDisc2, is checked; the queued 0 cancels
    // its no-disc question.
    box_.setCurrentIndex(-1);
    answers_ = {0};
    QVERIFY(!CheckReady(&owner_, engine_.manager, list_, &box_, QString()));
    QCOMPARE(captions_, QStringList{KMBurnStateText(2)}); // the last drive holds no disc
    QVERIFY(QTest::qWaitFor([] { return KMEjectsRunning() == 0; }, 30000));
}

void BurnUtilityTest::okChecksAgain()
{
    // Ok on "no disc" runs the whole check again, refresh included; Cancel ends it.
    Reload(NoDisc2);
    // Two Oks rerun the check and the 0 ends it: three identical captions, and an empty queue
    // shows every answer was used.
    answers_ = {1, 1, 0};
    QVERIFY(!CheckReady(&owner_, engine_.manager, list_, &box_, QString()));
    QCOMPARE(captions_, (QStringList{KMBurnStateText(2), KMBurnStateText(2), KMBurnStateText(2)}));
    QVERIFY(answers_.isEmpty());
    QVERIFY(QTest::qWaitFor([] { return KMEjectsRunning() == 0; }, 30000));
}

void BurnUtilityTest::vanishedDriveIsDroppedAtItsOwnIndex()
{
    // A listed drive the manager no longer knows, chosen through index -1:
    // the refresh finds no drive, so it leaves list and box at its own index
    // (the last) and the check starts over with the drive the box shows.
    Reload(0);
    StubDevice ghost;
    // Only the clone goes into the list; the stub on the stack itself is never put there.
    list_.push_back(ghost.Clone());
    box_.addItem("ghost", "/stub");
    box_.setCurrentIndex(0);
    box_.setCurrentIndex(-1);
    // With fits false and no answers queued, whichever drive the restarted check lands on, it ends
    // not ready without asking to erase.
    owner_.fits = false;
    QVERIFY(!CheckReady(&owner_, engine_.manager, list_, &box_, QString()));
    QCOMPARE(int(list_.size()), engine_.drives.size());
    QCOMPARE(box_.count(), engine_.drives.size());
    QCOMPARE(box_.findData("/stub"), -1);
    // Each remaining box entry still matches the list entry at the same index, so the ghost left
    // both at the same place.
    for (int i = 0; i < box_.count(); ++i)
        QVERIFY(IsSameBurnerPath(list_[i], box_.itemData(i).toString()));
}

// The moc include is needed because the Q_OBJECT test class is declared in this .cpp file.
QTEST_MAIN(BurnUtilityTest)
#include "burn_utility_test.moc"
