// The engine project's own model: what the setters change and what the file
// reader fills. Lists are deques, so that records (and the setters pointing at
// them) stay where they are while siblings are added.
#pragma once

#include "disc_project.h"

#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace AVBased {

// The file holds times as whole 64-bit numbers: a time past that range can
// neither be written nor have been read from a file this project wrote.
inline bool TimeFits(double seconds)
{
    const double limit = std::ldexp(1.0, 63);
    return std::isfinite(seconds) && seconds > -limit && seconds < limit;
}

struct BaseInfoModel {
    uint32_t menumode = 0;
    uint32_t createMode = 0;
    uint32_t navMode = 0;
    uint32_t optimize = 0;
    uint8_t MaxRunningTaskNUM = 0;
    uint8_t CoreCpuCount = 0;
    uint8_t burnSpeed = 0;
    std::string outPutPath;
    std::string profilePath;
    std::string discLable;
    std::string cdRomName;
};

struct MenuPGCModel {
    std::string cartoonSeix;
    std::string seixPath;
    std::string norPath;
    std::string helPath;
    std::string selPath;
    double start = 0.0;
    double end = 0.0;
    std::deque<DiscButton> buttons;
};

// One menu set: the VMGM menu or a title's menu.
struct MenuSetModel {
    std::string language;
    std::deque<MenuPGCModel> pgcs;
};

struct TitlePGCModel {
    std::string seixPath;
    std::vector<double> cellStarts;
};

struct TitleModel {
    MenuSetModel menu;
    std::deque<TitlePGCModel> pgcs;
};

struct ProjectModel {
    BaseInfoModel baseInfo;
    uint32_t FPCNavMode = 0;
    MenuSetModel vmgmMenu;
    std::deque<TitleModel> titles;
};

} // namespace AVBased
