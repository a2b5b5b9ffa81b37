// Reading and writing ".seix" files.
#pragma once

#include "seix_model.h"

#include <string>

namespace MediaCore {

// Throws 10021017 "Bad seix file ..." when the text is not a timeline.
SeixTimeline ParseSeix(const std::string& text, const std::string& path);
std::string FormatSeix(const SeixTimeline& timeline);

// Loads a file (10021005 when it cannot be read).
SeixTimeline LoadSeixFile(const std::string& path);
// Writes beside the target and renames over it.
void SaveSeixFile(const SeixTimeline& timeline, const std::string& path);

// True when the name (a path or media-selection string) is a ".seix" file.
bool IsSeixName(const std::string& path);

} // namespace MediaCore
