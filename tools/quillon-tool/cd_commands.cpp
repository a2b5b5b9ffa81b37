// quillon-tool cd DEVICE --mode tao|sao|dao-pq|dao-raw [--data FOLDER]
//     [--audio FILE]... [--cd-text "TITLE"]
//   writes a CD through the library's C functions: a data track built from
//   the folder (ISO 9660), then one audio track per file. With --cd-text the
//   album title goes into the lead-in (session at once then writes its
//   tracks with raw P-W subchannels, as the lead-in's CD-Text needs).
// quillon-tool sim-save-bin SIMDRIVE OUT.bin OUT.cue
//   saves what a simulated CD holds as raw 2352-byte sectors with a CUE
//   sheet, and reports the encoding errors the drive found (exit status 1
//   when there are any).
// Exit status 0 only on success. See docs/cd-writing.md.
#include "command_registry.h"
#include "sim_device.h"

#include "common/quillon_boundary.h"
#include "quillon_text.h"
#include "image/cquillon_iso9660filetree.h"
#include "quillon_cdtext.h"
#include "quillon_clock.h"
#include "quillon_drive.h"
#include "quillon_write.h"
#include "sim/sim_drive.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kCdTracks = 99;

struct CdArgs {
    std::string device, mode, data, cdText;
    std::vector<std::string> audio;
};

// Reads the words after the command name and returns false on any usage error. A value flag
// matches only when a word follows it, so a trailing "--mode" falls to the device branch and is
// refused because it starts with '-'. A second bare word is also refused. A repeated --mode,
// --data or --cd-text keeps its last value, while --audio files pile up in the order given.
bool Parse(int argc, char** args, CdArgs* a)
{
    for (int i = 0; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(args[i], "--mode") && more)
            a->mode = args[++i];
        else if (!std::strcmp(args[i], "--data") && more)
            a->data = args[++i];
        else if (!std::strcmp(args[i], "--audio") && more)
            a->audio.push_back(args[++i]);
        else if (!std::strcmp(args[i], "--cd-text") && more)
            a->cdText = args[++i];
        else if (a->device.empty() && args[i][0] != '-')
            a->device = args[i];
        else
            return false;
    }
    // The mode is checked only after the loop, so a missing --mode (empty string) fails here too.
    const bool knownMode = a->mode == "tao" || a->mode == "sao" || a->mode == "dao-pq" || a->mode == "dao-raw";
    // This is the only refusal that prints a reason. Every other false return is silent, and RunCd
    // turns it into kExitUsage.
    if (!a->cdText.empty() && (a->mode == "tao" || a->mode == "dao-pq")) {
        // Only a lead-in written in raw P-W form carries CD-Text.
        std::fprintf(stderr, "quillon-tool: --cd-text needs --mode sao or dao-raw\n");
        return false;
    }
    // Besides a device and a known mode, at least one track source is required: a --data folder,
    // an --audio file, or both.
    return !a->device.empty() && knownMode && (!a->data.empty() || !a->audio.empty());
}

// Burner holds the library handle and the error outputs that every library call in RunCd fills: a
// message buffer, a system status and a SCSI failure record. Its destructor is passed the handle's
// address whenever RunCd returns after it is constructed.
class Burner {
public:
    ~Burner() { Quillon_ObjectDestroy(&handle); }
    // Reports a failed call; true when it succeeded.
    bool Check(uint32_t result, const char* what)
    {
        if (result == 0)
            return true;
        // The library is given the whole buffer size, so the last byte is forced to zero before
        // the buffer is printed as a string.
        text[sizeof(text) - 1] = 0;
        std::fprintf(stderr, "quillon-tool: %s failed, error %u: %s (system error %u)\n", what, result, text,
                     status);
        // The failure record is printed as the command's opcode (first CDB byte), then the sense
        // key (low nibble of sense byte 2), then ASC and ASCQ (bytes 12 and 13).
        if (failure.filled)
            std::fprintf(stderr, "quillon-tool: command %02Xh ended with sense %X/%02X/%02X\n", failure.cdb[0],
                         failure.sense[2] & 0x0F, failure.sense[12], failure.sense[13]);
        return false;
    }
    QUILLON_HANDLE handle = nullptr;
    char text[1024] = {};
    uint32_t status = 0;
    ScsiFailureInfo failure{};
};

// Builds the ISO 9660 tree inside Quillon_Guard, which hands back a nonzero code and fills text
// when the build fails, so the caller gets a plain bool. The tree stays untouched when RunCd has
// no --data.
bool BuildTree(const std::string& folder, CQuillon_ISO9660FileTree& tree)
{
    char text[1024] = {};
    uint32_t status = 0;
    const uint32_t r = Quillon_Guard({text, sizeof(text) - 1, &status, nullptr}, [&] {
        tree.AddFolderContents(folder);
        QuillonIsoTexts texts;
        // The volume name comes from the folder's last path component after Quillon_IsoDCharacters
        // with a limit of 32. "CDROM" is used when the result is empty, for example when the
        // folder path ends in '/'.
        const std::string name = Quillon_IsoDCharacters(folder.substr(folder.find_last_of('/') + 1), 32);
        texts.volume = name.empty() ? "CDROM" : name.substr(0, 32);
        texts.publisher = "DVDSTUDIO";
        texts.application = "QUILLON";
        tree.BuildImage(0, false, texts);
    });
    if (r != 0)
        std::fprintf(stderr, "quillon-tool: the tree of %s: error %u: %s\n", folder.c_str(), r, text);
    return r == 0;
}

