// Debug settings and output of the library and its audio part.
#include "quillon_debug.h"

#include "common/quillon_debug_settings.h"
#include "common/quillon_ini.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

namespace {

const char kCompanyFolder[] = "Corvane Software";
constexpr size_t kFileNameBytes = 260; // the registry value's buffer

// One mutex guards all debug state. The settings get their defaults lazily. The sink and its
// context are read and written together, so a print never pairs one sink with another sink's
// context.
struct DebugState {
    std::mutex lock;
    QuillonDebugSettings settings;
    bool defaultsSet = false;
    QuillonDebugSink sink = nullptr;
    void* sinkContext = nullptr;
};

DebugState& State()
{
    static DebugState state;
    return state;
}

// Caller holds the lock.
void SetDefaultsLocked(DebugState& state)
{
    state.settings = QuillonDebugSettings();
    state.settings.quillonFileName = Quillon_DefaultLogFolder() + "/Quillon.log";
    state.settings.nembraFileName = Quillon_DefaultLogFolder() + "/Nembra.log";
    state.defaultsSet = true;
}

// Every reader goes through this function, so the default log file names are in place even if no
// settings file was ever loaded.
QuillonDebugSettings& SettingsLocked(DebugState& state)
{
    if (!state.defaultsSet)
        SetDefaultsLocked(state);
    return state.settings;
}

std::string FileNameValue(const std::string& text)
{
    // The value filled a cleared 260-byte buffer, so it keeps 259 bytes.
    return text.substr(0, kFileNameBytes - 1);
}

// Each field changes only when the file holds a usable value for it, because Number leaves the
// field alone on a missing or malformed value. A file applied later therefore overrides an earlier
// one value by value.
void ApplyQuillon(const CQuillon_IniFile& ini, QuillonDebugSettings& s)
{
    ini.Number("Quillon", "DebugFacility", &s.quillonFacility);
    if (ini.Has("Quillon", "DebugFileName"))
        s.quillonFileName = FileNameValue(ini.Text("Quillon", "DebugFileName"));
}

void ApplyNembra(const CQuillon_IniFile& ini, QuillonDebugSettings& s)
{
    ini.Number("Nembra", "DebugLevel", &s.nembraLevel);
    ini.Number("Nembra", "DebugFacility", &s.nembraFacility);
    if (ini.Has("Nembra", "DebugFileName"))
        s.nembraFileName = FileNameValue(ini.Text("Nembra", "DebugFileName"));
}

// Creates each ancestor folder in turn, starting after a leading slash. For example, "/a/b/c.log"
// tries "/a", then "/a/b". mkdir failures, such as a folder that already exists, are ignored.
void MakeParentFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
}

void AppendToFile(const std::string& path, const char* text)
{
    if (path.empty())
        return;
    MakeParentFolders(path);
    // "a+" creates the file if needed and appends to it. The file is opened and closed for each
    // message, so no descriptor stays open between prints.
    FILE* file = fopen(path.c_str(), "a+");
    if (!file)
        return;
    fprintf(file, "%s", text);
    fclose(file);
}

// The sink is copied under the lock and called outside it. A sink that calls back into these
// functions therefore does not block on the non-recursive mutex. Without a sink, the text goes to
// standard error.
void SendToSink(const char* text)
{
    DebugState& state = State();
    QuillonDebugSink sink;
    void* context;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        sink = state.sink;
        context = state.sinkContext;
    }
    if (sink)
        sink(text, context);
    else
        fputs(text, stderr);
}

// Both files are read before the lock is taken, then applied system first and user second, so user
// values win. Unlike Quillon_LoadDebugSettings, this does not reset to defaults, and it changes
// only the fields that apply sets.
void LoadSection(void (*apply)(const CQuillon_IniFile&, QuillonDebugSettings&))
{
    const CQuillon_IniFile system(Quillon_SystemSettingsFile());
    const CQuillon_IniFile user(Quillon_UserSettingsFile());
    DebugState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    QuillonDebugSettings& s = SettingsLocked(state);
    apply(system, s);
    apply(user, s);
}

} // namespace

