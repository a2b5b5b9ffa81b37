// Drive information and drive description over simulated drives: what
// IDevice reports for every medium, and the rules behind it.
#include "cdevices.h"
#include "cwindevicesinfo.h"
#include "ostra.h"
#include "sim_fixture.h"

#include <vector>

namespace {

using AVBased::CDevices;
using AVBased::CWinDevicesInfo;

// Capacities and used sizes are whole blocks of 2048 bytes, kept as a double so they compare
// directly with the doubles CDevices returns; for example 262144 blocks make 536870912 bytes.
constexpr double kBlock = 2048.0;

// Adds the two helpers every case here shares: opening the simulated drive at folder the way the
// manager does, and turning a pointer-and-count answer into a vector that can be compared.
class DeviceDescriptionTest : public SimDriveTest {
protected:
    // Reads the drive as the burner manager does and describes it.
    CDevices* Describe(CWinDevicesInfo& info)
    {
        // EXPECT_TRUE records a failed Open but does not stop the test, so a CDevices is built
        // from info even then.
        EXPECT_TRUE(info.Open(folder.c_str(), 0)) << GetKalvoException()->GetMessage();
        // Every caller in this file ends the returned object with Release and keeps info in scope
        // while using it.
        return new CDevices(&info);
    }
    // A null pointer gives an empty vector whatever n holds, so "no list" and "empty list" compare
    // alike; otherwise the first n values are copied.
    static std::vector<uint32_t> List(const uint32_t* p, int32_t n) { return p ? std::vector<uint32_t>(p, p + n) : std::vector<uint32_t>{}; }
};

TEST_F(DeviceDescriptionTest, EveryMediumIsDescribedByTheTables)
{
    // One row per medium: the expected disc type, blank flag (1 or 0), used and total bytes, and
    // the erase, record and speed lists as the device reports them.
    struct Case {
        const char* medium;
        uint8_t discType;
        uint8_t blank;
        double used;
        double capacity;
        std::vector<uint32_t> erase;
        std::vector<uint32_t> record;
        std::vector<uint32_t> speeds;
    };
    // The written size of each medium that already holds data; for dvd-rom it is also the whole
    // capacity.
    const double volume = 262144 * kBlock;
    // Erase modes appear only for the rewritable media, and speed 10 is the code SpeedCode gives
    // for 22160.
    const std::vector<Case> cases = {
        {"dvd-r", 4, 1, 0, 2298496 * kBlock, {}, {2}, {10}},
        {"dvd-r-appendable", 4, 0, volume, 2298496 * kBlock, {}, {2}, {10}},
        {"dvd+r", 7, 1, 0, 2295104 * kBlock, {}, {2}, {10}},
        {"dvd-rw", 5, 1, 0, 2297888 * kBlock, {1, 2}, {2}, {10}},
        {"dvd-rw-used", 5, 0, volume, 2297888 * kBlock, {1, 2}, {2}, {10}},
        {"dvd+rw", 8, 1, 0, 2295104 * kBlock, {1, 2}, {2}, {10}},
        {"dvd+rw-used", 8, 0, volume, 2295104 * kBlock, {1, 2}, {2}, {10}},
        {"dvd-r-dl", 6, 1, 0, 4171712 * kBlock, {}, {2}, {10}},
        {"dvd+r-dl", 9, 1, 0, 4173824 * kBlock, {}, {2}, {10}},
        {"dvd-rom", 2, 0, volume, volume, {}, {2}, {}},
        {"dvd-ram", 3, 1, 0, 2236704 * kBlock, {}, {2}, {10}},
        {"cd-r", 0, 0, 0, 0, {}, {1, 1, 3, 2}, {}},
        {"none", 1, 0, 0, 0, {}, {1, 1, 3, 2}, {}}, // the drive's own abilities
    };
    // Each row gets a fresh drive from MakeDrive and a fresh CWinDevicesInfo, so no state carries
    // over from the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.medium);
        MakeDrive(c.medium);
        CWinDevicesInfo info;
        CDevices* device = Describe(info);
        EXPECT_EQ(c.discType, device->GetDiscType());
        EXPECT_EQ(c.blank, device->IsDiscBlank());
        EXPECT_DOUBLE_EQ(c.used, device->UsedSize());
        EXPECT_DOUBLE_EQ(c.capacity, device->GetDiscCapacity());
        int32_t n = -1;
        const uint32_t* erase = device->GetEraseModes(&n);
        EXPECT_EQ(c.erase, List(erase, n));
        const uint32_t* record = device->GetRecordModes(&n);
        EXPECT_EQ(c.record, List(record, n));
        const uint32_t* speeds = device->GetWriteSpeeds(&n);
        EXPECT_EQ(c.speeds, List(speeds, n));
        EXPECT_EQ(folder, device->GetPath());
        // The name is the path joined, with no separator, to the drive's padded identification
        // text, which is the same for every medium.
        EXPECT_EQ(folder + "SIMDRV  DVDRW SIM-1     ", device->GetName());
        const uint32_t* types = device->GetSupportedDiscTypes(&n);
        // The supported types come from the drive, not the disc, so every row expects the same
        // list in the same order.
        EXPECT_EQ((std::vector<uint32_t>{0x800, 0x1000, 0x4000, 0x2000, 0x10000, 0x8000, 0x20000, 0x2, 0x1, 0x4,
                                         0x10, 0x8, 0x40, 0x200, 0x20, 0x80}),
                  List(types, n));
        AVBased::IDevice* copy = device->Clone();
        ASSERT_NE(nullptr, copy);
        device->Release();
        EXPECT_EQ(c.discType, copy->GetDiscType()); // the copy stands alone
        copy->Release();
    }
}

