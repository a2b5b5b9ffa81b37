// Raw images (.mdf, .xmf) through the file forms of disc at once and session
// at once: a few sectors encoded here with the library's sector encoder go
// onto a simulated CD-R as they are, the drive finds no encoding error, and
// the saved BIN gives them back byte for byte.
#include "cd/cquillon_cdsectorencoder.h"
#include "quillon_write.h"
#include "sim_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using testsupport::ReadFile;
using testsupport::RunShell;

namespace {

// Twenty sectors is well under the four-second minimum of 300 blocks, so each write pads the track
// and the test can expect exactly 300 blocks between index 1 and the track's end.
constexpr uint32_t kSectors = 20;

// kSectors sectors of the mode from block 0 on, each with its own user data.
std::string EncodeImage(int mode)
{
    // 20 × 2352 = 47040 bytes of raw sectors. Starting from zeros leaves every byte the encoder
    // does not fill at zero.
    std::string image(kSectors * 2352, '\0');
    // The user data starts at a different offset in each form. A Mode 2 form 1 sector has a
    // subheader ahead of its 2048 bytes.
    const size_t offset = mode == CQuillon_CdSectorEncoder::kMode1 ? CQuillon_CdSectorEncoder::kMode1UserOffset
                                                                   : CQuillon_CdSectorEncoder::kMode2FormUserOffset;
    for (uint32_t i = 0; i < kSectors; ++i) {
        uint8_t* sector = reinterpret_cast<uint8_t*>(&image[i * 2352]);
        for (uint32_t b = 0; b < 2048; ++b)
            sector[offset + b] = static_cast<uint8_t>(i * 7 + b);
        // Runs after the user data is in place, so whatever the encoder derives from it covers the
        // final bytes. The sector address is i, counting from block 0.
        CQuillon_CdSectorEncoder::Shared().EncodeSector(sector, mode, static_cast<int32_t>(i));
    }
    return image;
}

class CdRawImages : public SimDriveTest {
protected:
    void SetUp() override
    {
        SimDriveTest::SetUp();
        dir = testsupport::MakeTempDir("cdraw");
        // Makes a one-second 440 Hz stereo 16-bit WAV to use as the audio second track. It needs
        // ffmpeg on the path, and any non-zero exit fails SetUp.
        ASSERT_EQ(0, RunShell("cd '" + dir + "' && ffmpeg -nostdin -loglevel error -f lavfi -i "
                              "'sine=frequency=440:duration=1' -ac 2 -ar 44100 -c:a pcm_s16le a.wav"));
    }
    // Builds a two-track list: the raw image first, then the WAV.
    std::unique_ptr<QuillonTrackList> List(const std::string& image, bool rawPw)
    {
        auto list = std::make_unique<QuillonTrackList>();
        // Zeroing the whole list first leaves every unset flag at 0. It also means a path cut
        // short by strncpy at size-1 still ends in a zero byte.
        std::memset(list.get(), 0, sizeof(*list));
        list->count = 2;
        list->tracks[0].rawPw = rawPw;
        list->tracks[1].rawPw = rawPw;
        std::strncpy(list->tracks[0].path, image.c_str(), sizeof(list->tracks[0].path) - 1);
        std::strncpy(list->tracks[1].path, (dir + "/a.wav").c_str(), sizeof(list->tracks[1].path) - 1);
        return list;
    }
    std::string dir;
};

TEST_F(CdRawImages, SectorsReachTheDiscAsTheyAre)
{
    enum Writer { kDaoPq, kDaoRawPw, kSao, kSaoRawPw };
    struct Case {
        const char* name;
        int mode;
        Writer writer;
        const char* cueType;
    };
    const Case cases[] = {
        {"m1.mdf", CQuillon_CdSectorEncoder::kMode1, kDaoPq, "MODE1/2352"},
        {"m2.XMF", CQuillon_CdSectorEncoder::kMode2Form1, kDaoRawPw, "MODE2/2352"},
        {"m1.mdf", CQuillon_CdSectorEncoder::kMode1, kSao, "MODE1/2352"},
        {"m2.xmf", CQuillon_CdSectorEncoder::kMode2Form1, kSao, "MODE2/2352"},
        {"m1.mdf", CQuillon_CdSectorEncoder::kMode1, kSaoRawPw, "MODE1/2352"},
    };
    for (const Case& c : cases) {
        // The writer prints as its enum number, for example "m2.XMF writer 1". This tells apart
        // the cases that share a file name.
        SCOPED_TRACE(std::string(c.name) + " writer " + std::to_string(c.writer));
        const std::string image = EncodeImage(c.mode);
        const std::string path = dir + "/" + c.name;
        // The unnamed stream is flushed and closed at the end of this statement, so the file is
        // complete before the burn reads it.
        std::ofstream(path, std::ios::binary) << image;
        // Each case gets a fresh blank CD-R, so tracks from an earlier case are never counted.
        MakeDrive("cd-r");
        QUILLON_HANDLE h = OpenOrFail();
        // Only kSaoRawPw sets rawPw on the tracks. Raw P-W for disc at once is chosen by the
        // function called instead.
        auto list = List(path, c.writer == kSaoRawPw);
        uint32_t r;
        switch (c.writer) {
        case kDaoPq:
            r = Quillon_CdvdBurnerGrabber_DiscAtOncePQFromFile(h, text, sizeof(text), &status, &failure, list.get(),
                                                               0, 0, 0, 0, 1, 5);
            break;
        case kDaoRawPw:
            r = Quillon_CdvdBurnerGrabber_DiscAtOnceRawPWFromFile(h, text, sizeof(text), &status, &failure,
                                                                  list.get(), 0, 0, 0, 0, 1, 5);
            break;
        // kSao and kSaoRawPw both land here and differ only in the list's rawPw flags.
        default:
            r = Quillon_CdvdBurnerGrabber_SessionAtOnce(h, text, sizeof(text), &status, &failure, list.get(), 0, 0,
                                                        0, 1, 5);
            break;
        }
        ASSERT_EQ(0u, r) << text;
        EXPECT_EQ(0u, drive->CdEncodingErrorCount())
            << (drive->CdEncodingErrors().empty() ? std::string() : drive->CdEncodingErrors().front());
        const std::vector<QuillonSim::SimCdTrack> tracks = drive->CdTracks();
        ASSERT_EQ(2u, tracks.size());
        // A Mode 1 image must give a mode 1 track, and Mode 2 form 1 must give a mode 2 track.
        EXPECT_EQ(c.mode == CQuillon_CdSectorEncoder::kMode1 ? 1 : 2, tracks[0].mode);
        // Four seconds at least: the image is padded with empty sectors.
        EXPECT_EQ(300, tracks[0].end - tracks[0].index1);
        std::string error;
        ASSERT_TRUE(drive->SaveBinCue(dir + "/d.bin", dir + "/d.cue", &error)) << error;
        EXPECT_NE(std::string::npos, ReadFile(dir + "/d.cue").find(c.cueType));
        const std::string bin = ReadFile(dir + "/d.bin");
        ASSERT_GE(bin.size(), image.size());
        // Track 1 starts at offset 0 of the BIN. Only the image's own bytes are compared; the
        // padding and the audio after them are ignored.
        EXPECT_EQ(0, std::memcmp(bin.data(), image.data(), image.size()));
        // The handle belongs to this case's drive, so it is destroyed here and the fixture's
        // handle list is emptied before the next case opens another.
        Quillon_ObjectDestroy(&h);
        handles.clear();
    }
}

// A raw image that is not whole sectors, or whose sectors have no data mode,
// is refused before anything is written.
TEST_F(CdRawImages, BrokenImagesAreRefused)
{
    MakeDrive("cd-r");
    QUILLON_HANDLE h = OpenOrFail();
    std::string image = EncodeImage(CQuillon_CdSectorEncoder::kMode1);
    // 47040 − 100 = 46940 bytes, which is not a whole number of 2352-byte sectors. This file is
    // written before the mode byte is changed, so only its length is wrong.
    std::ofstream(dir + "/cut.mdf", std::ios::binary) << image.substr(0, image.size() - 100);
    // Byte 15 of a raw sector is the mode byte of its header. Setting it to 3 leaves block 0 with
    // no data mode.
    image[15] = 3;
    std::ofstream(dir + "/mode3.mdf", std::ios::binary) << image;
    for (const char* name : {"cut.mdf", "mode3.mdf"}) {
        auto list = List(dir + "/" + name, false);
        // The return value 2 is the refusal, and the message from disc at once must name the
        // refused file.
        EXPECT_EQ(2u, Quillon_CdvdBurnerGrabber_DiscAtOncePQFromFile(h, text, sizeof(text), &status, &failure,
                                                                     list.get(), 0, 0, 0, 0, 1, 5))
            << name;
        EXPECT_NE(nullptr, std::strstr(text, name)) << text;
        EXPECT_EQ(2u, Quillon_CdvdBurnerGrabber_SessionAtOnce(h, text, sizeof(text), &status, &failure, list.get(),
                                                              0, 0, 0, 1, 5))
            << name;
    }
    // 0x2A is WRITE(10). A count of zero shows that none of the four refused calls reached the
    // medium.
    EXPECT_EQ(0u, drive->Count(0x2A));
}

} // namespace
