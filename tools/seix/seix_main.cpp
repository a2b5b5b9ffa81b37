// seix: make, inspect, convert and grab frames from ".seix" edit timelines,
// for tests, demonstrations and benchmarks.
#include "seix_commands.h"

#include <QGuiApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Usage()
{
    fprintf(stderr,
            "usage: seix make OUT.seix [--pal|--ntsc] INPUT...\n"
            "       seix info FILE.seix\n"
            "       seix convert IN.seix OUT.mpg [IN2.seix OUT2.mpg ...] --profile FILE.xml [--processes N]\n"
            "       seix frame IN.seix MS OUT.png\n");
}

} // namespace

int main(int argc, char** argv)
{
    // A file-size limit then fails the write (EFBIG, "File too large"), which
    // is reported and leaves no partial output, instead of killing the tool.
    signal(SIGXFSZ, SIG_IGN);
    // Text overlays are drawn with Qt fonts, which need an application object.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Never destroyed: the offscreen platform's teardown reads the whole
    // font configuration only to throw it away, tens of ms for nothing
    // at the end of every command.
    new QGuiApplication(argc, argv);
    if (argc < 2) {
        Usage();
        return 2;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    std::string command = argv[1];
    if (command == "make")
        return seixtool::Make(args);
    if (command == "info")
        return seixtool::Info(args);
    if (command == "convert")
        return seixtool::Convert(args);
    if (command == "frame")
        return seixtool::Frame(args);
    Usage();
    return 2;
}
