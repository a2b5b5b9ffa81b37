// The simulated drive on its own: media states, recording flows, the sparse
// image, persistence and change events.
#include "sim_fixture.h"

#include "common/quillon_boundary.h"
#include "mmc/mmc_bytes.h"
#include "quillon_sim_events.h"
#include "transport/cquillon_scsitransportspti.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

namespace {

using QuillonSim::SimFault;

class SimDriveFlow : public SimDriveTest {
protected:
    // Sends one command; returns the sense as key<<16 | asc<<8 | ascq (0 for GOOD).
    uint32_t Cmd(std::vector<uint8_t> cdb, std::vector<uint8_t>* data = nullptr, int32_t direction = 2)
    {
        const Quillon::ScsiReply r = drive->Execute(cdb.data(), static_cast<uint8_t>(cdb.size()),
                                                    data ? data->data() : nullptr,
                                                    data ? static_cast<uint32_t>(data->size()) : 0, direction);
        if (r.osError || r.hostTimeout)
            return 0xFFFFFFFF;
        if (r.status == 0)
            return 0;
        return (r.sense[2] << 16) | (r.sense[12] << 8) | r.sense[13];
    }
    std::vector<uint8_t> Cdb10(uint8_t op, uint32_t lba = 0, uint16_t blocks = 0)
    {
        std::vector<uint8_t> c(10, 0);
        c[0] = op;
        Quillon::PutBe32(&c[2], lba);
        Quillon::PutBe16(&c[7], blocks);
        return c;
    }
    void SelectWriteType(uint8_t type)
    {
        std::vector<uint8_t> list(8 + 52, 0);
        list[8] = 0x05;
        list[9] = 0x32;
        list[10] = type;
        list[11] = 5;
        list[12] = 8;
        std::vector<uint8_t> cdb = Cdb10(0x55);
        cdb[1] = 0x10;
        Quillon::PutBe16(&cdb[7], static_cast<uint16_t>(list.size()));
        ASSERT_EQ(0u, Cmd(cdb, &list, 1));
    }
    uint32_t Write(uint32_t lba, uint16_t blocks, uint8_t fill)
    {
        std::vector<uint8_t> data(blocks * 2048u, fill);
        return Cmd(Cdb10(0x2A, lba, blocks), &data, 1);
    }
    uint32_t Reserve(uint32_t blocks)
    {
        std::vector<uint8_t> cdb(10, 0);
        cdb[0] = 0x53;
        Quillon::PutBe32(&cdb[5], blocks);
        return Cmd(cdb);
    }
    std::vector<uint8_t> TrackInfo(uint32_t number)
    {
        std::vector<uint8_t> a(36, 0);
        std::vector<uint8_t> cdb = Cdb10(0x52, number, 36);
        cdb[1] = 1;
        EXPECT_EQ(0u, Cmd(cdb, &a));
        return a;
    }
};

TEST_F(SimDriveFlow, DiscAtOnceOnDvdRCompletesTheDisc)
{
    MakeDrive("dvd-r");
    drive->ClearLog();
    SelectWriteType(2);
    EXPECT_EQ(0x052C00u, Write(0, 16, 0x11)); // no reservation yet: order error
    ASSERT_EQ(0u, Reserve(64));
    EXPECT_EQ(0x052102u, Write(16, 16, 0x22)); // not at the next writable address
    ASSERT_EQ(0u, Write(0, 16, 0xAB));
    ASSERT_EQ(0u, Write(16, 48, 0x00)); // padding folds into one log entry
    EXPECT_EQ(1u, drive->DiscStatus());
    ASSERT_EQ(0u, Cmd(Cdb10(0x35)));
    EXPECT_EQ(2u, drive->DiscStatus());
    EXPECT_TRUE(drive->ZeroRange(16, 64));
    EXPECT_EQ(0, drive->FirstWriteLba());
    EXPECT_TRUE(drive->WritesContiguous());
    EXPECT_EQ(1u, drive->Count(0x2A, 5, 0x21, 0x02));
    QuillonSim::SimWriteParameters page;
    ASSERT_TRUE(drive->PagesAtFirstWrite(&page));
    EXPECT_EQ(2, page.writeType);
    EXPECT_TRUE(drive->Subsequence({0x55, 0x53, 0x2A, 0x35}));
    EXPECT_TRUE(drive->Closes().empty());
    // The sparse image: 16 data blocks cost disk space, the padding none.
    struct stat st;
    ASSERT_EQ(0, stat(drive->MediumPath().c_str(), &st));
    EXPECT_EQ(2298496ll * 2048, st.st_size);
    EXPECT_LT(st.st_blocks * 512, 1024 * 1024);
}

// A write stored straight in the image still leaves its zero blocks as
// holes, whether the data comes first or last.
TEST_F(SimDriveFlow, ZeroBlocksInsideWritesStayHoles)
{
    MakeDrive("dvd-r");
    SelectWriteType(2);
    ASSERT_EQ(0u, Reserve(64));
    std::vector<uint8_t> dataFirst(16 * 2048, 0), zeroFirst(16 * 2048, 0);
    std::fill(dataFirst.begin(), dataFirst.begin() + 8 * 2048, 0x5A);
    std::fill(zeroFirst.begin() + 8 * 2048, zeroFirst.end(), 0xA5);
    ASSERT_EQ(0u, Cmd(Cdb10(0x2A, 0, 16), &dataFirst, 1));
    ASSERT_EQ(0u, Cmd(Cdb10(0x2A, 16, 16), &zeroFirst, 1));
    ASSERT_EQ(0u, Cmd(Cdb10(0x35)));
    const int fd = ::open(drive->MediumPath().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(8 * 2048, ::lseek(fd, 0, SEEK_HOLE));
    EXPECT_EQ(24 * 2048, ::lseek(fd, 8 * 2048, SEEK_DATA));
    ::close(fd);
    std::vector<uint8_t> back(32 * 2048);
    ASSERT_EQ(0u, Cmd(Cdb10(0x28, 0, 32), &back));
    EXPECT_TRUE(std::equal(dataFirst.begin(), dataFirst.end(), back.begin()));
    EXPECT_TRUE(std::equal(zeroFirst.begin(), zeroFirst.end(), back.begin() + 16 * 2048));
}

TEST_F(SimDriveFlow, DvdPlusRClosesTrackThenFinalises)
{
    MakeDrive("dvd+r");
    Cmd({0, 0, 0, 0, 0, 0});
    SelectWriteType(1);
    ASSERT_EQ(0u, Write(0, 32, 0x5A));
    std::vector<uint8_t> close = Cdb10(0x5B);
    close[2] = 1;
    close[5] = 1;
    ASSERT_EQ(0u, Cmd(close));
    EXPECT_EQ(1u, drive->DiscStatus());
    const std::vector<uint8_t> next = TrackInfo(2);
    EXPECT_EQ(32u, Quillon::GetBe32(&next[8])); // the next track starts behind the closed one
    close[2] = 5;
    close[5] = 0;
    ASSERT_EQ(0u, Cmd(close));
    EXPECT_EQ(2u, drive->DiscStatus());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 1}, {5, 0}}), drive->Closes());
}

