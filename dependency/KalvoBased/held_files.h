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

// The error line for a held file cut short or otherwise changed (in size or
// time of change) since it was held, naming it by `path` and how it
// changed; empty while it is as it was, or when it is not held. A file cut
// in place keeps its descriptor, so holding alone cannot keep it whole: the
// output fails rather than read what is left of it.
std::string HeldFileChangeLine(const std::string& path);
// The same for the first held file that changed; empty when none did.
std::string ChangedHeldFileLine();
// Throws the line of HeldFileChangeLine(path), when there is one.
void ThrowIfHeldFileChanged(const std::string& path, const char* source);
// Throws the line of ChangedHeldFileLine(), when there is one.
void ThrowIfAnyHeldFileChanged(const char* source);

} // namespace KalvoBased
