#include "runinbackground.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QMetaObject>

#include <thread>

void RunInBackground(const std::function<void()>& work)
{
    QEventLoop wait;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::thread worker([&work, &wait] {
        work();
        // Queued: delivered inside exec below even when the work ends first.
        QMetaObject::invokeMethod(&wait, "quit", Qt::QueuedConnection);
    });
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    QApplication::restoreOverrideCursor();
}
