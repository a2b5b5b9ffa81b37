// Readers of the element properties that the menu files and the button
// library share. Each fills a zero-filled record and throws on failure.
#pragma once

#include "pattern_records.h"
#include "xml_values.h"

namespace AVBased {

void ReadCharBasicInfo(const TiXmlElement* element, CharFontInfo* font);
// Reads the texts of the three state pictures as written; the caller makes them paths.
void ReadBtnBasicProperty(const TiXmlElement* element, BtnBasicInfo* basic);
void ReadBackPictProperty(const TiXmlElement* element, const PatternFolders& folders, BackPictInfo* pict);
void ReadCharacterProperty(const TiXmlElement* element, CharacterInfo* character);
void ReadVideoBasicProperty(const TiXmlElement* element, const PatternFolders& folders,
                            DecorateVideoInfo* video);
void ReadSonNode(const TiXmlElement* element, const PatternFolders& folders, SonNodeInfo* node);

// The text a CharacterProerty Name stands for: "$time" is today's local date
// ("%d/%02d/%02d"), another "$" placeholder is nothing, and any other text is itself.
std::string CharacterNameText(const char* name);

} // namespace AVBased
