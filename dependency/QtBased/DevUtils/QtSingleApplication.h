// The application object that keeps one instance per login: the first
// process listens on a local channel named from the program path and the
// user; a later one hands its message to it and ends.
#pragma once

#include <QApplication>

class QLocalServer;
class QWidget;

class QtSingleApplication : public QApplication {
    Q_OBJECT
public:
    QtSingleApplication(int& argc, char** argv, bool guiEnabled = true);
    ~QtSingleApplication() override;

    // True when a running instance acknowledged `message` within `timeoutMs`.
    // Otherwise this process becomes the instance that listens, and false.
    bool sendMessage(const QString& message, int timeoutMs);
    bool isListening() const;
    // A program that ends stops listening first: a start meanwhile then
    // listens itself and waits for the instance lock, instead of handing
    // its message to a process that no longer shows a window.
    void stopListening();
    QString channel() const { return channel_; }
    // `window` is brought to the front on every message.
    void setActivationWindow(QWidget* window, bool activateOnMessage = true);
    QWidget* activationWindow() const { return window_; }

    static QString channelFor(const QString& applicationPath);

signals:
    void messageReceived(const QString& message);

public slots:
    void activateWindow();

private:
    void listen();
    void onNewConnection();

    QString channel_;
    QLocalServer* server_ = nullptr;
    QWidget* window_ = nullptr;
    bool activateOnMessage_ = false;
};
