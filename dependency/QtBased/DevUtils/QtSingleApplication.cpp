#include "QtSingleApplication.h"

#include "CAppMutex.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>

#include <unistd.h>

namespace {
const char kAck[] = "ack";
}

QString QtSingleApplication::channelFor(const QString& applicationPath)
{
    QString letters;
    for (QChar c : applicationPath)
        if (c.isLetter())
            letters += c;
    const QString uid = QString::number(getuid());
    const QString channel = "qtsingleapp-" + letters + "-" + uid;
    // The channel is a socket file in the temporary folder, and a socket's
    // path holds at most 107 bytes: a deep program folder gets a digest of
    // its letters instead, still one name per program and user.
    if ((QDir::tempPath() + "/" + channel).toLocal8Bit().size() <= 100)
        return channel;
    const QByteArray digest = QCryptographicHash::hash(letters.toUtf8(), QCryptographicHash::Sha1).toHex();
    const QString short_ = "qtsingleapp-" + QString::fromLatin1(digest.left(24)) + "-" + uid;
    if ((QDir::tempPath() + "/" + short_).toLocal8Bit().size() <= 100)
        return short_;
    // Even that overflows in a deep temporary folder: a full path in /tmp,
    // which both sides of the channel accept as a name.
    return "/tmp/" + short_;
}

QtSingleApplication::QtSingleApplication(int& argc, char** argv, bool guiEnabled)
    : QApplication(argc, argv, guiEnabled)
{
    channel_ = channelFor(applicationFilePath());
}

QtSingleApplication::~QtSingleApplication() = default;

bool QtSingleApplication::isListening() const { return server_ && server_->isListening(); }

void QtSingleApplication::stopListening()
{
    if (!server_)
        return;
    server_->close(); // removes the channel's socket file
    delete server_;
    server_ = nullptr;
}

bool QtSingleApplication::sendMessage(const QString& message, int timeoutMs)
{
    if (isListening())
        return false;
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    socket.connectToServer(channel_);
    if (socket.waitForConnected(timeoutMs)) {
        QByteArray payload = message.toUtf8();
        QDataStream out(&socket);
        out << payload;
        socket.flush();
        // flush() may already have written everything; then there is
        // nothing left to wait for.
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(qMax(0, timeoutMs - static_cast<int>(clock.elapsed())));
        while (socket.bytesAvailable() < int(sizeof(kAck) - 1)) {
            const int rest = qMax(0, timeoutMs - static_cast<int>(clock.elapsed()));
            if (rest == 0 || !socket.waitForReadyRead(rest))
                break;
        }
        if (socket.readAll().startsWith(kAck))
            return true;
        // A server that does not answer in time is alive but busy (still
        // building its window): it keeps its channel, and the instance
        // lock decides.
        return false;
    }
    listen();
    return false;
}

void QtSingleApplication::listen()
{
    // Only one of two processes starting together may replace a channel
    // that a dead instance left behind.
    QLockFile guard(CAppMutex::lockPath(channel_ + "-listen"));
    guard.setStaleLockTime(0);
    if (!guard.tryLock(5000))
        return;
    QLocalSocket probe;
    probe.connectToServer(channel_);
    if (probe.waitForConnected(200))
        return; // another process listens now
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(channel_);
    if (!server_->listen(channel_)) {
        delete server_;
        server_ = nullptr;
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, &QtSingleApplication::onNewConnection);
}

void QtSingleApplication::onNewConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            QByteArray payload;
            in >> payload;
            if (!in.commitTransaction())
                return; // wait for the rest
            socket->write(kAck, sizeof(kAck) - 1);
            socket->flush();
            const QString message = QString::fromUtf8(payload);
            if (activateOnMessage_)
                activateWindow();
            emit messageReceived(message);
        });
    }
}

void QtSingleApplication::setActivationWindow(QWidget* window, bool activateOnMessage)
{
    window_ = window;
    activateOnMessage_ = activateOnMessage;
}

void QtSingleApplication::activateWindow()
{
    if (!window_)
        return;
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
}
