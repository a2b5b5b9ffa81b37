// The encoding profile, through the library's own interface: loaded, saved,
// and the saved file loaded and saved again into the same file.
#include "fuzz_scratch.h"
#include "fuzz_targets.h"
#include "tessar.h"

#include <memory>

namespace {
// Lets unique_ptr end a profile through its Release method rather than delete.
struct Releaser {
    void operator()(IProfile* p) const { p->Release(); }
};
} // namespace

int FuzzProfile(const uint8_t* data, size_t size)
{
    const std::string input = fuzz::WriteScratch("profile.xml", data, size);
    std::unique_ptr<IProfile, Releaser> first(CreateProfile());
    // A missing profile or an input the reader refuses is not a fault; only what it accepts goes
    // on.
    if (!first || !first->LoadFromFile(input.c_str()))
        return 0;
    const std::string written = fuzz::ScratchFolder() + "/written-profile.xml";
    if (!first->SaveToFile(written.c_str()))
        return 0;
    std::unique_ptr<IProfile, Releaser> second(CreateProfile());
    if (!second->LoadFromFile(written.c_str()))
        fuzz::Broken("profile", "a saved profile is refused by its reader");
    const std::string again = fuzz::ScratchFolder() + "/again-profile.xml";
    // The second save is compared with the first save, not with the input, since only a written
    // file must read back byte for byte the same.
    if (!second->SaveToFile(again.c_str()) || fuzz::ReadScratch(again) != fuzz::ReadScratch(written))
        fuzz::Broken("profile", "a saved profile does not read back the same");
    return 0;
}

#ifdef DVDSTUDIO_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzProfile(data, size); }
#endif
