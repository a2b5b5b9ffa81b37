#include "xml_guard.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace KalvoBased {
namespace {

constexpr size_t kEchoBytes = 120;

// Characters a reference or the text may carry: what the parser turns back
// into the same bytes. Control characters other than NUL are allowed, as the
// writer stores them as references.
bool CarriedCharacter(uint32_t c)
{
    return c != 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFFFE && c != 0xFFFF;
}

// Length of the UTF-8 sequence at `i` (0 when it is invalid); its character in `c`.
size_t Utf8At(const std::string& s, size_t i, uint32_t* c)
{
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t v;
    if (b < 0x80) {
        *c = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        v = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        v = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        v = b & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80)
            return 0;
        v = (v << 6) | (t & 0x3F);
    }
    static const uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < kLeast[n] || !CarriedCharacter(v))
        return 0;
    *c = v;
    return n;
}

std::string AtLine(size_t line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}

// Checks the reference or entity at `i` (a '&'); its length, or 0.
size_t ReferenceAt(const std::string& s, size_t i)
{
    const size_t end = s.find(';', i);
    if (end == std::string::npos || end - i > 12)
        return 0;
    const std::string body = s.substr(i + 1, end - i - 1);
    for (const char* name : {"amp", "lt", "gt", "quot", "apos"})
        if (body == name)
            return end - i + 1;
    if (body.size() < 2 || body[0] != '#')
        return 0;
    const bool hex = body[1] == 'x';
    const std::string digits = body.substr(hex ? 2 : 1);
    if (digits.empty())
        return 0;
    uint32_t c = 0;
    for (char d : digits) {
        int v;
        if (d >= '0' && d <= '9')
            v = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
            v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
            v = d - 'A' + 10;
        else
            return 0;
        c = c * (hex ? 16 : 10) + static_cast<uint32_t>(v);
        if (c > 0x10FFFF)
            return 0;
    }
    return CarriedCharacter(c) ? end - i + 1 : 0;
}

} // namespace

std::string XmlTextProblem(const std::string& text)
{
    if (text.size() > kXmlMaxBytes)
        return "it is larger than " + std::to_string(kXmlMaxBytes >> 20) + " MB (" + std::to_string(text.size()) +
               " bytes)";
    size_t line = 1;
    int depth = 0;
    // Where the scan is: in text, inside a tag (and its quote), or in a
    // comment, CDATA section, processing instruction or declaration, which
    // end with `closer`.
    enum { Text, Tag, Skip } where = Text;
    char quote = 0;
    const char* closer = nullptr;
    size_t tagStart = 0;
    size_t i = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        i = 3;
    while (i < text.size()) {
        const char ch = text[i];
        if (ch == '\0')
            return AtLine(line, "a NUL byte");
        uint32_t c;
        const size_t n = Utf8At(text, i, &c);
        if (n == 0)
            return AtLine(line, "bytes that are not UTF-8 text");
        if (ch == '\n')
            ++line;
        if (where == Skip) {
            if (text.compare(i, strlen(closer), closer) == 0) {
                i += strlen(closer);
                where = Text;
                continue;
            }
        } else if (ch == '&' && (where == Text || quote)) {
            const size_t r = ReferenceAt(text, i);
            if (r == 0)
                return AtLine(line, "an '&' that begins no entity or character reference the reader keeps");
            i += r;
            continue;
        } else if (where == Tag) {
            if (quote) {
                if (ch == quote)
                    quote = 0;
            } else if (ch == '"' || ch == '\'') {
                quote = ch;
            } else if (ch == '>') {
                where = Text;
                if (text[tagStart + 1] == '/') {
                    --depth;
                } else if (text[i - 1] != '/' && ++depth > kXmlMaxDepth) {
                    return AtLine(line, "elements nest deeper than " + std::to_string(kXmlMaxDepth) + " levels");
                }
            }
        } else if (ch == '<') {
            if (text.compare(i, 4, "<!--") == 0) {
                where = Skip, closer = "-->";
            } else if (text.compare(i, 9, "<![CDATA[") == 0) {
                where = Skip, closer = "]]>";
            } else if (text.compare(i, 2, "<?") == 0) {
                where = Skip, closer = "?>";
            } else if (text.compare(i, 2, "<!") == 0) {
                where = Skip, closer = ">";
            } else {
                where = Tag;
                tagStart = i;
            }
        }
        i += n;
    }
    return std::string();
}

bool ReadXmlText(const std::string& path, std::string* text, std::string* why)
{
    struct stat st{};
    FILE* file = fopen(path.c_str(), "rb");
    if (!file || fstat(fileno(file), &st) != 0) {
        *why = path + ": " + strerror(errno);
        if (file)
            fclose(file);
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) > kXmlMaxBytes) {
        fclose(file);
        *why = path + ": it is larger than " + std::to_string(kXmlMaxBytes >> 20) + " MB (" +
               std::to_string(st.st_size) + " bytes)";
        return false;
    }
    std::string raw(static_cast<size_t>(st.st_size), '\0');
    const size_t got = raw.empty() ? 0 : fread(&raw[0], 1, raw.size(), file);
    const bool failed = ferror(file);
    fclose(file);
    if (failed) {
        *why = path + ": cannot be read";
        return false;
    }
    raw.resize(got);
    text->clear();
    text->reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r') {
            text->push_back('\n');
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
        } else {
            text->push_back(raw[i]);
        }
    }
    const std::string problem = XmlTextProblem(*text);
    if (!problem.empty()) {
        *why = path + ": " + problem;
        return false;
    }
    return true;
}

bool XmlWritableValue(const std::string& value, std::string* written)
{
    written->clear();
    for (size_t i = 0; i < value.size();) {
        uint32_t c;
        const size_t n = Utf8At(value, i, &c);
        if (n == 0)
            return false;
        written->append(value, i, n);
        i += n;
    }
    return true;
}

std::string EchoValue(const std::string& value)
{
    if (value.size() <= kEchoBytes)
        return value;
    size_t cut = kEchoBytes;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
        --cut; // not inside a character
    return value.substr(0, cut) + "... (" + std::to_string(value.size()) + " bytes)";
}

} // namespace KalvoBased
