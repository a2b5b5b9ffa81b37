// Texts for users and for the ISO 9660 side of an image. ISO 9660 names and
// labels are taken character by character from UTF-8: a letter outside the
// d-characters becomes its plain Latin letter ("Fête" becomes "FETE"), not
// one "_" per byte. The UDF side keeps the full Unicode text.
#pragma once

#include <cstddef>
#include <string>

// The code points of a UTF-8 text; a byte that starts no valid sequence
// stands for itself (Latin-1), so nothing is dropped.
std::u32string Quillon_DecodeUtf8(const std::string& text);

// At most `keep` characters of `text`, upper-cased, as d-characters: A-Z,
// 0-9 and "_"; a Latin letter with a mark becomes its base letter (two for
// Æ, Œ, ß, Þ), anything else one "_".
std::string Quillon_IsoDCharacters(const std::string& text, size_t keep);

// The words of a library text for a user: without the leading
// "Class::Method(): " and the trailing "!!!".
std::string Quillon_PlainText(const char* text);

// One character of an ISO 9660 name that is not ASCII: its base letters
// when it is a Latin letter, else "_". ASCII stays for the caller's rules.
std::string Quillon_IsoLetterOf(char32_t c);
