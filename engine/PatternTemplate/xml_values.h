// Attribute values and path texts of the template files, and the reading
// step that turns an inner failure into its owner's message.
#pragma once

#include "dvdpattern.h"

#include <cstdint>
#include <functional>
#include <string>

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

namespace AVBased {

extern const char* const kPatternSource; // source name in every template error

// Folders the path attributes of one file are resolved against.
struct PatternFolders {
    std::string root;    // the templates root
    std::string current; // the folder whose files are being read
    // The base of an "edit" path: the root when the element's bEditSet is set.
    const std::string& EditBase(bool editSet) const { return editSet ? root : current; }
};

// C decimal integer with a default when the attribute is missing; no digits gives 0.
int32_t IntAttr(const TiXmlElement* element, const char* name, int32_t missing = 0);
// True when the attribute exists and reads as an integer.
bool HasAttr(const TiXmlElement* element, const char* name);
// 1 when the integer is greater than 0, else 0.
uint8_t FlagAttr(const TiXmlElement* element, const char* name);
double RealAttr(const TiXmlElement* element, const char* name);
// C-heap copy of the attribute's text; null when missing or empty.
char* TextAttr(const TiXmlElement* element, const char* name);
char* CopyText(const std::string& text); // null when empty

// base + text: '\' in the text becomes '/', an absolute text is kept as it
// is, and a missing or empty text gives an empty result.
std::string JoinPath(const std::string& base, const char* text);
char* PathAttr(const TiXmlElement* element, const char* name, const std::string& base);
// Rewrites a text field that holds a relative path into a full path.
void MakePathField(char** field, const std::string& base);

PatternRect MakeRect(int32_t x, int32_t y, int32_t width, int32_t height);

// The named child element; throws 10021003 "Bad pointer" when it is missing.
const TiXmlElement* RequiredChild(const TiXmlNode* parent, const char* name);
// Number of child elements with that name.
int32_t CountChildren(const TiXmlElement* parent, const char* name);

// Loads a UTF-8 XML file; false with the reason (the file's name and the
// line) when it cannot be read, is refused by the XML checks or cannot be parsed.
bool LoadXml(TiXmlDocument* document, const std::string& path, std::string* why);

// Runs one reading step. A failure inside is reported to the pending error
// where it happens and then replaced by 10021008 with `failure`.
void ReadStep(const char* failure, const std::function<void()>& step);

} // namespace AVBased
