// dvdnav-walk: plays a DVD-Video folder with libdvdnav, the navigation
// machine of real players, as a viewer with a remote would, and prints where
// each step lands. Pictures and sound are read but not decoded.
//
//   dvdnav-walk <folder holding VIDEO_TS> step...
//   dvdnav-walk <folder holding VIDEO_TS> explore:N
//
// Steps:
//   play      start the disc (first play) and go on to the first stop
//   press:N   press button N of the menu on screen
//   enter     the remote's Enter: press the highlighted button
//   lit       tell the highlighted button
//   menu      the remote's menu key (the title set's root menu)
//   top       the remote's title / top-menu key (the VMGM title menu)
//   end       let the title on screen play to its end
//   up, down, left, right   the remote's arrows
//
// After each step one line on standard output: "<step>: menu vmgm buttons B",
// "<step>: menu vts T buttons B", "<step>: title T chapter C", or
// "<step>: stop"; an arrow and "lit" print "<step>: button N". libdvdnav's own
// messages go to standard error. A step that cannot be done prints "<step>: error <why>"
// and the walk ends with exit status 1.
//
// explore:N walks every road of up to N steps from first play: on a menu
// every button pressed, during a title its end and the menu and top keys.
// Each menu it arrives at is checked as a remote finds it: the highlighted
// button must be one the menu has, then Down and Enter must be taken. One
// line per arrival, "<steps>: <where> lit H; down H2; enter <where>", with
// "(not there)" or "refused <why>" where the check fails, then a summary:
// "arrivals A; not there M; arrows refused R; enter refused E". The exit
// status is 1 when any check failed.
#include <dvdnav/dvdnav.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Enough to reach any stop of a small disc, and to find a loop that never stops.
constexpr long kBlockLimit = 400000;

struct Walker {
    Walker() = default;
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;
    ~Walker()
    {
        if (nav)
            dvdnav_close(nav);
    }

    bool Open(const char* folder)
    {
        if (dvdnav_open(&nav, folder) != DVDNAV_STATUS_OK) {
            nav = nullptr;
            return false;
        }
        dvdnav_set_readahead_flag(nav, 0);
        dvdnav_set_PGC_positioning_flag(nav, 1);
        return true;
    }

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

    // The highlighted button, as the player keeps it.
    int32_t Lit()
    {
        int32_t button = 0;
        return dvdnav_get_current_highlight(nav, &button) == DVDNAV_STATUS_OK ? button : 0;
    }

    // The remote's Enter: the highlighted button, whatever it is.
    bool Enter()
    {
        if (!InMenu() || Buttons() == 0) {
            error = "no menu with buttons on screen";
            return false;
        }
        if (dvdnav_button_activate(nav, dvdnav_get_current_nav_pci(nav)) != DVDNAV_STATUS_OK) {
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

// Carries out one step; false with `error` set when it cannot be done.
// An arrow and "lit" put the button they leave highlighted in `button`.
bool Step(Walker& walker, const std::string& step, int32_t* button)
{
    *button = -1;
    if (step == "play")
        return walker.Settle();
    if (step.rfind("press:", 0) == 0)
        return walker.Press(atoi(step.c_str() + 6));
    if (step == "enter")
        return walker.Enter();
    if (step == "menu")
        return walker.Key(DVD_MENU_Root);
    if (step == "top")
        return walker.Key(DVD_MENU_Title);
    if (step == "end")
        return walker.PlayToEnd();
    if (step == "lit") {
        *button = walker.Lit();
        return true;
    }
    if (step == "up" || step == "down" || step == "left" || step == "right")
        return walker.Arrow(step, button);
    walker.error = "unknown step";
    return false;
}

std::string Joined(const std::vector<std::string>& steps)
{
    std::string text;
    for (const std::string& step : steps)
        text += (text.empty() ? "" : " ") + step;
    return text;
}

// Every road of up to `depth` steps after first play, each replayed on a
// fresh player (libdvdnav cannot copy its state).
int Explore(const char* folder, int depth, FILE* out)
{
    int arrivals = 0, notThere = 0, arrowsRefused = 0, enterRefused = 0, failed = 0;
    std::deque<std::vector<std::string>> roads{{"play"}};
    while (!roads.empty()) {
        std::vector<std::string> road = roads.front();
        roads.pop_front();
        Walker walker;
        if (!walker.Open(folder)) {
            fprintf(stderr, "cannot open %s\n", folder);
            return 2;
        }
        int32_t ignored = 0;
        bool reached = true;
        for (const std::string& step : road)
            reached = reached && Step(walker, step, &ignored);
        const std::string where = Joined(road) + ": ";
        if (!reached) {
            ++failed;
            fprintf(out, "%serror %s\n", where.c_str(), walker.error.c_str());
            continue;
        }
        if (walker.stopped)
            continue;
        const bool more = static_cast<int>(road.size()) <= depth;
        if (!walker.InMenu()) {
            if (more)
                for (const char* key : {"end", "menu", "top"}) {
                    roads.push_back(road);
                    roads.back().push_back(key);
                }
            continue;
        }
        ++arrivals;
        const int32_t buttons = walker.Buttons();
        if (more)
            for (int32_t b = 1; b <= buttons; ++b) {
                roads.push_back(road);
                roads.back().push_back("press:" + std::to_string(b));
            }
        std::string line = where + walker.Where();
        const int32_t lit = walker.Lit();
        line += " lit " + std::to_string(lit);
        if (lit < 1 || lit > buttons) {
            ++notThere;
            line += " (not there)";
        }
        int32_t moved = 0;
        if (walker.Arrow("down", &moved) && moved >= 1 && moved <= buttons) {
            line += "; down " + std::to_string(moved);
        } else {
            ++arrowsRefused;
            line += "; down refused " + (walker.error.empty() ? "button " + std::to_string(moved) : walker.error);
        }
        walker.error.clear();
        if (walker.Enter())
            line += "; enter " + walker.Where();
        else {
            ++enterRefused;
            line += "; enter refused " + walker.error;
        }
        fprintf(out, "%s\n", line.c_str());
        fflush(out);
    }
    fprintf(out, "arrivals %d; not there %d; arrows refused %d; enter refused %d\n", arrivals, notThere,
            arrowsRefused, enterRefused);
    if (failed)
        fprintf(out, "roads that failed %d\n", failed);
    return notThere + arrowsRefused + enterRefused + failed > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s <DVD folder> explore:N | play|press:N|enter|lit|menu|top|end|up|down|left|right...\n",
                argv[0]);
        return 2;
    }
    // libdvdnav writes some of its messages to standard output.
    FILE* out = fdopen(dup(STDOUT_FILENO), "w");
    if (!out || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 2;
    const std::string first = argv[2];
    if (first.rfind("explore:", 0) == 0) {
        int status = Explore(argv[1], atoi(first.c_str() + 8), out);
        fclose(out);
        return status;
    }
    Walker walker;
    if (!walker.Open(argv[1])) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    int status = 0;
    for (int i = 2; i < argc && status == 0; ++i) {
        std::string step = argv[i];
        int32_t button = -1;
        if (!Step(walker, step, &button)) {
            fprintf(out, "%s: error %s\n", step.c_str(), walker.error.c_str());
            status = 1;
        } else if (button >= 0) {
            fprintf(out, "%s: button %d\n", step.c_str(), button);
        } else {
            fprintf(out, "%s: %s\n", step.c_str(), walker.Where().c_str());
        }
        fflush(out);
    }
    fclose(out);
    return status;
}