// The tree's image in a temporary file, for the track-list writers.
bool WriteTreeImage(CQuillon_ISO9660FileTree& tree, std::string* path)
{
    // The file goes in TMPDIR, or in /tmp when TMPDIR is unset or empty. mkstemp rewrites the
    // XXXXXX in place, so it needs the writable, zero-terminated copy in buffer.
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillon-cd-XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back(0);
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0) {
        std::fprintf(stderr, "quillon-tool: cannot make a temporary file: %s\n", std::strerror(errno));
        return false;
    }
    *path = buffer.data();
    // The tree is rewound before copying. Each pass reads at most 1 MiB under the guard and writes
    // that many bytes; a 2.5 MiB image goes as 1 MiB, 1 MiB, then 0.5 MiB. A failed read or a
    // short write stops the loop.
    tree.SeekToBegin();
    std::vector<uint8_t> chunk(1 << 20);
    bool ok = true;
    for (uint64_t left = tree.Size(); ok && left;) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, chunk.size()));
        char text[1024] = {};
        ok = Quillon_Guard({text, sizeof(text) - 1, nullptr, nullptr}, [&] { tree.Read(n, chunk.data()); }) == 0 &&
             ::write(fd, chunk.data(), n) == static_cast<ssize_t>(n);
        left -= n;
    }
    // close runs even after a failed copy, and a failed close also counts as failure. The path is
    // already set, so the caller can unlink the file.
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "quillon-tool: cannot write %s\n", path->c_str());
    return ok;
}

