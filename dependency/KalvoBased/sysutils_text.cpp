/*
 * UTF-8 and wide-text conversions, plus small string helpers that take int positions. Decoding
 * turns each malformed or cut-off sequence into U+FFFD, and encoding writes each wchar_t as one
 * code point. utf8_to_wide returns a malloc'd buffer that the caller frees with free;
 * utf8_to_wstring does this for its callers. replace_text is built on string_find, and expand_path
 * splits its paths with split_by_chars.
 */
#include "sysutils.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace KalvoBased {

namespace {

// Decodes UTF-8 into code points; malformed bytes become U+FFFD.
std::wstring DecodeUtf8(const char* text)
{
    std::wstring out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p;
        // The lead byte sets how many continuation bytes follow: 0 for ASCII, 1 for 110xxxxx, 2
        // for 1110xxxx and 3 for 11110xxx; a stray continuation byte or any other lead gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0) {
            out.push_back(0xFFFD);
            ++p;
            continue;
        }
        // The mask keeps the payload bits of the lead: 0x1F for two-byte, 0x0F for three-byte and
        // 0x07 for four-byte forms.
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        int i = 1;
        for (; i <= extra; ++i) {
            // A byte that is not 10xxxxxx ends the sequence early; the terminating NUL is such a
            // byte, so the loop never reads past the text.
            if ((p[i] & 0xC0) != 0x80)
                break;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // A cut-off sequence gives one U+FFFD and skips only the bytes already checked, so the
        // offending byte is decoded next: E2 82 41 gives U+FFFD and then 'A'.
        if (i <= extra) {
            out.push_back(0xFFFD);
            p += i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(cp));
        p += extra + 1;
    }
    return out;
}

} // namespace

wchar_t* utf8_to_wide(const char* text)
{
    if (!text)
        return nullptr;
    std::wstring wide = DecodeUtf8(text);
    // There is one extra slot for the terminating L'\0'; the caller must release the buffer with
    // free.
    auto* buffer = static_cast<wchar_t*>(malloc((wide.size() + 1) * sizeof(wchar_t)));
    if (!buffer)
        return nullptr;
    wmemcpy(buffer, wide.data(), wide.size());
    buffer[wide.size()] = L'\0';
    return buffer;
}

std::wstring utf8_to_wstring(const char* text)
{
    wchar_t* wide = utf8_to_wide(text);
    if (!wide)
        return std::wstring();
    std::wstring result(wide);
    free(wide);
    return result;
}

std::string utf8_to_ansi(const char* text)
{
    // The bytes are copied unchanged; a null pointer gives an empty string.
    return text ? std::string(text) : std::string();
}

std::string wide_to_utf8(const wchar_t* text)
{
    std::string out;
    if (!text)
        return out;
    for (; *text; ++text) {
        uint32_t c = static_cast<uint32_t>(*text);
        // Values above U+10FFFF are written as U+FFFD.
        if (c > 0x10FFFF)
            c = 0xFFFD;
        // The byte count follows the value's range; for example, U+00E9 becomes 0xC0|3 and
        // 0x80|0x29, which are the bytes C3 A9.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string upper_case(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        // Only ASCII letters change, and bytes of multibyte UTF-8 characters are left as they are.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

int string_find(int start, const std::string& text, const std::string& pattern)
{
    // A negative start, a start at or past the end, or an empty pattern gives -1.
    if (start < 0 || pattern.empty() || static_cast<size_t>(start) >= text.size())
        return -1;
    // The bound keeps each comparison inside the text; string_find(0, "abc", "bc") returns 1.
    for (size_t i = static_cast<size_t>(start); i + pattern.size() <= text.size(); ++i) {
        if (text.compare(i, pattern.size(), pattern) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

std::string left_string(const std::string& text, int count)
{
    if (count <= 0)
        return std::string();
    // substr clamps a count larger than the text, so left_string("ab", 5) is "ab".
    return text.substr(0, static_cast<size_t>(count));
}

std::string string_from(const std::string& text, int index)
{
    // A negative index is clamped to the start of the text.
    if (index < 0)
        index = 0;
    if (static_cast<size_t>(index) >= text.size())
        return std::string();
    return text.substr(static_cast<size_t>(index));
}

std::string replace_text(const std::string& text, const std::string& pattern,
                         const std::string& replacement)
{
    if (pattern.empty())
        return text;
    std::string out;
    int from = 0;
    int found;
    // Matches are replaced left to right and never overlap: replacing "aa" with "b" in "aaa" gives
    // "ba".
    while ((found = string_find(from, text, pattern)) >= 0) {
        out.append(text, static_cast<size_t>(from), static_cast<size_t>(found - from));
        out += replacement;
        from = found + static_cast<int>(pattern.size());
    }
    // The text after the last match is appended as it stands.
    if (static_cast<size_t>(from) < text.size())
        out.append(text, static_cast<size_t>(from), std::string::npos);
    return out;
}

std::vector<std::string> split_by_chars(const std::string& text, const std::string& separators)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        // A run of separators yields no empty parts: "/a//b/" splits into "a" and "b".
        if (separators.find(c) != std::string::npos) {
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty())
        parts.push_back(current);
    return parts;
}

std::string int_to_string(int64_t value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

std::string substring(const std::string& text, int index, int count)
{
    // substr clamps an overlong count; a bad index or a count of zero or less gives an empty
    // string.
    if (index < 0 || count <= 0 || static_cast<size_t>(index) >= text.size())
        return std::string();
    return text.substr(static_cast<size_t>(index), static_cast<size_t>(count));
}

} // namespace KalvoBased
