// The real program started as a process from the build's program folder,
// as a user starts it.
#pragma once

#include "QtSingleApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

inline QString ProgramFile() { return QCoreApplication::applicationDirPath() + "/dvdstudio"; }

// Started and listening on its channel. It listens from its first moments:
// its main window may still be being built behind the splash.
inline bool WaitUntilServing(QProcess& p, const QString& program = ProgramFile())
{
    if (!p.waitForStarted(30000))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000 && p.state() == QProcess::Running) {
        QLocalSocket probe;
        probe.connectToServer(QtSingleApplication::channelFor(program));
        if (probe.waitForConnected(200)) {
            QTest::qWait(500); // the event loop runs once the window is shown
            return true;
        }
        QTest::qWait(100);
    }
    return false;
}

inline void StopProgram(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.kill();
    p.waitForFinished(10000);
}