int RunCd(int argc, char** args)
{
    CdArgs a;
    if (!Parse(argc, args, &a))
        return kExitUsage;
    // A simulated drive folder is listed for the library and runs on virtual time.
    const bool simulated = ListSimulatedDevice(&a.device);
    Quillon::VirtualClock virtualClock;
    Quillon::ScopedClock clock(simulated ? &virtualClock : nullptr);

    // For example, --data plus 99 --audio files makes 100 tracks and is refused before any drive
    // is opened.
    const size_t trackCount = a.audio.size() + (a.data.empty() ? 0 : 1);
    if (trackCount > kCdTracks) {
        std::fprintf(stderr, "quillon-tool: %zu tracks, a CD holds %zu\n", trackCount, kCdTracks);
        return 1;
    }
    // The tree is built before the drive is opened, so a bad data folder fails without touching
    // the drive.
    CQuillon_ISO9660FileTree tree;
    if (!a.data.empty() && !BuildTree(a.data, tree))
        return 1;
    Burner b;
    if (!b.Check(Quillon_CdvdBurnerGrabber_Create(&b.handle, b.text, sizeof(b.text), &b.status, &b.failure, nullptr,
                                                  nullptr, a.device.c_str(), 0),
                 "opening the drive"))
        return 1;
    // A create call can succeed yet leave the handle null; that case is reported as an unknown
    // drive.
    if (!b.handle) {
        std::fprintf(stderr, "quillon-tool: no drive %s\n", a.device.c_str());
        return 1;
    }
    const bool cdText = !a.cdText.empty();
    // CD-Text is set once, before any track is written, with the title as the last argument.
    if (cdText && !b.Check(Quillon_CdvdBurnerGrabber_SetCdText(b.handle, b.text, sizeof(b.text), &b.status,
                                                              &b.failure, 0, "", a.cdText.c_str()),
                           "setting the CD-Text"))
        return 1;

    bool ok = true;
    // Track at once writes the data track first, then each audio file as its own call, and stops
    // at the first failure. The session is closed only when every track succeeded.
    if (a.mode == "tao") {
        if (!a.data.empty())
            ok = b.Check(Quillon_CdvdBurnerGrabber_TrackAtOnce(b.handle, b.text, sizeof(b.text), &b.status, &b.failure,
                                                               tree.Handle(), 0, 0, 0, 1, 5),
                         "track at once");
        for (size_t i = 0; ok && i < a.audio.size(); ++i)
            ok = b.Check(Quillon_CdvdBurnerGrabber_TrackAtOnceFromFile(b.handle, b.text, sizeof(b.text), &b.status,
                                                                       &b.failure, a.audio[i].c_str(), 0, 0, 0, 1, 5),
                         "track at once");
        ok = ok && b.Check(Quillon_CdvdBurnerGrabber_CloseSession(b.handle, b.text, sizeof(b.text), &b.status,
                                                                  &b.failure),
                           "closing the session");
        return ok ? 0 : 1;
    }
    const bool rawPw = a.mode == "dao-raw";
    // Disc at once with only a data track writes straight from the tree, with no temporary file.
    // Parse guarantees that --data was given in this case.
    if (a.mode != "sao" && a.audio.empty()) {
        const uint32_t r =
            rawPw ? Quillon_CdvdBurnerGrabber_DiscAtOnceRawPWFromTree(b.handle, b.text, sizeof(b.text), &b.status,
                                                                      &b.failure, tree.Handle(), 0, 0, 0, 1, 5)
                  : Quillon_CdvdBurnerGrabber_DiscAtOncePQFromTree(b.handle, b.text, sizeof(b.text), &b.status,
                                                                   &b.failure, tree.Handle(), 0, 0, 0, 1, 5);
        return b.Check(r, "disc at once") ? 0 : 1;
    }

    // Session at once, or disc at once with audio, needs file paths, so the data tree is first
    // written to a temporary file.
    std::string image;
    if (!a.data.empty() && !WriteTreeImage(tree, &image)) {
        if (!image.empty())
            ::unlink(image.c_str());
        return 1;
    }
    // The image goes first so the data track is track 1, followed by the audio files in
    // command-line order.
    std::vector<std::string> paths;
    if (!image.empty())
        paths.push_back(image);
    paths.insert(paths.end(), a.audio.begin(), a.audio.end());
    // The list is zeroed, so count starts at 0. Because strncpy copies at most size minus 1 bytes,
    // each path keeps a terminating zero.
    auto list = std::make_unique<QuillonTrackList>();
    std::memset(list.get(), 0, sizeof(*list));
    for (size_t i = 0; ok && i < paths.size(); ++i) {
        QuillonTrack& t = list->tracks[list->count++];
        // Only the first entry, and only when a data image exists, is marked as a non-audio track.
        t.audio = !(i == 0 && !image.empty());
        // Raw P-W per track is asked for only in sao mode with CD-Text. The disc-at-once writers
        // get the cdText flag as an argument instead.
        t.rawPw = a.mode == "sao" && cdText;
        if (paths[i].size() >= sizeof(t.path)) {
            std::fprintf(stderr, "quillon-tool: path too long: %s\n", paths[i].c_str());
            ok = false;
        }
        std::strncpy(t.path, paths[i].c_str(), sizeof(t.path) - 1);
    }
    if (ok) {
        uint32_t r;
        if (a.mode == "sao")
            r = Quillon_CdvdBurnerGrabber_SessionAtOnce(b.handle, b.text, sizeof(b.text), &b.status, &b.failure,
                                                        list.get(), 0, 0, 0, 1, 5);
        else if (rawPw)
            r = Quillon_CdvdBurnerGrabber_DiscAtOnceRawPWFromFile(b.handle, b.text, sizeof(b.text), &b.status,
                                                                  &b.failure, list.get(), 0, 0, 0, cdText, 1, 5);
        else
            r = Quillon_CdvdBurnerGrabber_DiscAtOncePQFromFile(b.handle, b.text, sizeof(b.text), &b.status,
                                                               &b.failure, list.get(), 0, 0, 0, cdText, 1, 5);
        ok = b.Check(r, a.mode == "sao" ? "session at once" : "disc at once");
    }
    // The temporary image is removed on every path from here on, whether the write succeeded or
    // not.
    if (!image.empty())
        ::unlink(image.c_str());
    return ok ? 0 : 1;
}

// Takes SIMDRIVE, the .bin path and the .cue path, and needs exactly three words. A null drive
// means the open failed, and nothing more is printed here.
int RunSimSaveBin(int argc, char** args)
{
    if (argc != 3)
        return kExitUsage;
    auto drive = OpenSimDriveOrReport(args[0]);
    if (!drive)
        return 1;
    std::string error;
    if (!drive->SaveBinCue(args[1], args[2], &error)) {
        std::fprintf(stderr, "quillon-tool: %s\n", error.c_str());
        return 1;
    }
    // Each listed encoding error is printed first, but the exit status follows the count alone.
    const uint64_t errors = drive->CdEncodingErrorCount();
    for (const std::string& e : drive->CdEncodingErrors())
        std::fprintf(stderr, "quillon-tool: encoding error: %s\n", e.c_str());
    if (errors) {
        // The image is kept for inspection, but it is not a good disc.
        std::fprintf(stderr, "quillon-tool: the drive found %llu encoding errors\n",
                     static_cast<unsigned long long>(errors));
        return 1;
    }
    return 0;
}

const QuillonToolRegistrar kCd("cd", "cd DEVICE --mode tao|sao|dao-pq|dao-raw [--data FOLDER] [--audio FILE]... "
                                     "[--cd-text TITLE]",
                               RunCd);
const QuillonToolRegistrar kSimSaveBin("sim-save-bin", "sim-save-bin SIMDRIVE OUT.bin OUT.cue", RunSimSaveBin);

} // namespace
