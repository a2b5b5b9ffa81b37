// The video editor's flip buttons as the X server shows them: clicked with
// the pointer, the editor closed with a key while the pointer rests on the
// button, then the editor opened for another clip.
#include "VKMVideoEditorDlg.h"
#include "XServerInput.h"
#include "ckmvideoitem.h"
#include "dravik.h"
#include "media_fixtures.h"
#include "released.h"
#include "test_environment.h"

#include <QApplication>
#include <QFile>
#include <QResource>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <X11/keysym.h>

#include <memory>

// One test: the mirror button is clicked through the X server, the editor is closed with Escape
// while the pointer still rests on it, and the editor is then opened for a second clip, where both
// the item's state and the pixels the server shows must be back at rest.
class ScreenVideoEditorTest : public QObject {
    Q_OBJECT
private slots:
    void flipButtonsStartAtRestForTheNextClip()
    {
        // The skin's resource and style sheet are loaded first, so the button is drawn as the
        // program draws it and the grabbed pixels compare the styled button.
        QResource::registerResource(QString::fromStdString(testsupport::ProgramFolder()) + "/skin.rcc");
        QFile css(":/skin.css");
        QVERIFY(css.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
        XServerInput input;
        QString why;
        if (!input.Open(&why))
            QFAIL(qPrintable(why));
        // One media manager serves both clips and the editor; declared first, it outlives them
        // all.
        testsupport::Released<IAVManager> media(CreateAVManager((testsupport::ProgramFolder() + "/").c_str(), 0));
        QTemporaryDir dir;
        mediafixtures::ClipSpec spec;
        spec.sampleRate = 0;
        spec.seconds = 3;
        // Makes a three-second clip in the temporary folder, gives the item the media manager and
        // the clip's path, and reloads its movie info only when OpenSource succeeded; the caller
        // owns the item.
        auto open = [&](const char* name) {
            auto* item = new CKMVideoItem();
            item->SetAVManager(media.get());
            item->SetFilePath(QString::fromStdString(mediafixtures::MakeClip(dir.filePath(name).toStdString(), spec)));
            if (item->OpenSource())
                item->ReloadMovieInfo();
            return std::unique_ptr<CKMVideoItem>(item);
        };
        // Both items are declared before the editor, so they are destroyed after it.
        std::unique_ptr<CKMVideoItem> first = open("first.mp4"), second = open("second.mp4");

        VKMVideoEditorDlg editor;
        editor.SetMediaManager(media.get());
        QVERIFY(editor.StopPlayback(first.get()));
        editor.ShowAndPlay();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto* mirror = editor.findChild<QToolButton*>("btnMirrow");
        QVERIFY(mirror);
        // Waits 300 ms for a repaint, then grabs the button's area from the whole screen (window
        // 0), so the image is what the server shows there, including anything drawn over the
        // button.
        auto onScreen = [&] {
            QTest::qWait(300);
            const QPoint at = mirror->mapToGlobal(QPoint(0, 0));
            return mirror->screen()->grabWindow(0, at.x(), at.y(), mirror->width(), mirror->height()).toImage();
        };
        // The button before any click: the baseline for both later comparisons.
        const QImage rest = onScreen();
        QVERIFY(input.Click(mirror));
        QTRY_VERIFY(editor.GetEditedItem()->IsMirror());
        QVERIFY(onScreen() != rest);
        // Escape goes through the server while the pointer is still over the mirror button.
        input.Key(XK_Escape);
        QTRY_VERIFY(!editor.isVisible());
        // The user goes on elsewhere, then opens the editor for the next clip.
        QWidget elsewhere;
        // Placed 20 px right of the editor, so the click lands in another window and the pointer
        // leaves the button.
        elsewhere.setGeometry(editor.geometry().right() + 20, 10, 120, 80);
        elsewhere.show();
        QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
        QVERIFY(input.Click(&elsewhere));
        elsewhere.hide();

        QVERIFY(editor.StopPlayback(second.get()));
        editor.ShowAndPlay();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // The second clip must start unmirrored, and its button must look exactly as it did before
        // the first click.
        QVERIFY(!editor.GetEditedItem()->IsMirror());
        QCOMPARE(onScreen(), rest);
        // The editor is rejected, then StopPlayback is called with no item.
        editor.reject();
        editor.StopPlayback();
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ScreenVideoEditorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "screen_video_editor_test.moc"
