// Drops every file of a folder on the source list, wired to the media
// source manager as the main window wires it, and waits until every row
// shows its thumbnail. Reports the wall time, the longest stall of the GUI
// thread seen by a 10 ms timer, and how many thumbnail files the rows
// decoded (a refresh must not decode an unchanged thumbnail again).
// DROP_BENCH_CHAPTER_MODE picks how chapters are made (0 per source, as the
// program starts; 2 by count, which grabs chapter pictures at the end).
#include "VKMSourceDataItemWidget.h"
#include "VKMSourceDataWidget.h"
#include "VKMSourceDataWidgetItem.h"
#include "VKMSourcePageWidget.h"
#include "VKMSourceTreeWidget.h"
#include "ckmmediasrcmgr.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: source-drop-bench FOLDER\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    QList<QUrl> urls;
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
        urls << QUrl::fromLocalFile(folder.absoluteFilePath(name));
    const QString programFolder = QCoreApplication::applicationDirPath() + "/";
    IAVManager* media = CreateAVManager(programFolder.toUtf8().constData(), 0);
    if (!media) {
        fprintf(stderr, "source-drop-bench: no media manager\n");
        return 1;
    }
    int status = 0;
    {
        CKMProjectData project;
        project.SetAVManager(media);
        project.SetChapterMode(qEnvironmentVariableIntValue("DROP_BENCH_CHAPTER_MODE"));
        CKMMediaSrcMgr manager;
        manager.SetProjectData(&project);
        manager.SetAVManager(media);
        // Slideshows are drawn on a black frame picture, as the program's skin gives it.
        QTemporaryDir frames;
        for (const auto& frame : {std::make_pair(QSize(720, 540), QString("black4x3.png")),
                                  std::make_pair(QSize(720, 404), QString("black16x9.png"))}) {
            QImage black(frame.first, QImage::Format_RGB32);
            black.fill(Qt::black);
            black.save(frames.filePath(frame.second));
        }
        manager.SetBlackBG4x3Path(frames.filePath("black4x3.png"));
        manager.SetBlackBG16x9Path(frames.filePath("black16x9.png"));
        VKMSourcePageWidget page;
        page.SetProjectData(&project);
        VKMSourceDataWidget* list = page.GetSourceDataWidget();
        QObject::connect(&manager, &CKMMediaSrcMgr::signal_OnSingleFileImportFinished, &page,
                         &VKMSourcePageWidget::slot_OnSingleFileImportFinished);
        QObject::connect(&manager, &CKMMediaSrcMgr::signal_OnSingleFileImportFailed, &page,
                         &VKMSourcePageWidget::slot_OnSingleFileImportFailed);
        QObject::connect(&manager, &CKMMediaSrcMgr::signal_sourceDataChanged, list,
                         &VKMSourceDataWidget::slot_sourceDataChanged);
        QObject::connect(&page, &VKMSourcePageWidget::signal_ImportMediaFiles, &manager,
                         QOverload<QStringList, int, int>::of(&CKMMediaSrcMgr::slot_ImportMediaFiles));
        QObject::connect(list, &VKMSourceDataWidget::signal_AddTitle, &manager,
                         QOverload<bool>::of(&CKMMediaSrcMgr::slot_createTitle));
        list->SetDataSource(&project);
        page.resize(420, 700);
        page.show();

        QElapsedTimer clock, tick;
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (tick.isValid())
                longestGap = std::max(longestGap, tick.elapsed());
            tick.restart();
        });
        int failures = 0;
        bool ended = false;
        QObject::connect(&manager, &CKMMediaSrcMgr::signal_OnSingleFileImportFailed, [&] { ++failures; });
        QObject::connect(&manager, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished, [&] { ended = true; });
        // Done when the import ended, every source row shows a thumbnail and
        // the chapter pictures are in.
        QTimer check;
        check.setInterval(20);
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (!ended || manager.IsMakingChapterPictures())
                return;
            for (VKMSourceDataWidgetItem* title : list->treeWidget()->titleItems())
                for (VKMSourceDataWidgetItem* row : title->childItems())
                    if (!row->itemWidget() || row->itemWidget()->thumbnailLabel()->isHidden())
                        return;
            app.quit();
        });
        // A row whose thumbnail never comes ends the run after ten minutes.
        bool timedOut = false;
        QTimer::singleShot(600000, &app, [&] {
            timedOut = true;
            app.quit();
        });
        auto* data = new QMimeData;
        data->setUrls(urls);
        // The window is laid out and painted first; the measure starts with the drop.
        QTimer::singleShot(500, &app, [&] {
            clock.start();
            ticker.start();
            check.start();
            // The events of a drag from the desktop, in their order.
            QWidget* viewport = list->treeWidget()->viewport();
            QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &enter);
            QDragMoveEvent move(QPoint(20, 20), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
            QDropEvent drop(QPoint(20, 20), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &drop);
        });
        app.exec();
        delete data;
        const double seconds = clock.elapsed() / 1000.0;
        int rows = 0;
        for (VKMSourceDataWidgetItem* title : list->treeWidget()->titleItems())
            rows += title->childCount();
        printf("files=%d rows=%d failed=%d import_seconds=%.2f gui_stall_ms=%lld thumbnail_decodes=%d\n",
               static_cast<int>(urls.size()), rows, failures, seconds,
               static_cast<long long>(std::max<qint64>(0, longestGap - 10)),
               VKMSourceDataItemWidget::thumbnailLoads());
        if (timedOut) {
            int missing = 0;
            for (VKMSourceDataWidgetItem* title : list->treeWidget()->titleItems())
                for (VKMSourceDataWidgetItem* row : title->childItems())
                    missing += !row->itemWidget() || row->itemWidget()->thumbnailLabel()->isHidden();
            fprintf(stderr, "source-drop-bench: import %s, %d rows without their thumbnail after ten minutes\n",
                    ended ? "ended" : "still running", missing);
        }
        status = failures || timedOut ? 1 : 0;
    }
    media->Release();
    return status;
}
