/*
 * Lists a folder once and keeps each entry's upper-cased name beside the name as stored. Take
 * later turns a requested upper-case name into a node. It finds the stored name by comparing
 * upper-cased forms, opens and fstats the file for its size and modification date, and reads IFO
 * and BUP files whole into a zero-filled buffer of whole sectors. The failure paths shown set
 * lastSystemError before throwing or returning, and success clears it to 0. HighestTitleSetName
 * scans the same listing for VTS_nn_m names.
 */
#include "image/dvdvideo_folder.h"

#include "common/cquillon_exception.h"
#include "common/cquillon_handle_holder.h"
#include "common/quillon_sectors.h"
#include "image/quillon_image_clock.h"
#include "source/cquillon_diskfile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cerrno>
#include <dirent.h>
#include <new>
#include <sys/stat.h>

namespace {

// Take refuses files of this many bytes or more with QUILLON_ERR_FILE_TOO_LARGE, so an accepted
// file's sector count easily fits the uint32_t it is cast to.
constexpr uint64_t kLargestFile = 0x7FFFF800;

std::string Upper(std::string text)
{
    // The cast to unsigned char keeps bytes above 0x7F from reaching toupper as negative values,
    // which toupper does not accept.
    for (char& c : text)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

bool EndsWith(const std::string& text, const char* tail)
{
    const size_t n = strlen(tail);
    // The size test runs first, so compare never starts before the beginning: "A.IF" against
    // ".IFO" returns false.
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The title set of an upper-cased VTS_nn_m.IFO, .VOB or .BUP name, else 0.
int TitleSetOfName(const std::string& name)
{
    auto digit = [&](size_t at) { return isdigit(static_cast<unsigned char>(name[at])) != 0; };
    // The name must be exactly 12 characters and is tested for length before any index is read.
    // "VTS_03_1.VOB" gives 3, while "VTS_3_1.VOB" (11 characters) gives 0.
    if (name.size() != 12 || name.compare(0, 4, "VTS_") != 0 || !digit(4) || !digit(5) ||
        name[6] != '_' || !digit(7) || name[8] != '.')
        return 0;
    const std::string kind = name.substr(9);
    if (kind != "IFO" && kind != "VOB" && kind != "BUP")
        return 0;
    // Two decimal digits give 0 to 99, and "VTS_00_0.IFO" yields 0 just as a non-matching name
    // does.
    return (name[4] - '0') * 10 + (name[5] - '0');
}

} // namespace

// A null folder becomes the empty string. The size > 1 test trims trailing slashes or backslashes
// but keeps a lone "/", so "VIDEO_TS//" becomes "VIDEO_TS" and folder_ + "/" + name later has one
// separator.
CQuillon_DVDVideoFolder::CQuillon_DVDVideoFolder(const char* folder) : folder_(folder ? folder : "")
{
    while (folder_.size() > 1 && (folder_.back() == '/' || folder_.back() == '\\'))
        folder_.pop_back();
    DIR* dir = opendir(folder_.c_str());
    // A folder that cannot be opened leaves names_ empty, so every later Take returns null with
    // ENOENT.
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // Every entry except . and .. is kept, subfolders included, so a folder named like a
        // standard file is only found out when Take opens it.
        if (name != "." && name != "..")
            names_.emplace_back(Upper(name), name);
    }
    closedir(dir);
}

int CQuillon_DVDVideoFolder::HighestTitleSetName() const
{
    int highest = 0;
    for (const auto& entry : names_)
        highest = std::max(highest, TitleSetOfName(entry.first));
    return highest;
}

std::unique_ptr<CQuillon_DVDVideoNode> CQuillon_DVDVideoFolder::Take(const std::string& name,
                                                                      uint32_t identifier)
{
    const std::string* stored = nullptr;
    // The loop scans every entry instead of stopping at the first match, so a second stored name
    // with the same upper-case form is caught, e.g. "video_ts.ifo" beside "VIDEO_TS.IFO".
    for (const auto& entry : names_) {
        if (entry.first != name)
            continue;
        if (stored) { // taking either would silently drop the other
            lastSystemError = EEXIST;
            QUILLON_THROW(QUILLON_ERR_SYSTEM, lastSystemError,
                          "Quillon_DVDVideo_Create(): '%s/%s' and '%s' differ only in case!!!",
                          folder_.c_str(), stored->c_str(), entry.second.c_str());
        }
        stored = &entry.second;
    }
    // No match is reported by a null return with ENOENT, not by a throw.
    if (!stored) {
        lastSystemError = ENOENT;
        return nullptr;
    }
    auto node = std::make_unique<CQuillon_DVDVideoNode>();
    node->identifier = identifier;
    node->name = name;
    // The path uses the name as stored on disk, while node->name keeps the upper-case form that
    // was asked for.
    node->path = folder_ + "/" + *stored;
    CQuillon_HandleHolder fd(CQuillon_DiskFile::OpenForReading(node->path.c_str()));
    struct stat st;
    // A failed open and a failed fstat are both read through errno. EISDIR and EINVAL get their
    // own messages, and any other value gets the generic one with its number.
    if (fd.Get() < 0 || fstat(fd.Get(), &st) != 0) {
        lastSystemError = static_cast<uint32_t>(errno);
        if (lastSystemError == EISDIR)
            QUILLON_THROW(QUILLON_ERR_SYSTEM, lastSystemError,
                          "Quillon_DVDVideo_Create(): '%s' is a folder, not a file!!!", node->path.c_str());
        if (lastSystemError == EINVAL)
            QUILLON_THROW(QUILLON_ERR_SYSTEM, lastSystemError,
                          "Quillon_DVDVideo_Create(): '%s' is not a regular file (a FIFO, device or socket)!!!",
                          node->path.c_str());
        QUILLON_THROW(QUILLON_ERR_SYSTEM, lastSystemError,
                      "Quillon_DVDVideo_Create(): open( '%s' ) failed, status %ld!!!",
                      node->path.c_str(), static_cast<long>(lastSystemError));
    }
    node->size = static_cast<uint64_t>(st.st_size);
    if (node->size >= kLargestFile) {
        lastSystemError = 0;
        QUILLON_THROW(QUILLON_ERR_FILE_TOO_LARGE, 0,
                      "Quillon_DVDVideo_Create(): '%s' holds %llu bytes, a DVD-Video file must stay under %llu!!!",
                      node->path.c_str(), static_cast<unsigned long long>(node->size),
                      static_cast<unsigned long long>(kLargestFile));
    }
    node->sectors = static_cast<uint32_t>(Quillon_SectorsOfSize(node->size));
    if (EndsWith(name, ".IFO") || EndsWith(name, ".BUP")) {
        // The buffer spans whole sectors plus one byte, and the trailing () zero-fills it. A
        // 5000-byte IFO counted as 3 sectors gets 6145 bytes, and bytes 5000 up to the sector end
        // read as zeros.
        node->content.reset(new (std::nothrow) uint8_t[node->sectors * 2048ull + 1]());
        if (!node->content) {
            // 0xFFFFFFFF in lastSystemError marks an allocation failure, while the exception
            // itself carries 0.
            lastSystemError = 0xFFFFFFFF;
            QUILLON_THROW(QUILLON_ERR_NO_MEMORY, 0,
                          "Quillon_DVDVideo_Create(): no memory for the %llu bytes of '%s'!!!",
                          static_cast<unsigned long long>(node->size), node->path.c_str());
        }
        // A read failure is rethrown unchanged once its system error has been copied into
        // lastSystemError. The exception travels by pointer, hence the pointer catch.
        try {
            CQuillon_DiskFile::ReadFully(fd.Get(), 0, node->size, node->content.get(), node->path,
                                         "Quillon_DVDVideo_Create");
        } catch (CQuillon_Exception* e) {
            lastSystemError = e ? e->SystemError() : 0;
            throw;
        }
        // isLoaded tells later users of the node, such as the IFO patcher, that content holds the
        // file.
        node->isLoaded = true;
    }
    Quillon_IsoDateFromFileTime(st.st_mtime, node->date);
    // Success clears any error left by an earlier call.
    lastSystemError = 0;
    return node;
}
