// The checks every XML reader makes before the outside parser sees a file,
// and the matching rule for what the writers hand to it. The parser recurses
// once per nesting level (deep nesting overflows the stack), stops silently
// at a NUL byte and passes invalid UTF-8 and odd character references on
// changed; so a file is refused whole, with its name and the line, instead.
#pragma once

#include <cstddef>
#include <string>

namespace KalvoBased {

constexpr size_t kXmlMaxBytes = size_t(64) << 20;
constexpr int kXmlMaxDepth = 256;

// Empty when `text` may be parsed; otherwise the reason, with the line it
// stands on. The text is read as the parser reads it, so `depth` (when given)
// gets the deepest its elements will nest once parsed.
std::string XmlTextProblem(const std::string& text, int* depth = nullptr);

// Reads the whole file for parsing, line ends made "\n" as the parser's own
// file reader does. False with the reason, naming the file, when it cannot be
// read or `XmlTextProblem` refuses it.
bool ReadXmlText(const std::string& path, std::string* text, std::string* why);

// `value` as the XML writer is to be given it (the writer escapes markup and
// control characters itself); false when no XML file can carry it: invalid
// UTF-8, a NUL, or a non-character the parser would drop.
bool XmlWritableValue(const std::string& value, std::string* written);

// A value for an error text: cut to a readable length, with its size.
std::string EchoValue(const std::string& value);

} // namespace KalvoBased
