// Internal view of the debug settings (quillon_debug.h is the C interface).
#pragma once

#include <cstdint>
#include <string>

struct QuillonDebugSettings {
    uint32_t quillonFacility = 0;
    std::string quillonFileName;
    uint32_t nembraLevel = 0;
    uint32_t nembraFacility = 0;
    std::string nembraFileName;
};

// The settings in force (a copy).
QuillonDebugSettings Quillon_CurrentDebugSettings();
// Back to the defaults, then the values found in the two files (the user
// file overriding the system file value by value). Used at start-up with
// the standard locations, and by tests with their own files.
void Quillon_LoadDebugSettings(const std::string& systemFile, const std::string& userFile);
// The standard locations.
std::string Quillon_SystemSettingsFile();
std::string Quillon_UserSettingsFile();
// Folder of the default log files, the one every log of the program goes
// to: $DVDSTUDIO_LOG_DIR, else $XDG_STATE_HOME/dvdstudio/log, else
// ~/.local/state/dvdstudio/log.
std::string Quillon_DefaultLogFolder();
