// Reader of a template's index file "Pattern.xml".
#pragma once

#include <cstdint>
#include <string>

namespace AVBased {

// One menu kind of a template's index.
struct MenuPropertyInfo {
    uint8_t open_cartoon_existance = 0;
    uint8_t parallel_permission = 0;
    std::string desc4x3;  // full path of the 4:3 description file, or empty
    std::string desc16x9; // full path of the 16:9 description file, or empty
};

// One template found by a scan.
struct PatternIndexEntry {
    std::string rootFolder;
    std::string templateFolder; // the folder of its "Pattern.xml", ending in a separator
    uint8_t open_cartoon_permission = 0;
    uint8_t son_video_full = 0;
    int32_t Color_R = 255;
    int32_t Color_G = 255;
    int32_t Color_B = 255;
    int32_t Color_A = 255;
    std::string name;
    std::string guid;
    std::string thumbnail1;
    std::string thumbnail2;
    MenuPropertyInfo menus[4]; // main, title, chapter, instruction
};

// Reads folder + "Pattern.xml" into `entry` (whose folders are set by the
// caller). Throws with the texts the scan reports.
void ReadPatternIndex(const std::string& folder, PatternIndexEntry* entry);

} // namespace AVBased
