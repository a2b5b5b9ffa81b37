// Media for whole DVD jobs: short clips and menu pictures made with Debian's
// ffmpeg and ImageMagick, the ".seix" timelines that name them, and sample
// projects that use them.
#pragma once

#include "project_samples.h"

#include <string>

namespace creatortest {

struct JobMedia {
    std::string folder;
    samples::SampleSources sources;
    std::string background; // a still for the menus
};

// Made once per test process.
const JobMedia& Media();

// Writes a sample project for `menuMode` and `createMode` with the given
// profile ("PAL.xml" or "NTSC.xml" of the program folder) and returns its path.
std::string WriteProject(const std::string& folder, uint32_t menuMode, uint32_t createMode, const char* profile);

// The same over `sources` instead of the shared media, burning to `drive`.
std::string WriteProject(const std::string& folder, uint32_t menuMode, uint32_t createMode, const char* profile,
                         const samples::SampleSources& sources, const std::string& drive = "");

} // namespace creatortest
