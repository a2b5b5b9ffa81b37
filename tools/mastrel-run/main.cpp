// mastrel-run PROJECT.xml: runs one DVD job of an engine project file the
// way the program does, with the engine loaded through the media manager. It
// prints the stage and progress once a second and exits 0 only when the job
// finished. Ctrl-C cancels the job.
#include "dravik.h"
#include "mastrel.h"
#include "ostra.h"

#include <QGuiApplication>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

using namespace AVBased;

namespace {

std::atomic<bool> g_cancel{false};

void OnSignal(int)
{
    g_cancel = true;
}

std::string ProgramFolder()
{
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return "./";
    std::string exe(buffer, static_cast<size_t>(length));
    return exe.substr(0, exe.rfind('/') + 1);
}

const char* StageName(uint8_t stage)
{
    static const char* const names[] = {"starting", "titles", "menus", "DVD structure", "image or burn"};
    return stage <= 4 ? names[stage] : "unknown";
}

int Fail(const char* what)
{
    fprintf(stderr, "mastrel-run: %s: %s\n", what, GetKalvoException()->GetMessage());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mastrel-run PROJECT.xml\n");
        return 2;
    }
    // A file-size limit fails the write instead of killing the run.
    signal(SIGXFSZ, SIG_IGN);
    // Menu and title timelines may hold text, which is drawn with Qt.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);

    IAVManager* manager = CreateAVManager(ProgramFolder().c_str(), 0);
    if (!manager)
        return Fail("cannot create the media manager");
    auto* creator = static_cast<IMastrel*>(manager->QueryModule("IVantor"));
    if (!creator) {
        int status = Fail("cannot load the engine");
        manager->Release();
        return status;
    }
    int result = 1;
    if (!creator->Create(argv[1])) {
        Fail("cannot create the job");
    } else if (!creator->Start()) {
        Fail("cannot start the job");
    } else {
        signal(SIGINT, OnSignal);
        signal(SIGTERM, OnSignal);
        auto nextLine = std::chrono::steady_clock::now();
        bool cancelAsked = false;
        while (creator->GetStatus()->state == CREATOR_RUNNING) {
            if (g_cancel && !cancelAsked) {
                cancelAsked = true;
                printf("cancelling\n");
                if (!creator->Cancel())
                    fprintf(stderr, "mastrel-run: %s\n", GetKalvoException()->GetMessage());
            }
            if (std::chrono::steady_clock::now() >= nextLine) {
                const CreatorStatus* s = creator->GetStatus();
                printf("stage %d (%s) %5.1f%%\n", s->stage, StageName(s->stage), s->progress);
                fflush(stdout);
                nextLine += std::chrono::seconds(1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const CreatorStatus* s = creator->GetStatus();
        if (s->state == CREATOR_FINISHED) {
            printf("finished\n");
            result = 0;
        } else if (s->state == CREATOR_CANCELLED) {
            printf("cancelled\n");
        } else {
            fprintf(stderr, "mastrel-run: the job failed in stage %d (%s), error %d: %s\n", s->stage,
                    StageName(s->stage), s->error, GetKalvoException()->GetMessage());
        }
    }
    creator->Release();
    manager->Release();
    return result;
}
