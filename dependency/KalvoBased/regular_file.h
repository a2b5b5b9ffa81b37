// Media, pictures, sources and settings are opened only as regular files:
// opening a pipe blocks until someone writes to it, and a device may never end.
#pragma once

#include <string>

namespace KalvoBased {

// "" when `path` names a regular file (links followed); otherwise why it may
// not be opened as one: the system's reason, or "it is not a regular file".
std::string RegularFileProblem(const std::string& path);

// Opens `path` for reading without blocking on a pipe or a device; -1 with
// the reason in `why` unless it is a regular file.
int OpenRegularFile(const std::string& path, std::string* why);

} // namespace KalvoBased
