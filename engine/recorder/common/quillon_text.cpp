/*
 * Turns UTF-8 text into upper-case ISO 9660 d-characters and strips method prefixes from messages.
 * Decoding yields one code point per valid sequence and passes each stray byte through as its own
 * value. Code points U+00C0 to U+017F go through a table of plain letters, and other
 * non-d-characters become underscores.
 */
#include "quillon_text.h"

namespace {

// U+00C0 .. U+017F: the plain letters of each Latin letter; empty for the
// two signs of that range (× and ÷).
const char* const kLatinLetters[] = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    "D", "N", "O", "O", "O", "O", "O", "", "O", "U", "U", "U", "U", "Y", "TH", "SS",
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    "D", "N", "O", "O", "O", "O", "O", "", "O", "U", "U", "U", "U", "Y", "TH", "Y",
    "A", "A", "A", "A", "A", "A", "C", "C", "C", "C", "C", "C", "C", "C", "D", "D",
    "D", "D", "E", "E", "E", "E", "E", "E", "E", "E", "E", "E", "G", "G", "G", "G",
    "G", "G", "G", "G", "H", "H", "H", "H", "I", "I", "I", "I", "I", "I", "I", "I",
    "I", "I", "IJ", "IJ", "J", "J", "K", "K", "K", "L", "L", "L", "L", "L", "L", "L",
    "L", "L", "L", "N", "N", "N", "N", "N", "N", "N", "N", "N", "O", "O", "O", "O",
    "O", "O", "OE", "OE", "R", "R", "R", "R", "R", "R", "S", "S", "S", "S", "S", "S",
    "S", "S", "T", "T", "T", "T", "T", "T", "U", "U", "U", "U", "U", "U", "U", "U",
    "U", "U", "U", "U", "W", "W", "Y", "Y", "Y", "Z", "Z", "Z", "Z", "Z", "Z", "S",
};

} // namespace

std::u32string Quillon_DecodeUtf8(const std::string& text)
{
    std::u32string out;
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // The length comes from the lead byte: 1 for 0xxxxxxx, 2 for 110xxxxx, 3 for 1110xxxx and
        // 4 for 11110xxx. Continuation bytes and other invalid lead bytes give 0.
        size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        bool valid = length != 0 && i + length <= n;
        for (size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, truncated or broken sequences and values above U+10FFFF emit the lead
        // byte as a code point and restart at the next byte. For example, the bytes 0xC0 0x80
        // yield U+00C0, then U+0080.
        if (!valid || (length == 2 && c < 0x80) || (length == 3 && c < 0x800) || (length == 4 && c < 0x10000) ||
            c > 0x10FFFF) {
            out.push_back(b);
            ++i;
            continue;
        }
        out.push_back(c);
        i += length;
    }
    return out;
}

std::string Quillon_IsoLetterOf(char32_t c)
{
    // The table index is the code point minus 0xC0. An empty entry, or any code point outside the
    // range, gives "_".
    if (c >= 0xC0 && c < 0x180) {
        const char* letters = kLatinLetters[c - 0xC0];
        if (*letters)
            return letters;
    }
    return "_";
}

std::string Quillon_IsoDCharacters(const std::string& text, size_t keep)
{
    std::u32string characters = Quillon_DecodeUtf8(text);
    // keep counts code points and is applied before any table replacement. A replacement of two
    // letters can therefore make the result longer than keep characters.
    if (characters.size() > keep)
        characters.resize(keep);
    std::string out;
    for (char32_t c : characters) {
        if (c >= 'a' && c <= 'z')
            out.push_back(static_cast<char>(c - 'a' + 'A'));
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            out.push_back(static_cast<char>(c));
        else if (c < 0x80)
            out.push_back('_');
        else
            out += Quillon_IsoLetterOf(c);
    }
    return out;
}

std::string Quillon_PlainText(const char* text)
{
    std::string plain = text ? text : "";
    // The prefix is removed only when the first space comes after it. For example, "CX::Run():
    // Disc full!!" becomes "Disc full", while "Failed in Foo(): x" is kept whole.
    const size_t method = plain.find("(): ");
    if (method != std::string::npos && plain.find(' ') > method)
        plain.erase(0, method + 4);
    while (!plain.empty() && plain.back() == '!')
        plain.pop_back();
    return plain;
}
