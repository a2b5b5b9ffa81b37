// The simulated drive's CD recording entry points and what tests and the
// tool read of a recorded CD.
#include "sim/sim_drive.h"

#include "mmc/mmc_bytes.h"

namespace QuillonSim {

using namespace Quillon;

CSimDrive::Outcome CSimDrive::WriteCd(const Request& r)
{
    // Session and disc at once start in the lead-in and the pre-gap: the
    // address is a signed 32-bit number.
    const int32_t lba = static_cast<int32_t>(GetBe32(r.cdb + 2));
    const uint32_t blocks = GetBe16(r.cdb + 7);
    if (!r.buffer && r.length)
        return Check(5, 0x24, 0x00);
    if (!medium_.IsWritable())
        return Check(5, 0x27, 0x00);
    if (lba >= 0 && static_cast<uint64_t>(lba) + blocks > medium_.capacity)
        return Check(5, 0x63, 0x00);
    if (medium_.DiscStatus() == 2)
        return Check(5, 0x21, 0x02); // a closed disc takes nothing more
    const SimCdRecorder::Sense s = cdRecorder_.Write(medium_, page05_, lba, blocks, r.buffer, r.length);
    if (s.key)
        return Check(s.key, s.asc, s.ascq);
    return Outcome{};
}

std::vector<std::string> CSimDrive::CdEncodingErrors() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return medium_.cd.errors;
}

uint64_t CSimDrive::CdEncodingErrorCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return medium_.cd.errorCount;
}

std::vector<SimCdTrack> CSimDrive::CdTracks() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return medium_.cd.tracks;
}

int32_t CSimDrive::CdLeadOut() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return medium_.cd.leadOut;
}

std::string CSimDrive::CdTextTitle(uint32_t track) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return medium_.cd.Title(track);
}

bool CSimDrive::SaveBinCue(const std::string& binPath, const std::string& cuePath, std::string* error) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!medium_.IsCd()) {
        if (error)
            *error = "the drive holds no CD";
        return false;
    }
    return medium_.cd.SaveBinCue(binPath, cuePath, error);
}

} // namespace QuillonSim
