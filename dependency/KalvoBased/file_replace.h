// Whole-file reading and safe replacing, for the small documents (profiles,
// timelines) that must never be left half written.
#pragma once

#include <string>

namespace KalvoBased {

// Makes a new file from `pattern`, whose trailing XXXXXX are replaced in
// place, with the mode a plain create gives (0666 less the umask) and closed
// on exec. The descriptor, or -1 with errno set.
int CreateUniqueFile(std::string* pattern);
// Replaces `path` with `text`: written to a file beside it, flushed, then
// renamed over it, so an existing file survives a failed write. Throws
// 10021013 naming the path; `source` names the calling module.
void WriteFileReplacing(const std::string& path, const std::string& text, const char* source);
// The whole content of `path`; throws 10021005 when it cannot be opened and
// 10021017 when it cannot be read.
std::string ReadWholeFile(const std::string& path, const char* source);

} // namespace KalvoBased
