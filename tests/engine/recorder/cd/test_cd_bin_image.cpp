// A disc image made of the encoder's raw blocks, read by libcdio's cd-info:
// an outside reader finds the ISO 9660 file system in the data track and
// the audio track behind its pre-gap.
#include "cd/cquillon_cdsectorencoder.h"
#include "cd/cquillon_rawpregap.h"
#include "cd/cquillon_rawtrackfile.h"
#include "common/quillon_boundary.h"
#include "source/cquillon_diskfile.h"
#include "source/cquillon_filechain.h"
#include "source/cquillon_memoryfile.h"

#include "test_environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using testsupport::MakeTempDir;
using testsupport::RunShell;
using testsupport::ShellOutput;
using testsupport::WriteFile;

namespace {

// Appends every block of a raw source to the image, sector part only, with
// data sectors descrambled as a BIN image holds them.
void AppendSectors(CQuillon_FileChain& chain, uint32_t blockSize, bool data, FILE* bin)
{
    // Rewinds the chain so every call starts at the source's first block.
    chain.SeekToBegin();
    std::vector<uint8_t> block(blockSize);
    for (uint64_t done = 0; done < chain.Size(); done += blockSize) {
        chain.Read(blockSize, block.data());
        // Scrambling XORs a fixed sequence, so doing it again on a written data block gives back
        // the plain sector a BIN image stores.
        if (data)
            CQuillon_CdSectorEncoder::Shared().Scramble(block.data());
        // Only the 2352 sector bytes are written; the subchannel bytes that follow in each block
        // are dropped.
        ASSERT_EQ(1u, fwrite(block.data(), 2352, 1, bin));
    }
}

TEST(CdBinImage, CdInfoReadsTheFileSystemAndTheTracks)
{
    const std::string dir = MakeTempDir("bin");
    // The volume label CDTEST and the file readme.txt are what cd-info must report later.
    ASSERT_EQ(0, RunShell("mkdir -p '" + dir + "/tree/docs' && echo hello > '" + dir + "/tree/docs/readme.txt' && "
                          "genisoimage -quiet -V CDTEST -o '" + dir + "/data.iso' '" + dir + "/tree'"));
    std::vector<uint8_t> pcm(2352 * 400);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = uint8_t(i * 31);

    // The whole image is built once with a mode-1 data track and once with a mode-2 one.
    for (uint8_t mode2 : {0, 1}) {
        char text[1024] = {};
        // Quillon_Guard returns a nonzero number and fills text when the body fails. An ASSERT
        // inside the lambda returns only from the lambda.
        const uint32_t number = Quillon_Guard({text, sizeof(text), nullptr, nullptr}, [&] {
            CQuillon_DiskFile iso((dir + "/data.iso").c_str());
            CQuillon_FileChain isoChain;
            isoChain.AddChainTail(&iso);
            CQuillon_MemoryFile audio(pcm.data(), pcm.size());
            CQuillon_FileChain audioChain;
            audioChain.AddChainTail(&audio);

            // One raw data block per 2048 bytes of the ISO image.
            const uint32_t dataBlocks = uint32_t(iso.Size() / 2048);
            QuillonCdTrackTable table;
            memset(&table, 0, sizeof(table));
            table.count = 2;
            table.firstTrack = 1;
            table.lastTrack = 2;
            table.tracks[0] = {0, 1, mode2, 0, {}};
            // Track 2 starts after the data blocks plus the 150-block pre-gap that is written
            // between them.
            table.tracks[1] = {int32_t(dataBlocks + 150), 0, 0, 0, {}};
            CQuillon_RawTrackFile dataTrack(&isoChain, table, 0, QuillonSubchannelForm::kPQ);
            CQuillon_ISO9660FileTreePreGapRawPQ preGap(int32_t(dataBlocks), 150, 2, false, false);
            CQuillon_RawTrackFile audioTrack(&audioChain, table, 1, QuillonSubchannelForm::kRawPW);

            const std::string bin = dir + "/disc.bin";
            FILE* out = fopen(bin.c_str(), "wb");
            ASSERT_NE(nullptr, out);
            CQuillon_FileChain dataRaw, audioRaw;
            dataRaw.AddChainTail(&dataTrack);
            audioRaw.AddChainTail(&audioTrack);
            // The write order of data track, pre-gap and audio track must match the block
            // positions the cue sheet gives.
            AppendSectors(dataRaw, dataTrack.BlockSize(), true, out);
            AppendSectors(preGap.Chain(), preGap.BlockSize(), false, out);
            AppendSectors(audioRaw, audioTrack.BlockSize(), false, out);
            fclose(out);

            char cue[512];
            // File positions start at block 0, with 4500 blocks per minute and 75 per second. For
            // example, 200 data blocks give INDEX 00 at 00:02:50 and INDEX 01 at 350 blocks,
            // 00:04:50.
            snprintf(cue, sizeof(cue),
                     "FILE \"disc.bin\" BINARY\n  TRACK 01 %s\n    INDEX 01 00:00:00\n"
                     "  TRACK 02 AUDIO\n    INDEX 00 %02u:%02u:%02u\n    INDEX 01 %02u:%02u:%02u\n",
                     mode2 ? "MODE2/2352" : "MODE1/2352", dataBlocks / 4500, dataBlocks / 75 % 60, dataBlocks % 75,
                     (dataBlocks + 150) / 4500, (dataBlocks + 150) / 75 % 60, (dataBlocks + 150) % 75);
            WriteFile(dir + "/disc.cue", cue);
        });
        ASSERT_EQ(0u, number) << text;

        // Runs from dir so that the relative name disc.bin in the cue sheet resolves.
        const std::string info =
            ShellOutput("cd '" + dir + "' && cd-info --no-header --no-device-info --iso9660 --cue-file disc.cue 2>&1");
        EXPECT_NE(std::string::npos, info.find("ISO 9660")) << info;
        EXPECT_NE(std::string::npos, info.find("CDTEST")) << info;
        EXPECT_NE(std::string::npos, info.find("audio")) << info;
        // "rror" matches both "Error" and "error".
        EXPECT_EQ(std::string::npos, info.find("rror")) << info;
        EXPECT_NE(std::string::npos, info.find("readme.txt")) << info; // the tree, read through the image
    }
}

} // namespace
