/*
 * Checks how Quillon_Guard turns a callable's outcome into a result number and which caller
 * outputs each outcome writes, and that Quillon_ObjectDestroy deletes an object through its
 * handle. Outputs fills every output with a known byte pattern, so each test can see exactly which
 * fields a path changed and which it left alone.
 */
#include "common/cquillon_exception.h"
#include "common/cquillon_object.h"
#include "common/quillon_boundary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

namespace {

// Text, status and failure block start as sentinels: '#' bytes, 0xAAAAAAAA and 0x5A bytes, so an
// untouched output is told apart from one written with zeros.
struct Outputs {
    char text[64];
    uint32_t status = 0xAAAAAAAA;
    ScsiFailureInfo failure;
    Outputs()
    {
        memset(text, '#', sizeof(text));
        memset(&failure, 0x5A, sizeof(failure));
    }
    // The default size hands over the whole 64-byte buffer; a smaller size lets a test check that
    // text stops at that size.
    QuillonFailureArgs Args(uint32_t size = sizeof(text)) { return {text, size, &status, &failure}; }
};

// Compares byte by byte, so padding in the record must be zeroed too, not only its named fields.
bool AllZero(const ScsiFailureInfo& f)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&f);
    for (size_t i = 0; i < sizeof(f); ++i)
        if (p[i])
            return false;
    return true;
}

TEST(QuillonBoundary, SuccessZeroesTheFailureBlockOnly)
{
    Outputs out;
    EXPECT_EQ(0u, Quillon_Guard(out.Args(), [] {}));
    EXPECT_TRUE(AllZero(out.failure));
    EXPECT_EQ('#', out.text[0]);           // text and status are left alone
    EXPECT_EQ(0xAAAAAAAAu, out.status);
}

TEST(QuillonBoundary, SystemErrorGivesNumberTextAndStatus)
{
    Outputs out;
    uint32_t r = Quillon_Guard(out.Args(), [] {
        QUILLON_THROW(QUILLON_ERR_SYSTEM, 13, "CQuillon_DiskFile::Open( '%s' ): status %ld!!!", "x", 13L);
    });
    // The error number given to the throw comes back as the result, and the second argument lands
    // in the status output.
    EXPECT_EQ(5u, r);
    EXPECT_EQ(13u, out.status);
    EXPECT_STREQ("CQuillon_DiskFile::Open( 'x' ): status 13!!!", out.text);
    EXPECT_TRUE(AllZero(out.failure));
}

TEST(QuillonBoundary, CommandFailureCopiesTheFailureBlock)
{
    ScsiFailureInfo block{};
    block.filled = 1;
    block.cdbLength = 10;
    block.cdb[0] = 0x2A;
    block.senseLength = 32;
    block.sense[2] = 0x05;
    block.sense[12] = 0x24;
    block.scsiStatus = 2;
    Outputs out;
    uint32_t r = Quillon_Guard(out.Args(), [&] {
        throw CQuillon_Exception::CreateCommandFailure(block, "CQuillon_Device::Send(): Command failed");
    });
    EXPECT_EQ(8u, r);
    EXPECT_EQ(0, memcmp(&block, &out.failure, sizeof(block)));
    EXPECT_EQ(0xAAAAAAAAu, out.status); // number 8 leaves the status alone
}

TEST(QuillonBoundary, TextIsCutToTheBufferSize)
{
    Outputs out;
    // Sixteen characters into an eight-byte buffer: all eight bytes hold text and byte 8 keeps its
    // '#', so nothing is written past the given size.
    uint32_t r = Quillon_Guard(out.Args(8), [] { QUILLON_THROW(2, 0, "0123456789abcdef"); });
    EXPECT_EQ(2u, r);
    EXPECT_EQ(0, memcmp(out.text, "01234567", 8));
    EXPECT_EQ('#', out.text[8]);
}

TEST(QuillonBoundary, OtherThrowsBecomeNumbers)
{
    Outputs out;
    // A null exception pointer and a thrown int both end as 12; bad_alloc maps to 4 and other
    // standard exceptions to 3.
    EXPECT_EQ(12u, Quillon_Guard(out.Args(), [] { throw static_cast<CQuillon_Exception*>(nullptr); }));
    EXPECT_EQ(4u, Quillon_Guard(out.Args(), [] { throw std::bad_alloc(); }));
    EXPECT_EQ(3u, Quillon_Guard(out.Args(), [] { throw std::runtime_error("broken"); }));
    EXPECT_EQ(12u, Quillon_Guard(out.Args(), [] { throw 7; }));
    // Null failure arguments are allowed.
    EXPECT_EQ(2u, Quillon_Guard(QuillonFailureArgs{}, [] { QUILLON_THROW(2, 0, "x"); }));
}

struct Counted : CQuillon_Object {
    // The counter lives outside the object, so the test can still read it after the object is
    // deleted through its handle.
    explicit Counted(int* d) : destroyed(d) {}
    ~Counted() override { ++*destroyed; }
    int* destroyed;
};

TEST(QuillonBoundary, ObjectDestroyDeletesAndClears)
{
    int destroyed = 0;
    QUILLON_HANDLE handle = (new Counted(&destroyed))->Handle();
    EXPECT_NE(nullptr, CQuillon_Object::FromHandle<Counted>(handle));
    Quillon_ObjectDestroy(&handle);
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(nullptr, handle);
    Quillon_ObjectDestroy(&handle); // a null handle is only cleared
    Quillon_ObjectDestroy(nullptr);
    EXPECT_EQ(1, destroyed);
}

} // namespace
