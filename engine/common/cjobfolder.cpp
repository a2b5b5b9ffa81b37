#include "cjobfolder.h"

#include "base_exception.h"
#include "cutils.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace AVBased {

namespace {

const char* const kSource = "common\\CJobFolder";
const char* const kLockName = "/job.lock";

[[noreturn]] void Fail(const std::string& message)
{
    KALVO_THROW(KALVO_ERR_FAILED, message, kSource);
}

bool MakeFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// A job is alive while its owner holds the lock on its lock file. A folder
// without a lock file is one whose owner died before writing it.
bool OwnerAlive(const std::string& folder)
{
    int fd = open((folder + kLockName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool alive = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return alive;
}

} // namespace

std::string CJobFolder::Root()
{
    const char* tmp = getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/var/tmp";
    return base + "/dvdstudio-jobs-" + std::to_string(getuid());
}

int CJobFolder::RemoveDeadJobs()
{
    std::string root = Root();
    DIR* dir = opendir(root.c_str());
    if (!dir)
        return 0;
    std::vector<std::string> dead;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string folder = root + "/" + name;
        struct stat info {};
        if (lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && !OwnerAlive(folder))
            dead.push_back(folder);
    }
    closedir(dir);
    for (const std::string& folder : dead) {
        KalvoBased::PendingErrorKeeper keep;
        RemovePath(folder.c_str());
    }
    return static_cast<int>(dead.size());
}

CJobFolder::~CJobFolder()
{
    Remove();
}

void CJobFolder::Create(const std::string& stamp)
{
    Remove();
    RemoveDeadJobs();
    std::string root = Root();
    std::string path;
    for (int n = 0;; ++n) {
        // Made again when another job's end removed it in between.
        if (!MakeFolder(root))
            Fail("War: Create job folder=" + root + " failed: " + strerror(errno));
        path = root + "/" + stamp + "-" + std::to_string(getpid()) + "-" + std::to_string(n);
        if (mkdir(path.c_str(), 0700) == 0)
            break;
        if ((errno != EEXIST && errno != ENOENT) || n > 1000)
            Fail("War: Create job folder=" + path + " failed: " + strerror(errno));
    }
    // The lock is taken before the pid is written, so a later job never
    // takes a folder in the making for a dead one.
    int fd = open((path + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        if (fd >= 0)
            close(fd);
        rmdir(path.c_str());
        Fail("War: Lock job folder=" + path + " failed: " + strerror(error));
    }
    std::string pid = std::to_string(getpid()) + "\n";
    if (write(fd, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size())) {
        int error = errno;
        close(fd);
        unlink((path + kLockName).c_str());
        rmdir(path.c_str());
        Fail("War: Write job lock in " + path + " failed: " + strerror(error));
    }
    path_ = path;
    lockFd_ = fd;
}

void CJobFolder::Remove()
{
    if (!path_.empty()) {
        KalvoBased::PendingErrorKeeper keep;
        RemovePath(path_.c_str());
        // The per-user folder goes with its last job: only our own real
        // folder, and rmdir leaves it while another job's folder is in it.
        const std::string root = Root();
        struct stat info {};
        if (lstat(root.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid())
            rmdir(root.c_str());
    }
    if (lockFd_ >= 0)
        close(lockFd_);
    lockFd_ = -1;
    path_.clear();
}

} // namespace AVBased
