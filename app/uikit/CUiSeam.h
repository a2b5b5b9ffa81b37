// The one road of the program's file dialogs, message boxes and sounds.
// Tests install a responder that answers and records them; without one the
// real dialogs run and the sounds play.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class QDialog;

class IUiResponder {
public:
    virtual ~IUiResponder() = default;
    virtual QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                         const QString& filter) = 0;
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) = 0;
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) = 0;
    virtual QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) = 0;
    // A modal box about to run: return its result (the box is not shown), or
    // a negative value to let it run for real.
    virtual int answerDialog(QDialog* box) = 0;
    virtual void soundPlayed(const QString& fileName) = 0;
};

class CUiSeam {
public:
    // Installs (or with null removes) the responder; not owned.
    static void setResponder(IUiResponder* responder);
    static IUiResponder* responder();

    static QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                        const QString& filter);
    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter);
    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter);
    static QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir);
    // Runs a modal dialog (QDialog::exec of the dialog's own class must not
    // be re-entered, so callers pass the base run as `run`).
    template <typename Run>
    static int execDialog(QDialog* box, Run run)
    {
        if (IUiResponder* r = responder()) {
            const int answer = r->answerDialog(box);
            if (answer >= 0)
                return answer;
        }
        return run();
    }
    // The folder a file dialog starts in: `dir` when it is a folder (or
    // empty), else the nearest folder above it that exists.
    static QString startFolder(const QString& dir);
    // Plays "sound/<fileName>" of the program folder without waiting; a
    // missing file or audio device means silence.
    static void playSound(const QString& fileName);
};
