/*
 * Tests the file sources through the C boundary. A chain joins memory, disk and unlocked disk
 * sources and is read in uneven pieces, then rewound. Bad arguments and unreadable or vanished
 * files must give set numbers and texts. A stream library is loaded by name and its handles are
 * freed, and an audio source is driven through a reader table that can be swapped. Each body that
 * may fail runs under Quillon_Guard through Caught, so a raised error comes back as a number and
 * message instead of ending the test.
 */
#include "common/quillon_boundary.h"
#include "source/cquillon_ambrelfile.h"
#include "source/cquillon_diskfile.h"
#include "source/cquillon_filechain.h"
#include "source/cquillon_lazydiskfile.h"
#include "source/cquillon_memoryfile.h"
#include "source/cquillon_nembrafile.h"
#include "source/cquillon_unlockeddiskfile.h"
#include "source/nembra_reader.h"

#include "test_environment.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using testsupport::MakeTempDir;
using testsupport::WriteFile;

namespace {

// Byte i is seed + 7 * i, cut to a char; 7 is odd, so the pattern repeats only every 256 bytes.
std::string Pattern(size_t n, char seed)
{
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(seed + i * 7);
    return s;
}

// Runs a body through the C boundary and returns number and text.
template <class Body>
std::pair<uint32_t, std::string> Caught(Body body)
{
    // Zeroed so that a body that succeeds hands back empty text.
    char text[1024] = {};
    uint32_t status = 0;
    uint32_t number = Quillon_Guard({text, sizeof(text), &status, nullptr}, body);
    return {number, text};
}

// Reads the given piece sizes in order; each piece starts as '?', so bytes the chain never filled
// show up in the comparison.
std::string ReadChain(CQuillon_FileChain& chain, const std::vector<uint64_t>& pieces)
{
    std::string out;
    for (uint64_t n : pieces) {
        std::string piece(n, '?');
        chain.Read(n, &piece[0]);
        out += piece;
    }
    return out;
}

TEST(FileSources, ChainReadsAcrossSourcesAndZeroPadsDeclaredSizes)
{
    const std::string dir = MakeTempDir("src");
    const std::string a = Pattern(100, 'a'), b = Pattern(5000, 'b'), c = Pattern(33, 'c');
    WriteFile(dir + "/b.bin", b);
    CQuillon_MemoryFile first(a.data(), a.size());
    // Declared 6144 bytes against 5000 on disk, so the chain must supply 1144 zero bytes after the
    // file's data.
    CQuillon_DiskFile second((dir + "/b.bin").c_str(), 6144); // declared: 3 sectors
    // Gives only the first 10 bytes of the same file.
    CQuillon_UnLockedDiskFile third((dir + "/b.bin").c_str(), 10, 10);
    CQuillon_MemoryFile fourth(c.data(), c.size());
    CQuillon_FileChain chain;
    chain.AddChainTail(&second);
    // Added at the head after second was added as tail, so the order is first, second, third,
    // fourth.
    chain.AddChainHead(&first);
    chain.AddChainTail(&third);
    chain.AddChainTail(&fourth);
    // 100 + 6144 + 10 + 33 = 6287 bytes.
    ASSERT_EQ(100u + 6144 + 10 + 33, chain.Size());
    const std::string expected = a + b + std::string(6144 - 5000, '\0') + b.substr(0, 10) + c;

    // The pieces also add up to 6287. 2007 crosses from first into second; the 1, 20, 10 and 1
    // byte reads fall in the zero padding; the last 48 span the padding's end, all of third and
    // all of fourth.
    auto first_read = Caught([&] { EXPECT_EQ(expected, ReadChain(chain, {7, 2000, 4200, 1, 20, 10, 1, 0, 48})); });
    ASSERT_EQ(0u, first_read.first) << first_read.second;
    EXPECT_FALSE(third.IsOpen()); // closed once read to its end
    chain.SeekToBegin();
    // After rewinding, one read of the whole chain must give the same bytes.
    EXPECT_EQ(expected, ReadChain(chain, {expected.size()}));

    // Nothing after the last source: number 3 with the bytes still wanted.
    auto r = Caught([&] { char x[5]; chain.Read(5, x); });
    EXPECT_EQ(3u, r.first);
    EXPECT_EQ("CQuillon_File::Read(): m__PCQuillon_File__Next is NULL, remote transfer is 5!!!", r.second);
}

TEST(FileSources, LongChainRewindsWholly)
{
    std::vector<std::unique_ptr<CQuillon_MemoryFile>> files;
    CQuillon_FileChain chain;
    std::string all;
    // 70 blocks of 3 to 7 bytes, 25 bytes per five, so 350 bytes in all.
    static std::vector<std::string> blocks;
    blocks.clear();
    for (int i = 0; i < 70; ++i)
        blocks.push_back(Pattern(3 + i % 5, static_cast<char>('A' + i)));
    for (auto& block : blocks) {
        files.push_back(std::make_unique<CQuillon_MemoryFile>(block.data(), block.size()));
        chain.AddChainTail(files.back().get());
        all += block;
    }
    EXPECT_EQ(all, ReadChain(chain, {all.size()}));
    chain.SeekToBegin();
    // Every source is rewound, not only the one last read.
    for (auto& f : files)
        EXPECT_EQ(0u, f->Position());
    // 11 bytes ends inside the third block (3 + 4 + 4), so the second read starts mid-source.
    EXPECT_EQ(all, ReadChain(chain, {11, all.size() - 11}));
}

TEST(FileSources, ChainAndFileErrors)
{
    CQuillon_FileChain chain;
    // Null sources are refused with number 2 at either end.
    EXPECT_EQ(2u, Caught([&] { chain.AddChainTail(nullptr); }).first);
    EXPECT_EQ(2u, Caught([&] { chain.AddChainHead(nullptr); }).first);
    auto r = Caught([&] { char x; chain.Read(1, &x); });
    EXPECT_EQ(3u, r.first);
    EXPECT_EQ("CQuillon_FileChain::Read(): m__PCQuillon_File__LastTouched == NULL!!!", r.second);
    // An empty chain has nothing to read or rewind, so both give 3.
    EXPECT_EQ(3u, Caught([&] { chain.SeekToBegin(); }).first);

    r = Caught([] { CQuillon_DiskFile f("/nonexistent/file"); });
    EXPECT_EQ(5u, r.first);
    EXPECT_EQ("CQuillon_DiskFile::CQuillon_DiskFile(): CreateFile( '/nonexistent/file' ) failed, status 2!!!",
              r.second);
    EXPECT_EQ(5u, Caught([] { CQuillon_DiskFile f(-1, 10); }).first);
    // Only regular files: a FIFO would block the open, a folder cannot be read.
    const std::string dir = MakeTempDir("special");
    ASSERT_EQ(0, mkfifo((dir + "/fifo").c_str(), 0644));
    for (const std::string& special : {dir + "/fifo", dir, std::string("/dev/null")}) {
        SCOPED_TRACE(special);
        r = Caught([&] { CQuillon_DiskFile f(special.c_str()); });
        EXPECT_EQ(5u, r.first);
        EXPECT_NE(std::string::npos, r.second.find("'" + special + "'")) << r.second;
        // The lazy source is built without error; the refusal only comes when it is first read.
        CQuillon_LazyDiskFile lazy(special.c_str(), 10, 10);
        EXPECT_EQ(5u, Caught([&] { char x[10]; lazy.Read(10, x); }).first);
    }
    // A 300-character name gives number 15.
    EXPECT_EQ(15u, Caught([] { CQuillon_UnLockedDiskFile f(std::string(300, 'x').c_str(), 1, 1); }).first);

    // With no library name set, loading the name quoted in the message fails, giving 5.
    r = Caught([] { CQuillon_AmbrelFile f(1); });
    EXPECT_EQ(5u, r.first);
    EXPECT_NE(std::string::npos, r.second.find("LoadLibrary( 'libAmbrels.so' ) failed"));
}

TEST(FileSources, FileShortenedAfterItWasTakenIsAnErrorNotZeros)
{
    const std::string dir = MakeTempDir("short");
    WriteFile(dir + "/v.vob", Pattern(8192, 'v'));
    CQuillon_DiskFile disk((dir + "/v.vob").c_str(), 8192);
    CQuillon_UnLockedDiskFile unlocked((dir + "/v.vob").c_str(), 8192, 8192);
    ASSERT_EQ(0, truncate((dir + "/v.vob").c_str(), 4096));
    // Truncated after both sources were built, so the declared 8192 bytes no longer exist on disk.
    for (CQuillon_File* f : {static_cast<CQuillon_File*>(&disk), static_cast<CQuillon_File*>(&unlocked)}) {
        std::string buffer(8192, 0);
        auto r = Caught([&] { f->Read(8192, &buffer[0]); });
        EXPECT_EQ(5u, r.first);
        // The file named, and what is missing of it.
        EXPECT_NE(std::string::npos, r.second.find("v.vob' ends at byte 4096, 4096 bytes short of the 8192"))
            << r.second;
    }
}

TEST(FileSources, AmbrelStreamIsReadRewoundPaddedAndFreed)
{
    // The class loads the library named by AMBREL_STANDIN; the same library is opened here only to
    // reach its free counter.
    CQuillon_AmbrelFile::SetLibraryName(AMBREL_STANDIN);
    void* standIn = dlopen(AMBREL_STANDIN, RTLD_NOW);
    ASSERT_NE(nullptr, standIn);
    auto frees = reinterpret_cast<int (*)()>(dlsym(standIn, "AmbrelStandInFrees"));
    const int freedBefore = frees();
    {
        // Handle 3 is a stream of 3000 bytes whose byte i is i * 7 + 3.
        CQuillon_AmbrelFile stream(3);
        ASSERT_EQ(3000u, stream.Size());
        // Bytes 3000 to 4095 must come back as zeros.
        stream.PadTo(4096);
        std::string expected(4096, '\0');
        for (int i = 0; i < 3000; ++i)
            expected[i] = static_cast<char>(i * 7 + 3);
        std::string got(4096, '?');
        stream.Read(1000, &got[0]);
        // This read starts 1000 bytes in and runs 96 bytes past the stream's real end into the
        // padding.
        stream.Read(3096, &got[1000]);
        EXPECT_EQ(expected, got);
        // After rewinding, one 4096-byte read must repeat both the stream data and the padding.
        stream.SeekToBeginUnsafe(0);
        stream.Read(4096, &got[0]);
        EXPECT_EQ(expected, got);
    }
    // Leaving the scope frees the handle exactly once.
    EXPECT_EQ(freedBefore + 1, frees());
    // Handle 0 cannot be sized; the library's status 6 is quoted in the text.
    auto r = Caught([] { CQuillon_AmbrelFile f(0); });
    EXPECT_EQ(5u, r.first);
    EXPECT_EQ("CQuillon_AmbrelFile::CQuillon_AmbrelFile(): AmbrelGetSize() failed, status 6!!!", r.second);
    // Clears the name so the class goes back to its default library.
    CQuillon_AmbrelFile::SetLibraryName(nullptr);
    dlclose(standIn);
}

// A fake decoder: 1000 bytes of PCM.
struct FakeReader {
    uint64_t position = 0;
};
// The table functions keep a position but ignore it: every read fills 0x11 and the size is always
// 1000.
uint32_t FakeCreate(void** reader, const char*) { *reader = new FakeReader; return 0; }
uint32_t FakeSize(void*, uint64_t* size) { *size = 1000; return 0; }
uint32_t FakeSeek(void* reader) { static_cast<FakeReader*>(reader)->position = 0; return 0; }
uint32_t FakeRead(void* reader, void* buffer, uint32_t count)
{
    auto* r = static_cast<FakeReader*>(reader);
    memset(buffer, 0x11, count);
    r->position += count;
    return 0;
}
void FakeDestroy(void* reader) { delete static_cast<FakeReader*>(reader); }
// Members in table order: create, size, seek, read, destroy.
const NembraReaderApi kFake = {FakeCreate, FakeSize, FakeSeek, FakeRead, FakeDestroy};

TEST(FileSources, AudioSourceIsAtLeastFourSecondsAndUnknownAudioIsRefused)
{
    const std::string dir = MakeTempDir("audio");
    WriteFile(dir + "/a.ogg", "not really audio");
    auto r = Caught([&] { CQuillon_NembraFile f((dir + "/a.ogg").c_str()); });
    EXPECT_EQ(5u, r.first); // not audio any reader recognises

    Nembra_SetReaderApi(&kFake);
    {
        CQuillon_NembraFile f((dir + "/a.ogg").c_str());
        // The reader's 1000 bytes are raised to 705600, four seconds at 176400 bytes per second.
        EXPECT_EQ(705600u, f.Size());
        std::string buffer(2000, '?');
        f.Read(2000, &buffer[0]);
        // The reader's 1000 bytes come first, followed by zeros up to the declared size.
        EXPECT_EQ(std::string(1000, '\x11') + std::string(1000, '\0'), buffer);
    }
    // Removes the fake table so the text file is refused again, as it was before the table was
    // set.
    Nembra_SetReaderApi(nullptr);
}

} // namespace
