#include "seix_commands.h"

#include "base_exception.h"
#include "brio.h"
#include "clip_source.h"
#include "media_probe.h"
#include "number_text.h"
#include "ostra.h"
#include "seix_file.h"
#include "tessar.h"
#include "timeline_renderer.h"
#include "xml_guard.h"

#include <QFileInfo>
#include <QImage>

#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>
#include <unistd.h>

namespace seixtool {

namespace {

int Fail(const std::string& message)
{
    fprintf(stderr, "seix: %s\n", message.c_str());
    return 1;
}

int FailPending()
{
    return Fail(GetKalvoException()->GetMessage());
}

std::string Seconds(int64_t us)
{
    return MediaCore::FixedText(us / 1e6, 3);
}

volatile sig_atomic_t stopSignal = 0;

void OnStopSignal(int signo)
{
    stopSignal = signo;
}

// SIGINT and SIGTERM stop the converter, so its tasks remove their partial
// files, instead of ending the process in the middle of one.
void CatchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The error the converter logged for the failed task of `source` (its
// worker thread's pending error is gone by the time the task ends), or "".
std::string LoggedFailure(const std::string& source)
{
    const std::streamoff kTail = 1 << 20;
    std::ifstream log(GetKalvoLogger()->GetLogPath(), std::ios::binary);
    log.seekg(0, std::ios::end);
    std::streamoff size = log.tellg();
    log.seekg(size > kTail ? size - kTail : 0);
    std::string marker = "conversion of " + source + " failed: ";
    std::string line, found;
    while (std::getline(log, line)) {
        size_t at = line.find(marker);
        if (at != std::string::npos)
            found = line.substr(at + marker.size());
    }
    return found;
}

// Letterboxes or pillarboxes a clip so that its picture keeps its display
// aspect on a 4:3 title: the renderer fills the title with whatever it gets.
void FitDisplayAspect(const MediaCore::MediaProbe* probe, const MediaCore::ClipSource& source,
                      MediaCore::SeixClip* clip)
{
    // The shape of one pixel as shown; a picture's pixels are square.
    double pixel = 1.0;
    if (const MediaCore::StreamProbe* v = probe ? probe->Select(1, -2) : nullptr) {
        pixel = av_q2d(v->sampleAspect) > 0 ? av_q2d(v->sampleAspect) : 1.0;
        if (v->rotation == 90 || v->rotation == 270)
            pixel = 1.0 / pixel;
    }
    const double title = 4.0 / 3.0;
    double w = source.Width();
    double h = source.Height();
    if (w <= 0 || h <= 0)
        return;
    double shown = w * pixel / h;
    if (shown > title * 1.01) {
        // Even, so an interlaced picture's fields keep their lines.
        int pad = static_cast<int>(std::lround((w * pixel / title - h) / 4)) * 2;
        clip->pad[1] = clip->pad[3] = pad;
    } else if (shown < title / 1.01) {
        int pad = static_cast<int>(std::lround((title * h / pixel - w) / 2));
        clip->pad[0] = clip->pad[2] = pad;
    }
}

// A media file's length from its streams as the program's import probe
// measures them, not from the container's declared length, which a damaged
// file may give as days for a clip of seconds. As the renderer counts it:
// the pictures, or the sound where it runs on past them by more than an
// encoder's padding. -1 (to the source's end) when the probe finds none.
int32_t ProbedLengthMs(const MediaCore::MediaProbe& probe)
{
    const double kSoundOverrun = 0.1;
    const MediaCore::StreamProbe* video = probe.Select(1, -2);
    const MediaCore::StreamProbe* audio = probe.Select(2, -2);
    double seconds = video ? video->durationSec : 0.0;
    if (audio && audio->durationSec > seconds + kSoundOverrun)
        seconds = audio->durationSec;
    return seconds > 0 && seconds < INT32_MAX / 1000.0 ? static_cast<int32_t>(std::lround(seconds * 1000)) : -1;
}

} // namespace

int Make(const std::vector<std::string>& args)
{
    std::string out;
    std::vector<std::string> inputs;
    int standard = 0;  // 1 PAL, 2 NTSC
    for (const std::string& a : args) {
        if (a == "--pal")
            standard = 1;
        else if (a == "--ntsc")
            standard = 2;
        else if (out.empty())
            out = a;
        else
            inputs.push_back(a);
    }
    if (out.empty() || inputs.empty())
        return Fail("make needs OUT.seix and at least one input");
    try {
        MediaCore::SeixTimeline t;
        if (standard) {
            t.hasFrameRate = true;
            t.frameRate = standard == 1 ? 25.0 : 29.97;
            t.hasOutputSize = true;
            t.outputSize[0] = 720;
            t.outputSize[1] = standard == 1 ? 576 : 480;
        }
        for (const std::string& name : inputs) {
            std::string written;
            if (!KalvoBased::XmlWritableValue(name, &written))
                return Fail(name + ": the name is not UTF-8 text, and a timeline holds only UTF-8 names");
            // Timelines store absolute paths.
            std::string input = QFileInfo(QString::fromUtf8(name.c_str())).absoluteFilePath().toUtf8().toStdString();
            MediaCore::SeixSegment s;
            s.clip.source = input;
            if (MediaCore::IsSeixName(input)) {
                s.clip.importer = std::string("SimpleEditImporter");
            } else if (MediaCore::IsPictureFile(input)) {
                s.clip.importer = std::string("ImageImporter");
                s.clip.endMs = 5000;  // a picture shows for five seconds
            } else {
                s.clip.importer = std::string("FFImporter");
            }
            // Every input must open, pictures included.
            auto source = MediaCore::OpenClipSource(input, s.clip.importer, MediaCore::ClipOptions(), {});
            std::optional<MediaCore::MediaProbe> probe;
            if (*s.clip.importer == "FFImporter") {
                probe = MediaCore::ProbeMedia(input);
                s.clip.endMs = ProbedLengthMs(*probe);
            }
            if (standard && source->HasVideo())
                FitDisplayAspect(probe ? &*probe : nullptr, *source, &s.clip);
            t.segments.push_back(s);
        }
        // Opening the whole timeline checks it before the file is written.
        MediaCore::TimelineRenderer check(t, {});
        MediaCore::SaveSeixFile(t, out);
        printf("%s: %zu clips, %s s\n", out.c_str(), t.segments.size(), Seconds(check.LengthUs()).c_str());
        return 0;
    } catch (const CBaseException& e) {
        return Fail(e.message());
    }
}

int Info(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return Fail("info needs one FILE.seix");
    try {
        auto r = MediaCore::TimelineRenderer::OpenFile(args[0]);
        const MediaCore::SeixTimeline& t = r->Timeline();
        printf("type %d, %dx%d, %d/%d fps, %d clips, duration %s s\n", t.type, r->Width(), r->Height(),
               r->FrameRate().num, r->FrameRate().den, r->SegmentCount(), Seconds(r->LengthUs()).c_str());
        for (int i = 0; i < r->SegmentCount(); ++i) {
            const MediaCore::SeixClip& c = t.segments[i].clip;
            printf("clip %d: %s [%d..%d ms] at %s s for %s s, %zu elements\n", i, c.source.c_str(), c.startMs,
                   c.endMs, Seconds(r->SegmentStartUs(i)).c_str(), Seconds(r->SegmentLengthUs(i)).c_str(),
                   t.segments[i].elements.size());
        }
        return 0;
    } catch (const CBaseException& e) {
        return Fail(e.message());
    }
}

int Convert(const std::vector<std::string>& args)
{
    std::vector<std::string> files;
    std::string profilePath;
    int processes = 1;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--profile" && i + 1 < args.size())
            profilePath = args[++i];
        else if (args[i] == "--processes" && i + 1 < args.size())
            processes = atoi(args[++i].c_str());
        else
            files.push_back(args[i]);
    }
    if (files.empty() || files.size() % 2 != 0 || profilePath.empty() || processes < 1)
        return Fail("convert needs IN.seix OUT.mpg pairs and --profile FILE.xml");
    CatchStopSignals();
    IProfile* profile = CreateProfile();
    if (!profile || !profile->LoadFromFile(profilePath.c_str()))
        return FailPending();
    IAVConverter* converter = CreateAVConverter(nullptr);
    converter->SetRunMode(1);
    // Any task may use every core; the converter shares them among the
    // tasks running at the time.
    converter->SetCpuCores(static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency())));
    converter->SetMaxProcesses(processes);
    int status = 0;
    std::vector<int32_t> tasks;
    for (size_t i = 0; i < files.size(); i += 2) {
        int32_t index = converter->AddTask(files[i].c_str(), files[i + 1].c_str(), profile, 0, 0);
        if (index < 0) {
            status = FailPending();
            break;
        }
        tasks.push_back(index);
    }
    if (status == 0 && !converter->Start())
        status = FailPending();
    if (status == 0) {
        double shown = -1;
        // Polled often: the job's end is seen at once, not up to a poll later.
        while (converter->IsBusy() && !stopSignal) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            double sum = 0;
            for (int32_t t : tasks) {
                double value = 0;
                __atomic_load(&converter->GetTaskInfo(t)->progress, &value, __ATOMIC_ACQUIRE);
                sum += value;
            }
            double progress = sum / tasks.size();
            if (progress - shown >= 5.0) {
                printf("progress %s%%\n", MediaCore::FixedText(progress, 1).c_str());
                fflush(stdout);
                shown = progress;
            }
        }
        if (stopSignal) {
            // A task stuck in a system call never sees the stop; the signal
            // is honoured all the same.
            std::thread([signo = static_cast<int>(stopSignal)] {
                std::this_thread::sleep_for(std::chrono::seconds(20));
                fprintf(stderr, "seix: a task did not stop within 20 s; ending without it\n");
                _exit(128 + signo);
            }).detach();
            converter->Stop(1);
            fprintf(stderr, "seix: stopped by %s; unfinished outputs are not written\n",
                    stopSignal == SIGINT ? "SIGINT" : "SIGTERM");
            status = 128 + stopSignal;
        }
        for (size_t i = 0; i < tasks.size() && !stopSignal; ++i) {
            const ConverterTaskInfo* info = converter->GetTaskInfo(tasks[i]);
            std::string why = info->state == kTaskFailed ? LoggedFailure(files[i * 2]) : "";
            if (!why.empty()) {
                fprintf(stderr, "seix: converting %s failed: %s\n", files[i * 2].c_str(), why.c_str());
                status = 1;
            } else if (info->state != kTaskFinished) {
                fprintf(stderr, "seix: converting %s failed (state %u); see the log %s\n", files[i * 2].c_str(),
                        info->state, GetKalvoLogger()->GetLogPath());
                status = 1;
            } else {
                printf("%s: done in %s s\n", files[i * 2 + 1].c_str(), MediaCore::FixedText(info->elapsedMs / 1000.0, 1).c_str());
            }
        }
    }
    converter->Release();
    profile->Release();
    return status;
}

int Frame(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        return Fail("frame needs IN.seix MS OUT.png");
    try {
        auto r = MediaCore::TimelineRenderer::OpenFile(args[0]);
        MediaCore::Picture picture = r->VideoAt(atoll(args[1].c_str()) * 1000);
        QImage image = MediaCore::ImageView(picture).copy();
        if (!image.save(QString::fromUtf8(args[2].c_str())))
            return Fail("cannot write " + args[2]);
        return 0;
    } catch (const CBaseException& e) {
        return Fail(e.message());
    }
}

} // namespace seixtool