TEST_F(DeviceDescriptionTest, TrackingDriveListsEachSpeedItReaches)
{
    MakeDrive("dvd-r", "tracking");
    CWinDevicesInfo info;
    CDevices* device = Describe(info);
    int32_t n = 0;
    const uint32_t* speeds = device->GetWriteSpeeds(&n);
    EXPECT_EQ((std::vector<uint32_t>{2, 5, 8, 10}), List(speeds, n));
    // ASSERT before indexing, so a short list stops the test instead of reading [3] out of range.
    ASSERT_EQ(4u, info.SpeedList().size());
    EXPECT_STREQ("2.0x", info.SpeedList()[0].second);
    EXPECT_STREQ("16.0x", info.SpeedList()[3].second);
    device->Release();
}

TEST_F(DeviceDescriptionTest, SpeedNamesAndCodes)
{
    EXPECT_STREQ("2.0x", CWinDevicesInfo::SpeedName(3000)); // nearer 2770 than 3324
    EXPECT_STREQ("4.0x", CWinDevicesInfo::SpeedName(5540));
    // Rates below or above the named range have no name.
    EXPECT_EQ(nullptr, CWinDevicesInfo::SpeedName(1000));
    EXPECT_EQ(nullptr, CWinDevicesInfo::SpeedName(30000));
    // A step's bound belongs to it: 1385 is code 1, and one more moves to code 2; 30000, past
    // 22160, gives 0.
    EXPECT_EQ(1u, CDevices::SpeedCode(1385));
    EXPECT_EQ(2u, CDevices::SpeedCode(1386));
    EXPECT_EQ(10u, CDevices::SpeedCode(22160));
    EXPECT_EQ(0u, CDevices::SpeedCode(30000));
}

TEST_F(DeviceDescriptionTest, DriveWithoutDvdWritingDoesNotOpen)
{
    auto d = MakeDrive("dvd-r");
    auto sw = d->Switches();
    sw.page2AWrite = 0;
    sw.absentFeatures = {0x002A, 0x002B, 0x002F, 0x003A, 0x003B};
    d->SetSwitches(sw);
    CWinDevicesInfo info;
    // Clearing first means the message checked below can only come from this Open.
    GetKalvoException()->Clear();
    EXPECT_FALSE(info.Open(folder.c_str(), 0));
    EXPECT_STREQ("War: Device dont support write property", GetKalvoException()->GetMessage());
    // A path with no drive also fails, and its result code is kept for LastResult.
    EXPECT_FALSE(info.Open("/no/such/drive", 0));
    EXPECT_EQ(5u, info.LastResult());
}

TEST_F(DeviceDescriptionTest, WithoutGetConfigurationTheDiscIsNoDvd)
{
    auto d = MakeDrive("dvd+r-dl");
    auto sw = d->Switches();
    sw.getConfigurationSupported = false;
    d->SetSwitches(sw);
    CWinDevicesInfo info;
    CDevices* device = Describe(info);
    // The features record answers from the capabilities page alone.
    EXPECT_EQ(1, info.Capabilities()[2]);
    EXPECT_EQ(0, info.Capabilities()[9]);
    EXPECT_EQ(2u, info.MediumClass()); // the CD classes answer
    // A dual-layer DVD+R in the drive reads here like the cd-r row of the table: type 0 and no
    // capacity.
    EXPECT_EQ(0, device->GetDiscType());
    EXPECT_EQ(0.0, device->GetDiscCapacity());
    device->Release();
}

TEST_F(DeviceDescriptionTest, EjectOpensTheTray)
{
    MakeDrive("dvd-r");
    std::vector<int> events;
    drive->SetEventSink([&events](int e) { events.push_back(e); });
    CWinDevicesInfo info;
    CDevices* device = Describe(info);
    EXPECT_TRUE(device->Eject());
    // Ejecting sends exactly one event, numbered 3, and leaves the simulated drive with no medium.
    EXPECT_EQ((std::vector<int>{3}), events);
    EXPECT_EQ("none", drive->MediumKind());
    device->Release();
    // The tray is open: the drive reads as empty.
    CWinDevicesInfo again;
    CDevices* empty = Describe(again);
    // Type 1 and capacity 0 match the "none" row of the table above.
    EXPECT_EQ(1, empty->GetDiscType());
    EXPECT_EQ(0.0, empty->GetDiscCapacity());
    empty->Release();
}

} // namespace
