#include "dvd_probe.h"

#include <cstdint>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>
#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>

namespace dvdprobe {

namespace {

// The PCI packet of a navigation pack starts right after the pack and
// system headers and its own PES header.
constexpr int kPciOffset = 0x2d;

// The PCI of the navigation pack at `sector`; false when it cannot be read.
bool PciAt(dvd_file_t* vobs, uint32_t sector, pci_t* pci)
{
    unsigned char block[DVD_VIDEO_LB_LEN];
    if (!vobs || DVDReadBlocks(vobs, static_cast<int>(sector), 1, block) != 1)
        return false;
    navRead_PCI(pci, block + kPciOffset);
    return true;
}

// A title set's IFO and its menu or title VOBs, open for as long as it lives.
struct TitleSet {
    TitleSet(const std::string& folder, int titleSet, dvd_read_domain_t domain) : dvd(DVDOpen(folder.c_str()))
    {
        if (!dvd)
            return;
        ifo = ifoOpen(dvd, titleSet);
        vobs = DVDOpenFile(dvd, titleSet, domain);
    }
    ~TitleSet()
    {
        if (vobs)
            DVDCloseFile(vobs);
        if (ifo)
            ifoClose(ifo);
        if (dvd)
            DVDClose(dvd);
    }
    TitleSet(const TitleSet&) = delete;
    TitleSet& operator=(const TitleSet&) = delete;

    dvd_reader_t* dvd = nullptr;
    ifo_handle_t* ifo = nullptr;
    dvd_file_t* vobs = nullptr;
};

} // namespace

std::vector<MenuPgc> MenuPgcs(const std::string& folder, int titleSet)
{
    std::vector<MenuPgc> result;
    TitleSet set(folder, titleSet, DVD_READ_MENU_VOBS);
    if (set.ifo && set.ifo->pgci_ut && set.ifo->pgci_ut->nr_of_lus > 0) {
        pgcit_t* table = set.ifo->pgci_ut->lu[0].pgcit;
        for (int i = 0; i < table->nr_of_pgci_srp; ++i) {
            pgc_t* pgc = table->pgci_srp[i].pgc;
            MenuPgc entry;
            entry.entry = table->pgci_srp[i].entry_id;
            entry.cells = pgc->nr_of_cells;
            pci_t pci;
            if (pgc->nr_of_cells > 0 && set.vobs)
                entry.buttons = !PciAt(set.vobs, pgc->cell_playback[0].first_sector, &pci) ? -1
                                : pci.hli.hl_gi.hli_ss                                   ? pci.hli.hl_gi.btn_ns
                                                                                         : 0;
            result.push_back(entry);
        }
    }
    return result;
}

int TitleSetCount(const std::string& folder)
{
    dvd_reader_t* dvd = DVDOpen(folder.c_str());
    if (!dvd)
        return -1;
    int count = -1;
    if (ifo_handle_t* vmg = ifoOpen(dvd, 0)) {
        count = vmg->vmgi_mat->vmg_nr_of_title_sets;
        ifoClose(vmg);
    }
    DVDClose(dvd);
    return count;
}

std::vector<double> ChapterStartsMs(const std::string& folder, int titleSet)
{
    std::vector<double> result;
    TitleSet set(folder, titleSet, DVD_READ_TITLE_VOBS);
    if (!set.ifo || !set.vobs || !set.ifo->vts_pgcit || set.ifo->vts_pgcit->nr_of_pgci_srp < 1)
        return result;
    const pgc_t* pgc = set.ifo->vts_pgcit->pgci_srp[0].pgc;
    int64_t first = -1;
    for (int p = 0; pgc && p < pgc->nr_of_programs; ++p) {
        const int cell = pgc->program_map[p] - 1;
        pci_t pci;
        if (cell < 0 || cell >= pgc->nr_of_cells || !PciAt(set.vobs, pgc->cell_playback[cell].first_sector, &pci))
            break;
        // Where the navigation pack that opens the chapter's first cell starts showing.
        const int64_t start = pci.pci_gi.vobu_s_ptm;
        if (first < 0)
            first = start;
        result.push_back(double(start - first) / 90.0);
    }
    return result;
}

} // namespace dvdprobe
