// Reader of one menu description file into a menu record.
#pragma once

#include "xml_values.h"

namespace AVBased {

enum PatternMenuKind { kMainMenu = 0, kTitleMenu = 1, kChapterMenu = 2, kInstructionMenu = 3 };
enum PatternAspect { kAspect4x3 = 0, kAspect16x9 = 1 };

// Fills the aspect's slots and the shared parts of `menu` from the file at
// `path` (a full path). Throws on failure; what was filled stays in `menu`
// for the owner to free.
void ReadMenuFile(int kind, int aspect, const std::string& path, const PatternFolders& folders,
                  MenuPatternInfo* menu);

// Reads a whole "Cartoon" element.
void ReadCartoon(const TiXmlElement* element, const PatternFolders& folders, CartoonInfo* cartoon);

} // namespace AVBased
