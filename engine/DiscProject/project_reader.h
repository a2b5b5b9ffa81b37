// Reads a "ProjectConfigure" XML file into a project model.
#pragma once

#include "project_model.h"

namespace AVBased {

// Fills `model` (which must be empty) from the file. Throws 10021017 "Bad
// Profile File" for a file that is not a project, and 10021008 "can not read
// ..." for a part that is missing or holds a value that does not fit its field.
void ReadProjectFile(const char* path, ProjectModel* model);

} // namespace AVBased
