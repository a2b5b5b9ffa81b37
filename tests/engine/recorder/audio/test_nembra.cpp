/*
 * Tests the Nembra audio reader through its C functions. A suite setup uses ffmpeg to make sine
 * fixtures in several formats, raw PCM references, and files that are not audio. Most tests read a
 * file through the create, size, begin-seek, read and destroy sequence and compare the result with
 * a reference. Others check header validation, Ogg decoding through a library whose name can be
 * changed, refusal of non-audio files, pointer and guard checks, and the file source padded to
 * four seconds. The Vorbis library name is a global setting, and the test that changes it sets it
 * back before it ends.
 */
#include "nembra.h"

#include "audio/cnembra_vorbisfile.h"
#include "common/quillon_boundary.h"
#include "source/cquillon_nembrafile.h"

#include "test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using testsupport::MakeTempDir;
using testsupport::ReadFile;
using testsupport::RunShell;
using testsupport::WriteFile;

namespace {

// Audio fixtures made once with Debian's ffmpeg: a second and a half of
// sine in every kind the reader takes, and things that are not audio.
class Nembra : public ::testing::Test {
protected:
    // Runs once for the whole suite, so every test shares one folder of fixtures.
    static void SetUpTestSuite()
    {
        dir_ = MakeTempDir("audio");
        // 1.5 s of 44.1 kHz stereo 16-bit audio is 44100 × 1.5 × 2 × 2 = 264600 bytes, the size
        // expected throughout.
        const std::string sine = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1.5";
        const std::string make = "cd '" + dir_ + "' && ffmpeg -nostdin -loglevel error -y ";
        ASSERT_EQ(0, RunShell(make + sine + " -ac 2 -c:a pcm_s16le sine.wav"));  // has a LIST chunk
        // The sample bytes of sine.wav without the header: the reference the WAV, raw and Ogg
        // reads are compared with.
        ASSERT_EQ(0, RunShell(make + "-i sine.wav -f s16le sine.pcm"));
        ASSERT_EQ(0, RunShell(make + sine + " -ac 2 -c:a libvorbis sine.ogg"));
        // Mono at 22050 Hz, kept to check that such Ogg audio is refused.
        ASSERT_EQ(0, RunShell(make + "-f lavfi -i sine=sample_rate=22050:duration=1 -c:a libvorbis mono.ogg"));
        // The MP3 is mono at 48 kHz, so its reference is ffmpeg's own conversion to 44.1 kHz
        // stereo.
        ASSERT_EQ(0, RunShell(make + "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1.5 -c:a libmp3lame "
                                     "-b:a 128k sine.mp3"));
        ASSERT_EQ(0, RunShell(make + "-i sine.mp3 -ar 44100 -ac 2 -f s16le mp3.pcm"));
        // No ID3v2 tag and no Xing header, so the file holds nothing but frames.
        ASSERT_EQ(0, RunShell(make + "-f lavfi -i sine=duration=0.5 -c:a libmp3lame -id3v2_version 0 -write_xing 0 "
                                     "bare.mp3"));
        ASSERT_EQ(0, RunShell(make + sine + " -ac 2 -c:a wmav2 sine.wma"));
        ASSERT_EQ(0, RunShell(make + "-i sine.wma -f s16le wma.pcm"));
        // A DVD program stream with MPEG audio, under an audio name and as
        // an image with a blank system area before it.
        ASSERT_EQ(0, RunShell(make + "-f lavfi -i testsrc=duration=1:size=176x144:rate=25 " + sine +
                              " -c:v mpeg2video -c:a mp2 -ar 48000 -f dvd video.mp3"));
        // The image is 32768 zero bytes followed by the program stream.
        ASSERT_EQ(0, RunShell("cd '" + dir_ + "' && head -c 32768 /dev/zero > image.iso && cat video.mp3 >> image.iso"));
    }

    static std::string Path(const std::string& name) { return dir_ + "/" + name; }

    // The whole file through a reader object, in reads of the given size.
    static uint32_t ReadAll(const std::string& name, std::vector<uint8_t>* pcm, uint32_t* size, uint32_t piece = 10000)
    {
        // Returns the status of the first step that fails. The reader is destroyed even on
        // failure, and destroy must clear the handle. The buffer is sized to the reported length
        // and filled in pieces, the last piece being the remainder: 264600 bytes in pieces of 7777
        // is 34 full reads and one of 182.
        NEMBRA_READER reader = nullptr;
        uint32_t status = Nembra_CompressedFileReaderObjectCreate(&reader, Path(name).c_str());
        if (status != 0)
            return status;
        status = Nembra_CompressedFileReaderObjectUncompressedSizeGet(reader, size);
        if (status == 0)
            status = Nembra_CompressedFileReaderObjectBeginSeek(reader);
        pcm->assign(*size, 0);
        for (uint32_t at = 0; status == 0 && at < *size; at += piece)
            status = Nembra_CompressedFileReaderObjectRead(reader, pcm->data() + at, std::min(piece, *size - at));
        Nembra_CompressedFileReaderObjectDestroy(&reader);
        EXPECT_EQ(nullptr, reader);
        return status;
    }

