// A test process's own folders for settings, runtime files and temporary
// files, set before anything makes one, and its Qt application on the
// offscreen platform. Header-only: for tests that link Qt Widgets.
#pragma once

#include "test_environment.h"

#include <QApplication>

#include <cstdlib>
#include <string>

namespace testsupport {

// Once per process; `hint` names the folder.
inline void UsePrivateHome(const std::string& hint)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::string root = MakeTempDir(hint);
    RunShell("mkdir -p " + ShellQuote(root + "/xdg") + " " + ShellQuote(root + "/tmp") + " && chmod 700 " +
             ShellQuote(root + "/xdg"));
    setenv("XDG_RUNTIME_DIR", (root + "/xdg").c_str(), 1);
    setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("HOME", root.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// The process's application, made on first use and kept to its end.
inline QApplication* TestApplication(const char* name)
{
    static int argc = 1;
    static std::string program = name;
    static char* argv[] = {program.data(), nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

} // namespace testsupport
