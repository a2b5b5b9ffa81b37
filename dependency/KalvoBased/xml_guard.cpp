#include "xml_guard.h"

#include "regular_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// The outside parser's own reading of a text, rule for rule but without its
// recursion: where each construct ends, where the parser gives up, and so how
// deep its elements nest. Any other reading could be walked round (a "?>" the
// parser never looks for, a stray end tag it skips as unknown markup), so this
// follows the parser's rules, odd ones included.
class ParserReading {
public:
    explicit ParserReading(const std::string& text) : s_(text) {}

    // Empty when the parser can read the text without nesting deeper than the
    // limit or running past the text's end; `depth` gets the deepest nesting.
    std::string Problem(int* depth)
    {
        std::vector<std::string> open; // the elements being read, outermost first
        size_t deepest = 0;
        size_t p = SkipWhite(0);
        while (p != kGone && At(p) != '\0') {
            if (!open.empty() && At(p) != '<') {
                p = SkipWhite(Text(p));
                continue;
            }
            if (At(p) != '<')
                break; // text outside the root ends the parser's reading
            if (!open.empty() && At(p + 1) == '/') {
                // "</name", white space, '>'; anything else ends the reading.
                const std::string end = "</" + open.back();
                const size_t q = Starts(p, end.c_str()) ? SkipWhite(p + end.size()) : kGone;
                if (q == kGone || At(q) != '>')
                    break;
                open.pop_back();
                p = SkipWhite(q + 1);
                continue;
            }
            if (Starts(p, "<?xml", true)) {
                p = Declaration(p);
            } else if (Starts(p, "<!--")) {
                p = Until(p, 4, "-->", "a comment");
            } else if (Starts(p, "<![CDATA[")) {
                p = Until(p, 9, "]]>", "a CDATA section");
            } else if (Starts(p, "<!") || !NameStart(At(p + 1))) {
                p = Unknown(p);
            } else {
                if (open.size() >= static_cast<size_t>(kXmlMaxDepth))
                    return AtLine(LineOf(p), "elements nest deeper than " + std::to_string(kXmlMaxDepth) + " levels");
                deepest = std::max(deepest, open.size() + 1);
                std::string name;
                bool content = false;
                p = Element(p, &name, &content);
                if (content)
                    open.push_back(name);
            }
            p = SkipWhite(p);
        }
        if (depth)
            *depth = static_cast<int>(deepest);
        return problem_;
    }

private:
    static constexpr size_t kGone = std::string::npos; // the parser gave up