    static std::string dir_;
};

std::string Nembra::dir_;

std::vector<uint8_t> Bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Largest difference between two runs of 16-bit samples (over the shorter).
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // Samples are little-endian signed 16-bit values taken from byte pairs, with both channels
    // treated alike. A trailing odd byte is ignored: bytes 0x10, 0xFF give -240.
    int worst = 0;
    for (size_t i = 0; i + 1 < std::min(a.size(), b.size()); i += 2) {
        const int x = int16_t(a[i] | (a[i + 1] << 8)), y = int16_t(b[i] | (b[i + 1] << 8));
        worst = std::max(worst, std::abs(x - y));
    }
    return worst;
}

TEST_F(Nembra, WaveFilesAreReadFromTheirDataChunkAndRawFilesFromByteZero)
{
    const std::vector<uint8_t> expected = Bytes(ReadFile(Path("sine.pcm")));
    ASSERT_EQ(264600u, expected.size());
    EXPECT_EQ(0u, Nembra_UncompressedFileSupportedIs(Path("sine.wav").c_str()));

    std::vector<uint8_t> pcm;
    uint32_t size = 0;
    // A piece of 7777 bytes is not a multiple of 4, so reads split samples, yet the bytes must
    // come out unchanged.
    ASSERT_EQ(0u, ReadAll("sine.wav", &pcm, &size, 7777));
    EXPECT_EQ(expected, pcm); // the LIST chunk before "data" is not audio

    // The same samples with no header at all, under a .Raw name, are accepted and read whole.
    WriteFile(Path("take.Raw"), std::string(expected.begin(), expected.end()));
    EXPECT_EQ(0u, Nembra_UncompressedFileSupportedIs(Path("take.Raw").c_str()));
    ASSERT_EQ(0u, ReadAll("take.Raw", &pcm, &size));
    EXPECT_EQ(expected, pcm); // headerless: nothing skipped

    // Reading past the data is a failure for WAV, not silence.
    NEMBRA_READER reader = nullptr;
    ASSERT_EQ(0u, Nembra_CompressedFileReaderObjectCreate(&reader, Path("sine.wav").c_str()));
    // Four bytes more than the data holds, to ask for a read that runs past the end.
    std::vector<uint8_t> big(expected.size() + 4);
    EXPECT_EQ(uint32_t(NEMBRA_STATUS_END_OF_FILE),
              Nembra_CompressedFileReaderObjectRead(reader, big.data(), uint32_t(big.size())));
    Nembra_CompressedFileReaderObjectDestroy(&reader);
}

TEST_F(Nembra, BrokenWaveHeadersAreRefusedWithTheHeaderStatus)
{
    const std::string good = ReadFile(Path("sine.wav"));
    // The offsets are fields of the standard WAV header: RIFF tag, WAVE tag, fmt size, format tag,
    // channels, sample rate, byte rate, block align and bits per sample. Each case changes one of
    // them.
    struct Case {
        size_t offset;
        std::string bytes;
    } cases[] = {
        {0, "RIFX"}, {8, "WAVF"}, {16, std::string("\x0E\0\0\0", 4)}, {20, std::string("\x03\0", 2)},
        {22, std::string("\x01\0", 2)}, {24, std::string("\x22\x56\0\0", 4)}, {28, std::string("\0\0\0\0", 4)},
        {32, std::string("\x02\0", 2)}, {34, std::string("\x08\0", 2)},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so exactly one field differs from the good file.
        std::string broken = good;
        broken.replace(c.offset, c.bytes.size(), c.bytes);
        // Each broken header is checked three ways: in memory, by the support check on a file, and
        // by creating a reader, which must fail and leave the handle null.
        EXPECT_EQ(uint32_t(NEMBRA_STATUS_WAVE_HEADER), Nembra_WaveFileHeaderVerify(broken.data())) << c.offset;
        WriteFile(Path("broken.wav"), broken);
        EXPECT_EQ(uint32_t(NEMBRA_STATUS_WAVE_HEADER), Nembra_UncompressedFileSupportedIs(Path("broken.wav").c_str()));
        NEMBRA_READER reader = nullptr;
        EXPECT_NE(0u, Nembra_CompressedFileReaderObjectCreate(&reader, Path("broken.wav").c_str())) << c.offset;
        EXPECT_EQ(nullptr, reader);
    }
    // Twenty bytes end inside the fmt chunk.
    WriteFile(Path("short.wav"), good.substr(0, 20));
    EXPECT_EQ(uint32_t(NEMBRA_STATUS_WAVE_HEADER), Nembra_UncompressedFileSupportedIs(Path("short.wav").c_str()));
    // No "data" chunk at all.
    std::string noData = good.substr(0, 36) + "LIST" + std::string("\x04\0\0\0abcd", 8);
    WriteFile(Path("nodata.wav"), noData);
    NEMBRA_READER reader = nullptr;
    EXPECT_EQ(uint32_t(NEMBRA_STATUS_WAVE_HEADER), Nembra_CompressedFileReaderObjectCreate(&reader, Path("nodata.wav").c_str()));
    // A missing file reports a status built from ENOENT, not a header status.
    EXPECT_EQ(NEMBRA_STATUS_FROM_ERRNO(ENOENT), Nembra_CompressedFileReaderObjectCreate(&reader, Path("missing.wav").c_str()));
    EXPECT_EQ(uint32_t(NEMBRA_STATUS_BAD_POINTER), Nembra_WaveFileHeaderVerify(nullptr));
}

