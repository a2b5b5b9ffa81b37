// The drive functions of the C interface on simulated drives: classes,
// disc and track state, abilities, speeds, protection, model rules.
#include "sim_fixture.h"

#include <cstring>

namespace {

using QuillonSim::SimFault;

// The helpers pass the fixture's text, status and failure outputs to the C functions; the result
// number is returned through an optional pointer, so callers still receive the filled struct.
class DriveInfoTest : public SimDriveTest {
protected:
    // The class number is the function's return value itself; there are no failure outputs to
    // fill.
    uint32_t Class(QUILLON_HANDLE h) { return Quillon_CdvdBurnerGrabber_GetDiscStatus(h); }
    QuillonDiscInformation DiscInfo(QUILLON_HANDLE h, uint32_t* result = nullptr)
    {
        QuillonDiscInformation info{};
        const uint32_t r = Quillon_CdvdBurnerGrabber_GetDiscInformation(h, text, sizeof(text), &status, &failure, &info);
        if (result)
            *result = r;
        return info;
    }
    QuillonTrackInformation Probe(QUILLON_HANDLE h, uint32_t track, uint32_t* result = nullptr)
    {
        QuillonTrackInformation t{};
        const uint32_t r = Quillon_CdvdBurnerGrabber_ProbeMedia(h, text, sizeof(text), &status, &failure, track, &t);
        if (result)
            *result = r;
        return t;
    }
};

TEST_F(DriveInfoTest, EachMediumReportsItsClassStatusAndInvisibleTrack)
{
    // Expected class, disc status and invisible-track values for each medium the sim can load.
    struct Case {
        const char* medium;
        uint32_t cls;
        uint8_t discStatus;
        uint8_t nwaValid;
        uint32_t nwa;
        uint32_t freeBlocks;
    };
    // Appendable media have 262144 blocks written, so the next writable address is 262144 and the
    // free count drops by that much; dvd-rw-ro starts at 16, with 16 fewer free blocks.
    const Case cases[] = {
        {"dvd-r", 5, 0, 1, 0, 2298496},
        {"dvd-r-appendable", 5, 1, 1, 262144, 2298496 - 262144},
        {"dvd+r", 13, 0, 1, 0, 2295104},
        {"dvd-rw", 8, 0, 1, 0, 2297888},
        {"dvd-rw-used", 8, 2, 0, 0, 0},
        {"dvd-rw-ro", 7, 2, 1, 16, 2297888 - 16},
        {"dvd+rw", 9, 1, 1, 0, 2295104},
        {"dvd+rw-formatted", 9, 1, 1, 0, 2295104},
        {"dvd+rw-used", 9, 1, 1, 262144, 2295104 - 262144},
        {"dvd-r-dl", 16, 0, 1, 0, 4171712},
        {"dvd+r-dl", 15, 0, 1, 0, 4173824},
        {"dvd-rom", 4, 2, 0, 0, 0},
        {"dvd-ram", 6, 1, 1, 0, 2236704},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.medium);
        // Each case builds a new folder and replaces the fixture's drive; earlier handles stay in
        // the list and are destroyed in TearDown.
        MakeDrive(c.medium);
        QUILLON_HANDLE h = OpenOrFail();
        EXPECT_EQ(c.cls, Class(h));
        uint32_t r = 0;
        const QuillonDiscInformation info = DiscInfo(h, &r);
        EXPECT_EQ(0u, r) << text;
        EXPECT_EQ(c.discStatus, info.discStatus);
        // The tests pass 255 to probe the invisible track.
        const QuillonTrackInformation t = Probe(h, 255, &r);
        ASSERT_EQ(0u, r) << text;
        EXPECT_EQ(c.nwaValid, t.nextWritableValid);
        EXPECT_EQ(c.nwa, t.nextWritable);
        EXPECT_EQ(c.freeBlocks, t.freeBlocks);
    }
}

