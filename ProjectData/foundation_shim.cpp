// Text and file checks the program's utility functions will offer; kept
// here until they are there.
#include "foundation_shim.h"

#include <cstdio>

namespace shim {

namespace {
// Replaces &, <, > and double quotes with entities so face and text cannot end an attribute or
// open a tag; every other byte passes unchanged.
std::string Escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}
} // namespace

std::string MakeFontMarkup(int size, uint8_t a, uint8_t r, uint8_t g, uint8_t b, const std::string& face, bool italic,
                           bool bold, bool underline, bool strike, const std::string& text)
{
    std::string style;
    if (italic) style += "italic ";
    if (bold) style += "bold ";
    if (underline) style += "underline ";
    if (strike) style += "strikeline ";
    char colour[16];
    // Alpha comes first, then red, green, blue, two hex digits each: a=255, r=16, g=32, b=48 gives
    // #FF102030.
    snprintf(colour, sizeof colour, "#%02X%02X%02X%02X", a & 255, r & 255, g & 255, b & 255);
    return "<font size=\"" + std::to_string(size) + "\" color=\"" + colour + "\" face=\"" + Escape(face) +
           "\" fontstyle=\"" + style + "\">" + Escape(text) + "</font>";
}

// Reads at most 100 full 2048-byte packs and returns true once a pack holds a video,
// private-stream-1 or audio PES packet with scrambling-control bits set; an unopenable file
// returns false.
bool IsScrambledVob(const char* path)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    unsigned char pack[2048];
    bool scrambled = false;
    for (int n = 0; n < 100 && !scrambled && fread(pack, 1, sizeof pack, f) == sizeof pack; ++n) {
        if (pack[0] != 0 || pack[1] != 0 || pack[2] != 1 || pack[3] != 0xBA)
            continue;
        // The pack header is 14 bytes plus the stuffing count in the low three bits of byte 13;
        // pack[13]=0xF9 gives 14+1=15.
        size_t pos = 14 + (pack[13] & 7);
        while (pos + 6 < sizeof pack) {
            if (pack[pos] != 0 || pack[pos + 1] != 0 || pack[pos + 2] != 1)
                break;
            unsigned id = pack[pos + 3];
            size_t len = (size_t(pack[pos + 4]) << 8) | pack[pos + 5];
            if ((id == 0xE0 || id == 0xBD || (id >= 0xC0 && id <= 0xDF)) && (pack[pos + 6] & 0x30))
                scrambled = true;
            // Each PES packet spans 6 header bytes plus its length field, so the walk jumps to the
            // next start code inside the pack.
            pos += 6 + len;
        }
    }
    fclose(f);
    return scrambled;
}

} // namespace shim
