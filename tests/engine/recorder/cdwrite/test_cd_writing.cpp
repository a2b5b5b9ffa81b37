// CD writing end to end on a simulated CD-R: a data track from a tree and
// two audio tracks (a WAV and an Ogg Vorbis file made with ffmpeg) written
// disc at once and session at once with CD-Text through quillon-tool; the
// drive finds no encoding error, cd-info reads the saved BIN/CUE, and the
// audio in the BIN equals the reader's PCM. Then the refusals.
#include "cd/quillon_subchannel.h"
#include "nembra.h"
#include "quillon_cdtext.h"
#include "quillon_write.h"
#include "sim_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using testsupport::ProgramFolder;
using testsupport::ReadFile;
using testsupport::RunShell;
using testsupport::ShellOutput;

namespace {

std::vector<uint8_t> ReaderPcm(const std::string& path)
{
    NEMBRA_READER reader = nullptr;
    EXPECT_EQ(0u, Nembra_CompressedFileReaderObjectCreate(&reader, path.c_str()));
    uint32_t size = 0;
    EXPECT_EQ(0u, Nembra_CompressedFileReaderObjectUncompressedSizeGet(reader, &size));
    std::vector<uint8_t> pcm(size);
    EXPECT_EQ(0u, Nembra_CompressedFileReaderObjectBeginSeek(reader));
    EXPECT_EQ(0u, Nembra_CompressedFileReaderObjectRead(reader, pcm.data(), size));
    Nembra_CompressedFileReaderObjectDestroy(&reader);
    return pcm;
}

// INDEX 01 of each track in the CUE sheet, as a block offset in the BIN.
std::vector<uint32_t> TrackOffsets(const std::string& cue)
{
    std::vector<uint32_t> offsets;
    std::istringstream in(cue);
    std::string line;
    while (std::getline(in, line)) {
        unsigned m, s, f;
        if (std::sscanf(line.c_str(), " INDEX 01 %u:%u:%u", &m, &s, &f) == 3)
            offsets.push_back((m * 60 + s) * 75 + f);
    }
    return offsets;
}

// The type column of cd-info's track list ("  1: 00:02:00  000000 data ..."),
// the lead-out line left out.
std::vector<std::string> CdInfoTrackTypes(const std::string& info)
{
    std::vector<std::string> types;
    std::istringstream in(info);
    std::string line;
    while (std::getline(in, line)) {
        unsigned number = 0;
        char msf[16] = {}, type[16] = {};
        long lsn = 0;
        if (std::sscanf(line.c_str(), " %u: %15s %ld %15s", &number, msf, &lsn, type) == 4 && number < 100)
            types.push_back(type);
    }
    return types;
}

class CdWriting : public SimDriveTest {
protected:
    void SetUp() override
    {
        SimDriveTest::SetUp();
        dir = testsupport::MakeTempDir("cd");
        ASSERT_EQ(0, RunShell("mkdir -p '" + dir + "/tree/docs' && echo hello > '" + dir +
                              "/tree/docs/readme.txt' && cd '" + dir +
                              "' && ffmpeg -nostdin -loglevel error -f lavfi -i 'sine=frequency=440:duration=5' "
                              "-ac 2 -ar 44100 -c:a pcm_s16le a.wav && ffmpeg -nostdin -loglevel error -f lavfi "
                              "-i 'sine=frequency=660:duration=4.5' -ac 2 -ar 44100 -c:a libvorbis b.ogg"));
    }

