// The source a burn job checked is the source it writes: an image or a
// title file cut short or removed after the task was set (as while the disc
// is erased) is never read anew, nor padded with zeros as data.
#include "burn_fixture.h"

#include "cdiscburnmgr.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

using namespace AVBased;

struct Change {
    const char* name;
    uint32_t type; // an image, a VIDEO_TS folder, or a folder by way of the job's own image
    bool cut;      // cut to half its size, else removed
};

class HeldSource : public BurnJob, public ::testing::WithParamInterface<Change> {
protected:
    // The written start of the disc (the medium file is 1 GiB with its padding).
    std::string DiscStart(size_t bytes)
    {
        std::string data(bytes, '\0');
        std::ifstream medium(drive->MediumPath(), std::ios::binary);
        medium.read(&data[0], static_cast<std::streamsize>(bytes));
        return data;
    }
};

TEST_P(HeldSource, ChangeAfterTheCheckNeverReachesTheDisc)
{
    const Change c = GetParam();
    const bool folder = c.type != BURN_IMAGE;
    // A copy of the shared source, to change.
    const std::string copy = testsupport::MakeTempDir("held");
    ASSERT_EQ(0, testsupport::RunShell("cp -r '" + Folder() + "' '" + Image() + "' '" + copy + "/'"));
    const std::string changed = folder ? copy + "/VIDEO_TS/VTS_01_1.VOB" : copy + "/dvd.iso";
    const std::string bytes = testsupport::ReadFile(changed);
    ASSERT_GT(bytes.size(), 4096u);

    IBurnner* j = JobOn("dvd-r");
    BurnTaskParam task = Task(c.type, folder ? copy + "/VIDEO_TS" : "",
                              c.type == BURN_FOLDER ? "" : copy + (folder ? "/job.iso" : "/dvd.iso"));
    ASSERT_TRUE(j->SetTask(&task)) << Message();
    if (c.cut)
        ASSERT_EQ(0, ::truncate(changed.c_str(), static_cast<off_t>(bytes.size() / 2)));
    else
        ASSERT_EQ(0, std::remove(changed.c_str()));
    const uint8_t end = RunToEnd();

    if (c.cut) {
        // Failed, naming the file and what is missing.
        ASSERT_EQ(4, end);
        EXPECT_EQ(c.type == BURN_FOLDER_BY_IMAGE ? 6u : 8u, j->GetStatus()->error);
        const std::string reason = j->GetReason();
        EXPECT_NE(reason.find(changed), std::string::npos) << reason;
        const std::string missing = std::to_string(bytes.size() - bytes.size() / 2) + " bytes short";
        EXPECT_NE(reason.find(missing), std::string::npos) << reason;
        EXPECT_NE(2, drive->DiscStatus()) << "a cut source left a finished disc";
    } else {
        // The file went after it was taken: the disc holds it as checked.
        ASSERT_EQ(5, end) << j->GetReason();
        if (folder) {
            EXPECT_EQ(TitlesOf(Folder()), TitlesOf(drive->MediumPath()));
            // The title video itself is on the disc, whole.
            const std::string disc = DiscStart(testsupport::ReadFile(Image()).size());
            EXPECT_NE(disc.find(bytes), std::string::npos) << "the removed title file is not on the disc";
        } else {
            EXPECT_TRUE(drive->ImageEquals(Image(), 0));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, HeldSource,
                         ::testing::Values(Change{"ImageCut", BURN_IMAGE, true},
                                           Change{"ImageRemoved", BURN_IMAGE, false},
                                           Change{"FolderFileCut", BURN_FOLDER, true},
                                           Change{"FolderFileRemoved", BURN_FOLDER, false},
                                           Change{"FolderByImageFileCut", BURN_FOLDER_BY_IMAGE, true},
                                           Change{"FolderByImageFileRemoved", BURN_FOLDER_BY_IMAGE, false}),
                         [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

} // namespace
