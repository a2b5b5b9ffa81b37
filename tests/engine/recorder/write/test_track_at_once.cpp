// Writing a track to simulated media: what lands on the disc, the order of
// the commands, closing and erasing, and the faults of a write run.
#include "sim_fixture.h"

#include "common/cquillon_exception.h"
#include "drive/cquillon_cdvdburnergrabber.h"
#include "mmc/mmc_bytes.h"
#include "mmc/mmc_opcodes.h"
#include "quillon_write.h"
#include "source/cquillon_diskfile.h"
#include "write/quillon_writers.h"

#include <cstring>
#include <fstream>
#include <random>

namespace {

using QuillonSim::SimFault;
using namespace Quillon;

class TrackWrite : public SimDriveTest {
protected:
    // A file of random bytes that does not end on a block boundary.
    std::string MakeImage(uint32_t blocks, uint32_t extraBytes = 100)
    {
        const std::string path = testsupport::MakeTempDir("img") + "/image.iso";
        std::mt19937 random(7);
        std::string bytes(size_t(blocks) * 2048 + extraBytes, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        testsupport::WriteFile(path, bytes);
        imageBlocks = blocks + (extraBytes ? 1 : 0);
        return path;
    }
    uint32_t Burn(QUILLON_HANDLE h, const std::string& path)
    {
        return Quillon_CdvdBurnerGrabber_TrackAtOnceFromFile(h, text, sizeof(text), &status, &failure, path.c_str(),
                                                             0, 0, 0, 1, 5);
    }
    uint32_t Close(QUILLON_HANDLE h)
    {
        return Quillon_CdvdBurnerGrabber_CloseSession(h, text, sizeof(text), &status, &failure);
    }
    uint32_t Erase(QUILLON_HANDLE h, uint32_t type)
    {
        return Quillon_CdvdBurnerGrabber_Blank(h, text, sizeof(text), &status, &failure, type);
    }
    uint32_t imageBlocks = 0;
};

TEST_F(TrackWrite, BlankDvdRTakesTheImageByReservationAndPadsIt)
{
    MakeDrive("dvd-r");
    const std::string image = MakeImage(300);
    QUILLON_HANDLE h = OpenOrFail();
    drive->ClearLog();
    ASSERT_EQ(0u, Burn(h, image)) << text;
    EXPECT_EQ(0u, Close(h)) << text;

    EXPECT_TRUE(drive->ImageEquals(image, 0));
    EXPECT_TRUE(drive->ZeroRange(imageBlocks, 524288));
    EXPECT_TRUE(drive->WritesContiguous());
    EXPECT_EQ(0, drive->FirstWriteLba());
    EXPECT_TRUE(drive->Closes().empty());
    EXPECT_EQ(0u, drive->Count(kOpWrite10, 5, 0x21, 0x02));
    EXPECT_EQ(2, drive->DiscStatus());
    QuillonSim::SimWriteParameters p;
    ASSERT_TRUE(drive->PagesAtFirstWrite(&p));
    EXPECT_EQ(2, p.writeType);
    EXPECT_EQ(8, p.dataBlockType);
    EXPECT_EQ(5, p.trackMode);
    EXPECT_TRUE(p.lsValid);
    EXPECT_EQ(16, p.linkSize);
    EXPECT_TRUE(drive->Subsequence({kOpTestUnitReady, kOpGetConfiguration, kOpReadTrackInformation, kOpModeSelect10,
                                    kOpReserveTrack, kOpWrite10, kOpReadBufferCapacity, kOpWrite10,
                                    kOpSynchronizeCache, kOpTestUnitReady}))
        << drive->DumpLog();
}

TEST_F(TrackWrite, DvdPlusRIsClosedThenFinalised)
{
    MakeDrive("dvd+r");
    const std::string image = MakeImage(64, 0);
    QUILLON_HANDLE h = OpenOrFail();
    ASSERT_EQ(0u, Burn(h, image)) << text;
    ASSERT_EQ(0u, Close(h)) << text;
    const std::vector<std::pair<int, int>> expected{{1, 1}, {5, 0}};
    EXPECT_EQ(expected, drive->Closes());
    EXPECT_EQ(2, drive->DiscStatus());
    EXPECT_TRUE(drive->ImageEquals(image, 0));
    QuillonSim::SimWriteParameters p;
    ASSERT_TRUE(drive->PagesAtFirstWrite(&p));
    EXPECT_EQ(1, p.writeType);
}

// Dual layer: DVD+R DL moves its layer break once, before writing; DVD-R DL
// is written by reservation as DVD-R is.
TEST_F(TrackWrite, DualLayerMedia)
{
    for (const char* medium : {"dvd+r-dl", "dvd-r-dl"}) {
        SCOPED_TRACE(medium);
        MakeDrive(medium);
        const std::string image = MakeImage(100, 0);
        QUILLON_HANDLE h = OpenOrFail();
        ASSERT_EQ(0u, Burn(h, image)) << text << drive->DumpLog();
        ASSERT_EQ(0u, Close(h)) << text;
        EXPECT_TRUE(drive->ImageEquals(image, 0));
        const bool plus = std::string(medium) == "dvd+r-dl";
        EXPECT_EQ(plus ? 1u : 0u, drive->Count(kOpSendDiscStructure));
        EXPECT_EQ(plus ? 0u : 1u, drive->Count(kOpReserveTrack));
        EXPECT_EQ(2, drive->DiscStatus());
    }
}

// A used DVD-RW blanked minimally refuses disc at once, as real drives do:
// the track is then written incrementally and closed.
TEST_F(TrackWrite, MinimallyBlankedDvdRwIsWrittenIncrementally)
{
    MakeDrive("dvd-rw-used");
    const std::string image = MakeImage(200);
    QUILLON_HANDLE h = OpenOrFail();
    ASSERT_EQ(0u, Erase(h, 1)) << text;
    EXPECT_EQ(1u, drive->Count(kOpBlank));
    ASSERT_EQ(0u, Burn(h, image)) << text << drive->DumpLog();
    ASSERT_EQ(0u, Close(h)) << text;
    EXPECT_TRUE(drive->ImageEquals(image, 0));
    EXPECT_EQ(0u, drive->Count(kOpWrite10, 5, 0x64, 0));
    EXPECT_EQ(0u, drive->Count(kOpWrite10, 5, 0x21, 0x02));
    QuillonSim::SimWriteParameters p;
    ASSERT_TRUE(drive->PagesAtFirstWrite(&p));
    EXPECT_EQ(0, p.writeType);
    EXPECT_NE(0, drive->DiscStatus());
}

struct RefusalCase {
    const char* name;
    bool realism;   // the drive refuses write type 2 and RESERVE TRACK itself
    int32_t opcode; // else the one command refused with 5/64/00, once
};

class DiscAtOnceRefused : public TrackWrite, public ::testing::WithParamInterface<RefusalCase> {};

// A used DVD-RW erased minimally, then written by another burner object (as a
// burn job does): wherever the drive refuses disc at once, before anything is
// written, the track is written incrementally from its first block.
TEST_P(DiscAtOnceRefused, FallsBackToIncrementalWriting)
{
    MakeDrive("dvd-rw-used");
    QuillonSim::SimSwitches s = drive->Switches();
    s.minimalBlankRefusesDao = GetParam().realism;
    drive->SetSwitches(s);
    const std::string image = MakeImage(200);
    ASSERT_EQ(0u, Erase(OpenOrFail(), 1)) << text;
    if (!GetParam().realism) {
        SimFault f;
        f.key = 5;
        f.asc = 0x64;
        f.opcode = GetParam().opcode;
        drive->InjectFault(f);
    }
    QUILLON_HANDLE h = OpenOrFail();
    drive->ClearLog();
    ASSERT_EQ(0u, Burn(h, image)) << text << drive->DumpLog();
    ASSERT_EQ(0u, Close(h)) << text << drive->DumpLog();
    EXPECT_TRUE(drive->ImageEquals(image, 0));
    EXPECT_EQ(0u, drive->Count(kOpWrite10, 5, 0x21, 0x02));
    EXPECT_EQ(0u, drive->Count(kOpWrite10, 5, 0x2C, 0));
    const std::vector<QuillonSim::SimLogEntry> log = drive->Log();
    const QuillonSim::SimLogEntry* firstWritten = nullptr;
    for (const QuillonSim::SimLogEntry& e : log)
        if (e.cdb[0] == kOpWrite10 && e.status == 0 && !firstWritten)
            firstWritten = &e;
    ASSERT_NE(nullptr, firstWritten);
    EXPECT_EQ(0, firstWritten->page05.writeType);
    EXPECT_EQ(0u, firstWritten->lba);
    EXPECT_NE(0, drive->DiscStatus());
}

INSTANTIATE_TEST_SUITE_P(Refusals, DiscAtOnceRefused,
                         ::testing::Values(RefusalCase{"AtModeSelect", true, -1},
                                           RefusalCase{"AtReserveTrack", false, kOpReserveTrack},
                                           RefusalCase{"AtFirstWrite", false, kOpWrite10}),
                         [](const ::testing::TestParamInfo<RefusalCase>& i) { return i.param.name; });

// A DVD-R that holds a closed track takes the next one incrementally, and
// closing leaves it appendable.
TEST_F(TrackWrite, AppendableDvdRGetsAnIncrementalTrack)
{
    MakeDrive("dvd-r-appendable");
    const std::string image = MakeImage(100, 0);
    QUILLON_HANDLE h = OpenOrFail();
    ASSERT_EQ(0u, Burn(h, image)) << text;
    ASSERT_EQ(0u, Close(h)) << text;
    QuillonSim::SimWriteParameters p;
    ASSERT_TRUE(drive->PagesAtFirstWrite(&p));
    EXPECT_EQ(0, p.writeType);
    EXPECT_LT(0, drive->FirstWriteLba());
    EXPECT_TRUE(drive->ImageEquals(image, static_cast<uint32_t>(drive->FirstWriteLba())));
    const auto closes = drive->Closes();
    ASSERT_EQ(3u, closes.size());
    EXPECT_EQ(1, closes[0].first);
    EXPECT_EQ(closes[0].second + 1, closes[1].second);
    EXPECT_EQ(2, closes[2].first);
    EXPECT_EQ(1, drive->DiscStatus());
}

// Two models write every DVD in append mode: incrementally, unpadded, and
// closed as an appendable disc.
TEST_F(TrackWrite, ModelsThatAlwaysAppend)
{
    for (const char* preset : {"philips-dvd8701", "hp-640v"}) {
        SCOPED_TRACE(preset);
        MakeDrive("dvd-r", preset);
        const std::string image = MakeImage(100, 0);
        QUILLON_HANDLE h = OpenOrFail();
        ASSERT_EQ(0u, Burn(h, image)) << text;
        ASSERT_EQ(0u, Close(h)) << text << drive->DumpLog();
        QuillonSim::SimWriteParameters p;
        ASSERT_TRUE(drive->PagesAtFirstWrite(&p));
        EXPECT_EQ(0, p.writeType);
        EXPECT_EQ(0u, drive->Count(kOpReserveTrack));
        EXPECT_TRUE(drive->ImageEquals(image, 0));
        EXPECT_EQ(3u, drive->Closes().size());
        EXPECT_EQ(1, drive->DiscStatus());
    }
}

// SAMSUNG SW-240B: a track of the third kind on CD starts with a 12-byte
// STOP PLAY/SCAN and asks for track 1 instead of the invisible track. The
// public writers never choose that kind, so the writer is called directly.
TEST_F(TrackWrite, SamsungSw240bStopsPlayBeforeTrackOne)
{
    const std::string image = MakeImage(20, 0);
    for (const char* preset : {"samsung-sw240b", "default"}) {
        SCOPED_TRACE(preset);
        MakeDrive("cd-r", preset);
        QUILLON_HANDLE h = OpenOrFail();
        drive->ClearLog();
        auto source = Quillon_FileWriteSource(new CQuillon_DiskFile(image.c_str()), true);
        QuillonWrite::TrackOptions options;
        options.kind = 3;
        options.progressSeconds = options.bufferSeconds = 0;
        try {
            QuillonWrite::TrackAtOnce(*CQuillon_Object::FromHandle<CQuillon_CdvdBurnerGrabber>(h), *source,
                                      options);
        } catch (CQuillon_Exception* e) {
            delete e; // what follows on this disc is not the point here
        }
        const bool quirk = std::string(preset) != "default";
        std::vector<QuillonSim::SimLogEntry> trackInfo;
        bool stopFirst = false;
        for (const QuillonSim::SimLogEntry& e : drive->Log()) {
            if (e.cdb[0] == kOpStopPlayScan && trackInfo.empty())
                stopFirst = e.cdbLength == 12 && e.status == 0;
            if (e.cdb[0] == kOpReadTrackInformation)
                trackInfo.push_back(e);
        }
        EXPECT_EQ(quirk, stopFirst) << drive->DumpLog();
        EXPECT_EQ(quirk, drive->Count(kOpStopPlayScan) > 0);
        ASSERT_FALSE(trackInfo.empty());
        EXPECT_EQ(quirk ? 1u : 255u, GetBe32(trackInfo.front().cdb + 2));
    }
}

// A full blank keeps disc at once.
TEST_F(TrackWrite, FullyBlankedDvdRwKeepsDiscAtOnce)
{
    MakeDrive("dvd-rw-used");
    const std::string image = MakeImage(50);
    QUILLON_HANDLE h = OpenOrFail();
    ASSERT_EQ(0u, Erase(h, 0)) << text;
    ASSERT_EQ(0u, Burn(h, image)) << text;
    QuillonSim::SimWriteParameters p;
    ASSERT_TRUE(drive->PagesAtFirstWrite(&p));
    EXPECT_EQ(2, p.writeType);
    EXPECT_EQ(1u, drive->Count(kOpReserveTrack));
    EXPECT_EQ(2, drive->DiscStatus());
}

// A quick reformat keeps the old data: the erase must wipe the volume
// descriptors, or the disc still reads as holding a volume.
TEST_F(TrackWrite, DvdPlusRwEraseLeavesNoVolumeBehind)
{
    MakeDrive("dvd+rw-used");
    QUILLON_HANDLE h = OpenOrFail();
    char label[64] = "x";
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_ReadVolumeLabel(h, text, sizeof(text), &status, &failure, label, 64));
    ASSERT_STRNE("", label);
    ASSERT_EQ(0u, Erase(h, 1)) << text;
    EXPECT_EQ(1u, drive->Count(kOpFormatUnit));
    EXPECT_TRUE(drive->ZeroRange(0, 32));
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_ReadVolumeLabel(h, text, sizeof(text), &status, &failure, label, 64));
    EXPECT_STREQ("", label);
    QuillonTrackInformation track{};
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_ProbeMedia(h, text, sizeof(text), &status, &failure, 255, &track));
    EXPECT_EQ(0u, track.nextWritable);

    const std::string image = MakeImage(40, 0);
    drive->ClearLog();
    ASSERT_EQ(0u, Burn(h, image)) << text;
    EXPECT_EQ(0, drive->FirstWriteLba());
    EXPECT_TRUE(drive->ImageEquals(image, 0));
}

