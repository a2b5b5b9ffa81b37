// Sample engine projects built through the setters, and a field-by-field
// comparison of flat views, shared by the project, navigation and authoring
// tests.
#pragma once

#include "disc_project.h"

#include <cstring>
#include <sstream>
#include <string>

namespace samples {

// Paths of the edit lists the sample refers to; the authoring tests map them
// to real converted videos.
struct SampleSources {
    std::string title1 = "/job/title1.seix";
    std::string title2 = "/job/title2.seix";
    std::string mainMenu = "/job/main.seix";
    std::string mainMotion = "/job/main-motion.seix";
    std::string chapterMenu = "/job/chapters1.seix";
    std::string picture = "/job/button.png";
    // Variants: no motion part on the main menu when empty; a fourth main
    // menu button playing this chapter of title 1 when not 0.
    uint8_t mainChapterButton = 0;
};

// Only the function codes the sample uses; each is passed unchanged as the first argument of
// SetFunction.
enum ButtonCode : uint32_t {
    kPlayTitle = 0,
    kChapter = 3,
    kTitleMenu = 5,
    kBackToMain = 8,
};

// Every button is 150 wide and spans y 360 to 400; x = 40 gives the box (40, 360)-(190, 400).
// Steps of 200 along x leave 50 between buttons.
inline void AddButton(AVBased::ISetMenuPGC* page, uint16_t x, uint32_t function, uint8_t vts,
                      uint8_t pgc, uint8_t chapter)
{
    AVBased::ISetButton* button = page->AddButton();
    button->SetPosition(x, 360, static_cast<uint16_t>(x + 150), 400);
    button->SetFunction(function, vts, 0, 0, pgc, chapter);
}

// Two titles (the first with three chapters), a main menu page with three
// buttons on a motion background, and in mode 2 a chapter page for title 1.
inline void FillSample(AVBased::ISetDiscProject* root, uint32_t menuMode, const std::string& outPath,
                       const SampleSources& src = SampleSources())
{
    // Clearing first means that filling a root twice gives one sample, not two samples' titles and
    // menus added together.
    root->Clear();
    root->GetBaseInfoSetter()->SetBaseInfo(menuMode, 0, 0, 0, 2, 4, 4, outPath.c_str(),
                                           "/profiles/NTSC.xml", "SAMPLE", "");
    AVBased::ISetVMGM* vmgm = root->GetVMGMSetter();
    // First-play navigation mode is 1 only when there are no menus (mode 0), and 0 otherwise.
    vmgm->SetFirstPlayNavMode(menuMode == 0 ? 1 : 0);
    AVBased::ISetDiscMenu* mainMenu = vmgm->GetMenuSetter();
    mainMenu->SetLanguage("en");
    // In mode 0 the main menu has its language but no page.
    if (menuMode != 0) {
        AVBased::ISetMenuPGC* page = mainMenu->AddMenuPGC();
        page->SetMotionSource(src.mainMotion.c_str(), src.mainMenu.c_str());
        page->SetButtonGroup(src.picture.c_str(), src.picture.c_str(), src.picture.c_str(), 0, 4000);
        AddButton(page, 40, kPlayTitle, 1, 0, 0);
        AddButton(page, 240, kPlayTitle, 2, 0, 0);
        AddButton(page, 440, kTitleMenu, 1, 0, 0);
        // The optional fourth button goes below the row (y 420 to 460) and plays the chosen
        // chapter of title 1.
        if (src.mainChapterButton) {
            AVBased::ISetButton* button = page->AddButton();
            button->SetPosition(40, 420, 190, 460);
            button->SetFunction(kChapter, 1, 0, 0, 0, src.mainChapterButton);
        }
    }
    for (int t = 1; t <= 2; ++t) {
        AVBased::ISetDiscTitle* title = root->AddTitle();
        AVBased::ISetTitlePGC* pgc = title->AddTitlePGC();
        pgc->SetSourcePath((t == 1 ? src.title1 : src.title2).c_str());
        // Title 1 gets three cells starting at 0, 1000 and 2000, one for each chapter; title 2
        // gets a single cell at 0.
        pgc->AddCellStart(0);
        if (t == 1) {
            pgc->AddCellStart(1000);
            pgc->AddCellStart(2000);
        }
        AVBased::ISetDiscMenu* titleMenu = title->GetTitleMenuSetter();
        titleMenu->SetLanguage("en");
        // Only title 1 gets a chapter page, and only in mode 2; every other title menu keeps just
        // its language.
        if (menuMode == 2 && t == 1) {
            AVBased::ISetMenuPGC* page = titleMenu->AddMenuPGC();
            // The empty motion path makes this a page without a motion part.
            page->SetMotionSource("", src.chapterMenu.c_str());
            page->SetButtonGroup(src.picture.c_str(), src.picture.c_str(), src.picture.c_str(), 0, 4000);
            AddButton(page, 40, kChapter, 1, 0, 1);
            AddButton(page, 200, kChapter, 1, 0, 2);
            AddButton(page, 360, kChapter, 1, 0, 3);
            AddButton(page, 520, kBackToMain, 0, 1, 0);
        }
    }
}

inline bool SameText(const char* a, const char* b)
{
    // Returns false when either pointer is null, so a text that is null on both sides counts as a
    // difference.
    return a && b && strcmp(a, b) == 0;
}

// Compares two views field by field; `why` names the first difference.
inline bool SameView(const AVBased::DiscProjectData& a, const AVBased::DiscProjectData& b, std::string* why)
{
    std::ostringstream out;
    // Only the first difference is written; later calls find the stream already non-empty and do
    // nothing, even though every check still runs.
    auto differ = [&](const std::string& what) {
        if (out.tellp() == 0)
            out << what;
    };
    // Compares the page counts first. Then, page by page, it compares the texts, start, end and
    // button count, and the button arrays byte by byte, stopping at the first page that differs.
    auto sameMenus = [&](const char* where, uint8_t countA, const AVBased::DiscMenuPGC* pa, uint8_t countB,
                         const AVBased::DiscMenuPGC* pb) {
        if (countA != countB)
            return differ(std::string(where) + " menu count");
        for (int i = 0; i < countA; ++i) {
            const AVBased::DiscMenuPGC& x = pa[i];
            const AVBased::DiscMenuPGC& y = pb[i];
            if (!SameText(x.cartoonSeix, y.cartoonSeix) || !SameText(x.seixPath, y.seixPath) ||
                !SameText(x.norPath, y.norPath) || !SameText(x.helPath, y.helPath) ||
                !SameText(x.selPath, y.selPath) || x.start != y.start || x.end != y.end ||
                x.buttonCount != y.buttonCount)
                return differ(std::string(where) + " menu " + std::to_string(i));
            if (x.buttonCount && memcmp(x.buttons, y.buttons, x.buttonCount * sizeof(AVBased::DiscButton)) != 0)
                return differ(std::string(where) + " buttons of menu " + std::to_string(i));
        }
    };
    // Only the first group that differs is named, so a view differing in both numbers and texts
    // reports "base numbers".
    if (a.menumode != b.menumode || a.createMode != b.createMode || a.navMode != b.navMode ||
        a.optimize != b.optimize || a.MaxRunningTaskNUM != b.MaxRunningTaskNUM ||
        a.CoreCpuCount != b.CoreCpuCount || a.burnSpeed != b.burnSpeed)
        differ("base numbers");
    if (!SameText(a.outPutPath, b.outPutPath) || !SameText(a.profilePath, b.profilePath) ||
        !SameText(a.discLable, b.discLable) || !SameText(a.cdRomName, b.cdRomName))
        differ("base texts");
    if (a.FPCNavMode != b.FPCNavMode || !SameText(a.vmgmLanguage, b.vmgmLanguage))
        differ("vmgm");
    sameMenus("vmgm", a.vmgmMenuPgcCount, a.vmgmMenuPgcs, b.vmgmMenuPgcCount, b.vmgmMenuPgcs);
    if (a.titleCount != b.titleCount)
        differ("title count");
    // The loop runs to the shorter count, so titles both views share are still compared after a
    // count difference, although that count difference stays the reported one.
    for (int t = 0; t < a.titleCount && t < b.titleCount; ++t) {
        const AVBased::DiscTitle& x = a.titles[t];
        const AVBased::DiscTitle& y = b.titles[t];
        std::string where = "title " + std::to_string(t + 1);
        if (!SameText(x.menuLanguage, y.menuLanguage))
            differ(where + " language");
        sameMenus(where.c_str(), x.menuPgcCount, x.menuPgcs, y.menuPgcCount, y.menuPgcs);
        if (x.titlePgcCount != y.titlePgcCount)
            differ(where + " pgc count");
        for (int p = 0; p < x.titlePgcCount && p < y.titlePgcCount; ++p) {
            const AVBased::DiscTitlePGC& u = x.titlePgcs[p];
            const AVBased::DiscTitlePGC& v = y.titlePgcs[p];
            // Cell starts are doubles compared as raw bytes, so they must match exactly, not just
            // within a tolerance.
            if (!SameText(u.seixPath, v.seixPath) || u.cellCount != v.cellCount ||
                (u.cellCount && memcmp(u.cellStarts, v.cellStarts, u.cellCount * sizeof(double)) != 0))
                differ(where + " pgc " + std::to_string(p + 1));
        }
    }
    // why may be null when only the result is wanted.
    if (why)
        *why = out.str();
    // True only when no check wrote anything.
    return out.tellp() == 0;
}

} // namespace samples