TEST_F(DriveInfoTest, WithoutMediumTheUnitIsNotReady)
{
    MakeDrive("none");
    QUILLON_HANDLE h = OpenOrFail();
    const uint64_t start = clock.NowMs();
    EXPECT_EQ(14u, Class(h));
    // The clock is virtual, so a difference of 0 shows that no wait advanced it.
    EXPECT_EQ(0u, clock.NowMs() - start); // a missing medium ends the waits at once
    // 8 is the command-failure number; the sense bytes then come from the failure block, with ASC
    // 0x3A at byte 12.
    EXPECT_EQ(8u, Quillon_CdvdBurnerGrabber_TestUnitReady(h, text, sizeof(text), &status, &failure));
    EXPECT_EQ(0x3A, failure.sense[12]);
    uint32_t r = 0;
    DiscInfo(h, &r);
    EXPECT_EQ(8u, r);
}

TEST_F(DriveInfoTest, WithoutGetConfigurationTheCdClassesAnswer)
{
    auto d = MakeDrive("dvd-r");
    auto sw = d->Switches();
    // With GET CONFIGURATION switched off, the disc can only be classed by the CD classes, so a
    // blank non-erasable DVD-R comes back as 2.
    sw.getConfigurationSupported = false;
    d->SetSwitches(sw);
    QUILLON_HANDLE h = OpenOrFail();
    EXPECT_EQ(2u, Class(h)); // blank, not erasable: CD-R
    QuillonFeatures f{};
    f.size = sizeof(f);
    EXPECT_EQ(0u, Quillon_CdvdBurnerGrabber_GetFeatures(h, &f));
    EXPECT_EQ(1, f.dvdRWrite);     // from the capabilities page
    EXPECT_EQ(0, f.dvdPlusRWrite); // no feature answers
}

TEST_F(DriveInfoTest, FeaturesCapabilitiesAndSupportedMedia)
{
    MakeDrive("dvd+r");
    QUILLON_HANDLE h = OpenOrFail();
    QuillonFeatures f{};
    // Size 45 is refused with 2 while 46 is accepted, so the struct size given by the caller must
    // reach 46.
    f.size = 45;
    EXPECT_EQ(2u, Quillon_CdvdBurnerGrabber_GetFeatures(h, &f));
    f.size = 46;
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_GetFeatures(h, &f));
    EXPECT_EQ(1, f.notBdr101a);
    EXPECT_EQ(1, f.dvdRWrite);
    EXPECT_EQ(1, f.dvdRDlRead);
    EXPECT_EQ(1, f.dvdRDlWrite);
    EXPECT_EQ(1, f.dvdRwWrite);
    EXPECT_EQ(1, f.dvdPlusRPresent);
    EXPECT_EQ(1, f.dvdPlusRWrite);
    EXPECT_EQ(1, f.dvdPlusRwDlPresent);
    EXPECT_EQ(0, f.dvdPlusRwDlWrite);
    EXPECT_EQ(0, f.bdRomRead);
    uint8_t caps[6] = {};
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_GetCapabilities(h, &caps[0], &caps[1], &caps[2], &caps[3], &caps[4],
                                                           &caps[5]));
    // The default drive reports every one of the six capabilities as 1.
    EXPECT_EQ(0, memcmp(caps, "\1\1\1\1\1\1", 6));
    uint8_t media[10] = {};
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_GetSupportedMedia(h, &media[0], &media[1], &media[2], &media[3],
                                                             &media[4], &media[5], &media[6], &media[7],
                                                             &media[8], &media[9]));
    EXPECT_EQ(0, memcmp(media, "\1\1\1\1\1\1\1\1\1\1", 10));
    char vendor[1024], product[1024], revision[1024];
    uint32_t buffer = 0;
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_GetDeviceInformation(h, vendor, product, revision, &buffer));
    EXPECT_STREQ("SIMDRV  ", vendor);
    EXPECT_STREQ("DVDRW SIM-1     ", product);
    EXPECT_STREQ("1.00", revision);
    EXPECT_EQ(2048u * 1024, buffer);
    // Prefilled with 9, so each output shows that it was written; only the first comes back set.
    uint8_t w[4] = {9, 9, 9, 9};
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_GetWriteCapabilities(h, text, sizeof(text), &status, &failure, &w[0],
                                                                &w[1], &w[2], &w[3]));
    EXPECT_EQ(0, memcmp(w, "\1\0\0\0", 4));
}