    // Writes the disc with quillon-tool and checks it through the saved BIN/CUE.
    void WriteAndCheck(const std::string& mode, bool cdText)
    {
        MakeDrive("cd-r");
        drive.reset();
        const std::string tool = ProgramFolder() + "/quillon-tool";
        const std::string run = "cd '" + dir + "' && '" + tool + "' cd '" + folder + "' --mode " + mode +
                                " --data tree --audio a.wav --audio b.ogg" +
                                (cdText ? " --cd-text 'MY ALBUM'" : "") + " 2>/dev/null";
        ASSERT_EQ(0, RunShell(run)) << mode;
        std::string error;
        auto written = QuillonSim::OpenSimDriveFolder(folder, &error);
        ASSERT_TRUE(written) << error;
        ASSERT_TRUE(written->LoadFolder(folder, &error)) << error; // what the tool's process left
        EXPECT_EQ(0u, written->CdEncodingErrorCount()) << (written->CdEncodingErrors().empty()
                                                                ? std::string()
                                                                : written->CdEncodingErrors().front());
        ASSERT_EQ(3u, written->CdTracks().size());
        if (cdText) {
            EXPECT_EQ("MY ALBUM", written->CdTextTitle(0));
        }

        ASSERT_EQ(0, RunShell("'" + tool + "' sim-save-bin '" + folder + "' '" + dir + "/disc.bin' '" + dir +
                              "/disc.cue'"));
        const std::string info = ShellOutput("cd '" + dir +
                                             "' && cd-info --no-header --no-device-info --iso9660 --cue-file "
                                             "disc.cue 2>&1");
        EXPECT_NE(std::string::npos, info.find("CD-ROM Track List (1 - 3)")) << info;
        EXPECT_EQ((std::vector<std::string>{"data", "audio", "audio"}), CdInfoTrackTypes(info)) << info;
        EXPECT_NE(std::string::npos, info.find("ISO 9660")) << info;
        EXPECT_NE(std::string::npos, info.find("TREE")) << info;
        EXPECT_NE(std::string::npos, info.find("readme.txt")) << info;
        EXPECT_EQ(std::string::npos, info.find("rror")) << info;
        if (cdText) {
            EXPECT_NE(std::string::npos, info.find("MY ALBUM")) << info;
        }

        const std::string cue = ReadFile(dir + "/disc.cue");
        const std::string bin = ReadFile(dir + "/disc.bin");
        const std::vector<uint32_t> offsets = TrackOffsets(cue);
        ASSERT_EQ(3u, offsets.size()) << cue;
        const std::string files[] = {dir + "/a.wav", dir + "/b.ogg"};
        for (int t = 0; t < 2; ++t) {
            const std::vector<uint8_t> pcm = ReaderPcm(files[t]);
            const size_t at = static_cast<size_t>(offsets[t + 1]) * 2352;
            ASSERT_GE(bin.size(), at + pcm.size());
            EXPECT_EQ(0, std::memcmp(bin.data() + at, pcm.data(), pcm.size())) << mode << " track " << t + 2;
        }
    }

    void WriteAudioTrackAtOnce(QUILLON_HANDLE h)
    {
        ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_TrackAtOnceFromFile(h, text, sizeof(text), &status, &failure,
                                                                    (dir + "/a.wav").c_str(), 0, 0, 0, 1, 5))
            << text;
    }

    static std::unique_ptr<QuillonTrackList> OneTrackList(const std::string& path)
    {
        auto list = std::make_unique<QuillonTrackList>();
        std::memset(list.get(), 0, sizeof(*list));
        list->count = 1;
        std::strncpy(list->tracks[0].path, path.c_str(), sizeof(list->tracks[0].path) - 1);
        return list;
    }

    std::string dir;
};

TEST_F(CdWriting, DiscAtOnceRawPwWithCdText)
{
    WriteAndCheck("dao-raw", true);
}

TEST_F(CdWriting, DiscAtOncePq)
{
    WriteAndCheck("dao-pq", false);
}

TEST_F(CdWriting, SessionAtOnceWithCdText)
{
    WriteAndCheck("sao", true);
}

TEST_F(CdWriting, SessionAtOncePlain)
{
    WriteAndCheck("sao", false);
}

TEST_F(CdWriting, TrackAtOnce)
{
    WriteAndCheck("tao", false);
}

// A tree alone goes through the tree form; the library then reads the
// recorded table of contents back from the drive.
TEST_F(CdWriting, DiscAtOnceFromATreeReadsBackItsTableOfContents)
{
    MakeDrive("cd-r");
    const std::string tool = ProgramFolder() + "/quillon-tool";
    ASSERT_EQ(0, RunShell("cd '" + dir + "' && '" + tool + "' cd '" + folder + "' --mode dao-raw --data tree"));
    std::string error;
    ASSERT_TRUE(drive->LoadFolder(folder, &error)) << error;
    EXPECT_EQ(0u, drive->CdEncodingErrorCount());
    QUILLON_HANDLE h = OpenOrFail();
    auto toc = std::make_unique<QuillonToc>();
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_ReadTOC(h, text, sizeof(text), &status, &failure, toc.get())) << text;
    ASSERT_EQ(1, toc->trackCount);
    EXPECT_EQ(0, +toc->tracks[0].startLba); // a packed field, read by value
    EXPECT_EQ(1, toc->tracks[0].dataTrack);
    // Four seconds at least, though the tree's image is smaller.
    EXPECT_EQ(300, drive->CdLeadOut());
    // --cd-text with a form that cannot carry it is a usage error.
    EXPECT_NE(0, RunShell("'" + tool + "' cd '" + folder + "' --mode dao-pq --data '" + dir +
                          "/tree' --cd-text X 2>/dev/null"));
}

