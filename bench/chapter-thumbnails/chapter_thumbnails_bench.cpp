// Imports one file as a title, opens it in the chapter dialog and times
// "By number" with COUNT chapters, thumbnails included; the question box is
// answered Yes.
#include "CUiSeam.h"
#include "VKMChapterSettingDlg.h"
#include "ckmchapteritem.h"
#include "ckmmediasrcmgr.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>

namespace {
// Every file dialog returns nothing, every dialog is answered Accepted and sounds are ignored, so
// the run never waits for a person.
class YesResponder : public IUiResponder {
public:
    QStringList getOpenFileNames(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString getExistingDirectory(QWidget*, const QString&, const QString&) override { return {}; }
    int answerDialog(QDialog*) override { return QDialog::Accepted; }
    void soundPlayed(const QString&) override {}
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        fprintf(stderr, "usage: chapter-thumbnails-bench FILE COUNT\n");
        return 2;
    }
    // Made absolute so the import does not depend on the working directory.
    const QString file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    // A COUNT that is not a number gives 0.
    const int count = atoi(argv[2]);
    IAVManager* media = CreateAVManager((QCoreApplication::applicationDirPath() + "/").toUtf8().constData(), 0);
    if (!media) {
        fprintf(stderr, "chapter-thumbnails-bench: no media manager\n");
        return 1;
    }
    YesResponder responder;
    // Stays installed for the whole block and is cleared only after the project, sources and
    // dialog are destroyed.
    CUiSeam::setResponder(&responder);
    int status = 0;
    {
        CKMProjectData project;
        project.SetAVManager(media);
        CKMMediaSrcMgr sources;
        sources.SetProjectData(&project);
        sources.SetAVManager(media);
        sources.slot_createTitle();
        // Connected before the import starts, so app.exec returns once all files are done.
        QObject::connect(&sources, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished, &app, &QCoreApplication::quit);
        sources.slot_ImportMediaFiles(QStringList{file}, 0);
        app.exec();
        CKMTitleItem* title = project.GetTitleAt(0);
        // One file should give exactly one source in the title the slot created.
        if (!title || title->GetSourceCount() != 1) {
            fprintf(stderr, "chapter-thumbnails-bench: %s was not imported\n", argv[1]);
            return 1;
        }
        VKMChapterSettingDlg dialog(media);
        dialog.SetProjectData(&project);
        dialog.SetCurrentTitle(title);
        dialog.show();
        dialog.findChild<QRadioButton*>("rbtnInsertEvenly")->setChecked(true);
        dialog.findChild<QSpinBox*>("spbChapterCount")->setValue(count);
        QElapsedTimer clock;
        clock.start();
        // The click runs synchronously, so the timer measures everything the handler does,
        // thumbnails included, before it returns.
        dialog.findChild<QToolButton*>("btnInsertEvenly")->click();
        const double seconds = clock.elapsed() / 1000.0;
        int made = 0;
        for (CKMChapterItem* chapter : dialog.GetCurrentTitle()->GetChapterList())
            if (QImage(chapter->GetThumbnailPath()).size() == QSize(720, 540))
                ++made;
        printf("title_seconds=%.1f chapters=%d thumbnails=%d thumbnail_seconds=%.2f\n",
               title->GetDuration()->GetSeconds(), static_cast<int>(dialog.GetCurrentTitle()->GetChapterCount()), made,
               seconds);
        // Succeeds only when every requested chapter got a thumbnail of the expected size.
        status = made == count ? 0 : 1;
        dialog.reject();
    }
    CUiSeam::setResponder(nullptr);
    media->Release();
    return status;
}