TEST_F(Nembra, OggVorbisIsDecodedThroughTheLoadedLibrary)
{
    std::vector<uint8_t> pcm;
    uint32_t size = 0;
    ASSERT_EQ(0u, ReadAll("sine.ogg", &pcm, &size));
    EXPECT_EQ(264600u, size); // 1.5 s of CD audio
    // The same sine as the WAV, within the coder's loss.
    EXPECT_LT(MaxDifference(pcm, Bytes(ReadFile(Path("sine.pcm")))), 200);
    // Reading again in 4096-byte pieces must give identical bytes, so the output does not depend
    // on the read size.
    std::vector<uint8_t> again;
    ASSERT_EQ(0u, ReadAll("sine.ogg", &again, &size, 4096));
    EXPECT_EQ(pcm, again);

    NEMBRA_READER reader = nullptr;
    // Ogg at another rate and channel count is refused as a bad format, although the MP3 below is
    // converted.
    EXPECT_EQ(uint32_t(NEMBRA_STATUS_BAD_FORMAT), Nembra_CompressedFileReaderObjectCreate(&reader, Path("mono.ogg").c_str()));
    EXPECT_EQ(nullptr, reader);
}

TEST_F(Nembra, WithoutTheVorbisLibraryOggIsRefusedAndOtherKindsStillRead)
{
    // The name is global; passing nullptr at the end restores the default so later tests can still
    // decode Ogg.
    Nembra_SetVorbisLibraryName("libvorbisfile-not-here.so.3");
    NEMBRA_READER reader = nullptr;
    EXPECT_EQ(uint32_t(NEMBRA_STATUS_MODULE_NOT_FOUND),
              Nembra_CompressedFileReaderObjectCreate(&reader, Path("sine.ogg").c_str()));
    EXPECT_EQ(nullptr, reader);
    // Only Ogg depends on that library: the support check reports it missing for Ogg and still
    // accepts WAV and MP3.
    EXPECT_EQ(uint32_t(NEMBRA_STATUS_MODULE_NOT_FOUND), Nembra_CompressedFileSupportedIs(Path("sine.ogg").c_str()));
    EXPECT_EQ(0u, Nembra_CompressedFileSupportedIs(Path("sine.wav").c_str()));
    EXPECT_EQ(0u, Nembra_CompressedFileSupportedIs(Path("sine.mp3").c_str()));
    Nembra_SetVorbisLibraryName(nullptr);
    EXPECT_EQ(0u, Nembra_CompressedFileSupportedIs(Path("sine.ogg").c_str()));
}

TEST_F(Nembra, Mp3AndWmaAreDecodedToCdAudio)
{
    struct Case {
        const char* file;
        const char* reference;
    } cases[] = {{"sine.mp3", "mp3.pcm"}, {"sine.wma", "wma.pcm"}};
    for (const Case& c : cases) {
        std::vector<uint8_t> pcm;
        uint32_t size = 0;
        ASSERT_EQ(0u, ReadAll(c.file, &pcm, &size)) << c.file;
        const std::vector<uint8_t> reference = Bytes(ReadFile(Path(c.reference)));
        // Resampled from 48 kHz mono (MP3) or decoded as it is (WMA): about
        // 1.5 s, within a frame of what ffmpeg makes of it.
        EXPECT_NEAR(double(reference.size()), double(size), 2304.0 * 4) << c.file;
        // The size must be a whole number of 4-byte stereo frames.
        EXPECT_EQ(0u, size % 4);
        EXPECT_LT(MaxDifference(pcm, reference), 200) << c.file;
        std::vector<uint8_t> again;
        ASSERT_EQ(0u, ReadAll(c.file, &again, &size, 3000));
        EXPECT_EQ(pcm, again) << c.file;
    }
    // Half a second of frames without any tag or header is still MP3.
    EXPECT_EQ(0u, Nembra_CompressedFileSupportedIs(Path("bare.mp3").c_str()));
}

