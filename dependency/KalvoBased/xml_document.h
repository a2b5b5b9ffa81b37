// The one road from a file or a text to a parsed TinyXML document, through
// the checks of xml_guard.h. Header-only: the readers link TinyXML, the base
// library does not.
#pragma once

#include "xml_guard.h"

#include <string>
#include <tinyxml.h>

namespace KalvoBased {

// Parses `text`; false with the reason and its line when the checks or the
// parser refuse it.
inline bool ParseXmlDocument(TiXmlDocument* document, const std::string& text, std::string* why)
{
    *why = XmlTextProblem(text);
    if (!why->empty())
        return false;
    document->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (!document->Error())
        return true;
    *why = "line " + std::to_string(document->ErrorRow()) + ": it is not XML (" + document->ErrorDesc() + ")";
    return false;
}

// Reads and parses the file at `path`; false with the reason, which begins
// with the file's name.
inline bool LoadXmlDocument(TiXmlDocument* document, const std::string& path, std::string* why)
{
    std::string text;
    if (!ReadXmlText(path, &text, why))
        return false;
    if (ParseXmlDocument(document, text, why))
        return true;
    *why = path + ": " + *why;
    return false;
}

// Readies every attribute value and text below `node` for the writer, so the
// file reads back as it was built; false with the first value no XML file
// can carry (cut to a readable length).
inline bool PrepareXmlForWriting(TiXmlNode* node, std::string* why)
{
    std::string written;
    if (TiXmlElement* element = node->ToElement()) {
        for (TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
            if (!XmlWritableValue(a->ValueStr(), &written)) {
                *why = "the value of " + std::string(a->Name()) + " cannot be written: " + EchoValue(a->ValueStr());
                return false;
            }
            a->SetValue(written);
        }
    } else if (TiXmlText* text = node->ToText()) {
        if (!XmlWritableValue(text->ValueStr(), &written)) {
            *why = "a text cannot be written: " + EchoValue(text->ValueStr());
            return false;
        }
        text->SetValue(written);
    }
    for (TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
        if (!PrepareXmlForWriting(child, why))
            return false;
    return true;
}

} // namespace KalvoBased