struct FaultCase {
    const char* name;
    SimFault fault;
};

class TrackWriteFault : public TrackWrite, public ::testing::WithParamInterface<FaultCase> {};

// A failing write run ends with number 8, stops its cache thread and leaves
// the disc unclosed.
TEST_P(TrackWriteFault, EndsWithCommandFailure)
{
    MakeDrive("dvd-r");
    const std::string image = MakeImage(2000, 0);
    QUILLON_HANDLE h = OpenOrFail();
    drive->InjectFault(GetParam().fault);
    EXPECT_EQ(static_cast<uint32_t>(QUILLON_ERR_COMMAND_FAILED), Burn(h, image)) << text;
    EXPECT_TRUE(drive->Closes().empty());
    EXPECT_NE(2, drive->DiscStatus());
}

SimFault Fault(SimFault::Kind kind, uint8_t key, uint8_t asc, int64_t lba)
{
    SimFault f;
    f.kind = kind;
    f.key = key;
    f.asc = asc;
    f.opcode = kOpWrite10;
    f.lbaFrom = lba;
    return f;
}

INSTANTIATE_TEST_SUITE_P(Faults, TrackWriteFault,
                         ::testing::Values(FaultCase{"WriteError", Fault(SimFault::kSense, 3, 0x0C, 1000)},
                                           FaultCase{"PowerLoss", Fault(SimFault::kPowerLoss, 0, 0, 1200)},
                                           FaultCase{"DiscPulled", Fault(SimFault::kMediumRemoved, 0, 0, 500)}),
                         [](const ::testing::TestParamInfo<FaultCase>& i) { return i.param.name; });

