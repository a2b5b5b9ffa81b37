// Each drive model's rule and each injected fault, as the command log and
// the C functions show them.
#include "sim_fixture.h"

#include "common/cquillon_exception.h"
#include "drive/cquillon_cdvdburnergrabber.h"
#include "mmc/mmc_bytes.h"
#include "quillon_write.h"

#include <cstring>

namespace {

using QuillonSim::SimFault;
using QuillonSim::SimLogEntry;

class DriveRulesTest : public SimDriveTest {
protected:
    CQuillon_CdvdBurnerGrabber& Burner(QUILLON_HANDLE h) { return *CQuillon_Object::FromHandle<CQuillon_CdvdBurnerGrabber>(h); }
    std::vector<SimLogEntry> Commands(uint8_t opcode)
    {
        std::vector<SimLogEntry> v;
        for (const SimLogEntry& e : drive->Log())
            if (e.cdb[0] == opcode)
                v.push_back(e);
        return v;
    }
    // Opcodes logged after the first command with this opcode.
    std::vector<uint8_t> After(uint8_t opcode)
    {
        std::vector<uint8_t> v;
        bool seen = false;
        for (const SimLogEntry& e : drive->Log()) {
            if (seen)
                v.push_back(e.cdb[0]);
            seen = seen || e.cdb[0] == opcode;
        }
        return v;
    }
    static bool Contains(const std::vector<uint8_t>& v, uint8_t op) { return std::find(v.begin(), v.end(), op) != v.end(); }
    void Raw(std::vector<uint8_t> cdb, std::vector<uint8_t>* data = nullptr, int32_t direction = 2)
    {
        drive->Execute(cdb.data(), uint8_t(cdb.size()), data ? data->data() : nullptr,
                       data ? uint32_t(data->size()) : 0, direction);
    }
};

TEST_F(DriveRulesTest, FlushTimingByModel)
{
    // Default: SYNCHRONIZE CACHE with Immed, then the unit wait with READ DISC INFORMATION.
    MakeDrive("dvd-r");
    QUILLON_HANDLE h = OpenOrFail();
    drive->ClearLog();
    Burner(h).FlushCache();
    ASSERT_EQ(1u, Commands(0x35).size());
    EXPECT_EQ(0x02, Commands(0x35)[0].cdb[1]);
    EXPECT_TRUE(Contains(After(0x35), 0x51));
    // The flush list: without Immed, then 15 s.
    for (const char* preset : {"teac-56s", "mitsumi-4802", "memorex-twelvemaxx", "generic-crdbp4", "qsi-cdrwdvd",
                               "samsung-sm348b"}) {
        SCOPED_TRACE(preset);
        MakeDrive("dvd-r", preset);
        h = OpenOrFail();
        drive->ClearLog();
        const uint64_t start = clock.NowMs();
        Burner(h).FlushCache();
        EXPECT_EQ(0x00, Commands(0x35)[0].cdb[1]);
        EXPECT_GE(clock.NowMs() - start, 15000u);
    }
    // HL-DT-ST GCE-8160B, PHILIPS CDD5301: the wait skips READ DISC INFORMATION.
    for (const char* preset : {"hldtst-gce8160b", "philips-cdd5301"}) {
        SCOPED_TRACE(preset);
        MakeDrive("dvd-r", preset);
        h = OpenOrFail();
        drive->ClearLog();
        Burner(h).FlushCache();
        ASSERT_EQ(1u, Commands(0x35).size());
        EXPECT_FALSE(Contains(After(0x35), 0x51));
        EXPECT_TRUE(Contains(After(0x35), 0x00));
    }
}

TEST_F(DriveRulesTest, CloseByMediumAndModel)
{
    MakeDrive("dvd+r");
    QUILLON_HANDLE h = OpenOrFail();
    QuillonTrackInformation t{};
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_ProbeMedia(h, text, sizeof(text), &status, &failure, 255, &t));
    drive->ClearLog();
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_CloseSession(h, text, sizeof(text), &status, &failure)) << text;
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 1}, {5, 0}}), drive->Closes());
    // DVD-R without append mode is not closed at all.
    MakeDrive("dvd-r");
    h = OpenOrFail();
    drive->ClearLog();
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_CloseSession(h, text, sizeof(text), &status, &failure));
    EXPECT_TRUE(drive->Closes().empty());
    // CD: close the session with Immed, except on HP 9100 and, on CD-R, QSI.
    struct Case {
        const char* preset;
        const char* medium;
        int immed;
    };
    for (const Case& c : {Case{"default", "cd-r", 1}, Case{"hp-9100", "cd-r", 0}, Case{"hp-9100", "cd-rw", 0},
                          Case{"qsi-cdrwdvd", "cd-r", 0}, Case{"qsi-cdrwdvd", "cd-rw", 1}}) {
        SCOPED_TRACE(std::string(c.preset) + " " + c.medium);
        MakeDrive(c.medium, c.preset);
        h = OpenOrFail();
        drive->ClearLog();
        ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_CloseSession(h, text, sizeof(text), &status, &failure));
        ASSERT_EQ(1u, Commands(0x5B).size());
        EXPECT_EQ(c.immed, Commands(0x5B)[0].cdb[1] & 0x01);
    }
}

