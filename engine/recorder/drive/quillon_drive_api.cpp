// The drive side of the C interface: each function runs its burner method
// under the boundary guard and the burner's lock, so no exception crosses it.
#include "quillon_drive.h"

#include "common/quillon_boundary.h"
#include "drive/cquillon_cdvdburnergrabber.h"
#include "sim/sim_drive.h"
#include "transport/sgio_backend.h"
#include "write/quillon_api_guard.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>

namespace {

using QuillonWrite::OnBurner;

// A missing node and a stat refused for permissions both give false.
bool NodeExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

extern "C" {

// A fixed constant, needing no handle or drive.
uint32_t QUILLON_CALL Quillon_GetVersion(void)
{
    return 0x20070220;
}

// Creates a burner and writes its handle. Quillon_Guard turns any exception from the constructor
// into the returned code and the failure outputs.
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_Create(QUILLON_HANDLE* handle, char* text, uint32_t textSize,
                                                       uint32_t* systemError, ScsiFailureInfo* failure,
                                                       QUILLON_PROGRESS_CALLBACK callback, void* context,
                                                       const char* deviceName, uint32_t cacheMiB)
{
    // Without a place for the handle, nothing is created.
    if (!handle)
        return QUILLON_ERR_INVALID_ARGUMENT;
    *handle = nullptr;
    // Stays null if the nothrow allocation fails.
    CQuillon_CdvdBurnerGrabber* burner = nullptr;
    const uint32_t result = Quillon_Guard(QuillonFailureArgs{text, textSize, systemError, failure}, [&] {
        burner = new (std::nothrow) CQuillon_CdvdBurnerGrabber(callback, context, deviceName, cacheMiB);
    });
    // The handle is written only when the guard reports success and an object exists, so on any
    // failure the caller keeps a null handle.
    if (result == QUILLON_OK && burner)
        *handle = burner->Handle();
    return result;
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_GetDeviceInformation(QUILLON_HANDLE handle, char* vendor,
                                                                     char* product, char* revision,
                                                                     uint32_t* bufferSize)
{
    // This entry has no failure outputs and passes null ones to OnBurner, so the returned code is
    // its only report of a failure.
    return OnBurner(handle, nullptr, 0, nullptr, nullptr, [&](CQuillon_CdvdBurnerGrabber& b) {
        b.GetDeviceInformation(vendor, product, revision, bufferSize);
    });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_GetSupportedMedia(
    QUILLON_HANDLE handle, uint8_t* cdRRead, uint8_t* cdRwRead, uint8_t* dvdRomRead, uint8_t* dvdRRead,
    uint8_t* dvdRamRead, uint8_t* testWrite, uint8_t* cdRWrite, uint8_t* cdRwWrite, uint8_t* dvdRWrite,
    uint8_t* dvdRamWrite)
{
    // GetSupportedMedia receives the ten outputs in this array's order, so reordering the entries
    // would swap the results.
    uint8_t* outs[10] = {cdRRead, cdRwRead, dvdRomRead, dvdRRead, dvdRamRead,
                         testWrite, cdRWrite, cdRwWrite, dvdRWrite, dvdRamWrite};
    return OnBurner(handle, nullptr, 0, nullptr, nullptr,
                    [&](CQuillon_CdvdBurnerGrabber& b) { b.GetSupportedMedia(outs); });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_GetCapabilities(QUILLON_HANDLE handle, uint8_t* dvdPlusRw,
                                                                uint8_t* dvdPlusR, uint8_t* dvdPlusRDl,
                                                                uint8_t* dvdPlusRwWrite, uint8_t* dvdPlusRWrite,
                                                                uint8_t* dvdPlusRDlWrite)
{
    // The same ordered-array scheme, here for the six DVD+ outputs of GetCapabilities.
    uint8_t* outs[6] = {dvdPlusRw, dvdPlusR, dvdPlusRDl, dvdPlusRwWrite, dvdPlusRWrite, dvdPlusRDlWrite};
    return OnBurner(handle, nullptr, 0, nullptr, nullptr,
                    [&](CQuillon_CdvdBurnerGrabber& b) { b.GetCapabilities(outs); });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_GetFeatures(QUILLON_HANDLE handle, QuillonFeatures* features)
{
    // A structure whose size field is below 46 is rejected before the handle is used.
    if (!features || features->size < 46)
        return QUILLON_ERR_INVALID_ARGUMENT;
    uint32_t result = QUILLON_OK;
    const uint32_t thrown = OnBurner(handle, nullptr, 0, nullptr, nullptr,
                                     [&](CQuillon_CdvdBurnerGrabber& b) { result = b.GetFeatures(features); });
    // A code from OnBurner for a thrown exception overrides the code GetFeatures returned itself.
    return thrown ? thrown : result;
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_GetBUP(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                       uint32_t* systemError, ScsiFailureInfo* failure,
                                                       uint8_t* enabled, uint8_t* supported)
{
    // Unlike the entries above, this one passes the caller's text, systemError and failure outputs
    // to OnBurner.
    return OnBurner(handle, text, textSize, systemError, failure,
                    [&](CQuillon_CdvdBurnerGrabber& b) { b.GetBUP(enabled, supported); });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_SetBUP(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                       uint32_t* systemError, ScsiFailureInfo* failure,
                                                       uint8_t enable)
{
    // The enable byte is passed on as given, with no range check here.
    return OnBurner(handle, text, textSize, systemError, failure,
                    [&](CQuillon_CdvdBurnerGrabber& b) { b.SetBUP(enable); });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_SetSpeeds(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                          uint32_t* systemError, ScsiFailureInfo* failure,
                                                          uint32_t readKbps, uint32_t writeKbps)
{
    // readKbps and writeKbps are passed on unchanged; any limits are up to SetSpeeds.
    return OnBurner(handle, text, textSize, systemError, failure,
                    [&](CQuillon_CdvdBurnerGrabber& b) { b.SetSpeeds(readKbps, writeKbps); });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_GetSpeeds(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                          uint32_t* systemError, ScsiFailureInfo* failure,
                                                          uint32_t* currentRead, uint32_t* maximumRead,
                                                          uint32_t* currentWrite, uint32_t* maximumWrite)
{
    // Each of the four outputs goes straight to GetSpeeds.
    return OnBurner(handle, text, textSize, systemError, failure, [&](CQuillon_CdvdBurnerGrabber& b) {
        b.GetSpeeds(currentRead, maximumRead, currentWrite, maximumWrite);
    });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_SendOPC(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                       uint32_t* systemError, ScsiFailureInfo* failure)
{
    // SendOPC, Eject and TestUnitReady have no results of their own, so the returned code and
    // failure outputs carry all of the outcome.
    return OnBurner(handle, text, textSize, systemError, failure,
                    [&](CQuillon_CdvdBurnerGrabber& b) { b.SendOPC(); });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_Eject(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                     uint32_t* systemError, ScsiFailureInfo* failure)
{
    return OnBurner(handle, text, textSize, systemError, failure,
                    [&](CQuillon_CdvdBurnerGrabber& b) { b.Eject(); });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_TestUnitReady(QUILLON_HANDLE handle, char* text,
                                                             uint32_t textSize, uint32_t* systemError,
                                                             ScsiFailureInfo* failure)
{
    return OnBurner(handle, text, textSize, systemError, failure,
                    [&](CQuillon_CdvdBurnerGrabber& b) { b.TestUnitReady(); });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_GetDiscInformation(QUILLON_HANDLE handle, char* text,
                                                                  uint32_t textSize, uint32_t* systemError,
                                                                  ScsiFailureInfo* failure,
                                                                  QuillonDiscInformation* information)
{
    // A null information pointer is rejected before the handle is looked up.
    if (!information)
        return QUILLON_ERR_INVALID_ARGUMENT;
    return OnBurner(handle, text, textSize, systemError, failure,
                    [&](CQuillon_CdvdBurnerGrabber& b) { b.GetDiscInformation(information); });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_ReadTOC(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                       uint32_t* systemError, ScsiFailureInfo* failure,
                                                       QuillonToc* toc)
{
    if (!toc)
        return QUILLON_ERR_INVALID_ARGUMENT;
    // Zeroed first because the TOC builders set only the fields they know and test pregapStart for
    // zero. The DVD path also leaves most fields untouched.
    std::memset(toc, 0, sizeof(*toc));
    return OnBurner(handle, text, textSize, systemError, failure,
                    [&](CQuillon_CdvdBurnerGrabber& b) { b.ReadTOC(toc); });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_ProbeMedia(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                          uint32_t* systemError, ScsiFailureInfo* failure,
                                                          uint32_t trackNumber, QuillonTrackInformation* track)
{
    if (!track)
        return QUILLON_ERR_INVALID_ARGUMENT;
    // A trackNumber of 255 asks for the current track, which ReadTrackInformation resolves from
    // the disc information on sequential media.
    return OnBurner(handle, text, textSize, systemError, failure,
                    [&](CQuillon_CdvdBurnerGrabber& b) { b.ReadTrackInformation(trackNumber, track); });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_GetMediumCapacity(QUILLON_HANDLE handle, char* text,
                                                                 uint32_t textSize, uint32_t* systemError,
                                                                 ScsiFailureInfo* failure, uint32_t* blocks)
{
    if (!blocks)
        return QUILLON_ERR_INVALID_ARGUMENT;
    *blocks = 0;
    // blocks was zeroed first, so a failure reports 0. MediumCapacity also returns 0 for media
    // that are not DVD.
    return OnBurner(handle, text, textSize, systemError, failure,
                    [&](CQuillon_CdvdBurnerGrabber& b) { *blocks = b.MediumCapacity(); });
}

// Returns a medium class, not an error code.
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_GetDiscStatus(QUILLON_HANDLE handle)
{
    uint32_t cls = QUILLON_MEDIUM_NOT_READY;
    const uint32_t thrown = OnBurner(handle, nullptr, 0, nullptr, nullptr,
                                     [&](CQuillon_CdvdBurnerGrabber& b) { cls = b.GetDiscStatus(); });
    // Any exception turns into the not-ready class, so callers never see a failure code here.
    return thrown ? static_cast<uint32_t>(QUILLON_MEDIUM_NOT_READY) : cls;
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_GetWriteCapabilities(QUILLON_HANDLE handle, char* text,
                                                                    uint32_t textSize, uint32_t* systemError,
                                                                    ScsiFailureInfo* failure,
                                                                    uint8_t* trackAtOnce, uint8_t* sessionAtOnce,
                                                                    uint8_t* discAtOncePq,
                                                                    uint8_t* discAtOnceRawPw)
{
    return OnBurner(handle, text, textSize, systemError, failure, [&](CQuillon_CdvdBurnerGrabber& b) {
        // The four write-type outputs go straight to GetWriteCapabilities.
        b.GetWriteCapabilities(trackAtOnce, sessionAtOnce, discAtOncePq, discAtOnceRawPw);
    });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_CloseSession(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                            uint32_t* systemError, ScsiFailureInfo* failure)
{
    return OnBurner(handle, text, textSize, systemError, failure,
                    [&](CQuillon_CdvdBurnerGrabber& b) { b.CloseSession(); });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_Blank(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                     uint32_t* systemError, ScsiFailureInfo* failure,
                                                     uint32_t blankingType)
{
    // blankingType is passed on as given.
    return OnBurner(handle, text, textSize, systemError, failure,
                    [&](CQuillon_CdvdBurnerGrabber& b) { b.Blank(blankingType); });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_ReadVolumeLabel(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                               uint32_t* systemError, ScsiFailureInfo* failure,
                                                               char* label, uint32_t size)
{
    if (!label || size == 0)
        return QUILLON_ERR_INVALID_ARGUMENT;
    // Cleared first, so the caller gets an empty string when the read throws or finds no volume.
    label[0] = 0;
    return OnBurner(handle, text, textSize, systemError, failure,
                    [&](CQuillon_CdvdBurnerGrabber& b) { b.ReadVolumeLabel(label, size); });
}

// Resolves a drive name to a listed simulated drive or, failing that, to an existing device node.
// The result and its terminator go into out, which must hold up to 1024 bytes.
uint32_t QUILLON_CALL Quillon_GetDeviceNameFromDrive(const char* deviceName, char* out)
{
    if (!deviceName || !out)
        return QUILLON_ERR_INVALID_ARGUMENT;
    std::string name(deviceName);
    // A simulated drive takes precedence over a device node of the same name.
    std::string found = QuillonSim::ListedSimDrive(name);
    if (found.empty()) {
        const std::string node = Quillon::DeviceNodeForName(name);
        if (!node.empty() && NodeExists(node))
            found = node;
    }
    // Unresolved names and results of 1024 bytes or more return this code and leave out untouched.
    if (found.empty() || found.size() >= 1024)
        return QUILLON_ERR_BAD_TRACK;
    std::memcpy(out, found.c_str(), found.size() + 1);
    return QUILLON_OK;
}

// Writes up to maxNames names into 1024-byte slots and returns how many were written, not how many
// exist. With a null names pointer it writes nothing and returns 0.
uint32_t QUILLON_CALL Quillon_EnumerateDrives(char (*names)[1024], uint32_t maxNames)
{
    uint32_t count = 0;
    auto add = [&](const std::string& name) {
        if (count < maxNames && names && name.size() < 1024)
            std::memcpy(names[count++], name.c_str(), name.size() + 1);
    };
    // Probes /dev/sr0 to /dev/sr19 and stores the short name, such as "sr0", not the path.
    for (int i = 0; i < 20; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "sr%d", i);
        if (NodeExists(std::string("/dev/") + name))
            add(name);
    }
    // Simulated drives come after the real ones, within the same maxNames limit.
    for (const std::string& folder : QuillonSim::ListedSimDrives())
        add(folder);
    return count;
}

} // extern "C"
