// CKMFailureWords: an engine's reason for a failed output or burn, as the
// user reads it. Every failure box, and dvdstudio-headless's line, leads
// with the same two sentences: what happened to what (the disk that is full,
// the file cut short or changed, the drive's write error, the helper program
// killed), then what the user can do. The engine's own lines follow,
// without its function names, its working files, "error 0" or the
// "Success" of an errno that was never set; the log keeps them whole.
#pragma once

#include <QString>
#include <QStringList>

class CKMFailureWords {
public:
    // `reason`: the engine's lines; `step`: the step the progress showed
    // when it failed ("Creating DVD Structure"), or empty; `burn`: a burn
    // of a made folder or image rather than an output; `writingTo`: the
    // folder the failed step wrote into, for a reason that names no file
    // (QDir::tempPath() for the engine's working files), or empty;
    // `workFolder`: the program's working folder (its files are no one's to
    // look for), empty for the program's own.
    CKMFailureWords(const QString& reason, const QString& step, bool burn, const QString& writingTo = QString(),
                    const QString& workFolder = QString());

    // What happened to what, in one sentence.
    QString What() const { return what_; }
    // What the user can do about it, in one sentence or two.
    QString ToDo() const { return toDo_; }
    // The engine's lines, cleaned as above; the lines the first two
    // sentences already say are left out.
    QStringList EngineLines() const { return engine_; }
    // One line of an engine's reason as the box shows it: without the
    // engine's function name, "error 0", an unset errno's "Success", and
    // with "a working file" for the path of one; empty when the line says
    // no more than which working file it was about.
    static QString CleanLine(QString line, const QString& workFolder = QString());

    // Whether the reason named a cause the first sentence says; if not, it
    // says only which step failed.
    bool Recognised() const { return recognised_; }
    // The first two sentences on one line, for a line of text output.
    QString OneLine() const { return what_ + QLatin1Char(' ') + toDo_; }

private:
    QString what_;
    QString toDo_;
    QStringList engine_;
    bool recognised_ = false;
};
