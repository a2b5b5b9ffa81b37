// The transport's retry rules against the simulated drive, on virtual time.
#include "sim_fixture.h"

#include "common/quillon_boundary.h"
#include "transport/cquillon_scsitransportspti.h"

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

using QuillonSim::SimFault;

// Everything one guarded call reported. Fields start at zero, so a call that reports nothing reads
// as all zero.
struct Outcome {
    uint32_t number = 0;
    std::string text;
    uint32_t status = 0;
    ScsiFailureInfo failure{};
};

class TransportTest : public SimDriveTest {
protected:
    // Sends one CDB through a fresh transport and returns what it threw.
    Outcome Send(const std::vector<uint8_t>& cdb, std::vector<uint8_t> data = {}, int32_t direction = 2)
    {
        Outcome o;
        char buffer[1024] = {};
        QuillonFailureArgs args{buffer, sizeof(buffer), &o.status, &o.failure};
        // The transport is built inside the guard, so a failure while opening the folder comes
        // back the same way as one from ExecuteCDB. A return of 0 means the command finally
        // succeeded.
        o.number = Quillon_Guard(args, [&] {
            CQuillon_ScsiTransportSPTI transport(folder.c_str());
            // An empty data vector goes out as a null pointer with length 0, which is how the
            // no-data commands below are sent.
            transport.ExecuteCDB(cdb.data(), static_cast<uint8_t>(cdb.size()), data.empty() ? nullptr : data.data(),
                                 static_cast<uint32_t>(data.size()), direction);
        });
        o.text = buffer;
        return o;
    }

    // times is how often the fault fires; -1 is used below for faults that hit every try.
    SimFault Fault(SimFault::Kind kind, int opcode, int times, uint8_t key = 0, uint8_t asc = 0, uint8_t ascq = 0)
    {
        SimFault f;
        f.kind = kind;
        f.opcode = opcode;
        f.times = times;
        f.key = key;
        f.asc = asc;
        f.ascq = ascq;
        return f;
    }

    // Lets a case pick the system error, so its wording can be checked; for example, ENOSPC ends
    // in "status 28 ( 0x1c ): No space left on device".
    SimFault OsFault(int32_t error, int32_t times)
    {
        SimFault f = Fault(SimFault::kOsError, 0x00, times);
        f.osError = error;
        return f;
    }

    const std::vector<uint8_t> tur{0, 0, 0, 0, 0, 0};
};

TEST_F(TransportTest, PersistentBusyGivesUpAfterFiveHundredVirtualSeconds)
{
    MakeDrive("dvd-r");
    drive->InjectFault(Fault(SimFault::kBusy, 0x00, -1));
    // Both clocks are timed: virtual time must move exactly 500000 ms while real time stays under
    // a second, so the retry sleeps fall on the test clock.
    const uint64_t start = clock.NowMs();
    const auto realStart = std::chrono::steady_clock::now();
    Outcome o = Send(tur);
    const auto realMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - realStart).count();
    EXPECT_EQ(7u, o.number);
    EXPECT_EQ("CQuillon_ScsiTransportSPTI::ExecuteCDB(): Device not ready too long #2", o.text);
    EXPECT_EQ(500000u, clock.NowMs() - start); // 5000 sleeps of 100 ms
    EXPECT_LT(realMs, 1000);
    // Counts TEST UNIT READY entries in the drive log: the first try plus 5000 retries gives 5001.
    size_t tries = 0;
    for (const QuillonSim::SimLogEntry& e : drive->Log())
        tries += e.cdb[0] == 0x00;
    EXPECT_EQ(5001u, tries); // the first try and 5000 retries
}