TEST_F(SimDriveFlow, PowerLossKeepsOnlyTheFlushedState)
{
    MakeDrive("dvd-r");
    Cmd({0, 0, 0, 0, 0, 0});
    SelectWriteType(2);
    ASSERT_EQ(0u, Reserve(1024));
    ASSERT_EQ(0u, Write(0, 16, 0x77));
    ASSERT_EQ(0u, Cmd(Cdb10(0x35)));
    SimFault f;
    f.kind = SimFault::kPowerLoss;
    f.opcode = 0x2A;
    f.lbaFrom = 32;
    drive->InjectFault(f);
    ASSERT_EQ(0u, Write(16, 16, 0x78));  // cached, not flushed
    EXPECT_NE(0u, Write(32, 16, 0x79)); // the power goes
    EXPECT_EQ(0x062900u, Cmd({0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(1u, drive->DiscStatus()); // an incomplete disc
    const std::vector<uint8_t> t = TrackInfo(1);
    EXPECT_EQ(16u, Quillon::GetBe32(&t[12])); // next writable address after the flushed blocks
    // The dropped writes left nothing on the disc; the flushed ones stay.
    EXPECT_TRUE(drive->ZeroRange(16, 48));
    EXPECT_FALSE(drive->ZeroRange(0, 16));
}

TEST_F(SimDriveFlow, BlankAndFormatChangeTheMedium)
{
    MakeDrive("dvd-rw-used");
    Cmd({0, 0, 0, 0, 0, 0});
    EXPECT_EQ(2u, drive->DiscStatus());
    std::vector<uint8_t> blank(12, 0);
    blank[0] = 0xA1;
    blank[1] = 0x11; // minimal, Immed
    ASSERT_EQ(0u, Cmd(blank));
    EXPECT_EQ(0x020407u, Cmd({0, 0, 0, 0, 0, 0})); // still blanking
    clock.Advance(60000);
    EXPECT_EQ(0u, Cmd({0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(0u, drive->DiscStatus());
    // Disc at once after a minimal blank is refused, as real drives do.
    EXPECT_EQ(0x056400u, Reserve(100));

    MakeDrive("dvd+rw-used");
    Cmd({0, 0, 0, 0, 0, 0});
    std::vector<uint8_t> list(12, 0);
    list[1] = 0x82;
    list[3] = 8;
    Quillon::PutBe32(&list[4], 0xFFFFFFFF);
    list[8] = 0x26 << 2;
    std::vector<uint8_t> format{0x04, 0x11, 0, 0, 0, 0};
    ASSERT_EQ(0u, Cmd(format, &list, 1));
    clock.Advance(60000);
    // A quick reformat keeps the volume descriptor.
    std::vector<uint8_t> block(2048);
    ASSERT_EQ(0u, Cmd(Cdb10(0x28, 16, 1), &block));
    EXPECT_EQ(0, memcmp(&block[1], "CD001", 5));
}

TEST_F(SimDriveFlow, CueSheetsAreChecked)
{
    MakeDrive("cd-r");
    auto send = [this](std::vector<uint8_t> sheet) {
        std::vector<uint8_t> cdb(10, 0);
        cdb[0] = 0x5D;
        Quillon::PutBe24(&cdb[6], static_cast<uint32_t>(sheet.size()));
        return Cmd(cdb, &sheet, 1);
    };
    // Lead-in, track 1 pre-gap and start, lead-out at 10:00:00.
    const std::vector<uint8_t> good{0x41, 0x00, 0x00, 0x14, 0, 0, 0, 0,  0x41, 0x01, 0x00, 0x10, 0, 0, 0, 0,
                                    0x41, 0x01, 0x01, 0x10, 0, 0, 2, 0,  0x41, 0xAA, 0x01, 0x14, 0, 10, 0, 0};
    EXPECT_EQ(0u, send(good));
    EXPECT_EQ(good, drive->CueSheet());
    std::vector<uint8_t> backwards = good;
    backwards[21] = 20; // track 1 starts at 20:00, after the lead-out
    EXPECT_EQ(0x052600u, send(backwards));
    std::vector<uint8_t> noLeadOut(good.begin(), good.end() - 8);
    EXPECT_EQ(0x052600u, send(noLeadOut));
    EXPECT_EQ(0x051A00u, send(std::vector<uint8_t>(good.begin(), good.end() - 3)));
}

TEST_F(SimDriveFlow, StatePersistsInTheFolderAndEventsAreRaised)
{
    MakeDrive("dvd-r");
    std::vector<int> events;
    drive->SetEventSink([&events](int e) { events.push_back(e); });
    std::vector<uint8_t> eject{0x1B, 0, 0, 0, 0x02, 0};
    Cmd({0, 0, 0, 0, 0, 0});
    ASSERT_EQ(0u, Cmd(eject));
    EXPECT_EQ(0x023A02u, Cmd({0, 0, 0, 0, 0, 0})); // tray open, no medium
    std::string error;
    ASSERT_TRUE(drive->Insert("dvd+rw", &error)) << error;
    EXPECT_EQ((std::vector<int>{3, 1}), events);
    EXPECT_EQ(0x062800u, Cmd({0, 0, 0, 0, 0, 0})); // the new medium is announced once
    EXPECT_EQ(0x020401u, Cmd({0, 0, 0, 0, 0, 0})); // and is becoming ready
    clock.Advance(3000);
    EXPECT_EQ(0u, Cmd({0, 0, 0, 0, 0, 0}));
    // Another drive object reading the folder sees the same medium.
    QuillonSim::CSimDrive other;
    ASSERT_TRUE(other.LoadFolder(folder, &error)) << error;
    EXPECT_EQ("dvd+rw", other.MediumKind());
    // The used media are real ISO 9660 volumes.
    MakeDrive("dvd-rom");
    EXPECT_EQ(0, testsupport::RunShell("isoinfo -d -i '" + drive->MediumPath() + "' | grep -q 'SIM_VOLUME'"));
}

// A process killed in the middle of a burn leaves the disc as far as it was
// written, as a real drive does: the next opener finds it written, not blank.
TEST_F(SimDriveFlow, KilledBurnLeavesTheWrittenPartOnTheDisc)
{
    MakeDrive("dvd-r");
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        SelectWriteType(2);
        if (Reserve(64) == 0 && Write(0, 16, 0xAB) == 0 && Write(16, 16, 0xCD) == 0)
            kill(getpid(), SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    QuillonSim::CSimDrive after;
    std::string error;
    ASSERT_TRUE(after.LoadFolder(folder, &error)) << error;
    EXPECT_EQ(1u, after.DiscStatus()) << after.DumpState();
    std::string first(2048, '\0');
    std::ifstream(after.MediumPath(), std::ios::binary).read(&first[0], 2048);
    EXPECT_EQ(std::string(2048, '\xAB'), first);
}

TEST_F(SimDriveFlow, AnotherProcessChangingTheDiscIsSeenAndKept)
{
    MakeDrive("dvd-r");
    std::vector<int> events;
    drive->SetEventSink([&events](int e) { events.push_back(e); });
    const std::string tool = "'" + testsupport::ProgramFolder() + "/quillon-tool'";
    QUILLON_HANDLE held = OpenOrFail(); // the drive is in use here while the tool runs
    ASSERT_EQ(0u, Cmd({0, 0, 0, 0, 0, 0}));

    ASSERT_EQ(0, testsupport::RunShell(tool + " sim-eject '" + folder + "'"));
    EXPECT_EQ(0x023A02u, Cmd({0, 0, 0, 0, 0, 0})); // tray open, no medium
    EXPECT_EQ("none", drive->MediumKind());
    EXPECT_EQ((std::vector<int>{3}), events);
    // Closing the handle here must not put the old disc back.
    Quillon_ObjectDestroy(&held);
    handles.clear();
    QuillonSim::CSimDrive reader;
    std::string error;
    ASSERT_TRUE(reader.LoadFolder(folder, &error)) << error;
    EXPECT_EQ("none", reader.MediumKind());

    ASSERT_EQ(0, testsupport::RunShell(tool + " sim-insert '" + folder + "' dvd+rw"));
    EXPECT_EQ(0x062800u, Cmd({0, 0, 0, 0, 0, 0})); // announced as an in-process insert is
    EXPECT_EQ("dvd+rw", drive->MediumKind());
    EXPECT_EQ((std::vector<int>{3, 1}), events);
    // Nothing changed: a command alone raises nothing more.
    Cmd({0, 0, 0, 0, 0, 0});
    EXPECT_EQ(2u, events.size());
}

TEST_F(SimDriveFlow, OneFolderIsOneDriveWhateverItsSpelling)
{
    MakeDrive("dvd-r");
    const std::string base = folder.substr(folder.rfind('/') + 1);
    std::string error;
    EXPECT_EQ(drive, QuillonSim::OpenSimDriveFolder(folder + "/", &error));
    EXPECT_EQ(drive, QuillonSim::OpenSimDriveFolder(folder + "/../" + base + "/.", &error));
    EXPECT_EQ(drive, QuillonSim::OpenSimDrive(folder + "//", &error)) << error;
    EXPECT_EQ(folder, QuillonSim::ListedSimDrive(folder + "/../" + base));
    EXPECT_EQ("", QuillonSim::ListedSimDrive(folder + "/.."));
}

TEST_F(SimDriveFlow, ReplacingTheSinkWaitsForDeliveriesInFlight)
{
    MakeDrive("dvd-r");
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, release = false;
    std::atomic<bool> finished{false};
    drive->SetEventSink([&](int) {
        std::unique_lock<std::mutex> lock(m);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        finished = true;
    });
    std::thread ejecting([this] { drive->Eject(); });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return entered; });
    }
    std::atomic<bool> replaced{false};
    std::thread replacing([&] {
        drive->SetEventSink(nullptr);
        // Whoever owned the old sink may free its state now.
        EXPECT_TRUE(finished.load());
        replaced = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(replaced.load());
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    ejecting.join();
    replacing.join();
    EXPECT_TRUE(replaced.load());

    // A sink may drop itself while it runs.
    int heard = 0;
    drive->SetEventSink([&](int) {
        ++heard;
        drive->SetEventSink(nullptr);
    });
    std::string error;
    ASSERT_TRUE(drive->Insert("dvd-r", &error)) << error;
    drive->Eject();
    EXPECT_EQ(1, heard);
}

// A listener that gives its sink no way to reach it: a call after it is gone
// shows in the count without touching freed memory.
struct Listener {
    static std::atomic<int> calls;
    static void Sink(void*, uint32_t, const char*) { ++calls; }
};
std::atomic<int> Listener::calls{0};

TEST_F(SimDriveFlow, DrivesTakenOffTheListStopReportingToo)
{
    auto eject = [this] {
        std::string error;
        drive->Eject();
        ASSERT_TRUE(drive->Insert("dvd-r", &error)) << error;
    };
    struct Case {
        const char* what;
        bool stopWithNull; // else by routing again with the drive no longer listed
    };
    for (const Case& c : {Case{"stopped", true}, Case{"routed again", false}}) {
        SCOPED_TRACE(c.what);
        MakeDrive("dvd-r");
        auto listener = std::make_unique<Listener>();
        Listener::calls = 0;
        EXPECT_EQ(1u, Quillon_SetSimulatedDriveEvents(&Listener::Sink, listener.get()));
        eject();
        EXPECT_EQ(2, Listener::calls.load()); // medium removed, then inserted

        unsetenv("QUILLON_SIM_DRIVES");
        Listener::calls = 0;
        if (c.stopWithNull)
            EXPECT_EQ(1u, Quillon_SetSimulatedDriveEvents(nullptr, nullptr));
        else
            EXPECT_EQ(0u, Quillon_SetSimulatedDriveEvents(&Listener::Sink, listener.get()));
        listener.reset();
        eject();
        EXPECT_EQ(0, Listener::calls.load());
        Quillon_SetSimulatedDriveEvents(nullptr, nullptr);
    }
}

} // namespace