TEST_F(Nembra, ImagesVideosAndOtherFilesAreNotTakenForAudio)
{
    // Neither file holds any audio frame: one is 5000 'x' bytes, the other is empty.
    WriteFile(Path("text.mp3"), std::string(5000, 'x'));
    WriteFile(Path("empty.mp3"), "");
    // sine.pcm holds the same samples that were accepted as take.Raw, and here they must be
    // refused.
    for (const char* name : {"video.mp3", "image.iso", "text.mp3", "empty.mp3", "sine.pcm"}) {
        NEMBRA_READER reader = nullptr;
        EXPECT_NE(0u, Nembra_CompressedFileReaderObjectCreate(&reader, Path(name).c_str())) << name;
        EXPECT_EQ(nullptr, reader) << name;
        EXPECT_NE(0u, Nembra_CompressedFileSupportedIs(Path(name).c_str())) << name;
    }
}

TEST_F(Nembra, ReaderObjectsCheckTheirPointersAndGuards)
{
    uint32_t size = 0;
    uint8_t buffer[4];
    EXPECT_EQ(uint32_t(NEMBRA_STATUS_BAD_POINTER), Nembra_CompressedFileReaderObjectRead(nullptr, buffer, 4));
    EXPECT_EQ(uint32_t(NEMBRA_STATUS_BAD_POINTER), Nembra_CompressedFileReaderObjectCreate(nullptr, "x"));
    EXPECT_EQ(uint32_t(NEMBRA_STATUS_BAD_POINTER), Nembra_CompressedFileReaderObjectDestroy(nullptr));
    NEMBRA_READER null = nullptr;
    EXPECT_EQ(uint32_t(NEMBRA_STATUS_BAD_POINTER), Nembra_CompressedFileReaderObjectDestroy(&null));

    // A block that no create call returned; every call given it must answer with INVALID_ARGUMENT.
    uint32_t fake[4] = {0x12345678, 0, 0, 0x54435244};
    EXPECT_EQ(uint32_t(NEMBRA_STATUS_INVALID_ARGUMENT), Nembra_CompressedFileReaderObjectRead(fake, buffer, 4));
    EXPECT_EQ(uint32_t(NEMBRA_STATUS_INVALID_ARGUMENT), Nembra_CompressedFileReaderObjectBeginSeek(fake));
    EXPECT_EQ(uint32_t(NEMBRA_STATUS_INVALID_ARGUMENT), Nembra_CompressedFileReaderObjectUncompressedSizeGet(fake, &size));

    NEMBRA_READER reader = nullptr;
    ASSERT_EQ(0u, Nembra_CompressedFileReaderObjectCreate(&reader, Path("sine.wav").c_str()));
    // A valid reader still refuses a null output pointer for the size and for the read buffer.
    EXPECT_EQ(uint32_t(NEMBRA_STATUS_BAD_POINTER), Nembra_CompressedFileReaderObjectUncompressedSizeGet(reader, nullptr));
    EXPECT_EQ(uint32_t(NEMBRA_STATUS_BAD_POINTER), Nembra_CompressedFileReaderObjectRead(reader, nullptr, 4));
    EXPECT_EQ(0u, Nembra_CompressedFileReaderObjectDestroy(&reader));
    EXPECT_EQ(0u, Nembra_UpStart());
}

TEST_F(Nembra, AudioFileSourceIsPaddedToFourSeconds)
{
    const std::vector<uint8_t> expected = Bytes(ReadFile(Path("sine.pcm")));
    for (const char* name : {"sine.wav", "sine.ogg"}) {
        char text[1024] = {};
        // The checks run inside Quillon_Guard, which must return 0; any text it leaves in the
        // buffer is printed with the failure.
        const uint32_t number = Quillon_Guard({text, sizeof(text), nullptr, nullptr}, [&] {
            CQuillon_NembraFile file(Path(name).c_str());
            // 4 s × 44100 × 4 bytes = 705600, so the 1.5 s sources are reported at padded length.
            ASSERT_EQ(705600u, file.Size());
            // The buffer is filled with 0x55 first, so the zeros checked below can only come from
            // the read.
            std::vector<uint8_t> all(705600, 0x55);
            file.Read(all.size(), all.data());
            if (std::string(name) == "sine.wav") {
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), all.begin()));
            }
            // Everything after the 264600 bytes of audio must be zero. Only WAV is also compared
            // with the reference, because the decoded Ogg differs by the coder's loss.
            EXPECT_TRUE(std::all_of(all.begin() + 264600, all.end(), [](uint8_t b) { return b == 0; })) << name;
        });
        EXPECT_EQ(0u, number) << text;
    }
}

} // namespace
