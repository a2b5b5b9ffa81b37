// vindel-play: plays a media file, picture or ".seix" through the player
// with the live effect chain into a window, and reports how it kept time.
#include "live_chain.h"
#include "vindel.h"

#include "lumo.h"
#include "ostra.h"

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

const char* const kUsage =
    "usage: vindel-play SOURCE [--seek MS --snapshot OUT.png] [--effects LIST] [--watermark TEXT]\n"
    "                   [--surface WxH] [--audio null|wav:FILE] [--seconds N] [--stats]\n"
    "  LIST: filter names separated by commas, each with :name=value parameters,\n"
    "        e.g. gray,brightness_contrast:brightness=20:contrast=10,reverse:mirror=1\n";

// seekMs and seconds stay -1 when their option is not given; width and height are the window size
// used when --surface is not given.
struct Options {
    std::string source;
    long seekMs = -1;
    std::string snapshot;
    std::string effects;
    std::string watermark;
    int width = 960;
    int height = 540;
    std::string audio;
    double seconds = -1;
    bool stats = false;
};

int Usage(const std::string& why)
{
    fprintf(stderr, "vindel-play: %s\n%s", why.c_str(), kUsage);
    return 2;
}

bool Parse(int argc, char** argv, Options* o, std::string* why)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Consumes the next argument by advancing i, so the loop does not read the value as an
        // option; on a missing value it returns null and sets the reason.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                *why = a + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        const char* v = nullptr;
        if (a == "--stats") {
            o->stats = true;
        } else if (a == "--seek" || a == "--snapshot" || a == "--effects" || a == "--watermark" ||
                   a == "--surface" || a == "--audio" || a == "--seconds") {
            if (!(v = value()))
                return false;
            char* end = nullptr;
            if (a == "--seek") {
                // The end-pointer check rejects trailing text, so "1500ms" fails, and so does any
                // negative value.
                o->seekMs = strtol(v, &end, 10);
                if (*end || o->seekMs < 0) {
                    *why = "--seek takes milliseconds";
                    return false;
                }
            } else if (a == "--snapshot") {
                o->snapshot = v;
            } else if (a == "--effects") {
                o->effects = v;
            } else if (a == "--watermark") {
                o->watermark = v;
            } else if (a == "--surface") {
                // Accepts e.g. "1280x720"; each side must be from 16 to 8192.
                if (sscanf(v, "%dx%d", &o->width, &o->height) != 2 || o->width < 16 || o->height < 16 ||
                    o->width > 8192 || o->height > 8192) {
                    *why = "--surface takes WxH";
                    return false;
                }
            } else if (a == "--audio") {
                o->audio = v;
                // rfind with position 0 tests only for the prefix "wav:".
                if (o->audio != "null" && o->audio.rfind("wav:", 0) != 0) {
                    *why = "--audio takes null or wav:FILE";
                    return false;
                }
            } else {
                // The remaining option in this group is --seconds; the value must parse completely
                // and be above zero.
                o->seconds = strtod(v, &end);
                if (*end || o->seconds <= 0) {
                    *why = "--seconds takes a positive number";
                    return false;
                }
            }
        } else if (!a.empty() && a[0] == '-') {
            *why = "unknown option " + a;
            return false;
        } else if (o->source.empty()) {
            // The first argument that is not an option is the source; a second one is an error.
            o->source = a;
        } else {
            *why = "one source only";
            return false;
        }
    }
    if (o->source.empty()) {
        *why = "no source";
        return false;
    }
    // The snapshot is taken from the frame at the seek point, so it has no meaning without a seek.
    if (!o->snapshot.empty() && o->seekMs < 0) {
        *why = "--snapshot needs --seek";
        return false;
    }
    return true;
}

std::string ProgramFolder()
{
    char path[4096];
    // readlink does not terminate the text, so at most size-1 bytes are read and the terminator is
    // added below; on failure the current folder is used.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "./";
    path[n] = 0;
    std::string p(path);
    // Keeps the trailing slash, so "/opt/v/vindel-play" gives "/opt/v/".
    return p.substr(0, p.rfind('/') + 1);
}

double CpuSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    // User plus system CPU time of the whole process, all threads included, in seconds.
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// The cores this process may run on (taskset narrows them).
unsigned CoresAllowed()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return std::thread::hardware_concurrency();
    // CPU_COUNT counts the cores in the affinity mask; if the mask cannot be read, the machine's
    // hardware count is used instead.
    return unsigned(CPU_COUNT(&set));
}

