// The pieces of the CD writers that need no drive: which file names are
// audio, and the cue sheet of a laid-out disc.
#include "write/cd_writers.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace QuillonWrite;

// Only the extension counts, and case is ignored. A dot in a directory name ("/music.wav/readme",
// "/a.raw.d/x") is not an extension, and a name with no extension is data.
TEST(CdTracks, AudioIsTakenByExtensionOnly)
{
    for (const char* audio : {"a.wav", "/x/B.WAV", "c.Ogg", "d.mp3", "e.wma", "f.asf", "g.raw"})
        EXPECT_TRUE(IsAudioFileName(audio)) << audio;
    for (const char* data : {"image.iso", "disc.bin", "/music.wav/readme", "noext", "", "/a.raw.d/x"})
        EXPECT_FALSE(IsAudioFileName(data)) << data;
}

std::unique_ptr<CdTrack> Track(bool audio, uint32_t blocks, bool rawPw = false, bool xa = false)
{
    auto t = std::make_unique<CdTrack>();
    t->audio = audio;
    t->blocks = blocks;
    t->rawPw = rawPw;
    t->xa = xa;
    return t;
}

TEST(CdTracks, CueSheetTimesMatchTheLayout)
{
    CdTracks tracks;
    tracks.push_back(Track(false, 300));
    tracks.push_back(Track(true, 450));
    // The extra 75 blocks come on top of the 150-block pre-gap the audio track gets after a data
    // track.
    tracks.back()->extraPregap = 75;
    const int32_t leadOut = LayOutCdTracks(tracks);
    EXPECT_EQ(0, tracks[0]->start);
    EXPECT_EQ(300, tracks[1]->pregapStart);
    // The pre-gap is 150 + 75 = 225 blocks, so index 1 is at 525.
    EXPECT_EQ(300 + 225, tracks[1]->start);
    EXPECT_EQ(300 + 225 + 450, leadOut);

    const std::vector<uint8_t> sheet = BuildCueSheet(tracks, leadOut, false, false);
    // There are 8 bytes per entry: a lead-in, two entries per track and a lead-out, giving 6
    // entries and 48 bytes.
    ASSERT_EQ(8u * (2 * 2 + 2), sheet.size());
    // Each time is the block plus 150 as M:S:F at 75 frames a second. For example, block 300 gives
    // 450 frames, which is 00:06:00, and the lead-out at 975 gives 1125 frames, which is 00:15:00.
    const std::vector<uint8_t> expected = {
        0x41, 0x00, 0, 0x14, 0, 0, 0, 0,   // lead-in of a data disc
        0x41, 0x01, 0, 0x10, 0, 0, 0, 0,   // track 1 pre-gap at 00:00:00
        0x41, 0x01, 1, 0x10, 0, 0, 2, 0,   // track 1 at 00:02:00
        0x01, 0x02, 0, 0x00, 0, 0, 6, 0,   // track 2 pre-gap at block 300: 00:06:00
        0x01, 0x02, 1, 0x00, 0, 0, 9, 0,   // track 2 after 225 blocks: 00:09:00
        0x01, 0xAA, 1, 0x01, 0, 0, 15, 0}; // lead-out after 450 blocks: 00:15:00
    EXPECT_EQ(expected, sheet);
}

TEST(CdTracks, CueSheetFormsFollowTheFlags)
{
    struct Case {
        bool audioFirst, rawPw, xa, cdText;
        uint8_t leadIn, track;
    };
    const Case cases[] = {
        {true, false, false, false, 0x01, 0x00},
        {false, false, true, false, 0x24, 0x20},
        {false, true, false, false, 0x14, 0x40},
        {false, true, false, true, 0x41, 0x40},
        {true, true, false, true, 0x41, 0x40},
        {false, false, false, true, 0x14, 0x10}, // CD-Text needs raw P-W
    };
    for (const Case& c : cases) {
        CdTracks tracks;
        tracks.push_back(Track(c.audioFirst, 300, c.rawPw));
        const int32_t leadOut = LayOutCdTracks(tracks);
        const std::vector<uint8_t> sheet = BuildCueSheet(tracks, leadOut, c.xa, c.cdText);
        // Byte 3 of the first entry is the lead-in's form. Bytes 11 and 19 are the form of track
        // 1's pre-gap and index 1, which must match.
        EXPECT_EQ(c.leadIn, sheet[3]);
        EXPECT_EQ(c.track, sheet[8 + 3]);
        EXPECT_EQ(c.track, sheet[16 + 3]);
    }
}

} // namespace
