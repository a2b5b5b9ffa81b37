// The ".seix" timeline: parsed, written, and the text written parsed again
// into the same text.
#include "base_exception.h"
#include "fuzz_scratch.h"
#include "fuzz_targets.h"
#include "seix_file.h"

int FuzzSeix(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string written;
    try {
        written = MediaCore::FormatSeix(MediaCore::ParseSeix(text, "fuzz.seix"));
    } catch (const CBaseException&) {
        return 0; // refused, or a value no file can carry
    }
    try {
        if (MediaCore::FormatSeix(MediaCore::ParseSeix(written, "written.seix")) != written)
            fuzz::Broken("seix", "a written timeline does not read back the same");
    } catch (const CBaseException& e) {
        fuzz::Broken("seix", "a written timeline is refused: " + e.message());
    }
    return 0;
}

#ifdef DVDSTUDIO_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzSeix(data, size); }
#endif
