#include "transport/sgio_backend.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace Quillon {

namespace {
// The pass-through time-out of the drive commands: long enough for a full
// blank or format, which the drive runs without Immed on some models.
constexpr unsigned kCommandTimeoutMs = 108000u * 1000u;
// Host statuses that a later try may get past (Linux scsi.h).
constexpr unsigned short kDidBusBusy = 0x02;
constexpr unsigned short kDidTimeOut = 0x03;
// Driver statuses (Linux sg): a time-out, and sense data that came along.
constexpr unsigned short kDriverTimeout = 0x06;
constexpr unsigned short kDriverSense = 0x08;
} // namespace

std::string DeviceNodeForName(const std::string& name)
{
    if (name.rfind("/dev/", 0) == 0)
        return name;
    if ((name.rfind("sr", 0) == 0 || name.rfind("sg", 0) == 0) && name.size() > 2 &&
        name.find_first_not_of("0123456789", 2) == std::string::npos)
        return "/dev/" + name;
    return std::string();
}

std::unique_ptr<SgIoBackend> SgIoBackend::Open(const std::string& path, int32_t* osError)
{
    // Write commands pass the kernel's filter only on a descriptor opened for writing.
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (osError)
            *osError = errno;
        return nullptr;
    }
    return std::unique_ptr<SgIoBackend>(new SgIoBackend(fd, path));
}

SgIoBackend::~SgIoBackend()
{
    if (fd_ >= 0)
        ::close(fd_);
}

ScsiReply SgIoBackend::Issue(const uint8_t* cdb, uint8_t cdbLength, void* buffer,
                             uint32_t length, int32_t direction)
{
    ScsiReply reply;
    sg_io_hdr_t hdr;
    std::memset(&hdr, 0, sizeof(hdr));
    hdr.interface_id = 'S';
    hdr.cmdp = const_cast<unsigned char*>(cdb);
    hdr.cmd_len = cdbLength;
    hdr.dxferp = buffer; // the caller's buffer in place, no copy
    hdr.dxfer_len = length;
    if (length == 0)
        hdr.dxfer_direction = SG_DXFER_NONE;
    else
        hdr.dxfer_direction = direction == kDirectionOut ? SG_DXFER_TO_DEV : SG_DXFER_FROM_DEV;
    hdr.sbp = reply.sense;
    hdr.mx_sb_len = sizeof(reply.sense);
    hdr.timeout = kCommandTimeoutMs;
    if (::ioctl(fd_, SG_IO, &hdr) < 0) {
        reply.osError = errno ? errno : EIO;
        return reply;
    }
    if (hdr.host_status == kDidTimeOut || hdr.host_status == kDidBusBusy ||
        (hdr.driver_status & 0x0F) == kDriverTimeout) {
        reply.hostTimeout = true;
        return reply;
    }
    reply.status = hdr.status;
    reply.senseLength = hdr.sb_len_wr;
    reply.residual = hdr.resid > 0 ? static_cast<uint32_t>(hdr.resid) : 0;
    const bool senseCame = (hdr.driver_status & 0x0F) == kDriverSense;
    // A host or driver error without sense or status is a transport failure.
    if (reply.status == kScsiStatusGood && !senseCame && (hdr.host_status != 0 || (hdr.driver_status & 0x0F) != 0))
        reply.osError = EIO;
    if (senseCame && reply.status == kScsiStatusGood)
        reply.status = kScsiStatusCheckCondition; // sense came without a status
    return reply;
}

} // namespace Quillon