// CD-ROM XA data (mode 2 form 1) by disc at once and by session at once,
// then the CD-RW is blanked and written again.
TEST_F(CdWriting, XaDataTrackOnARewritableDisc)
{
    MakeDrive("cd-rw");
    ASSERT_EQ(0, RunShell("genisoimage -quiet -V XADATA -o '" + dir + "/data.iso' '" + dir + "/tree'"));
    QUILLON_HANDLE h = OpenOrFail();
    auto list = std::make_unique<QuillonTrackList>();
    std::memset(list.get(), 0, sizeof(*list));
    list->count = 2;
    list->tracks[0].xa = 1;
    std::strncpy(list->tracks[0].path, (dir + "/data.iso").c_str(), sizeof(list->tracks[0].path) - 1);
    std::strncpy(list->tracks[1].path, (dir + "/a.wav").c_str(), sizeof(list->tracks[1].path) - 1);
    for (int round = 0; round < 2; ++round) {
        const uint32_t r =
            round == 0 ? Quillon_CdvdBurnerGrabber_DiscAtOnceRawPWFromFile(h, text, sizeof(text), &status, &failure,
                                                                           list.get(), 0, 0, 0, 0, 1, 5)
                       : Quillon_CdvdBurnerGrabber_SessionAtOnce(h, text, sizeof(text), &status, &failure,
                                                                 list.get(), 0, 0, 0, 1, 5);
        ASSERT_EQ(0u, r) << text << " command " << int(failure.cdb[0]) << " sense " << int(failure.sense[2] & 15) << "/" << int(failure.sense[12]);
        EXPECT_EQ(0u, drive->CdEncodingErrorCount())
            << (drive->CdEncodingErrors().empty() ? std::string() : drive->CdEncodingErrors().front());
        const std::vector<QuillonSim::SimCdTrack> tracks = drive->CdTracks();
        ASSERT_EQ(2u, tracks.size());
        EXPECT_EQ(2, tracks[0].mode);
        EXPECT_FALSE(tracks[1].Data());
        std::string error;
        ASSERT_TRUE(drive->SaveBinCue(dir + "/xa.bin", dir + "/xa.cue", &error)) << error;
        EXPECT_NE(std::string::npos, ReadFile(dir + "/xa.cue").find("MODE2/2352"));
        const std::string info = ShellOutput("cd '" + dir + "' && cd-info --no-header --no-device-info --cue-file "
                                             "xa.cue 2>&1");
        EXPECT_NE(std::string::npos, info.find("XADATA")) << info;
        // Blank the disc for the second round.
        ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_Blank(h, text, sizeof(text), &status, &failure, 1)) << text;
        EXPECT_TRUE(drive->CdTracks().empty());
        EXPECT_EQ(0, drive->DiscStatus());
    }
}

