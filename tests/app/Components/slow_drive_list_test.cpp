// The drive lists of Quick Burn and of the Burn page open while an engine
// thread is reading a slow drive (a disc was just changed, or the program
// has just started): the window goes on, the drive that answers is listed
// at once, the one still answering is shown as such and fills in once it
// has answered.
#include "BurnTestEngine.h"
#include "RecordingResponder.h"
#include "StallMeter.h"
#include "VKMBurnSettingDlg.h"
#include "VKMOutputSettingPageWidget.h"
#include "VRichMessageBox.h"
#include "CKMBurnerListLoader.h"
#include "km_burn_setting_utility.h"

#include <QComboBox>
#include <QLabel>
#include <QStandardItemModel>

#include <thread>

namespace {
enum Drive { Idle, Slow };
// A drive spinning a disc up: every answer takes this long, so reading it
// takes seconds.
constexpr int kSlowAnswerMs = 300;


QStringList Entries(QComboBox* box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}
} // namespace

class SlowDriveListTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listsOpenWhileADriveIsRead_data();
    void listsOpenWhileADriveIsRead();
    void listsOpenWhileTheDrivesAreFirstRead();

private:
    BurnTestEngine engine_;
    RecordingResponder responder_;
    QStringList captions_;
};

void SlowDriveListTest::initTestCase()
{
    QVERIFY(engine_.Start({"dvd-r", "dvd-r"}));
    responder_.onDialog = [this](QDialog* d) {
        if (auto* caption = d->findChild<QLabel*>("lblCaption"))
            captions_ << caption->text();
        return 0;
    };
}

void SlowDriveListTest::listsOpenWhileADriveIsRead_data()
{
    QTest::addColumn<bool>("discChange");
    QTest::newRow("the engine's monitor after a disc change") << true;
    QTest::newRow("a thread re-reading the drive") << false;
}

void SlowDriveListTest::listsOpenWhileADriveIsRead()
{
    QFETCH(bool, discChange);
    QFile delay(engine_.drives[Slow] + "/answer-delay-ms");
    QVERIFY(delay.open(QIODevice::WriteOnly) && delay.write(QByteArray::number(kSlowAnswerMs)) > 0);
    delay.close();
    // A disc put in: the drive answers slowly from now on, and the engine's
    // monitor reads it.
    QVERIFY(engine_.Insert(Slow, discChange ? "dvd-rw-used" : "dvd-r"));
    std::thread reader;
    if (!discChange) {
        // Then read again by another thread once the monitor is done.
        QTRY_VERIFY_WITH_TIMEOUT(DriveHeld(engine_.manager, engine_.drives[Slow]), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!DriveHeld(engine_.manager, engine_.drives[Slow]), 120000);
        reader = std::thread([this] { engine_.manager->RefreshDevice(engine_.drives[Slow].toUtf8().constData()); });
    }
    struct Join {
        std::thread& t;
        ~Join()
        {
            if (t.joinable())
                t.join();
        }
    } join{reader};
    QTRY_VERIFY_WITH_TIMEOUT(DriveHeld(engine_.manager, engine_.drives[Slow]), 20000);
    QTest::qWait(2 * kSlowAnswerMs); // well into the reading

    StallMeter meter;
    meter.Start();
    const auto quick = ShowBurningPlace<VKMBurnSettingDlg>(engine_.manager);
    const auto page = ShowBurningPlace<VKMOutputSettingPageWidget>(engine_.manager);
    QVERIFY(quick && page);
    QTest::qWait(200);
    const qint64 stall = meter.Stop();
    qInfo("longest stall of the window while a drive is read: %lld ms", stall);
    QVERIFY2(DriveHeld(engine_.manager, engine_.drives[Slow]), "the drive was read before the lists opened");
    QVERIFY2(stall < 600, qPrintable(QString("longest stall %1 ms").arg(stall)));
    QVERIFY2(captions_.isEmpty(), qPrintable(captions_.join('|')));

    auto* quickBox = quick->findChild<QComboBox*>("cbxBurner");
    auto* pageBox = page->findChild<QComboBox*>("cbxBurner");
    for (QComboBox* box : {quickBox, pageBox}) {
        const QStringList entries = Entries(box);
        QCOMPARE(entries.size(), 2);
        QVERIFY2(entries[Idle].endsWith("(" + engine_.drives[Idle] + ")"), qPrintable(entries.join('|')));
        QVERIFY2(entries[Slow].contains(engine_.drives[Slow]) && entries[Slow].contains("answering"),
                 qPrintable(entries.join('|')));
        QCOMPARE(box->currentIndex(), int(Idle));
    }

    // Once the drive has answered, both lists show it as they show any drive.
    QTRY_VERIFY_WITH_TIMEOUT(!DriveHeld(engine_.manager, engine_.drives[Slow]), 120000);
    for (QComboBox* box : {quickBox, pageBox})
        QTRY_VERIFY2_WITH_TIMEOUT(Entries(box).value(Slow).endsWith("(" + engine_.drives[Slow] + ")") &&
                                      !Entries(box).value(Slow).contains("answering"),
                                  qPrintable(Entries(box).join('|')), 5000);
    QCOMPARE(quickBox->itemData(Slow).toString(), engine_.drives[Slow]);
    QVERIFY(captions_.isEmpty());
}

