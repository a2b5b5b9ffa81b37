// CDeviceMonitoring: a thread that notices optical drives and discs coming
// and going and passes each change, as an event code and the drive's path,
// to the burner manager's change handler. Sources: udev (block devices
// "sr*": added, removed, medium changed), else inotify on the device folder,
// and the simulated drives listed in QUILLON_SIM_DRIVES.
#pragma once

#include "kalvo_based_thread.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace AVBased {

class CDeviceMonitoring final : public KalvoBased::CKalvoBasedThread {
public:
    enum Event : uint32_t { kArrived = 1, kRemoved = 2, kMediumRemoved = 3 };
    // context, event, drive path
    using Handler = void (*)(void* context, uint32_t event, const char* drive);

    // The thread starts at once and waits for Start. deviceFolder is where
    // the drive nodes appear (the inotify fallback watches it).
    explicit CDeviceMonitoring(const std::string& deviceFolder = "/dev");
    ~CDeviceMonitoring() override;

    void Start(Handler handler, void* context);
    // Routes the events of every simulated drive listed now (the list may
    // have grown since the monitor was made).
    void RouteSimulatedDrives();

protected:
    int32_t run() override;

private:
    void Wake(); // the thread looks at its state again
    void Deliver(uint32_t event, const std::string& drive);
    void ReadUdev();
    void ReadInotify();
    void ReadSimulated();
    void ReadSimulatedFolders();

    std::string deviceFolder_;
    std::mutex lock_;
    Handler handler_ = nullptr;
    void* context_ = nullptr;
    bool started_ = false;
    int wakeFd_ = -1;     // eventfd: Start and stop wake the thread
    int simPipe_[2] = {-1, -1};
    int simFoldersFd_ = -1; // inotify on the simulated drives' folders: other processes' changes
    void* udev_ = nullptr;
    void* udevMonitor_ = nullptr;
    int inotifyFd_ = -1;
    std::map<std::string, int> mediumStates_; // of the nodes inotify reported, on the thread
    bool stopping_ = false;
};

} // namespace AVBased