TEST_F(CdWriting, BadTrackListsAreRefusedBeforeWriting)
{
    MakeDrive("cd-r");
    QUILLON_HANDLE h = OpenOrFail();
    auto list = std::make_unique<QuillonTrackList>();
    auto fill = [&](std::vector<std::string> paths) {
        std::memset(list.get(), 0, sizeof(*list));
        for (const std::string& p : paths)
            std::strncpy(list->tracks[list->count++].path, p.c_str(), sizeof(list->tracks[0].path) - 1);
    };
    ASSERT_EQ(0, RunShell("head -c 1228800 /dev/zero > '" + dir + "/data.iso'"));
    const std::string data = dir + "/data.iso", wav = dir + "/a.wav";

    fill({wav, data}); // data after audio
    EXPECT_EQ(2u, Quillon_CdvdBurnerGrabber_DiscAtOncePQFromFile(h, text, sizeof(text), &status, &failure,
                                                                 list.get(), 0, 0, 0, 0, 1, 5));
    EXPECT_NE(nullptr, std::strstr(text, "Audio track is present already"));
    fill({data, data});
    EXPECT_EQ(2u, Quillon_CdvdBurnerGrabber_DiscAtOnceRawPWFromFile(h, text, sizeof(text), &status, &failure,
                                                                    list.get(), 0, 0, 0, 0, 1, 5));
    EXPECT_NE(nullptr, std::strstr(text, "Data track is present already"));
    fill({wav});
    list->count = 100;
    EXPECT_EQ(2u, Quillon_CdvdBurnerGrabber_SessionAtOnce(h, text, sizeof(text), &status, &failure, list.get(), 0,
                                                          0, 0, 1, 5));
    // A WAV whose header is broken is the WAV reader's failure (87), not a
    // crash nor another reader's guess.
    ASSERT_EQ(0, RunShell("printf 'RIFFxxxxWAVEjunk' > '" + dir + "/bad.wav'"));
    fill({dir + "/bad.wav"});
    EXPECT_EQ(5u, Quillon_CdvdBurnerGrabber_SessionAtOnce(h, text, sizeof(text), &status, &failure, list.get(), 0,
                                                          0, 0, 1, 5));
    EXPECT_EQ(87u, status);
    // CD-Text over its size.
    EXPECT_EQ(2u, Quillon_CdvdBurnerGrabber_SetCdText(h, text, sizeof(text), &status, &failure, 0, "",
                                                      std::string(40, 'x').c_str()));
    EXPECT_EQ(2u, Quillon_CdvdBurnerGrabber_SetCdText(h, text, sizeof(text), &status, &failure, 100, "", "x"));
    EXPECT_EQ(0u, drive->Count(0x2A)) << "nothing was written";
    EXPECT_EQ(0u, drive->Count(0x5D)) << "no cue sheet was sent";
}

TEST_F(CdWriting, SessionAndDiscAtOnceRefuseDvd)
{
    MakeDrive("dvd-r");
    QUILLON_HANDLE h = OpenOrFail();
    auto list = OneTrackList(dir + "/a.wav");
    EXPECT_EQ(10u, Quillon_CdvdBurnerGrabber_SessionAtOnce(h, text, sizeof(text), &status, &failure, list.get(), 0,
                                                           0, 0, 1, 5));
    EXPECT_EQ(10u, Quillon_CdvdBurnerGrabber_DiscAtOncePQFromFile(h, text, sizeof(text), &status, &failure,
                                                                  list.get(), 0, 0, 0, 0, 1, 5));
    EXPECT_NE(nullptr, std::strstr(text, "Disc type (5) not valid for DAO")) << text;
    EXPECT_EQ(0u, drive->Count(0x2A));
}

// After a track written at once the drive's next writable address is past
// it: session at once names that address and writes nothing.
TEST_F(CdWriting, SessionAtOnceNeedsTheFirstPregap)
{
    MakeDrive("cd-r");
    QUILLON_HANDLE h = OpenOrFail();
    WriteAudioTrackAtOnce(h);
    const size_t writes = drive->Count(0x2A);
    auto list = OneTrackList(dir + "/a.wav");
    EXPECT_EQ(10u, Quillon_CdvdBurnerGrabber_SessionAtOnce(h, text, sizeof(text), &status, &failure, list.get(), 0,
                                                           0, 0, 1, 5));
    EXPECT_NE(nullptr, std::strstr(text, "NWA not valid, 525 instead of ( -150 )")) << text;
    EXPECT_EQ(writes, drive->Count(0x2A));
    EXPECT_EQ(0u, drive->Count(0x5D));
}

// A closed disc: disc at once finds no lead-in start, session at once and
// track at once no next writable address; all say so with number 10 and
// write nothing.
TEST_F(CdWriting, ClosedDiscIsRefusedClearly)
{
    MakeDrive("cd-r");
    QUILLON_HANDLE h = OpenOrFail();
    WriteAudioTrackAtOnce(h);
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_CloseSession(h, text, sizeof(text), &status, &failure)) << text;
    const size_t writes = drive->Count(0x2A);
    auto list = OneTrackList(dir + "/a.wav");
    EXPECT_EQ(10u, Quillon_CdvdBurnerGrabber_DiscAtOncePQFromFile(h, text, sizeof(text), &status, &failure,
                                                                  list.get(), 0, 0, 0, 0, 1, 5));
    EXPECT_NE(nullptr, std::strstr(text, "DiscAtOncePQ(): the disc is not blank")) << text;
    EXPECT_EQ(10u, Quillon_CdvdBurnerGrabber_SessionAtOnce(h, text, sizeof(text), &status, &failure, list.get(), 0,
                                                           0, 0, 1, 5));
    EXPECT_NE(nullptr, std::strstr(text, "SessionAtOnceEx(): NWA not valid")) << text;
    EXPECT_EQ(10u, Quillon_CdvdBurnerGrabber_TrackAtOnceFromFile(h, text, sizeof(text), &status, &failure,
                                                                 (dir + "/a.wav").c_str(), 0, 0, 0, 1, 5));
    EXPECT_NE(nullptr, std::strstr(text, "TrackAtOnce(): NWA not valid")) << text;
    EXPECT_EQ(writes, drive->Count(0x2A));
    EXPECT_EQ(0u, drive->Count(0x5D));
}

