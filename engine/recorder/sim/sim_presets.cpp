/*
 * Builds the fixed list of simulated drive presets on first use and finds them by name; each entry
 * sets INQUIRY vendor and product texts, revision "1.00", and at most one extra flag.
 */
#include "sim/sim_types.h"

namespace QuillonSim {

// Each preset carries the INQUIRY texts that one model rule of the library
// matches; "default" matches none.
const std::vector<SimPreset>& SimPresets()
{
    static const std::vector<SimPreset> presets = [] {
        std::vector<SimPreset> p;
        // Returns the element just pushed so the caller can set a flag in the same statement; the
        // reference would dangle after the next push_back, so it is used at once.
        auto add = [&p](const char* name, const char* vendor, const char* product) -> SimPreset& {
            SimPreset preset;
            preset.name = name;
            preset.vendor = vendor;
            preset.product = product;
            preset.revision = "1.00";
            p.push_back(preset);
            return p.back();
        };
        add("default", "SIMDRV", "DVDRW SIM-1");
        add("tracking", "SONY", "DVD RW SIM-2").speedTracking = true;
        add("pioneer-bdr101a", "PIONEER", "BDR-101A").blurayFeatures = true;
        add("philips-cdd5301", "PHILIPS", "CDD5301");
        add("philips-dvd8701", "PHILIPS", "DVD8701");
        add("hp-640v", "HP", "DVD Writer 640v");
        add("samsung-sm308b", "SAMSUNG", "CDRW/DVD SM-308B");
        add("generic-4xmax", "GENERIC", "DVD RW 4XMax");
        add("samsung-sw240b", "SAMSUNG", "CD-R/RW SW-240B");
        add("liteon-ldw411s", "LITE-ON", "DVDRW LDW-411S").defaultPacket = true;
        add("teac-dvw58g", "TEAC", "DV-W58G").defaultPacket = true;
        add("sony-dwu18a", "SONY", "DVD RW DW-U18A").defaultPacket = true;
        add("liteon-ldw811s", "LITE-ON", "DVDRW LDW-811S").defaultPacket = true;
        add("mitsumi-4802", "MITSUMI", "4802");
        add("teac-56s", "TEAC", "56S");
        add("memorex-twelvemaxx", "Memorex", "Twelve MAXX");
        add("generic-crdbp4", "GENERIC", "CRD-BP4");
        add("qsi-cdrwdvd", "QSI", "CDRW/DVD");
        add("samsung-sm348b", "SAMSUNG", "CDRW/DVD SM-348B");
        add("hp-9100", "HP", "9100");
        add("hldtst-gce8160b", "HL-DT-ST", "GCE-8160B");
        add("matshita-9585", "MATSHITA", "9585");
        return p;
    }();
    return presets;
}

// Linear search on the exact name; the pointer into the static list stays valid, and unknown names
// give nullptr.
const SimPreset* FindSimPreset(const std::string& name)
{
    for (const SimPreset& p : SimPresets())
        if (p.name == name)
            return &p;
    return nullptr;
}

} // namespace QuillonSim
