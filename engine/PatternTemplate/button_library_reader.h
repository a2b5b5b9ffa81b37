// Reader of a button-library file "Btn.xml" (one folder below "Common/Button/").
#pragma once

#include "dvdpattern.h"

#include <string>

namespace AVBased {

// Appends the buttons of folder + "Btn.xml" to `buttons`. Returns false,
// adding nothing and reporting nothing, when the file does not load; throws
// when it loads but cannot be read, and then `buttons` is unchanged.
bool ReadButtonLibrary(const std::string& folder, CommonButtonsInfo* buttons);

} // namespace AVBased