    char At(size_t p) const { return p < s_.size() ? s_[p] : '\0'; }
    static bool White(char c) { return isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r'; }
    // Bytes past ASCII count as letters.
    static bool NameStart(char c)
    {
        const auto b = static_cast<unsigned char>(c);
        return (b < 127 ? isalpha(b) != 0 : true) || c == '_';
    }
    static bool NameChar(char c)
    {
        const auto b = static_cast<unsigned char>(c);
        return (b < 127 ? isalnum(b) != 0 : true) || c == '_' || c == '-' || c == '.' || c == ':';
    }
    size_t LineOf(size_t p) const { return 1 + static_cast<size_t>(std::count(s_.begin(), s_.begin() + p, '\n')); }

    bool Starts(size_t p, const char* tag, bool anyCase = false) const
    {
        if (At(p) == '\0')
            return false;
        for (; *tag; ++tag, ++p) {
            char c = At(p);
            if (anyCase && c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != *tag)
                return false;
        }
        return true;
    }

    // White space, and the byte order mark wherever white space may stand.
    size_t SkipWhite(size_t p) const
    {
        if (p == kGone || At(p) == '\0')
            return kGone;
        for (;;) {
            if (Starts(p, "\xEF\xBB\xBF"))
                p += 3;
            else if (White(At(p)))
                ++p;
            else
                return p;
        }
    }

    size_t Name(size_t p, std::string* name) const
    {
        if (!NameStart(At(p)))
            return kGone;
        const size_t start = p;
        while (NameChar(At(p)))
            ++p;
        *name = s_.substr(start, p - start);
        return p;
    }

    // One character of a text or a quoted value, where the parser reads
    // references.
    size_t Char(size_t p)
    {
        if (At(p) == '&') {
            const size_t r = ReferenceAt(s_, p);
            if (r == 0) {
                problem_ = AtLine(LineOf(p), "an '&' that begins no entity or character reference the reader keeps");
                return kGone;
            }
            return p + r;
        }
        uint32_t c;
        return p + Utf8At(s_, p, &c);
    }

    size_t Text(size_t p)
    {
        while (p != kGone && At(p) != '\0' && At(p) != '<')
            p = White(At(p)) ? p + 1 : Char(p);
        return p;
    }

    size_t Quoted(size_t p, char quote)
    {
        const size_t start = p;
        while (p != kGone && At(p) != '\0' && At(p) != quote)
            p = Char(p);
        if (p == kGone)
            return kGone;
        if (At(p) == '\0') {
            problem_ = AtLine(LineOf(start), "a quoted value that is not closed");
            return kGone;
        }
        return p + 1;
    }

    size_t Attribute(size_t p, std::string* name)
    {
        p = SkipWhite(p);
        if (p == kGone || (p = Name(p, name)) == kGone || At(p) == '\0')
            return kGone;
        p = SkipWhite(p);
        if (p == kGone || At(p) != '=')
            return kGone;
        p = SkipWhite(p + 1);
        if (p == kGone)
            return kGone;
        if (At(p) == '"' || At(p) == '\'')
            return Quoted(p + 1, At(p));
        for (; At(p) != '\0' && !White(At(p)) && At(p) != '/' && At(p) != '>'; ++p)
            if (At(p) == '"' || At(p) == '\'')
                return kGone;
        return p;
    }

    // The start tag; `content` when the element holds more than its tag.
    size_t Element(size_t p, std::string* name, bool* content)
    {
        p = SkipWhite(p + 1);
        if (p == kGone || (p = Name(p, name)) == kGone || At(p) == '\0')
            return kGone;
        std::set<std::string> attributes;
        while (At(p) != '\0') {
            p = SkipWhite(p);
            if (p == kGone)
                return kGone;
            if (At(p) == '/')
                return At(p + 1) == '>' ? p + 2 : kGone;
            if (At(p) == '>') {
                *content = true;
                return p + 1;
            }
            std::string attribute;
            p = Attribute(p, &attribute);
            if (p == kGone || At(p) == '\0' || !attributes.insert(attribute).second)
                return kGone;
        }
        return p;
    }

    // "<?xml": its version, encoding and standalone values are read as
    // quoted values; anything else up to the first '>'.
    size_t Declaration(size_t p)
    {
        p += 5;
        while (At(p) != '\0') {
            if (At(p) == '>')
                return p + 1;
            p = SkipWhite(p);
            if (Starts(p, "version", true) || Starts(p, "encoding", true) || Starts(p, "standalone", true)) {
                std::string name;
                if ((p = Attribute(p, &name)) == kGone)
                    return kGone;
            } else {
                while (At(p) != '\0' && At(p) != '>' && !White(At(p)))
                    ++p;
            }
        }
        return kGone;
    }

    // A comment or CDATA section, from `p` past its `opener`. The parser steps
    // past the end of a text that never closes one, so that is refused.
    size_t Until(size_t p, size_t opener, const char* closer, const char* what)
    {
        const size_t end = s_.find(closer, p + opener);
        if (end == std::string::npos) {
            problem_ = AtLine(LineOf(p), std::string(what) + " that is not closed");
            return kGone;
        }
        return end + strlen(closer);
    }

    // Any other markup, up to the first '>'.
    size_t Unknown(size_t p) const
    {
        for (++p; At(p) != '\0' && At(p) != '>';)
            ++p;
        return At(p) == '>' ? p + 1 : p;
    }

    const std::string& s_;
    std::string problem_;
};

} // namespace

std::string XmlTextProblem(const std::string& text, int* depth)
{
    if (depth)
        *depth = 0;
    if (text.size() > kXmlMaxBytes)
        return "it is larger than " + std::to_string(kXmlMaxBytes >> 20) + " MB (" + std::to_string(text.size()) +
               " bytes)";
    size_t line = 1;
    for (size_t i = 0; i < text.size();) {
        uint32_t c;
        const size_t n = Utf8At(text, i, &c);
        if (text[i] == '\0')
            return AtLine(line, "a NUL byte");
        if (n == 0)
            return AtLine(line, "bytes that are not UTF-8 text");
        if (text[i] == '\n')
            ++line;
        i += n;
    }
    return ParserReading(text).Problem(depth);
}

bool ReadXmlText(const std::string& path, std::string* text, std::string* why)
{
    struct stat st{};
    const int fd = OpenRegularFile(path, why);
    FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
    if (!file || fstat(fileno(file), &st) != 0) {
        *why = path + ": " + (fd < 0 ? *why : strerror(errno));
        if (file)
            fclose(file);
        else if (fd >= 0)
            close(fd);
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
