// The write cache between a source and the writer: cancel, source errors,
// an empty source, and the cache's size.
#include "sim_fixture.h"

#include "common/cquillon_exception.h"
#include "common/quillon_boundary.h"
#include "drive/cquillon_cdvdburnergrabber.h"
#include "mmc/mmc_opcodes.h"
#include "write/cquillon_writecache.h"
#include "write/quillon_writers.h"

#include <cstring>
#include <functional>

namespace {

// A source of zero-free bytes that can act at a given read.
class ScriptedSource : public IQuillon_WriteSource {
public:
    // Reads are counted from 1 and the hook runs before the fill, so a hook that throws leaves
    // that read's buffer unfilled and the error leaves Read itself.
    ScriptedSource(uint64_t size, std::function<void(int)> onRead) : size_(size), onRead_(std::move(onRead)) {}
    uint64_t Size() override { return size_; }
    void Read(uint64_t count, void* destination) override
    {
        if (onRead_)
            onRead_(++reads_);
        std::memset(destination, 0x5A, count);
    }
    void Rewind() override {}

private:
    uint64_t size_;
    std::function<void(int)> onRead_;
    int reads_ = 0;
};

class WriteCacheTest : public SimDriveTest {
protected:
    // The burner is kept in the fixture so a source hook can reach its write cache during the
    // write; Quillon_Guard turns a thrown error into the returned code and its message into text.
    uint32_t Run(IQuillon_WriteSource& source)
    {
        QUILLON_HANDLE h = OpenOrFail();
        burner = CQuillon_Object::FromHandle<CQuillon_CdvdBurnerGrabber>(h);
        QuillonFailureArgs args;
        args.text = text;
        args.textSize = sizeof(text);
        return Quillon_Guard(args, [&] { QuillonWrite::TrackAtOnce(*burner, source, QuillonWrite::TrackOptions()); });
    }
    CQuillon_CdvdBurnerGrabber* burner = nullptr;
};

TEST_F(WriteCacheTest, CancelEndsTheRunWithTheOffsetRead)
{
    MakeDrive("dvd-r");
    // The expected offset is three reads of 32768 bytes: 3 × 32768 = 98304, the offset the cancel
    // message must name.
    ScriptedSource source(64 * 32768, [this](int read) {
        if (read == 3)
            burner->WriteCache().Cancel();
    });
    EXPECT_EQ(static_cast<uint32_t>(QUILLON_ERR_CANCELLED), Run(source));
    EXPECT_NE(nullptr, std::strstr(text, "Cancel set at offset 98304")) << text;
    EXPECT_LE(drive->Count(Quillon::kOpWrite10), 2u);
}

TEST_F(WriteCacheTest, SourceErrorReachesTheWriterAsItIs)
{
    MakeDrive("dvd-r");
    // The error thrown on the fifth read must come back with its code and its text unchanged.
    ScriptedSource source(64 * 32768, [](int read) {
        if (read == 5)
            QUILLON_THROW(QUILLON_ERR_SYSTEM, 5, "CQuillon_DiskFile::RealRead(): read failed");
    });
    EXPECT_EQ(static_cast<uint32_t>(QUILLON_ERR_SYSTEM), Run(source));
    EXPECT_STREQ("CQuillon_DiskFile::RealRead(): read failed", text);
    EXPECT_EQ(1, drive->DiscStatus());
}

TEST_F(WriteCacheTest, EmptySourceWritesOnlyThePadding)
{
    MakeDrive("dvd-r");
    // A zero-size source with no hook: the run must still succeed and leave bytes 0 to 524288
    // zero.
    ScriptedSource source(0, nullptr);
    ASSERT_EQ(0u, Run(source)) << text;
    EXPECT_TRUE(drive->ZeroRange(0, 524288));
}

TEST(WriteCacheSize, DefaultAndFloor)
{
    // 160 MiB by default: buffers of the transport's transfer size.
    CQuillon_WriteCache cache(160ull << 20);
    // 167772160 / 61440 = 2730 buffers, the division rounding down.
    EXPECT_EQ((160ull << 20) / 61440, cache.BufferCount());
    CQuillon_WriteCache huge(1ull << 40);
    // Division alone would give about 17.9 million buffers for one TiB; the count stops at 4096.
    EXPECT_EQ(4096u, huge.BufferCount());
}

} // namespace
