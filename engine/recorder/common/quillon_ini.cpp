/*
 * Parses an INI file once into a map whose key is the lower-cased section and key joined by a
 * newline. Lookups therefore ignore case, and each query is one map search. A later line with the
 * same key overwrites an earlier one. Lines before any section header go under the empty section.
 */
#include "common/quillon_ini.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace {

std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return text;
}

} // namespace

CQuillon_IniFile::CQuillon_IniFile(const std::string& path)
{
    std::ifstream in(path);
    std::string line, section;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        // A bracketed line sets the section for the lines that follow it.
        if (line.front() == '[' && line.back() == ']') {
            section = Trim(line.substr(1, line.size() - 2));
            continue;
        }
        const size_t equals = line.find('=');
        // Lines without '=' are skipped.
        if (equals == std::string::npos)
            continue;
        std::string value = Trim(line.substr(equals + 1));
        // One pair of surrounding double quotes is stripped, so a value of "a b" in quotes is
        // stored as a b.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        values_[Key(section, Trim(line.substr(0, equals)))] = value;
    }
}

// getline lines cannot contain a newline, so the separator keeps distinct pairs apart. For
// example, section "Quillon" and key "DebugLevel" become "quillon\ndebuglevel".
std::string CQuillon_IniFile::Key(const std::string& section, const std::string& key)
{
    return Lower(section) + '\n' + Lower(key);
}

bool CQuillon_IniFile::Has(const std::string& section, const std::string& key) const
{
    return values_.count(Key(section, key)) != 0;
}

std::string CQuillon_IniFile::Text(const std::string& section, const std::string& key) const
{
    auto it = values_.find(Key(section, key));
    return it == values_.end() ? std::string() : it->second;
}

bool CQuillon_IniFile::Number(const std::string& section, const std::string& key,
                              uint32_t* value) const
{
    auto it = values_.find(Key(section, key));
    if (it == values_.end() || it->second.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    // Base 0 accepts decimal, 0x hexadecimal and a leading-0 octal form. The value is rejected,
    // leaving *value unchanged, if it has trailing characters, exceeds UINT32_MAX or starts with a
    // minus sign; strtoull would otherwise wrap a minus sign into a large number.
    const unsigned long long parsed = strtoull(it->second.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || parsed > UINT32_MAX || it->second[0] == '-')
        return false;
    *value = static_cast<uint32_t>(parsed);
    return true;
}