void SlowDriveListTest::listsOpenWhileTheDrivesAreFirstRead()
{
    // A program just started beside a slow drive, found before the fast
    // one: its manager reads the slow one for seconds, the fast one at once.
    BurnTestEngine starting;
    QVERIFY(starting.Start({"dvd-r", "dvd-r"}, {kSlowAnswerMs, 0}, false));
    StallMeter meter;
    meter.Start();
    const auto quick = ShowBurningPlace<VKMBurnSettingDlg>(starting.manager);
    const auto page = ShowBurningPlace<VKMOutputSettingPageWidget>(starting.manager);
    QVERIFY(quick && page);
    QTest::qWait(200);
    const qint64 stall = meter.Stop();
    qInfo("longest stall of the window while the drives are first read: %lld ms", stall);
    QVERIFY2(stall < 600, qPrintable(QString("longest stall %1 ms").arg(stall)));
    QVERIFY2(DriveHeld(starting.manager, starting.drives[0]), "the slow drive was read before the lists opened");

    // The fast drive is listed and chosen; the slow one is shown as still
    // answering, from the first reading on, and cannot be chosen yet.
    auto* quickBox = quick->findChild<QComboBox*>("cbxBurner");
    auto* pageBox = page->findChild<QComboBox*>("cbxBurner");
    for (QComboBox* box : {quickBox, pageBox}) {
        QTRY_COMPARE_WITH_TIMEOUT(Entries(box).size(), 2, 5000);
        const QStringList entries = Entries(box);
        QVERIFY2(entries[0].endsWith("(" + starting.drives[1] + ")"), qPrintable(entries.join('|')));
        QCOMPARE(entries[1], CKMBurnerListLoader::AnsweringText(starting.drives[0]));
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(box->currentData().toString(), starting.drives[1]);
        auto* model = qobject_cast<QStandardItemModel*>(box->model());
        QVERIFY(model && !model->item(1)->isEnabled());
    }

    // Once it has answered, it is listed as any drive.
    QTRY_VERIFY_WITH_TIMEOUT(!DriveHeld(starting.manager, starting.drives[0]), 120000);
    for (QComboBox* box : {quickBox, pageBox})
        QTRY_VERIFY2_WITH_TIMEOUT(Entries(box).value(1).endsWith("(" + starting.drives[0] + ")"),
                                  qPrintable(Entries(box).join('|')), 5000);
    QCOMPARE(quickBox->itemData(1).toString(), starting.drives[0]);
    QCOMPARE(quickBox->currentIndex(), 0);
    QVERIFY(captions_.isEmpty());
}

QTEST_MAIN(SlowDriveListTest)
#include "slow_drive_list_test.moc"
