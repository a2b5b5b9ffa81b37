// Waits until the program at PATH answers "Wake up!" on its single-instance
// channel, then prints the milliseconds since this probe started.
// Usage: startup-probe PATH [TIMEOUT_MS]
#include "QtSingleApplication.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup-probe PATH [TIMEOUT_MS]\n");
        return 2;
    }
    const QString channel = QtSingleApplication::channelFor(QString::fromLocal8Bit(argv[1]));
    const int timeout = argc > 2 ? atoi(argv[2]) : 60000;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeout) {
        QLocalSocket socket;
        socket.connectToServer(channel);
        if (socket.waitForConnected(50)) {
            QDataStream out(&socket);
            out << QByteArray("Wake up!");
            socket.flush();
            while (socket.bytesAvailable() < 3 && socket.waitForReadyRead(timeout - int(clock.elapsed()))) {
            }
            if (socket.readAll().startsWith("ack")) {
                std::printf("%lld\n", static_cast<long long>(clock.elapsed()));
                return 0;
            }
        }
        QThread::msleep(5);
    }
    return 1;
}
