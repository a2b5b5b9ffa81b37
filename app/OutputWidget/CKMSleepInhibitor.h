// Keeps the machine from sleeping while a disc is authored or written: a
// systemd-logind "sleep:idle" inhibitor, asked for without waiting. Without
// D-Bus or logind nothing happens.
#pragma once

#include <QObject>

class CKMSleepInhibitor : public QObject {
    Q_OBJECT
public:
    explicit CKMSleepInhibitor(QObject* parent = nullptr);
    ~CKMSleepInhibitor() override;

    void Acquire(const QString& why);
    void Release();
    bool IsHeld() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    bool wanted_ = false;
    quint64 request_ = 0; // ignores a late answer to an older request
};