// The variables are checked in order, and an empty variable counts as unset. With no HOME, the
// folder falls under /tmp.
std::string Quillon_DefaultLogFolder()
{
    const char* dir = getenv("DVDSTUDIO_LOG_DIR");
    if (dir && *dir)
        return dir;
    const char* state = getenv("XDG_STATE_HOME");
    if (state && *state)
        return std::string(state) + "/dvdstudio/log";
    const char* home = getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/state/dvdstudio/log";
}

std::string Quillon_SystemSettingsFile()
{
    return "/etc/dvdstudio/recorder.ini";
}

std::string Quillon_UserSettingsFile()
{
    const char* config = getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (config && *config) {
        folder = config;
    } else {
        const char* home = getenv("HOME");
        folder = std::string(home && *home ? home : "/tmp") + "/.config";
    }
    return folder + "/" + kCompanyFolder + "/recorder.ini";
}

QuillonDebugSettings Quillon_CurrentDebugSettings()
{
    DebugState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return SettingsLocked(state);
}

void Quillon_LoadDebugSettings(const std::string& systemFile, const std::string& userFile)
{
    const CQuillon_IniFile system(systemFile);
    const CQuillon_IniFile user(userFile);
    DebugState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Resetting first returns any value absent from both files to its default instead of keeping
    // one from an earlier load.
    SetDefaultsLocked(state);
    for (const CQuillon_IniFile* ini : {&system, &user}) {
        ApplyQuillon(*ini, state.settings);
        ApplyNembra(*ini, state.settings);
    }
}

extern "C" {

uint32_t Quillon_InitDebugSettings(void)
{
    LoadSection(ApplyQuillon);
    return 0;
}

uint32_t Nembra_InitDebugSettings(void)
{
    Nembra_DebugPrint(1, "Nembra_InitDebugSettings", "(): >>> ENTERed\n");
    LoadSection(ApplyNembra);
    Nembra_DebugPrint(1, "Nembra_InitDebugSettings", "(): <<< EXITing with success\n");
    return 0;
}

void Quillon_DebugPrint(const char* format, ...)
{
    // The buffer is zero-filled and then formatted, and longer messages are cut to 4095
    // characters.
    char text[4096];
    memset(text, 0, sizeof(text));
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    SendToSink(text);
    // The text always goes to the sink or standard error. A copy is appended to the log file only
    // when the facility is nonzero.
    const QuillonDebugSettings s = Quillon_CurrentDebugSettings();
    if (s.quillonFacility != 0)
        AppendToFile(s.quillonFileName, text);
}

void Nembra_DebugPrint(uint32_t level, const char* function, const char* format, ...)
{
    // Messages above the configured level are dropped before any formatting. With the default
    // level 0, only level-0 messages pass.
    const QuillonDebugSettings s = Quillon_CurrentDebugSettings();
    if (level > s.nembraLevel)
        return;
    char body[1024];
    memset(body, 0, sizeof(body));
    va_list args;
    va_start(args, format);
    vsnprintf(body, sizeof(body), format, args);
    va_end(args);
    char text[1024 + 512];
    // The function name is prefixed with no separator, and snprintf cuts the combined text to 1535
    // characters.
    snprintf(text, sizeof(text), "%s%s", function ? function : "", body);
    SendToSink(text);
    // Facility 1 adds the log file, and facility 2 or more adds standard output as well.
    if (s.nembraFacility >= 1)
        AppendToFile(s.nembraFileName, text);
    if (s.nembraFacility >= 2) {
        fputs(text, stdout);
        fflush(stdout);
    }
}

void Nembra_SetDebugLevel(uint32_t level)
{
    DebugState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    SettingsLocked(state).nembraLevel = level;
}

void Nembra_SetDebugFacility(uint32_t facility)
{
    DebugState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    SettingsLocked(state).nembraFacility = facility;
}

void Nembra_SetDebugFileName(const char* fileName)
{
    // A null or empty name keeps the current file name.
    if (!fileName || !*fileName)
        return;
    DebugState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    SettingsLocked(state).nembraFileName = fileName;
}

void Quillon_SetDebugSink(QuillonDebugSink sink, void* context)
{
    DebugState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Setting a null sink sends output back to standard error.
    state.sink = sink;
    state.sinkContext = context;
}

} // extern "C"
