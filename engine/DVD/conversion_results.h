// The creator's conversion results, handed to the menu and authoring stages.
#pragma once

#include <map>
#include <string>

namespace AVBased {

// A program chain's ".seix" edit list -> the path of its converted video
// (".mpg" for a title, ".vob" with its button highlights for a menu).
using ConversionResults = std::map<std::string, std::string>;

} // namespace AVBased
