// dvdnav-walk: plays a DVD-Video folder with libdvdnav, the navigation
// machine of real players, as a viewer with a remote would, and prints where
// each step lands. Pictures and sound are read but not decoded.
//
//   dvdnav-walk <folder holding VIDEO_TS> step...
//
// Steps:
//   play      start the disc (first play) and go on to the first stop
//   press:N   press button N of the menu on screen
//   menu      the remote's menu key (the title set's root menu)
//   top       the remote's title / top-menu key (the VMGM title menu)
//   end       let the title on screen play to its end
//
// After each step one line on standard output: "<step>: menu vmgm buttons B",
// "<step>: menu vts T buttons B", "<step>: title T chapter C", or
// "<step>: stop". libdvdnav's own messages go to standard error. A step that cannot be done prints "<step>: error <why>"
// and the walk ends with exit status 1.
#include <dvdnav/dvdnav.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Enough to reach any stop of a small disc, and to find a loop that never stops.
constexpr long kBlockLimit = 400000;

struct Walker {
    dvdnav_t* nav = nullptr;
    uint8_t block[DVD_VIDEO_LB_LEN];
    int32_t vts = 0;
    // The title and cell on screen while a title plays.
    int32_t title = 0;
    int32_t cell = 0;
    bool stopped = false;
    std::string error;

    bool InMenu() { return dvdnav_is_domain_vmgm(nav) || dvdnav_is_domain_vtsm(nav); }

    int32_t Buttons()
    {
        pci_t* pci = dvdnav_get_current_nav_pci(nav);
        return pci && pci->hli.hl_gi.hli_ss != 0 ? pci->hli.hl_gi.btn_ns : 0;
    }

    std::string Where()
    {
        if (stopped)
            return "stop";
        char text[128];
        if (InMenu()) {
            if (dvdnav_is_domain_vmgm(nav))
                snprintf(text, sizeof text, "menu vmgm buttons %d", Buttons());
            else
                snprintf(text, sizeof text, "menu vts %d buttons %d", vts, Buttons());
            return text;
        }
        int32_t t = 0, part = 0;
        dvdnav_current_title_info(nav, &t, &part);
        snprintf(text, sizeof text, "title %d chapter %d", t, part);
        return text;
    }

    // Reads one block; returns its event, or -1 on a read failure.
    int32_t Next()
    {
        int32_t event = 0, length = 0;
        if (dvdnav_get_next_block(nav, block, &event, &length) != DVDNAV_STATUS_OK) {
            error = std::string("read failed: ") + dvdnav_err_to_string(nav);
            return -1;
        }
        switch (event) {
        case DVDNAV_VTS_CHANGE: {
            auto* change = reinterpret_cast<dvdnav_vts_change_event_t*>(block);
            vts = change->new_vtsN;
            break;
        }
        case DVDNAV_CELL_CHANGE: {
            auto* change = reinterpret_cast<dvdnav_cell_change_event_t*>(block);
            cell = change->cellN;
            break;
        }
        case DVDNAV_STILL_FRAME:
            // A still without buttons (or one whose time runs out) goes on.
            if (!InMenu() || Buttons() == 0)
                dvdnav_still_skip(nav);
            break;
        case DVDNAV_WAIT:
            dvdnav_wait_skip(nav);
            break;
        case DVDNAV_STOP:
            stopped = true;
            break;
        default:
            break;
        }
        return event;
    }

    // Reads blocks until `arrived` says so after an event, or the disc stops.
    template <typename Arrived>
    bool ReadUntil(Arrived arrived, const char* never)
    {
        for (long n = 0; n < kBlockLimit; ++n) {
            int32_t event = Next();
            if (event < 0)
                return false;
            if (stopped || arrived(event))
                return true;
        }
        error = never;
        return false;
    }

    // Plays on until a menu with buttons is on screen or a title plays.
    bool Settle()
    {
        return ReadUntil(
            [this](int32_t event) {
                if (event != DVDNAV_NAV_PACKET)
                    return false;
                if (InMenu())
                    return Buttons() > 0;
                if (!dvdnav_is_domain_vts(nav))
                    return false;
                int32_t part = 0;
                dvdnav_current_title_info(nav, &title, &part);
                return true;
            },
            "no stop within the block limit");
    }

