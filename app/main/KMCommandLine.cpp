#include "KMCommandLine.h"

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
        if (name == "platform" || name == "display")
            displayChosen = true;
        if (option->value && equals == std::string::npos)
            ++i;
    }
    if (!displayChosen) {
        verdict.code = 1;
        verdict.err = "dvdstudio: no display ($DISPLAY, $WAYLAND_DISPLAY and $QT_QPA_PLATFORM are empty): "
                      "the program needs one; " +
                      programFolder + "dvdstudio-headless OUT FILE... makes a DVD without it\n";
        return verdict;
    }
    verdict.start = true;
    return verdict;
}
