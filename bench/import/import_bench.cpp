// Imports every file of a folder through the media source manager into one
// title, as the program does, and reports the wall time and the longest
// stall of the GUI thread seen by a 10 ms timer.
#include "ckmmediasrcmgr.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: import-bench FOLDER\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    QStringList files;
    // Only files directly in the folder, sorted by name; subfolders are not searched.
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
        files << folder.absoluteFilePath(name);
    QString programFolder = QCoreApplication::applicationDirPath() + "/";
    IAVManager* media = CreateAVManager(programFolder.toUtf8().constData(), 0);
    if (!media) {
        fprintf(stderr, "import-bench: no media manager\n");
        return 1;
    }
    int status = 0;
    {
        CKMProjectData project;
        project.SetAVManager(media);
        CKMMediaSrcMgr manager;
        manager.SetProjectData(&project);
        manager.SetAVManager(media);
        // The title exists before the import, so all files go into title 0, which the report
        // reads.
        manager.slot_createTitle();

        QElapsedTimer clock, tick;
        // Longest interval between two ticker timeouts. The first timeout only starts the tick
        // clock.
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (tick.isValid())
                longestGap = std::max(longestGap, tick.elapsed());
            tick.restart();
        });
        int failures = 0;
        // Each failed file is counted, and any failure makes the exit status 1.
        QObject::connect(&manager, &CKMMediaSrcMgr::signal_OnSingleFileImportFailed, [&] { ++failures; });
        // app.exec returns once the manager reports that every file is finished.
        QObject::connect(&manager, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished, &app, &QCoreApplication::quit);
        clock.start();
        ticker.start();
        manager.slot_ImportMediaFiles(files, 0);
        app.exec();
        double seconds = clock.elapsed() / 1000.0;
        // The report subtracts the 10 ms interval and never goes below 0. Example: a 37 ms gap
        // reports 27 ms of stall.
        printf("files=%d imported=%d failed=%d import_seconds=%.2f gui_stall_ms=%lld\n", files.size(),
               project.GetTitleAt(0)->GetSourceCount(), failures, seconds,
               static_cast<long long>(std::max<qint64>(0, longestGap - 10)));
        status = failures ? 1 : 0;
    }
    media->Release();
    return status;
}
