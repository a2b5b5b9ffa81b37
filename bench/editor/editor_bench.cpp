// editor-bench CLIP: opens CLIP in the video editor with crop, brightness,
// "Gray", mirror and a text watermark, plays it to the end with both
// previews drawn, and reports pictures dropped and CPU time against
// `ffmpeg -re` running the same chain split into two scaled outputs. Then
// 20 trim-bar clicks, each timed from the release to the new picture on
// screen, against `ffmpeg -ss T -i CLIP -frames:v 1 -f null -`.
#include "VKMVideoEditorDlg.h"
#include "VKMVideoTrimBar.h"
#include "ckmvideoitem.h"
#include "ckmvideoplayer.h"
#include "dravik.h"
#include "vindel.h"
#include "veditoreffectplayer.h"
#include "vkmframeplayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QResource>
#include <QThread>

#include <sched.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

// User plus system time, in seconds. For RUSAGE_CHILDREN this covers only children that have
// already been waited for.
double CpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Keeps the event loop running for about ms milliseconds, with 2 ms sleeps so the wait does not
// spin a core.
void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

// The count VindelCopySurface reports for the widget's native window. Callers use the difference
// between two reads as the number of paints between them.
uint32_t Paints(QWidget* w)
{
    QImage image;
    uint32_t count = 0;
    VindelCopySurface(uintptr_t(w->winId()), &image, &count);
    return count;
}

// Wall seconds and CPU seconds of an ffmpeg run.
bool RunFfmpeg(const QStringList& args, double* wall, double* cpu)
{
    // Snapshot before the child starts. After waitForFinished reaps it, the difference is that one
    // run's CPU.
    const double before = CpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start("ffmpeg", QStringList{"-nostdin", "-loglevel", "error"} + args);
    // Waits up to ten minutes. A timeout or a non-zero exit counts as failure, but wall and CPU
    // are still written.
    const bool ok = p.waitForFinished(600000) && p.exitCode() == 0;
    *wall = t.elapsed() / 1000.0;
    *cpu = CpuSeconds(RUSAGE_CHILDREN) - before;
    return ok;
}

