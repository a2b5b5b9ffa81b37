// A small INI reader for the library's settings file: "[Section]" lines,
// "Key=Value" lines, ';' and '#' comments. Section and key names compare
// without regard to case, as the registry values they stand for did.
#pragma once

#include <map>
#include <string>

class CQuillon_IniFile {
public:
    // Reads the file; a missing or unreadable file gives an empty set.
    explicit CQuillon_IniFile(const std::string& path);

    bool Has(const std::string& section, const std::string& key) const;
    std::string Text(const std::string& section, const std::string& key) const;
    // A 32-bit number written in decimal or 0x hexadecimal; false when the
    // value is missing or not a number.
    bool Number(const std::string& section, const std::string& key, uint32_t* value) const;

private:
    static std::string Key(const std::string& section, const std::string& key);
    std::map<std::string, std::string> values_;
};
