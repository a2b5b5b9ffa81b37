// The subcommands of the seix tool; each returns the process exit status.
#pragma once

#include <string>
#include <vector>

namespace seixtool {

int Make(const std::vector<std::string>& args);
int Info(const std::vector<std::string>& args);
int Convert(const std::vector<std::string>& args);
int Frame(const std::vector<std::string>& args);

} // namespace seixtool
