/*
 * Turns an engine's failure reason, one or more lines, into two sentences for the user: what
 * happened, then what to do. It also keeps a cleaned list of the engine's own lines. The
 * constructor walks each nonempty line, drops a bare "Err: ... failed" heading and passes the
 * line, without its function prefix, to Recognise. It keeps the match whose Cause comes earliest
 * in the enum, and one switch then picks the wording. Every line also goes through CleanLine and
 * is kept once. Working and WorkFolder tell the program's and engine's files from the user's, so
 * those files are neither blamed by path nor shown.
 */
#include "CKMFailureWords.h"

#include "utility.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <cstring>

namespace {

// Translates under the "CKMFailureWords" context, so every sentence here shares one translation
// context.
QString T(const char* text) { return QCoreApplication::translate("CKMFailureWords", text); }

// The causes a reason may name, the one the user can act on first: a source
// that changed explains the failures that follow from it, a killed helper the
// missing output, a full disk the failed writes.
enum Cause { None, CutFile, Killed, FullDisk, TooLarge, Drive, Unreadable };

// One recognised cause and up to two captured details. What a and b hold depends on the cause: the
// file path for CutFile, the tool and signal for Killed, the mount and path for FullDisk.
struct Found {
    Cause cause = None;
    QString a, b;
};

// Where the disk that holds `path` (or, while it does not exist, the folder
// it would be in) is mounted.
QString MountOf(QString path)
{
    // Walks up one parent at a time until something exists. For "/mnt/out/new/disc.iso" where only
    // /mnt/out exists, it tries "/mnt/out/new", then stops at "/mnt/out". An empty path is looked
    // up as the root.
    while (!path.isEmpty() && path != "/" && !QFileInfo::exists(path))
        path = QFileInfo(path).path();
    const QStorageInfo disk(path.isEmpty() ? QStringLiteral("/") : path);
    // Empty when the storage cannot be queried, which callers treat as no disk named.
    return disk.isValid() ? disk.rootPath() : QString();
}

bool Under(const QString& path, const QString& folder)
{
    // Requires a slash after the folder, so "/tmp/work" does not count "/tmp/workshop/x" as under
    // it; an empty folder matches nothing.
    return !folder.isEmpty() && (path == folder || path.startsWith(folder + '/'));
}

// The names the engine gives its own temporary files, wherever they are.
const QRegularExpression& EngineTempName()
{
    // Anchored after a slash and at the end, so it matches only a last path component: six letters
    // or digits after the prefix, then an extension.
    static const QRegularExpression name(QStringLiteral("/kalvo[A-Za-z0-9]{6}\\.\\w+$"));
    return name;
}

// A file of the program's or the engine's, not one the user chose or made.
bool Working(const QString& path, const QString& work)
{
    return Under(path, work) || EngineTempName().match(path).hasMatch();
}

// "CQuillon_DiskFile::RealRead(): " and the like: where in the engine.
const QRegularExpression& EngineWhere()
{
    // Anchored at the start, so only a leading chain of scope-qualified names ending in "(): " and
    // its spaces is removed, never text in the middle of a line.
    static const QRegularExpression where(QStringLiteral("^(?:[A-Za-z_]\\w*::)*[A-Za-z_]\\w*\\(\\): *"));
    return where;
}

QString WorkFolder(const QString& given)
{
    // Trailing slashes are dropped so that Under's folder + '/' test lines up; a lone "/" is left
    // as it is.
    QString work = given.isEmpty() ? QString::fromStdString(GetAppTempDir()) : given;
    while (work.size() > 1 && work.endsWith('/'))
        work.chop(1);
    return work;
}

// Tries the patterns in a fixed order and returns on the first that gives a cause, so one line
// yields at most one cause; a line that none match gives None.
Found Recognise(const QString& line, const QString& work)
{
    // A file whose size or contents differ from what was checked: the
    // engine's own checks, and a converter that can no longer open it.
    static const QRegularExpression cut[] = {
        QRegularExpression(QStringLiteral("'(/[^']+)' ends at (?:byte )?\\d+")),
        QRegularExpression(QStringLiteral("'(/[^']+)'[^']*(?:cut short|changed since|changed while|was replaced)")),
        QRegularExpression(QStringLiteral("(?:file|source) (/.+?) (?:was|is) (?:cut short|changed|replaced)")),
        QRegularExpression(QStringLiteral("Cannot open media file (/.+): Invalid data found when processing input")),
    };
    for (const QRegularExpression& re : cut) {
        const QRegularExpressionMatch m = re.match(line);
        // A cut or changed file that is the program's own working file does not end the search;
        // the later patterns still get the line.
        if (m.hasMatch() && !Working(m.captured(1), work))
            return {CutFile, m.captured(1), QString()};
    }
    static const QRegularExpression killed(QStringLiteral("(\\w+) was killed by signal (\\d+)"));
    if (const QRegularExpressionMatch m = killed.match(line); m.hasMatch())
        return {Killed, m.captured(1), m.captured(2)};
    static const QRegularExpression diskFull(
        QStringLiteral("The disk (/.*) is full: there is no room to write the disc to (/.+)$"));
    if (const QRegularExpressionMatch m = diskFull.match(line); m.hasMatch())
        return {FullDisk, m.captured(1), m.captured(2)};
    if (line.contains(QLatin1String("No space left on device"))) {
        // A path runs to the colon before the system's words; it may hold spaces.
        static const QRegularExpression path(QStringLiteral("(/[^:'\"]+)"));
        // With no path on the line, file is empty and no mount is looked up; the constructor then
        // fills both from writingTo.
        const QString file = path.match(line).captured(1).trimmed();
        return {FullDisk, file.isEmpty() ? QString() : MountOf(file), file};
    }
    // A system call's number: 28 is ENOSPC.
    static const QRegularExpression noRoom(QStringLiteral("failed, status 28\\b"));
    if (noRoom.match(line).hasMatch())
        return {FullDisk, QString(), QString()};
    if (line.contains(QLatin1String("File too large")))
        return {TooLarge, QString(), QString()};
    // The drive's words between "failed: " and " (sense " become the detail; the constructor later
    // searches them for "medium not present" or "write error".
    static const QRegularExpression sense(QStringLiteral("failed: (.+) \\(sense [0-9A-Fa-f]+/"));
    if (const QRegularExpressionMatch m = sense.match(line); m.hasMatch())
        return {Drive, m.captured(1), QString()};
    static const QRegularExpression unreachable(
        QStringLiteral("DeviceIoControl\\(\\) failed, status \\d+ \\( 0x[0-9a-fA-F]+ \\): (.+)"));
    // Drive with an empty a marks an unreachable drive: the constructor tests a for emptiness to
    // choose that wording, and b carries the system's text.
    if (const QRegularExpressionMatch m = unreachable.match(line); m.hasMatch())
        return {Drive, QString(), m.captured(1)};
    static const QRegularExpression readCall(QStringLiteral("ReadFile\\(\\) failed, status (\\d+)"));
    if (const QRegularExpressionMatch m = readCall.match(line); m.hasMatch())
        return {Unreadable, QString::fromLocal8Bit(strerror(m.captured(1).toInt())), QString()};
    return {};
}

// What a helper program was doing, for the sentence that names it.
QString Doing(const QString& tool)
{
    // Only two tool names get their own phrase; any other name, empty included, gets the general
    // one.
    if (tool == QLatin1String("dvdauthor"))
        return T("while it built the DVD structure");
    if (tool == QLatin1String("spumux"))
        return T("while it put the buttons on a menu");
    return T("while it worked on the disc");
}

} // namespace