TEST_F(DriveRulesTest, DefaultWriteTypeOnCdForPacketDrives)
{
    // These drives default to packet writing; on CD it becomes track at once.
    for (const char* preset : {"liteon-ldw411s", "teac-dvw58g", "sony-dwu18a", "liteon-ldw811s"})
        for (const char* medium : {"cd-r", "dvd-r"}) {
            SCOPED_TRACE(std::string(preset) + " " + medium);
            MakeDrive(medium, preset);
            QUILLON_HANDLE h = OpenOrFail();
            Burner(h).RestoreDefaultWriteParameters();
            EXPECT_EQ(std::string(medium) == "cd-r" ? 1 : 0, drive->Log().back().page05.writeType);
        }
}

TEST_F(DriveRulesTest, MatshitaWindowsRuleHasNoEffect)
{
    MakeDrive("dvd-r", "matshita-9585");
    QUILLON_HANDLE h = OpenOrFail();
    QuillonTrackInformation t{};
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_ProbeMedia(h, text, sizeof(text), &status, &failure, 255, &t));
    EXPECT_EQ(2298496u, t.freeBlocks);
}

TEST_F(DriveRulesTest, ErasingAUsedDvdPlusRwLeavesItBlank)
{
    MakeDrive("dvd+rw-used");
    QUILLON_HANDLE h = OpenOrFail();
    std::vector<uint32_t> reasons;
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_Blank(h, text, sizeof(text), &status, &failure, 1)) << text;
    EXPECT_EQ(2u, drive->Count(0x2A)); // 32 zero blocks over the volume descriptors
    EXPECT_TRUE(drive->ZeroRange(0, 32));
    QuillonTrackInformation t{};
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_ProbeMedia(h, text, sizeof(text), &status, &failure, 255, &t));
    EXPECT_EQ(1, t.nextWritableValid);
    EXPECT_EQ(0u, t.nextWritable); // the blank probe now sees no volume
    // A used DVD-RW is blanked with the caller's type, on virtual time.
    MakeDrive("dvd-rw-used");
    h = OpenOrFail();
    const uint64_t start = clock.NowMs();
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_Blank(h, text, sizeof(text), &status, &failure, 0)) << text;
    EXPECT_GE(clock.NowMs() - start, 900000u);
    EXPECT_EQ(0u, drive->DiscStatus());
}

TEST_F(DriveRulesTest, FailedFlushOnDvdRCountsOnlyWhenTheDiscIsComplete)
{
    for (bool completes : {false, true}) {
        SCOPED_TRACE(completes);
        auto d = MakeDrive("dvd-r");
        auto sw = d->Switches();
        sw.flushFailureCompletes = completes;
        d->SetSwitches(sw);
        QUILLON_HANDLE h = OpenOrFail();
        // A disc-at-once recording of 16 blocks, reserved and written in full.
        std::vector<uint8_t> list(60, 0);
        list[8] = 0x05;
        list[9] = 0x32;
        list[10] = 2;
        list[12] = 8;
        Raw({0x55, 0x10, 0, 0, 0, 0, 0, 0, 60, 0}, &list, 1);
        Raw({0x53, 0, 0, 0, 0, 0, 0, 0, 16, 0});
        std::vector<uint8_t> data(16 * 2048, 0x41);
        Raw({0x2A, 0, 0, 0, 0, 0, 0, 0, 16, 0}, &data, 1);
        SimFault f;
        f.opcode = 0x35;
        f.key = 3;
        f.asc = 0x0C;
        f.label = "flush failure";
        d->InjectFault(f);
        uint32_t result = 0;
        try {
            Burner(h).FlushCache();
        } catch (CQuillon_Exception* e) {
            result = e ? e->Number() : 12u;
            delete e;
        }
        EXPECT_EQ(completes ? 0u : 8u, result);
    }
}

