/*
 * Watches on a thread of its own for drive nodes coming and going and for discs changing, and
 * passes each change to one handler as an event and a node path. The constructor uses udev when
 * its daemon runs, else inotify on the device folder. It routes simulated drive events through a
 * pipe, watches the simulated drives' folders and starts the thread. Events are read only after
 * Start has set the handler, and an eventfd wakes the poll loop both for Start and for
 * destruction.
 */
#include "cdevicemonitoring.h"

#include "kalvo_log.h"
#include "quillon_sim_events.h"

#include <libudev.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <poll.h>
#include <sstream>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace AVBased {

namespace {

// "sr" followed by digits only.
bool IsDriveNode(const char* name)
{
    // This rejects "sr" alone, and names with anything but digits after it, such as "sr0p1".
    if (std::strncmp(name, "sr", 2) != 0 || !name[2])
        return false;
    for (const char* p = name + 2; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

bool HasProperty(struct udev_device* device, const char* name, const char* value)
{
    const char* text = udev_device_get_property_value(device, name);
    return text && std::strcmp(text, value) == 0;
}

// One simulated drive event as it crosses the pipe (below PIPE_BUF, so whole).
struct SimRecord {
    uint32_t event;
    // The record has a fixed size, so each write and read moves one whole record; a longer drive
    // name is cut to fit.
    char drive[1024];
};

void OnSimulatedEvent(void* context, uint32_t event, const char* drive)
{
    // The context points at the pipe's write end; when that is -1, or the non-blocking pipe is
    // full, the event is dropped with a warning.
    const int fd = *static_cast<int*>(context);
    SimRecord record{};
    record.event = event;
    std::snprintf(record.drive, sizeof(record.drive), "%s", drive);
    if (fd < 0 || ::write(fd, &record, sizeof(record)) != static_cast<ssize_t>(sizeof(record)))
        KALVO_LOG(KALVO_LOG_WARNING, "War: drive change event %u lost", event);
}

// The medium state of a drive node as the drive tells it (CDS_NO_DISC,
// CDS_TRAY_OPEN, CDS_DRIVE_NOT_READY, CDS_DISC_OK), with a disc swapped since
// the last look counted as a state of its own; -1 when the node does not answer.
int MediumStateOf(const std::string& node)
{
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int status = ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    const int swapped = ::ioctl(fd, CDROM_MEDIA_CHANGED, CDSL_CURRENT);
    ::close(fd);
    if (status < 0)
        return -1;
    // The drive status stays in the low byte and a swap sets bit 8: CDS_DISC_OK (4) becomes 0x104.
    return swapped > 0 ? status | 0x100 : status;
}

} // namespace

CDeviceMonitoring::CDeviceMonitoring(const std::string& deviceFolder) : deviceFolder_(deviceFolder)
{
    // Each of these that fails leaves -1, and every later use checks for it before touching the
    // descriptor.
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (::pipe2(simPipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        simPipe_[0] = simPipe_[1] = -1;
    simFoldersFd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);

    struct udev* udev = udev_new();
    struct udev_monitor* monitor = udev ? udev_monitor_new_from_netlink(udev, "udev") : nullptr;
    // udev is kept only when the monitor works and /run/udev/control exists, so a monitor with no
    // daemon behind it gives way to inotify.
    if (monitor && udev_monitor_filter_add_match_subsystem_devtype(monitor, "block", "disk") >= 0 &&
        udev_monitor_enable_receiving(monitor) >= 0 && access("/run/udev/control", F_OK) == 0) {
        udev_ = udev;
        udevMonitor_ = monitor;
    } else {
        if (monitor)
            udev_monitor_unref(monitor);
        if (udev)
            udev_unref(udev);
        // Without a running udev, the drive nodes coming and going tell the changes.
        inotifyFd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        // IN_ATTRIB is watched because ReadInotify looks at the medium whenever a node's
        // attributes change.
        if (inotifyFd_ >= 0 &&
            ::inotify_add_watch(inotifyFd_, deviceFolder_.c_str(), IN_CREATE | IN_DELETE | IN_ATTRIB) < 0) {
            ::close(inotifyFd_);
            inotifyFd_ = -1;
        }
    }

    // The simulated drives report through a pipe, so that the manager hears
    // of them on this thread and never inside a drive command.
    RouteSimulatedDrives();
    // The thread runs from here but polls only its wake-up until Start sets a handler.
    CKalvoBasedThread::Start();
}

CDeviceMonitoring::~CDeviceMonitoring()
{
    // Always stopped and joined, whether Start came or not.
    {
        std::lock_guard<std::mutex> guard(lock_);
        // stopping_ is set under the lock before the wake, so run sees it on its next pass and
        // returns.
        stopping_ = true;
    }
    Wake();
    Join();
    // The callback is cleared before the pipe is closed, so it no longer points at the write end
    // being closed.
    Quillon_SetSimulatedDriveEvents(nullptr, nullptr);
    if (udevMonitor_)
        udev_monitor_unref(static_cast<struct udev_monitor*>(udevMonitor_));
    if (udev_)
        udev_unref(static_cast<struct udev*>(udev_));
    for (int fd : {wakeFd_, simPipe_[0], simPipe_[1], inotifyFd_, simFoldersFd_})
        if (fd >= 0)
            ::close(fd);
}

void CDeviceMonitoring::RouteSimulatedDrives()
{
    Quillon_SetSimulatedDriveEvents(OnSimulatedEvent, &simPipe_[1]);
    // Another process (quillon-tool sim-insert, sim-eject) changes a drive by
    // replacing its "drive.conf": watching for that stands in for the change
    // notice of a real drive. Watching a folder twice keeps one watch.
    const char* list = std::getenv("QUILLON_SIM_DRIVES");
    if (simFoldersFd_ < 0 || !list)
        return;
    std::stringstream folders(list);
    std::string folder;
    // QUILLON_SIM_DRIVES lists folders separated by ':'; an empty entry is skipped, and a folder
    // that cannot be watched is passed over.
    while (std::getline(folders, folder, ':'))
        if (!folder.empty())
            ::inotify_add_watch(simFoldersFd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
}

void CDeviceMonitoring::ReadSimulatedFolders()
{
    alignas(struct inotify_event) char buffer[4096];
    bool changed = false;
    // The descriptor is non-blocking, so reading stops once no event is left; each event takes its
    // header plus len bytes of name.
    for (ssize_t n; (n = ::read(simFoldersFd_, buffer, sizeof(buffer))) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
            // Only an event naming drive.conf counts, and one sync covers any number of them.
            changed = changed || (e->len && std::strcmp(e->name, "drive.conf") == 0);
        }
    // This process's own saves land here too; the drives tell them apart.
    if (changed)
        Quillon_SyncSimulatedDrives();
}

void CDeviceMonitoring::Start(Handler handler, void* context)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The handler and its context change together under the lock, because Deliver reads them
        // from the monitor thread.
        handler_ = handler;
        context_ = context;
        started_ = true;
    }
    // The wake lets run rebuild its poll set now that started_ is true.
    Wake();
}

void CDeviceMonitoring::Wake()
{
    const uint64_t one = 1;
    // This adds one to the eventfd counter, so several wakes before one read act as one.
    if (wakeFd_ >= 0 && ::write(wakeFd_, &one, sizeof(one)) < 0)
        KALVO_LOG(KALVO_LOG_WARNING, "War: monitor wake-up failed");
}

void CDeviceMonitoring::Deliver(uint32_t event, const std::string& drive)
{
    Handler handler;
    void* context;
    {
        std::lock_guard<std::mutex> guard(lock_);
        handler = handler_;
        context = context_;
    }
    // When no handler is set, the event is dropped with a warning.
    if (!handler) {
        KALVO_LOG(KALVO_LOG_WARNING, "Bad pointer");
        return;
    }
    // The handler is called without the lock held, so it may call Start, which takes that lock,
    // without deadlocking.
    handler(context, event, drive.c_str());
}

void CDeviceMonitoring::ReadUdev()
{
    auto* monitor = static_cast<struct udev_monitor*>(udevMonitor_);
    // receive_device returns null once nothing is queued, which ends the loop.
    while (struct udev_device* device = udev_monitor_receive_device(monitor)) {
        const char* node = udev_device_get_devnode(device);
        const char* sysname = udev_device_get_sysname(device);
        const char* action = udev_device_get_action(device);
        if (node && sysname && action && IsDriveNode(sysname)) {
            if (std::strcmp(action, "add") == 0) {
                Deliver(kArrived, node);
            } else if (std::strcmp(action, "remove") == 0) {
                Deliver(kRemoved, node);
            } else if (std::strcmp(action, "change") == 0 && HasProperty(device, "DISK_MEDIA_CHANGE", "1")) {
                // Other changes (a lock, a property refresh) leave the disc as it was.
                Deliver(HasProperty(device, "ID_CDROM_MEDIA", "1") ? kArrived : kMediumRemoved, node);
            }
        }
        udev_device_unref(device);
    }
}

void CDeviceMonitoring::ReadInotify()
{
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(inotifyFd_, buffer, sizeof(buffer));
        if (n <= 0)
            return;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
            if (!e->len || !IsDriveNode(e->name))
                continue;
            const std::string node = deviceFolder_ + "/" + e->name;
            if (e->mask & IN_CREATE) {
                // A new node's state is recorded first, so its first attribute change is compared
                // against a known state.
                mediumStates_[node] = MediumStateOf(node);
                Deliver(kArrived, node);
            } else if (e->mask & IN_DELETE) {
                mediumStates_.erase(node);
                Deliver(kRemoved, node);
            } else if (e->mask & IN_ATTRIB) {
                // A node's attributes change for many reasons (permissions,
                // ownership, a touch): only a change of the medium counts.
                const int state = MediumStateOf(node);
                auto known = mediumStates_.find(node);
                // A change counts when the node is unknown, when its state differs, or when the
                // swap bit is set: a stored 4 against 0x104 counts, 4 against 4 does not.
                const bool changed = known == mediumStates_.end() || known->second != state || (state & 0x100);
                // The state is stored without the swap bit, so the bit does not carry into the
                // next comparison.
                mediumStates_[node] = state & 0xFF;
                // A node that does not answer (-1) is stored as 255 and reports nothing; its next
                // answer differs from 255 and counts.
                if (changed && state != -1)
                    Deliver(kMediumRemoved, node);
            }
        }
    }
}

