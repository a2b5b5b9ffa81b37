// The per-login guard that only one instance of the program runs: a lock
// file in the user's runtime folder, held until the object is destroyed.
#pragma once

#include <QObject>
#include <QString>

class QLockFile;

class CAppMutex : public QObject {
    Q_OBJECT
public:
    explicit CAppMutex(QObject* parent = nullptr);
    ~CAppMutex() override;

    // True only when this process now holds the lock named `name` (a lock
    // left by a process that died counts as free); false when another
    // process holds it or the lock cannot be made, with the reason logged.
    bool tryLock(const QString& name, unsigned timeoutMs);
    // The lock file a name maps to.
    static QString lockPath(const QString& name);

private:
    QLockFile* handle_ = nullptr;
};
