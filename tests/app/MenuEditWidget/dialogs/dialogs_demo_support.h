// What the menu dialog demonstrations share: clicks on named controls, OK
// once it is enabled, the dialog seam running one script per dialog, and
// colours on the canvas.
#pragma once

#include "RecordingResponder.h"
#include "VKMMenuEditWidget.h"
#include "VRichMessageBox.h"
#include "ckmoutputmgr.h"
#include "dialogs_support.h"
#include "test_environment.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGraphicsView>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTime>
#include <QTimeEdit>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace dialogtests {

template <typename T>
T* Child(QWidget* dialog, const char* name)
{
    return dialog->findChild<T*>(QString::fromLatin1(name));
}

inline void Click(QWidget* dialog, const char* name)
{
    auto* button = Child<QAbstractButton>(dialog, name);
    ASSERT_TRUE(button) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(4, button->height() / 2));
}

inline void PressOk(QDialog* dialog)
{
    QPushButton* ok = Child<QDialogButtonBox>(dialog, "btnBox")->button(QDialogButtonBox::Ok);
    for (int i = 0; i < 100 && !ok->isEnabled(); ++i)
        QTest::qWait(50);
    EXPECT_TRUE(ok->isEnabled());
    QTest::mouseClick(Child<QDialogButtonBox>(dialog, "btnBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// The seam runs one script per menu dialog; boxes are answered Ok / Yes and
// their texts kept.
struct Seam {
    RecordingResponder responder;
    std::function<void(QDialog*)> script;
    QStringList boxes;
    Seam()
    {
        responder.onDialog = [this](QDialog* dialog) {
            if (auto* box = qobject_cast<VRichMessageBox*>(dialog)) {
                boxes << box->findChild<QLabel*>("lblCaption")->text();
                return int(QDialog::Accepted);
            }
            dialog->show();
            if (script)
                script(dialog);
            dialog->hide();
            return dialog->result();
        };
    }

    // The answers the demonstrations give the menu dialogs. `shot` names a
    // picture of the dialog taken before OK (see SaveShot).
    using Script = std::function<void(QDialog*)>;
    static Script Answer(const std::function<void(QDialog*)>& steps, const QString& shot = {})
    {
        return [steps, shot](QDialog* d) {
            steps(d);
            if (!shot.isEmpty()) {
                QTest::qWait(300);
                SaveShot(d, shot);
            }
            PressOk(d);
        };
    }
    static void Tick(QDialog* d, const char* name, bool on)
    {
        if (Child<QAbstractButton>(d, name)->isChecked() != on)
            Click(d, name);
    }
    // The yellow picture as background, for every page or this one.
    Script PictureBackground(bool toAll, const QString& shot = {})
    {
        return Answer([this, toAll](QDialog* d) {
            Click(d, "rbtnPicture");
            responder.files = QStringList{YellowPicture()};
            Click(d, "btnBrowsePicture");
            Tick(d, "cbxApplyToAll", toAll);
        }, shot);
    }
    // The colour clip from `from` to `to` seconds, for this page only.
    Script ClipBackground(int from, int to)
    {
        return Answer([this, from, to](QDialog* d) {
            Click(d, "rbtnVideo");
            responder.files = QStringList{ColourClip()};
            Click(d, "btnBrowseVideo");
            Child<QTimeEdit>(d, "edtEndTime")->setTime(QTime(0, 0, to));
            Child<QTimeEdit>(d, "edtStartTime")->setTime(QTime(0, 0, from));
            Tick(d, "cbxApplyToAll", false);
        });
    }
    // The colour clip's frame at `ms` (a page's still).
    Script FrameBackground(int ms, const std::function<void(QDialog*, int)>& seek)
    {
        return Answer([this, ms, seek](QDialog* d) {
            Click(d, "rbtnVideo");
            responder.files = QStringList{ColourClip()};
            Click(d, "btnBrowseVideo");
            Click(d, "cbxUseVideoFrame");
            seek(d, ms);
        });
    }
    // The two tones from 5 s to 15 s (880 Hz), volume 150, both fades.
    Script Music(const QString& shot = {})
    {
        return Answer([this](QDialog* d) {
            Tick(d, "cbxEnableBGMusic", true);
            responder.files = QStringList{TwoToneMusic()};
            Click(d, "btnBrowse");
            Child<QTimeEdit>(d, "edtEndTime")->setTime(QTime(0, 0, 15));
            Child<QTimeEdit>(d, "edtStartTime")->setTime(QTime(0, 0, 5));
            Child<QSlider>(d, "sldVolume")->setValue(150);
            Tick(d, "cbxFadeIn", true);
            Tick(d, "cbxFadeOut", true);
        }, shot);
    }
    // A thumbnail: the yellow picture, or the colour clip from 2 s.
    Script Thumbnail(bool picture, const QString& shot = {})
    {
        return Answer([this, picture](QDialog* d) {
            Click(d, picture ? "rbtnPicture" : "rbtnVideo");
            responder.files = QStringList{picture ? YellowPicture() : ColourClip()};
            Click(d, picture ? "btnBrowsePicture" : "btnBrowseVideo");
            if (!picture)
                Child<QTimeEdit>(d, "edtStartTime")->setTime(QTime(0, 0, 2));
        }, shot);
    }
};

inline QColor SceneColour(VKMMenuEditWidget& canvas, const QPointF& at)
{
    QGraphicsView* view = canvas.GetView();
    const QImage shot = view->viewport()->grab().toImage();
    return QColor(shot.pixel(view->mapFromScene(at)));
}

inline bool Close(const QColor& c, QRgb want, int tolerance = 60)
{
    return Near(c.rgb(), want, tolerance);
}

// Runs the engine on the output manager's project file; the DVD folder it
// made, or empty (with the run's words in *printed).
inline std::string RunEngine(const CKMOutputMgr& output, std::string* printed)
{
    using namespace testsupport;
    *printed = ShellOutput(ShellQuote(ProgramFolder() + "/mastrel-run") + " " +
                           ShellQuote(output.GetProjectXmlPath().toStdString()) + " 2>&1; echo exit=$?");
    if (printed->find("exit=0") == std::string::npos)
        return std::string();
    std::string dvd = ShellOutput("cd " + ShellQuote(output.GetOutputPath().toStdString()) +
                                  " && ls -d */ 2>/dev/null | head -1");
    while (!dvd.empty() && (dvd.back() == '\n' || dvd.back() == '/'))
        dvd.pop_back();
    return dvd.empty() ? dvd : output.GetOutputPath().toStdString() + "/" + dvd;
}

// The lengths in seconds of title 1's chapters in lsdvd's listing.
inline std::vector<double> FirstTitleChapterLengths(const std::string& titles)
{
    std::istringstream lines(titles);
    std::string line;
    std::vector<double> lengths;
    bool inFirst = false;
    while (std::getline(lines, line)) {
        if (line.find("Title: ") != std::string::npos)
            inFirst = line.find("Title: 01") != std::string::npos;
        int h = 0, m = 0;
        double sec = 0;
        const size_t at = line.find("Length: ");
        if (inFirst && line.find("Chapter:") != std::string::npos && at != std::string::npos &&
            sscanf(line.c_str() + at, "Length: %d:%d:%lf", &h, &m, &sec) == 3)
            lengths.push_back(h * 3600 + m * 60 + sec);
    }
    return lengths;
}

} // namespace dialogtests
