/*
 * Recognises drive models by case-sensitive substring matches on the vendor and product texts.
 * Each predicate lists the models for which the burner object changes a command or its timing, and
 * a drive with a missing text matches none of them.
 */
#include "drive/drive_models.h"

#include <cstring>

namespace Quillon {

// Both texts must be present and contain their substring anywhere, so "HP" also matches a longer
// vendor text that includes it. An empty substring would match any present text.
bool IsModel(const DriveIdentity& drive, const char* vendor, const char* product)
{
    return drive.vendor && drive.product && std::strstr(drive.vendor, vendor) &&
           std::strstr(drive.product, product);
}

bool ModelIsBdr101a(const DriveIdentity& drive)
{
    return IsModel(drive, "PIONEER", "BDR-101A");
}

bool ModelIsCdd5301(const DriveIdentity& drive)
{
    return IsModel(drive, "PHILIPS", "CDD5301");
}

bool ModelClearsBufe(const DriveIdentity& drive)
{
    return IsModel(drive, "SAMSUNG", "CDRW/DVD SM-308B") || IsModel(drive, "GENERIC", "DVD RW 4XMax");
}

bool ModelDefaultPacketToTao(const DriveIdentity& drive)
{
    return IsModel(drive, "LITE-ON", "DVDRW LDW-411S") || IsModel(drive, "TEAC", "DV-W58G") ||
           IsModel(drive, "SONY", "DVD RW DW-U18A") || IsModel(drive, "LITE-ON", "DVDRW LDW-811S");
}

bool ModelEjectsWithParameters(const DriveIdentity& drive)
{
    return IsModel(drive, "MITSUMI", "4802");
}

bool ModelFlushesWithoutImmed(const DriveIdentity& drive)
{
    return IsModel(drive, "TEAC", "56S") || IsModel(drive, "MITSUMI", "4802") ||
           IsModel(drive, "Memorex", "Twelve MAXX") || IsModel(drive, "GENERIC", "CRD-BP4") ||
           IsModel(drive, "QSI", "CDRW/DVD") || IsModel(drive, "SAMSUNG", "CDRW/DVD SM-348B");
}

bool ModelSkipsDiscInfoWait(const DriveIdentity& drive)
{
    return IsModel(drive, "PHILIPS", "CDD5301") || IsModel(drive, "HL-DT-ST", "GCE-8160B");
}

bool ModelClosesWithoutImmed(const DriveIdentity& drive, uint32_t mediumClass)
{
    // The QSI match counts only when the medium class equals 2. That test comes first, so other
    // classes never reach the string search.
    return IsModel(drive, "HP", "9100") || (mediumClass == 2 && IsModel(drive, "QSI", "CDRW/DVD"));
}

// Only the vendor text is checked, so every product from these vendors matches.
bool ModelKeepsPageSpeeds(const DriveIdentity& drive)
{
    static const char* const vendors[] = {"SONY", "MATSHITA", "HL-DT-ST", "LITE-ON", "Slimtype", "PLEXTOR"};
    for (const char* v : vendors)
        if (drive.vendor && std::strstr(drive.vendor, v))
            return true;
    return false;
}

} // namespace Quillon
