// Answers the program's file dialogs, message boxes and sounds in tests,
// and records what was asked.
#pragma once

#include "CUiSeam.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class RecordingResponder : public IUiResponder {
public:
    RecordingResponder() { CUiSeam::setResponder(this); }
    ~RecordingResponder() override { CUiSeam::setResponder(nullptr); }

    QStringList getOpenFileNames(QWidget*, const QString& caption, const QString& dir,
                                 const QString& filter) override
    {
        filters << filter;
        asked << "open-files:" + caption + ":" + dir;
        return files;
    }
    QString getOpenFileName(QWidget*, const QString& caption, const QString&, const QString& filter) override
    {
        filters << filter;
        asked << "open-file:" + caption;
        return files.value(0);
    }
    QString getSaveFileName(QWidget*, const QString& caption, const QString&, const QString& filter) override
    {
        filters << filter;
        asked << "save-file:" + caption;
        return files.value(0);
    }
    QString getExistingDirectory(QWidget*, const QString& caption, const QString&) override
    {
        asked << "folder:" + caption;
        return files.value(0);
    }
    int answerDialog(QDialog* box) override
    {
        dialogs << box->metaObject()->className();
        return onDialog ? onDialog(box) : -1;
    }
    void soundPlayed(const QString& fileName) override { sounds << fileName; }

    QStringList files;                      // the answer of the file dialogs
    std::function<int(QDialog*)> onDialog;  // null: the dialog runs for real
    QStringList asked;
    QStringList filters;                    // the filter of each file dialog asked for
    QStringList dialogs;
    QStringList sounds;
};