// Order matters: the engine prefix and errno noise go first, then working paths become the
// translated phrase, then trailing '!' are chopped and the line is trimmed again. A line that
// named a working file and now ends with that phrase returns empty.
QString CKMFailureWords::CleanLine(QString line, const QString& workFolder)
{
    const QString work = WorkFolder(workFolder);
    // An errno that was never set, as dvdauthor words a full disk, and the
    // converter's error number that says nothing.
    static const QRegularExpression noErrno(QStringLiteral("\\b[Ee]rror 0 -- Success(?: -- )?|: Success$"));
    // The optional leading space is removed too, so "copy failed (error 0)" leaves "copy failed".
    static const QRegularExpression errorZero(QStringLiteral(" ?\\((?:converter )?error 0\\)"));
    // Its working folder and the engine's temporary files, whose folder
    // may hold spaces: each known folder is matched whole.
    static const QString rest = QStringLiteral("[^\\s'\":,)]*");
    static const QString tempName = QStringLiteral("kalvo[A-Za-z0-9]{6}\\.\\w+");
    // Three alternatives: anything under the work folder (left out when work is empty), a temp
    // name under QDir::tempPath() with that folder escaped and matched whole even with spaces, and
    // a temp name in any path without spaces. It is built on each call because work differs
    // between callers.
    const QRegularExpression workFile(
        (work.isEmpty() ? QString() : QRegularExpression::escape(work) + "/" + rest + "|") +
        QRegularExpression::escape(QDir::tempPath()) + "/(?:" + rest + "/)?" + tempName + "|/(?:" + rest + "/)?" +
        tempName);
    const QString aWorkingFile = T("a working file");
    line = line.trimmed();
    line.remove(EngineWhere());
    line.remove(noErrno);
    line.remove(errorZero);
    // Tested before the replace, since afterwards the line no longer shows whether the phrase came
    // from a path.
    const bool namedWork = line.contains(workFile);
    line.replace(workFile, aWorkingFile);
    while (line.endsWith('!'))
        line.chop(1);
    line = line.trimmed();
    return namedWork && line.endsWith(aWorkingFile) ? QString() : line;
}