const char* PendingMessage()
{
    const char* message = GetKalvoException()->GetMessage();
    // A null or empty message is replaced, so the fprintf callers always get text.
    return message && *message ? message : "unknown error";
}

// Everything the picture callback uses, drawn under one lock as the
// program's video player does.
struct Output {
    std::mutex lock;
    // The chain runs on a copy in the frame's own format, as the program's
    // player runs it; the driver converts once while scaling.
    IImageConverter* converter = CreateImageConverter(kLumoNativeFormat);
    IImageConverter* toArgb = CreateImageConverter(kLumoArgb32);
    LiveChain chain;
    IVideoDriver* driver = nullptr;
    // Indices 2 and 3 hold the surface width and height; main sets them from the window size
    // before playback.
    float viewport[4] = {0, 0, 0, 0};

    ~Output()
    {
        if (driver)
            driver->Release();
        converter->Release();
        toArgb->Release();
    }

    // The frame with the chain applied (owned by the converter).
    IAVFrame* Edited(IAVFrame* frame)
    {
        IAVFrame* edited = converter->Convert(frame);
        if (edited)
            chain.Apply(edited);
        return edited;
    }

    static void OnVideo(void* context, IAVFrame* frame)
    {
        auto* self = static_cast<Output*>(context);
        // The snapshot path in main also goes through Edited, converter and chain under this lock,
        // so the two never use them at once.
        std::lock_guard<std::mutex> guard(self->lock);
        IAVFrame* edited = self->Edited(frame);
        if (!edited || !self->driver)
            return;
        uint32_t w = 0, h = 0;
        edited->GetSize(&w, &h);
        // Fitted into the surface, aspect kept.
        float vw = self->viewport[2], vh = self->viewport[3];
        // max(1u, …) avoids dividing by zero on a zero size. Example: a 720x576 frame in 960x540
        // gives scale = min(1.333, 0.9375) = 0.9375, so dw = 675 and dh = 540.
        float scale = std::min(vw / float(std::max(1u, w)), vh / float(std::max(1u, h)));
        float dw = w * scale, dh = h * scale;
        // Left, top, right and bottom of the centred picture; for the example above that is
        // {142.5, 0, 817.5, 540}.
        const float dst[4] = {(vw - dw) / 2, (vh - dh) / 2, (vw + dw) / 2, (vh + dh) / 2};
        self->driver->SetRect(self->viewport);
        self->driver->BeginFrame();
        self->driver->DrawFrame(edited, nullptr, dst);
        self->driver->EndFrame();
    }
};

} // namespace