void CDeviceMonitoring::ReadSimulated()
{
    SimRecord record;
    // Reading stops at a short read or once the non-blocking pipe is empty.
    while (::read(simPipe_[0], &record, sizeof(record)) == static_cast<ssize_t>(sizeof(record))) {
        // This ends the name even when a record arrives without a terminator.
        record.drive[sizeof(record.drive) - 1] = 0;
        Deliver(record.event, record.drive);
    }
}

int32_t CDeviceMonitoring::run()
{
    for (;;) {
        bool started, stopping;
        {
            std::lock_guard<std::mutex> guard(lock_);
            started = started_;
            stopping = stopping_;
        }
        if (stopping)
            return 1;
        // There are five slots at most: the wake-up always, the other four sources only after
        // Start.
        struct pollfd fds[5];
        nfds_t count = 0;
        fds[count++] = {wakeFd_, POLLIN, 0};
        if (started) {
            if (udevMonitor_)
                fds[count++] = {udev_monitor_get_fd(static_cast<struct udev_monitor*>(udevMonitor_)), POLLIN, 0};
            if (inotifyFd_ >= 0)
                fds[count++] = {inotifyFd_, POLLIN, 0};
            if (simPipe_[0] >= 0)
                fds[count++] = {simPipe_[0], POLLIN, 0};
            if (simFoldersFd_ >= 0)
                fds[count++] = {simFoldersFd_, POLLIN, 0};
        }
        // An interrupted poll simply loops again; any other poll failure ends the thread with 0,
        // where a requested stop returns 1.
        if (::poll(fds, count, -1) < 0 && errno != EINTR)
            return 0;
        uint64_t value;
        // The eventfd is drained so that the next poll blocks again.
        if (fds[0].revents & POLLIN)
            while (::read(wakeFd_, &value, sizeof(value)) > 0) {
            }
        if (!started)
            continue;
        // Every source is read after each poll whether or not it signalled; their reads do not
        // block, so a quiet source returns at once.
        if (udevMonitor_)
            ReadUdev();
        if (inotifyFd_ >= 0)
            ReadInotify();
        if (simFoldersFd_ >= 0)
            ReadSimulatedFolders();
        if (simPipe_[0] >= 0)
            ReadSimulated();
    }
}

} // namespace AVBased
