// A menu-template folder: scanned as the program scans its own and the
// user's templates, every template loaded, the shared buttons loaded.
#include "cqxdvdpattern.h"
#include "fuzz_scratch.h"
#include "fuzz_targets.h"

#include <filesystem>
#include <string>

namespace {

// Only plain relative names: the files stay inside the scratch folder.
bool PlainName(const std::string& name)
{
    if (name.empty() || name.size() > 100 || name[0] == '/' || name.find("..") != std::string::npos)
        return false;
    for (char c : name)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '.' || c == '-'))
            return false;
    return true;
}

} // namespace

int FuzzTemplateFolder(const uint8_t* data, size_t size)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(fuzz::ScratchFolder()) / "templates";
    std::error_code ignored;
    fs::remove_all(root, ignored);
    const fs::path folder = root / "Group" / "Template";
    fs::create_directories(folder);
    const std::string marker = "\n--8<-- ";
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string name = "Pattern.xml";
    size_t at = 0;
    for (;;) {
        const size_t next = input.find(marker, at);
        const std::string body = input.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (PlainName(name)) {
            const fs::path file = name.rfind("Common/", 0) == 0 ? root / name : folder / name;
            fs::create_directories(file.parent_path(), ignored);
            // A name below a file written earlier ("a" then "a/b"), or one naming a folder, has no place
            // on a real disk either: that entry is left out and the rest fuzzed on.
            if (fs::is_directory(file.parent_path()) && !fs::is_directory(file))
                fuzz::WriteScratch(fs::relative(file, fuzz::ScratchFolder()).string(), body.data(), body.size());
        }
        if (next == std::string::npos)
            break;
        const size_t lineEnd = input.find('\n', next + marker.size());
        name = input.substr(next + marker.size(),
                            lineEnd == std::string::npos ? std::string::npos : lineEnd - next - marker.size());
        if (lineEnd == std::string::npos)
            break;
        at = lineEnd + 1;
    }

    AVBased::CQXDvdPattern templates;
    if (!templates.SetTemplateFolder((root.string() + "/").c_str()))
        return 0;
    const PatternIDList* list = templates.GetPatternList();
    if (!list)
        fuzz::Broken("templates", "no template list");
    for (uint32_t i = 0; i < list->count; ++i)
        templates.LoadPattern(list->entries[i].guid);
    templates.LoadCommonButtons();
    return 0;
}

#ifdef DVDSTUDIO_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzTemplateFolder(data, size); }
#endif