int main(int argc, char** argv)
{
    Options o;
    std::string why;
    if (!Parse(argc, argv, &o, &why))
        return Usage(why);
    // Set before the manager and player are created, and it overrides any existing value.
    if (!o.audio.empty())
        setenv("VINDEL_AUDIO", o.audio.c_str(), 1);
    // Chooses the offscreen platform only when there is no display and no platform was chosen, so
    // the tool also runs headless.
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY") && !getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    IAVManager* manager = CreateAVManager(ProgramFolder().c_str(), 0);
    if (!manager) {
        fprintf(stderr, "vindel-play: no media manager: %s\n", PendingMessage());
        return 1;
    }
    int status = 0;
    {
        IAVSource* source = manager->OpenSource(o.source.c_str());
        if (!source) {
            fprintf(stderr, "vindel-play: cannot open %s: %s\n", o.source.c_str(), PendingMessage());
            manager->Release();
            return 1;
        }
        int32_t videoId = -1, audioId = -1;
        // The loop runs from the last stream to the first and each match overwrites, so the first
        // stream of each type wins; the ids stay -1 when there is none of that type.
        if (const KMMovieInfo* movie = source->GetMovie(0))
            for (int i = movie->streamCount - 1; i >= 0; --i) {
                if (movie->streams[i].type == 1)
                    videoId = movie->streams[i].streamId;
                if (movie->streams[i].type == 2)
                    audioId = movie->streams[i].streamId;
            }
        IAVPlaySource* play = source->CreatePlaySource(0, videoId, audioId);
        if (!play) {
            fprintf(stderr, "vindel-play: cannot play %s: %s\n", o.source.c_str(), PendingMessage());
            source->Release();
            manager->Release();
            return 1;
        }

        auto output = std::make_unique<Output>();
        // On failure the filters already made are released later, when output goes out of scope
        // and the chain is destroyed.
        if (!output->chain.SetEffects(manager, o.effects, &why)) {
            play->Release();
            source->Release();
            manager->Release();
            return Usage(why);
        }
        if (!o.watermark.empty())
            output->chain.SetWatermark(manager, o.watermark);

        QWidget window;
        window.setWindowTitle(QString::fromStdString("vindel-play " + o.source));
        window.resize(o.width, o.height);
        window.setStyleSheet("background: black");
        window.show();
        output->viewport[2] = float(o.width);
        output->viewport[3] = float(o.height);
        // The native window handle is passed so the driver draws into this window.
        VindelDriverDesc desc{uintptr_t(window.winId()), 30, 2, 0};
        output->driver = CreateVideoDriver(&desc);

        IPlayer* player = CreatePlayer();
        double seekSeconds = 0;
        // The callback is set before the source, so every frame the player delivers goes through
        // Output.
        player->SetVideoCallback(&Output::OnVideo, output.get());
        if (!player->SetSource(play)) {
            fprintf(stderr, "vindel-play: the player refuses %s: %s\n", o.source.c_str(), PendingMessage());
            status = 1;
        } else {
            player->OpenAudioOutput(2, 44100, 3, 0, 3);
            // Times only the Seek call, for the seek_ms statistic; seekSeconds stays 0 when the
            // player refuses the source.
            auto seekStart = std::chrono::steady_clock::now();
            if (o.seekMs >= 0 && !player->Seek(uint32_t(o.seekMs))) {
                fprintf(stderr, "vindel-play: cannot seek to %ld ms: %s\n", o.seekMs, PendingMessage());
                status = 1;
            }
            seekSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - seekStart).count();
        }
        if (status == 0 && !o.snapshot.empty()) {
            IAVFrame* current = player->GetCurrentFrame();
            if (!current) {
                fprintf(stderr, "vindel-play: no picture at %ld ms\n", o.seekMs);
                status = 1;
            } else {
                std::lock_guard<std::mutex> guard(output->lock);
                // The same edit as in playback, so the snapshot shows the effects and the
                // watermark.
                IAVFrame* edited = output->Edited(current);
                IAVFrame* argb = edited ? output->toArgb->Convert(edited) : nullptr;
                uint32_t w = 0, h = 0;
                int32_t stride = 0;
                uint8_t* bits = argb ? argb->GetPlane(0, nullptr, &stride, nullptr) : nullptr;
                if (argb)
                    argb->GetSize(&w, &h);
                // Copied because the bits belong to the converter's frame. When any conversion
                // step failed, the image is null and is reported as a write failure.
                QImage image = bits ? QImage(bits, int(w), int(h), stride, QImage::Format_RGB32).copy() : QImage();
                // The frame from GetCurrentFrame is released here once the image holds its own
                // copy.
                current->Release();
                if (image.isNull() || !image.save(QString::fromStdString(o.snapshot))) {
                    fprintf(stderr, "vindel-play: cannot write %s\n", o.snapshot.c_str());
                    status = 1;
                }
            }
        }
        // Plays when there is no snapshot, or when a snapshot is paired with --seconds.
        bool playing = status == 0 && (o.snapshot.empty() || o.seconds > 0);
        double wall = 0, cpu = 0;
        if (playing) {
            auto start = std::chrono::steady_clock::now();
            double cpuStart = CpuSeconds();
            player->Play();
            QTimer poll;
            // Checked every 20 ms: the loop quits at the end of the source, when the --seconds
            // limit is reached, or when the window is closed.
            QObject::connect(&poll, &QTimer::timeout, [&] {
                double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (player->IsEnd() || (o.seconds > 0 && elapsed >= o.seconds) || !window.isVisible())
                    app.quit();
            });
            poll.start(20);
            app.exec();
            wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            cpu = CpuSeconds() - cpuStart;
        }
        VindelPlayStats stats{};
        // Read even when nothing played, so --stats then shows the counters as the player holds
        // them.
        player->GetStats(&stats);
        player->Release();
        if (o.stats) {
            printf("presented %u\ndropped %u\nworst_late_ms %d\nunderruns %u\nwall_s %.3f\ncpu_s %.3f\ncores %u\n",
                   stats.presented, stats.dropped, stats.worstLateMs, stats.underruns, wall, cpu, CoresAllowed());
            if (o.seekMs >= 0)
                printf("seek_ms %.1f\n", seekSeconds * 1000);
        }
        // The player is released first, then Output with its driver, converters and chain, then
        // the play source and source; the manager goes last.
        output.reset();
        play->Release();
        source->Release();
    }
    manager->Release();
    return status;
}