TEST_F(DriveRulesTest, UnitWaitsSwallowABecomingReadyDrive)
{
    MakeDrive("none");
    QUILLON_HANDLE h = OpenOrFail();
    std::string error;
    ASSERT_TRUE(drive->Insert("dvd-r", &error)) << error;
    // The new medium's unit attention is retried once (100 ms), then the
    // load's 3 s pass in waits of 1000 ms.
    const uint64_t start = clock.NowMs();
    EXPECT_EQ(0u, Quillon_CdvdBurnerGrabber_TestUnitReady(h, text, sizeof(text), &status, &failure)) << text;
    EXPECT_EQ(3100u, clock.NowMs() - start);
    EXPECT_GE(drive->Count(0x51, 2, 0x04, 0x01), 1u);
    // A drive that keeps saying so runs out of tries, and TEST UNIT READY reports it.
    SimFault f;
    f.key = 2;
    f.asc = 0x04;
    f.ascq = 0x01;
    f.times = -1;
    drive->InjectFault(f);
    EXPECT_EQ(8u, Quillon_CdvdBurnerGrabber_TestUnitReady(h, text, sizeof(text), &status, &failure));
    EXPECT_EQ(0x04, failure.sense[12]);
    EXPECT_EQ(0x01, failure.sense[13]);
}

TEST_F(DriveRulesTest, InjectedFaultsGiveTheirNumbers)
{
    // Where the fault shows: probing the track, sending OPC, or burning a
    // small image with track at once.
    enum Road { kProbe, kOpc, kBurn };
    struct Case {
        const char* name;
        const char* medium;
        Road road;
        SimFault fault;
        uint32_t number;
        uint8_t asc;
    };
    auto sense = [](int op, uint8_t key, uint8_t asc, uint8_t ascq) {
        SimFault f;
        f.opcode = op;
        f.key = key;
        f.asc = asc;
        f.ascq = ascq;
        f.times = -1;
        return f;
    };
    SimFault removed;
    removed.kind = SimFault::kMediumRemoved;
    removed.opcode = 0x52;
    const Case cases[] = {
        {"OPC failure", "dvd-r", kOpc, sense(0x54, 3, 0x73, 0x03), 8, 0x73},
        {"medium removed", "dvd-r", kProbe, removed, 8, 0x3A},
        {"track information unsupported", "dvd-r", kProbe, sense(0x52, 5, 0x20, 0x00), 8, 0x20},
        {"reservation refused", "dvd-r", kBurn, sense(0x53, 5, 0x72, 0x05), 8, 0x72},
        {"flush failure on DVD+R", "dvd+r", kBurn, sense(0x35, 3, 0x0C, 0x00), 8, 0x0C},
        {"long write in progress for ever", "dvd-r", kBurn, sense(0x2A, 2, 0x04, 0x08), 7, 0x04},
    };
    const std::string image = testsupport::MakeTempDir("img") + "/image.iso";
    testsupport::WriteFile(image, std::string(40 * 2048, 'Q'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDrive(c.medium);
        QUILLON_HANDLE h = OpenOrFail();
        drive->InjectFault(c.fault);
        QuillonTrackInformation t{};
        uint32_t r = 0;
        switch (c.road) {
        case kProbe:
            r = Quillon_CdvdBurnerGrabber_ProbeMedia(h, text, sizeof(text), &status, &failure, 255, &t);
            break;
        case kOpc:
            r = Quillon_CdvdBurnerGrabber_SendOPC(h, text, sizeof(text), &status, &failure);
            break;
        case kBurn:
            r = Quillon_CdvdBurnerGrabber_TrackAtOnceFromFile(h, text, sizeof(text), &status, &failure,
                                                              image.c_str(), 0, 0, 0, 0, 0);
            break;
        }
        EXPECT_EQ(c.number, r) << text;
        EXPECT_NE(2, drive->DiscStatus()); // a failed burn never completes the disc
        if (c.number == 7) { // the retries ran out: no command failed
            EXPECT_NE(nullptr, std::strstr(text, "Device not ready too long #1")) << text;
            EXPECT_EQ(0, failure.filled);
            continue;
        }
        EXPECT_EQ(1, failure.filled);
        EXPECT_EQ(c.fault.opcode, failure.cdb[0]);
        EXPECT_EQ(c.asc, failure.sense[12]);
        EXPECT_EQ(c.fault.ascq, failure.sense[13]);
        EXPECT_EQ(2, failure.scsiStatus);
    }

    // A drive that refuses every page 05h still has its track read: the
    // write type is only a hint to drives that need one.
    MakeDrive("dvd-r");
    QUILLON_HANDLE h = OpenOrFail();
    drive->InjectFault(sense(0x55, 5, 0x26, 0x00));
    QuillonTrackInformation t{};
    EXPECT_EQ(0u, Quillon_CdvdBurnerGrabber_ProbeMedia(h, text, sizeof(text), &status, &failure, 255, &t)) << text;
    EXPECT_EQ(1, t.nextWritableValid);
    EXPECT_EQ(2298496u, t.freeBlocks);
}

} // namespace