// Lines are judged in order, but the cause kept is the one earliest in the Cause enum. A CutFile
// on a late line therefore wins over a FullDisk on an early one, and among equal causes the first
// line's details stay, because the test is strict.
CKMFailureWords::CKMFailureWords(const QString& reason, const QString& step, bool burn, const QString& writingTo,
                                 const QString& workFolder)
{
    const QString work = WorkFolder(workFolder);
    Found found;
    for (QString line : reason.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        // "Err: Burn Disc Failed" alone repeats the box's heading; an "Err:"
        // line that says more keeps what it says.
        if (line.startsWith(QLatin1String("Err:"))) {
            line = line.mid(4).trimmed();
            // A bare heading has no colon, fewer than three spaces and ends in "failed". "Burn
            // Disc Failed" has two spaces and is dropped; "Write failed: no medium" has a colon
            // and is kept.
            if (!line.contains(':') && line.count(' ') < 3 && line.endsWith(QLatin1String("failed"), Qt::CaseInsensitive))
                continue;
        }
        // Recognise gets a copy without the function prefix, while the whole line still goes on to
        // CleanLine.
        const Found here = Recognise(QString(line).remove(EngineWhere()), work);
        if (here.cause != None && (found.cause == None || here.cause < found.cause))
            found = here;
        line = CleanLine(line, work);
        // Duplicate lines are kept once, in the order they first came.
        if (!line.isEmpty() && !engine_.contains(line))
            engine_ << line;
    }

    recognised_ = found.cause != None;
    switch (found.cause) {
    case CutFile: {
        const QFileInfo file(found.a);
        // Only the file name goes in the first sentence. The second gives the full native path
        // when burning, and the file's folder when making.
        what_ = (burn ? T("The file %1 was cut short or changed while the disc was being burnt.")
                      : T("The file %1 was cut short or changed while the disc was being made."))
                    .arg(file.fileName());
        toDo_ = burn ? T("Make the DVD folder or image again (it was %1), then burn it again.")
                           .arg(QDir::toNativeSeparators(file.filePath()))
                     : T("Put the whole file back in %1, or take it out of the project, then start the output again.")
                           .arg(QDir::toNativeSeparators(file.path()));
        break;
    }
    case Killed:
        what_ = T("The helper program %1 was killed (signal %2) %3.").arg(found.a, found.b, Doing(found.a));
        toDo_ = T("Nothing it made was kept: start the output again. If it is killed again, close other programs, "
                  "as the computer may be short of memory.");
        break;
    case FullDisk:
        // A reason with no path, such as status 28 or the system's words without one, borrows the
        // failed step's target folder and that folder's mount.
        if (found.a.isEmpty() && !writingTo.isEmpty()) {
            found.a = MountOf(writingTo);
            found.b = writingTo;
        }
        if (found.a.isEmpty()) {
            what_ = T("The disk is full: a file of the disc could not be written.");
            toDo_ = T("Free some room on the disk of the output folder, or choose a folder on another disk, then "
                      "start again.");
        } else if (Working(found.b, work) || found.b == QDir::tempPath()) {
            what_ = T("The disk %1, which holds the program's working files, is full.").arg(found.a);
            toDo_ = T("Free some room on %1, then start again.").arg(found.a);
        } else {
            what_ = found.b.isEmpty() ? T("The disk %1 is full.").arg(found.a)
                                      : T("The disk %1 is full: there was no room left for %2.")
                                            .arg(found.a, QDir::toNativeSeparators(found.b));
            toDo_ = T("Free some room on %1, or choose a folder on another disk, then start again.").arg(found.a);
        }
        break;
    case TooLarge:
        what_ = T("A file of the disc grew larger than this system lets the program write (File too large).");
        toDo_ = T("Raise the file size limit (ulimit -f) or choose a folder on a disk that takes large files, then "
                  "start again.");
        break;
    case Drive:
        // Tested first: this text still reaches Drive through the sense pattern and would
        // otherwise read as a plain drive error.
        if (found.a.contains(QLatin1String("medium not present"), Qt::CaseInsensitive)) {
            what_ = T("The disc was taken out of the drive while it was being burnt.");
            toDo_ = T("Insert a new blank disc and burn again.");
        } else if (found.a.isEmpty()) {
            what_ = T("The drive could not be reached: %1.").arg(found.b);
            toDo_ = T("Check that the drive is connected and switched on, then burn again.");
        } else {
            what_ = found.a.contains(QLatin1String("write error"), Qt::CaseInsensitive)
                        ? T("The drive reported a write error on the disc (%1).").arg(found.a)
                        : T("The drive reported an error (%1).").arg(found.a);
            toDo_ = T("Insert a new blank disc and burn again; if the error comes back, try discs of another "
                      "make or another drive.");
        }
        break;
    case Unreadable:
        what_ = T("A file could not be read: %1.").arg(found.a);
        toDo_ = T("Check the disk that holds it, then start again.");
        break;
    // With no cause, only the step's name, when there is one, is given, and the to-do asks for the
    // log.
    case None:
        what_ = step.isEmpty() ? (burn ? T("Burning the disc failed.") : T("Making the DVD failed."))
                               : (burn ? T("Burning the disc failed at the step \u201C%1\u201D.")
                                       : T("Making the DVD failed at the step \u201C%1\u201D."))
                                     .arg(step);
        toDo_ = burn ? T("Burn again; if it fails again, send us the log file named below.")
                     : T("Start the output again; if it fails again, send us the log file named below.");
        break;
    }
}
