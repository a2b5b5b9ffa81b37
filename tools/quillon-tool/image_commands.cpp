// quillon-tool image DVD_FOLDER OUT.iso --label LABEL
//   the DVD-Video bridge image of DVD_FOLDER's VIDEO_TS, through the C
//   interface as the engine uses it.
#include "command_registry.h"
#include "image_output.h"
#include "path_args.h"

#include "quillon_image.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>

namespace {

constexpr uint32_t kTextSize = 1024;

// The VIDEO_TS folder below a DVD folder, found without regard to case
// (the plain name when there is none: Create then reports it missing).
std::string VideoTsFolder(const std::string& dvdFolder)
{
    std::string found = dvdFolder + "/VIDEO_TS";
    if (DIR* dir = opendir(dvdFolder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (strcasecmp(entry->d_name, "VIDEO_TS") == 0)
                found = dvdFolder + "/" + entry->d_name;
        closedir(dir);
    }
    return found;
}

int RunImage(int argc, char** args)
{
    std::string folder, out, label;
    if (!ParseFolderOutOption(argc, args, "--label", &folder, &out, &label))
        return kExitUsage;

    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[kTextSize + 1] = {};
    uint32_t systemError = 0;
    QUILLON_DVDVIDEO image = nullptr;
    uint32_t result = Quillon_DVDVideo_Create(
        &image, VideoTsFolder(folder).c_str(), 0, text, kTextSize, &systemError, label.c_str(),
        "DVDSTUDIO", "QUILLON", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
        local.tm_min, local.tm_sec, 0);
    if (result != QUILLON_OK) {
        PrintLibraryError(result, text, systemError);
        return static_cast<int>(result);
    }
    // One pass, the title files copied by the kernel where it can.
    result = ImageOutput::WriteWith(out, [&](int fd) {
        char message[kTextSize + 1] = {};
        uint32_t status = 0;
        const uint32_t r = Quillon_DVDVideo_WriteFile(image, message, kTextSize, &status, fd, nullptr, nullptr);
        if (r != QUILLON_OK)
            PrintLibraryError(r, message, status);
        return r;
    });
    Quillon_DVDVideo_Destroy(image);
    return static_cast<int>(result);
}

const QuillonToolRegistrar kImage("image", "image DVD_FOLDER OUT.iso --label LABEL", RunImage);

} // namespace
