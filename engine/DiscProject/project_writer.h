// Writes a flat project view as the "ProjectConfigure" XML file.
#pragma once

#include "disc_project.h"

#include <string>

namespace AVBased {

// The file's text. Throws 10021008 "can not write ..." for a part it cannot
// build.
std::string FormatProjectXml(const DiscProjectData& data);

} // namespace AVBased
