/*
 * Holds a logind sleep and idle inhibitor as a duplicated file descriptor, and the lock lasts
 * while fd_ stays open. Acquire sends Inhibit asynchronously on the system bus and stores the
 * descriptor when the answer comes. Release clears wanted_, bumps request_ and closes any held
 * descriptor, so an answer after a Release or for an older request is closed, not kept.
 */
#include "CKMSleepInhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include <unistd.h>

CKMSleepInhibitor::CKMSleepInhibitor(QObject* parent) : QObject(parent) {}

CKMSleepInhibitor::~CKMSleepInhibitor() { Release(); }

void CKMSleepInhibitor::Acquire(const QString& why)
{
    // Repeated calls before a Release send only one request.
    if (wanted_)
        return;
    wanted_ = true;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                       "org.freedesktop.login1.Manager", "Inhibit");
    call << QString("sleep:idle") << QCoreApplication::applicationName() << why << QString("block");
    const quint64 request = ++request_;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, request](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        w->deleteLater();
        if (reply.isError() || !reply.value().isValid())
            return;
        // Duplicated because the reply's descriptor object closes its own copy when it goes away.
        const int fd = ::dup(reply.value().fileDescriptor());
        if (fd < 0)
            return;
        if (!wanted_ || request != request_ || fd_ >= 0) {
            ::close(fd); // released before the answer came
            return;
        }
        fd_ = fd;
    });
}

void CKMSleepInhibitor::Release()
{
    wanted_ = false;
    ++request_;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}
