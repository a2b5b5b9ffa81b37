// The drive models that need a different command or timing. A model is
// recognised when its vendor text contains the vendor substring and its
// product text contains the product substring (INQUIRY texts).
#pragma once

#include <cstdint>

namespace Quillon {

struct DriveIdentity {
    const char* vendor;
    const char* product;
};

bool IsModel(const DriveIdentity& drive, const char* vendor, const char* product);

// PIONEER "BDR-101A": features record byte 4 is 0.
bool ModelIsBdr101a(const DriveIdentity& drive);
// PHILIPS "CDD5301": a CD-R drive that is never asked for its profile.
bool ModelIsCdd5301(const DriveIdentity& drive);
// SAMSUNG "CDRW/DVD SM-308B", GENERIC "DVD RW 4XMax": BUFE always cleared.
bool ModelClearsBufe(const DriveIdentity& drive);
// LITE-ON "DVDRW LDW-411S", TEAC "DV-W58G", SONY "DVD RW DW-U18A", LITE-ON
// "DVDRW LDW-811S": default packet writing becomes track at once on CD.
bool ModelDefaultPacketToTao(const DriveIdentity& drive);
// MITSUMI "4802": eject with write parameters and Immed.
bool ModelEjectsWithParameters(const DriveIdentity& drive);
// Flush without Immed, then 15 s (TEAC "56S", MITSUMI "4802", Memorex
// "Twelve MAXX", GENERIC "CRD-BP4", QSI "CDRW/DVD", SAMSUNG "CDRW/DVD SM-348B").
bool ModelFlushesWithoutImmed(const DriveIdentity& drive);
// The flush wait skips READ DISC INFORMATION (PHILIPS "CDD5301", HL-DT-ST "GCE-8160B").
bool ModelSkipsDiscInfoWait(const DriveIdentity& drive);
// Close without Immed: HP "9100", and QSI "CDRW/DVD" on CD-R.
bool ModelClosesWithoutImmed(const DriveIdentity& drive, uint32_t mediumClass);
// Vendors whose page 2Ah speeds are kept over the write-speed descriptors.
bool ModelKeepsPageSpeeds(const DriveIdentity& drive);

} // namespace Quillon