// A flush that fails on DVD-R counts only when the disc did not complete.
TEST_F(TrackWrite, FailedFlushOnDvdRDecidedByTheDiscStatus)
{
    for (const bool completes : {true, false}) {
        MakeDrive("dvd-r");
        QuillonSim::SimSwitches s = drive->Switches();
        s.flushFailureCompletes = completes;
        drive->SetSwitches(s);
        const std::string image = MakeImage(20, 0);
        QUILLON_HANDLE h = OpenOrFail();
        SimFault f;
        f.key = 3;
        f.asc = 0x0C;
        f.opcode = kOpSynchronizeCache;
        drive->InjectFault(f);
        const uint32_t r = Burn(h, image);
        EXPECT_EQ(completes ? 0u : static_cast<uint32_t>(QUILLON_ERR_COMMAND_FAILED), r) << text;
    }
}

TEST_F(TrackWrite, SessionAndDiscAtOnceRefuseDvd)
{
    MakeDrive("dvd-r");
    QUILLON_HANDLE h = OpenOrFail();
    QuillonTrackList list{};
    list.count = 1;
    EXPECT_EQ(static_cast<uint32_t>(QUILLON_ERR_BAD_RESPONSE),
              Quillon_CdvdBurnerGrabber_DiscAtOncePQFromFile(h, text, sizeof(text), &status, &failure, &list, 0, 0, 0,
                                                             0, 1, 5));
    EXPECT_NE(nullptr, std::strstr(text, "not valid for DAO"));
    EXPECT_EQ(static_cast<uint32_t>(QUILLON_ERR_BAD_RESPONSE),
              Quillon_CdvdBurnerGrabber_SessionAtOnce(h, text, sizeof(text), &status, &failure, &list, 0, 0, 0, 1, 5));
    EXPECT_EQ(0u, drive->Count(kOpWrite10));
}

TEST_F(TrackWrite, MissingImageFileIsASystemError)
{
    MakeDrive("dvd-r");
    QUILLON_HANDLE h = OpenOrFail();
    EXPECT_EQ(static_cast<uint32_t>(QUILLON_ERR_SYSTEM), Burn(h, folder + "/no-such.iso"));
    EXPECT_EQ(0u, drive->Count(kOpWrite10));
}

} // namespace
