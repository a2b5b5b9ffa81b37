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

int ButtonsAt(dvd_file_t* vobs, uint32_t sector)
{
    unsigned char block[DVD_VIDEO_LB_LEN];
    if (DVDReadBlocks(vobs, static_cast<int>(sector), 1, block) != 1)
        return -1;
    pci_t pci;
    navRead_PCI(&pci, block + kPciOffset);
    return pci.hli.hl_gi.hli_ss ? pci.hli.hl_gi.btn_ns : 0;
}

// The presentation time (90 kHz) at which the VOBU at `sector` starts, or -1.
int64_t VobuStart(dvd_file_t* vobs, uint32_t sector)
{
    unsigned char block[DVD_VIDEO_LB_LEN];
    if (DVDReadBlocks(vobs, static_cast<int>(sector), 1, block) != 1)
        return -1;
    pci_t pci;
    navRead_PCI(&pci, block + kPciOffset);
    return pci.pci_gi.vobu_s_ptm;
}

} // namespace

std::vector<MenuPgc> MenuPgcs(const std::string& folder, int titleSet)
{
    std::vector<MenuPgc> result;
    dvd_reader_t* dvd = DVDOpen(folder.c_str());
    if (!dvd)
        return result;
    ifo_handle_t* ifo = ifoOpen(dvd, titleSet);
    dvd_file_t* vobs = DVDOpenFile(dvd, titleSet, DVD_READ_MENU_VOBS);
    if (ifo && ifo->pgci_ut && ifo->pgci_ut->nr_of_lus > 0) {
        pgcit_t* table = ifo->pgci_ut->lu[0].pgcit;
        for (int i = 0; i < table->nr_of_pgci_srp; ++i) {
            pgc_t* pgc = table->pgci_srp[i].pgc;
            MenuPgc entry;
            entry.entry = table->pgci_srp[i].entry_id;
            entry.cells = pgc->nr_of_cells;
            if (pgc->nr_of_cells > 0 && vobs)
                entry.buttons = ButtonsAt(vobs, pgc->cell_playback[0].first_sector);
            result.push_back(entry);
        }
    }
    if (vobs)
        DVDCloseFile(vobs);
    if (ifo)
        ifoClose(ifo);
    DVDClose(dvd);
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
    dvd_reader_t* dvd = DVDOpen(folder.c_str());
    if (!dvd)
        return result;
    ifo_handle_t* ifo = ifoOpen(dvd, titleSet);
    dvd_file_t* vobs = DVDOpenFile(dvd, titleSet, DVD_READ_TITLE_VOBS);
    if (ifo && vobs && ifo->vts_pgcit && ifo->vts_pgcit->nr_of_pgci_srp > 0) {
        const pgc_t* pgc = ifo->vts_pgcit->pgci_srp[0].pgc;
        int64_t first = -1;
        for (int p = 0; pgc && p < pgc->nr_of_programs; ++p) {
            const int cell = pgc->program_map[p] - 1;
            if (cell < 0 || cell >= pgc->nr_of_cells)
                break;
            const int64_t start = VobuStart(vobs, pgc->cell_playback[cell].first_sector);
            if (start < 0)
                break;
            if (first < 0)
                first = start;
            result.push_back(double(start - first) / 90.0);
        }
    }
    if (vobs)
        DVDCloseFile(vobs);
    if (ifo)
        ifoClose(ifo);
    DVDClose(dvd);
    return result;
}

} // namespace dvdprobe