void Click(QWidget* w, QPoint at)
{
    // Press and release are delivered synchronously, one after the other, at the same point.
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: editor-bench CLIP\n");
        return 2;
    }
    const QString clip = QString::fromLocal8Bit(argv[1]);
    const QString folder = QCoreApplication::applicationDirPath();
    // The skin stylesheet is applied only if the resource file registers and the stylesheet opens;
    // otherwise the default look is kept.
    if (QResource::registerResource(folder + "/skin.rcc")) {
        QFile css(":/skin.css");
        if (css.open(QIODevice::ReadOnly))
            app.setStyleSheet(QString::fromUtf8(css.readAll()));
    }
    // Cores this process may run on, beside the machine's total, since affinity limits the CPU
    // comparison.
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof(set), &set);
    std::printf("cores: %d usable (%d on the machine)\n", CPU_COUNT(&set), QThread::idealThreadCount());

    IAVManager* media = CreateAVManager((folder + "/").toUtf8().constData(), 0);
    auto item = std::make_unique<CKMVideoItem>();
    item->SetAVManager(media);
    item->SetFilePath(clip);
    if (!item->OpenSource()) {
        std::fprintf(stderr, "editor-bench: cannot open %s\n", argv[1]);
        return 1;
    }
    item->ReloadMovieInfo();
    const int W = int(item->GetWidth()), H = int(item->GetHeight());
    const double length = item->GetDuration()->GetSeconds();

    VKMVideoEditorDlg editor(nullptr);
    editor.SetMediaManager(media);
    editor.StopPlayback(item.get());
    IKMVideoEditInfo* edit = editor.GetEditedItem();
    // Centred crop of three quarters of each side. Example: 1920 by 1080 gives cx=240, cy=135,
    // cw=1440, ch=810, so the rectangle runs from (240,135) to (1680,945).
    const int cx = W / 8, cy = H / 8, cw = W * 3 / 4, ch = H * 3 / 4;
    edit->SetCropRect(float(cx), float(cy), float(cx + cw), float(cy + ch));
    edit->SetBrightness(20);
    edit->SetFilterIndex(3);
    edit->SetMirror(true);
    edit->SetTextWatermarkOn(true);
    edit->SetWatermarkText("BENCH");
    edit->SetTextX(24);
    edit->SetTextY(24);

    // Playback: both previews drawn every picture.
    const double cpu0 = CpuSeconds(RUSAGE_SELF);
    QElapsedTimer wallTimer;
    wallTimer.start();
    editor.ShowAndPlay();
    VKMFramePlayer* player = editor.framePlayer();
    // Baselines are taken after ShowAndPlay, so the paints that follow count only playback.
    const uint32_t paints0 = Paints(player), outPaints0 = Paints(editor.effectPlayer());
    VindelPlayStats stats{};
    // Capped at the clip length plus 20 seconds. After the first second, the loop ends once the
    // run state is non-zero or the media has ended.
    while (wallTimer.elapsed() < (length + 20.0) * 1000.0) {
        Pump(100);
        player->GetVideoPlayer()->GetPlayStats(&stats);
        if (wallTimer.elapsed() > 1000 && (player->GetRunState() != 0 || player->IsEndOfMedia()))
            break;
    }
    const double wall = wallTimer.elapsed() / 1000.0;
    const double cpu = CpuSeconds(RUSAGE_SELF) - cpu0;
    const uint32_t shown = Paints(player) - paints0, outShown = Paints(editor.effectPlayer()) - outPaints0;
    // With no pictures counted, the share is 100 percent. Example: 990 presented and 10 dropped
    // give 1.00 percent.
    const double droppedShare = stats.presented + stats.dropped
                                    ? 100.0 * stats.dropped / double(stats.presented + stats.dropped)
                                    : 100.0;

    // The same chain in ffmpeg, in real time, split into two scaled outputs.
    const QString chain =
        QString("[0:v]crop=%1:%2:%3:%4,eq=brightness=0.2,hue=s=0,hflip,"
                "drawtext=text=BENCH:fontsize=32:x=24:y=24:fontcolor=green,split=2[a][b];"
                "[a]scale=456:-2[o1];[b]scale=456:-2[o2]")
            .arg(cw).arg(ch).arg(cx).arg(cy);
    double fWall = 0, fCpu = 0;
    // -re reads the input at its native rate. The two null outputs take the two scaled branches,
    // each 456 wide with an even height that keeps the aspect ratio.
    const bool fOk = RunFfmpeg({"-re", "-i", clip, "-filter_complex", chain, "-map", "[o1]", "-f", "null", "-",
                                "-map", "[o2]", "-f", "null", "-"},
                               &fWall, &fCpu);

    std::printf("editor      : %u presented, %u dropped (%.2f %%), worst late %d ms, surfaces painted %u / %u, "
                "CPU %.2f s (wall %.2f s)\n",
                stats.presented, stats.dropped, droppedShare, stats.worstLateMs, shown, outShown, cpu, wall);
    std::printf("ffmpeg -re  : CPU %.2f s (wall %.2f s)%s\n", fCpu, fWall, fOk ? "" : " FAILED");
    // The ratio reads 0 when ffmpeg used no measurable CPU.
    std::printf("CPU ratio editor / ffmpeg: %.2f (goal <= 1.5); dropped %.2f %% (goal <= 1 %%)\n",
                fCpu > 0 ? cpu / fCpu : 0.0, droppedShare);

    // Trim-bar clicks: release to new picture shown.
    if (player->GetRunState() == 0)
        editor.on_btnPlay_clicked(false);
    Pump(500);
    VKMVideoTrimBar* bar = editor.trimBar();
    double editorSum = 0, ffmpegSum = 0;
    int timed = 0;
    for (int i = 0; i < 20; ++i) {
        // Because 7 and 20 share no factor, (i*7)%20 visits each of 0 to 19 exactly once, so the
        // clicks cover fractions from 0.05 to 0.95 out of order. Example: i=1 gives 0.05 +
        // 0.9*7/19, about 0.38.
        const double f = 0.05 + 0.9 * ((i * 7) % 20) / 19.0;
        const uint32_t before = Paints(player);
        QElapsedTimer t;
        t.start();
        Click(bar, QPoint(bar->PointOfFraction(f), bar->height() / 2));
        // Waits for the paint count to change, or 5 seconds. A click that never repaints therefore
        // adds up to 5 seconds to the mean.
        while (Paints(player) == before && t.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        const double seconds = t.nsecsElapsed() / 1e9;
        double fw = 0, fc = 0;
        // ffmpeg seeks to the same second, to three decimals; only its wall time enters the
        // comparison.
        RunFfmpeg({"-ss", QString::number(f * length, 'f', 3), "-i", clip, "-frames:v", "1", "-f", "null", "-"}, &fw,
                  &fc);
        editorSum += seconds;
        ffmpegSum += fw;
        ++timed;
        // Lets the picture settle before the next click is measured.
        Pump(150);
    }
    std::printf("trim-bar seek: mean %.1f ms over %d clicks; ffmpeg -ss: mean %.1f ms; ratio %.2f (goal <= 1.0)\n",
                1000 * editorSum / timed, timed, 1000 * ffmpegSum / timed, ffmpegSum > 0 ? editorSum / ffmpegSum : 0.0);
    editor.StopPlayback();
    return 0;
}
