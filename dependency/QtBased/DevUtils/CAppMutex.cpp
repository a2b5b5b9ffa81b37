/*
 * Keeps one process per name with a QLockFile in the runtime folder, or the temporary folder when
 * there is none, held for the object's life. A process about to end writes its pid into a
 * companion ".ending" file through markEnding. Another process reads that file with holderIsEnding
 * to tell a holder going away from one still running. The destructor removes the mark before the
 * lock is released.
 */
#include "CAppMutex.h"

#include "base_exception.h"
#include "ostra.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>

#include <exception>

#include <signal.h>

namespace {
const char kSource[] = "dependency\\QtBased\\DevUtils\\cappmutex";

QString RuntimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // An empty runtime location falls back to the temporary folder, so lockPath never yields a
    // bare "/name.lock".
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}
} // namespace

CAppMutex::CAppMutex(QObject* parent) : QObject(parent) {}

CAppMutex::~CAppMutex()
{
    if (!endingMark_.isEmpty())
        QFile::remove(endingMark_);
    delete handle_;
}

namespace {
QString EndingMark(const QString& lockFile) { return lockFile + ".ending"; }
} // namespace

void CAppMutex::markEnding()
{
    // Only a held lock is marked, and endingMark_ is set only once the file opened, so the
    // destructor removes only what this process wrote.
    if (!handle_ || !handle_->isLocked())
        return;
    QFile mark(EndingMark(lockFile_));
    if (mark.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        mark.write(QByteArray::number(QCoreApplication::applicationPid()));
        endingMark_ = mark.fileName();
    }
}

bool CAppMutex::holderIsEnding(const QString& name)
{
    QLockFile lock(lockPath(name));
    qint64 holder = 0;
    QString host, application;
    // kill with signal 0 only tests that the pid exists and may be signalled, so a lock left by a
    // dead process never counts as ending.
    if (!lock.getLockInfo(&holder, &host, &application) || holder <= 0 || ::kill(static_cast<pid_t>(holder), 0) != 0)
        return false;
    QFile mark(EndingMark(lockPath(name)));
    // The mark must name that same pid, so a mark left by an earlier holder is ignored.
    return mark.open(QIODevice::ReadOnly) && mark.readAll().trimmed().toLongLong() == holder;
}

QString CAppMutex::lockPath(const QString& name)
{
    QString safe;
    // Any character that is not a letter or digit becomes '_', so "my app/1" maps to
    // "my_app_1.lock"; different names can share a file.
    for (QChar c : name)
        safe += c.isLetterOrNumber() ? c : QChar('_');
    return RuntimeFolder() + "/" + safe + ".lock";
}

bool CAppMutex::tryLock(const QString& name, unsigned timeoutMs)
{
    try {
        // A repeated tryLock drops the earlier QLockFile first, releasing any lock it held.
        delete handle_;
        lockFile_ = lockPath(name);
        handle_ = new QLockFile(lockFile_);
        // Never give up a lock of a live process, however old it is.
        handle_->setStaleLockTime(0);
        if (handle_->tryLock(static_cast<int>(timeoutMs)))
            return true;
        const QLockFile::LockError error = handle_->error();
        delete handle_;
        handle_ = nullptr;
        // LockFailedError only means another process holds the lock, the expected refusal, and is
        // not logged; any other error is recorded.
        if (error != QLockFile::LockFailedError) {
            const QByteArray text = "Err: cannot take the instance lock " + lockPath(name).toUtf8();
            GetKalvoException()->SetError(10021008, text.constData(), __LINE__, kSource);
        }
        return false;
    } catch (CBaseException& e) {
        GetKalvoException()->CopyFrom(&e);
    } catch (const std::exception& e) {
        GetKalvoException()->SetError(10021015, e.what(), 38, kSource);
    } catch (...) {
        GetKalvoException()->SetError(10021008, "Unknown exception", 38, kSource);
    }
    return false;
}