TEST_F(DriveInfoTest, SpeedsFollowTheVendorRule)
{
    // The default drive reports its write-speed descriptors' maximum whatever was asked.
    MakeDrive("dvd-r");
    QUILLON_HANDLE h = OpenOrFail();
    uint32_t s[4] = {};
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_SetSpeeds(h, text, sizeof(text), &status, &failure, 0xFFFF, 5540));
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_GetSpeeds(h, text, sizeof(text), &status, &failure, &s[0], &s[1], &s[2], &s[3]));
    // Both the current and the maximum write speed show 22160, the descriptors' maximum, not the
    // 5540 that was asked for.
    EXPECT_EQ(22160u, s[2]);
    EXPECT_EQ(22160u, s[3]);
    // A SONY drive keeps its page 2Ah value, which follows SET STREAMING.
    MakeDrive("dvd-r", "tracking");
    h = OpenOrFail();
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_SetSpeeds(h, text, sizeof(text), &status, &failure, 0xFFFF, 5540));
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_GetSpeeds(h, text, sizeof(text), &status, &failure, &s[0], &s[1], &s[2], &s[3]));
    EXPECT_EQ(5540u, s[2]);
    EXPECT_EQ(22160u, s[3]);
    // SET STREAMING covers the disc the drive names: its write-speed descriptor's end.
    EXPECT_NE(std::string::npos, drive->DumpState().find("streaming-end=2298495")) << drive->DumpState();
    // A drive that names no end gets the end of a single-layer DVD.
    auto d = MakeDrive("dvd+r-dl");
    auto sw = d->Switches();
    sw.writeSpeeds.clear();
    d->SetSwitches(sw);
    h = OpenOrFail();
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_SetSpeeds(h, text, sizeof(text), &status, &failure, 0xFFFF, 5540));
    EXPECT_NE(std::string::npos, d->DumpState().find("streaming-end=2298495")) << d->DumpState();
    MakeDrive("dvd+r-dl");
    h = OpenOrFail();
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_SetSpeeds(h, text, sizeof(text), &status, &failure, 0xFFFF, 5540));
    EXPECT_NE(std::string::npos, drive->DumpState().find("streaming-end=4173823")) << drive->DumpState();
    // CD media take SET CD SPEED instead.
    MakeDrive("cd-r");
    h = OpenOrFail();
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_SetSpeeds(h, text, sizeof(text), &status, &failure, 0xFFFF, 1765));
    EXPECT_NE(std::string::npos, drive->DumpState().find("cd-speeds=65535/1765")) << drive->DumpState();
    // 0xB6 is SET STREAMING; on CD it is never sent.
    EXPECT_EQ(0u, drive->Count(0xB6));
}

TEST_F(DriveInfoTest, ProtectionFallsBackWhenPage30IsAbsent)
{
    auto d = MakeDrive("dvd-r");
    auto sw = d->Switches();
    // Without mode page 30h, protection is set and read through the write-parameters page instead,
    // and both reads still report 1.
    sw.page30Present = false;
    d->SetSwitches(sw);
    QUILLON_HANDLE h = OpenOrFail();
    EXPECT_EQ(0u, Quillon_CdvdBurnerGrabber_SetBUP(h, text, sizeof(text), &status, &failure, 1)) << text;
    uint8_t enabled = 0, supported = 0;
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_GetBUP(h, text, sizeof(text), &status, &failure, &enabled, &supported));
    EXPECT_EQ(1, enabled);
    EXPECT_EQ(1, supported);
    // The writer's page then carries BUFE.
    QuillonTrackInformation t{};
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_ProbeMedia(h, text, sizeof(text), &status, &failure, 255, &t));
    // The last logged command carries the page 05h in force after the probe.
    EXPECT_TRUE(d->Log().back().page05.bufe);
}

