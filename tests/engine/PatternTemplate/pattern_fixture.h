// Small template trees for the reader's tests, written as XML text.
#pragma once

#include <string>

namespace patternfixture {

// An Element with empty lists and an AddCharacter font.
extern const char* const kEmptyElement;

// A Cartoon whose background is `background` (relative to the template).
std::string Cartoon(const std::string& element = kEmptyElement, const std::string& background = "bg.png");

// A whole menu description file of kind 0..3 (main, title, chapter,
// instruction). `basic` holds attributes of BasicInfo; `body` replaces the
// part between BasicInfo and the closing root tag when not empty.
std::string MenuFile(int kind, const std::string& basic = "", const std::string& body = "");

// The menu files' names in a fixture template: "<kind>_43.xml" and "<kind>_169.xml".
std::string MenuFileName(int kind, bool wide);

// Writes folder/Pattern.xml naming all eight menu files, and the eight files.
// `commonExtra` is added to the Common element's attributes.
void WriteTemplate(const std::string& folder, const std::string& name, const std::string& guid,
                   const std::string& commonExtra = "");

// Writes folder/Btn.xml with `sonVideo` thumbnail buttons and `switches`
// switch buttons; their pictures are named "<tag>_frame<i>.png".
void WriteButtonLibrary(const std::string& folder, int sonVideo, int switches, const std::string& tag);

} // namespace patternfixture
