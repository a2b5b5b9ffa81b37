/*
 * Wraps one back end per drive and turns each command into one outcome: a return on GOOD status,
 * or an exception. The constructor copies the name into a fixed buffer, opens the back end and
 * sends INQUIRY through the same retry path as every other command. ExecuteCDB loops under a
 * recursive lock. It retries interrupted calls, host time-outs, BUSY and a set of not-ready and
 * unit-attention sense codes, with sleeps from the shared clock, and it stops as soon as the
 * calling thread gives up.
 */
#include "transport/cquillon_scsitransportspti.h"

#include "common/cquillon_exception.h"
#include "mmc/mmc_opcodes.h"
#include "quillon_clock.h"
#include "transport/scsi_sense.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

using namespace Quillon;

namespace {

// The system error that a host time-out stands for: it is retried.
constexpr uint32_t kSemaphoreTimeout = 121;
// How often a call broken into by a signal is made again.
constexpr uint32_t kMaxInterruptedCalls = 100;

} // namespace

CQuillon_ScsiTransportSPTI::CQuillon_ScsiTransportSPTI(const char* deviceName)
{
    // A null name counts as empty.
    const size_t length = deviceName ? std::strlen(deviceName) : 0;
    // One byte must stay free for the terminator: 2047 characters fit, 2048 throw. The buffer
    // starts zeroed, so copying without the terminator is enough.
    if (length >= kDeviceNameSize)
        QUILLON_THROW(QUILLON_ERR_NAME_TOO_LONG, 0,
                      "CQuillon_ScsiTransportSPTI::CQuillon_ScsiTransportSPTI(): strlen( '%s' ) == %ld ( >= %ld )",
                      deviceName, static_cast<long>(length), static_cast<long>(kDeviceNameSize));
    if (deviceName)
        std::memcpy(deviceName_, deviceName, length);
    int32_t osError = 0;
    backend_ = OpenScsiBackend(deviceName_, &osError);
    if (!backend_)
        QUILLON_THROW(QUILLON_ERR_SYSTEM, static_cast<uint32_t>(osError),
                      "CQuillon_ScsiTransportSPTI::CQuillon_ScsiTransportSPTI(): CreateFile( '%s', 0x%x, %d, 0x%p, "
                      "%d, %d, 0x%p ) failed, status %d ( 0x%x ): %s",
                      deviceName_, 0xC0000000u, 3, static_cast<void*>(nullptr), 3, 0,
                      static_cast<void*>(nullptr), osError, static_cast<unsigned>(osError),
                      std::system_category().message(osError).c_str());
    // INQUIRY with an allocation length of 96 and the LUN in bits 5-7 of byte 1.
    uint8_t cdb[6] = {kOpInquiry, static_cast<uint8_t>(lun_ << 5), 0, 0, 96, 0};
    uint8_t answer[96] = {};
    ExecuteCDB(cdb, sizeof(cdb), answer, sizeof(answer), kDirectionIn);
    // The peripheral device type is the low five bits of the first byte.
    deviceType_ = answer[0] & 0x1F;
    maxTransferLength_ = kMaxTransferLength;
}

CQuillon_ScsiTransportSPTI::~CQuillon_ScsiTransportSPTI() = default;

void CQuillon_ScsiTransportSPTI::ExecuteCDB(const uint8_t* cdb, uint8_t cdbLength, void* buffer, uint32_t length,
                                            int32_t direction, uint32_t, uint32_t)
{
    ExecuteCDB(cdb, cdbLength, buffer, length, direction);
}

