/*
 * Tests the handle and file streams: CopyFrom reading in pieces, empty and over-long copies, end
 * of file and position, SetSize, and construction errors. CountingStream records the size of each
 * Read, so the pieces CopyFrom asks for can be checked.
 */
#include "base_exception.h"
#include "kalvo_base_streams.h"
#include "test_environment.h"

#include <gtest/gtest.h>

using namespace KalvoBased;

namespace {

// Counts the pieces a copy reads from its source.
class CountingStream : public CHandleStream {
public:
    using CHandleStream::CHandleStream;
    int Read(void* buffer, uint32_t count) override
    {
        pieces.push_back(count);
        return CHandleStream::Read(buffer, count);
    }
    std::vector<uint32_t> pieces;
};

std::string MakeFile(const std::string& name, size_t size)
{
    std::string path = testsupport::MakeTempDir("streams") + "/" + name;
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>(i * 7);
    testsupport::WriteFile(path, data);
    return path;
}

} // namespace

TEST(Streams, CopyWholeSourceInPieces)
{
    std::string sourcePath = MakeFile("source", 100000);
    FileHandle sourceHandle = file_open(sourcePath.c_str(), FILE_ACCESS_READ);
    auto* source = new CountingStream(sourceHandle);
    // The source is moved to 500 first. A count of 0 still copies all 100000 bytes from the start.
    source->Seek(500, 0);
    std::string targetPath = sourcePath + ".copy";
    auto* target = new CFileStream(targetPath.c_str(), FILE_MODE_CREATE);

    EXPECT_EQ(target->CopyFrom(source, 0), 100000);
    // Read in a 61440-byte piece and then the 38560-byte rest, 100000 in all.
    EXPECT_EQ(source->pieces, (std::vector<uint32_t>{61440, 38560}));
    target->Release();
    source->Release();
    // The handle is closed by the test after both streams are released.
    file_close(sourceHandle);
    EXPECT_EQ(testsupport::ReadFile(targetPath), testsupport::ReadFile(sourcePath));
}

TEST(Streams, CopyFromAnEmptySourceReadsNothing)
{
    std::string path = MakeFile("empty", 0);
    FileHandle handle = file_open(path.c_str(), FILE_ACCESS_READ);
    CountingStream source(handle);
    CFileStream target((path + ".copy").c_str(), FILE_MODE_CREATE);
    // An empty source copies 0 bytes without a single Read.
    EXPECT_EQ(target.CopyFrom(&source, 0), 0);
    EXPECT_TRUE(source.pieces.empty());
    file_close(handle);
}

TEST(Streams, CopyOfMoreThanTheSourceHoldsFails)
{
    std::string path = MakeFile("short", 10);
    CFileStream source(path.c_str(), FILE_ACCESS_READ);
    CFileStream target((path + ".copy").c_str(), FILE_MODE_CREATE);
    // Asking for 20 bytes from a 10-byte source fails with -1, and so does a negative count. Both
    // leave code 10021010.
    EXPECT_EQ(target.CopyFrom(&source, 20), -1);
    EXPECT_EQ(target.CopyFrom(&source, -1), -1);
    EXPECT_EQ(GetKalvoException()->GetCode(), 10021010);
}

TEST(Streams, EndOfStreamAndPosition)
{
    std::string path = MakeFile("eof", 8);
    CFileStream stream(path.c_str(), FILE_ACCESS_READWRITE);
    char buffer[16];
    stream.Seek(3, 0);
    EXPECT_EQ(stream.GetSize(), 8);
    EXPECT_EQ(stream.GetPosition(), 3);
    // Reading from 3 of 8 gives 5 bytes. The next Read gives -1 instead of 0 and sets IsEof, and
    // seeking back clears it.
    EXPECT_EQ(stream.Read(buffer, 16), 5);
    EXPECT_EQ(stream.Read(buffer, 16), -1);
    EXPECT_TRUE(stream.IsEof());
    stream.Seek(0, 0);
    EXPECT_FALSE(stream.IsEof());

    // SetSize(4) keeps the position at 0. A negative size is refused and the position does not
    // move.
    EXPECT_TRUE(stream.SetSize(4));
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_EQ(stream.GetSize(), 4);
    EXPECT_FALSE(stream.SetSize(-5));
    EXPECT_EQ(stream.GetPosition(), 0);
}

TEST(Streams, ConstructionErrors)
{
    try {
        // An invalid handle throws 10021010, and the message names the constructor.
        CHandleStream bad(INVALID_FILE_HANDLE);
        FAIL();
    } catch (CBaseException& e) {
        EXPECT_EQ(e.code(), 10021010);
        EXPECT_EQ(e.message(), "CHandleStream::CHandleStream: bad file handle");
    }
    std::string missing = testsupport::MakeTempDir("missing") + "/none";
    try {
        CFileStream bad(missing.c_str(), FILE_ACCESS_READ);
        FAIL();
    } catch (CBaseException& e) {
        EXPECT_EQ(e.code(), 10021013);
        // rfind with position 0 checks that the message starts with this text.
        EXPECT_EQ(e.message().rfind("file_open error, filename = " + missing, 0), 0u) << e.message();
    }
}
