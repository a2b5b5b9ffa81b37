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
    // Marks the held lock as held by a process that is ending: a start
    // meanwhile waits for it instead of giving way to it.
    void markEnding();
    // True when a live process holds the lock `name` and has marked it.
    static bool holderIsEnding(const QString& name);

private:
    QLockFile* handle_ = nullptr;
    QString lockFile_;
    QString endingMark_; // the mark's file while this process ends
};
