// The command line, read before the application object exists: --help and
// --version need no display, and a start without any display ends with one
// line that says so, where Qt would abort.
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
    };

    // `arguments` without the program's name. Qt's own options (-platform,
    // -style, -display, ...) are left for Qt; other options are refused.
    // `programFolder` ends with '/'.
    static Verdict read(const std::vector<std::string>& arguments, const std::string& programFolder);
};
