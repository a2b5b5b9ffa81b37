// What the slideshow editor tests share: the real media manager, a project
// with one title whose slideshow was imported from generated pictures, a
// generated tone, and mouse and keyboard helpers for the editor's controls.
#pragma once

#include "VKMPicEditWidget.h"
#include "ckmmediasrcmgr.h"
#include "ckmpicgroupitem.h"
#include "ckmpicitem.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "dravik.h"
#include "media_fixtures.h"
#include "released.h"
#include "test_environment.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>

namespace slideshowtests {

inline IAVManager* Media()
{
    static testsupport::Released<IAVManager> manager(
        CreateAVManager((testsupport::ProgramFolder() + "/").c_str(), 0));
    return manager.get();
}

inline std::string Folder()
{
    static std::string folder = testsupport::MakeTempDir("slideshow");
    return folder;
}

inline QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// A stereo 440 Hz tone of constant loudness, audio only.
inline QString Tone(const std::string& name, double seconds)
{
    mediafixtures::ClipSpec spec;
    spec.seconds = seconds;
    spec.extra = "-vn";
    return Q(mediafixtures::MakeClip(Folder() + "/" + name, spec));
}

// One project with one title holding a slideshow of plain-coloured
// pictures, imported the way the program imports them.
struct Project {
    CKMProjectData data;
    CKMMediaSrcMgr manager;
    CKMPicGroupItem* group = nullptr;

    struct Picture {
        std::string name;   // pictures are imported in name order
        unsigned argb;
        int width = 400, height = 300;
    };

    explicit Project(const std::vector<Picture>& pictures)
    {
        data.SetAVManager(Media());
        manager.SetProjectData(&data);
        manager.SetAVManager(Media());
        manager.SetBlackBG4x3Path(Q(mediafixtures::MakePicture(Folder() + "/black4x3.png", 720, 540, 0xFF000000u)));
        manager.SetBlackBG16x9Path(Q(mediafixtures::MakePicture(Folder() + "/black16x9.png", 720, 404, 0xFF000000u)));
        manager.slot_createTitle();
        QStringList files;
        for (const Picture& p : pictures)
            files << Q(mediafixtures::MakePicture(Folder() + "/" + p.name + ".png", p.width, p.height, p.argb));
        QSignalSpy done(&manager, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
        manager.slot_ImportMediaFiles(files, 0);
        if (!done.wait(120000))
            return;
        group = data.GetTitleAt(0)->GetLastPicGroup();
    }
};

// A caption in Liberation Sans at (40, 40) of the picture, shown on a slide
// canvas of 480 x 360; false when the canvas never came up.
inline bool ShowCaption(VKMPicEditWidget& canvas, CKMPicItem* picture, const QString& text, int size, bool bold)
{
    picture->SetText(text);
    picture->SetFontFamily("Liberation Sans");
    picture->SetFontSize(size);
    picture->SetTextBold(bold);
    picture->SetTextX(40);
    picture->SetTextY(40);
    canvas.resize(480, 360);
    canvas.show();
    if (!QTest::qWaitForWindowExposed(&canvas))
        return false;
    canvas.SetPicture(picture);
    return canvas.GetCaptionItem() != nullptr;
}

// Types a one-digit value into a spin box as the user does.
inline void TypeValue(QAbstractSpinBox* box, int value)
{
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
}

// Types text as a keyboard layout sends it: each character as a key's
// text, so letters outside Latin-1 arrive too.
inline void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// Presses on a point of a graphics view, drags by `delta` and releases.
inline void Drag(QGraphicsView* view, QPoint from, QPoint delta)
{
    QWidget* port = view->viewport();
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, from);
    const QPoint to = from + delta;
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + delta * step / 4;
        QMouseEvent move(QEvent::MouseMove, at, port->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &move);
    }
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, to);
}

} // namespace slideshowtests
