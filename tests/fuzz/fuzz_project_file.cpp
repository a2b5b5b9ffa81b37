// The engine's project file: read, written, and the written file read again
// into the same file.
#include "cdiscproject.h"
#include "fuzz_scratch.h"
#include "fuzz_targets.h"

int FuzzProjectFile(const uint8_t* data, size_t size)
{
    const std::string input = fuzz::WriteScratch("project.xml", data, size);
    AVBased::CDiscProject first;
    if (!first.Load(input.c_str()))
        return 0;
    const std::string written = fuzz::ScratchFolder() + "/written.xml";
    if (!first.Save(written.c_str()))
        return 0; // refused whole: a model the file cannot hold
    AVBased::CDiscProject second;
    if (!second.Load(written.c_str()))
        fuzz::Broken("project", "a saved project file is refused by its reader");
    const std::string again = fuzz::ScratchFolder() + "/again.xml";
    if (!second.Save(again.c_str()) || fuzz::ReadScratch(again) != fuzz::ReadScratch(written))
        fuzz::Broken("project", "a saved project file does not read back the same");
    return 0;
}

#ifdef DVDSTUDIO_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzProjectFile(data, size); }
#endif
