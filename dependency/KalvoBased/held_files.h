// Files that a piece of work reads, held open from the check that found them
// to the end of the work: a file renamed, removed or replaced meanwhile is
// read as it was when it was checked, never found missing half-way.
#pragma once

#include <string>
#include <vector>

namespace KalvoBased {

class CHeldFiles {
public:
    CHeldFiles() = default;
    ~CHeldFiles();
    CHeldFiles(const CHeldFiles&) = delete;
    CHeldFiles& operator=(const CHeldFiles&) = delete;

    // Holds each regular file of `paths` until this object goes; returns
    // those that cannot be opened, each with its reason after ": ".
    std::vector<std::string> Hold(const std::vector<std::string>& paths);

private:
    std::vector<int> descriptors_;
};

// Lets the process hold as many descriptors as the system allows: a slideshow
// or a folder of many title sets holds hundreds of files open at once.
void AllowEveryDescriptor();

// The name under which `path` is read: itself, or, for a held file that no
// longer stands at its path, the name of the descriptor that holds it.
std::string HeldPath(const std::string& path);

} // namespace KalvoBased
