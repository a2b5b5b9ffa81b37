// quillon-tool iso FOLDER OUT.iso [--boot IMAGE]
//   a plain ISO 9660 image of FOLDER's contents through the tree builder,
//   with IMAGE as an El Torito boot image when given.
#include "command_registry.h"
#include "image_output.h"
#include "path_args.h"

#include "common/cquillon_exception.h"
#include "common/quillon_boundary.h"
#include "quillon_text.h"
#include "image/cquillon_iso9660filetree.h"
#include "image/el_torito.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>

namespace {

// Entries the tree could not take, or names that clash once upper-cased,
// fail the command: an image missing files must not look like success.
class StrictNotify : public IQuillon_FileTreeNotify {
public:
    // Only the first failure is kept, so the error names the earliest entry; the tree goes on
    // adding the others.
    void EntryFailed(uint32_t, const char* path, const char* reason) override
    {
        if (error.empty())
            error = "cannot take '" + std::string(path) + "': " + reason;
    }
    void NameClash(const CQuillon_FileTreeNode& existing, const CQuillon_FileTreeNode& added,
                   std::string*, uint32_t* decision) override
    {
        // Two folders with the same name are merged by leaving the decision untouched; any other
        // clash sets it to 0 and records the first clash as the error.
        if (existing.IsFolder() && added.IsFolder())
            return; // merge
        *decision = 0;
        if (error.empty())
            error = "'" + added.AbsolutePath() + "' and '" + existing.AbsolutePath() +
                    "' have the same ISO 9660 name";
    }
    std::string error;
};

// For "/home/u/Photos//", the trailing slashes are dropped and "Photos" is kept; that name goes
// through Quillon_IsoDCharacters with 32 and is cut to at most 31 characters. The folder "/" keeps
// its single slash and so yields an empty name.
std::string VolumeName(const std::string& folder)
{
    std::string name = folder;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    name = name.substr(name.find_last_of('/') + 1);
    return Quillon_IsoDCharacters(name, 32).substr(0, 31);
}

// The boot media type by the image's size: the three floppy sizes are
// emulated, anything else boots without emulation (four 512-byte sectors).
void BootKind(uint64_t size, uint8_t* media, uint16_t* count)
{
    *count = 1;
    switch (size) {
    case 1228800: *media = eltorito::kFloppy12; break;
    case 1474560: *media = eltorito::kFloppy144; break;
    case 2949120: *media = eltorito::kFloppy288; break;
    // For example, a 2048-byte image is neither floppy size, so it boots without emulation with a
    // count of 4.
    default: *media = eltorito::kNoEmulation; *count = 4; break;
    }
}

int RunIso(int argc, char** args)
{
    std::string folder, out, boot;
    if (!ParseFolderOutOption(argc, args, "--boot", &folder, &out, &boot))
        return kExitUsage;

    CQuillon_ISO9660FileTree tree;
    StrictNotify notify;
    tree.SetNotify(&notify);
    char text[1024] = {};
    uint32_t status = 0;
    // Quillon_Guard runs the block and turns a thrown library error into the result, the text and
    // the status. One byte is kept back so the zeroed buffer always ends in a terminator.
    uint32_t result = Quillon_Guard({text, sizeof(text) - 1, &status, nullptr}, [&] {
        tree.AddFolderContents(folder);
        if (!boot.empty()) {
            struct stat st;
            if (stat(boot.c_str(), &st) != 0)
                QUILLON_THROW(QUILLON_ERR_SYSTEM, errno, "quillon-tool: boot image '%s': %s",
                              boot.c_str(), strerror(errno));
            uint8_t media;
            uint16_t count;
            BootKind(static_cast<uint64_t>(st.st_size), &media, &count);
            tree.SetBootImage(boot, boot.substr(boot.find_last_of('/') + 1), 0, media, count, false);
        }
        // Entry failures and clashes are checked only after the folder and the boot image are
        // added and before the image is built, so a tree missing files is never built.
        if (!notify.error.empty())
            QUILLON_THROW(QUILLON_ERR_SYSTEM, 0, "%s", notify.error.c_str());
        const time_t now = time(nullptr);
        struct tm local;
        localtime_r(&now, &local);
        char date[32];
        // The time stamp is fourteen digits of local time followed by "00", sixteen characters in
        // all.
        strftime(date, sizeof(date), "%Y%m%d%H%M%S00", &local);
        QuillonIsoTexts texts;
        texts.volume = VolumeName(folder);
        texts.publisher = "DVDSTUDIO";
        texts.application = "QUILLON";
        texts.created = texts.modified = texts.effective = date;
        tree.BuildImage(0, false, texts);
    });
    if (result != QUILLON_OK) {
        PrintLibraryError(result, text, status);
        return static_cast<int>(result);
    }
    // Building the image fixes tree.Size(); ImageOutput::Write then reads the tree in pieces, each
    // read under its own Quillon_Guard.
    return static_cast<int>(ImageOutput::Write(out, tree.Size(), [&](uint32_t count, void* buffer, std::string* error) {
        char message[1024] = {};
        uint32_t systemError = 0;
        const uint32_t r = Quillon_Guard({message, sizeof(message) - 1, &systemError, nullptr},
                                         [&] { tree.Read(count, buffer); });
        if (r != QUILLON_OK)
            *error = systemError ? std::string(message) + " (" + strerror(static_cast<int>(systemError)) + ")"
                                 : std::string(message);
        return r;
    }));
}

const QuillonToolRegistrar kIso("iso", "iso FOLDER OUT.iso [--boot IMAGE]", RunIso);

} // namespace
