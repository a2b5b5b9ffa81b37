// Measures how long the GUI thread goes without running its event loop.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QTimer>

// The GUI thread's longest gap between two ticks of a 10 ms timer, less the
// time it waited for a CPU in that gap: a loaded machine is not a stall of
// the program's own.
class StallMeter {
public:
    StallMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }
    void Start()
    {
        longest_ = 0;
        tick_.invalidate();
        timer_.start();
    }
    qint64 Stop()
    {
        Tick();
        timer_.stop();
        return longest_;
    }

private:
    void Tick()
    {
        const qint64 waited = RunQueueWaitMs();
        if (tick_.isValid())
            longest_ = qMax(longest_, tick_.elapsed() - qMax<qint64>(waited - lastWaited_, 0));
        lastWaited_ = waited;
        tick_.restart();
    }
    static qint64 RunQueueWaitMs()
    {
        QFile stat("/proc/thread-self/schedstat");
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = stat.readAll().split(' ');
        return fields.size() >= 2 ? fields[1].toLongLong() / 1000000 : 0;
    }

    QTimer timer_;
    QElapsedTimer tick_;
    qint64 longest_ = 0;
    qint64 lastWaited_ = 0;
};
