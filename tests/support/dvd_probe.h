// Reads a finished DVD-Video folder with libdvdread: the menu program chains
// of the video manager or a title set, and the buttons each one's first
// navigation pack offers.
#pragma once

#include <string>
#include <vector>

namespace dvdprobe {

struct MenuPgc {
    int entry = 0; // the entry byte of the menu's search pointer
    int cells = 0;
    int buttons = 0;
};

// titleSet 0 is the video manager. Empty when the folder cannot be read.
std::vector<MenuPgc> MenuPgcs(const std::string& folder, int titleSet);
int TitleSetCount(const std::string& folder);

// Where each chapter of the first title of a title set starts, in ms from
// the title's first picture: the presentation time of the navigation pack
// that opens the chapter's first cell. Empty when the folder cannot be read.
std::vector<double> ChapterStartsMs(const std::string& folder, int titleSet);

} // namespace dvdprobe
