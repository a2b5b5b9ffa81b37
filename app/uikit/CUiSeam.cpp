#include "CUiSeam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSound>

namespace {
IUiResponder* g_responder = nullptr;
}

void CUiSeam::setResponder(IUiResponder* responder) { g_responder = responder; }

IUiResponder* CUiSeam::responder() { return g_responder; }

QStringList CUiSeam::getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    if (g_responder)
        return g_responder->getOpenFileNames(parent, caption, dir, filter);
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString CUiSeam::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter)
{
    if (g_responder)
        return g_responder->getOpenFileName(parent, caption, dir, filter);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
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
        return g_responder->getExistingDirectory(parent, caption, dir);
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

void CUiSeam::playSound(const QString& fileName)
{
    if (g_responder) {
        g_responder->soundPlayed(fileName);
        return;
    }
    const QString path = QCoreApplication::applicationDirPath() + QDir::separator() + "sound" +
                         QDir::separator() + fileName;
    // QSound plays on its own; an absent device only leaves a warning.
    if (QFile::exists(path))
        QSound::play(path);
}
