// Replays inputs through one fuzz entry, as the libFuzzer build would run
// them: every file named, every file of a folder named, and the inputs too
// big to keep in the corpus, made here.
//   fuzz_replay TARGET [FILE|FOLDER]...
#include "fuzz_targets.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Entry = std::function<int(const uint8_t*, size_t)>;

// Elements nested `depth` deep inside `root`: the parser recursed once per level.
std::string Nested(const std::string& root, int depth)
{
    std::string text = "<" + root + ">";
    text.reserve(size_t(depth) * 7 + 64);
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text + "</" + root + ">";
}

int Run(const char* name, const Entry& entry, const std::string& input)
{
    fprintf(stderr, "%s (%zu bytes)\n", name, input.size());
    return entry(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::map<std::string, std::pair<Entry, std::string>> targets = {
        {"project_file", {FuzzProjectFile, "ProjectConfigure"}},
        {"seix", {FuzzSeix, "seix"}},
        {"profile", {FuzzProfile, "Profile"}},
        {"template_folder", {FuzzTemplateFolder, "DVDPattern"}},
        {"settings", {FuzzSettings, ""}},
        {"xml_guard", {FuzzXmlGuard, "r"}},
    };
    if (argc < 2 || !targets.count(argv[1])) {
        fprintf(stderr, "usage: fuzz_replay project_file|seix|profile|template_folder|settings|xml_guard [FILE|FOLDER]...\n");
        return 2;
    }
    const auto& [entry, root] = targets.at(argv[1]);
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
        if (std::filesystem::is_directory(argv[i])) {
            for (const auto& f : std::filesystem::recursive_directory_iterator(argv[i]))
                if (f.is_regular_file())
                    files.push_back(f.path().string());
        } else {
            files.push_back(argv[i]);
        }
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        Run(file.c_str(), entry, bytes.str());
    }
    if (!root.empty()) {
        // 50,000 levels (350 KB) once overflowed the stack of every reader.
        Run("generated: 50,000 nested elements", entry, Nested(root, 50000));
        Run("generated: nesting at the limit", entry, Nested(root, 255));
        // The same depth behind markup a guard might read past: a processing
        // instruction the parser ends at its first '>', and end tags before
        // the root, which the parser skips as unknown markup.
        Run("generated: 50,000 levels after <?foo >", entry, "<?foo >" + Nested(root, 50000));
        std::string closers;
        for (int i = 0; i < 50000; ++i)
            closers += "</x>";
        Run("generated: 50,000 levels after 50,000 </x>", entry, closers + Nested(root, 50000));
    }
    printf("%zu input(s) replayed through %s\n", files.size() + (root.empty() ? 0 : 4), argv[1]);
    return 0;
}
