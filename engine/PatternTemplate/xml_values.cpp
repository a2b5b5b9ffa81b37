/*
 * Turns template XML attributes into integers, flags, reals, C-heap texts and full paths, and
 * wraps reading steps so failures carry template error texts. Texts are copied with strdup so the
 * Free functions can release them with free. Relative paths are joined to a base folder after
 * backslashes become slashes.
 */
#include "xml_values.h"

#include "base_exception.h"
#include "kalvo_log.h"
#include "sysutils.h"
#include "xml_document.h"

#include <tinyxml.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace AVBased {

const char* const kPatternSource = "PatternTemplate\\CQXDVDPattern";

int32_t IntAttr(const TiXmlElement* element, const char* name, int32_t missing)
{
    const char* text = element->Attribute(name);
    if (!text)
        return missing;
    // strtol skips leading blanks and stops at the first non-digit: "12px" gives 12 and "abc"
    // gives 0. Where long is wider than 32 bits, "5000000000" is clamped to INT32_MAX.
    long value = strtol(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool HasAttr(const TiXmlElement* element, const char* name)
{
    return element->Attribute(name) != nullptr;
}

uint8_t FlagAttr(const TiXmlElement* element, const char* name)
{
    // For example "2" gives 1, while "0", "-1", text without digits and a missing attribute give
    // 0.
    return IntAttr(element, name, 0) > 0 ? 1 : 0;
}

double RealAttr(const TiXmlElement* element, const char* name)
{
    const char* text = element->Attribute(name);
    return text ? strtod(text, nullptr) : 0.0;
}

char* CopyText(const std::string& text)
{
    if (text.empty())
        return nullptr;
    char* copy = strdup(text.c_str());
    if (!copy)
        throw std::bad_alloc();
    return copy;
}

char* TextAttr(const TiXmlElement* element, const char* name)
{
    const char* text = element->Attribute(name);
    return text ? CopyText(text) : nullptr;
}

namespace {

bool IsAbsolute(const std::string& text)
{
    // True for "/a/b" and for "C:/x"; JoinPath calls it after backslashes have been turned into
    // slashes.
    if (!text.empty() && text[0] == '/')
        return true;
    // A drive-qualified text from another system is left alone as well.
    return text.size() >= 2 && text[1] == ':' && isalpha(static_cast<unsigned char>(text[0]));
}

} // namespace

std::string JoinPath(const std::string& base, const char* text)
{
    if (!text || !*text)
        return std::string();
    std::string relative = text;
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    if (IsAbsolute(relative) || base.empty())
        return relative;
    // For example base "/t/P1" and text "img\a.png" give include_trailing_backslash("/t/P1")
    // followed by "img/a.png".
    return KalvoBased::include_trailing_backslash(base) + relative;
}

char* PathAttr(const TiXmlElement* element, const char* name, const std::string& base)
{
    return CopyText(JoinPath(base, element->Attribute(name)));
}

void MakePathField(char** field, const std::string& base)
{
    if (!*field)
        return;
    // The new copy is made before the old text is freed, so if CopyText throws, the field still
    // holds its old text.
    char* full = CopyText(JoinPath(base, *field));
    free(*field);
    *field = full;
}

PatternRect MakeRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Wrapping arithmetic: a template with absurd numbers must not be undefined behaviour.
    auto add = [](int32_t a, int32_t b) {
        // x = 10 and width = 20 give 30; x = INT32_MAX and width = 1 wrap to INT32_MIN.
        return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    };
    return PatternRect{x, y, add(x, width), add(y, height)};
}

const TiXmlElement* RequiredChild(const TiXmlNode* parent, const char* name)
{
    // A null parent is treated like a missing child: the warning is logged, then the error is
    // thrown.
    const TiXmlElement* child = parent ? parent->FirstChildElement(name) : nullptr;
    if (!child) {
        KALVO_LOG(KALVO_LOG_WARNING, "War: template element \"%s\" has no \"%s\"",
                  parent ? parent->Value() : "", name);
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kPatternSource);
    }
    return child;
}

int32_t CountChildren(const TiXmlElement* parent, const char* name)
{
    int32_t count = 0;
    for (const TiXmlElement* child = parent->FirstChildElement(name); child;
         child = child->NextSiblingElement(name))
        ++count;
    return count;
}

bool LoadXml(TiXmlDocument* document, const std::string& path, std::string* why)
{
    // The UTF-8 path is converted with utf8_to_ansi before the file is opened.
    return KalvoBased::LoadXmlDocument(document, KalvoBased::utf8_to_ansi(path.c_str()), why);
}

void ReadStep(const char* failure, const std::function<void()>& step)
{
    try {
        step();
    } catch (...) {
        KalvoBased::ReportCurrentException(__LINE__, kPatternSource);
        // The pending error keeps only the outermost text; the log keeps the chain.
        KALVO_LOG(KALVO_LOG_WARNING, "War: %s (%s)", failure, GetKalvoException()->GetMessage());
        KALVO_THROW(KALVO_ERR_FAILED, failure, kPatternSource);
    }
}

} // namespace AVBased