// A CD holds 99 tracks: after the 99th written at once the drive has no
// next writable address, so a 100th is refused and the disc stays readable.
// The tool refuses 100 tracks before it opens the drive.
TEST_F(CdWriting, TrackAtOnceStopsAtTrack99)
{
    MakeDrive("cd-r");
    const std::string tool = ProgramFolder() + "/quillon-tool";
    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += " --audio a.wav";
    EXPECT_NE(0, RunShell("cd '" + dir + "' && '" + tool + "' cd '" + folder + "' --mode tao" + hundred +
                          " 2>/dev/null"));
    EXPECT_EQ(0u, drive->Count(0x2A));

    QUILLON_HANDLE h = OpenOrFail();
    const std::string wav = dir + "/a.wav";
    for (int t = 1; t <= 99; ++t)
        ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_TrackAtOnceFromFile(h, text, sizeof(text), &status, &failure,
                                                                    wav.c_str(), 0, 0, 0, 1, 5))
            << "track " << t << ": " << text;
    const size_t writes = drive->Count(0x2A);
    EXPECT_EQ(10u, Quillon_CdvdBurnerGrabber_TrackAtOnceFromFile(h, text, sizeof(text), &status, &failure,
                                                                 wav.c_str(), 0, 0, 0, 1, 5));
    EXPECT_NE(nullptr, std::strstr(text, "NWA not valid")) << text;
    EXPECT_EQ(writes, drive->Count(0x2A));
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_CloseSession(h, text, sizeof(text), &status, &failure)) << text;
    EXPECT_EQ(99u, drive->CdTracks().size());
    std::string error;
    ASSERT_TRUE(drive->SaveBinCue(dir + "/full.bin", dir + "/full.cue", &error)) << error;
    EXPECT_EQ(std::string::npos, ReadFile(dir + "/full.cue").find("TRACK 100"));
    const std::string info =
        ShellOutput("cd '" + dir + "' && cd-info --no-header --no-device-info --cue-file full.cue 2>&1");
    EXPECT_NE(std::string::npos, info.find("CD-ROM Track List (1 - 99)")) << info;
}

} // namespace

namespace {

// The drive's own checks, fed by hand: what a host gets wrong is kept as an
// encoding error, and a cue sheet with a track under four seconds is refused.
class CdDriveChecks : public SimDriveTest {
protected:
    uint8_t Send(const std::vector<uint8_t>& cdb, std::vector<uint8_t> data, int32_t direction)
    {
        const Quillon::ScsiReply r = drive->Execute(cdb.data(), static_cast<uint8_t>(cdb.size()), data.data(),
                                                   static_cast<uint32_t>(data.size()), direction);
        return r.status == 0 ? 0 : r.sense[2] & 0x0F;
    }
    void SelectRawPq()
    {
        std::vector<uint8_t> page(8 + 52, 0);
        page[8] = 0x05;
        page[9] = 0x32;
        page[10] = 0x03; // raw
        page[12] = 0x01; // raw with PQ
        ASSERT_EQ(0, Send({0x55, 0x10, 0, 0, 0, 0, 0, 0, 60, 0}, page, Quillon::kDirectionOut));
    }
    static std::vector<uint8_t> Write10(int32_t lba, uint16_t blocks)
    {
        const uint32_t a = static_cast<uint32_t>(lba);
        return {0x2A, 0, uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a), 0, uint8_t(blocks >> 8),
                uint8_t(blocks), 0};
    }
};

