// The cue sheet of session at once (MMC SEND CUE SHEET): 8-byte entries of
// control/address, track, index, data form, SCMS and the absolute time.
#include "write/cd_writers.h"

#include "cd/quillon_cd_address.h"

namespace QuillonWrite {

namespace {

void Entry(std::vector<uint8_t>& sheet, uint8_t control, uint8_t track, uint8_t index, uint8_t form, int32_t lba)
{
    const uint32_t absolute = static_cast<uint32_t>(lba + 150);
    const uint8_t e[8] = {control, track, index, form, 0, static_cast<uint8_t>(absolute / 4500),
                          static_cast<uint8_t>(absolute / 75 % 60), static_cast<uint8_t>(absolute % 75)};
    sheet.insert(sheet.end(), e, e + 8);
}

uint8_t TrackForm(const CdTrack& t, bool xa)
{
    if (t.rawPw)
        return 0x40;
    if (t.audio)
        return 0x00;
    if (t.rawMode) // whole sectors of the image's mode, sent as they are
        return t.rawMode == 2 ? 0x21 : 0x11;
    return (t.xa || xa) ? 0x20 : 0x10;
}

} // namespace

std::vector<uint8_t> BuildCueSheet(const CdTracks& tracks, int32_t leadOut, bool xa, bool cdText)
{
    std::vector<uint8_t> sheet;
    const CdTrack& first = *tracks.front();
    uint8_t leadInForm = first.audio ? 0x01 : ((first.xa || xa) ? 0x24 : 0x14);
    if (cdText && first.rawPw)
        leadInForm = 0x41;
    Entry(sheet, first.audio ? 0x01 : 0x41, 0, 0, leadInForm, -150);
    for (size_t i = 0; i < tracks.size(); ++i) {
        const CdTrack& t = *tracks[i];
        const uint8_t control = t.audio ? 0x01 : 0x41;
        const uint8_t number = Quillon_ToBcd(static_cast<uint32_t>(i + 1));
        Entry(sheet, control, number, 0, TrackForm(t, xa), t.pregapStart);
        Entry(sheet, control, number, 1, TrackForm(t, xa), t.start);
    }
    const CdTrack& last = *tracks.back();
    uint8_t leadOutForm = last.audio ? 0x01 : ((last.xa || xa) ? 0x24 : 0x14);
    if (last.rawPw && !last.audio)
        leadOutForm = xa ? 0x24 : 0x14;
    Entry(sheet, last.audio ? 0x01 : 0x41, 0xAA, 1, leadOutForm, leadOut);
    return sheet;
}

} // namespace QuillonWrite
