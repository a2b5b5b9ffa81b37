#include "CUiSeam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSound>

#include "vindel.h"

namespace {
IUiResponder* g_responder = nullptr;
}

QString CUiSeam::startFolder(const QString& dir)
{
    // A remembered or default folder that is gone (a new account has no
    // "Videos" yet) would open the dialog one level up with the missing
    // name typed into its file-name field: start in the nearest folder that
    // exists, with the field empty.
    if (dir.isEmpty() || QFileInfo(dir).isDir())
        return dir;
    QString path = QDir::cleanPath(QDir(dir).absolutePath());
    while (!QFileInfo(path).isDir()) {
        const QString up = QFileInfo(path).path();
        if (up == path)
            return QDir::homePath();
        path = up;
    }
    return path;
}

void CUiSeam::setResponder(IUiResponder* responder) { g_responder = responder; }

IUiResponder* CUiSeam::responder() { return g_responder; }

QStringList CUiSeam::getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    if (g_responder)
        return g_responder->getOpenFileNames(parent, caption, startFolder(dir), filter);
    return QFileDialog::getOpenFileNames(parent, caption, startFolder(dir), filter);
}

QString CUiSeam::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter)
{
    if (g_responder)
        return g_responder->getOpenFileName(parent, caption, startFolder(dir), filter);
    return QFileDialog::getOpenFileName(parent, caption, startFolder(dir), filter);
}

QString CUiSeam::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter)
{
    if (g_responder)
        return g_responder->getSaveFileName(parent, caption, dir, filter);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString CUiSeam::getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    if (g_responder)
        return g_responder->getExistingDirectory(parent, caption, startFolder(dir));
    return QFileDialog::getExistingDirectory(parent, caption, startFolder(dir));
}

void CUiSeam::playSound(const QString& fileName)
{
    if (g_responder) {
        g_responder->soundPlayed(fileName);
        return;
    }
    const QString path = QCoreApplication::applicationDirPath() + QDir::separator() + "sound" +
                         QDir::separator() + fileName;
    // Without a sound server the sound library would warn at every chime;
    // the player's own check has already said once that sound is off.
    if (QFile::exists(path) && VindelSoundServerAnswers())
        QSound::play(path);
}
