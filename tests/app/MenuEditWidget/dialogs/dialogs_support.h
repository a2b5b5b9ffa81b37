// What the menu dialog tests share: the real media manager, a private
// folder, fixtures made with ffmpeg, and helpers for modal boxes.
#pragma once

#include "dravik.h"
#include "media_fixtures.h"
#include "released.h"
#include "test_environment.h"

#include "VSkinStyle.h"
#include "cappsetting.h"

#include <QApplication>
#include <QDir>
#include <QResource>
#include <QWidget>
#include <QFile>
#include <QImage>
#include <QString>

#include <string>

namespace dialogtests {

inline IAVManager* Media()
{
    static testsupport::Released<IAVManager> manager(
        CreateAVManager((testsupport::ProgramFolder() + "/").c_str(), 0));
    return manager.get();
}

inline QString Folder()
{
    // Blanks, quotes and non-Latin letters in every path the tests use.
    static QString folder = QString::fromStdString(testsupport::MakeTempDir("dialogs")) +
                            QString::fromUtf8("/it's a \"földer\" 菜单");
    QDir().mkpath(folder);
    return folder;
}

inline std::string S(const QString& q)
{
    return q.toStdString();
}

inline QString Shell(const QString& command, const QString& path)
{
    if (!QFile::exists(path) &&
        testsupport::RunShell(S(command + " " + QString::fromStdString(testsupport::ShellQuote(S(path))))) != 0)
        return QString();
    return path;
}

// 1920 x 800, red, green, blue for 2 s each.
inline QString ColourClip()
{
    return Shell("ffmpeg -nostdin -v error -y -f lavfi -i color=c=red:s=1920x800:r=25:d=2 "
                 "-f lavfi -i color=c=green:s=1920x800:r=25:d=2 -f lavfi -i color=c=blue:s=1920x800:r=25:d=2 "
                 "-filter_complex '[0][1][2]concat=n=3:v=1:a=0' -pix_fmt yuv420p -g 12",
                 Folder() + "/rgb clip.mp4");
}

// 15 s: 440 Hz, then 880 Hz from 5 s.
inline QString TwoToneMusic()
{
    return Shell("ffmpeg -nostdin -v error -y -f lavfi -i sine=f=440:d=5:sample_rate=44100 "
                 "-f lavfi -i sine=f=880:d=10:sample_rate=44100 -filter_complex '[0][1]concat=n=2:v=0:a=1'",
                 Folder() + "/two tone.wav");
}

inline QString PlainClip(const QString& name, double seconds, int width = 320, int height = 240, bool sound = true)
{
    mediafixtures::ClipSpec spec;
    if (!sound)
        spec.sampleRate = 0;
    spec.width = width;
    spec.height = height;
    spec.seconds = seconds;
    return QString::fromStdString(mediafixtures::MakeClip(S(Folder() + "/" + name), spec));
}

inline QString YellowPicture()
{
    return QString::fromStdString(mediafixtures::MakePicture(S(Folder() + "/yellow.png"), 1000, 500, 0xFFFFFF00));
}

inline bool Near(QRgb a, QRgb b, int tolerance = 40)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The program's skin, as the main window applies it.
inline void ApplySkin()
{
    QResource::registerResource(CAppSetting::getAppDir() + "skin.rcc");
    qApp->setStyle(new VSkinStyle);
    QFile css(":/skin.css");
    if (css.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
}

// Saves a picture of the window when DVDSTUDIO_SCREENSHOT_DIR names a folder.
inline void SaveShot(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("DVDSTUDIO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window->grab().save(folder + "/" + name + ".png");
}

} // namespace dialogtests