void CQuillon_ScsiTransportSPTI::ExecuteCDB(const uint8_t* cdb, uint8_t cdbLength, void* buffer, uint32_t length,
                                            int32_t direction)
{
    // Held across every retry and sleep: a drive that is not ready blocks
    // every other command to it.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    IClock& clock = GetClock();
    // One budget counts host time-outs, BUSY and not-ready retries together: 5000 tries of 100 ms
    // is about 500 seconds.
    uint32_t budget = 5000;
    uint32_t sleepMs = 100;
    uint32_t tries = 0;
    uint32_t interrupted = 0;
    for (;;) {
        // A program that ends does not wait for a slow drive's next answer.
        if (ThreadGivesUp())
            QUILLON_THROW(QUILLON_ERR_SYSTEM, static_cast<uint32_t>(ECANCELED),
                          "CQuillon_ScsiTransportSPTI::ExecuteCDB(): the drive is no longer asked: the program ends");
        const ScsiReply reply = backend_->Issue(cdb, cdbLength, buffer, length, direction);
        // A signal that broke into the call says nothing about the drive:
        // the call is made again (a bounded number of times).
        if (!reply.hostTimeout && reply.osError == EINTR && ++interrupted <= kMaxInterruptedCalls)
            continue;
        if (reply.hostTimeout || reply.osError) {
            const uint32_t status = reply.hostTimeout ? kSemaphoreTimeout : static_cast<uint32_t>(reply.osError);
            // Only host time-outs are retried here. Any other system error throws at once.
            if (reply.hostTimeout && ++tries <= budget) {
                clock.SleepMs(sleepMs);
                continue;
            }
            const std::string words = reply.hostTimeout ? std::string("the drive did not answer in time")
                                                        : std::system_category().message(reply.osError);
            QUILLON_THROW(QUILLON_ERR_SYSTEM, status,
                          "CQuillon_ScsiTransportSPTI::ExecuteCDB(): DeviceIoControl() failed, status %d ( 0x%x ): %s",
                          static_cast<int>(status), status, words.c_str());
        }
        if (reply.status == kScsiStatusGood)
            return;
        const SenseCodes sense = ParseSense(reply.sense, reply.senseLength);
        // A long write in progress is waited out in short steps.
        if (cdb[0] == kOpWrite10 && sense.asc == 0x04 && sense.ascq == 0x08) {
            budget = 30000;
            sleepMs = 20;
        }
        if (reply.status == kScsiStatusCheckCondition) {
            // Retried: NOT READY (key 2) with ASC 02h or 04h/08h, and UNIT ATTENTION (key 6) with
            // ASC 2Eh or 28h/00h.
            const bool retry = (sense.key == 0x2 && (sense.asc == 0x02 || (sense.asc == 0x04 && sense.ascq == 0x08))) ||
                               (sense.key == 0x6 && (sense.asc == 0x2E || (sense.asc == 0x28 && sense.ascq == 0x00)));
            if (retry) {
                if (++tries > budget)
                    QUILLON_THROW(QUILLON_ERR_NOT_READY, 0,
                                  "CQuillon_ScsiTransportSPTI::ExecuteCDB(): Device not ready too long #1");
                clock.SleepMs(sleepMs);
                continue;
            }
        } else if (reply.status == kScsiStatusBusy) {
            if (++tries > budget)
                QUILLON_THROW(QUILLON_ERR_NOT_READY, 0,
                              "CQuillon_ScsiTransportSPTI::ExecuteCDB(): Device not ready too long #2");
            clock.SleepMs(sleepMs);
            continue;
        }
        // Any other status or sense ends the call. The record holds the CDB, cut to the record's
        // size, and all 32 sense bytes whatever length came back.
        ScsiFailureInfo failure;
        std::memset(&failure, 0, sizeof(failure));
        failure.filled = 1;
        failure.cdbLength = cdbLength;
        std::memcpy(failure.cdb, cdb, std::min<size_t>(cdbLength, sizeof(failure.cdb)));
        failure.senseLength = 32;
        std::memcpy(failure.sense, reply.sense, sizeof(failure.sense));
        failure.scsiStatus = reply.status;
        throw CQuillon_Exception::CreateCommandFailure(failure, "CQuillon_ScsiTransportSPTI::ExecuteCDB(): Command failed");
    }
}
