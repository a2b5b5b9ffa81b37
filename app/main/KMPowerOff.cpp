/*
 * Sends logind's ScheduleShutdown call asynchronously on the system bus and reports the outcome
 * through one callback.
 */
#include "KMPowerOff.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>
#include <QObject>

void KMSchedulePowerOff(QObject* context, int seconds, std::function<void(const QString& error)> done)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        // Here done runs at once, before this function returns, unlike the reply path.
        done(QObject::tr("the system bus cannot be reached (%1)").arg(bus.lastError().message()));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                       "org.freedesktop.login1.Manager", "ScheduleShutdown");
    // logind takes the moment in microseconds of the real-time clock.
    const qulonglong at = static_cast<qulonglong>(QDateTime::currentMSecsSinceEpoch() + seconds * 1000LL) * 1000ULL;
    // With seconds = 120 the moment is now plus 120000 ms, times 1000 to give microseconds.
    call << QString("poweroff") << at;
    // polkit may ask for a password where the seat is not the user's own.
    call.setInteractiveAuthorizationAllowed(true);
    // The reply may take up to 120000 ms, leaving room for a polkit password prompt; the watcher
    // is parented to context, so it is deleted with it and done then never runs.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 120000), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done](QDBusPendingCallWatcher* w) {
                         const QDBusPendingReply<> reply = *w;
                         w->deleteLater();
                         done(reply.isError() ? reply.error().message() : QString());
                     });
}