    // Plays the title on screen to its end: until the domain, the title or
    // the cell order changes (a title that repeats goes back to cell 1).
    bool PlayToEnd()
    {
        if (!dvdnav_is_domain_vts(nav)) {
            error = "no title plays";
            return false;
        }
        int32_t playing = title;
        int32_t lastCell = cell;
        bool read = ReadUntil(
            [&](int32_t event) {
                if (event != DVDNAV_CELL_CHANGE && event != DVDNAV_NAV_PACKET)
                    return false;
                int32_t now = 0, part = 0;
                dvdnav_current_title_info(nav, &now, &part);
                bool ended = !dvdnav_is_domain_vts(nav) || now != playing || cell < lastCell;
                lastCell = cell;
                return ended;
            },
            "the title never ends");
        return read && (stopped || Settle());
    }

    bool Press(int32_t button)
    {
        if (!InMenu() || Buttons() == 0) {
            error = "no menu with buttons on screen";
            return false;
        }
        if (button < 1 || button > Buttons()) {
            error = "the menu has no button " + std::to_string(button);
            return false;
        }
        pci_t* pci = dvdnav_get_current_nav_pci(nav);
        if (dvdnav_button_select_and_activate(nav, pci, button) != DVDNAV_STATUS_OK) {
            error = std::string("button refused: ") + dvdnav_err_to_string(nav);
            return false;
        }
        return Settle();
    }

    // Moves the highlight as the remote's arrow does; `highlighted` is the
    // button highlighted after it.
    bool Arrow(const std::string& way, int32_t* highlighted)
    {
        if (!InMenu() || Buttons() == 0) {
            error = "no menu with buttons on screen";
            return false;
        }
        pci_t* pci = dvdnav_get_current_nav_pci(nav);
        dvdnav_status_t moved = way == "up"     ? dvdnav_upper_button_select(nav, pci)
                                : way == "down" ? dvdnav_lower_button_select(nav, pci)
                                : way == "left" ? dvdnav_left_button_select(nav, pci)
                                                : dvdnav_right_button_select(nav, pci);
        if (moved != DVDNAV_STATUS_OK || dvdnav_get_current_highlight(nav, highlighted) != DVDNAV_STATUS_OK) {
            error = std::string("arrow refused: ") + dvdnav_err_to_string(nav);
            return false;
        }
        return true;
    }

    bool Key(DVDMenuID_t menu)
    {
        if (dvdnav_menu_call(nav, menu) != DVDNAV_STATUS_OK) {
            error = std::string("menu key refused: ") + dvdnav_err_to_string(nav);
            return false;
        }
        return Settle();
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s <DVD folder> play|press:N|menu|top|end|up|down|left|right...\n", argv[0]);
        return 2;
    }
    // libdvdnav writes some of its messages to standard output.
    FILE* out = fdopen(dup(STDOUT_FILENO), "w");
    if (!out || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 2;
    Walker walker;
    if (dvdnav_open(&walker.nav, argv[1]) != DVDNAV_STATUS_OK) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    dvdnav_set_readahead_flag(walker.nav, 0);
    dvdnav_set_PGC_positioning_flag(walker.nav, 1);
    int status = 0;
    for (int i = 2; i < argc && status == 0; ++i) {
        std::string step = argv[i];
        bool done = false;
        if (step == "play")
            done = walker.Settle();
        else if (step.rfind("press:", 0) == 0)
            done = walker.Press(atoi(step.c_str() + 6));
        else if (step == "menu")
            done = walker.Key(DVD_MENU_Root);
        else if (step == "top")
            done = walker.Key(DVD_MENU_Title);
        else if (step == "end")
            done = walker.PlayToEnd();
        else if (step == "up" || step == "down" || step == "left" || step == "right") {
            // An arrow tells the button it highlights.
            int32_t button = 0;
            if (walker.Arrow(step, &button)) {
                fprintf(out, "%s: button %d\n", step.c_str(), button);
                fflush(out);
                continue;
            }
        } else
            walker.error = "unknown step";
        if (done) {
            fprintf(out, "%s: %s\n", step.c_str(), walker.Where().c_str());
        } else {
            fprintf(out, "%s: error %s\n", step.c_str(), walker.error.c_str());
            status = 1;
        }
        fflush(out);
    }
    dvdnav_close(walker.nav);
    fclose(out);
    return status;
}