TEST_F(CdDriveChecks, BadQCrcAndUnscrambledSectorsAreEncodingErrors)
{
    MakeDrive("cd-r");
    for (int i = 0; i < 3; ++i)
        Send({0}, {}, 0); // the unit attention of the new medium
    clock.Advance(10000);
    SelectRawPq();
    std::vector<uint8_t> blocks(2 * 2368, 0);
    // Block 1: Q with a wrong CRC. Block 2: a data sector left unscrambled
    // under a good Q frame of the lead-in.
    blocks[2352] = 0x41;
    uint8_t* second = blocks.data() + 2368;
    std::memset(second + 1, 0xFF, 10);
    second[12] = 0x97; second[13] = 0x26; second[14] = 0x67; second[15] = 1;
    uint8_t* q = second + 2352;
    q[0] = 0x41; q[2] = 0xA0; q[7] = 1;
    const uint16_t crc = static_cast<uint16_t>(~Quillon_Crc16(q, 10));
    q[10] = uint8_t(crc >> 8);
    q[11] = uint8_t(crc);
    ASSERT_EQ(0, Send(Write10(QuillonSim::SimCdDisc::kLeadInStart, 2), blocks, Quillon::kDirectionOut));
    const std::vector<std::string> errors = drive->CdEncodingErrors();
    ASSERT_EQ(2u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("Q CRC")) << errors[0];
    EXPECT_NE(std::string::npos, errors[1].find("not scrambled")) << errors[1];
    // Writing anywhere but on from the lead-in start is refused.
    EXPECT_EQ(5, Send(Write10(-150, 1), std::vector<uint8_t>(2368, 0), Quillon::kDirectionOut));
}

// A track written at once under four seconds is an encoding error, and
// sim-save-bin then saves the image but exits non-zero, naming the count.
TEST_F(CdDriveChecks, ShortTrackAtOnceFailsTheSavedImage)
{
    MakeDrive("cd-r");
    for (int i = 0; i < 3; ++i)
        Send({0}, {}, 0);
    clock.Advance(10000);
    std::vector<uint8_t> page(8 + 52, 0);
    page[8] = 0x05;
    page[9] = 0x32;
    page[10] = 0x01; // track at once, audio in raw blocks
    ASSERT_EQ(0, Send({0x55, 0x10, 0, 0, 0, 0, 0, 0, 60, 0}, page, Quillon::kDirectionOut));
    ASSERT_EQ(0, Send(Write10(0, 10), std::vector<uint8_t>(10 * 2352, 0), Quillon::kDirectionOut));
    ASSERT_EQ(0, Send({0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, 0));
    ASSERT_EQ(0, Send({0x5B, 0, 2, 0, 0, 0, 0, 0, 0, 0}, {}, 0));
    ASSERT_EQ(1u, drive->CdEncodingErrorCount());
    drive.reset();

    const std::string dir = testsupport::MakeTempDir("cdsave");
    const std::string tool = ProgramFolder() + "/quillon-tool";
    const std::string out = ShellOutput("'" + tool + "' sim-save-bin '" + folder + "' '" + dir + "/d.bin' '" + dir +
                                        "/d.cue' 2>&1; echo exit=$?");
    EXPECT_NE(std::string::npos, out.find("shorter than four seconds")) << out;
    EXPECT_NE(std::string::npos, out.find("found 1 encoding errors")) << out;
    EXPECT_NE(std::string::npos, out.find("exit=1")) << out;
    EXPECT_EQ(10u * 2352, ReadFile(dir + "/d.bin").size());
}

TEST_F(CdDriveChecks, CueSheetWithAShortTrackIsRefused)
{
    MakeDrive("cd-r");
    for (int i = 0; i < 3; ++i)
        Send({0}, {}, 0);
    clock.Advance(10000);
    // Lead-in, track 1 index 0 at 00:00:00 and index 1 at 00:02:00, lead-out
    // at 00:05:00: a three-second track.
    const std::vector<uint8_t> sheet = {0x41, 0, 0, 0x14, 0, 0, 0, 0, 0x41, 1, 0, 0x10, 0, 0, 0, 0,
                                        0x41, 1, 1, 0x10, 0, 0, 2, 0, 0x41, 0xAA, 1, 0x14, 0, 0, 5, 0};
    EXPECT_EQ(5, Send({0x5D, 0, 0, 0, 0, 0, 0, 0, 32, 0}, sheet, Quillon::kDirectionOut));
    std::vector<uint8_t> longer = sheet;
    longer[30] = 6;
    EXPECT_EQ(0, Send({0x5D, 0, 0, 0, 0, 0, 0, 0, 32, 0}, longer, Quillon::kDirectionOut));
}

} // namespace
