// Writes a flat project view as the "ProjectConfigure" XML file.
#pragma once

#include "disc_project.h"

#include <string>

namespace AVBased {

// The file's text. Throws 10021008 "can not write ..." for a part it cannot
// build.
std::string FormatProjectXml(const DiscProjectData& data);

// Writes `text` beside `path`, then renames it over `path`, so that a failure
// never leaves a half-written file where a good one stood. Throws 10021013
// "Can't save to file".
void ReplaceFileContent(const char* path, const std::string& text, const char* sourceFile);

} // namespace AVBased
