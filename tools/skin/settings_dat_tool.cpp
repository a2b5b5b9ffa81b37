// Scrambles a plain product-information file into "settings.dat" (and back:
// the scrambling is its own inverse). Lines are joined with "\r\n".
// Usage: settings-dat-tool IN OUT
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

// The generator of the Microsoft C runtime, which the reader replays.
class MsRand {
public:
    explicit MsRand(uint32_t seed) : state_(seed) {}
    int next()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7fff);
    }

private:
    uint32_t state_;
};

std::string Scramble(const std::string& in)
{
    static const char kKey[] = "lemra";
    const size_t keyLength = sizeof(kKey) - 1;
    uint32_t seed = 0;
    for (size_t i = 0; i < keyLength; ++i)
        seed += static_cast<unsigned char>(kKey[i]);
    MsRand rnd(seed);
    std::string out(in);
    for (char& c : out)
        c = static_cast<char>(c ^ kKey[rnd.next() % keyLength]);
    return out;
}

std::string ToCrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && !(argc == 4 && std::string(argv[1]) == "--decode")) {
        std::cerr << "usage: settings-dat-tool [--decode] IN OUT\n";
        return 2;
    }
    const bool decode = argc == 4;
    const std::string inPath = argv[argc - 2], outPath = argv[argc - 1];
    std::ifstream in(inPath, std::ios::binary);
    if (!in) {
        std::cerr << "settings-dat-tool: cannot read " << inPath << "\n";
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string result = decode ? Scramble(text) : Scramble(ToCrLf(text));
    // Written beside the target and renamed, so a failed run leaves no half file.
    const std::string tmpPath = outPath + ".tmp";
    {
        std::ofstream out(tmpPath, std::ios::binary | std::ios::trunc);
        out.write(result.data(), static_cast<std::streamsize>(result.size()));
        if (!out.flush()) {
            std::cerr << "settings-dat-tool: cannot write " << tmpPath << "\n";
            std::remove(tmpPath.c_str());
            return 1;
        }
    }
    if (std::rename(tmpPath.c_str(), outPath.c_str()) != 0) {
        std::cerr << "settings-dat-tool: cannot replace " << outPath << "\n";
        std::remove(tmpPath.c_str());
        return 1;
    }
    return 0;
}