TEST_F(DriveInfoTest, ModelRulesShowInTheCommandLog)
{
    // PIONEER BDR-101A: features byte 4 is 0.
    MakeDrive("dvd-r", "pioneer-bdr101a");
    QUILLON_HANDLE h = OpenOrFail();
    QuillonFeatures f{};
    f.size = 46;
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_GetFeatures(h, &f));
    // On this preset the features byte reads 0 while BD-R write is still reported.
    EXPECT_EQ(0, f.notBdr101a);
    EXPECT_EQ(1, f.bdRWrite);
    // PHILIPS CDD5301: CD-R without asking for the profile.
    MakeDrive("dvd-r", "philips-cdd5301");
    h = OpenOrFail();
    drive->ClearLog();
    EXPECT_EQ(2u, Class(h));
    // Clearing the log first shows the class came back without any command being sent.
    EXPECT_EQ(0u, drive->Log().size());
    // SAMSUNG SM-308B, GENERIC 4XMax: BUFE stays clear even with protection on.
    for (const char* preset : {"samsung-sm308b", "generic-4xmax"}) {
        SCOPED_TRACE(preset);
        MakeDrive("dvd-r", preset);
        h = OpenOrFail();
        ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_SetBUP(h, text, sizeof(text), &status, &failure, 1));
        QuillonTrackInformation t{};
        ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_ProbeMedia(h, text, sizeof(text), &status, &failure, 255, &t));
        // MODE SELECT (0x55) followed later by MODE SENSE (0x5A) shows the write parameters were
        // set and read back.
        EXPECT_TRUE(drive->Subsequence({0x55, 0x5A}));
        EXPECT_FALSE(drive->Log().back().page05.bufe); // the page in force after the probe's MODE SELECT
    }
    // MITSUMI 4802: eject after setting the write parameters, with Immed.
    MakeDrive("dvd-r", "mitsumi-4802");
    h = OpenOrFail();
    drive->ClearLog();
    const uint64_t start = clock.NowMs();
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_Eject(h, text, sizeof(text), &status, &failure));
    // The eject takes exactly 1000 ms of virtual time.
    EXPECT_EQ(1000u, clock.NowMs() - start);
    EXPECT_TRUE(drive->Subsequence({0x5A, 0x55, 0x1B}));
    // Bit 0 of CDB byte 1 is Immed on START STOP UNIT (0x1B), the last command logged.
    EXPECT_EQ(0x01, drive->Log().back().cdb[1] & 0x01);
    EXPECT_EQ("none", drive->MediumKind());
}

TEST_F(DriveInfoTest, TableOfContentsOfARecordedDvd)
{
    MakeDrive("dvd-rw-used");
    QUILLON_HANDLE h = OpenOrFail();
    Quillon_SetTocReadFlag(1);
    QuillonToc toc;
    ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_ReadTOC(h, text, sizeof(text), &status, &failure, &toc)) << text;
    EXPECT_EQ(1, toc.filled);
    EXPECT_EQ(1, toc.dvd);
    EXPECT_EQ(1, toc.trackCount);
    EXPECT_EQ(0, +toc.tracks[0].startLba);
    // The used disc holds 262144 recorded blocks, so the last LBA is 262143.
    EXPECT_EQ(262143, +toc.tracks[0].lastLba);
    EXPECT_EQ(2048u, +toc.tracks[0].blockSize);
    EXPECT_EQ(0x14, toc.trackRaw[0][1]);
    // A blank disc has no volume to list.
    MakeDrive("dvd-r");
    h = OpenOrFail();
    // A blank disc has no TOC to read, so the result is non-zero.
    EXPECT_NE(0u, Quillon_CdvdBurnerGrabber_ReadTOC(h, text, sizeof(text), &status, &failure, &toc));
}

