// The command line, read before the application object exists: --help and
// --version need no display, and a start without a display that opens ends
// with one line that says so, where Qt would abort.
#pragma once

#include <string>
#include <vector>

class KMCommandLine {
public:
    // What main does next: go on starting, or print `out` (standard output)
    // and `err` (standard error) and end with `code`.
    struct Verdict {
        bool start = true;
        int code = 0;
        std::string out;
        std::string err;
        // The display plugin Qt is to take (QT_QPA_PLATFORM) when it would
        // not find it itself; empty for Qt's own choice.
        std::string platform;
    };

    // `arguments` without the program's name. Qt's own options (-platform,
    // -style, -display, ...) are left for Qt; other options are refused.
    // `programFolder` ends with '/'.
    static Verdict read(const std::vector<std::string>& arguments, const std::string& programFolder);

    // The one line said when Qt cannot start the display plugin `platform`
    // (a plugin that is not installed, or one whose device is missing):
    // `qtReason` is Qt's own first words about it.
    static std::string displayFailure(const std::string& platform, const std::string& qtReason,
                                      const std::string& programFolder);
};
