// Simulated drives on virtual time plus one small DVD-Video folder made by
// ffmpeg and dvdauthor, shared by the burn tests of a process.
#pragma once

#include "dvd_titles.h"
#include "sim_fixture.h"

#include <string>

class BurnFixture : public SimDriveTest {
protected:
    static void SetUpTestSuite()
    {
        if (work)
            return;
        work = new std::string(testsupport::MakeTempDir("dvd"));
        const std::string& w = *work;
        ASSERT_EQ(0, testsupport::RunShell(
                         "cd '" + w + "' && ffmpeg -nostdin -loglevel error -f lavfi -i "
                         "testsrc=size=720x480:rate=30000/1001:duration=2 -f lavfi -i sine=frequency=440:duration=2 "
                         "-target ntsc-dvd -ac 2 -b:v 1500k t1.mpg"));
        testsupport::WriteFile(w + "/dvd.xml",
                               "<dvdauthor dest=\"dvd\"><vmgm/><titleset><titles><pgc>"
                               "<vob file=\"t1.mpg\" chapters=\"0,00:00:01\"/></pgc></titles></titleset></dvdauthor>");
        ASSERT_EQ(0, testsupport::RunShell("cd '" + w + "' && VIDEO_FORMAT=NTSC dvdauthor -x dvd.xml >/dev/null 2>&1"));
        ASSERT_EQ(0, testsupport::RunShell("'" + testsupport::ProgramFolder() + "/quillon-tool' image '" + w +
                                           "/dvd' '" + w + "/dvd.iso' --label TEST >/dev/null"));
    }
    static std::string Folder() { return *work + "/dvd/VIDEO_TS"; }
    static std::string Image() { return *work + "/dvd.iso"; }
    static std::string TitlesOf(const std::string& source) { return testsupport::DvdTitlesOf(source); }
    static std::string* work;
};
