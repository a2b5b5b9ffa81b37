// frameplayer-bench CLIP [SECONDS]: plays a video item through VKMFramePlayer
// with the live processors (brightness/contrast, gray, mirror, text and
// picture watermarks) in a 960x540 window, hides and shows it once a second
// as a page switch does, and prints what the player presented and the GUI
// thread's longest stall (the largest gap between 5 ms timer ticks).
#include "ckmimgwatermarkproc.h"
#include "ckmtextwatermarkproc.h"
#include "ckmvideoitem.h"
#include "ckmvideoplayer.h"
#include "dravik.h"
#include "kmvideoeffectcontext.h"
#include "vindel.h"
#include "vkmframeplayer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Opens the clip, turns on each live processor, and plays it under two timers until SECONDS pass
// or the media ends, then prints the player's stats. Returns 1 when the clip or the player refuses
// it.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: frameplayer-bench CLIP [SECONDS]\n");
        return 2;
    }
    // SECONDS defaults to 15. atof gives 0 for a non-number, which ends the run at the first tick.
    const double seconds = argc > 2 ? atof(argv[2]) : 15.0;
    const QString programFolder = QCoreApplication::applicationDirPath() + "/";
    IAVManager* media = CreateAVManager(programFolder.toUtf8().constData(), 0);
    if (!media) {
        fprintf(stderr, "frameplayer-bench: no media manager\n");
        return 1;
    }
    int status = 0;
    {
        CKMVideoItem item;
        item.SetAVManager(media);
        item.SetFilePath(QString::fromLocal8Bit(argv[1]));
        if (!item.OpenSource()) {
            fprintf(stderr, "frameplayer-bench: cannot open %s\n", argv[1]);
            media->Release();
            return 1;
        }
        item.ReloadMovieInfo();
        item.SetBrightness(10);
        item.SetContrast(20);
        item.SetFilterIndex(3);
        item.SetMirror(true);
        item.SetTextWatermarkOn(true);
        item.SetWatermarkText("BENCH");
        item.SetTextFontSize(48);
        item.SetTextX(24);
        item.SetTextY(24);
        // The picture watermark is a 64x64 white square at alpha 160. It is rewritten to the temp
        // folder on each run and matches the watermark size set below.
        const QString logo = QDir::tempPath() + "/frameplayer-bench-logo.png";
        QImage square(64, 64, QImage::Format_ARGB32);
        square.fill(QColor(255, 255, 255, 160));
        square.save(logo);
        item.SetPicWatermarkOn(true);
        item.SetPicWatermarkPath(logo);
        item.SetPicWatermarkX(200);
        item.SetPicWatermarkY(24);
        item.SetPicWatermarkWidth(64);
        item.SetPicWatermarkHeight(64);

        KMVideoEffectContext video(media);
        CKMTextWatermarkProc text(media);
        CKMImgWatermarkProc picture(media);
        VKMFramePlayer player;
        player.resize(960, 540);
        player.show();
        player.SetVideoEffect(&video);
        player.SetTextWatermark(&text);
        player.SetImgWatermark(&picture);
        player.AttachWindow();
        if (!player.OpenSource(&item)) {
            fprintf(stderr, "frameplayer-bench: the player refuses %s\n", argv[1]);
            status = 1;
        } else {
            QElapsedTimer clock;
            clock.start();
            qint64 lastTick = 0, worstStall = 0, worstSwitch = 0;
            int switches = 0;
            QTimer ticker;
            ticker.setTimerType(Qt::PreciseTimer);
            // Each 5 ms tick records the gap since the previous tick; a gap of 180 ms means the
            // GUI thread was busy that long. The event loop stops at the time limit or at end of
            // media.
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                const qint64 now = clock.elapsed();
                worstStall = std::max(worstStall, now - lastTick);
                lastTick = now;
                if (now >= seconds * 1000 || player.IsEndOfMedia())
                    app.quit();
            });
            // A page switch: the page hides (the player stops being shown)
            // and comes back, and the window is laid out anew.
            QTimer pages;
            // Every second the player pauses, hides, shows, resizes and plays again. The size
            // alternates, starting at 800x450 because switches starts at 0, then 960x540.
            QObject::connect(&pages, &QTimer::timeout, [&] {
                QElapsedTimer took;
                took.start();
                player.Pause();
                player.hide();
                player.show();
                player.resize(switches % 2 ? 960 : 800, switches % 2 ? 540 : 450);
                player.Play();
                ++switches;
                worstSwitch = std::max(worstSwitch, took.elapsed());
            });
            player.Play();
            // lastTick is taken after Play, so the first gap does not include the player's
            // startup.
            lastTick = clock.elapsed();
            ticker.start(5);
            pages.start(1000);
            app.exec();
            // The stats are read before Stop is called.
            VindelPlayStats stats{};
            player.GetVideoPlayer()->GetPlayStats(&stats);
            player.Stop();
            printf("presented %u\ndropped %u\nworst_late_ms %d\nwall_s %.3f\npage_switches %d\n"
                   "worst_switch_ms %lld\ngui_stall_ms %lld\n",
                   stats.presented, stats.dropped, stats.worstLateMs, clock.elapsed() / 1000.0, switches,
                   static_cast<long long>(worstSwitch), static_cast<long long>(worstStall));
        }
        // Passing null detaches the item from the player, including after a refused open.
        player.OpenSource(nullptr);
    }
    // The media manager is released last, after everything built on it has gone.
    media->Release();
    return status;
}