TEST_F(TransportTest, RetriesEndExactlyWhereTheRulesSay)
{
    struct Case {
        const char* name;
        SimFault fault;
        std::vector<uint8_t> cdb;
        int32_t direction;
        uint32_t number;
        uint64_t virtualMs;
        const char* textEnd;
    };
    const std::vector<uint8_t> write{0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    // Each case fixes the returned number, the exact virtual cost and the message tail. For
    // example, 6/28/00 firing three times costs 300 ms, one 100 ms wait per retry, while 6/29/00
    // fails with 8 after no wait at all.
    const Case cases[] = {
        {"becoming ready fails at once", Fault(SimFault::kSense, 0x00, -1, 2, 0x04, 0x01), tur, 2, 8, 0, "Command failed"},
        {"not ready 02h is retried", Fault(SimFault::kSense, 0x00, -1, 2, 0x02, 0x00), tur, 2, 7, 500000, "#1"},
        {"long write in progress", Fault(SimFault::kSense, 0x2A, -1, 2, 0x04, 0x08), write, 1, 7, 600000, "#1"},
        {"unit attention 29h is not retried", Fault(SimFault::kSense, 0x00, 1, 6, 0x29, 0x00), tur, 2, 8, 0, "Command failed"},
        {"unit attention 28h is retried", Fault(SimFault::kSense, 0x00, 3, 6, 0x28, 0x00), tur, 2, 0, 300, ""},
        {"host time-out is retried", Fault(SimFault::kHostTimeout, 0x00, 2), tur, 2, 0, 200, ""},
        {"system error fails at once, in words", Fault(SimFault::kOsError, 0x00, 1), tur, 2, 5, 0,
         "status 5 ( 0x5 ): Input/output error"},
        {"no space, in words", OsFault(ENOSPC, 1), tur, 2, 5, 0, "status 28 ( 0x1c ): No space left on device"},
        {"a call broken into by a signal is made again", OsFault(EINTR, 3), tur, 2, 0, 0, ""},
        {"host time-out, in words", Fault(SimFault::kHostTimeout, 0x00, -1), tur, 2, 5, 500000,
         "status 121 ( 0x79 ): the drive did not answer in time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDrive("dvd-r");
        drive->InjectFault(c.fault);
        // The one-block WRITE(10) needs a 2048-byte out buffer; the other cases send no data.
        std::vector<uint8_t> data(c.direction == 1 ? 2048 : 0);
        const uint64_t start = clock.NowMs();
        Outcome o = Send(c.cdb, data, c.direction);
        EXPECT_EQ(c.number, o.number) << o.text;
        EXPECT_EQ(c.virtualMs, clock.NowMs() - start);
        // The size test comes first so the compare never starts before the text; an empty tail
        // matches any text.
        EXPECT_TRUE(o.text.size() >= strlen(c.textEnd) &&
                    o.text.compare(o.text.size() - strlen(c.textEnd), std::string::npos, c.textEnd) == 0)
            << o.text;
    }
}

TEST_F(TransportTest, CommandFailureCarriesTheFailureBlock)
{
    MakeDrive("dvd-r");
    drive->InjectFault(Fault(SimFault::kSense, 0x00, 1, 6, 0x29, 0x00));
    Outcome o = Send(tur);
    ASSERT_EQ(8u, o.number);
    EXPECT_EQ(1, o.failure.filled);
    EXPECT_EQ(6, o.failure.cdbLength);
    EXPECT_EQ(32, o.failure.senseLength);
    // Fixed-format sense: 0x70, key in the low nibble of byte 2, ASC at byte 12, with status 0x02
    // beside it.
    EXPECT_EQ(0x70, o.failure.sense[0]);
    EXPECT_EQ(6, o.failure.sense[2] & 0x0F);
    EXPECT_EQ(0x29, o.failure.sense[12]);
    EXPECT_EQ(0x02, o.failure.scsiStatus);
    EXPECT_EQ(0, o.failure.reserved51);
    EXPECT_EQ(0, o.failure.reserved53);
}

TEST_F(TransportTest, DescriptorSenseIsDecodedToo)
{
    MakeDrive("dvd-r");
    // Switches are copied, changed and set back as a whole; the same copy is reused further on.
    auto sw = drive->Switches();
    sw.descriptorSense = true;
    drive->SetSwitches(sw);
    drive->InjectFault(Fault(SimFault::kSense, 0x00, 2, 6, 0x28, 0x00));
    // Descriptor-format sense takes the same retry decisions as fixed-format sense, and its 0x72
    // format byte is kept in the failure block.
    EXPECT_EQ(0u, Send(tur).number); // retried like fixed-format 6/28/00
    drive->InjectFault(Fault(SimFault::kSense, 0x00, 1, 2, 0x04, 0x01));
    Outcome o = Send(tur);
    EXPECT_EQ(8u, o.number);
    EXPECT_EQ(0x72, o.failure.sense[0]);
}

TEST_F(TransportTest, OpeningFailsCleanly)
{
    MakeDrive("dvd-r");
    QUILLON_HANDLE h = nullptr;
    // An unknown name fails as the system's open does.
    EXPECT_EQ(5u, Quillon_CdvdBurnerGrabber_Create(&h, text, sizeof(text), &status, &failure, nullptr, nullptr,
                                                   "/no/such/drive", 1));
    EXPECT_EQ(nullptr, h);
    EXPECT_NE(0u, status);
    EXPECT_EQ(0, failure.filled);
    // A device of another type is no CD/DVD reader.
    auto sw = drive->Switches();
    sw.deviceType = 0x00;
    drive->SetSwitches(sw);
    // Device type 0x00 is refused with 9, and the message names both the type found and the one
    // expected.
    EXPECT_EQ(9u, Open(&h));
    EXPECT_STREQ("CQuillon_ScsiDeviceCdvdRomReader::CQuillon_ScsiDeviceCdvdRomReader_SharedConstructor(): Device "
                 "type 0x00 instead of 0x05",
                 text);
    EXPECT_EQ(nullptr, h);
    // A mode page header that points outside the answer is refused, not read.
    sw.deviceType = 0x05;
    sw.bogusBlockDescriptorLength = 0xFFF0;
    drive->SetSwitches(sw);
    EXPECT_EQ(10u, Open(&h)) << text;
    EXPECT_EQ(nullptr, h);
    // A name that does not fit the transport's field.
    std::string longName(3000, 'x');
    // A 3000-character name is refused with 15 before any open is tried.
    EXPECT_EQ(15u, Quillon_CdvdBurnerGrabber_Create(&h, text, sizeof(text), &status, &failure, nullptr, nullptr,
                                                    longName.c_str(), 1));
}

TEST_F(TransportTest, UnpluggedDriveCannotBeOpened)
{
    MakeDrive("dvd-r");
    QUILLON_HANDLE h = OpenOrFail();
    int events = 0;
    drive->SetEventSink([&events](int e) { events = e; });
    // Unplugging raises event 2; after that, both the open handle and a fresh open get 5, the
    // system-error number.
    drive->Unplug();
    EXPECT_EQ(2, events);
    // An open handle sees the device vanish as a failed system call.
    EXPECT_EQ(5u, Quillon_CdvdBurnerGrabber_TestUnitReady(h, text, sizeof(text), &status, &failure));
    QUILLON_HANDLE again = nullptr;
    EXPECT_EQ(5u, Open(&again));
}

} // namespace

namespace {

TEST(SgIoTransport, ANodeThatIsNoScsiDeviceFailsAsASystemError)
{
    // /dev/null opens but refuses SG_IO: the INQUIRY of the opening fails.
    char text[1024] = {};
    uint32_t status = 0;
    ScsiFailureInfo failure{};
    QUILLON_HANDLE h = nullptr;
    EXPECT_EQ(5u, Quillon_CdvdBurnerGrabber_Create(&h, text, sizeof(text), &status, &failure, nullptr, nullptr,
                                                   "/dev/null", 1));
    EXPECT_EQ(nullptr, h);
    EXPECT_NE(0u, status);
    EXPECT_NE(nullptr, strstr(text, "DeviceIoControl() failed")) << text;
    // A system-call failure leaves the failure block unfilled, unlike the sense failure earlier,
    // where filled was 1.
    EXPECT_EQ(0, failure.filled);
}

} // namespace
