// The power-off after an output, asked of a stand-in for systemd-logind on a
// private bus that takes the system bus's place: what logind is asked, and
// its refusal or absence coming back as the reason.
#include "KMPowerOff.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDateTime>
#include <QProcess>
#include <QtTest>

// Answers ScheduleShutdown as logind does, or refuses it as polkit does.
class FakeLogind : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    QString type;
    qulonglong usec = 0;
    bool refuse = false;

public slots:
    void ScheduleShutdown(const QString& kind, qulonglong at)
    {
        type = kind;
        usec = at;
        if (refuse)
            sendErrorReply("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired",
                           "Interactive authentication required.");
    }
};

class PowerOffTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void logindIsAskedAndItsAnswerComesBack();

private:
    QString Ask();

    QProcess daemon_;
    QString address_;
};

void PowerOffTest::initTestCase()
{
    // Never the machine's own system bus: this test would power it off.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    QVERIFY2(daemon_.waitForStarted(10000), "dbus-daemon does not start");
    QTRY_VERIFY_WITH_TIMEOUT(daemon_.canReadLine(), 10000);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    QVERIFY(!address_.isEmpty());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toUtf8());
}

void PowerOffTest::cleanupTestCase()
{
    daemon_.kill();
    daemon_.waitForFinished(5000);
}

QString PowerOffTest::Ask()
{
    QString answer;
    bool answered = false;
    QObject context;
    KMSchedulePowerOff(&context, 120, [&](const QString& error) {
        answer = error;
        answered = true;
    });
    return QTest::qWaitFor([&] { return answered; }, 20000) ? answer : QString("no answer");
}

void PowerOffTest::logindIsAskedAndItsAnswerComesBack()
{
    // No logind on the bus yet: its absence is the reason.
    QVERIFY(Ask().contains("org.freedesktop.login1"));

    QDBusConnection logindBus = QDBusConnection::connectToBus(address_, "fake-logind");
    QVERIFY(logindBus.isConnected());
    FakeLogind logind;
    QVERIFY(logindBus.registerObject("/org/freedesktop/login1", &logind, QDBusConnection::ExportAllSlots));
    QVERIFY(logindBus.registerService("org.freedesktop.login1"));

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(Ask(), QString());
    QCOMPARE(logind.type, QString("poweroff"));
    // Two minutes from now, in microseconds of the real-time clock.
    const qint64 at = static_cast<qint64>(logind.usec / 1000);
    QVERIFY2(at >= before + 120000 && at <= QDateTime::currentMSecsSinceEpoch() + 120000,
             qPrintable(QString::number(at - before)));

    logind.refuse = true;
    QCOMPARE(Ask(), QString("Interactive authentication required."));
    QDBusConnection::disconnectFromBus("fake-logind");
}

QTEST_GUILESS_MAIN(PowerOffTest)
#include "power_off_test.moc"
