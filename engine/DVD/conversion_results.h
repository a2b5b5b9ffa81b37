// The creator's conversion results, handed to the menu and authoring stages.
#pragma once

#include <map>
#include <string>

namespace AVBased {

// A program chain's ".seix" edit list -> the path of its converted video
// (".mpg" for a title, ".vob" with its button highlights for a menu).
// Menu videos are entered under their page's key as well: two pages may share
// one background ".seix" yet carry different buttons.
using ConversionResults = std::map<std::string, std::string>;

// The key of a menu page's video: domain 0 for the VMGM, T for title set T;
// `page` is 1-based; the motion part of a motion menu has its own key.
inline std::string MenuPageKey(unsigned domain, int page, bool motion)
{
    return "menu " + std::to_string(domain) + "." + std::to_string(page) + (motion ? " motion" : "");
}

// A page's video: under its page key, else under its ".seix" (results made
// before menus were keyed by page); null when neither is there.
inline const std::string* FindMenuVideo(const ConversionResults& results, const std::string& key,
                                        const std::string& seix)
{
    auto found = results.find(key);
    if (found == results.end())
        found = results.find(seix);
    return found == results.end() ? nullptr : &found->second;
}

} // namespace AVBased