TEST_F(DriveInfoTest, TableOfContentsOfARecordedCd)
{
    // The full TOC first; format 0 when the drive does not give it.
    for (bool fullToc : {true, false}) {
        SCOPED_TRACE(fullToc);
        MakeDrive("cd-r-used");
        if (!fullToc) {
            SimFault f;
            // READ TOC (0x43) failing with ILLEGAL REQUEST, invalid field in CDB, makes the code
            // fall back to format 0, which gives no raw entries.
            f.opcode = 0x43;
            f.key = 5;
            f.asc = 0x24;
            drive->InjectFault(f);
        }
        QUILLON_HANDLE h = OpenOrFail();
        QuillonToc toc;
        ASSERT_EQ(0u, Quillon_CdvdBurnerGrabber_ReadTOC(h, text, sizeof(text), &status, &failure, &toc)) << text;
        EXPECT_EQ(0, toc.dvd);
        EXPECT_EQ(1, toc.sessions);
        ASSERT_EQ(1, toc.trackCount);
        EXPECT_EQ(fullToc ? 4 : 0, toc.rawCount); // A0h, A1h, A2h and the track
        const QuillonTocEntry& e = toc.tracks[0];
        EXPECT_EQ(1, e.track);
        // The record is packed: its wide fields are read by value (unary +),
        // never bound to the references the checks take.
        EXPECT_EQ(0, +e.startLba);
        EXPECT_EQ(262143, +e.lastLba);
        // The track's pregap of 150 blocks starts before LBA 0, at -150.
        EXPECT_EQ(-150, +e.pregapStart);
        EXPECT_EQ(1, e.dataTrack);
        EXPECT_EQ(1, e.dataMode);
        EXPECT_EQ(2048u, +e.blockSize);
        EXPECT_EQ(0x14, toc.trackRaw[0][1]);
    }
}

TEST_F(DriveInfoTest, DestroyAndNameLookup)
{
    QUILLON_HANDLE none = nullptr;
    Quillon_ObjectDestroy(&none);
    EXPECT_EQ(nullptr, none);
    // A null handle gives 2 and never reaches a drive.
    EXPECT_EQ(2u, Quillon_CdvdBurnerGrabber_TestUnitReady(nullptr, text, sizeof(text), &status, &failure));
    MakeDrive("dvd-r");
    char out[1024] = {};
    EXPECT_EQ(0u, Quillon_GetDeviceNameFromDrive(folder.c_str(), out));
    EXPECT_EQ(folder, out);
    // A name that names no listed drive gives 17.
    EXPECT_EQ(17u, Quillon_GetDeviceNameFromDrive("sr97", out));
    char names[4][1024];
    const uint32_t n = Quillon_EnumerateDrives(names, 4);
    ASSERT_GE(n, 1u);
    // The simulated folder is listed after any real drives, so it is the last name returned.
    EXPECT_EQ(folder, names[n - 1]);
    EXPECT_EQ(0x20070220u, Quillon_GetVersion());
    // Without the variable nothing simulated is offered or opened.
    unsetenv("QUILLON_SIM_DRIVES");
    // Without the variable the folder drops out of the list, so one name fewer comes back, and
    // opening it gives 5.
    EXPECT_EQ(n - 1, Quillon_EnumerateDrives(names, 4));
    EXPECT_EQ(17u, Quillon_GetDeviceNameFromDrive(folder.c_str(), out));
    QUILLON_HANDLE h = nullptr;
    EXPECT_EQ(5u, Open(&h));
}

} // namespace
