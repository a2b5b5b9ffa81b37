// runner-demo OUT_FOLDER: makes two short PAL clips with ffmpeg, authors them
// with the dvdauthor of the program folder through the engine's child-process
// runner, appends dvdauthor's output to "author.log" in the log folder, and
// prints the titles lsdvd finds. Exit status 0 only when all of it worked.
#include "base_exception.h"
#include "csubprocessrunner.h"
#include "cutils.h"
#include "sysutils.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

using namespace AVBased;
using namespace KalvoBased;

namespace {

// Wraps text in double quotes so that a path containing spaces reaches the program as one argument
// of the command line.
std::string Quote(const std::string& text)
{
    return "\"" + text + "\"";
}

// Runs one command to its end; returns the runner's final state.
uint8_t RunToEnd(const std::string& command, const char* logName, bool showProgress)
{
    // The runner is built from the whole command text. It is polled every 100 ms until
    // PollSubProcess returns false, so this call blocks its caller for the whole run; only then
    // are the output and the final state read.
    CSubProcessRunner runner(command.c_str());
    while (runner.PollSubProcess()) {
        if (showProgress)
            printf("\r  progress %3.0f%%", runner.Progress()), fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Printed after the loop whatever the last polled value was, and also when the command failed,
    // so the progress line always ends with a newline.
    if (showProgress)
        printf("\r  progress 100%%\n");
    if (logName) {
        // The folder text is joined to the name with no separator added, as main also does when it
        // prints the log path.
        std::string logPath = GetLogFolder() + logName;
        // The custom deleter calls Release on the stream, so it is returned on every way out of
        // this block, including a failed append.
        std::unique_ptr<CFileStream, void (*)(CFileStream*)> log(OpenLogForAppend(logPath.c_str()),
                                                                  [](CFileStream* s) { s->Release(); });
        // The output is appended only after the child has ended. A failed append is reported but
        // does not change the state returned.
        if (!AppendStream(runner.Output(), log.get()))
            fprintf(stderr, "could not append to %s\n", logPath.c_str());
    }
    return runner.State();
}

} // namespace

int main(int argc, char** argv)
{
    // Exit status 2 means wrong usage, 1 means any failure thrown as CBaseException below, and 0
    // means every step worked.
    if (argc != 2) {
        fprintf(stderr, "usage: runner-demo OUT_FOLDER\n");
        return 2;
    }
    try {
        // The trailing separator is removed so that the "/clip1.mpg"-style suffixes join with
        // exactly one slash.
        std::string out = ExcludeTrailingSeparator(expand_path(argv[1]));
        create_directory(out.c_str());
        std::string clips[2] = {out + "/clip1.mpg", out + "/clip2.mpg"};
        const char* patterns[2] = {"testsrc2", "smptebars"};
        // Each clip is 3 s of a lavfi test pattern at 720x576 and 25 fps with a 440 Hz tone.
        // -nostdin keeps ffmpeg off the terminal, and -y overwrites clips from an earlier run.
        for (int i = 0; i < 2; ++i) {
            printf("making %s\n", clips[i].c_str());
            std::string command = std::string("ffmpeg -nostdin -y -loglevel error -f lavfi -i ") + patterns[i] +
                                  "=size=720x576:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 -t 3"
                                  " -target pal-dvd -ac 2 -aspect 4:3 " +
                                  Quote(clips[i]);
            // No log name and no progress, so ffmpeg's output is not kept; only the final state
            // decides.
            if (RunToEnd(command, nullptr, false) != SUBPROCESS_SUCCEEDED)
                KALVO_THROW(KALVO_ERR_FAILED, "Err: ffmpeg could not make " + clips[i], "tools\\runner-demo");
        }
        std::string dvd = out + "/DVD";
        RemovePath(dvd.c_str()); // dvdauthor appends titlesets to an existing folder
        std::string xml = out + "/author.xml";
        FILE* file = fopen(xml.c_str(), "w");
        if (!file)
            KALVO_THROW(KALVO_ERR_WRITE, "Can't save to file", "tools\\runner-demo");
        // One titleset with two titles: the first clip gets chapter marks at 0 and 1.5 s, and the
        // second clip one chapter.
        fprintf(file,
                "<dvdauthor dest=\"%s\">\n  <vmgm><menus><video format=\"pal\"/></menus></vmgm>\n  <titleset>\n    <titles>\n"
                "      <video format=\"pal\" aspect=\"4:3\"/>\n      <audio format=\"ac3\" lang=\"en\"/>\n"
                "      <pgc><vob file=\"%s\" chapters=\"00:00:00,00:00:01.500\"/></pgc>\n"
                "      <pgc><vob file=\"%s\"/></pgc>\n    </titles>\n  </titleset>\n</dvdauthor>\n",
                dvd.c_str(), clips[0].c_str(), clips[1].c_str());
        // Closed before dvdauthor starts, so the whole file is on disk when it is read.
        fclose(file);

        printf("authoring %s\n", dvd.c_str());
        // "-x" and the path are quoted together as one argument, e.g. "-x/out/author.xml".
        std::string command = Quote(GetModuleFolder() + kDvdauthorProgram) + " " + Quote("-x" + xml);
        if (RunToEnd(command, "author.log", true) != SUBPROCESS_SUCCEEDED)
            KALVO_THROW(KALVO_ERR_FAILED, "Err: dvdauthor failed, see " + GetLogFolder() + "author.log",
                        "tools\\runner-demo");
        printf("log: %sauthor.log\n", GetLogFolder().c_str());

        // lsdvd's error stream is discarded so that only its listing reaches the pipe.
        std::string lsdvd = "lsdvd " + Quote(dvd) + " 2>/dev/null";
        FILE* pipe = popen(lsdvd.c_str(), "r");
        if (!pipe)
            KALVO_THROW(KALVO_ERR_FAILED, "Err: lsdvd could not run", "tools\\runner-demo");
        char line[512];
        int titles = 0;
        while (fgets(line, sizeof line, pipe)) {
            fputs(line, stdout);
            // Counts lines that begin with "Title: "; the two pgcs written above should give two.
            titles += strncmp(line, "Title: ", 7) == 0;
        }
        int status = pclose(pipe);
        // A nonzero pclose status, meaning lsdvd failed or could not run, fails the demo even when
        // the count is right.
        if (status != 0 || titles != 2)
            KALVO_THROW(KALVO_ERR_FAILED, StringFormat("Err: lsdvd found %d titles", titles), "tools\\runner-demo");
        return 0;
    } catch (CBaseException& e) {
        // Only CBaseException is caught here; after the message the function falls through to exit
        // status 1.
        fprintf(stderr, "runner-demo: %s\n", e.message().c_str());
    }
    return 1;
}
