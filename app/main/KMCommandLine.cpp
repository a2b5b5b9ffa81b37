#include "KMCommandLine.h"

#include <QByteArray>
#include <QFileInfo>
#include <QLibraryInfo>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The options QGuiApplication and QApplication take themselves, with
// whether a value follows.
struct QtOption {
    const char* name;
    bool value;
};
const QtOption kQtOptions[] = {
    {"platform", true},  {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},  {"qwindowtitle", true},  {"session", true},
    {"style", true},     {"stylesheet", true},      {"display", true},       {"geometry", true},
    {"title", true},     {"name", true},            {"visual", true},        {"ncols", true},
    {"cmap", true},      {"im", true},              {"inputstyle", true},    {"qmljsdebugger", true},
    {"reverse", false},  {"widgetcount", false},    {"nograb", false},       {"dograb", false},
    {"sync", false},     {"testability", false},
};

const QtOption* FindQtOption(const std::string& name)
{
    for (const QtOption& option : kQtOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

bool Set(const char* variable)
{
    const char* value = getenv(variable);
    return value && *value;
}

std::string Get(const char* variable)
{
    const char* value = getenv(variable);
    return value ? value : "";
}

// The end of every line that says the program cannot show its window.
std::string WithoutADisplay(const std::string& programFolder)
{
    return programFolder + "dvdstudio-headless OUT FILE... makes a DVD without it\n";
}

// The non-empty parts of a list joined by `separator`.
std::vector<std::string> Split(const std::string& list, char separator)
{
    std::vector<std::string> parts;
    for (size_t from = 0; from <= list.size();) {
        const size_t end = std::min(list.find(separator, from), list.size());
        if (end > from)
            parts.push_back(list.substr(from, end - from));
        from = end + 1;
    }
    return parts;
}

bool XDisplayOpens(const std::string& name)
{
    xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
    const bool opened = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    return opened;
}

// Whether Qt's Wayland display plugin is installed where Qt looks for it.
bool WaylandPluginInstalled()
{
    std::vector<std::string> folders = Split(Get("QT_PLUGIN_PATH"), ':');
    folders.push_back(QLibraryInfo::location(QLibraryInfo::PluginsPath).toStdString());
    for (const std::string& folder : folders)
        for (const char* plugin : {"libqwayland-generic.so", "libqwayland-egl.so"})
            if (QFileInfo(QString::fromStdString(folder + "/platforms/" + plugin)).isFile())
                return true;
    return false;
}

// The line that says the program cannot show its window, and why.
std::string NoDisplay(const std::string& problem, const std::string& programFolder)
{
    return "dvdstudio: " + problem + ": the program needs a display; " + WithoutADisplay(programFolder);
}

// Qt aborts when the display it is to use does not open: the same question
// is asked here first, for the display plugins a desktop has. Empty when the
// program can go on (a plugin of another kind is left to Qt); otherwise the
// line that says why not. platform is Qt's list ("xcb", "wayland;xcb", or
// empty for its default, X); display is -display's value.
std::string DisplayProblem(const std::string& platform, const std::string& display, const std::string& programFolder)
{
    std::vector<std::string> plugins = Split(platform, ';');
    if (plugins.empty())
        plugins.push_back("xcb");
    std::string problem;
    for (std::string plugin : plugins) {
        // "xcb:arguments": the plugin's own settings follow its name.
        plugin = plugin.substr(0, plugin.find(':'));
        if (plugin == "xcb") {
            const std::string name = display.empty() ? Get("DISPLAY") : display;
            if (!name.empty() && XDisplayOpens(name))
                return std::string();
            if (problem.empty())
                problem = name.empty() ? "no X display ($DISPLAY is empty)"
                                       : "the X display \"" + name + "\" cannot be opened";
        } else if (plugin.compare(0, 7, "wayland") == 0) {
            if (WaylandPluginInstalled())
                return std::string();
            if (problem.empty())
                problem = "the Wayland display \"" + Get("WAYLAND_DISPLAY") +
                          "\" needs Qt's Wayland plugin (qtwayland5), which is not installed";
        } else {
            return std::string();
        }
    }
    return NoDisplay(problem, programFolder);
}

std::string Help(const std::string& programFolder)
{
    return "Usage: dvdstudio [OPTION...]\n"
           "Makes a DVD-Video with menus from videos, pictures and music: a VIDEO_TS\n"
           "folder, an ISO image or a burnt disc.\n"
           "\n"
           "  -h, --help          print this help and exit\n"
           "  -v, --version       print the version and exit\n"
           "  -platform NAME      the display plugin: xcb, wayland, offscreen, ...\n"
           "  -style NAME, -display NAME and Qt's other options are taken as well.\n"
           "\n"
           "The program needs a display ($DISPLAY, $WAYLAND_DISPLAY or $QT_QPA_PLATFORM).\n"
           "Without one, " +
           programFolder +
           "dvdstudio-headless OUT FILE...\n"
           "makes a VIDEO_TS folder and an ISO image from the files.\n"
           "See dvdstudio(1) for the environment variables and files.\n";
}

} // namespace

KMCommandLine::Verdict KMCommandLine::read(const std::vector<std::string>& arguments,
                                           const std::string& programFolder)
{
    Verdict verdict;
    verdict.start = false;
    // Help and version win wherever they stand.
    for (const std::string& argument : arguments) {
        if (argument == "-h" || argument == "--help") {
            verdict.out = Help(programFolder);
            return verdict;
        }
        if (argument == "-v" || argument == "--version") {
            verdict.out = "dvdstudio " DVDSTUDIO_VERSION "\n";
            return verdict;
        }
    }
    bool displayChosen = Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM");
    std::string platform = Get("QT_QPA_PLATFORM");
    std::string display;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.size() < 2 || argument[0] != '-')
            continue; // not an option: left to the program, as before
        // Qt takes "--style" for "-style", and "-style=NAME".
        std::string name = argument.substr(argument[1] == '-' ? 2 : 1);
        const size_t equals = name.find('=');
        if (equals != std::string::npos)
            name.resize(equals);
        const QtOption* option = FindQtOption(name);
        if (!option) {
            verdict.code = 2;
            verdict.err = "dvdstudio: unknown option '" + argument + "'\nTry 'dvdstudio --help'.\n";
            return verdict;
        }
        if (name == "platform" || name == "display") {
            displayChosen = true;
            const std::string value = equals != std::string::npos ? argument.substr(argument.find('=') + 1)
                                      : i + 1 < arguments.size() ? arguments[i + 1]
                                                                 : std::string();
            (name == "platform" ? platform : display) = value;
        }
        if (option->value && equals == std::string::npos)
            ++i;
    }
    if (!displayChosen) {
        verdict.code = 1;
        verdict.err = "dvdstudio: no display ($DISPLAY, $WAYLAND_DISPLAY and $QT_QPA_PLATFORM are empty): "
                      "the program needs one; " +
                      WithoutADisplay(programFolder);
        return verdict;
    }
    // A Wayland session without an X display: Qt would try X alone.
    if (platform.empty() && display.empty() && !Set("DISPLAY") && Set("WAYLAND_DISPLAY"))
        platform = "wayland";
    verdict.err = DisplayProblem(platform, display, programFolder);
    if (!verdict.err.empty()) {
        verdict.code = 1;
        return verdict;
    }
    verdict.platform = platform;
    verdict.start = true;
    return verdict;
}

std::string KMCommandLine::displayFailure(const std::string& platform, const std::string& qtReason,
                                          const std::string& programFolder)
{
    std::string reason = qtReason.substr(0, qtReason.find('\n'));
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.' || reason.back() == '!'))
        reason.pop_back();
    const std::string name = platform.empty() ? std::string("xcb") : platform;
    return NoDisplay("the display plugin \"" + name + "\" cannot be started" + (reason.empty() ? "" : " (" + reason + ")"),
                     programFolder);
}
